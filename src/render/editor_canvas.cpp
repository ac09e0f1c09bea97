/*
 * Gathers coloured shapes as triangles in window pixels and draws them together on a flush. Every
 * shape is reduced to quads, whose vertices go into one shared list, while a parallel list of runs
 * records which stretch has which colour. A flush uploads the vertices once, issues one draw per
 * run and leaves both lists empty. Text bypasses the lists, so it flushes first to keep its place
 * in the drawing order.
 */
#include "render/editor_canvas.h"

#include <cmath>
#include <cstring>

#include <epoxy/gl.h>

#include "render/fonts.h"
#include "render/gl_check.h"
#include "render/gl_state.h"
#include "render/renderer.h"

namespace {

void push(EditorCanvas* c, const float rgba[4], std::initializer_list<StandardVertex> v) {
    const uint32_t first = uint32_t(c->vertices.size());
    c->vertices.insert(c->vertices.end(), v);
    // Only the last run is compared, which keeps the drawing order: a red rectangle, a red line
    // and a blue rectangle give runs of 12 and 6 vertices, and red after that starts a third.
    if (!c->runs.empty() && std::memcmp(c->runs.back().rgba, rgba, sizeof c->runs.back().rgba) == 0) {
        c->runs.back().count += uint32_t(v.size());
        return;
    }
    EditorCanvasRun run{};
    std::memcpy(run.rgba, rgba, sizeof run.rgba);
    run.first = first;
    run.count = uint32_t(v.size());
    c->runs.push_back(run);
}

StandardVertex at(float x, float y) { return StandardVertex{x, y, 0, 0, 0}; }

void quad(EditorCanvas* c, const float rgba[4], float ax, float ay, float bx, float by, float cx, float cy, float dx,
          float dy) {
    // Two triangles share the diagonal from a to c, so the corners must be given in order around
    // the outline.
    push(c, rgba, {at(ax, ay), at(bx, by), at(cx, cy), at(ax, ay), at(cx, cy), at(dx, dy)});
}

}  // namespace

void canvas_rect(EditorCanvas* c, float x, float y, float w, float h, const float rgba[4]) {
    if (w <= 0 || h <= 0) return;
    quad(c, rgba, x, y, x + w, y, x + w, y + h, x, y + h);
}

void canvas_line(EditorCanvas* c, float x0, float y0, float x1, float y1, float width, const float rgba[4]) {
    float dx = x1 - x0, dy = y1 - y0;
    const float len = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction, and the division below would be by zero.
    if (len <= 0) return;
    // From (0,0) to (10,0) with width 2, k is 0.1: the normal is (0,1) and the extension (1,0), so
    // the quad spans x -1 to 11 and y -1 to 1.
    const float k = width / 2 / len;
    const float nx = -dy * k, ny = dx * k;
    // Half a width past each end, so the corners of a polygon meet.
    dx *= k;
    dy *= k;
    quad(c, rgba, x0 - dx + nx, y0 - dy + ny, x1 + dx + nx, y1 + dy + ny, x1 + dx - nx, y1 + dy - ny, x0 - dx - nx,
         y0 - dy - ny);
}

void canvas_square(EditorCanvas* c, float x, float y, float size, float width, const float rgba[4]) {
    const float h = size / 2;
    canvas_rect(c, x - h, y - h, size, width, rgba);
    canvas_rect(c, x - h, y + h - width, size, width, rgba);
    // The sides leave out the corners, which a translucent colour would otherwise blend twice.
    // Size 10 and width 2 give sides 6 high.
    canvas_rect(c, x - h, y - h + width, width, size - 2 * width, rgba);
    canvas_rect(c, x + h - width, y - h + width, width, size - 2 * width, rgba);
}

void canvas_ring(EditorCanvas* c, float x, float y, float radius, float width, const float rgba[4]) {
    constexpr int SIDES = 24;
    for (int i = 0; i < SIDES; ++i) {
        const float a0 = float(i) * 6.2831853f / SIDES, a1 = float(i + 1) * 6.2831853f / SIDES;
        // The band straddles the radius: 10 with width 2 covers 9 to 11.
        const float r0 = radius - width / 2, r1 = radius + width / 2;
        quad(c, rgba, x + r0 * std::cos(a0), y + r0 * std::sin(a0), x + r1 * std::cos(a0), y + r1 * std::sin(a0),
             x + r1 * std::cos(a1), y + r1 * std::sin(a1), x + r0 * std::cos(a1), y + r0 * std::sin(a1));
    }
}

void canvas_flush(EditorCanvas* c) {
    if (c->vertices.empty()) {
        c->runs.clear();
        return;
    }
    DefaultProgram& prog = renderer.default_prog;
    program_use(&prog.program);
    gl_set_blend(true);
    gl_set_depth_test(false);
    const int32_t textured = 0;
    uniform_update(prog.solid, &textured);
    const Mat4 identity = mat4_identity();
    uniform_update(prog.texmat, identity.m);
    uniform_update(prog.mat, renderer.screen_projection.m);
    texture_bind(&renderer.white, 0);
    VertexBuffer buffer;
    VertexArray array;
    // Results above 0 are failures. The shapes are then not drawn, but the lists are still emptied
    // below, so they don't pile up.
    if (vertex_buffer_create(buffer, c->vertices.data(), uint32_t(c->vertices.size()), renderer.vertex_format,
                             GL_STREAM_DRAW) <= 0) {
        if (vertex_array_create(array, prog.program) <= 0) {
            vertex_array_set_vertices(array, buffer);
            gl_bind_vertex_array(array.name);
            for (const EditorCanvasRun& run : c->runs) {
                set_tint(run.rgba, false);
                GL_CALL(glDrawArrays(GL_TRIANGLES, GLint(run.first), GLsizei(run.count)));
            }
            vertex_array_destroy(array);
        }
        vertex_buffer_destroy(buffer);
    }
    c->vertices.clear();
    c->runs.clear();
}

int32_t canvas_text(EditorCanvas* c, int32_t x, int32_t y, const char* text, const Font& font, int align,
                    const float rgba[4]) {
    canvas_flush(c);
    // Set again because a flush of an empty canvas returns before touching any GL state.
    program_use(&renderer.default_prog.program);
    gl_set_blend(true);
    set_tint(rgba, false);
    return text_draw(x, y, text, font, align, renderer.screen_projection).width;
}
