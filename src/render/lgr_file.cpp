/*
 * Turns the bytes of a graphics pack into a table of named RGBA pictures. lgr_parse empties the
 * result and runs parse, which checks the header, makes the table, fills its front slots from the
 * picture list and then decodes the PCX entries into slots matched by name. Conversion to RGBA
 * waits until the entries are decoded, because the shared palette comes from one of them. Short
 * data is noticed through the reader's state, tested after groups of reads, and a failure at any
 * step makes lgr_parse free the half-built table.
 */
#include "render/lgr_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/reader.h"
#include "base/strings.h"
#include "render/pcx.h"

namespace {

void say(LgrParseFailure* why, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say(LgrParseFailure* why, const char* format, ...) {
    if (!why || why->text[0]) return;  // the first reason found stands
    va_list args;
    va_start(args, format);
    // A reason longer than the 96-byte text is cut, still with its terminator.
    std::vsnprintf(why->text, sizeof why->text, format, args);
    va_end(args);
}

// A refusal: the reader's own failure says where the file ended.
ErrorCode refuse(const Reader& r, LgrParseFailure* why, const char* what) {
    // A failed reader overrides what, so a caller that gets here because data ran out can pass an
    // empty text.
    if (!reader_ok(r))
        say(why, "truncated at byte %llu", static_cast<unsigned long long>(reader_offset(r)));
    else
        say(why, "%s", what);
    return ERR_INVALID;
}

// Case is ignored, so an entry stored as QGRASS.PCX still finds "qgrass".
bool same_name(const char* a, const char* b) { return compare_nocase_n(a, b, PICTURE_NAME_SIZE) == 0; }

// The table is made for pcx_count slots at once, so slot addresses never move.
ErrorCode table_make(LgrFile* file, int32_t capacity) {
    // The cast relies on parse having held the count to 22..3500 beforehand.
    file->pictures = new (std::nothrow) LgrPicture[size_t(capacity)];
    if (!file->pictures) return ERR_MEMORY;
    file->capacity = capacity;
    file->count = 0;
    return ERR_OK;
}

// The picture list, checked field by field in file order.
ErrorCode read_list(Reader* r, LgrFile* file, int32_t list_count, LgrParseFailure* why) {
    for (int32_t i = 0; i < list_count; ++i) {
        char raw[LGR_LIST_NAME_BYTES];
        reader_bytes(r, raw, sizeof raw);
        LgrPicture& p = file->pictures[i];
        std::memset(p.name, 0, sizeof p.name);
        // A stored name may use its full ten bytes with no terminator; the zeroed 16-byte field
        // supplies one.
        for (int c = 0; c < LGR_LIST_NAME_BYTES && raw[c]; ++c) p.name[c] = raw[c];
    }
    for (int32_t i = 0; i < list_count; ++i) {
        const int32_t stored = reader_i32(r);
        // Stored 100, 101 and 102 become picture, texture and mask.
        if (stored < LGR_KIND_FILE_BASE + PICTURE_KIND_PICTURE || stored > LGR_KIND_FILE_BASE + PICTURE_KIND_MASK)
            return refuse(*r, why, "a listed picture of an unknown kind");
        file->pictures[i].kind = stored - LGR_KIND_FILE_BASE;
    }
    for (int32_t i = 0; i < list_count; ++i) {
        const int32_t distance = reader_i32(r);
        LgrPicture& p = file->pictures[i];
        // Masks must store distance 0, the others 1 to 999, so the kinds have to be known before
        // this loop runs.
        const bool ok = p.kind == PICTURE_KIND_MASK
                            ? distance == 0
                            : distance >= PICTURE_DISTANCE_MIN && distance <= PICTURE_DISTANCE_MAX;
        if (!ok) return refuse(*r, why, "a listed picture's distance out of range");
        p.distance = distance;
    }
    for (int32_t i = 0; i < list_count; ++i) {
        const int32_t clipping = reader_i32(r);
        if (clipping < CLIP_NONE || clipping > CLIP_SKY) return refuse(*r, why, "a listed picture's clipping unknown");
        file->pictures[i].clipping = clipping;
    }
    for (int32_t i = 0; i < list_count; ++i) {
        int32_t mode = reader_i32(r);
        // Unlike the other fields, an unknown mode is not refused: it falls back to the top-left
        // pixel, as does the old value 12.
        if (mode < TRANSPARENCY_OPAQUE || mode > TRANSPARENCY_TOP_RIGHT || mode == TRANSPARENCY_TOP_LEFT_OLD)
            mode = TRANSPARENCY_TOP_LEFT;
        file->pictures[i].transparency = mode;
    }
    // Every value above read as zero past the end, which the kind check
    // refuses; a list ending inside the last arrays is caught here.
    return reader_ok(*r) ? ERR_OK : refuse(*r, why, "");
}

// The slot a PCX entry goes to: the listed picture of that name, else a new
// slot after the listed ones. Null when the table is full.
LgrPicture* slot_for(LgrFile* file, int32_t list_count, const char* name) {
    // The search stops at the listed pictures, so two entries sharing an unlisted name get a slot
    // each, while entries repeating a listed name share one.
    for (int32_t i = 0; i < list_count; ++i) {
        if (same_name(file->pictures[i].name, name)) return &file->pictures[i];
    }
    // With 30 entries and 8 listed pictures there is room for 22 appended ones. A 23rd unlisted
    // name means that some listed picture cannot have its entry.
    if (file->count >= file->capacity) return nullptr;
    LgrPicture& p = file->pictures[file->count++];
    copy_bounded(p.name, name);
    p.distance = LGR_APPENDED_DISTANCE;
    p.clipping = CLIP_NONE;
    if (same_name(name, "qgrass")) {
        p.kind = PICTURE_KIND_TEXTURE;
        p.transparency = TRANSPARENCY_OPAQUE;
    } else {
        p.kind = PICTURE_KIND_NONE;
        p.transparency = TRANSPARENCY_TOP_LEFT;
    }
    return &p;
}

ErrorCode read_entries(Reader* r, LgrFile* file, int32_t list_count, int32_t pcx_count, LgrParseFailure* why) {
    for (int32_t e = 0; e < pcx_count; ++e) {
        char raw[LGR_PCX_NAME_BYTES];
        reader_bytes(r, raw, sizeof raw);
        // With the last byte forced to zero a name has at most 19 characters; less the four cut
        // below, 15 remain, which fit the 16-byte picture name with its terminator.
        raw[LGR_PCX_NAME_BYTES - 1] = '\0';
        const int32_t length = reader_i32(r);
        if (!reader_ok(*r)) return refuse(*r, why, "");
        // The stored name is a file name; the picture is named without its extension.
        size_t n = std::strlen(raw);
        // The last four characters go, whatever they are: "q1bike.pcx" becomes "q1bike".
        if (n < 4) return refuse(*r, why, "a picture entry without a file name");
        raw[n - 4] = '\0';
        // The length is held to its range but not passed on: pcx_decode works straight from the
        // reader, so the next entry starts wherever decoding leaves it.
        if (length < 1 || length > LGR_PCX_LENGTH_MAX) {
            say(why, "picture \"%s\" has an impossible length (%d)", raw, int(length));
            return ERR_INVALID;
        }

        LgrPicture* p = slot_for(file, list_count, raw);
        if (!p) return refuse(*r, why, "more pictures than the file counts");
        const ErrorCode err = pcx_decode(r, &p->image);
        // The order matters because say keeps the first reason: lack of memory, then truncation,
        // then a bad image. Other decoder errors are returned as ERR_INVALID.
        if (err == ERR_MEMORY) say(why, "out of memory");
        if (err > 0 && !reader_ok(*r)) (void)refuse(*r, why, "");
        if (err > 0) say(why, "picture \"%s\" is not a readable PCX image", raw);
        if (err > 0) return err == ERR_MEMORY ? ERR_MEMORY : ERR_INVALID;
    }
    return ERR_OK;
}

ErrorCode parse(LgrFile* file, const uint8_t* data, size_t size, LgrParseFailure* why) {
    Reader reader;
    Reader* r = &reader;
    reader_init_memory(r, data, size);
    char magic[sizeof LGR_MAGIC];
    reader_bytes(r, magic, sizeof magic);
    if (!reader_ok(*r) || std::memcmp(magic, LGR_MAGIC, sizeof magic) != 0)
        return refuse(*r, why, "not a graphics pack file (no \"LGR12\" at its start)");
    const int32_t pcx_count = reader_i32(r);
    if (!reader_ok(*r)) return refuse(*r, why, "");
    if (pcx_count < LGR_PCX_MIN || pcx_count > LGR_PCX_MAX) {
        say(why, "%d pictures (a pack has %d to %d)", int(pcx_count), int(LGR_PCX_MIN), int(LGR_PCX_MAX));
        return ERR_INVALID;
    }
    const int32_t version = reader_i32(r);
    if (!reader_ok(*r)) return refuse(*r, why, "");
    if (version != LGR_LIST_VERSION) {
        say(why, "unknown list version %d (this game reads %d)", int(version), int(LGR_LIST_VERSION));
        return ERR_INVALID;
    }
    const int32_t list_count = reader_i32(r);
    if (!reader_ok(*r)) return refuse(*r, why, "");
    // At least 22 entries must be left for unlisted pictures, so 30 entries allow at most 8 listed
    // ones. The limit of 999 is tested first, which keeps the sum from overflowing.
    if (list_count < 0 || list_count > LGR_LIST_MAX || list_count + LGR_PCX_MIN > pcx_count) {
        say(why, "%d listed pictures for %d in the file", int(list_count), int(pcx_count));
        return ERR_INVALID;
    }

    if (table_make(file, pcx_count) > 0) {
        say(why, "out of memory");
        return ERR_MEMORY;
    }
    // The listed pictures take slots 0 to list_count - 1 now, so slot_for appends after them.
    file->count = list_count;
    TRY(read_list(r, file, list_count, why));
    TRY(read_entries(r, file, list_count, pcx_count, why));
    if (file->count == 0) return refuse(*r, why, "no pictures");

    // A texture stays opaque even if the list gives it another mode; this must come before the
    // conversion, which reads the mode.
    for (int32_t i = 0; i < file->count; ++i) {
        if (file->pictures[i].kind == PICTURE_KIND_TEXTURE) file->pictures[i].transparency = TRANSPARENCY_OPAQUE;
    }

    // One palette for the whole pack: the first bike's, whatever the others carry.
    const LgrPicture* palette_owner = nullptr;
    for (int32_t i = 0; i < file->count && !palette_owner; ++i) {
        if (same_name(file->pictures[i].name, "q1bike")) palette_owner = &file->pictures[i];
    }
    if (!palette_owner) return refuse(*r, why, "no q1bike picture");
    // A listed picture that no entry filled has no image at all.
    for (int32_t i = 0; i < file->count; ++i) {
        // This check covers the palette owner too, so it has to come before its palette is copied.
        if (file->pictures[i].image.type != PACK_IMAGE_INDEXED8) {
            say(why, "listed picture \"%s\" has no image", file->pictures[i].name);
            return ERR_UNSUPPORTED;
        }
    }
    // Read the palette out before any picture (the owner included) turns into RGBA.
    uint8_t palette[PCX_PALETTE_SIZE];
    std::memcpy(palette, palette_owner->image.palette.get(), sizeof palette);
    for (int32_t i = 0; i < file->count; ++i) {
        LgrPicture& p = file->pictures[i];
        PackImage rgba;
        // The transparent index is taken from the indexed pixels, so it must be found before the
        // picture is replaced. The result is built apart because the source is read throughout.
        TRY(lgr_indexed_to_rgba(&rgba, p.image, palette, lgr_transparent_index(p.transparency, p.image)));
        p.image = std::move(rgba);
    }

    // Bytes after the marker are not looked at.
    if (reader_u32(r) != LGR_END_MARKER || !reader_ok(*r)) return refuse(*r, why, "no end marker");
    return ERR_OK;
}

}  // namespace

int lgr_transparent_index(int32_t mode, const PackImage& indexed) {
    const uint8_t* px = indexed.pixels.get();
    if (!px || indexed.width == 0 || indexed.height == 0) return -1;
    // Indexed rows run top first, one byte per pixel: in a 4 by 3 image the top-left, top-right
    // and bottom-right pixels are at 0, 3 and 11. The -1 for opaque matches no byte value.
    switch (mode) {
    case TRANSPARENCY_INDEX0: return 0;
    case TRANSPARENCY_TOP_LEFT_OLD:
    case TRANSPARENCY_TOP_LEFT: return px[0];
    case TRANSPARENCY_BOTTOM_RIGHT: return px[indexed.pixel_bytes - 1];
    case TRANSPARENCY_TOP_RIGHT: return px[indexed.width - 1];
    default: return -1;
    }
}

ErrorCode lgr_indexed_to_rgba(PackImage* rgba, const PackImage& indexed, const uint8_t* palette,
                              int transparent_index) {
    // The target is emptied first, so it must not be the source image, and it stays empty on
    // failure.
    pack_image_free(rgba);
    if (indexed.type != PACK_IMAGE_INDEXED8) return ERR_UNSUPPORTED;
    const uint64_t w = indexed.width, h = indexed.height;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[w * h * 4]);
    if (!pixels) return ERR_MEMORY;
    for (uint64_t y = 0; y < h; ++y) {
        // For a height of 3, output row 0 reads source row 2.
        const uint8_t* src = indexed.pixels.get() + (h - 1 - y) * w;
        uint8_t* dst = pixels.get() + y * w * 4;
        for (uint64_t x = 0; x < w; ++x, dst += 4) {
            const int index = src[x];
            if (index == transparent_index) {
                dst[0] = dst[1] = dst[2] = dst[3] = 0;
            } else {
                // An index can reach 255, so the palette must hold 256 triples.
                std::memcpy(dst, palette + index * 3, 3);
                dst[3] = 255;
            }
        }
    }
    rgba->pixels = std::move(pixels);
    rgba->pixel_bytes = w * h * 4;
    rgba->width = indexed.width;
    rgba->height = indexed.height;
    rgba->type = PACK_IMAGE_RGBA;
    return ERR_OK;
}

ErrorCode lgr_parse(LgrFile* file, const uint8_t* data, size_t size, LgrParseFailure* why) {
    // The file must be initialised, since its old table is freed here.
    lgr_free(file);
    // An old text left here would make say drop the new reason.
    if (why) why->text[0] = '\0';
    const ErrorCode err = parse(file, data, size, why);
    if (err > 0) lgr_free(file);
    return err;
}

void lgr_free(LgrFile* file) {
    // Destroying the slots releases their images; the reset lets a second call do nothing.
    delete[] file->pictures;
    *file = LgrFile{};
}
