/*
 * Checks that levels are read, written, named and loaded as the rest of the program expects. Most
 * tests build a level in memory or take a fixture, turn it into file bytes, patch some of them,
 * and read the result back to compare fields, error codes, console messages or the content
 * checksum called the identity. The byte offsets below tie the patches to one exact file layout,
 * so a change to the format or to the tiny fixture means working them out again. Later tests write
 * files into temporary folders and load them by name, source and identity. Levels, collision data
 * and name lists own memory, so the tests release them by hand.
 */
#include <unistd.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/files.h"
#include "base/stream.h"
#include "base/strings.h"
#include "level_fixtures.h"
#include "level_test_util.h"
#include "sim/collision.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "sim/level_names.h"
#include "sim/level_write.h"

namespace {

// Byte offsets in a version-14 file of the tiny fixture: one 4-vertex
// polygon, flower then start in file order, no pictures.
constexpr size_t OFF_VERSION = 3;
// Unread filler: two bytes lie between the two version digits at 3 and 4 and the level id at 7.
constexpr size_t OFF_SKIP_A = 5;
constexpr size_t OFF_LEVEL_ID = 7;
// The second unread stretch runs for 32 bytes, 11 to 42, because the 51-byte title begins at 43.
constexpr size_t OFF_SKIP_B = 11;
// The title ends at 43 + 51 = 94, and the three resource names fill the 36 bytes up to here.
// Counts of polygons, objects and pictures are stored as 8-byte doubles, which is why the tests
// patch them with put_f64.
constexpr size_t OFF_POLYGON_COUNT = 130;
// The 8-byte polygon count and 4 more bytes come first: 130 + 8 + 4 = 142. Unlike the other counts
// this one is a 32-bit integer, patched with put_u32.
constexpr size_t OFF_VERTEX_COUNT = 142;
// After the 4-byte vertex count come four vertices of 16 bytes each: 142 + 4 + 64 = 210. This
// holds for any version-14 level with a single four-vertex polygon, so the levels of
// level_with_objects can be patched here too.
constexpr size_t OFF_OBJECT_COUNT = 210;
// Objects start at 210 + 8 = 218, and the type follows a 16-byte position.
constexpr size_t OFF_OBJECT0_TYPE = 218 + 16;
constexpr size_t OFF_OBJECT0_GRAVITY = 218 + 20;
// Two objects of 28 bytes each end here: 218 + 56 = 274. With more or fewer objects the picture
// count moves, so this offset fits two-object files only.
constexpr size_t OFF_PICTURE_COUNT = 274;
constexpr size_t TINY_SIZE = 282;

FixedVec2 at(double x, double y) { return FixedVec2{fixed_from_double(x), fixed_from_double(y)}; }

// Serialises a level into a buffer sized beforehand by level_write_size. The stream starts with an
// end of 0 and must finish with its end equal to the buffer size, so each use also checks that the
// predicted size is exactly what level_write produces.
std::vector<uint8_t> bytes_of(const LevelFile& source, int version = 14) {
    std::vector<uint8_t> b(level_write_size(source, version));
    Stream s;
    stream_open_memory(&s, b.data(), b.size(), 0, STREAM_WRITE);
    EXPECT_EQ(level_write(&s, source, version), 0);
    EXPECT_EQ(s.end, b.size());
    return b;
}

// Reads into a level that needs no level_init first. The same level may be passed again after a
// success or a failure, and the caller still has to call level_free at the end.
ErrorCode read_bytes(LevelFile* level, const std::vector<uint8_t>& b) {
    return level_read_memory(level, b.data(), b.size());
}

// A box polygon plus the given objects, in file order.
struct Obj {
    // Kept as a raw byte, so the caller's choice goes straight to level_add_object.
    uint8_t type;
    double x;
    uint8_t gravity = 0;
};
// Objects keep the order of the list in the file, which lets tests tell file order from the order
// the reader produces. Each one sits at y = 1 inside the box. Nothing here requires a start or a
// flower, so unplayable levels can be built as well.
std::vector<uint8_t> level_with_objects(const std::vector<Obj>& objects) {
    LevelFile src;
    EXPECT_EQ(level_init(&src), 0);
    const FixedVec2 box[] = {at(-5, 0), at(5, 0), at(5, 5), at(-5, 5)};
    EXPECT_EQ(level_add_polygon(&src, 0, box, 4), 0);
    for (const Obj& o : objects) EXPECT_EQ(level_add_object(&src, at(o.x, 1), o.type, o.gravity), 0);
    std::vector<uint8_t> b = bytes_of(src);
    level_free(&src);
    return b;
}

// The identity is worked out while reading, so tests that change a level must write it out and
// read it back through here rather than look at the edited LevelFile.
uint32_t identity_of(const std::vector<uint8_t>& b) {
    LevelFile level;
    EXPECT_EQ(read_bytes(&level, b), 0);
    uint32_t id = level.identity;
    level_free(&level);
    return id;
}

}  // namespace

