// The list of loaded fonts: every ".fnt" resource, in resource order, parsed
// at start, with its page textures made through a loader table when a glyph
// of the page is first drawn, so the scan runs the same with GL textures in
// the game and with stand-ins in tests. Fonts are rasterised at every
// interface scale and a window uses one scale's few, so loading every page
// at start would upload tens of megabytes nothing draws.
#pragma once
#include "base/array.h"
#include "render/font.h"

struct FontPageLoader {
    void* user;
    // Whether page->file can be loaded (it is there), checked at start so a
    // font without its page images is left out as a whole.
    ErrorCode (*check)(void* user, const FontPage* page);
    // Loads page->file into page->texture (page->loaded is set by the caller).
    ErrorCode (*load)(void* user, FontPage* page);
    void (*release)(void* user, FontPage* page);
};

// Reads a font resource whole and parses it.
[[nodiscard]] ErrorCode font_read_resource(Font* font, const char* resource);
// Appends every font resource that parses and whose pages pass the loader's
// check to `fonts`, no page loaded yet; a font that
// fails is logged and left out. Fails with ERR_GENERAL when no font loaded,
// ERR_MEMORY when the array cannot grow.
[[nodiscard]] ErrorCode font_list_load(Array<Font>* fonts, const FontPageLoader& loader);
// The page ready to draw from: loaded through the loader on first use. A
// page that fails to load is logged once and stays empty (its glyphs are
// not drawn); null for a page index the font does not have.
[[nodiscard]] const FontPage* font_page_ready(const Font& font, int32_t page, const FontPageLoader& loader);
// Releases every font's pages and empties the array (keeping its storage).
void font_list_clear(Array<Font>* fonts, const FontPageLoader& loader);
// The first font named `name` (any case), or null; nothing is logged.
[[nodiscard]] const Font* font_list_lookup(const Array<Font>& fonts, const char* name);
// The first font named `name` (any case); else logs and answers the first
// font, or an empty font when there is none at all.
const Font& font_list_find(const Array<Font>& fonts, const char* name);
