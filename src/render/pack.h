// Graphics packs in the renderer: the built-in pack assembled at start-up
// from "lgr.lst" and TGA resources, and .lgr files loaded on demand (parsed
// by render/lgr_file.h, uploaded here). Exactly one pack is active; every
// look-up goes to it. A change of the active pack sets `pack_changed`, and the
// previous pack's textures are gone by then, so every holder of a picture
// texture takes its references again when it sees the flag.
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "render/gl_quad.h"
#include "render/gl_target.h"
#include "render/gl_texture.h"
#include "render/lgr_file.h"
#include "render/pack_rules.h"

struct Csys;
struct CvarHooks;
struct CvarValues;

struct PictureEntry {
    char name[PICTURE_NAME_SIZE];
    Texture texture;
    int32_t kind;      // PICTURE_KIND_*
    int32_t distance;  // 1-999 for pictures and textures, bigger is farther
    int32_t clipping;  // CLIP_*
    int32_t loaded;    // nonzero: `texture` must be deleted with the entry
};

struct PictureTable {
    int32_t count = 0;
    PictureEntry* entries = nullptr;  // owned
};

struct PackState {
    PictureTable builtin_pack;
    PictureTable file_pack;
    PictureTable spare_pack;  // a load parses into it and swaps on success
    PictureTable* active_pack = nullptr;
    bool pack_changed = false;
    UnitQuad quad;  // the scene's unit quad (y-up texture coordinates)
    Texture probe_texture;
    RenderTarget probe_target;
    const CvarValues* cvars = nullptr;  // lgr and lgrdir, for the first load
    bool started = false;
};

extern PackState pack_state;

// The cvars read at the end of pack_init (null: no file pack at start).
void pack_set_cvars(const CvarValues* cvars);
// After renderer_init: the built-in pack, the unit quad, the render-to-texture
// probe; then, when `lgr` names a pack, that pack (a failure there is only
// reported). From here on changes of `lgr` load packs.
[[nodiscard]] ErrorCode pack_init();
void pack_shutdown();

// Loads a .lgr file and makes it active; on failure the active pack stays
// and `why`, when given, says what was wrong with the file.
[[nodiscard]] ErrorCode pack_load_file(const char* path, LgrParseFailure* why = nullptr);
// Frees the file packs and makes the built-in pack active.
void pack_unload_file();

// The first entry of the active pack with that name (any case), or null.
[[nodiscard]] const Texture* pack_find(const char* name);
// The n-th (from 0) texture of the active pack other than "qgrass", or null.
[[nodiscard]] const Texture* pack_find_texture(int n);
// The scene's fixed pictures with their stand-ins; missing.tga when nothing stands in.
const Texture* pack_find_or_missing(const char* name);
const Texture* pack_ground();
const Texture* pack_sky();
void pack_apples(const Texture* (&out)[PACK_APPLE_SPRITES]);

// The reaction to `lgr`: "" unloads, a name loads lgrdir/<name>.lgr; a
// failure is shown on the console and keeps the current pack.
[[nodiscard]] ErrorCode pack_apply_lgr(const char* lgrdir, const char* lgr);
void pack_set_cvar_hooks(CvarHooks* hooks);
