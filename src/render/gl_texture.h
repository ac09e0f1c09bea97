// Textures: 2D GL textures made from decoded images or raw pixel buffers.
// Every upload is level 0 only, with the chain capped there (no texture is
// sampled through mip levels, and building them was the largest cost of
// start-up on llvmpipe). Filters stay at the GL defaults (which the cap keeps
// complete) and wrap modes at GL_REPEAT until a caller changes them
// (texture_set_filter).
#pragma once
#include <cstdint>

#include <epoxy/gl.h>

#include "base/errors.h"

struct Image;

struct Texture {
    uint32_t name = 0;             // GL texture name; 0 when none exists
    uint32_t internal_format = 0;  // GL_RGB8 or GL_RGBA8 for images, GL_RGBA for render targets
    uint32_t width = 0;
    uint32_t height = 0;
};

// Opens the resource, reads it as TGA and makes the texture from it. On
// failure the texture is deleted and the stream's or decoder's code returned.
[[nodiscard]] ErrorCode texture_load(Texture& t, const char* resource_name);
// RGB, RGBA, BGR and BGRA images; any other type is ERR_UNSUPPORTED (convert it first).
// Image row 0 becomes texture row t = 0.
[[nodiscard]] ErrorCode texture_from_image(Texture& t, const Image& image);
// Raw upload of unsigned bytes in pixel_format (GL_RGBA, GL_RGB, GL_BGRA...).
[[nodiscard]] ErrorCode texture_upload(Texture& t, const void* pixels, uint32_t width, uint32_t height,
                                       GLenum pixel_format, GLenum internal_format);
// Storage without data (render targets).
[[nodiscard]] ErrorCode texture_alloc(Texture& t, uint32_t width, uint32_t height, GLenum internal_format);
// New storage of another size, same internal format; the contents are lost.
[[nodiscard]] ErrorCode texture_resize(Texture& t, uint32_t width, uint32_t height);
void texture_set_filter(Texture& t, bool minify_linear, bool magnify_linear);
// GL_REPEAT, GL_CLAMP_TO_EDGE, ... for s and t.
void texture_set_wrap(Texture& t, GLenum wrap_s, GLenum wrap_t);
// Copies mip level 0 back as RGBA bytes (width x height x 4, row 0 first).
void texture_read_rgba(const Texture& t, void* rgba_out);
// Binds t (null: none) to a texture unit through the state cache: nothing
// happens when the unit already holds it.
void texture_bind(const Texture* t, int unit);
// Unbinds it from every unit that holds it, deletes it and clears the record.
void texture_destroy(Texture& t);
