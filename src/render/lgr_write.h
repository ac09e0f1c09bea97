// Writing .lgr files: the inverse of lgr_parse, for the pack builder and the
// tests. Every picture is stored as run-length PCX with the one palette of the
// pack (the loader takes the palette of "q1bike" for every picture anyway).
#pragma once
#include <cstdint>
#include <vector>

#include "base/errors.h"
#include "render/lgr_file.h"

struct LgrWriteEntry {
    char name[PICTURE_NAME_SIZE] = {};  // at most 10 characters when listed, else 15
    bool listed = false;                // in the picture list, with the fields below
    int32_t kind = PICTURE_KIND_PICTURE;
    int32_t distance = 0;
    int32_t clipping = CLIP_NONE;
    int32_t transparency = TRANSPARENCY_OPAQUE;
    const uint8_t* indices = nullptr;   // width x height palette indices, top row first
    uint32_t width = 0;
    uint32_t height = 0;
};

constexpr int LGR_WRITE_MESSAGE_SIZE = 160;

// Appends a complete pack to `out`: listed entries form the picture list in
// their order, and every entry becomes a PCX entry "<name>.pcx" in its order.
// Values the loader would refuse are refused here with ERR_INVALID and a message naming
// the entry.
[[nodiscard]] ErrorCode lgr_write(std::vector<uint8_t>* out, const LgrWriteEntry* entries, int32_t count,
                                  const uint8_t* palette, char (&message)[LGR_WRITE_MESSAGE_SIZE]);
