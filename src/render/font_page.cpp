/*
 * Turns a TGA resource into a texture: grey images go up as a single channel that is swizzled into
 * all four, other types through the general image path.
 */
#include "render/font_page.h"

#include "render/gl_check.h"
#include "render/gl_state.h"
#include "render/image_tga.h"

namespace {

// One channel of coverage, read back by every channel of the sampler.
ErrorCode upload_coverage(Texture& t, const Image& image) {
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 and let a short buffer pass.
    if (!image.pixels || image.pixel_bytes < uint64_t(image.width) * image.height) return ERR_INVALID;
    TRY(texture_upload(t, image.pixels, image.width, image.height, GL_RED, GL_R8));
    texture_bind(&t, 0);
    gl_select_unit(0);
    const GLint coverage_everywhere[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
    GL_CALL(glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, coverage_everywhere));
    texture_bind(nullptr, 0);
    return ERR_OK;
}

}  // namespace

ErrorCode font_page_texture_load(Texture& t, const char* resource_name) {
    Image image;
    ErrorCode err = image_read_tga_resource(image, resource_name);
    if (err <= 0) err = image.type == IMAGE_GRAY8 ? upload_coverage(t, image) : texture_from_image(t, image);
    // Freed on both paths, before the result decides the texture's fate.
    image_free(image);
    if (err <= 0) {
        texture_set_filter(t, false, false);
    } else {
        texture_destroy(t);
    }
    return err;
}
