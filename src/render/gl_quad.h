// The unit quad: the square (0,0)-(1,1) that every sprite, picture, glyph and
// window is drawn with, scaled and placed by "mat". Its texture coordinates
// put t = 0 at y = 1, which is the top of the quad under the user
// interface's y-down projection: a texture's last row shows at the top.
//
// The other corner order is there for y-up drawing (the scene): with it,
// t = 0 at y = 0, so texture row 0, which holds a picture's bottom row,
// shows at the bottom of the quad.
#pragma once
#include "base/errors.h"
#include "render/gl_buffer.h"

struct ShaderProgram;

enum QuadTexcoords : int {
    QUAD_TEXCOORDS_SCREEN = 0,  // (0,1)->(0,0), (1,1)->(1,0), (1,0)->(1,1), (0,0)->(0,1)
    QUAD_TEXCOORDS_WORLD = 1,   // texture coordinate = position
};

// The array points at the two buffers inside the record, so a quad stays
// where it was made: it cannot be copied.
struct UnitQuad {
    VertexBuffer vertices;
    IndexBuffer indices;
    VertexArray array;

    UnitQuad() = default;
    UnitQuad(const UnitQuad&) = delete;
    UnitQuad& operator=(const UnitQuad&) = delete;
};

// Four standard vertices and six GL_UNSIGNED_INT indices (0 1 2 0 2 3),
// GL_STATIC_DRAW, in a vertex array on the program. Nothing is left behind
// on failure.
[[nodiscard]] ErrorCode unit_quad_create(UnitQuad& quad, const ShaderProgram& program, const VertexFormat& format,
                                         QuadTexcoords texcoords = QUAD_TEXCOORDS_SCREEN);
void unit_quad_destroy(UnitQuad& quad);
// Draws the two triangles with the current program and uniforms.
void unit_quad_draw(const UnitQuad& quad);
