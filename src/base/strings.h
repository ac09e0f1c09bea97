// Bounded string helpers: `size` is the destination buffer size including the
// terminator, and the result is always terminated. Fixed-size names (16, 32,
// 64 bytes) and paths (256) use these instead of unbounded copies.
#pragma once
#include <cstddef>
#include <cstdint>

char* copy_bounded(char* destination, const char* source, size_t size);
char* append_bounded(char* destination, const char* source, size_t size);
// Copies source up to (not including) end.
char* copy_until(char* destination, const char* source, const char* end);
// Like copy/append, skipping characters whose entry in allowed[256] is zero.
char* copy_allowed(char* destination, const char* source, size_t size, const uint8_t* allowed);
char* append_allowed(char* destination, const char* source, size_t size, const uint8_t* allowed);
void zero_tail(char* buffer, size_t size);

int compare_nocase(const char* a, const char* b);
int compare_nocase_n(const char* a, const char* b, size_t n);
bool has_prefix(const char* s, const char* prefix);
bool has_prefix_nocase(const char* s, const char* prefix);
bool has_suffix(const char* s, const char* suffix);
bool has_suffix_nocase(const char* s, const char* suffix);
const char* find_nocase(const char* haystack, const char* needle);
bool all_allowed(const char* s, const uint8_t* allowed);
// Copies source with every control character (below 0x20, and 0x7F) but the
// tab written as "\xNN", so outside text (file names, names from the
// network) shown or logged cannot move the cursor, recolour a terminal or
// forge a line. Cut at size - 1 characters, never inside an escape.
char* copy_escaped(char* destination, const char* source, size_t size);

template <size_t N>
inline char* copy_bounded(char (&destination)[N], const char* source) {
    return copy_bounded(destination, source, N);
}
template <size_t N>
inline char* append_bounded(char (&destination)[N], const char* source) {
    return append_bounded(destination, source, N);
}
