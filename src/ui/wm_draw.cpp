// Drawing the windows: what changed is redrawn into each window's texture
// (the tab bar at the top rows, the panel area below it), then every visible
// window's texture is drawn over the screen, later windows covering earlier
// ones; a window drawn over the screen has its panel draw there in its turn.
// Textures hold premultiplied colour, as everything the renderer blends does.
#include <epoxy/gl.h>

#include "render/font.h"
#include "render/fonts.h"
#include "render/gl_check.h"
#include "render/gl_state.h"
#include "render/renderer.h"
#include "ui/panel_ids.h"
#include "ui/text_style.h"
#include "ui/window_manager.h"

namespace {

// Draws in two passes. The first brings the texture of each visible window up to date, guided by
// the state bits the window manager sets, and clears those bits as the work is done. The second
// places the textures on the screen in array order. Hidden windows are skipped in both, so their
// bits wait. The helpers set the shared program, tint and blend state themselves, which is why
// wm_draw sets them again between the passes.
constexpr float OPAQUE_WHITE[4] = {1, 1, 1, 1};
constexpr float TRANSPARENT[4] = {0, 0, 0, 0};

// Stretches the unit quad to w by h and moves its corner to x, y. The tint is left as the caller
// set it, so a fill uses a white texture and a colour, a window its texture and white.
void draw_quad(const Mat4& projection, float x, float y, float w, float h, const Texture& texture) {
    DefaultProgram& prog = renderer.default_prog;
    program_use(&prog.program);
    texture_bind(&texture, 0);
    Mat4 mat = projection;
    mat4_translate2(mat, x, y);
    mat4_scale2(mat, w, h);
    uniform_update(prog.mat, mat.m);
    uniform_update(prog.texmat, mat4_identity().m);
    unit_quad_draw(font_manager.quad);
}

void fill(const Mat4& projection, int x, int y, int w, int h, const float rgba[4]) {
    // Without blending the colour replaces what was there, alpha included, so a see-through
    // background does not add up over repeated draws.
    gl_set_blend(false);
    program_use(&renderer.default_prog.program);
    set_tint(rgba, false);
    draw_quad(projection, float(x), float(y), float(w), float(h), renderer.white);
}

void label(const Mat4& projection, int x, int y, const char* text, const TextStyle& style) {
    if (!style.font) return;
    gl_set_blend(true);
    program_use(&renderer.default_prog.program);
    set_tint(style.fg, false);
    text_draw(x, y, text, *style.font, 0, projection);
}

// The menus and the dialogs stand on the scene dimmed by the backdrop, so
// the level behind never competes with their text.
bool on_backdrop(const UiWindow& window) {
    return window.id == WND_MENU || window.id == WND_PROMPT || window.id == WND_QUESTION;
}

// What stays in front of the backdrop: the menus, the dialogs, the
// one-line boxes (notification, status, battle status) and the console and
// chat, whose fresh lines must read while a menu is up (the layout keeps
// them beside the menus).
bool in_front(const UiWindow& window) {
    return on_backdrop(window) || window.id == WND_NOTIFY || window.id == WND_STATUS || window.id == WND_BATTLE ||
           window.id == WND_CHAT;
}

const char* tab_label(const Panel& panel) { return panel.short_title[0] ? panel.short_title : panel.title; }

void draw_tab_bar(const UiWindow& window) {
    const Mat4& projection = window.bar_projection;
    // An unfocused bar shows a single title or stays empty; no tabs are drawn.
    if (window.state & WINDOW_INACTIVE) {
        Panel* current = window_current_panel(window);
        if ((window.style_bits & WINDOW_TITLE_INACTIVE) && current && window.active_tab_style) {
            label(projection, 5, 0, current->title, *window.active_tab_style);
        }
        return;
    }
    if (!window.tab_style || !window.tab_style->font || !window.active_tab_style) return;
    // With a line height of 16 the margin is 4, so a 30-pixel text makes a tab 38 wide, and after
    // the 2-pixel gap the next one starts at 40.
    const int margin = window.tab_style->font->line_height / 4;
    int x = 0;
    for (int i = 0; i < window_panel_count(window); ++i) {
        const Panel& panel = *window_panel_at(window, i);
        const TextStyle& style = i == window.current ? *window.active_tab_style : *window.tab_style;
        const char* text = tab_label(panel);
        const int width = (style.font ? text_width(text, *style.font) : 0) + 2 * margin;
        fill(projection, x, 0, width, window.bar_rect.h, style.bg);
        label(projection, x + margin, 0, text, style);
        x += width + 2;
    }
}

void redraw_window(UiWindow* window) {
    render_target_bind(&window->target);
    const int client_h = window->client_rect.h;
    if (window->state & (WINDOW_CLEAR_BAR | WINDOW_DRAW_BAR)) {
        const WmRect& bar = window->bar_rect;
        // GL counts rows from the bottom, so the bar at the top of the window starts at y
        // client_h, right above the panel area.
        gl_set_viewport(0, client_h, bar.w, bar.h);
        gl_set_scissor_rect(0, client_h, bar.w, bar.h);
        // The scissor rectangle limits the clear to the bar, which leaves the panel's pixels
        // alone.
        if (window->state & WINDOW_CLEAR_BAR) {
            gl_set_clear_color(TRANSPARENT[0], TRANSPARENT[1], TRANSPARENT[2], TRANSPARENT[3]);
            GL_CALL(glClear(GL_COLOR_BUFFER_BIT));
            window->state = uint8_t((window->state & ~WINDOW_CLEAR_BAR) | WINDOW_DRAW_BAR);
        }
        if (window->state & WINDOW_DRAW_BAR) {
            draw_tab_bar(*window);
            window->state &= uint8_t(~WINDOW_DRAW_BAR);
        }
    }
    gl_set_viewport(0, 0, window->client_rect.w, client_h);
    gl_set_scissor_rect(0, 0, window->client_rect.w, client_h);
    // Not null, because wm_draw passes in only windows that have panels.
    Panel* panel = window_current_panel(*window);
    if (window->state & WINDOW_DIRTY_CLIENT) {
        if (panel->ops && panel->ops->draw) panel->ops->draw(panel, window->client_projection);
        window->state &= uint8_t(~WINDOW_DIRTY_CLIENT);
    }
    // Runs on each pass over a visible window, dirty or not, and after draw, so it can change
    // pixels that draw has just laid down.
    if (panel->ops && panel->ops->frame) panel->ops->frame(panel, window->client_projection);
}

// The panel draws at the window's place on the screen as it would into its
// texture: the viewport and scissor box are its rectangle (GL counts rows
// from the bottom).
void draw_over_screen(UiWindow* window) {
    Panel* panel = window_current_panel(*window);
    const int y = renderer.height - window->y - window->height;
    gl_set_viewport(window->x, y, window->client_rect.w, window->client_rect.h);
    gl_set_scissor_rect(window->x, y, window->client_rect.w, window->client_rect.h);
    gl_set_scissor(true);
    if (panel->ops && panel->ops->frame) panel->ops->frame(panel, window->client_projection);
    window->state &= uint8_t(~WINDOW_DIRTY_CLIENT);
    gl_set_scissor(false);
    gl_set_viewport(0, 0, renderer.width, renderer.height);
    gl_set_depth_test(false);
    gl_set_blend(true);
    program_use(&renderer.default_prog.program);
    set_tint(OPAQUE_WHITE, false);
}

}  // namespace

