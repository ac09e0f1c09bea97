#include "base/charset.h"

namespace {

// Code points of the bytes 0x80-0x9F, where the code page departs from
// Latin-1 (0xA0-0xFF are the same code points as the bytes).
constexpr uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool is_continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Decodes one sequence at s. Returns the bytes it covers (1 for a malformed
// lead byte, so the caller replaces it and resynchronises on the next byte)
// and the code point, or -1 when malformed.
size_t decode(const uint8_t* s, int64_t* codepoint) {
    uint8_t lead = s[0];
    if (lead < 0x80) {
        *codepoint = lead;
        return 1;
    }
    size_t length;
    uint32_t value;
    uint32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    } else {
        *codepoint = -1;
        return 1;
    }
    for (size_t i = 1; i < length; ++i) {
        // Stops at the terminator too: it is not a continuation byte.
        if (!is_continuation(s[i])) {
            *codepoint = -1;
            return i;
        }
        value = (value << 6) | (s[i] & 0x3Fu);
    }
    bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    *codepoint = (value < minimum || value > 0x10FFFF || surrogate) ? -1 : int64_t(value);
    return length;
}

}  // namespace

uint32_t cp1252_to_codepoint(uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

int cp1252_from_codepoint(uint32_t codepoint) {
    if (codepoint < 0x80 || (codepoint >= 0xA0 && codepoint <= 0xFF)) return int(codepoint);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == codepoint) return 0x80 + i;
    }
    return -1;
}

size_t utf8_from_codepoint(uint32_t cp, char out[UTF8_MAX_PER_CP1252]) {
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
}

size_t cp1252_from_utf8(char* out, size_t size, const char* utf8) {
    if (size == 0) return 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(utf8);
    size_t n = 0;
    // Reading stays ahead of writing (every sequence is at least one byte and
    // yields one), so converting in place is safe.
    while (*s && n + 1 < size) {
        int64_t codepoint;
        size_t used = decode(s, &codepoint);
        int byte = codepoint < 0 ? -1 : cp1252_from_codepoint(uint32_t(codepoint));
        out[n++] = byte < 0 ? '?' : char(byte);
        s += used;
    }
    out[n] = '\0';
    return n;
}

bool utf8_is_valid(const char* text) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    while (*s) {
        int64_t codepoint;
        s += decode(s, &codepoint);
        if (codepoint < 0) return false;
    }
    return true;
}

size_t utf8_from_cp1252(char* out, size_t size, const char* text) {
    if (size == 0) return 0;
    size_t n = 0;
    for (const uint8_t* s = reinterpret_cast<const uint8_t*>(text); *s; ++s) {
        char sequence[UTF8_MAX_PER_CP1252];
        size_t length = utf8_from_codepoint(cp1252_to_codepoint(*s), sequence);
        if (n + length + 1 > size) break;
        for (size_t i = 0; i < length; ++i) out[n++] = sequence[i];
    }
    out[n] = '\0';
    return n;
}
