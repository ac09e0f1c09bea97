/*
 * Builds the built-in picture table from a list resource and TGA textures, loads pack files into
 * tables of the same shape, and answers picture look-ups from whichever table is active. A file
 * load goes from bytes in memory to a parsed file to uploaded textures in the spare table, which
 * is swapped in only once complete. Look-ups turn a name or rule into an index and then into a
 * pointer into the active table's entries. All of this shares pack_state, and pack_init must
 * succeed before cvar changes have any effect here. Error codes above zero are failures; the rest
 * count as success.
 */
#include "render/pack.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/console_out.h"
#include "base/files.h"
#include "base/log.h"
#include "base/resources.h"
#include "base/stream.h"
#include "base/strings.h"
#include "console/config.h"
#include "render/builtin_list.h"
#include "render/renderer.h"

PackState pack_state;

namespace {

// Works on empty and half-filled tables alike: entries whose texture was never made have loaded at
// zero and are skipped. Resetting the table afterwards makes a second call harmless, which the
// shutdown and failure paths rely on.
void table_free(PictureTable* table) {
    for (int32_t i = 0; i < table->count; ++i) {
        if (table->entries[i].loaded) texture_destroy(table->entries[i].texture);
    }
    delete[] table->entries;
    *table = PictureTable{};
}

// Overwrites the entries pointer without freeing it, so the table must be empty on entry. The
// trailing () zeroes the entries, so loaded starts at 0 and table_free can run at any point of the
// filling.
ErrorCode table_make(PictureTable* table, int32_t count) {
    table->entries = new (std::nothrow) PictureEntry[size_t(count)]();
    if (!table->entries) return ERR_MEMORY;
    table->count = count;
    return ERR_OK;
}

// Textures minify smoothly because they tile across large areas; pictures
// and sprites keep their pixels.
void set_filters(PictureEntry& e) { texture_set_filter(e.texture, e.kind == PICTURE_KIND_TEXTURE, false); }

// Whole file into memory: packs are parsed from one copy.
ErrorCode read_file(const char* path, uint8_t** data_out, uint64_t* size_out) {
    Stream s;
    TRY(stream_open(&s, path, STREAM_READ));
    uint64_t size = 0;
    ErrorCode err = stream_size(&s, &size);
    uint8_t* data = nullptr;
    if (err <= 0) {
        // An empty file still gets one byte, so a null pointer here always means that the
        // allocation failed.
        data = new (std::nothrow) uint8_t[size ? size : 1];
        if (!data) err = ERR_MEMORY;
    }
    if (err <= 0 && size > 0) {
        uint64_t got = 0;
        err = stream_read(&s, data, size, &got);
        // A short read counts as a failure, so the parser never sees bytes that were not filled.
        if (err <= 0 && got != size) err = ERR_IO;
    }
    stream_close(&s);
    if (err > 0) {
        delete[] data;
        return err;
    }
    *data_out = data;
    *size_out = size;
    return ERR_OK;
}

// On failure the table is left partly filled, and the caller has to free it.
ErrorCode upload_file(PictureTable* table, const LgrFile& file) {
    TRY(table_make(table, file.count));
    for (int32_t i = 0; i < file.count; ++i) {
        const LgrPicture& p = file.pictures[i];
        PictureEntry& e = table->entries[i];
        copy_bounded(e.name, p.name);
        e.kind = p.kind;
        e.distance = p.distance;
        e.clipping = p.clipping;
        TRY(texture_upload(e.texture, p.image.pixels.get(), p.image.width, p.image.height, GL_RGBA, GL_RGBA8));
        // Set only after the upload succeeded and before the next entry is tried, so a later
        // failure frees exactly the textures made so far.
        e.loaded = 1;
        set_filters(e);
    }
    return ERR_OK;
}

// The non-empty lines of "lgr.lst", terminated in place.
ErrorCode read_list(char** text_out, Array<char*>* lines) {
    Stream s;
    TRY(resource_open(&s, BUILTIN_LIST_RESOURCE));
    uint64_t size = 0;
    ErrorCode err = stream_size(&s, &size);
    char* text = nullptr;
    if (err <= 0) {
        // One byte more than the resource, for the terminator written after the read.
        text = new (std::nothrow) char[size + 1];
        if (!text) err = ERR_MEMORY;
    }
    uint64_t got = 0;
    if (err <= 0 && size > 0) err = stream_read(&s, text, size, &got);
    stream_close(&s);
    if (err <= 0 && got != size) err = ERR_IO;
    if (err > 0) {
        delete[] text;
        return err;
    }
    text[size] = '\0';
    *text_out = text;
    // The text has been handed over by now, so the caller frees it even when splitting fails. The
    // lines point into it and must not be used after that.
    return builtin_list_lines(text, size, lines);
}

// Fills the table in two passes, all names first and then all textures. A failure leaves the table
// partly filled for pack_init to free.
ErrorCode build_builtin(PictureTable* table) {
    char* text = nullptr;
    Array<char*> lines;
    TRY(lines.init(64));
    ErrorCode err = read_list(&text, &lines);
    if (err <= 0) err = table_make(table, int32_t(lines.size()) + BUILTIN_NAME_COUNT);
    for (uint64_t i = 0; err <= 0 && i < lines.size(); ++i) {
        BuiltinListLine line;
        err = builtin_list_parse_line(lines[i], &line);
        if (err > 0) {
            log_error("%s: bad line \"%s\"", BUILTIN_LIST_RESOURCE, lines[i]);
            break;
        }
        PictureEntry& e = table->entries[i];
        copy_bounded(e.name, line.name);
        e.kind = line.kind;
        e.distance = line.distance;
        e.clipping = line.clipping;
    }
    // The names have been copied into the entries, so the text and the pointers into it can go
    // before the textures load.
    lines.free();
    delete[] text;
    if (err > 0) return err;
    for (int n = 0; n < BUILTIN_NAME_COUNT; ++n) {
        // The fixed names take the slots after the listed ones; the position is counted back from
        // the table's end because the line array is already freed.
        PictureEntry& e = table->entries[table->count - BUILTIN_NAME_COUNT + n];
        copy_bounded(e.name, kBuiltinPictureNames[n]);
        e.kind = PICTURE_KIND_NONE;
    }
    for (int32_t i = 0; i < table->count; ++i) {
        PictureEntry& e = table->entries[i];
        char file[PICTURE_NAME_SIZE + 8];
        std::snprintf(file, sizeof file, "%s.tga", e.name);
        err = texture_load(e.texture, file);
        if (err > 0) {
            log_error("failed to open/create texture: %s", file);
            return err;
        }
        e.loaded = 1;
        set_filters(e);
    }
    return ERR_OK;
}

ErrorCode make_probe() {
    TRY(texture_alloc(pack_state.probe_texture, 200, 100, GL_RGBA));
    ErrorCode err = render_target_create(pack_state.probe_target);
    if (err <= 0) {
        render_target_attach(pack_state.probe_target, pack_state.probe_texture);
        if (!render_target_is_complete(pack_state.probe_target)) err = ERR_GENERAL;
    }
    if (err > 0) {
        render_target_destroy(pack_state.probe_target);
        texture_destroy(pack_state.probe_texture);
    }
    return err;
}

// With no active pack, before pack_init or after shutdown, look-ups run over an empty table and
// find nothing instead of following a null pointer.
const PictureTable& active() {
    static const PictureTable none;
    return pack_state.active_pack ? *pack_state.active_pack : none;
}

// The pointer leads into the table's own entries, so it is valid only until that pack is freed.
const Texture* texture_at(int index) { return index >= 0 ? &active().entries[index].texture : nullptr; }

const Texture* or_missing(const Texture* t) { return t ? t : &renderer.missing; }

void lgr_changed(Csys* cs) {
    // Changes made before pack_init has finished are ignored here; it applies the name stored in
    // its cvars itself as its last step.
    if (!pack_state.started) return;
    const CvarValues& values = console_of(cs)->cvars;
    // A failure is on the console already and the current pack stays.
    (void)pack_apply_lgr(values.lgrdir, values.lgr);
}

}  // namespace