// Reads the smallest fixture and checks its fields, then rebuilds the checksum input by hand to
// fix which data counts, in what order and at what width.
TEST(LevelRead, TinyFixtureFieldsAndPinnedIdentity) {
    std::vector<uint8_t> b = fixture_bytes(Fixture::tiny);
    ASSERT_EQ(b.size(), TINY_SIZE);
    LevelFile level;
    ASSERT_EQ(read_bytes(&level, b), 0);
    EXPECT_EQ(level.level_id, 1003u);
    EXPECT_STREQ(level.title, "tiny");
    EXPECT_STREQ(level.lgr_name, "default");
    EXPECT_STREQ(level.ground_name, "ground");
    EXPECT_STREQ(level.sky_name, "sky");
    ASSERT_EQ(level_polygon_count(level), 1u);
    const LevelPolygon& p = *level_polygon(level, 0);
    EXPECT_EQ(p.grass, 0);
    ASSERT_EQ(polygon_vertex_count(p), 4u);
    EXPECT_EQ(*polygon_vertex(p, 3), (FixedVec2{fixed_int(2), fixed_int(3)}));
    ASSERT_EQ(level_object_count(level), 2u);
    EXPECT_EQ(level_object(level, 0)->type, OBJECT_FLOWER);
    EXPECT_EQ(level_object(level, 1)->type, OBJECT_START);
    // Coordinates are fixed point with 32 fractional bits, so 0.4 becomes 0.4 * 4294967296 =
    // 1717986918.4, kept as 1717986918.
    EXPECT_EQ(level.start, (FixedVec2{fixed_int(1), fixed_raw(1717986918)}));
    EXPECT_EQ(level.apple_count, 0u);
    EXPECT_EQ(level_picture_count(level), 0u);

    // The identity byte sequence, built by hand.
    std::vector<uint8_t> seq;
    // Text enters the sequence without its terminator or any padding, so bytes after the
    // terminator cannot change the identity.
    auto text = [&](const char* s) { seq.insert(seq.end(), s, s + std::strlen(s)); };
    // Appends the low n bytes of v, lowest first: le(0x0102, 2) adds 02 and then 01. Writing the
    // bytes out by shifts keeps the expected value independent of the machine's byte order.
    auto le = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i) seq.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto vec = [&](int64_t x, int64_t y) {
        le(static_cast<uint64_t>(x), 8);
        le(static_cast<uint64_t>(y), 8);
    };
    // No counts and no level id go in, only contents. The order is the four texts, the polygon's
    // grass flag and vertices, then the objects in the grouped order the reader gives them, here
    // flower before start.
    text("tiny");
    text("default");
    text("ground");
    text("sky");
    // The grass flag takes four bytes, whereas an object's type, gravity and animation take one
    // byte each.
    le(0, 4);
    vec(0, 0);
    vec(4LL << 32, 0);
    vec(4LL << 32, 0);
    vec(2LL << 32, 3LL << 32);
    vec(2LL << 32, 6442450944);  // flower (2, 1.5)
    le(OBJECT_FLOWER, 1);
    le(0, 1);
    le(0, 1);
    vec(1LL << 32, 1717986918);  // start (1, 0.4)
    le(OBJECT_START, 1);
    le(0, 1);
    le(0, 1);
    EXPECT_EQ(level.identity, crc32_update(0, seq.data(), seq.size()));
    // The line above relies on crc32_update for both sides, so a change in the checksum itself
    // would go unnoticed there. The fixed number catches that as well.
    EXPECT_EQ(level.identity, 0x8A25EEB9u);
    level_free(&level);
}

// Version 6 files carry a title but no level id, resource names, grass flags, gravity, animation
// or pictures. Those must come out as zero, empty or absent, not as leftovers from memory.
TEST(LevelRead, Version06GetsDefaultsForWhatItLacks) {
    LevelFile level;
    ASSERT_EQ(read_bytes(&level, fixture_bytes(Fixture::hilly, 6)), 0);
    EXPECT_EQ(level.level_id, 0u);
    EXPECT_STREQ(level.title, "Hilly fixture");
    EXPECT_STREQ(level.lgr_name, "");
    EXPECT_STREQ(level.ground_name, "");
    EXPECT_STREQ(level.sky_name, "");
    ASSERT_EQ(level_polygon_count(level), 2u);
    for (uint64_t i = 0; i < level_polygon_count(level); ++i) EXPECT_EQ(level_polygon(level, i)->grass, 0);
    for (uint64_t i = 0; i < level_object_count(level); ++i) {
        EXPECT_EQ(level_object(level, i)->gravity, 0);
        EXPECT_EQ(level_object(level, i)->animation, 0);
    }
    EXPECT_EQ(level_picture_count(level), 0u);
    EXPECT_EQ(level.apple_count, 3u);
    level_free(&level);
}

// The limit depends on the version: the same kind of overlong title is cut to 14 characters in
// version 6 and to 51 in version 14. Both lengths are reached with no terminator inside the field,
// so the reader has to supply one.
TEST(LevelRead, Version06TitleIs14Bytes) {
    LevelFile src;
    ASSERT_EQ(fixture_build(Fixture::flat, &src), 0);
    copy_bounded(src.title, "A title longer than fourteen");
    LevelFile level;
    ASSERT_EQ(read_bytes(&level, bytes_of(src, 6)), 0);
    EXPECT_STREQ(level.title, "A title longer");
    // Version 14 keeps 51 bytes.
    copy_bounded(src.title, "0123456789012345678901234567890123456789012345678901234567");
    ASSERT_EQ(read_bytes(&level, bytes_of(src)), 0);
    EXPECT_EQ(std::strlen(level.title), 51u);
    level_free(&level);
    level_free(&src);
}

// The reader sorts objects by type but keeps file order within a type. The apples at x = 1 and x =
// 4 therefore land in slots 1 and 2 and get apple indexes 0 and 1. Code that uses an object index
// after a read must not assume it matches the file.
TEST(LevelRead, ObjectsAreGroupedKillersApplesFlowersStart) {
    // File order: start, apple, flower, killer, apple.
    auto b = level_with_objects({{OBJECT_START, 0}, {OBJECT_APPLE, 1}, {OBJECT_FLOWER, 2}, {OBJECT_KILLER, 3},
                                 {OBJECT_APPLE, 4}});
    LevelFile level;
    ASSERT_EQ(read_bytes(&level, b), 0);
    const uint8_t types[] = {OBJECT_KILLER, OBJECT_APPLE, OBJECT_APPLE, OBJECT_FLOWER, OBJECT_START};
    // Each x was the object's position in the file, so this table is the permutation: slot 0 holds
    // what was fourth in the file, slot 4 what was first.
    const int xs[] = {3, 1, 4, 2, 0};
    ASSERT_EQ(level_object_count(level), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(level_object(level, i)->type, types[i]) << i;
        EXPECT_EQ(level_object(level, i)->pos.x, fixed_int(xs[i])) << i;
    }
    EXPECT_EQ(level_object(level, 1)->apple_index, 0);
    EXPECT_EQ(level_object(level, 2)->apple_index, 1);
    EXPECT_EQ(level.apple_count, 2u);
    EXPECT_EQ(level.start.x, fixed_int(0));
    level_free(&level);
}

