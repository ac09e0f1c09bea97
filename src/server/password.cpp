/*
 * Wraps libsodium's password hashing. password_start has to succeed before the other calls hash or
 * check anything.
 */
#include "server/password.h"

#include <sodium.h>

#include <cctype>
#include <cstring>

ErrorCode password_start() { return sodium_init() < 0 ? ERR_SYSTEM : ERR_OK; }

ErrorCode password_hash(char* out, size_t size, const char* received, PasswordCost cost) {
    // crypto_pwhash_str writes up to this many bytes, terminator included.
    if (size < crypto_pwhash_STRBYTES) return ERR_CAPACITY;
    // Two passes over 19 MiB: the smallest Argon2id cost OWASP recommends,
    // about 30 ms here; libsodium's "interactive" 64 MiB took 130 ms a login.
    unsigned long long ops = 2;
    size_t mem = size_t{19} << 20;
    if (cost == PasswordCost::Minimum) {
        ops = crypto_pwhash_OPSLIMIT_MIN;
        mem = crypto_pwhash_MEMLIMIT_MIN;
    }
    if (crypto_pwhash_str(out, received, std::strlen(received), ops, mem) != 0) return ERR_MEMORY;
    return ERR_OK;
}

bool password_check(const char* stored, const char* received) {
    // The cost and salt are read from stored, so hashes made at either cost verify.
    return crypto_pwhash_str_verify(stored, received, std::strlen(received)) == 0;
}

bool password_received_valid(const char* received) {
    // With the length settled, the loop cannot run past the end. Upper and lower case both pass.
    if (std::strlen(received) != 64) return false;
    for (size_t i = 0; i < 64; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(received[i]))) return false;
    return true;
}
