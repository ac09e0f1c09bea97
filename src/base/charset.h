// Text conversion between the program's single-byte Windows-1252 text and
// the UTF-8 the window system speaks (typed text, the clipboard). Pure
// functions: no allocation, no locale.
#pragma once
#include <cstddef>
#include <cstdint>

// The code point of a Windows-1252 byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their C1 control code point,
// so every byte survives a round trip through UTF-8.
uint32_t cp1252_to_codepoint(uint8_t byte);
// The Windows-1252 byte of a code point, or -1 when the code page lacks it.
int cp1252_from_codepoint(uint32_t codepoint);

// The UTF-8 length of a Windows-1252 text: at most 3 bytes per byte.
constexpr size_t UTF8_MAX_PER_CP1252 = 3;
// Writes the UTF-8 form of a code point below 0x10000 (every code point the
// code page reaches) to out; returns its length, 1 to 3.
size_t utf8_from_codepoint(uint32_t codepoint, char out[UTF8_MAX_PER_CP1252]);

// Converts NUL-terminated UTF-8 into Windows-1252: characters the code page
// lacks, and each malformed sequence (a stray continuation byte, an overlong
// form, a surrogate, a sequence cut short), become one '?'. The output is
// never longer than the input, so out may be the input itself (in place).
// Writes at most size - 1 bytes plus the terminator; returns the length.
size_t cp1252_from_utf8(char* out, size_t size, const char* utf8);

// True when the text is well-formed UTF-8 (ASCII alone is).
bool utf8_is_valid(const char* text);

// Converts NUL-terminated Windows-1252 into UTF-8. A character that would
// not fit whole is left out with everything after it; returns the length
// written (without the terminator, which is always written when size > 0).
size_t utf8_from_cp1252(char* out, size_t size, const char* text);
