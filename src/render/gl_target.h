// Render targets: framebuffers with one colour texture, for drawing into a
// texture (the user interface's windows) instead of the window.
#pragma once
#include <cstdint>

#include "base/errors.h"

struct Texture;

struct RenderTarget {
    uint32_t name = 0;  // GL framebuffer
    Texture* texture = nullptr;  // colour attachment 0
};

[[nodiscard]] ErrorCode render_target_create(RenderTarget& rt);
// Attaches mip level 0 of the texture as colour attachment 0 and draws into it.
void render_target_attach(RenderTarget& rt, Texture& texture);
// Asks GL whether the framebuffer can be drawn into; binds the window's
// framebuffer afterwards.
[[nodiscard]] bool render_target_is_complete(RenderTarget& rt);
// Draws into rt from now on (null: the window); no GL call when it already does.
void render_target_bind(const RenderTarget* rt);
void render_target_destroy(RenderTarget& rt);
