#include "server/password.h"

#include <argon2.h>
#include <sodium.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kSaltBytes = 16;  // as libsodium's hashes have them
constexpr size_t kHashBytes = 32;

// Argon2's working memory, kept by the thread between hashes: taking 19 MiB
// from the system for every hash costs as much again in page faults, and
// many threads mapping and unmapping at once wait for each other on the
// process's memory map (15 threads made no more hashes a second than one).
// Wiped by Argon2 itself after every use.
thread_local std::vector<uint8_t> scratch;

int take_scratch(uint8_t** memory, size_t bytes) {
    if (scratch.size() < bytes) {
        try {
            scratch.assign(bytes, 0);
        } catch (...) {
            return ARGON2_MEMORY_ALLOCATION_ERROR;
        }
    }
    *memory = scratch.data();
    return ARGON2_OK;
}

void keep_scratch(uint8_t*, size_t) {}

struct Params {
    uint32_t m_kib = 0, t = 0, p = 0;
    std::vector<uint8_t> salt, hash;
};

bool decode_b64(const char* begin, const char* end, std::vector<uint8_t>* out) {
    out->assign(static_cast<size_t>(end - begin), 0);
    size_t n = 0;
    if (sodium_base642bin(out->data(), out->size(), begin, static_cast<size_t>(end - begin), nullptr, &n, nullptr,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0)
        return false;
    out->resize(n);
    return true;
}

// "$argon2id$v=19$m=M,t=T,p=P$SALT$HASH", the form libsodium writes.
bool parse_argon2id(const char* stored, Params* p) {
    const char* prefix = "$argon2id$v=19$";
    if (std::strncmp(stored, prefix, std::strlen(prefix)) != 0) return false;
    const char* at = stored + std::strlen(prefix);
    int used = 0;
    if (std::sscanf(at, "m=%u,t=%u,p=%u$%n", &p->m_kib, &p->t, &p->p, &used) != 3 || used == 0) return false;
    at += used;
    const char* dollar = std::strchr(at, '$');
    if (!dollar) return false;
    if (!decode_b64(at, dollar, &p->salt) || !decode_b64(dollar + 1, dollar + std::strlen(dollar), &p->hash))
        return false;
    return p->p == 1 && p->t >= 1 && p->m_kib >= 8 && p->m_kib <= (1u << 22) && p->salt.size() >= 8 &&
           p->hash.size() >= 16 && p->hash.size() <= 64;
}

bool argon2id_raw(const char* received, const std::vector<uint8_t>& salt, uint32_t t, uint32_t m_kib,
                  uint8_t* out, size_t out_size) {
    std::string pwd = received;
    argon2_context ctx{};
    ctx.out = out;
    ctx.outlen = static_cast<uint32_t>(out_size);
    ctx.pwd = reinterpret_cast<uint8_t*>(pwd.data());
    ctx.pwdlen = static_cast<uint32_t>(pwd.size());
    ctx.salt = const_cast<uint8_t*>(salt.data());
    ctx.saltlen = static_cast<uint32_t>(salt.size());
    ctx.t_cost = t;
    ctx.m_cost = m_kib;
    ctx.lanes = 1;
    ctx.threads = 1;
    ctx.version = ARGON2_VERSION_13;
    ctx.allocate_cbk = take_scratch;
    ctx.free_cbk = keep_scratch;
    ctx.flags = ARGON2_DEFAULT_FLAGS;
    bool ok = argon2_ctx(&ctx, Argon2_id) == ARGON2_OK;
    sodium_memzero(pwd.data(), pwd.size());
    return ok;
}

std::string b64(const uint8_t* bytes, size_t n) {
    std::string s(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
    sodium_bin2base64(s.data(), s.size(), bytes, n, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    s.resize(std::strlen(s.c_str()));
    return s;
}

}  // namespace

ErrorCode password_start() { return sodium_init() < 0 ? ERR_SYSTEM : ERR_OK; }

ErrorCode password_hash(char* out, size_t size, const char* received, PasswordCost cost) {
    if (size < crypto_pwhash_STRBYTES) return ERR_CAPACITY;
    // Two passes over 19 MiB: the smallest Argon2id cost OWASP recommends,
    // 10 to 30 ms here; libsodium's "interactive" 64 MiB took 130 ms a login.
    uint32_t t = 2;
    uint32_t m_kib = 19 * 1024;
    if (cost == PasswordCost::Minimum) {
        t = static_cast<uint32_t>(crypto_pwhash_OPSLIMIT_MIN);
        m_kib = static_cast<uint32_t>(crypto_pwhash_MEMLIMIT_MIN / 1024);
    }
    std::vector<uint8_t> salt(kSaltBytes);
    randombytes_buf(salt.data(), salt.size());
    uint8_t hash[kHashBytes];
    if (!argon2id_raw(received, salt, t, m_kib, hash, sizeof hash)) return ERR_MEMORY;
    // The same encoded form as libsodium's crypto_pwhash_str, which checks it too.
    char head[64];
    std::snprintf(head, sizeof head, "$argon2id$v=19$m=%u,t=%u,p=1$", m_kib, t);
    std::string encoded = head + b64(salt.data(), salt.size()) + "$" + b64(hash, sizeof hash);
    sodium_memzero(hash, sizeof hash);
    if (encoded.size() + 1 > size) return ERR_CAPACITY;
    std::memcpy(out, encoded.c_str(), encoded.size() + 1);
    return ERR_OK;
}

bool password_check(const char* stored, const char* received) {
    Params p;
    // Any other form (an older kind of hash) is libsodium's to check.
    if (!parse_argon2id(stored, &p)) return crypto_pwhash_str_verify(stored, received, std::strlen(received)) == 0;
    std::vector<uint8_t> hash(p.hash.size());
    if (!argon2id_raw(received, p.salt, p.t, p.m_kib, hash.data(), hash.size())) return false;
    bool same = sodium_memcmp(hash.data(), p.hash.data(), hash.size()) == 0;
    sodium_memzero(hash.data(), hash.size());
    return same;
}

void password_release_memory() { std::vector<uint8_t>().swap(scratch); }

bool password_received_valid(const char* received) {
    // With the length settled, the loop cannot run past the end. Upper and lower case both pass.
    if (std::strlen(received) != 64) return false;
    for (size_t i = 0; i < 64; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(received[i]))) return false;
    return true;
}
