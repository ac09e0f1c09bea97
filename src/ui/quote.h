// Names from folders and from what the user types go into console lines
// inside double quotes. The tokeniser takes the character after a backslash
// literally, so a quote or a backslash in a name gets one: the name stays one
// argument and can never end the quotes and start a command of its own.
#pragma once
#include <cstddef>

// Copies text with a backslash before every '"' and '\\'; always terminated.
// False when it did not fit (the copy is then cut and must not be used).
[[nodiscard]] bool quote_escape(char* destination, const char* text, size_t size);
