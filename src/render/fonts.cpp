// Font pages become GL textures with nearest filtering both ways: glyphs
// are drawn at their own pixel size, and any blur would only soften them.
// A page is uploaded when text first draws from it.
#include "render/fonts.h"

#include "base/resources.h"
#include "render/font_list.h"
#include "render/font_page.h"
#include "render/renderer.h"

FontManager font_manager;

namespace {

// Only proves that the resource opens. The image is not decoded, so a damaged one passes here and
// fails later, when font_page_ready first loads it.
ErrorCode check_page(void*, const FontPage* page) {
    Stream stream;
    TRY(resource_open(&stream, page->file));
    stream_close(&stream);
    return ERR_OK;
}

ErrorCode load_page(void*, FontPage* page) { return font_page_texture_load(page->texture, page->file); }

void release_page(void*, FontPage* page) { texture_destroy(page->texture); }

// The user pointer is null because the three callbacks ignore it. Loading and releasing must go
// through the same table, since release_page undoes what load_page made.
const FontPageLoader kGlPages = {nullptr, check_page, load_page, release_page};

ErrorCode load_marker(Texture& t, const char* name) {
    TRY(texture_load(t, name));
    texture_set_filter(t, false, false);
    return ERR_OK;
}

// Also the failure path of fonts_init, so it can run with the markers or quad not yet made. The
// list is cleared before its storage is freed, because clearing walks the fonts to release their
// textures.
void release_all() {
    texture_destroy(font_manager.navobj_odd);
    texture_destroy(font_manager.navobj_even);
    font_list_clear(&font_manager.fonts, kGlPages);
    font_manager.fonts.free();
    unit_quad_destroy(font_manager.quad);
}

}  // namespace

ErrorCode fonts_init() {
    TRY(font_manager.fonts.init(FONT_LIST_INITIAL));
    // From here each step runs only if the one before succeeded, so e keeps the first error and
    // one cleanup serves them all.
    ErrorCode e = unit_quad_create(font_manager.quad, renderer.default_prog.program, renderer.vertex_format);
    if (e <= 0) e = font_list_load(&font_manager.fonts, kGlPages);
    if (e <= 0) e = load_marker(font_manager.navobj_even, TEXTURE_NAVOBJ_EVEN);
    if (e <= 0) e = load_marker(font_manager.navobj_odd, TEXTURE_NAVOBJ_ODD);
    if (e > 0) {
        release_all();
        return e;
    }
    // Set only after full success, so fonts_shutdown does nothing after a failed start or a second
    // time.
    font_manager.started = true;
    return ERR_OK;
}

void fonts_shutdown() {
    if (!font_manager.started) return;
    release_all();
    font_manager.started = false;
}

const Font& font_find(const char* name) { return font_list_find(font_manager.fonts, name); }
const Font* font_lookup(const char* name) { return font_list_lookup(font_manager.fonts, name); }

TextExtent text_draw(int32_t x, int32_t y, const char* text, const Font& font, int align,
                     const Mat4& projection) {
    DefaultProgram& prog = renderer.default_prog;
    program_use(&prog.program);
    // The line is walked twice, since its width must be known before the first glyph is placed. A
    // 51 pixel line at x 100 starts at 49 when right aligned and at 75 when centred, 51 / 2 giving
    // 25.
    const int32_t start = text_start_x(x, text_width(text, font), align);
    const int32_t end = text_each_glyph(text, font, start, [&](const Glyph& g, int32_t quad_x, int32_t) {
        const FontPage* ready = font_page_ready(font, g.page, kGlPages);
        if (!ready) return;
        const Texture& page = ready->texture;
        // A page that failed to load has an empty texture; leaving here also keeps zero out of the
        // divisions below. The return ends only this glyph, not the line.
        if (page.width == 0 || page.height == 0) return;
        const float w = static_cast<float>(page.width);
        const float h = static_cast<float>(page.height);
        texture_bind(&page, 0);
        // The quad's top samples the glyph's top row: pages are stored top
        // row first, and texture row 0 is the first stored row.
        Mat4 texmat = mat4_identity();
        // On a 256 x 256 page, a glyph at y 64 with height 16 starts at 80 / 256 = 0.3125 and is
        // scaled by -0.0625, so the quad's t runs from 0.3125 to 0.25, the glyph's top edge.
        mat4_translate2(texmat, static_cast<float>(g.x) / w, static_cast<float>(g.y + g.height) / h);
        mat4_scale2(texmat, static_cast<float>(g.width) / w, static_cast<float>(-g.height) / h);
        // Copied afresh for each glyph, so one glyph's offset and scale do not pile onto the next.
        Mat4 mat = projection;
        mat4_translate2(mat, static_cast<float>(quad_x), static_cast<float>(y + g.yoffset));
        mat4_scale2(mat, static_cast<float>(g.width), static_cast<float>(g.height));
        uniform_update(prog.texmat, texmat.m);
        uniform_update(prog.mat, mat.m);
        unit_quad_draw(font_manager.quad);
    });
    return {end - start, font.line_height};
}
