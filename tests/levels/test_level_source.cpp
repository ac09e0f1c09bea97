// The level compiler's source reader: what each statement puts in the level
// record, and the message and line of every kind of mistake.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/files.h"
#include "level_source.h"
#include "sim/polygon_check.h"
#include "sim/level_file.h"
#include "sim/level_write.h"

namespace {

constexpr const char* MINIMAL = "title \"T\"\npolygon\n 0 0\n 10 0\n 10 10\nend\nstart 1 1\nflower 5 1\n";

// Compiles in the constructor and frees the level in the destructor, also after a failed compile,
// so a test may return early through an ASSERT. The text is often a temporary that dies with the
// constructor call, so nothing in level or error may point into it.
struct Compiled {
    LevelFile level;
    LevelSourceError error;
    ErrorCode code = 0;
    explicit Compiled(const std::string& text) { code = level_source_compile(text.data(), text.size(), &level, &error); }
    ~Compiled() { level_free(&level); }
};

double x_of(const FixedVec2& v) { return fixed_to_double(v.x); }
double y_of(const FixedVec2& v) { return fixed_to_double(v.y); }

// The nth object of a type in record order, counted from 0, or null when there are fewer.
const LevelObject* find_object(const LevelFile& level, uint8_t type, uint64_t nth = 0) {
    for (uint64_t i = 0; i < level_object_count(level); ++i) {
        const LevelObject* o = level_object(level, i);
        // nth drops only on a match of type, as && skips the right side otherwise. For nth 1 the
        // first apple compares 1 with 0 and leaves nth at 0, then the second apple is returned.
        if (o->type == type && nth-- == 0) return o;
    }
    return nullptr;
}

TEST(LevelSource, StatementsFillTheRecord) {
    Compiled c(
        "# a comment line\n"
        "title \"Two Words\"   # trailing comment\n"
        "lgr default\nground stone\nsky blue\nid 77\n"
        "polygon\n"
        "  0 0\n"
        "  hill 2 6 0 1 4\n"   // 5 points, (2 0) to (6 0)
        "  6 0\n"              // repeats the hill's last point: dropped
        "  arc 8 0 2 180 0 2\n"
        "  10 10\n"
        "  0 10\n"
        "  0 0\n"              // repeats the first: dropped
        "end\n"
        "grass\n 1 1\n 2 1\n 2 2\nend\n"
        "rect 3 3 4 4\n"
        "circle 5 5 1 8 grass\n"
        "start 1 0.5\nflower 9 0.6\nkiller 5 2\n"
        "apple 3 1 up anim 3\n"
        "scale -1 1\noffset 20 0\n"
        "apple 4 1 left\n"
        "picture tree 1 2\n"
        "texture stone mask 3 4 distance 700 clip s\n");
    // An ASSERT, because the checks below index into a record that a failed compile need not have
    // filled. The same holds for the counts asserted further down.
    ASSERT_EQ(c.code, 0) << c.error.line << ": " << c.error.message;
    const LevelFile& l = c.level;
    EXPECT_STREQ(l.title, "Two Words");
    EXPECT_STREQ(l.lgr_name, "default");
    EXPECT_STREQ(l.ground_name, "stone");
    EXPECT_STREQ(l.sky_name, "blue");
    EXPECT_EQ(l.level_id, 77u);
    // In source order: the polygon block, the grass block, the rect and the circle. The indexes 0
    // to 3 below follow from that.
    ASSERT_EQ(level_polygon_count(l), 4u);
    // (0 0), hill (2 0)..(6 0) = 5 points, arc from 180 to 0 degrees around
    // (8 0): (6 0) is dropped as a repeat, then (8 2) and (10 0); (10 10), (0 10).
    const LevelPolygon& ground = *level_polygon(l, 0);
    EXPECT_EQ(ground.grass, 0);
    ASSERT_EQ(polygon_vertex_count(ground), 1u + 5u + 2u + 2u);
    // The hill's five points take indexes 1 to 5 at x 2, 3, 4, 5 and 6, so index 3 is its middle.
    // The arc's remaining points follow at 6 and 7.
    EXPECT_NEAR(y_of(*polygon_vertex(ground, 3)), 1.0, 1e-9);  // the hill's top at x 4
    EXPECT_NEAR(x_of(*polygon_vertex(ground, 6)), 8.0, 1e-9);
    EXPECT_NEAR(y_of(*polygon_vertex(ground, 6)), 2.0, 1e-9);
    EXPECT_NE(level_polygon(l, 1)->grass, 0);
    EXPECT_EQ(level_polygon(l, 2)->grass, 0);
    EXPECT_EQ(polygon_vertex_count(*level_polygon(l, 2)), 4u);
    EXPECT_NE(level_polygon(l, 3)->grass, 0);
    // Eight steps give eight vertices: the circle closes itself without repeating its first point,
    // while an open arc of 2 steps has 3 points.
    EXPECT_EQ(polygon_vertex_count(*level_polygon(l, 3)), 8u);

    const LevelObject* first = find_object(l, OBJECT_APPLE, 0);
    const LevelObject* mirrored = find_object(l, OBJECT_APPLE, 1);
    ASSERT_TRUE(first && mirrored);
    EXPECT_EQ(first->gravity, GRAVITY_UP);
    EXPECT_EQ(first->animation, 3);
    // Placed after "scale -1 1" and "offset 20 0": x = -4 + 20, and the
    // mirrored drawing's left is the world's right.
    EXPECT_NEAR(x_of(mirrored->pos), 16.0, 1e-9);
    EXPECT_EQ(mirrored->gravity, GRAVITY_RIGHT);
    ASSERT_NE(find_object(l, OBJECT_KILLER), nullptr);

    ASSERT_EQ(level_picture_count(l), 2u);
    const LevelPicture& pic = *level_picture(l, 0);
    EXPECT_STREQ(pic.name, "tree");
    // The source line gives neither distance nor clip, so 500 and 0 are the defaults.
    EXPECT_EQ(pic.distance, 500);
    EXPECT_EQ(pic.clipping, 0);
    // The scale and offset set before the apple still apply here: x 1 becomes -1 + 20 = 19.
    EXPECT_NEAR(x_of(pic.pos), 19.0, 1e-9);
    const LevelPicture& tex = *level_picture(l, 1);
    EXPECT_STREQ(tex.texture, "stone");
    EXPECT_STREQ(tex.mask, "mask");
    // A texture statement fills texture and mask and leaves the picture name empty.
    EXPECT_EQ(tex.name[0], 0);
    EXPECT_EQ(tex.distance, 700);
    EXPECT_EQ(tex.clipping, 2);
}

// Round trip through a real file: compile, write, read the bytes back, parse them. It shows that
// what the compiler produces is accepted by the level reader.
TEST(LevelSource, WrittenFileReadsBackAsThePlayableLevel) {
    Compiled c(MINIMAL);
    ASSERT_EQ(c.code, 0) << c.error.message;
    const char* path = "level_source_minimal.lev";
    ASSERT_EQ(level_write_file(path, c.level, 14), 0);
    uint64_t size = 0;
    void* bytes = read_whole_file(path, &size);
    // Removed before the next check, since a failing ASSERT returns at once and would leave the
    // file in the working directory.
    std::remove(path);
    ASSERT_NE(bytes, nullptr);
    LevelFile back;
    // The result is kept and checked only after the bytes are freed, so a failed read does not
    // leak them. The checks on back therefore also need it to own its data.
    const ErrorCode read = level_read_memory(&back, bytes, size);
    free_whole_file(bytes);
    ASSERT_EQ(read, 0);
    EXPECT_EQ(back.apple_count, 0u);
    EXPECT_NEAR(x_of(back.start), 1.0, 1e-9);
    EXPECT_NEAR(y_of(back.start), 1.0, 1e-9);  // y stays upward through the file
    level_free(&back);
}

TEST(LevelSource, MistakesNameTheirLine) {
    struct Case {
        const char* text;
        // Counted from 1; 0 marks a check of the whole level, such as a missing title or a wrong
        // number of starts, which belongs to no single line.
        int line;
        const char* message;  // a part of the message
    } cases[] = {
        {"title \"T\"\nbogus 1 2\n", 2, "unknown statement \"bogus\""},
        {"title \"unterminated\n", 1, "unterminated quoted text"},
        {"title \"T\"\npolygon\n 0 0\n 1 x\nend\n", 4, "expected a number, found \"x\""},
        {"title \"T\"\npolygon\n 0 0\n 1 0\nend\n", 2, "at least 3"},
        {"title \"T\"\n\npolygon\n 0 0\n 1 0\n 1 1\n", 3, "polygon without \"end\""},
        {"title \"T\"\nend\n", 2, "\"end\" without a polygon"},
        {"title \"T\"\npolygon\n 0 0\n 1 0\n 1 1\n 2 2 2\nend\n", 6, "expected \"X Y\""},
        {"title \"T\"\npolygon\n arc 0 0 1 0 90 0\nend\n", 3, "step count"},
        {"title \"T\"\npolygon\n arc 0 0 -1 0 90 4\nend\n", 3, "radius must be positive"},
        {"title \"T\"\napple 1 2 sideways\n", 2, "unknown option \"sideways\""},
        {"title \"T\"\napple 1 2 anim 10\n", 2, "outside 0 to 9"},
        {"title \"T\"\nstart 1\n", 2, "usage: start X Y"},
        {"title \"T\"\nsky averyverylongname\n", 2, "longer than 9"},
        {"title \"T\"\npicture tree 1 2 distance 1000\n", 2, "outside 1 to 999"},
        {"title \"T\"\npicture tree 1 2 clip x\n", 2, "expected u, g or s"},
        {"title \"T\"\npicture averylongname 1 2\n", 2, "longer than 9"},
        {"title \"T\"\nscale 0\n", 2, "flattens"},
        {"title \"T\"\nstart 3000000 0\n", 2, "beyond"},
        {"title \"T\"\nrect 1 1 1 5\n", 2, "empty"},
        {"polygon\n 0 0\n 1 0\n 1 1\nend\nstart 0.5 0.5\nflower 0.7 0.5\n", 0, "no title"},
        {"title \"T\"\npolygon\n 0 0\n 1 0\n 1 1\nend\nflower 0.7 0.5\n", 0, "exactly one start (has 0)"},
        {"title \"T\"\npolygon\n 0 0\n 1 0\n 1 1\nend\nstart 1 1\nstart 1 1\nflower 1 1\n", 0, "exactly one start (has 2)"},
        {"title \"T\"\npolygon\n 0 0\n 1 0\n 1 1\nend\nstart 1 1\n", 0, "at least one flower"},
        {"title \"T\"\nstart 1 1\nflower 1 1\n", 0, "no polygons"},
    };
    // EXPECT rather than ASSERT, so one wrong message does not hide the cases after it; the source
    // text is printed to tell which one failed.
    for (const Case& k : cases) {
        Compiled c(k.text);
        EXPECT_EQ(c.code, ERR_INVALID) << k.text;
        EXPECT_EQ(c.error.line, k.line) << k.text;
        EXPECT_NE(c.error.message.find(k.message), std::string::npos) << k.text << " -> " << c.error.message;
    }
}

TEST(LevelSource, AppleLimit) {
    std::string text = MINIMAL;
    for (int i = 0; i < 256; ++i) text += "apple 2 2\n";
    {
        Compiled c(text);
        EXPECT_EQ(c.code, 0) << c.error.message;
        // 256 apples plus the start and the flower of MINIMAL.
        EXPECT_EQ(c.level.objects.size(), 258u);
    }
    text += "apple 2 2\n";
    Compiled c(text);
    EXPECT_EQ(c.code, ERR_INVALID);
    EXPECT_EQ(c.error.line, 8 + 257);
    EXPECT_NE(c.error.message.find("more than 256 apples"), std::string::npos);
}

TEST(LevelSource, CrossingGroundEdgesAreFound) {
    Compiled c(
        "title \"T\"\n"
        "polygon\n 0 0\n 10 10\n 10 0\n 0 10\nend\n"  // a bow tie: crosses itself at (5, 5)
        "rect 20 0 30 5\n"
        "rect 25 2 35 8\n"                                // overlaps the one before twice
        "rect 40 0 45 5 grass\n"
        "rect 41 1 46 6\n"                                // overlaps only grass
        "rect 50 0 60 10\n"
        "rect 52 2 58 8\n"                                // inside, not crossing
        "start 1 1\nflower 2 2\n");
    // Crossing ground is not a compile error; find_polygon_crossings is a separate check on the
    // finished level.
    ASSERT_EQ(c.code, 0) << c.error.message;
    const std::vector<PolygonCrossing> found = find_polygon_crossings(c.level, 10);
    // The bow tie gives one, and the two overlapping rects give two, at (30, 2) and (25, 5). The
    // grass pair and the nested pair add none, nor do neighbouring edges that share a corner.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].polygon_a, 0u);
    EXPECT_EQ(found[0].polygon_b, 0u);
    EXPECT_DOUBLE_EQ(found[0].x, 5.0);
    EXPECT_DOUBLE_EQ(found[0].y, 5.0);
    // Both crossings of one pair of polygons are listed, each with the lower index as polygon_a.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(found[i].polygon_a, 1u);
        EXPECT_EQ(found[i].polygon_b, 2u);
    }
    // The second argument caps how many are returned, here 1 of the 3.
    EXPECT_EQ(find_polygon_crossings(c.level, 1).size(), 1u);
}

