// Rendered frames against reference pictures: reading the bound framebuffer
// back as a top-row-first RGB image, and comparing it with a reference PNG
// within a tolerance per channel and a small share of outlying pixels
// (rasterisers differ in the last bit of edge coverage and filtering).
//
// A reference that is missing, or every reference when VURIX_UPDATE_REFS is
// set, is written from the frame drawn (check it by eye, then commit it); the
// comparison then fails so that a missing reference never passes silently.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "png_io.h"

namespace image_compare {

constexpr int CHANNEL_TOLERANCE = 24;
constexpr double OUTLIER_SHARE = 0.004;

// The bound framebuffer's pixels from (0, 0), top row first.
inline png_io::RgbImage grab(int width, int height) {
    png_io::RgbImage frame;
    frame.width = width;
    frame.height = height;
    frame.rgb.resize(size_t(width) * size_t(height) * 3);
    const std::vector<uint8_t> rgba = gl_test::read_rgba(0, 0, width, height);
    for (int y = 0; y < height; ++y) {  // GL rows are bottom-up
        for (int x = 0; x < width; ++x) {
            const uint8_t* src = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
            uint8_t* dst = &frame.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    return frame;
}

// Compares frame with the PNG at ref; a failing frame is written into
// got_dir as <name>.got.png for a look.
inline void expect_matches(const png_io::RgbImage& frame, const std::string& ref, const std::filesystem::path& got_dir,
                           const std::string& name) {
    png_io::RgbImage want;
    if (std::getenv("VURIX_UPDATE_REFS") || !png_io::read(ref, &want)) {
        ASSERT_TRUE(png_io::write(ref, frame)) << ref;
        FAIL() << "reference written: " << ref << " (look at it, then commit it)";
    }
    ASSERT_EQ(want.width, frame.width);
    ASSERT_EQ(want.height, frame.height);
    size_t outliers = 0;
    int worst = 0;
    for (size_t i = 0; i < frame.rgb.size(); i += 3) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(frame.rgb[i + c]) - int(want.rgb[i + c])));
        worst = std::max(worst, d);
        if (d > CHANNEL_TOLERANCE) ++outliers;
    }
    const size_t allowed = size_t(OUTLIER_SHARE * frame.width * frame.height);
    if (outliers > allowed) {
        const std::string got = (got_dir / (name + ".got.png")).string();
        png_io::write(got, frame);
        FAIL() << outliers << " pixels differ by more than " << CHANNEL_TOLERANCE << " (worst " << worst << ") from "
               << ref << "; this frame: " << got;
    }
}

}  // namespace image_compare
