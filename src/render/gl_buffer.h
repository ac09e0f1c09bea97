// Vertex formats, vertex and index buffers and the vertex arrays that tie
// them to a program's attributes.
#pragma once
#include <cstdint>

#include <epoxy/gl.h>

#include "base/errors.h"

struct ShaderProgram;

constexpr int VERTEX_ATTRIBUTES_MAX = 16;
constexpr int VERTEX_ATTRIBUTE_NAME_SIZE = 40;

struct VertexAttribute {
    char name[VERTEX_ATTRIBUTE_NAME_SIZE] = {};
    GLenum component_type = 0;
    int32_t component_count = 0;
    int32_t byte_size = 0;  // component_count x the type's size
    int32_t offset = 0;     // in the vertex
};

struct VertexFormat {
    VertexAttribute attributes[VERTEX_ATTRIBUTES_MAX];
    int32_t attribute_count = 0;
    int32_t stride = 0;  // the sum of the byte sizes
};

// Bytes of one component of a GL type; 0 for a type that is not one.
uint32_t gl_type_size(GLenum type);

void vertex_format_reset(VertexFormat& format);
// Appends an attribute at the current stride. ERR_CAPACITY when the format is full,
// ERR_NAME for a name that does not fit, ERR_UNSUPPORTED for a type of no known size.
[[nodiscard]] ErrorCode vertex_format_add(VertexFormat& format, const char* name, GLenum component_type,
                                          int component_count);

// The one vertex layout of the program: "vpos" 3 floats, "vtexcoord" 2.
struct StandardVertex {
    float x, y, z;
    float s, t;
};
static_assert(sizeof(StandardVertex) == 20);
void vertex_format_standard(VertexFormat& format);

struct VertexBuffer {
    uint32_t name = 0;
    const VertexFormat* format = nullptr;
    uint32_t vertex_count = 0;
};

struct IndexBuffer {
    uint32_t name = 0;
    GLenum index_type = 0;
    uint32_t index_count = 0;
};

struct VertexArray {
    uint32_t name = 0;
    const ShaderProgram* program = nullptr;  // whose attribute locations it uses
    const VertexBuffer* vertices = nullptr;
    const IndexBuffer* indices = nullptr;
};

// vertex_count x stride bytes of data (may be null: storage only).
[[nodiscard]] ErrorCode vertex_buffer_create(VertexBuffer& vb, const void* data, uint32_t vertex_count,
                                             const VertexFormat& format, GLenum usage);
void vertex_buffer_destroy(VertexBuffer& vb);
[[nodiscard]] ErrorCode index_buffer_create(IndexBuffer& ib, const void* data, uint32_t index_count, GLenum index_type,
                                            GLenum usage);
void index_buffer_destroy(IndexBuffer& ib);

[[nodiscard]] ErrorCode vertex_array_create(VertexArray& va, const ShaderProgram& program);
// Points the array's attributes at the buffer, by the names in its format;
// an attribute the program does not have is skipped.
void vertex_array_set_vertices(VertexArray& va, const VertexBuffer& vb);
void vertex_array_set_indices(VertexArray& va, const IndexBuffer& ib);
void vertex_array_destroy(VertexArray& va);
// glDrawArrays(mode, 0, vertex_count).
void vertex_array_draw(const VertexArray& va, GLenum mode);
// glDrawElements(mode, index_count, index_type, offset 0).
void vertex_array_draw_indexed(const VertexArray& va, GLenum mode);