// Edges near the coordinate limit: the check walks the cells each edge
// passes through, so a slanted edge 2.5 million units long is as quick as a
// short one (it took minutes through its bounding box's cells) and still
// finds what crosses it, also among many small edges far away.
TEST(LevelSource, CrossingsOfVeryLongEdgesAreFound) {
    std::string text =
        "title \"T\"\n"
        "polygon\n -900000 -900000\n 900000 -900000\n 900000 900000\nend\n"
        "polygon\n 2 -10\n 12 -10\n 12 10\n 2 10\nend\n"  // the slant runs through it
        "circle -500000 400000 50 4096\n"
        "start 1 -5\nflower 2 -5\n";
    Compiled c(text);
    ASSERT_EQ(c.code, 0) << c.error.message;
    const std::vector<PolygonCrossing> found = find_polygon_crossings(c.level, 10);
    // The slant is the triangle's closing edge, from (900000, 900000) back to (-900000, -900000).
    // It enters the small rectangle at (2, 2) on its left side and leaves at (10, 10) through the
    // top. The circle only adds 4096 short edges far from both.
    ASSERT_EQ(found.size(), 2u);
    for (const PolygonCrossing& crossing : found) {
        EXPECT_EQ(crossing.polygon_a, 0u);
        EXPECT_EQ(crossing.polygon_b, 1u);
        EXPECT_NEAR(crossing.x, crossing.y, 1e-6);  // on the slant y = x
    }
}

