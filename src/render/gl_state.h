// The GL state cache: a mirror of the GL state that drawing changes most
// (capabilities, the program, texture bindings, the framebuffer), so that a
// call that would not change anything is never issued. Every change of these
// states goes through here; a direct GL call would leave the mirror stale.
#pragma once
#include <cstdint>

#include <epoxy/gl.h>

#include "base/errors.h"

constexpr int GL_TEXTURE_UNITS = 80;
constexpr uint32_t GL_NONE_BOUND = 0;  // "none": GL name 0 is never an object

struct GlStateCache {
    bool blend = false;
    bool depth_test = false;
    GLenum depth_func = GL_LESS;
    bool depth_mask = true;
    bool scissor = false;
    uint32_t texture[GL_TEXTURE_UNITS] = {};  // bound per unit
    int active_unit = 0;
    uint32_t program = GL_NONE_BOUND;
    uint32_t framebuffer = GL_NONE_BOUND;  // none: the window's
    uint32_t vertex_array = GL_NONE_BOUND;
    // GL calls issued through the cache (tests check that a redundant change
    // issues none).
    uint64_t calls = 0;
};

extern GlStateCache gl_state;

// Checks that a GL 3 context is current and its entry points resolve, puts
// the cached states into GL and resets the cache to match. ERR_SYSTEM without a
// usable context.
[[nodiscard]] ErrorCode gl_state_reset();

void gl_set_blend(bool on);
void gl_set_depth_test(bool on);
void gl_set_depth_func(GLenum func);
void gl_set_depth_mask(bool on);
void gl_set_scissor(bool on);
void gl_set_clear_color(float r, float g, float b, float a);  // not cached
void gl_set_viewport(int x, int y, int width, int height);    // not cached
void gl_set_scissor_rect(int x, int y, int width, int height);  // not cached

// Makes `unit` the active texture unit (used before editing a bound texture).
void gl_select_unit(int unit);
// Binds a vertex array unless it is the bound one.
void gl_bind_vertex_array(uint32_t name);
