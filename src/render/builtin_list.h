// The picture list of the built-in pack, the text resource "lgr.lst": one
// picture a line, "name kind distance clipping", where kind is pict, text or
// mask and clipping a letter U (unclipped), G (ground) or S (sky). A mask
// line may stop after its kind. The pack's pictures are the resources
// "<name>.tga" of the listed names and of the built-in names after them.
#pragma once
#include <cstdint>

#include "base/array.h"
#include "base/errors.h"
#include "render/lgr_file.h"

constexpr const char* BUILTIN_LIST_RESOURCE = "lgr.lst";
constexpr int32_t BUILTIN_MASK_DISTANCE = 500;
constexpr int BUILTIN_NAME_COUNT = 22;
extern const char* const kBuiltinPictureNames[BUILTIN_NAME_COUNT];

struct BuiltinListLine {
    char name[PICTURE_NAME_SIZE] = {};
    int32_t kind = PICTURE_KIND_NONE;
    int32_t distance = 0;
    int32_t clipping = CLIP_NONE;
};

// Splits the list's text (size bytes and a terminator) in place into its
// lines, "\r" removed, and appends a char* for each line that is not blank
// to `lines`.
[[nodiscard]] ErrorCode builtin_list_lines(char* text, size_t size, Array<char*>* lines);
// One non-empty line (without its line end); ERR_INVALID when it is not well formed.
[[nodiscard]] ErrorCode builtin_list_parse_line(const char* line, BuiltinListLine* out);
