// Shader programs and their uniforms. A Uniform keeps the bytes it last sent,
// so drawing code can set "mat", "texmat" and "col" for every quad and only
// real changes reach GL.
#pragma once
#include <cstdint>

#include <epoxy/gl.h>

#include "base/errors.h"

struct ShaderProgram {
    uint32_t name = 0;  // GL program name
};

enum UniformType : int {
    UNIFORM_INT = 0,
    UNIFORM_FLOAT = 1,
    UNIFORM_VEC2 = 2,
    UNIFORM_VEC3 = 3,
    UNIFORM_VEC4 = 4,
    UNIFORM_MAT2 = 5,
    UNIFORM_MAT3 = 6,
    UNIFORM_MAT4 = 7,
};

constexpr int UNIFORM_VALUE_BYTES = 64;

struct Uniform {
    int32_t location = -1;
    int32_t count = 1;
    UniformType type = UNIFORM_INT;
    alignas(16) uint8_t value[UNIFORM_VALUE_BYTES] = {};  // the last value sent
    uint32_t value_size = 0;
    uint32_t program = 0;  // the program it belongs to (checked when sending)
};

// Bytes of one value of a type.
uint32_t uniform_type_bytes(UniformType type);

// The attribute locations every program gets, bound before linking, so a
// vertex array set up on one program draws correctly with any other.
constexpr GLuint ATTRIB_VPOS = 0;
constexpr GLuint ATTRIB_VTEXCOORD = 1;

// Compiles one shader stage from a resource file: the whole file is the one
// source string. ERR_SYSTEM when GL refuses (the info log goes to the error log),
// the stream's code when the resource cannot be read, ERR_MEMORY without memory.
[[nodiscard]] ErrorCode shader_compile(uint32_t* shader_out, GLenum stage, const char* resource_name);
// Compiles from text in memory (tests, tools).
[[nodiscard]] ErrorCode shader_compile_source(uint32_t* shader_out, GLenum stage, const char* source, int length);
// Creates a program from two compiled stages, binds the attributes and the
// fragment output "color" to location 0, links it. ERR_SYSTEM on failure, with the
// info log in the error log; nothing is left behind then.
[[nodiscard]] ErrorCode program_link(ShaderProgram& program, uint32_t vertex_shader, uint32_t fragment_shader);
void program_destroy(ShaderProgram& program);

// Makes the program current (null: none); no GL call when it already is.
void program_use(const ShaderProgram* program);

// Looks the uniform up in the program. ERR_SYSTEM when the program has no active
// uniform of that name, leaving the slot untouched.
[[nodiscard]] ErrorCode uniform_find(Uniform& u, const ShaderProgram& program, const char* name, int count,
                                     UniformType type);
// Stores and sends the value unconditionally.
void uniform_set(Uniform& u, const void* value);
// Sends the value only when its bytes differ from the last ones sent. Both
// need the uniform's program to be the current one.
void uniform_update(Uniform& u, const void* value);

inline void uniform_update_int(Uniform& u, int32_t v) { uniform_update(u, &v); }
inline void uniform_set_int(Uniform& u, int32_t v) { uniform_set(u, &v); }