void wm_draw(WindowManager* wm, const Mat4& screen_projection) {
    gl_set_blend(true);
    gl_set_depth_test(false);
    gl_set_scissor(true);
    for (int i = 0; i < wm_window_count(*wm); ++i) {
        UiWindow* window = wm_window_at(*wm, i);
        if ((window->state & WINDOW_VISIBLE) && window_panel_count(*window) > 0 &&
            !(window->style_bits & WINDOW_OVER_SCREEN))
            redraw_window(window);
    }
    render_target_bind(nullptr);
    gl_set_viewport(0, 0, renderer.width, renderer.height);
    program_use(&renderer.default_prog.program);
    set_tint(OPAQUE_WHITE, false);
    gl_set_blend(true);
    gl_set_scissor(false);
    // With a menu or dialog up, the windows that are not in front of it
    // (navigator, chat, online tables, statistics) are drawn first, then the
    // backdrop over them and the scene, then the rest.
    bool dim = false;
    for (int i = 0; i < wm_window_count(*wm); ++i) {
        const UiWindow* window = wm_window_at(*wm, i);
        if ((window->state & WINDOW_VISIBLE) && on_backdrop(*window)) dim = ui_styles.backdrop[3] > 0;
    }
    for (int pass = dim ? 0 : 1; pass < 2; ++pass) {
        if (pass == 1 && dim) {
            set_tint(ui_styles.backdrop, false);
            draw_quad(screen_projection, 0, 0, float(renderer.width), float(renderer.height), renderer.white);
            set_tint(OPAQUE_WHITE, false);
        }
        for (int i = 0; i < wm_window_count(*wm); ++i) {
            UiWindow* window = wm_window_at(*wm, i);
            if (!(window->state & WINDOW_VISIBLE)) continue;
            if (dim && in_front(*window) != (pass == 1)) continue;
            if (window->style_bits & WINDOW_OVER_SCREEN) {
                if (window_panel_count(*window) > 0) draw_over_screen(window);
                continue;
            }
            if (window->texture.name == 0) continue;
            draw_quad(screen_projection, float(window->x), float(window->y), float(window->width),
                      float(window->height), window->texture);
        }
    }
}
