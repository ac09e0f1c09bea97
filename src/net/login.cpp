/*
 * Hashes salt and password joined in a local buffer, which is wiped before the outcome is checked,
 * so the failure path clears it too.
 */
#include "net/login.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>

bool password_hash(const char* salt, const char* password, char (&out)[NET_HASH_TEXT]) {
    char joined[NET_HASH_INPUT + 1];
    std::snprintf(joined, sizeof joined, "%s%s", salt, password);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const bool ok = EVP_Digest(joined, std::strlen(joined), digest, &size, EVP_sha256(), nullptr) == 1 && size == 32;
    // The clear password does not outlive the call.
    OPENSSL_cleanse(joined, sizeof joined);
    out[0] = 0;
    if (!ok) return false;
    static const char digits[] = "0123456789ABCDEF";
    // The high four bits come first: byte 0xA3 gives digits[10] and digits[3], written as A3.
    for (unsigned int i = 0; i < 32; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[64] = 0;
    return true;
}
