/*
 * Builds the pack in memory in one forward pass, after check has gone over all the entries, so a
 * refused value leaves `out` untouched. The header comes first, then the list as one array per
 * field, then the PCX entries. An entry's length is not known until its picture is encoded, so a
 * zero is written in its place and patched afterwards.
 */
#include "render/lgr_write.h"

#include <cstdio>
#include <cstring>

#include "base/strings.h"
#include "render/pcx.h"

namespace {

// Shifting an unsigned copy gives little-endian bytes on any host: 1002 (0x3EA) is stored as EA 03
// 00 00.
void put_i32(std::vector<uint8_t>* out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Takes an offset, not a pointer, because the vector may have moved its storage as it grew. The
// four bytes at `at` must already exist.
void patch_i32(std::vector<uint8_t>* out, size_t at, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// The loader's checks, with a reason a person can act on.
bool check(const LgrWriteEntry* entries, int32_t count, char (&message)[LGR_WRITE_MESSAGE_SIZE]) {
    int32_t listed = 0;
    bool has_bike = false;
    for (int32_t i = 0; i < count; ++i) {
        const LgrWriteEntry& e = entries[i];
        const size_t length = std::strlen(e.name);
        if (length == 0) {
            std::snprintf(message, sizeof message, "picture %d has no name", int(i + 1));
            return false;
        }
        // A listed name may fill its 10-byte field with no terminator. An unlisted one needs room
        // in 20 bytes for ".pcx" and the terminator, which leaves 15.
        const size_t limit = e.listed ? LGR_LIST_NAME_BYTES : LGR_PCX_NAME_BYTES - 5;
        if (length > limit) {
            std::snprintf(message, sizeof message, "%s: name longer than %zu characters", e.name, limit);
            return false;
        }
        if (e.width < 1 || e.width > 65535 || e.height < 1 || e.height > 65535 || !e.indices) {
            std::snprintf(message, sizeof message, "%s: size %ux%u out of range", e.name, e.width, e.height);
            return false;
        }
        // Case does not matter here, as in the loader, and the bike may be listed or unlisted.
        if (compare_nocase(e.name, "q1bike") == 0) has_bike = true;
        // The checks below cover fields that are written for listed entries only, so an unlisted
        // entry may hold anything in them.
        if (!e.listed) continue;
        ++listed;
        if (e.kind < PICTURE_KIND_PICTURE || e.kind > PICTURE_KIND_MASK) {
            std::snprintf(message, sizeof message, "%s: bad kind", e.name);
            return false;
        }
        const bool distance_ok = e.kind == PICTURE_KIND_MASK
                                     ? e.distance == 0
                                     : e.distance >= PICTURE_DISTANCE_MIN && e.distance <= PICTURE_DISTANCE_MAX;
        if (!distance_ok) {
            std::snprintf(message, sizeof message, "%s: distance %d out of range (%s)", e.name, int(e.distance),
                          e.kind == PICTURE_KIND_MASK ? "masks take 0" : "1 to 999");
            return false;
        }
        if (e.clipping < CLIP_NONE || e.clipping > CLIP_SKY) {
            std::snprintf(message, sizeof message, "%s: bad clipping", e.name);
            return false;
        }
        // 12 passes here although the loader turns it into 14 when it reads the pack back.
        if (e.transparency < TRANSPARENCY_OPAQUE || e.transparency > TRANSPARENCY_TOP_RIGHT) {
            std::snprintf(message, sizeof message, "%s: transparency %d not 10 to 15", e.name, int(e.transparency));
            return false;
        }
    }
    // The totals are tested after the loop, so a fault in a single picture is reported before a
    // wrong count.
    if (count < LGR_PCX_MIN || count > LGR_PCX_MAX) {
        std::snprintf(message, sizeof message, "a pack holds %d to %d pictures, not %d", int(LGR_PCX_MIN),
                      int(LGR_PCX_MAX), int(count));
        return false;
    }
    if (listed > LGR_LIST_MAX || listed + LGR_PCX_MIN > count) {
        std::snprintf(message, sizeof message,
                      "%d listed pictures: at most %d, with at least %d unlisted ones beside them", int(listed),
                      int(LGR_LIST_MAX), int(LGR_PCX_MIN));
        return false;
    }
    if (!has_bike) {
        std::snprintf(message, sizeof message, "no picture \"q1bike\" (it carries the pack's palette)");
        return false;
    }
    return true;
}

}  // namespace

ErrorCode lgr_write(std::vector<uint8_t>* out, const LgrWriteEntry* entries, int32_t count,
                    const uint8_t* palette, char (&message)[LGR_WRITE_MESSAGE_SIZE]) {
    message[0] = '\0';
    if (!check(entries, count, message)) return ERR_INVALID;
    int32_t listed = 0;
    for (int32_t i = 0; i < count; ++i) listed += entries[i].listed ? 1 : 0;

    out->insert(out->end(), LGR_MAGIC, LGR_MAGIC + sizeof LGR_MAGIC);
    put_i32(out, count);
    put_i32(out, LGR_LIST_VERSION);
    put_i32(out, listed);
    for (int32_t i = 0; i < count; ++i) {
        if (!entries[i].listed) continue;
        char name[LGR_LIST_NAME_BYTES] = {};
        // check has limited the name to the 10 bytes of the field; a shorter one keeps its zero
        // padding.
        std::memcpy(name, entries[i].name, std::strlen(entries[i].name));
        out->insert(out->end(), name, name + sizeof name);
    }
    // Each pass skips the unlisted entries in the same order as the name loop, so the nth value of
    // every array belongs to the nth name.
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].listed) put_i32(out, entries[i].kind + LGR_KIND_FILE_BASE);
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].listed) put_i32(out, entries[i].distance);
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].listed) put_i32(out, entries[i].clipping);
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].listed) put_i32(out, entries[i].transparency);

    for (int32_t i = 0; i < count; ++i) {
        const LgrWriteEntry& e = entries[i];
        char name[LGR_PCX_NAME_BYTES] = {};
        // A 15-character name plus ".pcx" and the terminator takes exactly the 20 bytes.
        std::snprintf(name, sizeof name, "%s.pcx", e.name);
        out->insert(out->end(), name, name + sizeof name);
        const size_t length_at = out->size();
        put_i32(out, 0);
        const size_t start = out->size();
        pcx_encode(out, e.indices, e.width, e.height, palette);
        const size_t length = out->size() - start;
        // This size shows only after encoding, so on this error `out` already holds part of a pack
        // and the caller has to discard it.
        if (length > size_t(LGR_PCX_LENGTH_MAX)) {
            std::snprintf(message, sizeof message, "%s: %zu bytes of PCX data, more than a pack entry holds",
                          e.name, length);
            return ERR_INVALID;
        }
        patch_i32(out, length_at, int32_t(length));
    }
    put_i32(out, int32_t(LGR_END_MARKER));
    return ERR_OK;
}
