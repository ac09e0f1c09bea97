/*
 * Makes, draws and deletes a unit square built from one vertex buffer, one index buffer and a
 * vertex array joining them.
 */
#include "render/gl_quad.h"

#include <cstdint>

ErrorCode unit_quad_create(UnitQuad& quad, const ShaderProgram& program, const VertexFormat& format,
                           QuadTexcoords texcoords) {
    const bool world = texcoords == QUAD_TEXCOORDS_WORLD;
    // Only t differs between the two orders: the corner (0,1) gets t = 0 for the screen and t = 1
    // for the world.
    const StandardVertex vertices[4] = {
        {0, 1, 0, 0, world ? 1.0f : 0.0f},
        {1, 1, 0, 1, world ? 1.0f : 0.0f},
        {1, 0, 0, 1, world ? 0.0f : 1.0f},
        {0, 0, 0, 0, world ? 0.0f : 1.0f},
    };
    // Both triangles share the diagonal from corner 0 to corner 2.
    static const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ErrorCode err = vertex_buffer_create(quad.vertices, vertices, 4, format, GL_STATIC_DRAW);
    if (err <= 0) err = index_buffer_create(quad.indices, indices, 6, GL_UNSIGNED_INT, GL_STATIC_DRAW);
    if (err <= 0) err = vertex_array_create(quad.array, program);
    if (err > 0) {
        unit_quad_destroy(quad);
        return err;
    }
    // Wired up only once all three objects exist; the array keeps the addresses of these two
    // members.
    vertex_array_set_vertices(quad.array, quad.vertices);
    vertex_array_set_indices(quad.array, quad.indices);
    return ERR_OK;
}

void unit_quad_destroy(UnitQuad& quad) {
    vertex_array_destroy(quad.array);
    index_buffer_destroy(quad.indices);
    vertex_buffer_destroy(quad.vertices);
}

void unit_quad_draw(const UnitQuad& quad) { vertex_array_draw_indexed(quad.array, GL_TRIANGLES); }