// A level must have exactly one start, at least one flower and no more than 256 apples, or reading
// fails with code 1. The cases sit on both sides of each bound.
TEST(LevelRead, PlayabilityRules) {
    struct Case {
        const char* what;
        std::vector<Obj> objects;
        ErrorCode expected;
    };
    std::vector<Obj> apples256 = {{OBJECT_START, 0}, {OBJECT_FLOWER, 1}};
    for (int i = 0; i < 256; ++i) apples256.push_back({OBJECT_APPLE, 2});
    std::vector<Obj> apples257 = apples256;
    apples257.push_back({OBJECT_APPLE, 3});
    const Case cases[] = {
        {"start and flower only", {{OBJECT_START, 0}, {OBJECT_FLOWER, 1}}, 0},
        {"two starts", {{OBJECT_START, 0}, {OBJECT_START, 0}, {OBJECT_FLOWER, 1}}, 1},
        {"no start", {{OBJECT_FLOWER, 1}}, 1},
        {"no flower", {{OBJECT_START, 0}, {OBJECT_APPLE, 1}}, 1},
        {"256 apples", apples256, 0},
        {"257 apples", apples257, 1},
    };
    for (const Case& c : cases) {
        LevelFile level;
        EXPECT_EQ(read_bytes(&level, level_with_objects(c.objects)), c.expected) << c.what;
        // Also runs after the reads that failed, so a level must be fit to free in either case.
        level_free(&level);
    }
}

// Damages one detail of the tiny fixture per case and checks two layers: level_read_memory gives
// the specific code, while level_load turns each of these failures into 1 and reports the detail
// as a single console line. Limit errors use their own text without the file name. Counts that are
// negative or not a number are treated as over the limit, so they must be caught before being
// turned into an integer. Objects are numbered from 1 in the messages.
TEST(LevelRead, MalformedFilesGiveTheirCodeAndMessage) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> corrupt;
        ErrorCode code;
        std::string message;
    };
    // Shared start of the messages that name the file. The quoted name is the one handed to
    // level_load below, so the two must stay equal.
    const std::string read_failed = "Failed to read level: \"bad.lev\": ";
    const Case cases[] = {
        {"bad magic", [](auto& b) { b[2] = 'X'; }, 5, read_failed + "not a level file"},
        {"newer format magic", [](auto& b) { std::memcpy(b.data(), "VRE", 3); }, 1,
         read_failed + "a newer level format than this game reads"},
        {"version 15", [](auto& b) { b[OFF_VERSION + 1] = '5'; }, 5, read_failed + "unknown version \"15\""},
        {"version 6 digit order", [](auto& b) { std::memcpy(&b[OFF_VERSION], "60", 2); }, 5,
         read_failed + "unknown version \"60\""},
        {"polygon count 100001", [](auto& b) { put_f64(b, OFF_POLYGON_COUNT, 100001); }, 1000,
         "Level exceeds polygon limit (100000)"},
        {"polygon count NaN", [](auto& b) { put_f64(b, OFF_POLYGON_COUNT, std::nan("")); }, 1000,
         "Level exceeds polygon limit (100000)"},
        {"polygon count -1", [](auto& b) { put_f64(b, OFF_POLYGON_COUNT, -1); }, 1000,
         "Level exceeds polygon limit (100000)"},
        {"polygon count 1e30", [](auto& b) { put_f64(b, OFF_POLYGON_COUNT, 1e30); }, 1000,
         "Level exceeds polygon limit (100000)"},
        {"vertex count 100001", [](auto& b) { put_u32(b, OFF_VERTEX_COUNT, 100001); }, 1001,
         "Level exceeds vertex limit (100000)"},
        {"negative vertex count", [](auto& b) { put_u32(b, OFF_VERTEX_COUNT, 0xFFFFFFFF); }, 1001,
         "Level exceeds vertex limit (100000)"},
        {"object count 1001", [](auto& b) { put_f64(b, OFF_OBJECT_COUNT, 1001); }, 1002,
         "Level exceeds object limit (1000)"},
        {"picture count 100001", [](auto& b) { put_f64(b, OFF_PICTURE_COUNT, 100001); }, 1003,
         "Level exceeds picture limit (100000)"},
        {"picture count 1 (then short)", [](auto& b) { put_f64(b, OFF_PICTURE_COUNT, 1); }, 1,
         read_failed + "truncated at byte 282"},
        {"object type 0", [](auto& b) { put_u32(b, OFF_OBJECT0_TYPE, 0); }, 5,
         read_failed + "object 1 has type 0 and gravity 0"},
        {"object type 5", [](auto& b) { put_u32(b, OFF_OBJECT0_TYPE, 5); }, 5,
         read_failed + "object 1 has type 5 and gravity 0"},
        {"gravity 5", [](auto& b) { put_u32(b, OFF_OBJECT0_GRAVITY, 5); }, 5,
         read_failed + "object 1 has type 1 and gravity 5"},
        {"gravity -1", [](auto& b) { put_u32(b, OFF_OBJECT0_GRAVITY, 0xFFFFFFFF); }, 5,
         read_failed + "object 1 has type 1 and gravity 4294967295"},
        {"flower turned start", [](auto& b) { put_u32(b, OFF_OBJECT0_TYPE, OBJECT_START); }, 1,
         read_failed + "it needs one start, a flower and at most 256 apples"},
        {"empty file", [](auto& b) { b.clear(); }, 1, read_failed + "truncated at byte 0"},
    };
    // Each case starts from a fresh copy of the fixture, because the damage is done in place and
    // would otherwise pile up.
    for (const Case& c : cases) {
        std::vector<uint8_t> b = fixture_bytes(Fixture::tiny);
        c.corrupt(b);
        LevelFile level;
        EXPECT_EQ(read_bytes(&level, b), c.code) << c.what;

        // The capture begins after the direct read, so the one error counted below comes from
        // level_load.
        ConsoleCapture console;
        LevelCollision collision;
        Stream s;
        // Capacity and filled length are both the full size for reading; the write streams pass a
        // filled length of 0 instead.
        stream_open_memory(&s, b.data(), b.size(), b.size(), STREAM_READ);
        EXPECT_EQ(level_load(&collision, &level, &s, "bad.lev"), 1) << c.what;
        ASSERT_EQ(console.errors.size(), 1u) << c.what;
        EXPECT_EQ(console.errors[0], c.message) << c.what;
        collision_release(&collision);
        level_free(&level);
    }
}