// Keeps the pointer, not a copy, so the values must still exist when pack_init reads them.
void pack_set_cvars(const CvarValues* cvars) { pack_state.cvars = cvars; }

ErrorCode pack_init() {
    ErrorCode err = build_builtin(&pack_state.builtin_pack);
    if (err > 0) {
        table_free(&pack_state.builtin_pack);
        return err;
    }
    pack_state.active_pack = &pack_state.builtin_pack;
    pack_state.pack_changed = true;
    err = unit_quad_create(pack_state.quad, renderer.default_prog.program, renderer.vertex_format,
                           QUAD_TEXCOORDS_WORLD);
    if (err <= 0) {
        err = make_probe();
        if (err > 0) unit_quad_destroy(pack_state.quad);
    }
    if (err > 0) {
        table_free(&pack_state.builtin_pack);
        pack_state.active_pack = nullptr;
        return err;
    }
    // Set only once everything exists. pack_shutdown does nothing without it, so each failure path
    // above releases what was already made.
    pack_state.started = true;
    // A saved pack that does not load is shown on the console; the game
    // starts with the built-in one.
    if (pack_state.cvars && pack_state.cvars->lgr[0] != '\0')
        (void)pack_apply_lgr(pack_state.cvars->lgrdir, pack_state.cvars->lgr);
    return ERR_OK;
}

