// The per-frame render entry and the frame dump.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <epoxy/gl.h>

#include "base/allocator.h"
#include "base/log.h"
#include "console/cvar_table.h"
#include "render/gl_check.h"
#include "render/gl_state.h"
#include "render/gl_target.h"
#include "render/renderer.h"

namespace {

// Everything of the last frame that could keep the next one from reaching
// the whole window: a render target, a smaller viewport, a scissor box, a
// depth mask left off (which would also stop the depth clear).
void begin_window_frame() {
    render_target_bind(nullptr);
    gl_set_viewport(0, 0, renderer.width, renderer.height);
    gl_set_scissor(false);
    gl_set_depth_mask(true);
}

bool write_all(int fd, const uint8_t* data, uint64_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= uint64_t(n);
    }
    return true;
}

}  // namespace

ErrorCode render_frame() {
    if (!renderer.started) return ERR_OK;
    const RenderHooks& h = renderer.hooks;
    if (h.follow) h.follow(h.user);
    begin_window_frame();
    GL_CALL(glClear(GL_DEPTH_BUFFER_BIT));
    if (h.draw_scene) {
        h.draw_scene(h.user);
    } else {
        renderer_clear_grey();
    }
    const bool ui_visible = renderer.cvars ? renderer.cvars->ui_visible != 0 : true;
    if (ui_visible && h.draw_ui) h.draw_ui(h.user, renderer.screen_projection);
    return ERR_OK;
}

ErrorCode frame_dump() {
    if (!renderer.started || !renderer.dump_frames) return ERR_OK;
    Renderer& r = renderer;
    const uint64_t bytes = uint64_t(r.width) * uint64_t(r.height) * 3;
    if (bytes == 0) return ERR_OK;
    if (r.dump_bytes != bytes) {
        // The resize that should have sized it failed for memory; try again
        // rather than write a frame of the wrong size.
        if (r.dump_buffer) heap_allocator()->release(nullptr, r.dump_buffer);
        r.dump_buffer = static_cast<uint8_t*>(heap_allocator()->allocate(nullptr, size_t(bytes)));
        r.dump_bytes = r.dump_buffer ? bytes : 0;
        if (!r.dump_buffer) {
            log_error("memory");
            return ERR_MEMORY;
        }
    }
    render_target_bind(nullptr);
    GL_CALL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GL_CALL(glReadPixels(0, 0, r.width, r.height, GL_RGB, GL_UNSIGNED_BYTE, r.dump_buffer));
    // Anything printed through stdio must reach the pipe before the frame.
    std::fflush(stdout);
    if (!write_all(STDOUT_FILENO, r.dump_buffer, bytes)) {
        log_error("failed to write a frame to standard output");
        return ERR_IO;
    }
    return ERR_OK;
}