TEST(LevelSource, LinesAndBuriedObjects) {
    const std::string text =
        "title \"T\"\n"
        "polygon\n 0 0\n 10 0\n 10 10\n 0 10\nend\n"  // line 2: the air
        "rect 2 2 4 4\n"                                  // line 8: a block of ground in it
        "start 1 1\n"                                     // line 9: in the air
        "flower 3 3\n"                                    // line 10: inside the block
        "apple 20 1\n";                                   // line 11: outside everything
    // Compiled does not ask for the source lines, so this test calls the compiler itself and frees
    // the level at the end.
    LevelFile level;
    LevelSourceError error;
    LevelSourceLines lines;
    ASSERT_EQ(level_source_compile(text.data(), text.size(), &level, &error, &lines), 0) << error.message;
    // One entry per polygon and per object, in record order; a polygon block counts from its
    // opening line, not from its "end".
    EXPECT_EQ(lines.polygons, (std::vector<int>{2, 8}));
    EXPECT_EQ(lines.objects, (std::vector<int>{9, 10, 11}));
    // Objects 0, 1 and 2 are the start, flower and apple. The start lies inside the outer outline
    // only, which is air; the flower lies inside both outlines, which is ground again; the apple
    // lies inside none, which is ground too.
    EXPECT_TRUE(level_point_in_air(level, level_object(level, 0)->pos));
    EXPECT_FALSE(level_point_in_air(level, level_object(level, 1)->pos));
    EXPECT_FALSE(level_point_in_air(level, level_object(level, 2)->pos));
    level_free(&level);
}

}  // namespace
