// Shirt textures from the kuski cache's TGA bytes: a picture becomes a
// texture of its size and colours; anything else makes none.
#include <gtest/gtest.h>

#include <vector>

#include "gl_fixture.h"
#include "render/shirt_texture.h"
#include "render/texture.h"

namespace {

// A 2x1 uncompressed 32-bit TGA: blue then red, as BGRA.
std::vector<uint8_t> tiny_tga() {
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;   // true colour
    b[12] = 2;  // width
    b[14] = 1;  // height
    b[16] = 32;
    b[17] = 8;
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    b.insert(b.end(), pixels, pixels + sizeof pixels);
    return b;
}

using ShirtTexture = gl_test::GlTest;

TEST_F(ShirtTexture, MadeFromTgaBytesOnly) {
    const std::vector<uint8_t> tga = tiny_tga();
    void* made = shirt_texture_make(nullptr, tga.data(), tga.size());
    ASSERT_NE(made, nullptr);
    const Texture* t = static_cast<const Texture*>(made);
    EXPECT_EQ(t->width, 2u);
    EXPECT_EQ(t->height, 1u);
    uint8_t rgba[8] = {};
    texture_read_rgba(*t, rgba);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));
    shirt_texture_destroy(nullptr, made);

    const std::vector<uint8_t> cut(tga.begin(), tga.end() - 3);
    EXPECT_EQ(shirt_texture_make(nullptr, cut.data(), cut.size()), nullptr);
    const char junk[] = "not a picture at all, not a picture";
    EXPECT_EQ(shirt_texture_make(nullptr, junk, sizeof junk), nullptr);
    shirt_texture_destroy(nullptr, nullptr);
}

}  // namespace
