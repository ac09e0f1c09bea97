// Grass edges without GL: piece names and sizes, edge masks, the line taken
// from a grass polygon, and the walk that lays pieces along it.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "render/grass_line.h"

namespace {

Fixed fx(double v) { return fixed_from_double(v); }

std::vector<FixedVec2> vertices(std::initializer_list<std::pair<double, double>> points) {
    std::vector<FixedVec2> v;
    for (auto [x, y] : points) v.push_back({fx(x), fx(y)});
    return v;
}

struct Line {
    GrassLine line;
    explicit Line(const std::vector<FixedVec2>& v) { EXPECT_EQ(grass_line_build(line, v.data(), v.size()), ERR_OK); }
    ~Line() { grass_line_free(line); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
};

// Pieces 24 pixels wide (half a unit) with these rises in pixels.
std::vector<GrassPiece> pieces(std::initializer_list<int> rises) {
    std::vector<GrassPiece> out;
    for (int r : rises) {
        GrassPiece p;
        grass_piece_set_size(p, 24, (r < 0 ? -r : r) + 40, r);
        out.push_back(p);
    }
    return out;
}

// A strip under a top chain of at least two segments: its bottom edge is
// the longest, so the line is the chain itself.
std::vector<FixedVec2> strip(std::initializer_list<std::pair<double, double>> top) {
    std::vector<FixedVec2> v = vertices(top);
    const FixedVec2 first = v.front(), last = v.back();
    v.push_back({last.x, fx(-5)});
    v.push_back({first.x, fx(-5)});
    return v;
}

struct Walked {
    int piece;
    double x, y;
};

std::vector<Walked> walk(const GrassLine& line, const std::vector<GrassPiece>& p) {
    std::vector<Walked> out;
    GrassWalk w = grass_walk_start(line);
    GrassStep s;
    while (grass_walk_next(w, line, p.data(), int(p.size()), &s) && out.size() < 100000) {
        out.push_back({s.piece, fixed_to_double(s.x), fixed_to_double(s.y)});
    }
    return out;
}

TEST(GrassPieces, RiseFromTheName) {
    struct Case {
        const char* name;
        bool grass;
        int32_t rise;
    } cases[] = {
        {"qup_8", true, 8},       {"QUP_12", true, 12},   {"qup_24b", true, 24},  {"qdown_4", true, -4},
        {"QDown_32", true, -32},  {"qup_", true, 0},      {"qup_0", true, 0},     {"qdown_x", true, 0},
        {"qgrass", false, 0},     {"qup8", false, 0},     {"xqup_8", false, 0},   {"qdown", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t rise = 12345;
        EXPECT_EQ(grass_piece_rise(c.name, &rise), c.grass);
        if (c.grass) {
            EXPECT_EQ(rise, c.rise);
        }
    }
}

TEST(GrassPieces, SizesAndBase) {
    struct Case {
        int32_t width, picture_height, rise;
        int32_t height_px;
        double base_px;
    } cases[] = {
        {24, 40, 0, 52, 20},      // flat: the line 20 pixels up
        {24, 48, 8, 60, 20},      // rising: starts low, on the left
        {24, 48, -8, 60, 28},     // falling: starts high, 20 below the top
        {30, 72, -32, 84, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rise);
        GrassPiece p;
        grass_piece_set_size(p, c.width, c.picture_height, c.rise);
        EXPECT_EQ(p.width_px, c.width);
        EXPECT_EQ(p.height_px, c.height_px);
        EXPECT_EQ(p.width, fixed_div(fixed_int(c.width), fixed_int(48)));
        EXPECT_EQ(p.rise, fixed_div(fixed_int(c.rise), fixed_int(48)));
        EXPECT_EQ(p.base, fixed_div(fixed_from_double(c.base_px), fixed_int(48)));
        EXPECT_FLOAT_EQ(p.base_px, float(c.base_px));
        EXPECT_EQ(p.width_eff, p.width);
        EXPECT_EQ(p.rise_eff, p.rise);
    }
    EXPECT_EQ(pieces({8})[0].rise.raw, int64_t(8) * 4294967296 / 48);
}

TEST(GrassPieces, ScaledToTheScreenWithoutZoomgrass) {
    std::vector<GrassPiece> p = pieces({8, -16});
    grass_pieces_scale(p.data(), 2, false, 2.0f);
    EXPECT_EQ(p[0].width_eff, fixed_mul(p[0].width, FIXED_HALF));
    EXPECT_EQ(p[1].rise_eff, fixed_mul(p[1].rise, FIXED_HALF));
    grass_pieces_scale(p.data(), 2, true, 2.0f);
    EXPECT_EQ(p[0].width_eff, p[0].width);
    EXPECT_EQ(p[1].rise_eff, p[1].rise);
}

// Columns, bottom row first: alpha values of a 3 x 4 picture.
TEST(GrassPieces, EdgeMaskIsOpaqueAboveTheContourOnly) {
    const uint32_t w = 4, h = 3;
    // x = 0: opaque at the bottom only; x = 1: opaque in the middle with a
    // hole below (the hole stays clear); x = 2: nothing opaque; x = 3: top row.
    const uint8_t alpha[3][4] = {
        {9, 0, 0, 0},    // row 0 (bottom)
        {0, 255, 0, 0},  // row 1
        {0, 0, 0, 1},    // row 2 (top)
    };
    std::vector<uint8_t> rgba(w * h * 4, 77), mask(w * h * 4, 1);
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t x = 0; x < w; ++x) rgba[(r * w + x) * 4 + 3] = alpha[r][x];
    }
    grass_edge_mask(rgba.data(), mask.data(), w, h);
    const bool white[3][4] = {
        {false, false, true, false},
        {true, false, true, false},
        {true, true, true, false},
    };
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t x = 0; x < w; ++x) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << x);
            const uint8_t want = white[r][x] ? 255 : 0;
            for (int c = 0; c < 4; ++c) EXPECT_EQ(mask[(r * w + x) * 4 + c], want);
        }
    }
}

