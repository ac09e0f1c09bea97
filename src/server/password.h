// Account passwords. The client sends the SHA-256 of its salted password as
// 64 hexadecimal digits; the server keeps only an Argon2id hash of that
// text, in the encoded form of libsodium's crypto_pwhash_str, so a stolen
// database does not let anyone log in. The cost is part of each stored hash:
// tests make cheap hashes, the server makes ones of two passes over 19 MiB.
// The hashing itself is libargon2's, which lets each thread keep Argon2's
// working memory from one hash to the next.
#pragma once
#include <cstddef>

#include "base/errors.h"

enum class PasswordCost { Interactive, Minimum };

[[nodiscard]] ErrorCode password_start();  // libsodium's own start; ERR_SYSTEM when it fails
// out receives the encoded hash (room for 128 bytes). ERR_MEMORY when memory runs
// out.
[[nodiscard]] ErrorCode password_hash(char* out, size_t size, const char* received,
                                      PasswordCost cost = PasswordCost::Interactive);
[[nodiscard]] bool password_check(const char* stored, const char* received);
// Gives back the calling thread's Argon2 memory (a worker going idle).
void password_release_memory();
// A received hash must be 64 hexadecimal digits.
bool password_received_valid(const char* received);
