// Level files: the .lev reader, the in-memory level record it fills, the
// rules that make a level playable, the level identity (a CRC-32 over the
// loaded content, not the file bytes) and the LevelRef by which replays,
// commands and the server name a level. Loading with the collision data and
// finding files by reference is sim/level_load.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include "base/array.h"
#include "base/errors.h"
#include "base/fixed.h"

struct Stream;

enum : uint8_t {
    OBJECT_FLOWER = 1,
    OBJECT_APPLE = 2,
    OBJECT_KILLER = 3,
    OBJECT_START = 4,
};

// What taking an apple does to gravity.
enum : uint8_t {
    GRAVITY_NONE = 0,
    GRAVITY_UP = 1,
    GRAVITY_DOWN = 2,
    GRAVITY_LEFT = 3,
    GRAVITY_RIGHT = 4,
};

constexpr uint64_t LEVEL_POLYGON_LIMIT = 100000;
constexpr uint64_t LEVEL_VERTEX_LIMIT = 100000;  // all polygons together
constexpr uint64_t LEVEL_OBJECT_LIMIT = 1000;
constexpr uint64_t LEVEL_PICTURE_LIMIT = 100000;
constexpr uint64_t LEVEL_APPLE_LIMIT = 256;

// level_read results beyond the common ErrorCodes, one per limit, and
// collision_build's for a level wider or higher than its size limit.
enum : ErrorCode {
    ERR_LEVEL_POLYGONS = 1000,
    ERR_LEVEL_VERTICES = 1001,
    ERR_LEVEL_OBJECTS = 1002,
    ERR_LEVEL_PICTURES = 1003,
    ERR_LEVEL_SIZE = 1004,
};

constexpr int LEVEL_NAME_SIZE = 16;  // file name without extension, NUL-terminated
constexpr int LEVEL_TITLE_SIZE = 64;
constexpr int LEVEL_TITLE_FILE_BYTES = 51;
constexpr int LEVEL_PICTURE_NAME_SIZE = 10;  // not necessarily NUL-terminated

struct LevelPolygon {
    int32_t grass = 0;  // non-zero: a grass edge, drawn but never collides
    Array<FixedVec2> vertices;  // closed (the last connects to the first)
};

struct LevelObject {
    FixedVec2 pos{};
    uint8_t type = 0;         // OBJECT_*
    uint8_t gravity = 0;      // GRAVITY_*, apples only
    uint8_t animation = 0;    // file value modulo 10
    uint8_t apple_index = 0;  // 0-based among apples, set by validation
};

struct LevelPicture {
    char name[LEVEL_PICTURE_NAME_SIZE] = {};
    char texture[LEVEL_PICTURE_NAME_SIZE] = {};
    char mask[LEVEL_PICTURE_NAME_SIZE] = {};
    FixedVec2 pos{};
    int32_t distance = 0;
    int32_t clipping = 0;
};

// Coordinates are stored with y growing upward (the file's y negated).
struct LevelFile {
    uint32_t identity = 0;
    uint32_t level_id = 0;  // version 14 only
    char title[LEVEL_TITLE_SIZE] = {};
    char lgr_name[16] = {};  // all 16 bytes may come from the file: use with a bound of 16
    char ground_name[16] = {};
    char sky_name[16] = {};
    Array<LevelPolygon> polygons;  // file order
    Array<LevelObject> objects;    // killers, apples, flowers, start
    Array<LevelPicture> pictures;  // file order
    FixedVec2 start{};
    uint64_t apple_count = 0;
};

// A level by name and content; identity 0 accepts any content.
struct LevelRef {
    char name[LEVEL_NAME_SIZE] = {};
    uint32_t identity = 0;
};

// Level record lifecycle. level_read initialises a zeroed record itself;
// level_free releases everything (vertex arrays included) and may be called
// on a zeroed or partly filled record, any number of times.
[[nodiscard]] ErrorCode level_init(LevelFile* level);
void level_free(LevelFile* level);
// Releases the polygons' vertices and empties all three arrays.
void level_clear(LevelFile* level);