// Cuts a file at each possible length, down to no bytes at all. Every cut must give code 1 and
// leave no polygons behind, even when the missing byte is the last one and the polygons had
// already been read. The same level is reused throughout, and the final full read shows that the
// failures left it usable.
TEST(LevelRead, EveryTruncationFailsCleanly) {
    for (auto [which, version] : {std::pair{Fixture::tiny, 14}, {Fixture::tiny, 6}, {Fixture::hilly, 14}}) {
        std::vector<uint8_t> b = fixture_bytes(which, version);
        LevelFile level;
        for (size_t n = 0; n < b.size(); ++n) {
            // A copy of exactly n bytes, so a read past it is a real overrun.
            std::vector<uint8_t> prefix(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
            ASSERT_EQ(level_read_memory(&level, prefix.data(), prefix.size()), 1)
                << fixture_name(which) << " v" << version << " at " << n;
            ASSERT_EQ(level_polygon_count(level), 0u);
        }
        EXPECT_EQ(read_bytes(&level, b), 0);
        level_free(&level);
    }
}

// A count stored as 1000.9 is cut to 1000 and accepted, so the limit applies after truncation. One
// more real object makes 1001 and gives code 1002.
TEST(LevelRead, ObjectCountIsTruncatedAndLimitIsInclusive) {
    std::vector<Obj> objects = {{OBJECT_START, 0}, {OBJECT_FLOWER, 1}};
    while (objects.size() < 1000) objects.push_back({OBJECT_KILLER, 2});
    // The box polygon has four vertices like the tiny fixture, so OFF_OBJECT_COUNT is valid for
    // these bytes.
    std::vector<uint8_t> b = level_with_objects(objects);
    put_f64(b, OFF_OBJECT_COUNT, 1000.9);
    LevelFile level;
    EXPECT_EQ(read_bytes(&level, b), 0);
    EXPECT_EQ(level_object_count(level), 1000u);
    objects.push_back({OBJECT_KILLER, 2});
    EXPECT_EQ(read_bytes(&level, level_with_objects(objects)), 1002);
    level_free(&level);
}

// The limit of 100000 is on the sum over polygons: 99998 + 2 passes, 99998 + 3 fails with 1001
// although neither polygon is too big alone. A failure in the second polygon must also drop the
// first one.
TEST(LevelRead, VertexLimitCountsAllPolygons) {
    auto make = [](size_t first, size_t second) {
        LevelFile src;
        EXPECT_EQ(level_init(&src), 0);
        std::vector<FixedVec2> v(first);
        // Lays the vertices out on a grid 1000 wide, so they are all different and the coordinates
        // stay small: vertex 99997 is at (997, 99).
        for (size_t i = 0; i < first; ++i) v[i] = FixedVec2{fixed_int(static_cast<int32_t>(i % 1000)), fixed_int(static_cast<int32_t>(i / 1000))};
        EXPECT_EQ(level_add_polygon(&src, 0, v.data(), v.size()), 0);
        // Takes its points from the front of the same array, so second must not be larger than
        // first.
        EXPECT_EQ(level_add_polygon(&src, 1, v.data(), second), 0);
        EXPECT_EQ(level_add_object(&src, at(1, 1), OBJECT_START), 0);
        EXPECT_EQ(level_add_object(&src, at(2, 1), OBJECT_FLOWER), 0);
        auto b = bytes_of(src);
        level_free(&src);
        return b;
    };
    LevelFile level;
    EXPECT_EQ(read_bytes(&level, make(99998, 2)), 0);
    EXPECT_EQ(level_vertex_count(level), 100000u);
    EXPECT_EQ(read_bytes(&level, make(99998, 3)), 1001);
    EXPECT_EQ(level_polygon_count(level), 0u);
    level_free(&level);
}

// Reading into a used level replaces it whole. The picture count falling from 1 to 0 shows that
// nothing of the old level stays behind.
TEST(LevelRead, RereadingReleasesThePreviousLevel) {
    LevelFile level;
    ASSERT_EQ(read_bytes(&level, fixture_bytes(Fixture::hilly)), 0);
    EXPECT_EQ(level_picture_count(level), 1u);
    ASSERT_EQ(read_bytes(&level, fixture_bytes(Fixture::tiny)), 0);
    EXPECT_EQ(level_polygon_count(level), 1u);
    EXPECT_EQ(level_object_count(level), 2u);
    EXPECT_EQ(level_picture_count(level), 0u);
    level_free(&level);
    level_free(&level);  // harmless twice
}

// The writer stores 37 unchanged or reduced, and either way the reader must yield 37 % 10 = 7.
TEST(LevelRead, AnimationIsTakenModulo10) {
    LevelFile src;
    ASSERT_EQ(fixture_build(Fixture::flat, &src), 0);
    level_object(src, 1)->animation = 37;
    LevelFile level;
    ASSERT_EQ(read_bytes(&level, bytes_of(src)), 0);
    EXPECT_EQ(level_object(level, 0)->animation, 7);  // the apple sorts first
    level_free(&level);
    level_free(&src);
}

// Compares reading through a file with reading from memory, for a level that cannot be held in one
// window. The vertices alone take 3000 * 16 = 48000 bytes.
TEST(LevelRead, FileStreamMatchesMemoryAcrossWindowRefills) {
    // A level several times larger than the reader's window.
    LevelFile src;
    ASSERT_EQ(level_init(&src), 0);
    std::vector<FixedVec2> v;
    for (int i = 0; i < 3000; ++i) v.push_back(FixedVec2{fixed_raw(i * 77777LL), fixed_raw((i % 50) * 12345LL)});
    ASSERT_EQ(level_add_polygon(&src, 0, v.data(), v.size()), 0);
    ASSERT_EQ(level_add_object(&src, at(1, 1), OBJECT_START), 0);
    ASSERT_EQ(level_add_object(&src, at(2, 1), OBJECT_FLOWER), 0);
    LevelPicture pic;
    std::memcpy(pic.name, "0123456789", 10);  // all ten bytes used
    for (int i = 0; i < 300; ++i) {
        // Gives each picture different contents, so a picture skipped or read twice around a
        // refill would change the identity.
        pic.distance = i;
        ASSERT_EQ(level_add_picture(&src, pic), 0);
    }
    std::vector<uint8_t> b = bytes_of(src);
    level_free(&src);
    uint32_t expected = identity_of(b);

    // The process id keeps test processes that run at the same time from writing to the same file.
    std::string path = (std::filesystem::temp_directory_path() / ("vurix_level_stream_" + std::to_string(getpid()) + ".lev")).string();
    // The first length is the whole file and must match the in-memory identity; the others are
    // cuts and must fail with 1. 8191, 8192 and 8193 lie around one power of two, and with 20000
    // they all fall within the vertex data, which runs from 146 to 48146.
    for (size_t cut : {b.size(), b.size() - 1, size_t{8191}, size_t{8192}, size_t{8193}, size_t{20000}}) {
        ASSERT_EQ(write_whole_file(path.c_str(), b.data(), cut), 0);
        Stream s;
        ASSERT_EQ(stream_open(&s, path.c_str(), STREAM_READ), 0);
        LevelFile level;
        ErrorCode e = level_read(&level, &s);
        stream_close(&s);
        if (cut == b.size()) {
            ASSERT_EQ(e, 0);
            EXPECT_EQ(level.identity, expected);
            EXPECT_EQ(level_picture_count(level), 300u);
            // The name fills all ten bytes and has no terminator, so it must be compared by length
            // and not as a string.
            EXPECT_EQ(std::memcmp(level_picture(level, 299)->name, "0123456789", 10), 0);
        } else {
            EXPECT_EQ(e, 1) << cut;
        }
        level_free(&level);
    }
    std::remove(path.c_str());
}

// Applies one edit at a time to a fresh level, then writes and reads it to see whether the
// identity moves. Edits to playing or visible content must change it, while the level id and the
// file order between different object types must not.
TEST(LevelIdentity, ChangesWithContentOnly) {
    LevelFile src;
    ASSERT_EQ(fixture_build(Fixture::hilly, &src), 0);
    const uint32_t base = identity_of(bytes_of(src));

    struct Change {
        const char* what;
        std::function<void(LevelFile&)> apply;
        // True when the edit should leave the identity as it was. The swaps across types are true
        // because reading groups objects by type first; the apple swap is false because apples
        // keep their file order and so their indexes.
        bool same;
    };
    const Change changes[] = {
        {"vertex x by one raw unit", [](LevelFile& l) { polygon_vertex(*level_polygon(l, 0), 7)->x.raw += 1; }, false},
        {"vertex y", [](LevelFile& l) { polygon_vertex(*level_polygon(l, 0), 0)->y.raw -= 1; }, false},
        {"grass flag", [](LevelFile& l) { level_polygon(l, 1)->grass = 2; }, false},
        {"object x", [](LevelFile& l) { level_object(l, 2)->pos.x.raw += 1; }, false},
        {"object gravity", [](LevelFile& l) { level_object(l, 1)->gravity = GRAVITY_LEFT; }, false},
        {"object animation", [](LevelFile& l) { level_object(l, 3)->animation = 4; }, false},
        {"picture distance", [](LevelFile& l) { level_picture(l, 0)->distance = 501; }, false},
        {"picture clipping", [](LevelFile& l) { level_picture(l, 0)->clipping = 1; }, false},
        {"picture mask", [](LevelFile& l) { level_picture(l, 0)->mask[0] = 'm'; }, false},
        {"title", [](LevelFile& l) { l.title[0] = 'h'; }, false},
        {"sky", [](LevelFile& l) { l.sky_name[0] = 'S'; }, false},
        {"level id", [](LevelFile& l) { l.level_id = 77; }, true},
        {"start and flower swapped in the file",
         [](LevelFile& l) { std::swap(*level_object(l, 0), *level_object(l, 5)); }, true},
        {"killer moved before the start", [](LevelFile& l) { std::swap(*level_object(l, 0), *level_object(l, 3)); },
         true},
        {"two apples swapped", [](LevelFile& l) { std::swap(*level_object(l, 1), *level_object(l, 2)); }, false},
    };
    for (const Change& c : changes) {
        LevelFile changed;
        ASSERT_EQ(fixture_build(Fixture::hilly, &changed), 0);
        c.apply(changed);
        // Compares whether the identities match with whether they should, so one check covers both
        // kinds of case.
        EXPECT_EQ(identity_of(bytes_of(changed)) == base, c.same) << c.what;
        level_free(&changed);
    }
    level_free(&src);
}

// Patches the bytes the reader skips or rounds away and expects the identity to hold. Polygon
// count 1.75 still means one polygon, picture count 0.5 means none, and bytes after the end of the
// level are ignored.
TEST(LevelIdentity, UnreadBytesDoNotCount) {
    const std::vector<uint8_t> original = fixture_bytes(Fixture::tiny);
    const uint32_t base = identity_of(original);
    std::vector<uint8_t> b = original;
    b[OFF_SKIP_A] = 0xAA;
    // Position 11 + 31 = 42 is the last skipped byte, right before the title.
    b[OFF_SKIP_B + 31] = 0x55;
    put_u32(b, OFF_LEVEL_ID, 0xDEADBEEF);
    put_f64(b, OFF_POLYGON_COUNT, 1.75);
    put_f64(b, OFF_PICTURE_COUNT, 0.5);
    b.insert(b.end(), {1, 2, 3, 4, 5});
    EXPECT_EQ(identity_of(b), base);
    // Text after the terminator in a fixed field is not part of the content.
    b = original;
    b[43 + 40] = 'Z';  // inside the 51-byte title, after "tiny\0"
    EXPECT_EQ(identity_of(b), base);
}

// Two references are equal when both the name, with case, and the identity match. Names are cut to
// 15 characters without an error, so longer names that share their first 15 become the same
// reference name.
TEST(LevelRef, EqualityAndMaking) {
    LevelRef a = level_ref_make("Flat1", 5);
    EXPECT_STREQ(a.name, "Flat1");
    EXPECT_TRUE(level_ref_equal(a, level_ref_make("Flat1", 5)));
    EXPECT_FALSE(level_ref_equal(a, level_ref_make("Flat1", 6)));
    EXPECT_FALSE(level_ref_equal(a, level_ref_make("flat1", 5)));
    LevelRef longname = level_ref_make("ABCDEFGHIJKLMNOPQRS", 0);
    EXPECT_STREQ(longname.name, "ABCDEFGHIJKLMNO");
}

// A name gives an index by its form, but the level counts as internal only if its identity also
// equals the table entry at that index. Otherwise the plain name is displayed.
TEST(LevelNames, InternalRecognition) {
    // Slot 0 belongs to QWQUU001 and slot 6 to QWQUU007; the slots not listed are zero.
    const uint32_t table[INTERNAL_LEVEL_COUNT] = {111, 0, 0, 0, 0, 0, 777};
    struct Case {
        const char* name;
        uint32_t identity;
        // One less than the number in the name, or -1 when the name has the wrong length, prefix,
        // case or a number outside 1 to 55. The odd name 0/; fits digit arithmetic without a range
        // check: 0 * 100 + (47 - 48) * 10 + (59 - 48) = 1, hence index 0.
        int index;      // from the name alone
        bool internal;  // with the table above
        const char* display;
    };
    const Case cases[] = {
        {"QWQUU001", 111, 0, true, "Internal 01"},
        {"QWQUU001", 0, 0, false, "QWQUU001"},
        {"QWQUU001", 112, 0, false, "QWQUU001"},
        {"QWQUU007", 777, 6, true, "Internal 07"},
        {"QWQUU055", 5, 54, false, "QWQUU055"},
        {"QWQUU056", 5, -1, false, "QWQUU056"},
        {"QWQUU000", 5, -1, false, "QWQUU000"},
        {"QWQUU01", 111, -1, false, "QWQUU01"},
        {"QWQUU0011", 111, -1, false, "QWQUU0011"},
        {"qwquu001", 111, -1, false, "qwquu001"},
        {"QWQUU0/;", 111, 0, true, "Internal /;"},  // the characters are not checked one by one
    };
    for (const Case& c : cases) {
        LevelRef ref = level_ref_make(c.name, c.identity);
        EXPECT_EQ(level_internal_index(ref.name), c.index) << c.name;
        EXPECT_EQ(level_is_internal_in(ref, table), c.internal) << c.name;
        char display[LEVEL_NAME_SIZE];
        level_display_name_in(display, ref, table);
        EXPECT_STREQ(display, c.display) << c.name;
    }
    // The shipped table holds no identities yet: nothing is internal.
    EXPECT_FALSE(level_is_internal(level_ref_make("QWQUU001", 111)));
    EXPECT_EQ(level_internal_number(level_ref_make("QWQUU001", 111)), -1);
    EXPECT_STREQ(level_internal_title(0), "Warm Up");
    EXPECT_STREQ(level_internal_title(54), "More Levels");
    // Titles run from index 0 to 54, and an index just past the end gives null, which callers must
    // be ready for.
    EXPECT_EQ(level_internal_title(55), nullptr);
    char label[80];
    // Takes the index counted from 0 and shows the number counted from 1, so 11 gives 12.
    level_internal_list_label(label, sizeof label, 11);
    EXPECT_STREQ(label, "12 - Islands in the Sky");
}

// The line joins the reference name and the level title with a dash between spaces. Uncut, the
// second case would need 15 + 3 + 64 = 82 characters; the result stops at 79.
TEST(LevelNames, TitleLine) {
    LevelFile level;
    ASSERT_EQ(read_bytes(&level, fixture_bytes(Fixture::flat)), 0);
    char line[LEVEL_TITLE_LINE_SIZE];
    level_title_line(line, level_ref_make("Flat1", 0), level);
    EXPECT_STREQ(line, "Flat1 - Flat fixture");
    copy_bounded(level.title, "0123456789012345678901234567890123456789012345678901234567890123");
    level_title_line(line, level_ref_make("ABCDEFGHIJKLMNO", 0), level);
    EXPECT_EQ(std::strlen(line), 79u);
    level_free(&level);
}

// Feeds file names to the two list builders. Level names may have 15 characters and no spaces or
// inner dots, replay names may have 31 and do allow spaces. The entry drops the extension, and a
// name without one is taken as it is.
TEST(LevelNames, LevelAndReplayLists) {
    struct Case {
        const char* file;
        bool replay;
        const char* entry;    // null when refused
        const char* message;  // null when none
    };
    const Case cases[] = {
        {"abcdefghijklmno.lev", false, "abcdefghijklmno", nullptr},
        {"abcdefghijklmnop.lev", false, nullptr, "Too long level name: \"abcdefghijklmnop.lev\""},
        {"my level.lev", false, nullptr, "Invalid level name: \"my level.lev\""},
        {"a.b.lev", false, nullptr, "Invalid level name: \"a.b.lev\""},
        {"Lev_1{x}~.lev", false, "Lev_1{x}~", nullptr},
        {"noext", false, "noext", nullptr},
        {".", false, nullptr, nullptr},
        {"..", true, nullptr, nullptr},
        {"my run.rec", true, "my run", nullptr},
        {"0123456789012345678901234567890.rec", true, "0123456789012345678901234567890", nullptr},
        {"01234567890123456789012345678901.rec", true, nullptr,
         "Too long replay name: \"01234567890123456789012345678901.rec\""},
    };
    for (const Case& c : cases) {
        NameList list;
        ASSERT_EQ(c.replay ? replay_list_init(&list) : level_list_init(&list), 0);
        // The raw capacity is in bytes, which is why 128 entries are multiplied by the entry size.
        EXPECT_EQ(list.entries.raw.capacity, 128u * sizeof(ListName));
        EXPECT_EQ(list.name_size, c.replay ? 32u : 16u);
        ConsoleCapture console;
        // A refused name is not an error to the caller: the call still returns 0, so a listing can
        // carry on. The refusal shows as a missing entry and a console message, except for the two
        // directory entries, which are dropped silently.
        EXPECT_EQ((c.replay ? replay_list_add : level_list_add)(&list, c.file), 0) << c.file;
        if (c.entry) {
            ASSERT_EQ(name_list_count(list), 1u) << c.file;
            EXPECT_STREQ(name_list_at(list, 0), c.entry);
        } else {
            EXPECT_EQ(name_list_count(list), 0u) << c.file;
        }
        EXPECT_EQ(console.last_error(), c.message ? c.message : "") << c.file;
        name_list_free(&list);
    }
    NameList internal;
    ASSERT_EQ(level_list_init(&internal), 0);
    ASSERT_EQ(level_internal_list_fill(&internal), 0);
    ASSERT_EQ(name_list_count(internal), 55u);
    EXPECT_STREQ(name_list_at(internal, 0), "QWQUU001");
    EXPECT_STREQ(name_list_at(internal, 54), "QWQUU055");
    name_list_free(&internal);
}

namespace {

std::vector<uint8_t> g_resource;  // what the test opener serves

// Stands in for the program's packed resources and knows one name. While g_resource is empty even
// that name is not found, so a test chooses between absent and present by filling it.
ErrorCode test_open_resource(Stream* s, const char* name) {
    if (std::strcmp(name, "QWQUU001.lev") != 0 || g_resource.empty()) return ERR_NOT_FOUND;
    return stream_open_memory(s, g_resource.data(), g_resource.size(), g_resource.size(), STREAM_READ);
}

// Gives each test its own external and offline folders, a resource opener, and one level and
// collision pair that successive loads reuse.
class LevelLoad : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        copy_bounded(dirs.extdir, path("ext").c_str());
        copy_bounded(dirs.offlinedir, path("off").c_str());
        std::filesystem::create_directories(path("ext"));
        std::filesystem::create_directories(path("off"));
        dirs.open_resource = test_open_resource;
    }
    void TearDown() override {
        collision_release(&collision);
        level_free(&level);
        // The bytes are global and would otherwise still be served in the next test.
        g_resource.clear();
        TempDirTest::TearDown();
    }
    // Resets the outputs before each call, so a result left by an earlier load in the same test
    // cannot pass for a new one. Passing identity 0 loads whatever level has that name.
    ErrorCode load(const char* name, uint32_t identity, int source) {
        used = -1;
        std::memset(base, 0, sizeof base);
        return level_load_by_ref(&collision, &level, level_ref_make(name, identity), source, dirs, base, &used);
    }
    LevelDirs dirs;
    LevelFile level;
    LevelCollision collision;
    char base[LEVEL_NAME_SIZE];
    int used = -1;
};

}  // namespace

