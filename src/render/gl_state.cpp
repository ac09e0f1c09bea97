#include "render/gl_state.h"

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "render/gl_check.h"

GlStateCache gl_state;

namespace {

void set_capability(GLenum cap, bool on, bool& cached) {
    if (cached == on) return;
    if (on) {
        GL_CALL(glEnable(cap));
    } else {
        GL_CALL(glDisable(cap));
    }
    cached = on;
    ++gl_state.calls;
}

}  // namespace

ErrorCode gl_state_reset() {
    // Without a current context GL returns no version string at all; a 2.x
    // context has one but lacks the entry points the renderer needs.
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version || !epoxy_is_desktop_gl() || epoxy_gl_version() < 30) {
        log_error("OpenGL 3 or later is required (context: %s)",
                  version ? reinterpret_cast<const char*>(version) : "none");
        return ERR_SYSTEM;
    }
    // VURIX_GL_CHECKS=1 (or 0) in the environment overrides the build's
    // default, to find a faulty call in a release build.
    if (const char* checks = std::getenv("VURIX_GL_CHECKS")) gl_checks_enabled = std::atoi(checks) != 0;
    // Errors left over from before (the window system's own calls) would be
    // blamed on the first call checked here.
    while (glGetError() != GL_NO_ERROR) {
    }
    GL_CALL(glDisable(GL_BLEND));
    GL_CALL(glDisable(GL_DEPTH_TEST));
    GL_CALL(glDisable(GL_SCISSOR_TEST));
    GL_CALL(glDepthFunc(GL_LESS));
    GL_CALL(glDepthMask(GL_TRUE));
    GL_CALL(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    // The cache starts at "none" for these; make GL agree in case the
    // context was used before (tests reuse one context for many starts).
    GL_CALL(glUseProgram(0));
    GL_CALL(glBindFramebuffer(GL_FRAMEBUFFER, 0));
    GL_CALL(glBindVertexArray(0));
    GL_CALL(glActiveTexture(GL_TEXTURE0));
    gl_state = GlStateCache{};
    return ERR_OK;
}

void gl_set_blend(bool on) { set_capability(GL_BLEND, on, gl_state.blend); }
void gl_set_depth_test(bool on) { set_capability(GL_DEPTH_TEST, on, gl_state.depth_test); }
void gl_set_scissor(bool on) { set_capability(GL_SCISSOR_TEST, on, gl_state.scissor); }

void gl_set_depth_func(GLenum func) {
    if (gl_state.depth_func == func) return;
    GL_CALL(glDepthFunc(func));
    gl_state.depth_func = func;
    ++gl_state.calls;
}

void gl_set_depth_mask(bool on) {
    if (gl_state.depth_mask == on) return;
    GL_CALL(glDepthMask(on ? GL_TRUE : GL_FALSE));
    gl_state.depth_mask = on;
    ++gl_state.calls;
}

void gl_set_clear_color(float r, float g, float b, float a) { GL_CALL(glClearColor(r, g, b, a)); }
void gl_set_viewport(int x, int y, int width, int height) { GL_CALL(glViewport(x, y, width, height)); }
void gl_set_scissor_rect(int x, int y, int width, int height) { GL_CALL(glScissor(x, y, width, height)); }

void gl_select_unit(int unit) {
    if (gl_state.active_unit == unit) return;
    GL_CALL(glActiveTexture(GLenum(GL_TEXTURE0 + unit)));
    gl_state.active_unit = unit;
    ++gl_state.calls;
}

void gl_bind_vertex_array(uint32_t name) {
    if (gl_state.vertex_array == name) return;
    GL_CALL(glBindVertexArray(name));
    gl_state.vertex_array = name;
    ++gl_state.calls;
}
