// The character sets text fields accept: a table of 256 flags, one per byte
// value of the program's Windows-1252 text. A field with a set drops every
// byte the set refuses; a field without one takes any byte.
#pragma once
#include <cstddef>
#include <cstdint>

struct Charset {
    uint8_t accepted[256] = {};
};

// Level and replay names: the level-name characters (letters, digits and the
// punctuation that cannot break a file name or a quoted command).
const Charset& charset_names();
// Search and entry fields of the lists: the names' characters, the space and
// a little more punctuation.
const Charset& charset_text();
// User names: printable ASCII without the space, and 40 high bytes.
const Charset& charset_user();
// Passwords: printable ASCII with the space, and the same 40 high bytes.
const Charset& charset_password();

inline bool charset_accepts(const Charset* set, uint8_t byte) { return !set || set->accepted[byte]; }
// How many byte values the set accepts.
int charset_count(const Charset& set);
// A set made of the bytes of a list (as the text prompt receives them).
void charset_from_list(Charset& set, const char* accepted);
// Appends to the text the bytes of `in` that the set accepts (null: any)
// while it holds fewer than `limit` characters; how many bytes were taken.
// The text's buffer has room for limit + 1 bytes.
int charset_append(char* text, size_t limit, const Charset* set, const char* in);
