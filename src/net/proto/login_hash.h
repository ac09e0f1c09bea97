// The login's pre-hash: a client never stores or sends a password, only the
// SHA-256 of a salt followed by the password, as 64 upper-case hexadecimal
// digits. The game keeps it in cvar pwdhash and sends it in its login; the
// server's account tools make the same text from a typed password and keep
// only a slow hash of it (server/password.h).
#pragma once
#include <cstddef>

// The salt every client uses (the default of cvar pwdsalt).
inline constexpr char LOGIN_SALT[] = "Tq7Wn2Lx";
constexpr size_t LOGIN_HASH_TEXT = 65;  // 64 digits and the terminator
// Salt and password joined are cut to this many characters before hashing.
constexpr size_t LOGIN_HASH_INPUT = 73;

void login_prehash(char (&out)[LOGIN_HASH_TEXT], const char* password, const char* salt = LOGIN_SALT);
