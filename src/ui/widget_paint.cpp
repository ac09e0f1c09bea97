// The GL painter: the default program, the white texture and the font quad.
#include "ui/widget_paint.h"

#include "render/fonts.h"
#include "render/gl_state.h"
#include "render/renderer.h"
#include "ui/text_style.h"

namespace {

// Sends widget fills and text to a replaceable painter, by default one that draws with GL.
// widget_fill and widget_text first drop calls with nothing to draw, then hand the rest to the
// current painter together with its own user pointer. Both GL functions select the same program
// and set the blend state and tint they need, so neither relies on what the previous draw left
// behind.
void use_default_program() {
    DefaultProgram& prog = renderer.default_prog;
    program_use(&prog.program);
    const int32_t textured = 0;
    uniform_update(prog.solid, &textured);
}

void gl_fill(void*, const Mat4& projection, const PixelRect& r, const float rgba[4]) {
    DefaultProgram& prog = renderer.default_prog;
    use_default_program();
    gl_set_blend(false);
    texture_bind(&renderer.white, 0);
    set_tint(rgba, false);
    const Mat4 texmat = mat4_identity();
    Mat4 mat = projection;
    // The translation comes before the scale, so x and y stay in pixels instead of being
    // multiplied by w and h.
    mat4_translate2(mat, static_cast<float>(r.x), static_cast<float>(r.y));
    mat4_scale2(mat, static_cast<float>(r.w), static_cast<float>(r.h));
    uniform_update(prog.texmat, texmat.m);
    uniform_update(prog.mat, mat.m);
    unit_quad_draw(font_manager.quad);
}

void gl_text(void*, const Mat4& projection, int32_t x, int32_t y, const char* text, const TextStyle& style) {
    use_default_program();
    gl_set_blend(true);
    set_tint(style.fg, false);
    text_draw_styled(x, y, text, style, projection);
}

constexpr WidgetPainter GL_PAINTER = {nullptr, gl_fill, gl_text};
const WidgetPainter* painter = &GL_PAINTER;

}  // namespace

// Only the pointer is kept, so the painter must outlive its use here. The fallback keeps it
// non-null, which the draw calls rely on.
void widget_set_painter(const WidgetPainter* p) { painter = p ? p : &GL_PAINTER; }

void widget_fill(const Mat4& projection, const PixelRect& rect, const float rgba[4]) {
    if (pixel_rect_empty(rect)) return;
    painter->fill(painter->user, projection, rect, rgba);
}

void widget_text(const Mat4& projection, int32_t x, int32_t y, const char* text, const TextStyle& style) {
    if (!style.font || text[0] == '\0') return;
    painter->text(painter->user, projection, x, y, text, style);
}
