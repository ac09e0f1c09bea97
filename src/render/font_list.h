// The list of loaded fonts: every ".fnt" resource, in resource order, parsed
// and given its page textures through a loader table, so the scan runs the
// same with GL textures in the game and with stand-ins in tests.
#pragma once
#include "base/dynarray.h"
#include "render/font.h"

struct FontPageLoader {
    void* user;
    // Loads page->file into page->texture (page->loaded is set by the caller).
    ErrorCode (*load)(void* user, FontPage* page);
    void (*release)(void* user, FontPage* page);
};

// Reads a font resource whole and parses it.
ErrorCode font_read_resource(Font* font, const char* resource);
// Appends every font resource that parses and whose pages load to `fonts`
// (a DynArray of Font); a font that fails is logged and left out. Fails with 1
// when no font loaded, ERR_MEMORY when the array cannot grow.
ErrorCode font_list_load(DynArray* fonts, const FontPageLoader& loader);
// Releases every font's pages and empties the array (keeping its storage).
void font_list_clear(DynArray* fonts, const FontPageLoader& loader);
// The first font named `name` (any case); else logs and answers the first
// font, or an empty font when there is none at all.
// The first font named `name` (any case), or null; nothing is logged.
const Font* font_list_lookup(const DynArray& fonts, const char* name);
const Font& font_list_find(const DynArray& fonts, const char* name);
