// The renderer: the three shader programs every drawing goes through, the
// standard vertex format, the white and placeholder textures, the screen
// size with its y-down projection, and the per-frame render entry with the
// frame dump. Everything draws with premultiplied-alpha blending.
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "render/gl_buffer.h"
#include "render/gl_program.h"
#include "render/gl_texture.h"
#include "render/mat4.h"

struct CvarValues;

// The shader sources and textures, by resource name.
inline constexpr const char* SHADER_DEFAULT_VERTEX = "default.vsh";
inline constexpr const char* SHADER_DEFAULT_FRAGMENT = "default.fsh";
inline constexpr const char* SHADER_PICT_FRAGMENT = "pict.fsh";
inline constexpr const char* SHADER_GRASS_VERTEX = "grass.vsh";
inline constexpr const char* SHADER_GRASS_FRAGMENT = "grass.fsh";
inline constexpr const char* TEXTURE_WHITE = "white.tga";
inline constexpr const char* TEXTURE_MISSING = "missing.tga";

// Textured and tinted quads: unit 0 at "texmat" x "vtexcoord" times "col";
// with "solid" 1 the texture's shape filled with "col".
struct DefaultProgram {
    ShaderProgram program;
    Uniform mat, texmat, col, solid;
};
// Pictures: unit 1 at "texmat" x "vtexcoord" where unit 0 at "vtexcoord" is opaque.
struct PictProgram {
    ShaderProgram program;
    Uniform mat, texmat, tex0, tex1;
};
// Grass pieces: unit 0 the edge mask, unit 1 the tiling fill ("texmat2"),
// unit 2 the piece picture.
struct GrassProgram {
    ShaderProgram program;
    Uniform mat, texmat, texmat2, tex0, tex1, tex2;
};

// What the later drawing modules plug into the frame. Each may be null.
struct RenderHooks {
    // The scene's record (follow, draw_scene, view_resize); the user
    // interface's hooks take nothing through it.
    void* user = nullptr;
    // Chooses the bike state the scene follows this frame.
    void (*follow)(void* user) = nullptr;
    // Draws the scene; null means no level is loaded: the frame is grey.
    void (*draw_scene)(void* user) = nullptr;
    // The window manager: its queued messages, then the windows.
    void (*draw_ui)(void* user, const Mat4& screen_projection) = nullptr;
    // The scene view's screen-dependent part.
    void (*view_resize)(void* user, int width, int height) = nullptr;
    // The resize message to the user interface.
    void (*post_resize)(void* user, int width, int height) = nullptr;
};

struct Renderer {
    DefaultProgram default_prog;
    PictProgram pict_prog;
    GrassProgram grass_prog;
    VertexFormat vertex_format;  // the standard vertex
    Texture white;
    Texture missing;
    int width = 0;  // drawable size
    int height = 0;
    float width_f = 0;
    float height_f = 0;
    Mat4 screen_projection{};  // pixels, y downward
    uint8_t* dump_buffer = nullptr;
    uint64_t dump_bytes = 0;
    const CvarValues* cvars = nullptr;  // ui_visible; null: the defaults
    RenderHooks hooks;
    bool dump_frames = false;  // -d: every frame goes to standard output
    bool started = false;
};

extern Renderer renderer;

// Needs the GL context to be current. Compiles and links the programs, finds
// their uniforms, loads white.tga and missing.tga, and takes a first size
// from the context's viewport (the caller passes the real drawable size to
// renderer_resize next). Undoes everything on failure.
[[nodiscard]] ErrorCode renderer_init();
void renderer_shutdown();
void renderer_set_cvars(const CvarValues* cvars);
// -d: sizes the dump buffer with every resize and lets frame_dump write.
void renderer_set_dump_frames(bool on);
void renderer_set_hooks(const RenderHooks& hooks);

// Sets "col" of the default program (which must be in use); straight alpha
// is premultiplied first.
void set_tint(const float rgba[4], bool premultiplied);

// A new drawable size: the projections, the viewport, the scene view, the
// user interface's resize message and, when dumping, the dump buffer.
void renderer_resize(int width, int height);
// One frame: the followed bike, the depth clear, the scene (grey without a
// level), the user interface when `ui_visible` is on.
[[nodiscard]] ErrorCode render_frame();
// With -d: the drawable area as RGB rows, bottom row first, to standard
// output. ERR_IO when standard output refuses the bytes.
[[nodiscard]] ErrorCode frame_dump();
// Clears colour and depth to (0.5, 0.5, 0.5, 1): the frame without a level.
void renderer_clear_grey();
