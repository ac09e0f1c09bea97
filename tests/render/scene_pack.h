// A small graphics pack of flat shapes for the rendered-image tests, so
// their reference frames change only when the drawing does, not when the
// game's own pictures are redrawn. Index 0 is transparent in pictures; the
// palette gives each kind of thing its own colour range (see pack_palette).
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "render/lgr_write.h"

namespace scene_test {

// Builds a complete graphics pack in memory. Each picture is drawn by a callback that returns one
// palette index per pixel, and lgr_write turns the collected pictures and one palette into the
// file's bytes. These constants are the indices shared by the drawing callbacks and pack_palette,
// so both sides must change together. Entries hold bare pointers to their pixels, which scene_pack
// sets only after the last picture is in its list.
enum : uint8_t {
    SKY = 10,  // + row, 32 rows
    GROUND_A = 50,
    GROUND_B = 52,
    STONE_A = 54,
    STONE_B = 56,
    CANOPY = 58,
    TRUNK = 59,
    BUSH = 60,
    APPLE = 62,  // + frame, 4 frames
    EXIT = 66,
    KILLER = 5,
    OWN_PARTS = 100,    // 100..165: reds and oranges
    OTHER_PARTS = 170,  // 170..235: blues
    MARK = 250,
};

inline void pack_palette(uint8_t (&p)[768]) {
    auto set = [&](int i, int r, int g, int b) {
        p[i * 3] = uint8_t(r);
        p[i * 3 + 1] = uint8_t(g);
        p[i * 3 + 2] = uint8_t(b);
    };
    // The grey ramp gives all 256 entries a defined colour, and the calls below overwrite some of
    // them, so it has to run first.
    for (int i = 0; i < 256; ++i) set(i, i, i, i);
    // Green climbs by 3 a row, from 110 at index 10 to 203 at index 41, which tells the rows
    // apart.
    for (int i = 0; i < 32; ++i) set(SKY + i, 70, 110 + i * 3, 240);
    set(GROUND_A, 120, 80, 40);
    set(GROUND_B, 96, 62, 30);
    set(STONE_A, 150, 150, 150);
    set(STONE_B, 100, 100, 110);
    set(CANOPY, 30, 140, 40);
    set(TRUNK, 110, 70, 30);
    set(BUSH, 60, 170, 60);
    // Frame 0 is (230, 30, 30) and frame 3 is (170, 90, 30).
    for (int f = 0; f < 4; ++f) set(APPLE + f, 230 - f * 20, 30 + f * 20, 30);
    set(EXIT, 250, 230, 40);
    set(KILLER, 20, 20, 20);
    // 66 entries leave room for the largest offset a bike part uses, 65; its colour here is (220,
    // 225, 95).
    for (int i = 0; i < 66; ++i) set(OWN_PARTS + i, 220, 30 + i * 3, 30 + i);
    for (int i = 0; i < 66; ++i) set(OTHER_PARTS + i, 30 + i, 60 + i * 2, 220);
    set(MARK, 255, 255, 255);
}

struct ShapePicture {
    LgrWriteEntry entry;
    // Owns the pixels; shape() leaves entry.indices for scene_pack to point here.
    std::vector<uint8_t> indices;
};

inline ShapePicture shape(const char* name, int32_t kind, uint32_t w, uint32_t h,
                          const std::function<uint8_t(int x, int y)>& index) {
    ShapePicture s;
    std::snprintf(s.entry.name, sizeof s.entry.name, "%s", name);
    s.entry.listed = kind != PICTURE_KIND_NONE;
    s.entry.kind = kind;
    // Masks get distance 0, and every other kind the same 500.
    s.entry.distance = kind == PICTURE_KIND_MASK ? 0 : 500;
    s.entry.transparency = TRANSPARENCY_INDEX0;
    s.entry.width = w;
    s.entry.height = h;
    s.indices.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {  // y = 0 is the top row
        for (uint32_t x = 0; x < w; ++x) s.indices[y * w + x] = index(int(x), int(y));
    }
    return s;
}

// Tests the pixel's centre, hence the 0.5. In an 8 by 8 box, pixel (0, 0) gives dx = dy = (0.5 -
// 4) / 4 = -0.875, and 0.766 + 0.766 is above 1, so corners fall outside.
inline bool inside_ellipse(int x, int y, int w, int h) {
    const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
    return dx * dx + dy * dy <= 1;
}

// A bike part: a filled box, lighter along its top, with a white mark at its
// left end, so direction and mirroring show.
inline ShapePicture part(const std::string& name, uint32_t w, uint32_t h, uint8_t colour) {
    return shape(name.c_str(), PICTURE_KIND_NONE, w, h, [=](int x, int y) -> uint8_t {
        // The outermost pixels stay transparent. For the 40 by 32 bike that leaves columns 1 to 7
        // white and, to their right, rows 1 to 9 light.
        if (x == 0 || y == 0 || x == int(w) - 1 || y == int(h) - 1) return 0;
        if (x < int(w) / 5) return MARK;
        return y < int(h) / 3 ? uint8_t(colour + 20) : colour;
    });
}

inline ShapePicture wheel(const std::string& name, uint8_t colour) {
    return shape(name.c_str(), PICTURE_KIND_NONE, 24, 24, [=](int x, int y) -> uint8_t {
        if (!inside_ellipse(x, y, 24, 24)) return 0;
        // The inner disc is 18 wide and shifted by (24 - 18) / 2 = 3, so it shares the wheel's
        // centre and leaves a rim 3 pixels thick. The spoke tests below are reached only inside
        // it.
        if (!inside_ellipse(x - 3, y - 3, 18, 18)) return colour;        // rim
        if (x == 11 || x == 12) return MARK;                              // one spoke white
        return (y == 11 || y == 12) ? uint8_t(colour + 30) : 0;           // the other coloured
    });
}

inline std::vector<uint8_t> scene_pack() {
    std::vector<ShapePicture> pics;
    pics.push_back(shape("ground", PICTURE_KIND_TEXTURE, 16, 16,
                         [](int x, int y) -> uint8_t { return ((x / 8) + (y / 8)) % 2 ? GROUND_A : GROUND_B; }));
    // Sky rows lighten downward, so its placement shows.
    pics.push_back(shape("sky", PICTURE_KIND_TEXTURE, 16, 32,
                         [](int x, int y) -> uint8_t { return x == 0 ? uint8_t{MARK} : uint8_t(SKY + y); }));
    pics.push_back(shape("stone", PICTURE_KIND_TEXTURE, 16, 16,
                         [](int x, int y) -> uint8_t { return (x % 8 == 0 || y % 8 == 0) ? STONE_B : STONE_A; }));
    pics.push_back(shape("maskbig", PICTURE_KIND_MASK, 48, 48,
                         [](int x, int y) -> uint8_t { return inside_ellipse(x, y, 48, 48) ? 1 : 0; }));
    pics.push_back(shape("tree", PICTURE_KIND_PICTURE, 48, 64, [](int x, int y) -> uint8_t {
        if (y < 40) return inside_ellipse(x, y, 48, 40) ? CANOPY : 0;
        return (x >= 20 && x < 28) ? TRUNK : 0;
    }));
    // The ellipse is 32 high but the picture only 16, so the upper half shows, as a dome with a
    // flat base.
    pics.push_back(shape("bush", PICTURE_KIND_PICTURE, 32, 16,
                         [](int x, int y) -> uint8_t { return inside_ellipse(x, y, 32, 32) && y < 16 ? BUSH : 0; }));
    // Four animation frames of growing size and changing colour.
    pics.push_back(shape("qfood1", PICTURE_KIND_PICTURE, 64, 16, [](int x, int y) -> uint8_t {
        // The strip is 64 wide with 16 pixels to a frame: x = 37 is frame 2, local column 5, with
        // radius 6.
        const int f = x / 16, lx = x % 16, r = 4 + f;
        return (lx - 8) * (lx - 8) + (y - 8) * (y - 8) <= r * r ? uint8_t(APPLE + f) : 0;
    }));
    pics.push_back(shape("qexit", PICTURE_KIND_NONE, 16, 16,
                         [](int x, int y) -> uint8_t { return (x > 5 && x < 10) || (y > 5 && y < 10) ? EXIT : 0; }));
    pics.push_back(shape("qkiller", PICTURE_KIND_NONE, 16, 16, [](int x, int y) -> uint8_t {
        return (x + y) % 4 == 0 || inside_ellipse(x, y, 8, 8) ? KILLER : 0;
    }));
    for (int set = 0; set < 2; ++set) {
        const std::string q = set == 0 ? "q1" : "q2";
        // The highest index is the leg's light band, c + 45 + 20, which is 165 or 235, the last
        // coloured entry of its range. A larger offset would fall on the grey ramp.
        const uint8_t c = set == 0 ? OWN_PARTS : OTHER_PARTS;
        pics.push_back(part(q + "bike", 40, 32, c));
        pics.push_back(wheel(q + "wheel", uint8_t(c + 5)));
        pics.push_back(part(q + "susp1", 24, 6, uint8_t(c + 10)));
        pics.push_back(part(q + "susp2", 24, 6, uint8_t(c + 10)));
        pics.push_back(shape((q + "head").c_str(), PICTURE_KIND_NONE, 16, 16, [=](int x, int y) -> uint8_t {
            return inside_ellipse(x, y, 16, 16) ? (x < 5 && y < 8 ? uint8_t{MARK} : uint8_t(c + 15)) : uint8_t{0};
        }));
        pics.push_back(part(q + "body", 24, 14, uint8_t(c + 25)));
        pics.push_back(part(q + "up_arm", 16, 6, uint8_t(c + 30)));
        pics.push_back(part(q + "forarm", 16, 5, uint8_t(c + 35)));
        pics.push_back(part(q + "thigh", 20, 7, uint8_t(c + 40)));
        pics.push_back(part(q + "leg", 20, 9, uint8_t(c + 45)));
    }
    std::vector<LgrWriteEntry> entries;
    // Taken by reference, since a copy's pixels would be gone before lgr_write reads them. The
    // list must not change between here and that call.
    for (ShapePicture& p : pics) {
        p.entry.indices = p.indices.data();
        entries.push_back(p.entry);
    }
    uint8_t palette[768];
    pack_palette(palette);
    std::vector<uint8_t> out;
    char message[LGR_WRITE_MESSAGE_SIZE];
    // A failed write is reported without stopping the test, and callers then get an empty vector
    // rather than partial bytes.
    if (lgr_write(&out, entries.data(), int32_t(entries.size()), palette, message) > 0) {
        ADD_FAILURE() << message;
        out.clear();
    }
    return out;
}

}  // namespace scene_test
