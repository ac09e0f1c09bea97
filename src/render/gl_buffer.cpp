/*
 * Describes vertex layouts and owns the GL buffers and vertex arrays drawn with them. A format is
 * filled first, a vertex buffer is created against it, and a vertex array made for a program then
 * matches the format's names to that program's attributes. These objects refer to each other by
 * plain pointer, so the format, program and buffers must stay at their addresses while something
 * built on them is in use. Draw calls take their counts from the attached buffers.
 */
#include "render/gl_buffer.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "render/gl_check.h"
#include "render/gl_program.h"
#include "render/gl_state.h"

uint32_t gl_type_size(GLenum type) {
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE: return 1;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
        case GL_HALF_FLOAT: return 2;
        case GL_INT:
        case GL_UNSIGNED_INT:
        case GL_FLOAT: return 4;
        case GL_DOUBLE: return 8;
        default: return 0;
    }
}

void vertex_format_reset(VertexFormat& format) { format = VertexFormat{}; }

// Every check comes before the first write, so a rejected attribute leaves the format as it was.
ErrorCode vertex_format_add(VertexFormat& format, const char* name, GLenum component_type,
                            int component_count) {
    if (format.attribute_count >= VERTEX_ATTRIBUTES_MAX) return ERR_CAPACITY;
    // At most 39 characters, leaving room for the terminator; a cut name would no longer match the
    // program's attribute.
    if (std::strlen(name) >= VERTEX_ATTRIBUTE_NAME_SIZE) return ERR_NAME;
    const uint32_t size = gl_type_size(component_type);
    if (size == 0 || component_count < 1 || component_count > 4) return ERR_UNSUPPORTED;
    VertexAttribute& a = format.attributes[format.attribute_count++];
    std::snprintf(a.name, sizeof a.name, "%s", name);
    a.component_type = component_type;
    a.component_count = component_count;
    a.byte_size = int32_t(size) * component_count;
    // Attributes are packed without padding. In the standard format vpos takes 12 bytes at offset
    // 0, then vtexcoord 8 bytes at offset 12, for a stride of 20, the size of StandardVertex.
    a.offset = format.stride;
    format.stride += a.byte_size;
    return ERR_OK;
}

void vertex_format_standard(VertexFormat& format) {
    vertex_format_reset(format);
    // Two attributes with short names and float components fit an empty
    // format: neither can fail.
    (void)vertex_format_add(format, "vpos", GL_FLOAT, 3);
    (void)vertex_format_add(format, "vtexcoord", GL_FLOAT, 2);
}

ErrorCode vertex_buffer_create(VertexBuffer& vb, const void* data, uint32_t vertex_count,
                               const VertexFormat& format, GLenum usage) {
    GLuint name = 0;
    GL_CALL(glGenBuffers(1, &name));
    if (name == 0) return ERR_SYSTEM;
    GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, name));
    // The byte count is widened to 64 bits before multiplying, so a large vertex count does not
    // wrap.
    GL_CALL(glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uint64_t(vertex_count) * uint32_t(format.stride)), data,
                         usage));
    GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    vb.name = name;
    // Kept by address, not copied: vertex_array_set_vertices reads the layout through it later.
    vb.format = &format;
    vb.vertex_count = vertex_count;
    return ERR_OK;
}

void vertex_buffer_destroy(VertexBuffer& vb) {
    if (vb.name != 0) {
        GLuint name = vb.name;
        GL_CALL(glDeleteBuffers(1, &name));
    }
    // Back to name 0, which makes a second destroy harmless.
    vb = VertexBuffer{};
}

