/*
 * Fetched text is converted inside the buffer SDL allocated, which the caller gives back through
 * clipboard_release, while stored text goes through a temporary buffer freed before returning.
 */
#include "platform/clipboard.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "base/charset.h"
#include "base/console_out.h"

char* clipboard_get() {
    if (!SDL_HasClipboardText()) return nullptr;
    char* text = SDL_GetClipboardText();
    // SDL hands back an empty string, not null, when fetching fails.
    if (!text || !text[0]) {
        SDL_free(text);
        console_error("Failed to read text from clipboard");
        return nullptr;
    }
    cp1252_from_utf8(text, std::strlen(text) + 1, text);
    return text;
}

void clipboard_release(char* text) { SDL_free(text); }

void clipboard_set(const char* text) {
    // Sized for the worst case, where every byte grows to UTF8_MAX_PER_CP1252 bytes, plus the
    // terminator.
    size_t size = std::strlen(text) * UTF8_MAX_PER_CP1252 + 1;
    char* utf8 = static_cast<char*>(std::malloc(size));
    if (!utf8) {
        console_error("Failed to allocate memory");
        return;
    }
    utf8_from_cp1252(utf8, size, text);
    if (SDL_SetClipboardText(utf8) != 0) console_error("Failed to write text to clipboard");
    std::free(utf8);
}