TEST(GrassLines, TheChainWithoutTheLongEdge) {
    struct Case {
        const char* what;
        std::vector<FixedVec2> polygon;
        std::vector<std::pair<double, double>> line;
    };
    const Case cases[] = {
        {"forward from the leftmost vertex",
         vertices({{0, 0}, {4, 1}, {10, 1}, {10, -1}, {0, -1}}),
         {{0, 0}, {4, 1}, {10, 1}}},
        {"backward: the long edge lies ahead",
         vertices({{0, 0}, {0, -1}, {10, -1}, {10, 1}, {4, 1}}),
         {{0, 0}, {4, 1}, {10, 1}, {10, -1}}},
        {"leftmost after rightmost, walking forward round the end",
         vertices({{10, 1}, {10, -1}, {0, -1}, {0, 0}, {4, 1}}),
         {{0, -1}, {0, 0}, {4, 1}, {10, 1}}},
        {"leftmost after rightmost, walking backward",
         vertices({{10, -1}, {10, 1}, {4, 1}, {0, 0}, {0, -1}}),
         {{0, 0}, {4, 1}, {10, 1}, {10, -1}}},
        {"ties: first leftmost, first rightmost and first long edge",
         vertices({{0, 0}, {10, 0}, {10, -1}, {0, -1}}),
         {{0, 0}, {0, -1}, {10, -1}, {10, 0}}},
        {"all on one x: round the whole polygon",
         vertices({{1, 0}, {1, 1}, {1, 2}}),
         {{1, 0}, {1, 2}, {1, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Line l(c.polygon);
        ASSERT_EQ(l.line.point_count, c.line.size());
        for (size_t i = 0; i < c.line.size(); ++i) {
            EXPECT_EQ(l.line.points[i].x, fx(c.line[i].first)) << i;
            EXPECT_EQ(l.line.points[i].y, fx(c.line[i].second)) << i;
        }
    }
}

TEST(GrassLines, SlopesEndAndBox) {
    Line l(vertices({{0, 0}, {4, 1}, {4, 3}, {10, 1.5}, {10, -2}, {-1, -2}}));
    // The leftmost vertex is the bottom-left corner; the chain to the
    // rightmost one climbs from it along the top.
    ASSERT_EQ(l.line.point_count, 5u);
    const GrassPoint* p = l.line.points;
    EXPECT_EQ(p[0].x, fx(-1));
    EXPECT_EQ(p[1].x, fx(0));
    EXPECT_EQ(p[0].slope, fixed_div(fx(2), fx(1)));
    EXPECT_EQ(p[1].slope, fixed_div(fx(1), fx(4)));
    EXPECT_EQ(p[2].slope, fixed_div(fx(2), Fixed{1}));  // straight up: one raw unit stands for dx
    EXPECT_EQ(p[3].slope, fixed_div(fx(-1.5), fx(6)));
    EXPECT_EQ(p[4].slope, fixed_div(fx(-3.5), Fixed{1}));  // the last one, towards the next vertex
    EXPECT_EQ(l.line.end_x, fx(10) + fx(0.14583));
    EXPECT_EQ(l.line.min_x, fx(-1));
    EXPECT_EQ(l.line.min_y, fx(-2) - FIXED_HALF);
    EXPECT_EQ(l.line.width, fx(11.5));
    EXPECT_EQ(l.line.height, fx(5) + fx(1.5));
}

TEST(GrassLines, EmptyPolygonGivesNoPoints) {
    GrassLine line;
    EXPECT_EQ(grass_line_build(line, nullptr, 0), ERR_OK);
    EXPECT_EQ(line.point_count, 0u);
    const std::vector<GrassPiece> p = pieces({0});
    GrassWalk w = grass_walk_start(line);
    GrassStep s;
    EXPECT_FALSE(grass_walk_next(w, line, p.data(), 1, &s));
}

TEST(GrassLines, HeightOffTheLineFollowsTheLastSegment) {
    Line l(vertices({{0, 0}, {1, 0}, {2, 1}, {2, -5}, {0, -5}}));
    ASSERT_EQ(l.line.point_count, 3u);
    EXPECT_EQ(grass_line_height(l.line, 0, fx(0.5)), fx(0));
    EXPECT_EQ(grass_line_height(l.line, 0, fx(1.5)), fx(0.5));
    EXPECT_EQ(grass_line_height(l.line, 0, fx(2.5)), fx(1.5));
    EXPECT_EQ(grass_line_height(l.line, 0, fx(-1)), fx(-2));
}

TEST(GrassWalk, ThePieceThatFollowsTheLineBest) {
    // 8 pixels up over every 24: a third of a unit per unit.
    Line rising(strip({{0, 0}, {3, 1}, {6, 2}}));
    ASSERT_EQ(rising.line.point_count, 3u);
    const std::vector<Walked> a = walk(rising.line, pieces({0, 4, 8, 16}));
    ASSERT_EQ(a.size(), 12u);
    for (const Walked& s : a) EXPECT_EQ(s.piece, 2);
    EXPECT_NEAR(a[11].x, 5.5, 1e-9);
    EXPECT_NEAR(a[11].y, 11 * 8 / 48.0, 1e-6);

    // Two pieces that fit equally well: the first in table order.
    EXPECT_EQ(walk(rising.line, pieces({0, 8, 8}))[0].piece, 1);
    // Falling parts choose the falling piece, flat ones the flat piece.
    Line falling(strip({{0, 2}, {3, 1}, {6, 1}}));
    const std::vector<Walked> b = walk(falling.line, pieces({0, 8, -8, 16, -16}));
    ASSERT_EQ(b.size(), 12u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b[size_t(i)].piece, 2) << i;
    for (int i = 6; i < 12; ++i) EXPECT_EQ(b[size_t(i)].piece, 0) << i;
    EXPECT_NEAR(b[6].y, 1.0, 1e-6);
}

TEST(GrassWalk, StopsBeforeReachingTheEnd) {
    struct Case {
        double length;
        size_t pieces;
    } cases[] = {
        {1.0, 2},   // pieces end at 0.5 and 1.0, under 1.14583; the next would end at 1.5
        {0.3, 0},   // 0.3 + 0.14583 is within the first piece's width: none
        {0.36, 1},
        {10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Line l(strip({{0, 0}, {c.length / 2, 0}, {c.length, 0}}));
        const std::vector<Walked> w = walk(l.line, pieces({0}));
        EXPECT_EQ(w.size(), c.pieces);
        for (const Walked& s : w) EXPECT_LT(s.x + 0.5, fixed_to_double(l.line.end_x));
    }
}

TEST(GrassWalk, HalfSizePiecesWhenZoomedInWithoutZoomgrass) {
    Line l(strip({{0, 0}, {5, 0}, {10, 0}}));
    std::vector<GrassPiece> p = pieces({0, 8});
    EXPECT_EQ(walk(l.line, p).size(), 20u);
    grass_pieces_scale(p.data(), 2, false, 2.0f);
    EXPECT_EQ(walk(l.line, p).size(), 40u);
}

// A line that turns back on itself (an overhang): every choice matches the
// one made by searching the segments from the first, as the definition has it.
TEST(GrassWalk, SkippingPassedSegmentsChangesNoChoice) {
    Line l(strip({{0, 0}, {2, 1}, {3, 0.5}, {1.5, 1.5}, {4, 2}, {5, 0}, {7, 1}}));
    const std::vector<GrassPiece> p = pieces({0, 4, 8, 16, 32, -4, -8, -16, -32});
    ASSERT_GT(l.line.point_count, 6u);
    const std::vector<Walked> w = walk(l.line, p);
    ASSERT_FALSE(w.empty());
    for (const Walked& s : w) {
        int best = 0;
        uint64_t best_error = 0;
        for (size_t k = 0; k < p.size(); ++k) {
            const Fixed h = grass_line_height(l.line, 0, fx(s.x) + p[k].width_eff);
            const int64_t d = (h - (fx(s.y) + p[k].rise_eff)).raw;
            const uint64_t e = d < 0 ? 0 - uint64_t(d) : uint64_t(d);
            if (k == 0 || e < best_error) {
                best = int(k);
                best_error = e;
            }
        }
        EXPECT_EQ(s.piece, best) << "at x " << s.x;
    }
}

}  // namespace
