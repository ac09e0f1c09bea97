/*
 * Brings the one global renderer up, follows size changes and takes it down again. Start-up sets
 * the fixed GL state, then goes from shader objects to linked programs to uniforms to two
 * textures, each stage needing the one before; a later failure destroys the programs and textures
 * made so far. Only a complete start-up sets `started`, which shutdown and the frame code test. A
 * resize calls one hook before the projection and viewport change and one after. The GL context
 * must be current for all of this.
 */
#include "render/renderer.h"

#include <epoxy/gl.h>

#include <initializer_list>

#include "base/allocator.h"
#include "base/log.h"
#include "render/gl_check.h"
#include "render/gl_state.h"

Renderer renderer;

namespace {

// The five shader objects of start-up. The programs keep what they were
// linked from, so the objects go when start-up ends, whatever its outcome.
struct ShaderObjects {
    // Zero means no object was made, so the destructor can also run after a compile_all that
    // stopped halfway.
    uint32_t default_vertex = 0, default_fragment = 0, pict_fragment = 0;
    uint32_t grass_vertex = 0, grass_fragment = 0;

    ShaderObjects() = default;
    // A copy would delete the same shader names a second time.
    ShaderObjects(const ShaderObjects&) = delete;
    ShaderObjects& operator=(const ShaderObjects&) = delete;
    ~ShaderObjects() {
        for (uint32_t s : {default_vertex, default_fragment, pict_fragment, grass_vertex, grass_fragment}) {
            if (s != 0) glDeleteShader(s);
        }
    }
};

ErrorCode compile_all(ShaderObjects& s) {
    TRY(shader_compile(&s.default_vertex, GL_VERTEX_SHADER, SHADER_DEFAULT_VERTEX));
    TRY(shader_compile(&s.default_fragment, GL_FRAGMENT_SHADER, SHADER_DEFAULT_FRAGMENT));
    TRY(shader_compile(&s.pict_fragment, GL_FRAGMENT_SHADER, SHADER_PICT_FRAGMENT));
    TRY(shader_compile(&s.grass_vertex, GL_VERTEX_SHADER, SHADER_GRASS_VERTEX));
    TRY(shader_compile(&s.grass_fragment, GL_FRAGMENT_SHADER, SHADER_GRASS_FRAGMENT));
    return ERR_OK;
}

// default_vertex goes into two programs, so the shader objects must stay alive until all the links
// are done.
ErrorCode link_all(const ShaderObjects& s) {
    Renderer& r = renderer;
    TRY(program_link(r.default_prog.program, s.default_vertex, s.default_fragment));
    TRY(program_link(r.pict_prog.program, s.default_vertex, s.pict_fragment));
    TRY(program_link(r.grass_prog.program, s.grass_vertex, s.grass_fragment));
    return ERR_OK;
}

ErrorCode find_uniforms() {
    DefaultProgram& d = renderer.default_prog;
    TRY(uniform_find(d.mat, d.program, "mat", 1, UNIFORM_MAT4));
    TRY(uniform_find(d.texmat, d.program, "texmat", 1, UNIFORM_MAT4));
    TRY(uniform_find(d.col, d.program, "col", 1, UNIFORM_VEC4));
    TRY(uniform_find(d.solid, d.program, "solid", 1, UNIFORM_INT));
    PictProgram& p = renderer.pict_prog;
    TRY(uniform_find(p.mat, p.program, "mat", 1, UNIFORM_MAT4));
    TRY(uniform_find(p.texmat, p.program, "texmat", 1, UNIFORM_MAT4));
    TRY(uniform_find(p.tex0, p.program, "tex0", 1, UNIFORM_INT));
    TRY(uniform_find(p.tex1, p.program, "tex1", 1, UNIFORM_INT));
    GrassProgram& g = renderer.grass_prog;
    TRY(uniform_find(g.mat, g.program, "mat", 1, UNIFORM_MAT4));
    TRY(uniform_find(g.texmat, g.program, "texmat", 1, UNIFORM_MAT4));
    TRY(uniform_find(g.texmat2, g.program, "texmat2", 1, UNIFORM_MAT4));
    TRY(uniform_find(g.tex0, g.program, "tex0", 1, UNIFORM_INT));
    TRY(uniform_find(g.tex1, g.program, "tex1", 1, UNIFORM_INT));
    TRY(uniform_find(g.tex2, g.program, "tex2", 1, UNIFORM_INT));
    return ERR_OK;
}

// Also runs when only some programs were linked. The program in use is let go first, because GL
// puts off deleting a program that is still current; the records are then reset so no old uniform
// stays behind.
void destroy_programs() {
    program_use(nullptr);
    program_destroy(renderer.grass_prog.program);
    program_destroy(renderer.pict_prog.program);
    program_destroy(renderer.default_prog.program);
    renderer.default_prog = DefaultProgram{};
    renderer.pict_prog = PictProgram{};
    renderer.grass_prog = GrassProgram{};
}

ErrorCode load_texture(Texture& t, const char* name) {
    ErrorCode err = texture_load(t, name);
    if (err > 0) log_error("failed to load texture \"%s\" (error %d)", name, err);
    return err;
}

// A sampler uniform holds a texture unit number and GL keeps it with the program, so setting it
// once is enough. Each program must be in use while its uniforms are set; the default one comes
// last and stays in use with a white tint.
void set_samplers() {
    PictProgram& p = renderer.pict_prog;
    program_use(&p.program);
    uniform_set_int(p.tex0, 0);
    uniform_set_int(p.tex1, 1);
    GrassProgram& g = renderer.grass_prog;
    program_use(&g.program);
    uniform_set_int(g.tex0, 0);
    uniform_set_int(g.tex1, 1);
    uniform_set_int(g.tex2, 2);
    DefaultProgram& d = renderer.default_prog;
    program_use(&d.program);
    const float white[4] = {1, 1, 1, 1};
    uniform_set(d.col, white);
    uniform_set_int(d.solid, 0);
}

// The size goes to zero with the buffer: frame_dump compares it with the frame's bytes and
// allocates anew when they differ.
void free_dump_buffer() {
    if (renderer.dump_buffer) heap_allocator()->release(nullptr, renderer.dump_buffer);
    renderer.dump_buffer = nullptr;
    renderer.dump_bytes = 0;
}

}  // namespace

