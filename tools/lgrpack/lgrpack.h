// The pack builder behind vurix-lgr: a picture list and a folder of
// true-colour pictures become one .lgr file with a shared palette.
//
// The picture list is text, one picture a line; '#' starts a comment:
//
//   name kind [distance clipping] [transparency=N] [file=PATH]
//
//   kind          pict, text or mask: listed in the pack's picture list, for
//                 levels to place; part: stored without a list entry (bike
//                 parts, "qfood1".., "qexit", "qkiller", "qgrass", "qup_N",
//                 "qdown_N"), the way the game looks such pictures up.
//   distance      pict and text: 1 (near) to 999 (far). Masks have none.
//   clipping      pict and text: U (unclipped), G (over ground), S (over sky);
//                 masks may give one too (default U).
//   transparency  10 opaque, 11 index 0, 13/14/15 the index of the
//                 bottom-right/top-left/top-right pixel. Default: 11 when the
//                 picture has transparent pixels, else 10; part pictures are
//                 always read with 14 (qgrass: 10) whatever is given.
//   file          the picture, relative to the folder; default name.tga, else
//                 name.png.
//
// Pixels with alpha below 128 are transparent and get palette index 0.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "render/lgr_file.h"
#include "rgba_picture.h"

constexpr int LGRPACK_TRANSPARENCY_AUTO = -1;

struct PackListLine {
    std::string name;
    bool listed = false;
    int32_t kind = PICTURE_KIND_NONE;
    int32_t distance = 0;
    int32_t clipping = CLIP_NONE;
    int32_t transparency = LGRPACK_TRANSPARENCY_AUTO;
    std::string file;  // empty: found by name
    int line_number = 0;
};

// Parses a whole picture list. On failure returns 5 with "line N: reason".
ErrorCode lgrpack_parse_list(const std::string& text, std::vector<PackListLine>* lines, std::string* error);

// Builds a pack from parsed lines and their pictures (same order). Warnings
// (pictures whose transparent pixels will show) are appended to `warnings`.
ErrorCode lgrpack_build(const std::vector<PackListLine>& lines, const std::vector<RgbaPicture>& pictures,
                        std::vector<uint8_t>* out, std::vector<std::string>* warnings, std::string* error);

// The whole job: read the list, load each picture from `folder`, build.
ErrorCode lgrpack_build_files(const char* list_path, const char* folder, std::vector<uint8_t>* out,
                              std::vector<std::string>* warnings, std::string* error);
