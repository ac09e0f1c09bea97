// UiWindow pixels on the GPU: each window draws into an RGBA texture (nearest
// filtering, so the composited window is pixel for pixel what its panels
// drew) through a render target of its own; a window drawn over the screen
// has neither.
#include <epoxy/gl.h>

#include "render/gl_check.h"
#include "render/gl_state.h"
#include "ui/window_manager.h"

namespace {

bool gl_create(void*, UiWindow* window) {
    if (window->style_bits & WINDOW_OVER_SCREEN) return true;
    if (texture_alloc(window->texture, uint32_t(window->width), uint32_t(window->height), GL_RGBA) > 0) return false;
    texture_set_filter(window->texture, false, false);
    texture_set_wrap(window->texture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    if (render_target_create(window->target) <= 0) {
        render_target_attach(window->target, window->texture);
        if (render_target_is_complete(window->target)) {
            // Transparent until its panels draw, so nothing stale shows.
            render_target_bind(&window->target);
            gl_set_scissor(false);
            gl_set_clear_color(0, 0, 0, 0);
            GL_CALL(glClear(GL_COLOR_BUFFER_BIT));
            render_target_bind(nullptr);
            return true;
        }
    }
    render_target_destroy(window->target);
    texture_destroy(window->texture);
    return false;
}

void gl_resize(void*, UiWindow* window) {
    if (window->style_bits & WINDOW_OVER_SCREEN) return;
    // The texture has its name already, so only a size above GL's limit can
    // fail: the upload logs it and the window keeps its old storage.
    (void)texture_resize(window->texture, uint32_t(window->width), uint32_t(window->height));
}

void gl_destroy(void*, UiWindow* window) {
    render_target_destroy(window->target);
    texture_destroy(window->texture);
}

constexpr WmSurfaces GL_SURFACES = {nullptr, gl_create, gl_resize, gl_destroy};

}  // namespace

const WmSurfaces* wm_gl_surfaces() { return &GL_SURFACES; }
