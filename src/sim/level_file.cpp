/*
 * Reads level files into a LevelFile, checks that they can be played and computes the CRC that
 * identifies them. level_read clears the level, lets read_body parse the header, polygons, objects
 * and, in version 14, pictures, then runs level_validate and level_compute_identity in that order.
 * Counts are checked against the limits before memory is taken for them, and codes above zero are
 * failures. Each polygon owns its vertex array, which release_polygons must free before the
 * polygon list is dropped. The level_add functions build a level in memory without the limit
 * checks, validation or identity.
 */
#include "sim/level_file.h"

#include <cstdio>
#include <cstring>

#include "base/console_out.h"
#include "base/crc32.h"
#include "base/reader.h"
#include "base/stream.h"
#include "base/strings.h"

namespace {

// A count stored as a double, truncated to an unsigned 64-bit integer. Values
// no unsigned integer can hold (negative, NaN, too large) become the largest
// count, so they fail the limit checks instead of being converted undefined.
uint64_t count_from_double(double d) {
    // Truncation goes toward zero, so -0.5 still counts as 0 while -1.0 fails here; 20.46 becomes
    // 20.
    if (!(d > -1.0)) return UINT64_MAX;  // also NaN
    if (d < 1.0) return 0;
    if (d >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(d);
}

// File coordinates have y growing downward; the record's y grows upward.
FixedVec2 read_position(Reader* r) {
    double x = reader_f64(r);
    double y = reader_f64(r);
    return FixedVec2{fixed_from_double(x), -fixed_from_double(y)};
}

// Clearing the list does not free what its entries own, so the vertex arrays go first. A list that
// was never made is skipped, which lets level_free run on a half-made level.
void release_polygons(LevelFile* level) {
    if (!level->polygons.ready()) return;
    for (LevelPolygon& polygon : level->polygons) polygon.vertices.free();
    level->polygons.clear();
}

ErrorCode read_polygons(LevelFile* level, Reader* r, bool v14) {
    uint64_t count = count_from_double(reader_f64(r));
    if (!reader_ok(*r)) return r->err;
    TRY(level_check_counts(count, 0, 0, 0));
    // Room for them all up front; the array then counts only the polygons
    // that own a vertex array, so release_polygons frees exactly those.
    TRY(level->polygons.resize(count));
    level->polygons.clear();
    // The vertex limit covers the whole level, not one polygon: with 99990 read, a polygon of 20
    // makes 100010 and is refused before its array is made.
    uint64_t vertices_read = 0;
    for (uint64_t i = 0; i < count; ++i) {
        int32_t grass = v14 ? reader_i32(r) : 0;
        // A negative count read as unsigned is simply over the limit.
        uint64_t n = reader_u32(r);
        if (!reader_ok(*r)) return r->err;
        // vertices_read is within the limit and n below 2^32: no overflow.
        TRY(level_check_counts(0, vertices_read + n, 0, 0));
        LevelPolygon made;
        made.grass = grass;
        TRY(made.vertices.init(n));
        if (const ErrorCode e = level->polygons.push(made); e > 0) {  // within the room made above
            made.vertices.free();
            return e;
        }
        // The pushed entry now owns the vertex array, so the early returns below free nothing;
        // level_read does it through release_polygons. `made` must not be freed after this point.
        LevelPolygon* polygon = &level->polygons.back();
        TRY(polygon->vertices.resize(n));
        FixedVec2* v = polygon->vertices.data();
        for (uint64_t k = 0; k < n; ++k) v[k] = read_position(r);
        if (!reader_ok(*r)) return r->err;
        vertices_read += n;
    }
    return ERR_OK;
}

// Objects are kept grouped by (type & 3), highest first: killers, apples,
// flowers, then the start; each group in file order.
ErrorCode insert_object(LevelFile* level, const LevelObject& object) {
    uint64_t slot = level_object_slot(*level, object.type);
    if (slot == level->objects.size()) return level->objects.push(object);
    return level->objects.insert(slot, object);
}

ErrorCode read_objects(LevelFile* level, Reader* r, bool v14, LevelReadFailure* why) {
    uint64_t count = count_from_double(reader_f64(r));
    if (!reader_ok(*r)) return r->err;
    TRY(level_check_counts(0, 0, count, 0));
    for (uint64_t i = 0; i < count; ++i) {
        LevelObject object;
        object.pos = read_position(r);
        int32_t type = reader_i32(r);
        uint32_t gravity = v14 ? reader_u32(r) : 0;
        uint32_t animation = v14 ? reader_u32(r) : 0;
        if (!reader_ok(*r)) return r->err;
        // Checked while still 32 bits wide: after the narrowing below, a type of 257 would pass as
        // 1. Objects of a version 06 file have gravity 0 here.
        if (type < OBJECT_FLOWER || type > OBJECT_START || gravity > GRAVITY_RIGHT) {
            if (why) {
                std::snprintf(why->text, sizeof why->text, "object %llu has type %d and gravity %u",
                              static_cast<unsigned long long>(i + 1), static_cast<int>(type), gravity);
            }
            return ERR_INVALID;
        }
        object.type = static_cast<uint8_t>(type);
        object.gravity = static_cast<uint8_t>(gravity);
        // Taken as unsigned so the frame offset is always 0..9.
        object.animation = static_cast<uint8_t>(animation % 10);
        object.apple_index = 0;
        TRY(insert_object(level, object));
    }
    return ERR_OK;
}

ErrorCode read_pictures(LevelFile* level, Reader* r) {
    uint64_t count = count_from_double(reader_f64(r));
    if (!reader_ok(*r)) return r->err;
    TRY(level_check_counts(0, 0, 0, count));
    TRY(level->pictures.resize(count));
    level->pictures.clear();
    for (uint64_t i = 0; i < count; ++i) {
        LevelPicture p;
        // The three names are fixed-width fields that may be filled with no ending zero, which is
        // why the CRC reads them with a bound.
        reader_bytes(r, p.name, sizeof p.name);
        reader_bytes(r, p.texture, sizeof p.texture);
        reader_bytes(r, p.mask, sizeof p.mask);
        p.pos = read_position(r);
        p.distance = reader_i32(r);
        p.clipping = reader_i32(r);
        if (!reader_ok(*r)) return r->err;
        TRY(level->pictures.push(p));  // within the room made above
    }
    return ERR_OK;
}

// Steps up to validation. Returns the result, and `newer` for a file of the
// reserved newer format, which is left empty.
ErrorCode read_body(LevelFile* level, Reader* r, bool* newer, LevelReadFailure* why) {
    uint8_t magic[3];
    reader_bytes(r, magic, 3);
    if (!reader_ok(*r)) return r->err;
    if (std::memcmp(magic, "VRE", 3) == 0) {
        *newer = true;
        // Success with nothing read: the empty level then fails level_validate for want of a
        // start, and level_read uses the flag to word the reason.
        return ERR_OK;
    }
    if (std::memcmp(magic, "POT", 3) != 0) {
        if (why) std::snprintf(why->text, sizeof why->text, "not a level file");
        return ERR_INVALID;
    }
    uint8_t version[2];
    reader_bytes(r, version, 2);
    if (!reader_ok(*r)) return r->err;
    bool v14 = version[0] == '1' && version[1] == '4';
    bool v06 = version[0] == '0' && version[1] == '6';
    if (!v14 && !v06) {
        if (why) {
            const bool shown = version[0] >= 0x20 && version[0] < 0x7F && version[1] >= 0x20 && version[1] < 0x7F;
            if (shown) {
                std::snprintf(why->text, sizeof why->text, "unknown version \"%c%c\"", version[0], version[1]);
            } else {
                std::snprintf(why->text, sizeof why->text, "unknown version 0x%02X%02X", version[0], version[1]);
            }
        }
        return ERR_INVALID;
    }
    if (v14) {
        reader_skip(r, 2);
        // Version 06 skips its header whole and leaves the id at the 0 set by level_read. Counting
        // from 0, the title starts at byte 43 in version 14 and at byte 41 in version 06.
        level->level_id = reader_u32(r);
        reader_skip(r, 32);
    } else {
        reader_skip(r, 36);
    }
    std::memset(level->title, 0, sizeof level->title);
    std::memset(level->lgr_name, 0, sizeof level->lgr_name);
    std::memset(level->ground_name, 0, sizeof level->ground_name);
    std::memset(level->sky_name, 0, sizeof level->sky_name);
    if (v14) {
        reader_bytes(r, level->title, LEVEL_TITLE_FILE_BYTES);
        reader_bytes(r, level->lgr_name, 16);
        reader_bytes(r, level->ground_name, 10);
        reader_bytes(r, level->sky_name, 10);
    } else {
        reader_bytes(r, level->title, 14);
        reader_skip(r, 45);
    }
    if (!reader_ok(*r)) return r->err;
    TRY(read_polygons(level, r, v14));
    TRY(read_objects(level, r, v14, why));
    if (v14) TRY(read_pictures(level, r));
    return ERR_OK;
}

// Feeds the CRC in batches rather than a call per field.
struct CrcFeed {
    uint32_t crc = 0;
    uint8_t buffer[4096];
    size_t used = 0;

    void flush() {
        crc = crc32_update(crc, buffer, used);
        used = 0;
    }
    // Flushing makes room for one buffer at most, so n must not exceed 4096. With 4090 bytes
    // waiting, a u64 flushes them first and is then stored at 0.
    void bytes(const void* data, size_t n) {
        if (used + n > sizeof buffer) flush();
        std::memcpy(buffer + used, data, n);
        used += n;
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    // Bytes go in lowest first whatever the machine's own order, so a level has the same identity
    // everywhere.
    void u32(uint32_t v) {
        uint8_t b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
        bytes(b, 4);
    }
    void u64(uint64_t v) {
        uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
        bytes(b, 8);
    }
    void fixed(Fixed f) { u64(static_cast<uint64_t>(f.raw)); }
    // Feeds the text up to its first zero, or the full field when there is none; bytes after the
    // zero do not affect the identity.
    void text(const char* s, size_t bound) { bytes(s, strnlen(s, bound)); }
};

}  // namespace

// Overwrites the level without freeing it, so it is for a new or freed one only. When one of the
// three arrays cannot be made, level_free gives back those already made.
ErrorCode level_init(LevelFile* level) {
    *level = LevelFile{};
    ErrorCode e = level->polygons.init(0);
    if (e <= 0) e = level->objects.init(0);
    if (e <= 0) e = level->pictures.init(0);
    if (e > 0) level_free(level);
    return e;
}

void level_free(LevelFile* level) {
    release_polygons(level);
    level->polygons.free();
    level->objects.free();
    level->pictures.free();
    *level = LevelFile{};
}

// Empties the contents but keeps the arrays ready for another load. The title, names, start and
// identity are left alone; level_read resets them itself.
void level_clear(LevelFile* level) {
    release_polygons(level);
    level->objects.clear();
    level->pictures.clear();
}

ErrorCode level_read(LevelFile* level, Stream* stream, LevelReadFailure* why) {
    if (!level->polygons.ready() || !level->objects.ready() || !level->pictures.ready()) {
        level_free(level);
        TRY(level_init(level));
    }
    level_clear(level);
    level->identity = 0;
    level->level_id = 0;
    level->start = FixedVec2{};
    level->apple_count = 0;
    std::memset(level->title, 0, sizeof level->title);
    std::memset(level->lgr_name, 0, sizeof level->lgr_name);
    std::memset(level->ground_name, 0, sizeof level->ground_name);
    std::memset(level->sky_name, 0, sizeof level->sky_name);

    uint8_t window[8192];
    Reader r;
    reader_init_stream(&r, stream, window, sizeof window);
    if (!reader_ok(r)) return r.err;
    bool newer = false;
    ErrorCode e = read_body(level, &r, &newer, why);
    if (e > 0) {
        // A field the file does not have: the reader's own failure.
        if (why && !why->text[0] && e == r.err) {
            std::snprintf(why->text, sizeof why->text, "truncated at byte %llu",
                          static_cast<unsigned long long>(reader_offset(r)));
        }
        // Only the polygons are dropped here; objects or pictures read before the failure stay
        // until the next level_clear or level_free, so the level must not be used after an error.
        release_polygons(level);
        return e;
    }
    // Validation comes before the identity, so an unplayable level keeps identity 0; its contents
    // stay in place.
    e = level_validate(level);
    if (e > 0) {
        if (why && newer) {
            std::snprintf(why->text, sizeof why->text, "a newer level format than this game reads");
        } else if (why) {
            std::snprintf(why->text, sizeof why->text, "it needs one start, a flower and at most %d apples",
                          static_cast<int>(LEVEL_APPLE_LIMIT));
        }
        return e;
    }
    level->identity = level_compute_identity(*level);
    return ERR_OK;
}

ErrorCode level_read_memory(LevelFile* level, const void* data, size_t size) {
    Stream s;
    stream_open_memory(&s, const_cast<void*>(data), size, size, STREAM_READ);
    return level_read(level, &s);
}

// Numbers the apples 0, 1, 2 and so on in list order and takes the start's position, then judges
// the counts. apple_count is set only on success, but start and the apple numbers are written
// either way.
ErrorCode level_validate(LevelFile* level) {
    uint64_t apples = 0;
    for (uint64_t i = 0; i < level->objects.size(); ++i) {
        LevelObject* o = level_object(*level, i);
        if (o->type == OBJECT_START) level->start = o->pos;
        if (o->type == OBJECT_APPLE) o->apple_index = static_cast<uint8_t>(apples++);
    }
    if (!level_tally_playable(level_tally_objects(*level))) return ERR_GENERAL;
    level->apple_count = apples;
    return ERR_OK;
}

// Callers pass 0 for the counts they are not checking. A count equal to its limit passes, and when
// several are over, the first in parameter order is reported.
ErrorCode level_check_counts(uint64_t polygons, uint64_t vertices, uint64_t objects, uint64_t pictures) {
    if (polygons > LEVEL_POLYGON_LIMIT) return ERR_LEVEL_POLYGONS;
    if (vertices > LEVEL_VERTEX_LIMIT) return ERR_LEVEL_VERTICES;
    if (objects > LEVEL_OBJECT_LIMIT) return ERR_LEVEL_OBJECTS;
    if (pictures > LEVEL_PICTURE_LIMIT) return ERR_LEVEL_PICTURES;
    return ERR_OK;
}

// The messages spell the limits out; these keep them true.
static_assert(LEVEL_POLYGON_LIMIT == 100000 && LEVEL_VERTEX_LIMIT == 100000 && LEVEL_OBJECT_LIMIT == 1000 &&
              LEVEL_PICTURE_LIMIT == 100000);

const char* level_limit_message(ErrorCode code) {
    switch (code) {
    case ERR_LEVEL_POLYGONS:
        return "Level exceeds polygon limit (100000)";
    case ERR_LEVEL_VERTICES:
        return "Level exceeds vertex limit (100000)";
    case ERR_LEVEL_OBJECTS:
        return "Level exceeds object limit (1000)";
    case ERR_LEVEL_PICTURES:
        return "Level exceeds picture limit (100000)";
    default:
        return nullptr;
    }
}

LevelObjectTally level_tally_objects(const LevelFile& level) {
    LevelObjectTally tally;
    for (uint64_t i = 0; i < level.objects.size(); ++i) {
        switch (level_object(level, i)->type) {
        case OBJECT_START:
            ++tally.starts;
            break;
        case OBJECT_APPLE:
            ++tally.apples;
            break;
        case OBJECT_FLOWER:
            ++tally.flowers;
            break;
        default:
            break;
        }
    }
    return tally;
}

bool level_tally_playable(const LevelObjectTally& tally) {
    return tally.starts == 1 && tally.flowers != 0 && tally.apples <= LEVEL_APPLE_LIMIT;
}

// The order and width of the fields fed here define the identity that a LevelRef is matched by, so
// changing them gives existing levels a new one. Object order counts too, which makes the grouping
// done by insert_object part of the result. level_id, start and the apple numbers are left out.
uint32_t level_compute_identity(const LevelFile& level) {
    CrcFeed feed;
    feed.text(level.title, sizeof level.title);
    feed.text(level.lgr_name, sizeof level.lgr_name);
    feed.text(level.ground_name, sizeof level.ground_name);
    feed.text(level.sky_name, sizeof level.sky_name);
    for (uint64_t i = 0; i < level.polygons.size(); ++i) {
        const LevelPolygon& p = *level_polygon(level, i);
        feed.u32(static_cast<uint32_t>(p.grass));
        for (uint64_t k = 0; k < p.vertices.size(); ++k) {
            const FixedVec2& v = *polygon_vertex(p, k);
            feed.fixed(v.x);
            feed.fixed(v.y);
        }
    }
    for (uint64_t i = 0; i < level.objects.size(); ++i) {
        const LevelObject& o = *level_object(level, i);
        feed.fixed(o.pos.x);
        feed.fixed(o.pos.y);
        feed.u8(o.type);
        feed.u8(o.gravity);
        feed.u8(o.animation);
    }
    for (uint64_t i = 0; i < level.pictures.size(); ++i) {
        const LevelPicture& p = *level_picture(level, i);
        feed.text(p.name, sizeof p.name);
        feed.text(p.texture, sizeof p.texture);
        feed.text(p.mask, sizeof p.mask);
        feed.fixed(p.pos.x);
        feed.fixed(p.pos.y);
        feed.u32(static_cast<uint32_t>(p.distance));
        feed.u32(static_cast<uint32_t>(p.clipping));
    }
    // Sends the last partial batch; without it the bytes still waiting would be missing from crc.
    feed.flush();
    return feed.crc;
}

// Copies the vertices into an array of the polygon's own, which passes to the level once the push
// succeeds and is freed here if the resize or push fails. level_init blanks the whole level, so
// the title and names are to be set only once the level is ready.
ErrorCode level_add_polygon(LevelFile* level, int32_t grass, const FixedVec2* vertices, size_t count) {
    if (!level->polygons.ready()) TRY(level_init(level));
    LevelPolygon polygon;
    polygon.grass = grass;
    TRY(polygon.vertices.init(count));
    ErrorCode e = polygon.vertices.resize(count);
    if (e <= 0) {
        if (count) std::memcpy(polygon.vertices.data(), vertices, count * sizeof(FixedVec2));
        e = level->polygons.push(polygon);
    }
    if (e > 0) polygon.vertices.free();
    return e;
}

// Appends at the end without grouping by type, unlike insert_object. level_validate must run
// afterwards to set start, apple_count and the apple numbers, and level_compute_identity gives the
// new identity.
ErrorCode level_add_object(LevelFile* level, FixedVec2 pos, uint8_t type, uint8_t gravity, uint8_t animation) {
    if (!level->objects.ready()) TRY(level_init(level));
    LevelObject o;
    o.pos = pos;
    o.type = type;
    o.gravity = gravity;
    o.animation = animation;
    return level->objects.push(o);
}

ErrorCode level_add_picture(LevelFile* level, const LevelPicture& picture) {
    if (!level->pictures.ready()) TRY(level_init(level));
    return level->pictures.push(picture);
}

// Finds the first place whose group is lower, so a new object goes after its equals: with (type &
// 3) values 3, 2, 2, 0, a new 2 lands at slot 3 and a new 0 at the end, slot 4.
uint64_t level_object_slot(const LevelFile& level, uint8_t type) {
    int key = type & 3;
    for (uint64_t i = 0; i < level.objects.size(); ++i) {
        if ((level_object(level, i)->type & 3) < key) return i;
    }
    return level.objects.size();
}

uint64_t level_vertex_count(const LevelFile& level) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < level.polygons.size(); ++i) n += level_polygon(level, i)->vertices.size();
    return n;
}

// Both parts must match: the same name with another identity is a different level. Names compare
// case-sensitively and need no ending zero when they fill the field.
bool level_ref_equal(const LevelRef& a, const LevelRef& b) {
    return std::strncmp(a.name, b.name, LEVEL_NAME_SIZE) == 0 && a.identity == b.identity;
}

LevelRef level_ref_make(const char* name, uint32_t identity) {
    LevelRef ref;
    copy_bounded(ref.name, name);
    ref.identity = identity;
    return ref;
}
