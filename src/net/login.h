// The login: the password is never stored or sent, only the SHA-256 hash of
// the salt (cvar pwdsalt) followed by the password, written as 64 upper-case
// hexadecimal digits, which goes into cvar pwdhash.
#pragma once
#include <cstddef>

constexpr size_t NET_HASH_TEXT = 65;  // 64 digits and the terminator
// Salt and password joined are cut to this many characters before hashing.
constexpr size_t NET_HASH_INPUT = 73;

// False only when the digest cannot be computed.
bool password_hash(const char* salt, const char* password, char (&out)[NET_HASH_TEXT]);