// An explicit source looks in its own folder alone: Hills exists offline, yet asking for it as
// external gives 14. The automatic source finds a level in either folder and reports where through
// used. A missing file is silent here, while a wrong identity or a damaged file returns 1 with a
// message.
TEST_F(LevelLoad, BySourceWithIdentityCheck) {
    ASSERT_EQ(fixture_write_file(Fixture::flat, path("ext/Flat1.lev").c_str()), 0);
    ASSERT_EQ(fixture_write_file(Fixture::hilly, path("off/Hills.lev").c_str()), 0);
    const uint32_t flat_id = identity_of(fixture_bytes(Fixture::flat));
    ConsoleCapture console;

    EXPECT_EQ(load("Flat1", 0, LEVEL_SOURCE_EXTERNAL), 0);
    EXPECT_STREQ(base, "Flat1");
    EXPECT_EQ(used, LEVEL_SOURCE_EXTERNAL);
    EXPECT_EQ(collision.segment_count, 4u);

    EXPECT_EQ(load("Flat1", flat_id, LEVEL_SOURCE_AUTO), 0);
    EXPECT_EQ(used, LEVEL_SOURCE_EXTERNAL);
    EXPECT_EQ(load("Hills", 0, LEVEL_SOURCE_AUTO), 0);
    EXPECT_EQ(used, LEVEL_SOURCE_OFFLINE);
    EXPECT_STREQ(base, "Hills");
    EXPECT_TRUE(console.errors.empty());

    EXPECT_EQ(load("Flat1", flat_id + 1, LEVEL_SOURCE_EXTERNAL), 1);
    EXPECT_EQ(console.last_error(), "Level hash mismatch for level: \"" + path("ext/Flat1.lev") + "\"");
    // The earlier mismatch must be removed, because the check after the three missing loads
    // expects no errors at all.
    console.errors.clear();
    EXPECT_EQ(load("Missing", 0, LEVEL_SOURCE_EXTERNAL), 14);
    EXPECT_EQ(load("Missing", 0, LEVEL_SOURCE_AUTO), 14);
    EXPECT_EQ(load("Hills", 0, LEVEL_SOURCE_EXTERNAL), 14);
    EXPECT_TRUE(console.errors.empty());

    // Five bytes give a valid magic and version and then nothing, so the message reports byte 5.
    ASSERT_EQ(write_whole_file(path("ext/Broken.lev").c_str(), "POT14", 5), 0);
    EXPECT_EQ(load("Broken", 0, LEVEL_SOURCE_EXTERNAL), 1);
    EXPECT_EQ(console.last_error(), "Failed to read level: \"" + path("ext/Broken.lev") + "\": truncated at byte 5");
}

