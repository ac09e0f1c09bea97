// Reading BMFont binary files. Every block is read through its own bounded
// reader over exactly its declared size, so a block that lies about its
// contents can neither run into the next block nor past the end of the file.
#include <cstring>
#include <new>

#include "base/allocator.h"
#include "base/files.h"
#include "base/reader.h"
#include "base/strings.h"
#include "render/font.h"

namespace {

enum : uint8_t {
    BLOCK_INFO = 1,
    BLOCK_COMMON = 2,
    BLOCK_PAGES = 3,
    BLOCK_CHARS = 4,
    BLOCK_KERNING = 5,
};
constexpr size_t CHAR_RECORD_SIZE = 20;
constexpr size_t COMMON_SIZE = 15;

// Unicode code points of the bytes 0x80-0x9F; 0 where the code page assigns none.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       //
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

int32_t sign16(uint16_t v) { return static_cast<int16_t>(v); }

// A NUL-terminated string inside a block, kept to size - 1 characters. A
// string that runs to the end of the block without its terminator is damage.
bool read_cstring(Reader* r, char* out, size_t size) {
    size_t n = 0;
    for (;;) {
        uint8_t c = reader_u8(r);
        if (!reader_ok(*r)) return false;
        if (c == 0) break;
        if (n + 1 < size) out[n++] = static_cast<char>(c);
    }
    if (size) out[n] = '\0';
    return true;
}

// `names_left` is what the file holds after this block: every page needs at
// least its name's terminator there, which also bounds the page array by
// the size of the file.
ErrorCode read_common(Font* font, Reader* r, size_t names_left) {
    font->line_height = reader_u16(r);
    reader_u16(r);  // base
    reader_u16(r);  // scale width
    reader_u16(r);  // scale height
    uint16_t pages = reader_u16(r);
    reader_skip(r, 5);  // bit field, four channel bytes
    if (!reader_ok(*r)) return r->err;
    if (pages > names_left) return ERR_INVALID;
    font_free_pages(font);
    if (pages) {
        void* block = heap_allocator()->allocate_zeroed(nullptr, sizeof(FontPage) * pages);
        if (!block) return ERR_MEMORY;
        font->pages = static_cast<FontPage*>(block);
        for (uint16_t i = 0; i < pages; ++i) new (&font->pages[i]) FontPage{};
    }
    font->page_count = pages;
    return ERR_OK;
}

ErrorCode read_pages(Font* font, Reader* r, bool have_common) {
    // The page names only mean something once the common block said how
    // many pages there are.
    if (!have_common) return ERR_INVALID;
    for (int32_t i = 0; i < font->page_count; ++i) {
        if (!read_cstring(r, font->pages[i].file, sizeof font->pages[i].file)) return ERR_INVALID;
    }
    return ERR_OK;
}

ErrorCode read_chars(Font* font, Reader* r, size_t size) {
    for (size_t n = size / CHAR_RECORD_SIZE; n > 0; --n) {
        uint32_t id = reader_u32(r);
        Glyph g;
        g.present = 1;
        g.x = sign16(reader_u16(r));
        g.y = sign16(reader_u16(r));
        g.width = sign16(reader_u16(r));
        g.height = sign16(reader_u16(r));
        g.xoffset = sign16(reader_u16(r));
        g.yoffset = sign16(reader_u16(r));
        g.xadvance = reader_u16(r);
        g.page = reader_u8(r);
        reader_u8(r);  // channel
        if (!reader_ok(*r)) return r->err;
        uint8_t byte = font_byte_of_unicode(id);
        if (byte == 0) continue;
        if (byte < FONT_FIRST_BYTE) return ERR_UNSUPPORTED;
        font->glyphs[byte - FONT_FIRST_BYTE] = g;
    }
    return ERR_OK;
}

ErrorCode read_blocks(Font* font, Reader* file) {
    uint8_t magic[4];
    reader_bytes(file, magic, sizeof magic);
    if (!reader_ok(*file)) return file->err;
    if (std::memcmp(magic, "BMF", 3) != 0 || magic[3] != 3) return ERR_INVALID;

    bool have_common = false;
    while (file->cur != file->end) {
        uint8_t type = reader_u8(file);
        uint32_t size = reader_u32(file);
        if (!reader_ok(*file)) return file->err;
        if (type < BLOCK_INFO || type > BLOCK_KERNING) return ERR_INVALID;
        if (!reader_has(file, size)) return file->err;
        Reader block;
        reader_init_memory(&block, file->cur, size);
        reader_skip(file, size);

        ErrorCode e = ERR_OK;
        switch (type) {
            case BLOCK_COMMON:
                if (size < COMMON_SIZE) return ERR_INVALID;
                e = read_common(font, &block, static_cast<size_t>(file->end - file->cur));
                have_common = true;
                break;
            case BLOCK_PAGES: e = read_pages(font, &block, have_common); break;
            case BLOCK_CHARS: e = read_chars(font, &block, size); break;
            default: break;  // info and kerning pairs are not used
        }
        if (e > 0) return e;
    }
    // A glyph on a page the font does not have would be drawn from nothing.
    for (const Glyph& g : font->glyphs) {
        if (g.present && g.page >= font->page_count) return ERR_INVALID;
    }
    return ERR_OK;
}

}  // namespace

uint8_t font_byte_of_unicode(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
    if (cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D) return static_cast<uint8_t>(cp);
    if (cp < 0x100) return 0;
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == cp) return static_cast<uint8_t>(0x80 + i);
    }
    return 0;
}

uint32_t font_unicode_of_byte(uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
    return byte;
}

ErrorCode font_parse(Font* font, const void* data, size_t size) {
    font->line_height = 0;
    font_free_pages(font);
    for (Glyph& g : font->glyphs) g = Glyph{};
    Reader r;
    reader_init_memory(&r, data, size);
    ErrorCode e = read_blocks(font, &r);
    if (e > 0) font_free_pages(font);
    return e;
}

void font_free_pages(Font* font) {
    if (font->pages) heap_allocator()->release(nullptr, font->pages);
    font->pages = nullptr;
    font->page_count = 0;
}

void font_name_from_resource(char (&name)[FONT_NAME_SIZE], const char* resource) {
    char buffer[256];
    copy_bounded(buffer, resource);
    path_cut_extension(buffer);
    copy_bounded(name, buffer);
}
