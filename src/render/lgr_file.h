// The .lgr graphics pack file, parsed from one in-memory copy into a table of
// named pictures with RGBA pixels ready for upload. Headless: the renderer
// (render/pack.h) turns the result into textures; tools and tests use it as is.
//
// Layout, little-endian: "LGR12", i32 PCX entry count, i32 list version, i32
// list count, the picture list (names, kinds, distances, clippings,
// transparency modes, one array each), the PCX entries (20-byte file name, i32
// length, PCX data), and an i32 end marker.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "render/pack_image.h"

constexpr char LGR_MAGIC[5] = {'L', 'G', 'R', '1', '2'};
constexpr int32_t LGR_LIST_VERSION = 1002;
constexpr uint32_t LGR_END_MARKER = 0x0B2E05E7;
constexpr int32_t LGR_PCX_MIN = 22;    // at least the pictures every pack must have
constexpr int32_t LGR_PCX_MAX = 3500;
constexpr int32_t LGR_LIST_MAX = 999;
constexpr int LGR_LIST_NAME_BYTES = 10;
constexpr int LGR_PCX_NAME_BYTES = 20;
constexpr int32_t LGR_PCX_LENGTH_MAX = 10000000;

// Picture kinds as the picture table keeps them, and as the file stores them.
enum : int32_t {
    PICTURE_KIND_NONE = 0,  // not in the picture list: bike parts, sprites, grass
    PICTURE_KIND_PICTURE = 1,
    PICTURE_KIND_TEXTURE = 2,
    PICTURE_KIND_MASK = 3,
};
constexpr int32_t LGR_KIND_FILE_BASE = 99;  // stored kind = kind + 99 (100, 101, 102)

enum : int32_t { CLIP_NONE = 0, CLIP_GROUND = 1, CLIP_SKY = 2 };

// Which palette index becomes transparent.
enum : int32_t {
    TRANSPARENCY_OPAQUE = 10,
    TRANSPARENCY_INDEX0 = 11,
    TRANSPARENCY_TOP_LEFT_OLD = 12,  // read as TOP_LEFT
    TRANSPARENCY_BOTTOM_RIGHT = 13,
    TRANSPARENCY_TOP_LEFT = 14,
    TRANSPARENCY_TOP_RIGHT = 15,
};

constexpr int32_t PICTURE_DISTANCE_MIN = 1;
constexpr int32_t PICTURE_DISTANCE_MAX = 999;
constexpr int32_t LGR_APPENDED_DISTANCE = 400;
constexpr int PICTURE_NAME_SIZE = 16;

struct LgrPicture {
    char name[PICTURE_NAME_SIZE] = {};
    int32_t kind = PICTURE_KIND_NONE;
    int32_t distance = 0;
    int32_t clipping = CLIP_NONE;
    int32_t transparency = TRANSPARENCY_TOP_LEFT;
    PackImage image;  // RGBA after a successful parse, bottom row first
};

struct LgrFile {
    LgrPicture* pictures = nullptr;  // owned, `count` in use of `capacity`
    int32_t count = 0;
    int32_t capacity = 0;
};

// Parses a whole .lgr file. ERR_INVALID for anything malformed (header values, list
// values, short data, bad PCX data, too many entries, no "q1bike", no end
// marker), ERR_UNSUPPORTED when a listed picture has no PCX entry, ERR_MEMORY when memory runs out.
// On failure `file` is left empty.
// `why`, when given, says what was wrong ("not a graphics pack file",
// "truncated at byte 120", "no q1bike picture").
struct LgrParseFailure {
    char text[96] = {};
};
[[nodiscard]] ErrorCode lgr_parse(LgrFile* file, const uint8_t* data, size_t size, LgrParseFailure* why = nullptr);
void lgr_free(LgrFile* file);

// The palette index that a transparency mode makes transparent in an indexed
// image, or -1 for none.
int lgr_transparent_index(int32_t mode, const PackImage& indexed);
// RGBA from an indexed image with the given palette: rows reversed (row 0 is
// the picture's bottom row), the transparent index as (0, 0, 0, 0).
[[nodiscard]] ErrorCode lgr_indexed_to_rgba(PackImage* rgba, const PackImage& indexed, const uint8_t* palette,
                                            int transparent_index);
