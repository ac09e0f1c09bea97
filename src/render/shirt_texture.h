// Shirt textures: the TGA bytes of a kuski's shirt (from the kuski cache)
// made into a texture for the rider's body, and dropped again. The pair fits
// the cache's texture hooks; both need the GL context.
#pragma once
#include <cstddef>

// A new Texture (as void*, for the cache), or null when the bytes are not a
// TGA picture the renderer reads.
[[nodiscard]] void* shirt_texture_make(void* user, const void* bytes, size_t size);
void shirt_texture_destroy(void* user, void* texture);