ErrorCode index_buffer_create(IndexBuffer& ib, const void* data, uint32_t index_count, GLenum index_type,
                              GLenum usage) {
    const uint32_t size = gl_type_size(index_type);
    // A known size is not enough here: gl_type_size also accepts types such as GL_FLOAT, which
    // cannot index. Rejected before a buffer name is generated, so nothing needs undoing.
    if (index_type != GL_UNSIGNED_BYTE && index_type != GL_UNSIGNED_SHORT && index_type != GL_UNSIGNED_INT) {
        return ERR_UNSUPPORTED;
    }
    GLuint name = 0;
    GL_CALL(glGenBuffers(1, &name));
    if (name == 0) return ERR_SYSTEM;
    // The element-array binding belongs to whichever vertex array is bound;
    // filling the buffer through the copy target leaves every array alone.
    GL_CALL(glBindBuffer(GL_COPY_WRITE_BUFFER, name));
    GL_CALL(glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(uint64_t(index_count) * size), data, usage));
    GL_CALL(glBindBuffer(GL_COPY_WRITE_BUFFER, 0));
    ib.name = name;
    ib.index_type = index_type;
    ib.index_count = index_count;
    return ERR_OK;
}

void index_buffer_destroy(IndexBuffer& ib) {
    if (ib.name != 0) {
        GLuint name = ib.name;
        GL_CALL(glDeleteBuffers(1, &name));
    }
    ib = IndexBuffer{};
}

ErrorCode vertex_array_create(VertexArray& va, const ShaderProgram& program) {
    GLuint name = 0;
    GL_CALL(glGenVertexArrays(1, &name));
    if (name == 0) return ERR_SYSTEM;
    va = VertexArray{};
    va.name = name;
    va.program = &program;
    return ERR_OK;
}

void vertex_array_set_vertices(VertexArray& va, const VertexBuffer& vb) {
    gl_bind_vertex_array(va.name);
    // glVertexAttribPointer records the buffer bound at the time of the call, so this binding must
    // be in place before the loop. Unbinding it afterwards does not disturb the array.
    GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, vb.name));
    const VertexFormat& f = *vb.format;
    for (int i = 0; i < f.attribute_count; ++i) {
        const VertexAttribute& a = f.attributes[i];
        GLint location = glGetAttribLocation(va.program->name, a.name);
        GL_CHECK("glGetAttribLocation");
        // GL answers -1 for a name that is not an active attribute, which includes one the shader
        // declares but never uses.
        if (location < 0) continue;
        GL_CALL(glVertexAttribPointer(GLuint(location), a.component_count, a.component_type, GL_FALSE,
                                      f.stride, reinterpret_cast<const void*>(uintptr_t(a.offset))));
        GL_CALL(glEnableVertexAttribArray(GLuint(location)));
    }
    gl_bind_vertex_array(0);
    GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    va.vertices = &vb;
}

void vertex_array_set_indices(VertexArray& va, const IndexBuffer& ib) {
    gl_bind_vertex_array(va.name);
    GL_CALL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib.name));
    // The array is unbound while the index buffer is still attached; binding buffer 0 first would
    // erase the attachment from the array.
    gl_bind_vertex_array(0);
    va.indices = &ib;
}

void vertex_array_destroy(VertexArray& va) {
    if (va.name != 0) {
        // Unbinding through the wrapper keeps gl_state.vertex_array from naming a deleted array.
        if (gl_state.vertex_array == va.name) gl_bind_vertex_array(0);
        GLuint name = va.name;
        GL_CALL(glDeleteVertexArrays(1, &name));
    }
    va = VertexArray{};
}

void vertex_array_draw(const VertexArray& va, GLenum mode) {
    // The vertex count comes from the attached buffer, so without one there is nothing to draw.
    // The array stays bound after the call.
    if (!va.vertices) return;
    gl_bind_vertex_array(va.name);
    GL_CALL(glDrawArrays(mode, 0, GLsizei(va.vertices->vertex_count)));
}

void vertex_array_draw_indexed(const VertexArray& va, GLenum mode) {
    if (!va.indices) return;
    gl_bind_vertex_array(va.name);
    // With an index buffer in the array, the null pointer means byte offset 0 into that buffer.
    GL_CALL(glDrawElements(mode, GLsizei(va.indices->index_count), va.indices->index_type, nullptr));
}
