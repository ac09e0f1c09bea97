// Shirt textures from TGA bytes in memory.
#include "render/shirt_texture.h"

#include <new>

#include "base/stream.h"
#include "render/image_tga.h"
#include "render/texture.h"

void* shirt_texture_make(void*, const void* bytes, size_t size) {
    Stream stream;
    // The stream is opened for reading only, which is why the const may be cast away.
    if (stream_open_memory(&stream, const_cast<void*>(bytes), size, size, STREAM_READ) > 0) return nullptr;
    Image image;
    const ErrorCode read = image_read_tga(image, stream);
    stream_close(&stream);
    if (read > 0) return nullptr;
    Texture* texture = new (std::nothrow) Texture;
    // A failed allocation does not return early: null skips the upload, the image is still freed
    // below, and null reaches the caller, who otherwise owns the texture.
    if (texture && texture_from_image(*texture, image) > 0) {
        delete texture;
        texture = nullptr;
    }
    image_free(image);
    return texture;
}

void shirt_texture_destroy(void*, void* texture) {
    Texture* t = static_cast<Texture*>(texture);
    if (!t) return;
    texture_destroy(*t);
    delete t;
}