// Reads a whole level, validates it and computes its identity. Results:
// 0; the stream's code for a short or failed read; ERR_INVALID bad magic, version or
// object; 1 unplayable (or a newer-format file); 1000..1003 a limit.
// Why level_read refused a file, for the message that names it ("truncated
// at byte 120", "not a level file", "unknown version").
struct LevelReadFailure {
    char text[96] = {};
};
[[nodiscard]] ErrorCode level_read(LevelFile* level, Stream* stream, LevelReadFailure* why = nullptr);
[[nodiscard]] ErrorCode level_read_memory(LevelFile* level, const void* data, size_t size);

// Sets `start` and the apple indices; ERR_GENERAL unless the tally of the
// objects is playable (level_tally_playable).
[[nodiscard]] ErrorCode level_validate(LevelFile* level);

// The size limits, shared by the reader (on a file's counts, before anything
// is allocated) and the editor (on a record): ERR_OK, or ERR_LEVEL_POLYGONS,
// ERR_LEVEL_VERTICES, ERR_LEVEL_OBJECTS or ERR_LEVEL_PICTURES for the first
// count over its limit, in that order.
[[nodiscard]] ErrorCode level_check_counts(uint64_t polygons, uint64_t vertices, uint64_t objects, uint64_t pictures);
// The message for one of those four codes ("Level exceeds polygon limit
// (100000)"), or null for any other code.
const char* level_limit_message(ErrorCode code);

// The objects that decide whether a level can be played.
struct LevelObjectTally {
    uint64_t starts = 0, flowers = 0, apples = 0;
};
LevelObjectTally level_tally_objects(const LevelFile& level);
// Exactly one start, at least one flower and at most LEVEL_APPLE_LIMIT apples.
bool level_tally_playable(const LevelObjectTally& tally);
uint32_t level_compute_identity(const LevelFile& level);

// Filling a record in memory (fixtures, the level compiler, the writer's
// callers). Objects are appended in the order given, as a file would list them.
[[nodiscard]] ErrorCode level_add_polygon(LevelFile* level, int32_t grass, const FixedVec2* vertices, size_t count);
[[nodiscard]] ErrorCode level_add_object(LevelFile* level, FixedVec2 pos, uint8_t type, uint8_t gravity = 0,
                           uint8_t animation = 0);
[[nodiscard]] ErrorCode level_add_picture(LevelFile* level, const LevelPicture& picture);

inline uint64_t level_polygon_count(const LevelFile& l) { return l.polygons.size(); }
inline LevelPolygon* level_polygon(const LevelFile& l, uint64_t i) { return &l.polygons[i]; }
inline uint64_t level_object_count(const LevelFile& l) { return l.objects.size(); }
inline LevelObject* level_object(const LevelFile& l, uint64_t i) { return &l.objects[i]; }
inline uint64_t level_picture_count(const LevelFile& l) { return l.pictures.size(); }
inline LevelPicture* level_picture(const LevelFile& l, uint64_t i) { return &l.pictures[i]; }
inline uint64_t polygon_vertex_count(const LevelPolygon& p) { return p.vertices.size(); }
inline FixedVec2* polygon_vertex(const LevelPolygon& p, uint64_t i) { return &p.vertices[i]; }
uint64_t level_vertex_count(const LevelFile& level);
// Where the reader puts a new object of this type: objects stay grouped by
// (type & 3), highest first (killers, apples, flowers, the start), each group
// in file order, so the index is just past the type's group.
uint64_t level_object_slot(const LevelFile& level, uint8_t type);

// Two references are equal when the names agree over 16 bytes and the
// identities are equal.
bool level_ref_equal(const LevelRef& a, const LevelRef& b);
LevelRef level_ref_make(const char* name, uint32_t identity);

// Where a level comes from.
enum : int {
    LEVEL_SOURCE_EXTERNAL = 0,
    LEVEL_SOURCE_INTERNAL = 1,
    LEVEL_SOURCE_OFFLINE = 2,
    LEVEL_SOURCE_AUTO = 4,
};