// Unlike the folder sources, a missing internal level returns 14 and also prints a message. The
// second half shows that the opener is asked for the name with its extension added.
TEST_F(LevelLoad, InternalSourceUsesTheResourceOpener) {
    ConsoleCapture console;
    EXPECT_EQ(load("QWQUU001", 0, LEVEL_SOURCE_INTERNAL), 14);
    EXPECT_EQ(console.last_error(), "Failed to open file: \"QWQUU001.lev\"");
    g_resource = fixture_bytes(Fixture::tiny);
    EXPECT_EQ(load("QWQUU001", 0, LEVEL_SOURCE_INTERNAL), 0);
    EXPECT_EQ(used, LEVEL_SOURCE_INTERNAL);
    EXPECT_STREQ(base, "QWQUU001");
    EXPECT_STREQ(level.title, "tiny");
}

// The reference name is cut to 15 characters, but the file is opened by its full path. A missing
// file gives 1 here, not the 14 that loading by reference returns.
TEST_F(LevelLoad, ByPathCutsTheBaseName) {
    std::string p = path("ext/LongLevelName12345.lev");
    ASSERT_EQ(fixture_write_file(Fixture::tiny, p.c_str()), 0);
    char name[LEVEL_NAME_SIZE];
    EXPECT_EQ(level_load_by_path(&collision, &level, p.c_str(), name), 0);
    EXPECT_STREQ(name, "LongLevelName12");
    ConsoleCapture console;
    std::string missing = path("nothing.lev");
    EXPECT_EQ(level_load_by_path(&collision, &level, missing.c_str(), name), 1);
    EXPECT_EQ(console.last_error(), "Failed to open file: \"" + missing + "\"");
}

