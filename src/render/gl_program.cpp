/*
 * Compiles GLSL stages, links them into programs and sends uniform values while skipping GL calls
 * that would change nothing. Source text goes from a resource through shader_compile to
 * shader_compile_source, and program_link joins the two resulting shader names. The current
 * program is mirrored in gl_state, so program_use must make every switch. uniform_find fills a
 * slot from a linked program, and uniform_update compares new bytes with that slot before handing
 * them to uniform_set.
 */
#include "render/gl_program.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/log.h"
#include "base/resources.h"
#include "base/stream.h"
#include "render/gl_check.h"
#include "render/gl_state.h"

namespace {

constexpr int INFO_LOG_BYTES = 1024;

// The driver's info log as a second error line, when it has one.
void log_info_log(uint32_t object, bool is_program) {
    // GL cuts a longer log to fit and terminates it, so the loop below finds a '\0' within the
    // buffer.
    char text[INFO_LOG_BYTES] = {};
    GLsizei length = 0;
    if (is_program) {
        glGetProgramInfoLog(object, INFO_LOG_BYTES, &length, text);
    } else {
        glGetShaderInfoLog(object, INFO_LOG_BYTES, &length, text);
    }
    if (length <= 0) return;
    // One log line per line of the driver's log (the log escapes line feeds
    // inside a message).
    char* line = text;
    for (char* c = text;; ++c) {
        if (*c != '\n' && *c != '\r' && *c != '\0') continue;
        // Noted before the separator is overwritten, since afterwards every separator looks like
        // the end. For "a\r\nb" the loop logs "a", skips the empty piece between '\r' and '\n',
        // then logs "b".
        const bool end = *c == '\0';
        *c = '\0';
        if (*line) log_error("%s", line);
        if (end) break;
        line = c + 1;
    }
}

}  // namespace

// Sizes are tightly packed 4-byte components, so a mat3 is 9 * 4 = 36. The largest, 64, equals
// UNIFORM_VALUE_BYTES; a bigger type would overrun the slot in uniform_set. A value outside the
// enum gives 0, which uniform_find refuses.
uint32_t uniform_type_bytes(UniformType type) {
    switch (type) {
        case UNIFORM_INT:
        case UNIFORM_FLOAT: return 4;
        case UNIFORM_VEC2: return 8;
        case UNIFORM_VEC3: return 12;
        case UNIFORM_VEC4:
        case UNIFORM_MAT2: return 16;
        case UNIFORM_MAT3: return 36;
        case UNIFORM_MAT4: return 64;
    }
    return 0;
}

ErrorCode shader_compile_source(uint32_t* shader_out, GLenum stage, const char* source, int length) {
    *shader_out = 0;
    GLuint shader = glCreateShader(stage);
    GL_CHECK("glCreateShader");
    if (shader == 0) return ERR_SYSTEM;
    GLint len = length;
    // The explicit length means the text needs no terminator. GL copies the source here, so the
    // caller may free its buffer once this returns.
    GL_CALL(glShaderSource(shader, 1, &source, &len));
    GL_CALL(glCompileShader(shader));
    GLint ok = GL_FALSE;
    GL_CALL(glGetShaderiv(shader, GL_COMPILE_STATUS, &ok));
    if (ok != GL_TRUE) {
        log_error("shader 0x%016llX failed to compile", static_cast<unsigned long long>(shader));
        log_info_log(shader, false);
        GL_CALL(glDeleteShader(shader));
        return ERR_SYSTEM;
    }
    *shader_out = shader;
    return ERR_OK;
}

ErrorCode shader_compile(uint32_t* shader_out, GLenum stage, const char* resource_name) {
    *shader_out = 0;
    Stream stream;
    TRY(resource_open(&stream, resource_name));
    uint64_t size = 0;
    // Codes above 0 are failures; each later step runs only while err <= 0, so the first failure
    // is kept and the stream is still closed once below.
    ErrorCode err = stream_size(&stream, &size);
    // A shader source of more than a megabyte is not a shader source.
    if (err <= 0 && size > (1u << 20)) err = ERR_INVALID;
    std::unique_ptr<char[]> text;
    if (err <= 0) {
        text.reset(new (std::nothrow) char[size + 1]);
        if (!text) err = ERR_MEMORY;
    }
    if (err <= 0) err = stream_read(&stream, text.get(), size);
    stream_close(&stream);
    if (err > 0) {
        log_error("failed to read shader source \"%s\"", resource_name);
        return err;
    }
    // The size limit above keeps this cast to int from overflowing.
    err = shader_compile_source(shader_out, stage, text.get(), int(size));
    if (err > 0) log_error("in shader source \"%s\"", resource_name);
    return err;
}

