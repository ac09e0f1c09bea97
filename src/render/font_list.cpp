// Scanning the resources for fonts and looking them up by name.
#include "render/font_list.h"

#include "base/allocator.h"
#include "base/log.h"
#include "base/resources.h"
#include "base/stream.h"
#include "base/strings.h"

namespace {

// Textures go back to the loader first, because font_free_pages drops the block that holds them
// and zeroes the count this loop runs on. Pages at 0 or -1 have no texture to give back. After a
// failed parse the count is already 0 and the loop does nothing.
void release_pages(Font* font, const FontPageLoader& loader) {
    for (int32_t i = 0; i < font->page_count; ++i) {
        if (font->pages[i].loaded == 1) loader.release(loader.user, &font->pages[i]);
        font->pages[i].loaded = 0;
    }
    font_free_pages(font);
}

// FontPage::loaded: 0 not yet asked for, 1 loaded, -1 failed (logged once).
constexpr int32_t PAGE_FAILED = -1;

// Stops at the first page the loader rejects and returns its code; a font with no pages passes.
ErrorCode check_pages(const Font* font, const FontPageLoader& loader) {
    for (int32_t i = 0; i < font->page_count; ++i) TRY(loader.check(loader.user, &font->pages[i]));
    return ERR_OK;
}

// The outputs are written only on success, and the caller then owns the buffer; on a read error it
// is released here.
ErrorCode read_all(Stream* stream, void** data_out, uint64_t* size_out) {
    uint64_t size = 0;
    TRY(stream_size(stream, &size));
    // Tested before allocating, so an oversized resource costs no memory. A file of exactly the
    // limit is still read.
    if (size > FONT_FILE_LIMIT) return ERR_CAPACITY;
    // An empty stream still asks for one byte, so a null answer means the allocation failed and
    // not that the file was empty.
    void* data = heap_allocator()->allocate(nullptr, size ? size : 1);
    if (!data) return ERR_MEMORY;
    ErrorCode e = size ? stream_read(stream, data, size) : ERR_OK;
    if (e > 0) {
        heap_allocator()->release(nullptr, data);
        return e;
    }
    *data_out = data;
    *size_out = size;
    return ERR_OK;
}

}  // namespace

ErrorCode font_read_resource(Font* font, const char* resource) {
    Stream stream;
    TRY(resource_open(&stream, resource));
    void* data = nullptr;
    uint64_t size = 0;
    ErrorCode e = read_all(&stream, &data, &size);
    // Closed before the result is looked at, so both outcomes close the stream.
    stream_close(&stream);
    if (e > 0) return e;
    // The parser copies glyphs and page names into the font, so the buffer can be released
    // straight after, whatever the result.
    e = font_parse(font, data, size);
    heap_allocator()->release(nullptr, data);
    return e;
}

ErrorCode font_list_load(Array<Font>* fonts, const FontPageLoader& loader) {
    const uint64_t names = resource_names_count();
    for (uint64_t i = 0; i < names; ++i) {
        const char* resource = resource_name(i);
        if (!resource || !has_suffix_nocase(resource, ".fnt")) continue;
        if (fonts->push_empty() > 0) {
            log_error("Out of memory");
            return ERR_MEMORY;
        }
        Font* font = &fonts->back();
        *font = Font{};
        // The name can be set before parsing because font_parse resets the line height, pages and
        // glyphs but leaves the name alone.
        font_name_from_resource(font->name, resource);
        ErrorCode e = font_read_resource(font, resource);
        if (e <= 0) e = check_pages(font, loader);
        if (e > 0) {
            // Has to come before the pop, while the font can still be reached to free its pages.
            release_pages(font, loader);
            log_error("Failed to create font: \"%s\"", resource);
            fonts->pop();
        }
    }
    if (fonts->empty()) {
        log_error("No fonts found");
        return ERR_GENERAL;
    }
    return ERR_OK;
}

const FontPage* font_page_ready(const Font& font, int32_t page, const FontPageLoader& loader) {
    if (page < 0 || page >= font.page_count) return nullptr;
    // Constness of the font does not reach through its pages pointer, so the load state can change
    // behind a const Font.
    FontPage* p = &font.pages[page];
    if (p->loaded == 0) {
        const ErrorCode e = loader.load(loader.user, p);
        if (e > 0) {
            log_error("Failed to load font page: \"%s\"", p->file);
            p->texture = Texture{};
        }
        // Recorded for failure too: the next glyph on this page then skips the load and the log
        // line.
        p->loaded = e > 0 ? PAGE_FAILED : 1;
    }
    return p;
}

void font_list_clear(Array<Font>* fonts, const FontPageLoader& loader) {
    for (Font& f : *fonts) release_pages(&f, loader);
    fonts->clear();
}

const Font* font_list_lookup(const Array<Font>& fonts, const char* name) {
    for (const Font* f = fonts.begin(); f != fonts.end(); ++f) {
        if (compare_nocase(f->name, name) == 0) return f;
    }
    return nullptr;
}

const Font& font_list_find(const Array<Font>& fonts, const char* name) {
    if (const Font* f = font_list_lookup(fonts, name)) return *f;
    log_error("Couldn't find font: \"%s\"", name);
    // Static because a reference to it is returned and must outlive the call.
    static const Font kNoFont{};
    return fonts.empty() ? kNoFont : fonts[0];
}