// Deletion needs both the name and the identity to match. The refusals are tried first, since the
// successful call removes the file they need.
TEST_F(LevelLoad, RemovesTheOfflineCopyOnlyWhenIdentical) {
    std::string p = path("off/Hills.lev");
    ASSERT_EQ(fixture_write_file(Fixture::hilly, p.c_str()), 0);
    const uint32_t id = identity_of(fixture_bytes(Fixture::hilly));
    EXPECT_EQ(level_remove_offline_copy(level_ref_make("Hills", id + 1), dirs), 14);
    EXPECT_TRUE(file_exists(p.c_str()));
    EXPECT_EQ(level_remove_offline_copy(level_ref_make("Other", id), dirs), 14);
    EXPECT_EQ(level_remove_offline_copy(level_ref_make("Hills", id), dirs), 0);
    EXPECT_FALSE(file_exists(p.c_str()));
}

// A name from a replay or the network that climbs out of the level folders
// is refused before any path is made, even when the file it names exists;
// the name is shown with its control characters escaped.
TEST_F(LevelLoad, NamesThatAreNoLevelNamesAreRefused) {
    ASSERT_EQ(fixture_write_file(Fixture::flat, path("x.lev").c_str()), 0);
    ASSERT_EQ(fixture_write_file(Fixture::flat, path("off/x.lev").c_str()), 0);
    // The real identity is passed to the removal below, so a mismatch cannot be what stops it; the
    // name check has to.
    const uint32_t id = identity_of(fixture_bytes(Fixture::flat));
    struct Case {
        const char* name;
        const char* shown;
    };
    for (const Case& c : {Case{"../x", "../x"}, Case{"../off/x", "../off/x"}, Case{"a/b", "a/b"},
                          Case{"\x1b[31m", "\\x1B[31m"}, Case{"", ""}}) {
        for (int source : {LEVEL_SOURCE_EXTERNAL, LEVEL_SOURCE_OFFLINE, LEVEL_SOURCE_AUTO}) {
            ConsoleCapture console;
            EXPECT_EQ(load(c.name, 0, source), ERR_NAME) << c.name;
            EXPECT_EQ(console.last_error(), std::string("Invalid level name: \"") + c.shown + "\"") << c.name;
        }
        EXPECT_EQ(level_remove_offline_copy(level_ref_make(c.name, id), dirs), ERR_NAME) << c.name;
    }
    EXPECT_TRUE(file_exists(path("x.lev").c_str()));
    EXPECT_TRUE(file_exists(path("off/x.lev").c_str()));
}

