// Bounded string helpers. Case folding is ASCII only on purpose: text is
// single-byte Windows-1252 and comparisons must not depend on the C locale.
#include "base/strings.h"

#include <cstring>

namespace {

// Goes through unsigned char so that bytes from 0x80 up order after ASCII whether or not plain
// char is signed.
inline unsigned char lower(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// A null table allows everything; otherwise it needs 256 entries, one for each byte value.
inline bool allowed_char(const uint8_t* allowed, char c) {
    return !allowed || allowed[static_cast<unsigned char>(c)] != 0;
}

// Copies allowed characters of source to destination while room remains.
char* copy_filtered(char* destination, const char* source, size_t size, const uint8_t* allowed) {
    char* out = destination;
    // Keeps one byte for the terminator, so size must be at least 1, which the callers ensure.
    // Dropped characters use no room: with size 3 and '-' disallowed, "a-b-c" becomes "ab".
    char* const last = destination + size - 1;
    for (; *source && out < last; ++source) {
        if (allowed_char(allowed, *source)) *out++ = *source;
    }
    *out = '\0';
    // Points at the terminator, so the caller can get the length or go on writing from there.
    return out;
}

// Terminator of destination within size bytes, or null when there is none.
char* find_end(char* destination, size_t size) {
    return static_cast<char*>(std::memchr(destination, '\0', size));
}

// size is the whole buffer, not the room left. With size 8 and "abc" inside, copy_filtered gets 5
// bytes, enough for 4 more characters.
char* append_filtered(char* destination, const char* source, size_t size, const uint8_t* allowed) {
    if (size == 0) return destination;
    char* end = find_end(destination, size);
    // With no terminator there is no place to append, so the text is cut at the last byte and
    // source is ignored.
    if (!end) {
        destination[size - 1] = '\0';
        return destination + size - 1;
    }
    return copy_filtered(end, source, size - static_cast<size_t>(end - destination), allowed);
}

}  // namespace

char* copy_bounded(char* destination, const char* source, size_t size) {
    if (size == 0) return destination;
    return copy_filtered(destination, source, size, nullptr);
}

char* append_bounded(char* destination, const char* source, size_t size) {
    return append_filtered(destination, source, size, nullptr);
}

// No size is checked: destination needs room for end - source characters plus the terminator.
char* copy_until(char* destination, const char* source, const char* end) {
    char* out = destination;
    while (source < end && *source) *out++ = *source++;
    *out = '\0';
    return out;
}

char* copy_allowed(char* destination, const char* source, size_t size, const uint8_t* allowed) {
    if (size == 0) return destination;
    return copy_filtered(destination, source, size, allowed);
}

char* append_allowed(char* destination, const char* source, size_t size, const uint8_t* allowed) {
    return append_filtered(destination, source, size, allowed);
}

// Clears what an earlier, longer text left behind the terminator. A buffer without a terminator is
// left unchanged.
void zero_tail(char* buffer, size_t size) {
    char* end = find_end(buffer, size);
    if (!end) return;
    const size_t used = static_cast<size_t>(end - buffer);
    std::memset(end, 0, size - used);
}

int compare_nocase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int d = lower(*a) - lower(*b);
        // When d is 0 and a has ended, b has ended too, so neither string is read past its
        // terminator.
        if (d != 0 || *a == '\0') return d;
    }
}

// At most n characters count, so n of 0 makes any two strings equal.
int compare_nocase_n(const char* a, const char* b, size_t n) {
    for (; n > 0; --n, ++a, ++b) {
        const int d = lower(*a) - lower(*b);
        if (d != 0 || *a == '\0') return d;
    }
    return 0;
}

bool has_prefix(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool has_prefix_nocase(const char* s, const char* prefix) {
    // If s is shorter than prefix, its terminator differs from the prefix character there and the
    // comparison stops.
    return compare_nocase_n(s, prefix, std::strlen(prefix)) == 0;
}

bool has_suffix(const char* s, const char* suffix) {
    const size_t n = std::strlen(s), k = std::strlen(suffix);
    // The length test must come first, or s + n - k would point before the start of s.
    return k <= n && std::memcmp(s + n - k, suffix, k) == 0;
}

bool has_suffix_nocase(const char* s, const char* suffix) {
    const size_t n = std::strlen(s), k = std::strlen(suffix);
    return k <= n && compare_nocase(s + n - k, suffix) == 0;
}

const char* find_nocase(const char* haystack, const char* needle) {
    const size_t k = std::strlen(needle);
    for (const char* p = haystack;; ++p) {
        // Comparing before testing for the end lets an empty needle match even in an empty
        // haystack.
        if (compare_nocase_n(p, needle, k) == 0) return p;
        if (*p == '\0') return nullptr;
    }
}

bool all_allowed(const char* s, const uint8_t* allowed) {
    for (; *s; ++s) {
        if (!allowed_char(allowed, *s)) return false;
    }
    return true;
}

// Makes control characters visible as \xNN, so a line feed becomes \x0A. Tabs and bytes from 0x80
// up pass unchanged, and so does a backslash, which means the result cannot be reliably turned
// back.
char* copy_escaped(char* destination, const char* source, size_t size) {
    static const char hex[] = "0123456789ABCDEF";
    size_t n = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(source); *c; ++c) {
        const bool control = (*c < 0x20 && *c != '\t') || *c == 0x7F;
        const size_t need = control ? 4 : 1;
        // An escape is written whole or not at all, with a byte left for the terminator: from n =
        // 0 it fits in size 5 but not 4. Copying ends at the first piece that does not fit.
        if (n + need >= size) break;
        if (control) {
            destination[n++] = '\\';
            destination[n++] = 'x';
            destination[n++] = hex[*c >> 4];
            destination[n++] = hex[*c & 15];
        } else {
            destination[n++] = static_cast<char>(*c);
        }
    }
    destination[n] = '\0';
    return destination + n;
}