ErrorCode program_link(ShaderProgram& program, uint32_t vertex_shader, uint32_t fragment_shader) {
    GLuint name = glCreateProgram();
    GL_CHECK("glCreateProgram");
    if (name == 0) return ERR_SYSTEM;
    GL_CALL(glAttachShader(name, vertex_shader));
    GL_CALL(glAttachShader(name, fragment_shader));
    // Attribute and output locations take effect only at the next link, so these three calls must
    // precede glLinkProgram.
    GL_CALL(glBindAttribLocation(name, ATTRIB_VPOS, "vpos"));
    GL_CALL(glBindAttribLocation(name, ATTRIB_VTEXCOORD, "vtexcoord"));
    GL_CALL(glBindFragDataLocation(name, 0, "color"));
    GL_CALL(glLinkProgram(name));
    GLint ok = GL_FALSE;
    GL_CALL(glGetProgramiv(name, GL_LINK_STATUS, &ok));
    if (ok != GL_TRUE) {
        log_error("shader program 0x%016llX failed to compile", static_cast<unsigned long long>(name));
        log_info_log(name, true);
        GL_CALL(glDeleteProgram(name));
        return ERR_SYSTEM;
    }
    program.name = name;
    return ERR_OK;
}

void program_destroy(ShaderProgram& program) {
    if (program.name == 0) return;
    // GL keeps a deleted program alive while it is current. Unbinding also clears the cached name;
    // otherwise a new program given the same number would look already current and never be bound.
    if (gl_state.program == program.name) program_use(nullptr);
    GL_CALL(glDeleteProgram(program.name));
    program.name = 0;
}

void program_use(const ShaderProgram* program) {
    const uint32_t name = program ? program->name : GL_NONE_BOUND;
    if (gl_state.program == name) return;
    GL_CALL(glUseProgram(name));
    gl_state.program = name;
    ++gl_state.calls;
}

ErrorCode uniform_find(Uniform& u, const ShaderProgram& program, const char* name, int count,
                       UniformType type) {
    // The slot holds one value; arrays of uniforms are never used.
    if (count != 1 || uniform_type_bytes(type) == 0) return ERR_UNSUPPORTED;
    GLint location = glGetUniformLocation(program.name, name);
    GL_CHECK("glGetUniformLocation");
    if (location == -1) {
        log_error("shader program 0x%016llX has no uniform \"%s\"",
                  static_cast<unsigned long long>(program.name), name);
        return ERR_SYSTEM;
    }
    // A new slot holds zero bytes, matching the zeros GL gives uniforms at link, so uniform_update
    // may skip a first value of zero.
    u = Uniform{};
    u.location = location;
    u.count = count;
    u.type = type;
    u.value_size = uniform_type_bytes(type);
    u.program = program.name;
    return ERR_OK;
}

void uniform_set(Uniform& u, const void* value) {
    if (u.location < 0 || u.value_size == 0) return;
    if (gl_checks_enabled && gl_state.program != u.program) {
        log_error("uniform at %d sent while its program is not in use", int(u.location));
    }
    std::memcpy(u.value, value, u.value_size);
    // Sending from the slot rather than from the caller's pointer gives GL 16-byte aligned data.
    // Matrices go out untransposed, so they must be column-major.
    const GLint* iv = reinterpret_cast<const GLint*>(u.value);
    const GLfloat* fv = reinterpret_cast<const GLfloat*>(u.value);
    switch (u.type) {
        case UNIFORM_INT: GL_CALL(glUniform1iv(u.location, u.count, iv)); break;
        case UNIFORM_FLOAT: GL_CALL(glUniform1fv(u.location, u.count, fv)); break;
        case UNIFORM_VEC2: GL_CALL(glUniform2fv(u.location, u.count, fv)); break;
        case UNIFORM_VEC3: GL_CALL(glUniform3fv(u.location, u.count, fv)); break;
        case UNIFORM_VEC4: GL_CALL(glUniform4fv(u.location, u.count, fv)); break;
        case UNIFORM_MAT2: GL_CALL(glUniformMatrix2fv(u.location, u.count, GL_FALSE, fv)); break;
        case UNIFORM_MAT3: GL_CALL(glUniformMatrix3fv(u.location, u.count, GL_FALSE, fv)); break;
        case UNIFORM_MAT4: GL_CALL(glUniformMatrix4fv(u.location, u.count, GL_FALSE, fv)); break;
    }
    ++gl_state.calls;
}

void uniform_update(Uniform& u, const void* value) {
    // In a slot that was never found value_size is 0, so the comparison reports equal and nothing
    // is sent.
    if (std::memcmp(u.value, value, u.value_size) == 0) return;
    uniform_set(u, value);
}
