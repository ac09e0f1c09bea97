// Text drawn through GL: the fonts and markers start from the game's
// archive, each page uploaded when text first draws from it, and every glyph lands pixel for pixel where its page says, at
// each alignment, with the quad's top showing the glyph's top row.
#include <gtest/gtest.h>

#include <cstdio>

#include <vector>

#include "base/resources.h"
#include "base/stream.h"
#include "gl_fixture.h"
#include "render/fonts.h"
#include "render/gl_target.h"
#include "render/image_tga.h"

namespace {

// Side of the square render target in pixels. The sample text must fit inside it at each
// alignment.
constexpr int N = 64;

class FontDraw : public gl_test::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        // An early return in the base SetUp ends only that function, so its outcome is checked
        // again before the fonts, which need the renderer, are started.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(fonts_init(), ERR_OK);
    }
    // The fonts own GL textures, so they go while the base class still has the context open. This
    // also runs after a skipped set-up, when fonts_init was never called.
    void TearDown() override {
        fonts_shutdown();
        RendererTest::TearDown();
    }
};

// The page's alpha as the game's TGA reader gives it.
Image page_image(const char* file) {
    Image image;
    Stream s;
    EXPECT_EQ(resource_open(&s, file), ERR_OK);
    EXPECT_EQ(image_read_tga(image, s), ERR_OK);
    stream_close(&s);
    return image;
}

TEST_F(FontDraw, StartsEveryFontAndBothMarkers) {
    // Five fonts, each also at the seven larger interface scales, whose
    // lines grow with the scale.
    const int scales[] = {125, 150, 175, 200, 250, 300, 400};
    // Five names, each at its base size and seven scales: 5 * 8 = 40.
    EXPECT_EQ(font_manager.fonts.size(), 5u * 8u);
    for (const char* name : {"terminus16", "tahoma16", "tahoma16b", "tahoma21b", "tahoma28b"}) {
        const Font& f = font_find(name);
        EXPECT_STREQ(f.name, name);
        EXPECT_EQ(f.pages[0].loaded, 0) << "a page is uploaded when text first draws from it";
        EXPECT_EQ(f.pages[0].texture.name, 0u);
        // What lands in the window does not matter; the draw is there to trigger the upload.
        text_draw(0, 0, "Ag", f, 0, mat4_identity());
        EXPECT_NE(f.pages[0].texture.name, 0u);
        EXPECT_EQ(f.pages[0].loaded, 1);
        // Starts at the base height, so the 125 scale must already be taller, and each later one
        // taller than the one before.
        int32_t last_line = f.line_height;
        for (int scale : scales) {
            char scaled[64];
            std::snprintf(scaled, sizeof scaled, "%s_x%d", name, scale);
            SCOPED_TRACE(scaled);
            const Font* s = font_lookup(scaled);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->page_count, 1);
            EXPECT_EQ(s->pages[0].loaded, 0) << "nothing drew from it";
            EXPECT_GT(s->line_height, last_line);
            // Allows a tenth of the scaled height plus 2 pixels. A 16 pixel line at 250 should be
            // about 40, with a tolerance of 4 + 2, so 34 to 46 passes.
            EXPECT_NEAR(s->line_height, f.line_height * scale / 100, f.line_height * scale / 1000 + 2);
            last_line = s->line_height;
        }
    }
    // A scale outside the list gives null and not the nearest size.
    EXPECT_EQ(font_lookup("tahoma16_x110"), nullptr);
    EXPECT_EQ(font_manager.navobj_even.width % 2, 0u);
    EXPECT_EQ(font_manager.navobj_odd.width % 2, 1u);
    EXPECT_EQ(font_manager.navobj_even.width, font_manager.navobj_even.height);
}

TEST_F(FontDraw, GlyphsLandPixelForPixelAsOnTheirPage) {
    const Font& font = font_find("terminus16");
    Image page = page_image(font.pages[0].file);
    ASSERT_EQ(page.type, IMAGE_GRAY8) << "one coverage byte a texel";
    // Covers a tab and a byte above 0x7F as well as plain letters. The y is not a hex digit, so it
    // ends the \x80 escape.
    const char* text = "Hg\t\x80y";

    Texture texture;
    ASSERT_EQ(texture_alloc(texture, N, N, GL_RGBA), ERR_OK);
    RenderTarget target;
    ASSERT_EQ(render_target_create(target), ERR_OK);
    render_target_attach(target, texture);
    ASSERT_TRUE(render_target_is_complete(target));
    Mat4 projection;
    mat4_ortho(projection, 0, N, N, 0, -1, 1);  // pixels, y down, as on screen

    struct Case {
        int align;
        int32_t x;
    };
    // x is the left edge, the right edge or the centre of the text, depending on the alignment.
    for (const Case& c : {Case{0, 3}, Case{TEXT_ALIGN_RIGHT, 60}, Case{TEXT_ALIGN_CENTRE, 31}}) {
        SCOPED_TRACE(c.align);
        render_target_bind(&target);
        gl_set_viewport(0, 0, N, N);
        gl_set_clear_color(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl_set_depth_test(false);
        gl_set_blend(true);
        program_use(&renderer.default_prog.program);
        const float white[4] = {1, 1, 1, 1};
        // White at full alpha over transparent black should leave the glyph's coverage in all four
        // channels: a texel of 128 reads back as 128, 128, 128, 128.
        set_tint(white, true);
        const int32_t top = 7;
        const TextExtent extent = text_draw(c.x, top, text, font, c.align, projection);
        EXPECT_EQ(extent.width, text_width(text, font));
        EXPECT_EQ(extent.height, font.line_height);
        // Must come before the target is unbound, since the read takes whichever framebuffer is
        // bound.
        std::vector<uint8_t> got = gl_test::read_rgba(0, 0, N, N);  // bottom row first
        render_target_bind(nullptr);

        std::vector<uint8_t> want(size_t(N) * N, 0);  // alpha, top row first
        // The expected picture is put together on the CPU from the page's texels. Positions come
        // from the program's own layout functions, so this checks the drawing against the layout,
        // not the layout's numbers.
        const int32_t start = text_start_x(c.x, extent.width, c.align);
        text_each_glyph(text, font, start, [&](const Glyph& g, int32_t qx, int32_t) {
            for (int y = 0; y < g.height; ++y) {
                for (int x = 0; x < g.width; ++x) {
                    const int dx = qx + x, dy = top + g.yoffset + y;
                    // Guards the write below against leaving the buffer. In a lambda it ends only
                    // the current glyph, and the test carries on.
                    ASSERT_TRUE(dx >= 0 && dx < N && dy >= 0 && dy < N);
                    want[size_t(dy) * N + dx] = page.pixels[size_t(g.y + y) * page.width + g.x + x];
                }
            }
        });
        int mismatches = 0, ink = 0;
        for (int y = 0; y < N; ++y) {
            for (int x = 0; x < N; ++x) {
                // The read-back starts at the bottom row, so picture row 0 is found in row 63.
                const uint8_t* p = &got[(size_t(N - 1 - y) * N + x) * 4];
                const uint8_t a = want[size_t(y) * N + x];
                ink += a > 0;
                if (p[3] != a || p[0] != a || p[1] != a || p[2] != a) {
                    // Only the first five differences are printed, but all are counted.
                    if (++mismatches <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(p[3]) << " not " << int(a);
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        // A blank page would match a blank frame without a single mismatch, so some ink is
        // required too.
        EXPECT_GT(ink, 40);
    }
    render_target_destroy(target);
    texture_destroy(texture);
    image_free(page);
}

}  // namespace
