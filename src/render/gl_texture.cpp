#include "render/gl_texture.h"

#include "base/log.h"
#include "render/gl_check.h"
#include "render/gl_state.h"
#include "render/image_tga.h"

namespace {

// Makes t the texture GL edits: bound on unit 0 and unit 0 active. A bind
// through the cache selects the unit itself, but when unit 0 already holds
// t the active unit may still be another one.
void bind_for_edit(const Texture& t) {
    texture_bind(&t, 0);
    gl_select_unit(0);
}

ErrorCode ensure_name(Texture& t) {
    if (t.name != 0) return ERR_OK;
    GLuint name = 0;
    GL_CALL(glGenTextures(1, &name));
    if (name == 0) return ERR_SYSTEM;
    t.name = name;
    return ERR_OK;
}

// Uploads level 0, the only level: every texture is sampled with GL_LINEAR
// or GL_NEAREST (texture_set_filter), never through a mip chain, so none is
// built (on llvmpipe that was the largest cost of start-up). Capping the
// chain at level 0 keeps a texture complete under GL's default minifying
// filter too, which names mip levels.
ErrorCode upload(Texture& t, const void* pixels, uint32_t width, uint32_t height, GLenum pixel_format,
                 GLenum internal_format) {
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (width == 0 || height == 0 || width > uint32_t(max_size) || height > uint32_t(max_size)) {
        log_error("texture size %ux%u not supported (limit %d)", width, height, int(max_size));
        return ERR_UNSUPPORTED;
    }
    TRY(ensure_name(t));
    bind_for_edit(t);
    // Rows of RGB images are tightly packed; GL's default expects each row
    // to start on 4 bytes.
    GL_CALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    GL_CALL(glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal_format), GLsizei(width), GLsizei(height), 0,
                         pixel_format, GL_UNSIGNED_BYTE, pixels));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
    texture_bind(nullptr, 0);
    t.internal_format = internal_format;
    t.width = width;
    t.height = height;
    return ERR_OK;
}

}  // namespace

ErrorCode texture_load(Texture& t, const char* resource_name) {
    Image image;
    ErrorCode err = image_read_tga_resource(image, resource_name);
    if (err <= 0) err = texture_from_image(t, image);
    image_free(image);
    if (err > 0) texture_destroy(t);
    return err;
}

ErrorCode texture_from_image(Texture& t, const Image& image) {
    GLenum internal_format, pixel_format;
    switch (image.type) {
        case IMAGE_RGB: internal_format = GL_RGB8, pixel_format = GL_RGB; break;
        case IMAGE_RGBA: internal_format = GL_RGBA8, pixel_format = GL_RGBA; break;
        case IMAGE_BGR: internal_format = GL_RGB8, pixel_format = GL_BGR; break;
        case IMAGE_BGRA: internal_format = GL_RGBA8, pixel_format = GL_BGRA; break;
        default: return ERR_UNSUPPORTED;
    }
    // GL would read past a buffer that is too short: 100 x 50 pixels of 4 bytes need 20000 bytes.
    if (!image.pixels ||
        image.pixel_bytes < uint64_t(image.width) * image.height * image_type_bytes(image.type)) {
        return ERR_INVALID;
    }
    return upload(t, image.pixels, image.width, image.height, pixel_format, internal_format);
}

ErrorCode texture_upload(Texture& t, const void* pixels, uint32_t width, uint32_t height,
                         GLenum pixel_format, GLenum internal_format) {
    return upload(t, pixels, width, height, pixel_format, internal_format);
}

ErrorCode texture_alloc(Texture& t, uint32_t width, uint32_t height, GLenum internal_format) {
    // pixel_format describes source pixels only, and none are read here, so GL_RGB serves even
    // when internal_format has alpha.
    return upload(t, nullptr, width, height, GL_RGB, internal_format);
}

ErrorCode texture_resize(Texture& t, uint32_t width, uint32_t height) {
    return upload(t, nullptr, width, height, GL_RGB, t.internal_format);
}

void texture_set_filter(Texture& t, bool minify_linear, bool magnify_linear) {
    if (t.name == 0) return;
    bind_for_edit(t);
    // Both choices sample level 0 only, so the mip chain is no longer used for t after this.
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify_linear ? GL_LINEAR : GL_NEAREST));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify_linear ? GL_LINEAR : GL_NEAREST));
}

void texture_set_wrap(Texture& t, GLenum wrap_s, GLenum wrap_t) {
    if (t.name == 0) return;
    bind_for_edit(t);
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(wrap_s)));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(wrap_t)));
}

void texture_read_rgba(const Texture& t, void* rgba_out) {
    if (t.name == 0) return;
    bind_for_edit(t);
    GL_CALL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GL_CALL(glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba_out));
}

void texture_bind(const Texture* t, int unit) {
    if (unit < 0 || unit >= GL_TEXTURE_UNITS) {
        log_error("texture unit %d out of range", unit);
        return;
    }
    const uint32_t name = t ? t->name : GL_NONE_BOUND;
    if (gl_state.texture[unit] == name) return;
    // Every real bind selects its unit first, whatever the cache says is
    // active: the unit is what the bind is about.
    GL_CALL(glActiveTexture(GLenum(GL_TEXTURE0 + unit)));
    GL_CALL(glBindTexture(GL_TEXTURE_2D, name));
    gl_state.texture[unit] = name;
    gl_state.active_unit = unit;
    gl_state.calls += 2;
}

void texture_destroy(Texture& t) {
    if (t.name != 0) {
        for (int unit = 0; unit < GL_TEXTURE_UNITS; ++unit) {
            // GL drops a deleted texture's bindings, but the cache would keep the name. GL may
            // hand that name out again, and texture_bind would then skip a bind that is needed.
            if (gl_state.texture[unit] == t.name) texture_bind(nullptr, unit);
        }
        GLuint name = t.name;
        GL_CALL(glDeleteTextures(1, &name));
    }
    t = Texture{};
}