ErrorCode renderer_init() {
    TRY(gl_state_reset());

    gl_set_clear_color(0, 0, 0, 1);
    GL_CALL(glDisable(GL_CULL_FACE));
    gl_set_depth_test(true);
    gl_set_blend(true);
    // Premultiplied alpha for the rest of the run; the cache has no entry
    // for the blend function, so this is the one direct change.
    GL_CALL(glBlendEquation(GL_FUNC_ADD));
    // The result is source + destination x (1 - source alpha). White at half alpha is stored as
    // 0.5, and over a 0.5 grey gives 0.5 + 0.5 x 0.5 = 0.75.
    GL_CALL(glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA));
    GL_CALL(glLineWidth(1.0f));
    // Rows are packed without padding. With GL's default of 4, a row of 5 RGB pixels would take 16
    // bytes instead of 15 and overrun the width x height x 3 dump buffer.
    GL_CALL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GL_CALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));

    {
        ShaderObjects shaders;
        ErrorCode err = compile_all(shaders);
        // Codes above zero are failures; anything else lets the next stage run.
        if (err <= 0) err = link_all(shaders);
        if (err <= 0) err = find_uniforms();
        if (err > 0) {
            destroy_programs();
            return err;
        }
    }

    vertex_format_standard(renderer.vertex_format);

    ErrorCode err = load_texture(renderer.white, TEXTURE_WHITE);
    if (err > 0) {
        destroy_programs();
        return err;
    }
    err = load_texture(renderer.missing, TEXTURE_MISSING);
    if (err > 0) {
        texture_destroy(renderer.white);
        destroy_programs();
        return err;
    }
    texture_set_filter(renderer.missing, false, false);

    set_samplers();
    // Whatever went wrong in start-up without checks on shows once here: the
    // log and the error count say it; a stray flag is no reason to stop.
    (void)gl_check_errors("renderer start-up");
    renderer.started = true;

    // A context's viewport starts at the size of the first drawable it was
    // made current with: a first guess until the caller passes the window's
    // drawable size, and the window-event handling every change after it.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    renderer_resize(viewport[2], viewport[3]);
    return ERR_OK;
}

void renderer_shutdown() {
    if (!renderer.started) return;
    texture_destroy(renderer.missing);
    texture_destroy(renderer.white);
    destroy_programs();
    free_dump_buffer();
    renderer.started = false;
}

void renderer_set_cvars(const CvarValues* cvars) { renderer.cvars = cvars; }
// Replaces the whole set, including the entries scene_init writes straight into renderer.hooks, so
// a call after scene_init must carry those along.
void renderer_set_hooks(const RenderHooks& hooks) { renderer.hooks = hooks; }
void renderer_set_dump_frames(bool on) { renderer.dump_frames = on; }

// Straight (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5), the form the blend function expects.
void set_tint(const float rgba[4], bool premultiplied) {
    float c[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    if (!premultiplied) {
        c[0] *= c[3];
        c[1] *= c[3];
        c[2] *= c[3];
    }
    uniform_update(renderer.default_prog.col, c);
}

void renderer_resize(int width, int height) {
    Renderer& r = renderer;
    r.width = width > 0 ? width : 0;
    r.height = height > 0 ? height : 0;
    r.width_f = float(r.width);
    r.height_f = float(r.height);
    if (r.hooks.view_resize) r.hooks.view_resize(r.hooks.user, r.width, r.height);
    // A zero-sized window (minimised) still gets a usable matrix.
    mat4_ortho(r.screen_projection, 0, r.width_f > 0 ? r.width_f : 1, r.height_f > 0 ? r.height_f : 1, 0,
               -1, 1);
    gl_set_viewport(0, 0, r.width, r.height);
    if (r.hooks.post_resize) r.hooks.post_resize(r.hooks.user, r.width, r.height);
    if (r.dump_frames) {
        free_dump_buffer();
        // Widened before multiplying, since an int product could overflow. 1920 x 1080 gives
        // 6220800 bytes.
        const uint64_t bytes = uint64_t(r.width) * uint64_t(r.height) * 3;
        if (bytes > 0) {
            r.dump_buffer = static_cast<uint8_t*>(heap_allocator()->allocate(nullptr, size_t(bytes)));
            if (r.dump_buffer) {
                r.dump_bytes = bytes;
            } else {
                // Not fatal: dump_bytes is still zero, so frame_dump tries the allocation again.
                log_error("memory");
            }
        }
    }
}

// glClear obeys the scissor box and the depth mask, so both are opened first. The clear colour
// stays grey afterwards.
void renderer_clear_grey() {
    gl_set_scissor(false);
    gl_set_depth_mask(true);
    gl_set_clear_color(0.5f, 0.5f, 0.5f, 1.0f);
    GL_CALL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}