void pack_shutdown() {
    if (!pack_state.started) return;
    render_target_destroy(pack_state.probe_target);
    texture_destroy(pack_state.probe_texture);
    unit_quad_destroy(pack_state.quad);
    table_free(&pack_state.builtin_pack);
    table_free(&pack_state.file_pack);
    table_free(&pack_state.spare_pack);
    pack_state.active_pack = nullptr;
    pack_state.started = false;
}

ErrorCode pack_load_file(const char* path, LgrParseFailure* why) {
    uint8_t* data = nullptr;
    uint64_t size = 0;
    TRY(read_file(path, &data, &size));
    table_free(&pack_state.spare_pack);
    LgrFile file;
    // The raw bytes are deleted right after parsing, so the upload works from the parsed file
    // alone.
    ErrorCode err = lgr_parse(&file, data, size, why);
    delete[] data;
    if (err <= 0) {
        err = upload_file(&pack_state.spare_pack, file);
        if (err > 0 && why) std::snprintf(why->text, sizeof why->text, "its pictures could not be made into textures");
    }
    lgr_free(&file);
    if (err > 0) {
        table_free(&pack_state.spare_pack);
        return err;
    }
    // Only the table structs trade places. The spare table now holds the previous file pack, which
    // is freed once the new one is active; until then both packs' textures exist at once.
    std::swap(pack_state.file_pack, pack_state.spare_pack);
    pack_state.active_pack = &pack_state.file_pack;
    pack_state.pack_changed = true;
    table_free(&pack_state.spare_pack);
    return ERR_OK;
}

void pack_unload_file() {
    table_free(&pack_state.file_pack);
    table_free(&pack_state.spare_pack);
    pack_state.active_pack = &pack_state.builtin_pack;
    // Raised even when the built-in pack was already active.
    pack_state.pack_changed = true;
}

const Texture* pack_find(const char* name) {
    const PictureTable& t = active();
    return texture_at(pack_rule_find(t.entries, t.count, name));
}

const Texture* pack_find_texture(int n) {
    const PictureTable& t = active();
    return texture_at(pack_rule_texture(t.entries, t.count, n));
}

const Texture* pack_find_or_missing(const char* name) { return or_missing(pack_find(name)); }

const Texture* pack_ground() {
    const PictureTable& t = active();
    return or_missing(texture_at(pack_rule_ground(t.entries, t.count)));
}

// With neither "ground" nor "sky" in the pack, ground takes the first texture other than "qgrass"
// and sky the second; if there is just one, sky becomes the missing picture.
const Texture* pack_sky() {
    const PictureTable& t = active();
    return or_missing(texture_at(pack_rule_sky(t.entries, t.count)));
}

// A pack with only "qfood1" and "qfood2" fills the nine slots as 1, 2, 1, 2, 1, 2, 1, 2, 1; one
// without "qfood1" gets the missing picture in all nine.
void pack_apples(const Texture* (&out)[PACK_APPLE_SPRITES]) {
    const PictureTable& t = active();
    int index[PACK_APPLE_SPRITES];
    pack_rule_apples(t.entries, t.count, index);
    for (int n = 0; n < PACK_APPLE_SPRITES; ++n) out[n] = or_missing(texture_at(index[n]));
}

ErrorCode pack_apply_lgr(const char* lgrdir, const char* lgr) {
    if (lgr[0] == '\0') {
        pack_unload_file();
        return ERR_OK;
    }
    char path[PATH_SIZE];
    path_join(path, lgrdir, lgr, ".lgr");
    LgrParseFailure why;
    const ErrorCode err = pack_load_file(path, &why);
    // A file that could not be read is reported apart from one whose content was refused, since
    // the parser's reason exists only for the latter.
    if (err == ERR_NOT_FOUND || err == ERR_IO) {
        console_error("Failed to read file: \"%s\"%s", path, file_open_note(path));
    } else if (err > 0) {
        console_error("Failed to load file: \"%s\": %s", path, why.text[0] ? why.text : "out of memory");
    }
    return err;
}

void pack_set_cvar_hooks(CvarHooks* hooks) { hooks->on_change[CVAR_HOOK_LOAD_LGR] = lgr_changed; }