// Version 13 gives 11. The tiny level takes 282 bytes in version 14 and the buffer holds 100,
// which gives 7. The end stays at 0 after both, so a failed write leaves no partial level in the
// stream.
TEST(LevelWrite, RefusesUnknownVersionsAndFullStreams) {
    LevelFile src;
    ASSERT_EQ(fixture_build(Fixture::tiny, &src), 0);
    uint8_t small[100];
    Stream s;
    stream_open_memory(&s, small, sizeof small, 0, STREAM_WRITE);
    EXPECT_EQ(level_write(&s, src, 13), 11);
    EXPECT_EQ(level_write(&s, src), 7);
    EXPECT_EQ(s.end, 0u);
    level_free(&src);
}

// The fuzz seed corpus tests/fuzz/level/ holds the fixtures as files (the
// command-line tests read them too). VURIX_WRITE_LEVEL_SEEDS=1 rewrites them
// after a fixture changes.
TEST(LevelSeeds, CheckedInSeedsAreTheFixtures) {
    const std::string dir = std::string(VURIX_SOURCE_DIR) + "/tests/fuzz/level/";
    // Only the presence of the variable counts, so setting it to 0 turns rewriting on as well.
    const bool write = std::getenv("VURIX_WRITE_LEVEL_SEEDS") != nullptr;
    struct Seed {
        const char* file;
        Fixture which;
        int version;
    };
    const Seed seeds[] = {{"flat.lev", Fixture::flat, 14}, {"hilly.lev", Fixture::hilly, 14},
                          {"tiny.lev", Fixture::tiny, 14}, {"tiny06.lev", Fixture::tiny, 6},
                          {"hilly06.lev", Fixture::hilly, 6}};
    for (const Seed& s : seeds) {
        const std::string path = dir + s.file;
        std::vector<uint8_t> b = fixture_bytes(s.which, s.version);
        if (write) {
            ASSERT_EQ(write_whole_file(path.c_str(), b.data(), b.size()), 0);
        }
        uint64_t size = 0;
        void* data = read_whole_file(path.c_str(), &size);
        ASSERT_NE(data, nullptr) << path;
        // The sizes are compared first, so memcmp never runs past the end of the shorter buffer.
        EXPECT_TRUE(size == b.size() && std::memcmp(data, b.data(), size) == 0)
            << path << " differs from its fixture: rerun with VURIX_WRITE_LEVEL_SEEDS=1";
        free_whole_file(data);
    }
}
