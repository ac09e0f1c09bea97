// Small packs for the graphics-pack tests, written with the game's own pack
// writer: the 22 pictures every pack needs (the bike parts, exit and killer,
// unlisted) plus whatever a test adds, with one shared palette where index i
// is the colour (i, 255 - i, i / 2).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/builtin_list.h"
#include "render/lgr_write.h"

struct FixturePicture {
    std::string name;
    bool listed = false;
    int32_t kind = PICTURE_KIND_PICTURE;
    int32_t distance = 500;
    int32_t clipping = CLIP_NONE;
    int32_t transparency = TRANSPARENCY_OPAQUE;
    uint32_t width = 2;
    uint32_t height = 2;
    std::vector<uint8_t> indices;  // top row first; empty: all index 7
};

inline void fixture_palette(uint8_t (&palette)[768]) {
    for (int i = 0; i < 256; ++i) {
        palette[i * 3] = uint8_t(i);
        palette[i * 3 + 1] = uint8_t(255 - i);
        palette[i * 3 + 2] = uint8_t(i / 2);
    }
}

inline std::vector<FixturePicture> fixture_parts() {
    std::vector<FixturePicture> parts;
    for (const char* name : kBuiltinPictureNames) {
        FixturePicture p;
        p.name = name;
        parts.push_back(p);
    }
    return parts;
}

// Listed extras first, then the given pictures in order (parts included by the caller).
inline std::vector<uint8_t> fixture_pack(const std::vector<FixturePicture>& pictures) {
    std::vector<std::vector<uint8_t>> indices;
    std::vector<LgrWriteEntry> entries;
    for (const FixturePicture& p : pictures) {
        indices.push_back(p.indices.empty() ? std::vector<uint8_t>(size_t(p.width) * p.height, 7) : p.indices);
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        const FixturePicture& p = pictures[i];
        LgrWriteEntry e;
        std::snprintf(e.name, sizeof e.name, "%s", p.name.c_str());
        e.listed = p.listed;
        e.kind = p.kind;
        e.distance = p.kind == PICTURE_KIND_MASK ? 0 : p.distance;
        e.clipping = p.clipping;
        e.transparency = p.transparency;
        e.indices = indices[i].data();
        e.width = p.width;
        e.height = p.height;
        entries.push_back(e);
    }
    uint8_t palette[768];
    fixture_palette(palette);
    std::vector<uint8_t> out;
    char message[LGR_WRITE_MESSAGE_SIZE];
    if (lgr_write(&out, entries.data(), int32_t(entries.size()), palette, message) > 0) out.clear();
    return out;
}

inline std::vector<uint8_t> fixture_pack_with(std::vector<FixturePicture> extras) {
    std::vector<FixturePicture> all = std::move(extras);
    for (FixturePicture& p : fixture_parts()) all.push_back(p);
    return fixture_pack(all);
}

inline void put_i32_at(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(u >> (8 * i));
}
