/*
 * Creates, binds and deletes framebuffer objects, and keeps gl_state.framebuffer equal to what GL
 * has bound. Attaching and the completeness check both go through render_target_bind; attaching
 * then restores the earlier binding. A target needs render_target_create before the others,
 * because name 0 would mean the window's framebuffer.
 */
#include "render/gl_target.h"

#include <epoxy/gl.h>

#include "render/gl_check.h"
#include "render/gl_state.h"
#include "render/gl_texture.h"

ErrorCode render_target_create(RenderTarget& rt) {
    GLuint name = 0;
    GL_CALL(glGenFramebuffers(1, &name));
    if (name == 0) return ERR_SYSTEM;
    rt = RenderTarget{};
    rt.name = name;
    return ERR_OK;
}

void render_target_attach(RenderTarget& rt, Texture& texture) {
    const uint32_t previous = gl_state.framebuffer;
    render_target_bind(&rt);
    GL_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name, 0));
    const GLenum buffers[1] = {GL_COLOR_ATTACHMENT0};
    GL_CALL(glDrawBuffers(1, buffers));
    rt.texture = &texture;
    // The restore goes to GL directly, so it must update the mirror itself.
    if (previous != rt.name) {
        GL_CALL(glBindFramebuffer(GL_FRAMEBUFFER, previous));
        gl_state.framebuffer = previous;
        ++gl_state.calls;
    }
}

bool render_target_is_complete(RenderTarget& rt) {
    render_target_bind(&rt);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    GL_CHECK("glCheckFramebufferStatus");
    render_target_bind(nullptr);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

void render_target_bind(const RenderTarget* rt) {
    const uint32_t name = rt ? rt->name : GL_NONE_BOUND;
    if (gl_state.framebuffer == name) return;
    GL_CALL(glBindFramebuffer(GL_FRAMEBUFFER, name));
    gl_state.framebuffer = name;
    ++gl_state.calls;
}

void render_target_destroy(RenderTarget& rt) {
    if (rt.name != 0) {
        // GL falls back to framebuffer 0 when the bound one is deleted; unbinding first keeps the
        // cache in step.
        if (gl_state.framebuffer == rt.name) render_target_bind(nullptr);
        GLuint name = rt.name;
        GL_CALL(glDeleteFramebuffers(1, &name));
    }
    rt = RenderTarget{};
}
