/*
 * Turns the text of a picture list into records in two steps: the text is cut into lines inside
 * the caller's own buffer, then one line at a time is parsed into name, kind, distance and
 * clipping. The collected lines are pointers into that buffer, so it has to outlive them.
 */
#include "render/builtin_list.h"

#include <cstdio>
#include <cstring>

#include "base/strings.h"

const char* const kBuiltinPictureNames[BUILTIN_NAME_COUNT] = {
    "q1bike", "q1body", "q1forarm", "q1head", "q1leg",   "q1susp1", "q1susp2", "q1thigh",
    "q1up_arm", "q1wheel", "q2bike", "q2body", "q2forarm", "q2head", "q2leg",   "q2susp1",
    "q2susp2", "q2thigh", "q2up_arm", "q2wheel", "qexit", "qkiller",
};

ErrorCode builtin_list_lines(char* text, size_t size, Array<char*>* lines) {
    char* const text_end = text + size;
    for (char* line = text; line < text_end;) {
        char* stop = static_cast<char*>(std::memchr(line, '\n', size_t(text_end - line)));
        // A last line without a newline ends at text_end, so the terminator is written to
        // text[size]; the buffer needs that extra byte.
        if (!stop) stop = text_end;
        *stop = '\0';
        // Closing the gaps in place works because out never gets ahead of c.
        char* out = line;
        for (const char* c = line; c < stop; ++c) {
            if (*c != '\r') *out++ = *c;
        }
        *out = '\0';
        if (line[std::strspn(line, " \t")] != '\0') TRY(lines->push(line));
        line = stop + 1;
    }
    return ERR_OK;
}

ErrorCode builtin_list_parse_line(const char* line, BuiltinListLine* out) {
    char name[64];
    char kind[64];
    int distance = 0;
    char clip = 0;
    // The space before %c skips blanks, so clip gets the letter itself.
    const int fields = std::sscanf(line, "%63s %63s %d %c", name, kind, &distance, &clip);
    if (fields < 2) return ERR_INVALID;
    *out = BuiltinListLine{};
    copy_bounded(out->name, name);
    // Anything after the kind is ignored here: "x mask 300 S" still gets distance 500 and no
    // clipping.
    if (compare_nocase(kind, "mask") == 0) {
        out->kind = PICTURE_KIND_MASK;
        out->distance = BUILTIN_MASK_DISTANCE;
        out->clipping = CLIP_NONE;
        return ERR_OK;
    }
    if (compare_nocase(kind, "pict") == 0) {
        out->kind = PICTURE_KIND_PICTURE;
    } else if (compare_nocase(kind, "text") == 0) {
        out->kind = PICTURE_KIND_TEXTURE;
    } else {
        return ERR_INVALID;
    }
    // Pictures and textures need their distance and clipping: without them a
    // picture would have no place among the layers.
    if (fields < 4) return ERR_INVALID;
    out->distance = distance;
    switch (clip) {
    case 'U': case 'u': out->clipping = CLIP_NONE; break;
    case 'G': case 'g': out->clipping = CLIP_GROUND; break;
    case 'S': case 's': out->clipping = CLIP_SKY; break;
    default: return ERR_INVALID;
    }
    return ERR_OK;
}
