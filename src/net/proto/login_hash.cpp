/*
 * Joins salt and password in a stack buffer, hashes the text with libsodium and writes the digest
 * out as hexadecimal.
 */
#include "net/proto/login_hash.h"

#include <sodium.h>

#include <cstring>

#include "base/strings.h"

void login_prehash(char (&out)[LOGIN_HASH_TEXT], const char* password, const char* salt) {
    char joined[LOGIN_HASH_INPUT + 1] = {};
    // The salt goes in first, so a cut takes the password's tail.
    copy_bounded(joined, salt);
    append_bounded(joined, password);
    unsigned char digest[crypto_hash_sha256_BYTES];
    static_assert(2 * sizeof digest + 1 == LOGIN_HASH_TEXT);
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(joined), std::strlen(joined));
    // The clear password does not outlive the call.
    sodium_memzero(joined, sizeof joined);
    static const char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < sizeof digest; ++i) {
        // High nibble first: 0xA7 gives 'A' (10), then '7'.
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[LOGIN_HASH_TEXT - 1] = 0;
    sodium_memzero(digest, sizeof digest);
}
