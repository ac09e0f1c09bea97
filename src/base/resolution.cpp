/*
 * Turns text into a width and height and settles which size a fullscreen window takes, keeping no
 * state between calls.
 */
#include "base/resolution.h"

#include <cctype>
#include <climits>
#include <cstdlib>

bool scan_decimal_int(const char** cursor, int* out) {
    const char* s = *cursor;
    while (std::isspace(static_cast<unsigned char>(*s))) s++;
    const char* digits = (*s == '+' || *s == '-') ? s + 1 : s;
    // strtol also returns 0 when it finds no digits, so this test tells a missing number from a
    // real zero.
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
    char* end = nullptr;
    long value = std::strtol(s, &end, 10);
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    *out = int(value);
    *cursor = end;
    return true;
}

bool parse_resolution(const char* text, int* width, int* height) {
    const char* s = text;
    int w = 0;
    int h = 0;
    // The 'x' must directly follow the first number: "800x 600" parses, "800 x600" does not.
    if (!scan_decimal_int(&s, &w) || *s != 'x') return false;
    s++;
    if (!scan_decimal_int(&s, &h)) return false;
    *width = w;
    *height = h;
    return true;
}

DisplaySize fullscreen_size(DisplaySize asked, std::span<const DisplaySize> modes, DisplaySize current) {
    if (asked.width <= 0 || asked.height <= 0) return current;
    for (const DisplaySize& mode : modes)
        if (mode == asked) return asked;
    return current;
}
