// Each message is a list of field descriptors (kind, place in the record,
// capacity) listed once below; one encoder and one decoder walk any list, so
// the wire order of every code is written down in exactly one place.
#include "net/proto/codec.h"

#include <cstring>
#include <iterator>
#include <mutex>

namespace {

// Integers travel little-endian in their own width, F_STR as characters with a terminating zero,
// F_BYTES32 as 32 raw bytes. F_BLOB is sent without a length: it is whatever remains of the
// message.
enum FieldKind : uint8_t { F_U8, F_U16, F_I32, F_I64, F_STR, F_BYTES32, F_BLOB };

// The encoder and decoder know a record only through these entries, as raw bytes at an offset.
struct Field {
    FieldKind kind;
    uint16_t offset;    // of the member in the record
    uint16_t capacity;  // str: buffer bytes; blob: buffer capacity
};

// Refers to the field array without copying it, so the array must live as long as the layout; the
// ones here are constants of the whole program.
struct Layout {
    const char* name;
    size_t record_size;
    const Field* fields;
    size_t count;
};

// The field count comes from the array itself. T has to be the record that the array's offsets
// were taken from, which the compiler does not check.
template <class T, size_t N>
constexpr Layout layout(const char* name, const Field (&fields)[N]) {
    return Layout{name, sizeof(T), fields, N};
}

// For integers and BYTES32 the capacity is informative only; the code takes their size from the
// kind.
#define U8(T, m) Field{F_U8, static_cast<uint16_t>(offsetof(T, m)), 1}
#define U16(T, m) Field{F_U16, static_cast<uint16_t>(offsetof(T, m)), 2}
#define I32(T, m) Field{F_I32, static_cast<uint16_t>(offsetof(T, m)), 4}
#define I64(T, m) Field{F_I64, static_cast<uint16_t>(offsetof(T, m)), 8}
// The member must be a char array, since sizeof gives the buffer size including the terminating
// zero.
#define STR(T, m) Field{F_STR, static_cast<uint16_t>(offsetof(T, m)), sizeof(T::m)}
#define BYTES32(T, m) Field{F_BYTES32, static_cast<uint16_t>(offsetof(T, m)), 32}
// Counts the blob's bytes only, without the 2-byte size in front of them.
#define BLOB(T, m) Field{F_BLOB, static_cast<uint16_t>(offsetof(T, m)), sizeof(T::m.bytes)}

// Encoder and decoder read the size at the member's start and the contents at member + 2, without
// knowing the blob's type. Any other placement would break both.
static_assert(offsetof(NetBlob<1>, bytes) == 2 && offsetof(NetBlob<4096>, bytes) == 2);

// ---- client to server ----
constexpr Field kCLogin[] = {STR(MsgCLogin, user), STR(MsgCLogin, pwdhash), U16(MsgCLogin, version)};
constexpr Field kCChat[] = {STR(MsgCChat, channel), STR(MsgCChat, text)};
constexpr Field kCJoin[] = {STR(MsgCJoin, level), I32(MsgCJoin, identity)};
constexpr Field kCBeg[] = {U8(MsgCBeg, flags)};
constexpr Field kCFin[] = {U8(MsgCFin, end_state)};
constexpr Field kCInp[] = {BLOB(MsgCInp, block)};
constexpr Field kCSet[] = {U8(MsgCSet, kind), I64(MsgCSet, value)};
constexpr Field kCBtl[] = {STR(MsgCBtl, level), I32(MsgCBtl, identity), U8(MsgCBtl, type), U8(MsgCBtl, minutes),
                           U8(MsgCBtl, flags)};

// ---- server to client ----
constexpr Field kSUser[] = {U16(MsgSUser, user_id), I32(MsgSUser, kuski_id), I32(MsgSUser, shirt_crc),
                            STR(MsgSUser, name), STR(MsgSUser, team)};
constexpr Field kSUserDel[] = {U16(MsgSUserDel, user_id)};
constexpr Field kSChat[] = {STR(MsgSChat, channel), STR(MsgSChat, sender), STR(MsgSChat, text)};
constexpr Field kSSeed[] = {U8(MsgSSeed, seed)};
constexpr Field kSJoin[] = {U16(MsgSJoin, user_id), STR(MsgSJoin, level), I32(MsgSJoin, identity)};
constexpr Field kSBeg[] = {U16(MsgSBeg, user_id), U8(MsgSBeg, flags)};
constexpr Field kSFin[] = {U16(MsgSFin, user_id), U8(MsgSFin, end_state)};
// A blob takes all remaining bytes when decoded, so a message can have only one and it must be the
// last field, as here after the two flag bytes.
constexpr Field kSDState[] = {U16(MsgSDState, user_id), U8(MsgSDState, flags), U8(MsgSDState, prev_input),
                              BLOB(MsgSDState, dstate)};
constexpr Field kSInp[] = {U16(MsgSInp, user_id), BLOB(MsgSInp, block)};
// The wire order runs left to right, then down. The fixed fields take 34 bytes and each string at
// least its zero, so the shortest such message is 36 bytes.
constexpr Field kSTime[] = {U8(MsgSTime, type),       I64(MsgSTime, replay_id), I32(MsgSTime, kuski_id),
                            I32(MsgSTime, team_id),   I32(MsgSTime, battle_id), STR(MsgSTime, name),
                            STR(MsgSTime, level),     I32(MsgSTime, identity),  I32(MsgSTime, time),
                            I32(MsgSTime, date),      U8(MsgSTime, flags)};
constexpr Field kSKuski[] = {I32(MsgSKuski, kuski_id), I32(MsgSKuski, shirt_crc), STR(MsgSKuski, name)};
constexpr Field kSBtlBeg[] = {I32(MsgSBtlBeg, battle_id), I32(MsgSBtlBeg, starter_kuski_id),
                              STR(MsgSBtlBeg, level),     I32(MsgSBtlBeg, identity),
                              STR(MsgSBtlBeg, starter),   U8(MsgSBtlBeg, type),
                              U8(MsgSBtlBeg, minutes),    U8(MsgSBtlBeg, flags),
                              U16(MsgSBtlBeg, seconds_left)};
constexpr Field kSBtlEnd[] = {I32(MsgSBtlEnd, battle_id), U8(MsgSBtlEnd, aborted)};
constexpr Field kSBtl[] = {I32(MsgSBtl, battle_id), U16(MsgSBtl, seconds_left)};
constexpr Field kSQueue[] = {I32(MsgSQueue, entry_id), STR(MsgSQueue, name), U8(MsgSQueue, type),
                             U8(MsgSQueue, minutes), U8(MsgSQueue, flags)};
constexpr Field kSApples[] = {U16(MsgSApples, user_id), BYTES32(MsgSApples, bitmap)};
constexpr Field kSRecPub[] = {I64(MsgSRecPub, replay_id), U8(MsgSRecPub, state)};

// ---- both directions ----
constexpr Field kXReq[] = {U16(MsgXReq, transfer_id), U8(MsgXReq, type), I64(MsgXReq, key), STR(MsgXReq, file)};
constexpr Field kXBeg[] = {U16(MsgXBeg, transfer_id), I32(MsgXBeg, size), STR(MsgXBeg, file)};
constexpr Field kXData[] = {U16(MsgXData, transfer_id), BLOB(MsgXData, chunk)};
constexpr Field kXFail[] = {U16(MsgXFail, transfer_id), U8(MsgXFail, reason)};
constexpr Field kXAbort[] = {U16(MsgXAbort, transfer_id), U8(MsgXAbort, reason)};

// The code doubles as the index into the lookup tables.
struct Entry {
    uint8_t code;
    Layout layout;
};

// A code listed only here has no layout in the other direction, so using it there gives
// ERR_UNSUPPORTED. A new message needs its field list and an entry in one of these three arrays.
constexpr Entry kToServer[] = {
    {MSG_CLOGIN, layout<MsgCLogin>("clogin", kCLogin)}, {MSG_CCHAT, layout<MsgCChat>("cchat", kCChat)},
    {MSG_CJOIN, layout<MsgCJoin>("cjoin", kCJoin)},     {MSG_CBEG, layout<MsgCBeg>("cbeg", kCBeg)},
    {MSG_CFIN, layout<MsgCFin>("cfin", kCFin)},         {MSG_CINP, layout<MsgCInp>("cinp", kCInp)},
    {MSG_CSET, layout<MsgCSet>("cset", kCSet)},         {MSG_CBTL, layout<MsgCBtl>("cbtl", kCBtl)},
};

constexpr Entry kToClient[] = {
    {MSG_SUSER, layout<MsgSUser>("suser", kSUser)},
    {MSG_SUSERDEL, layout<MsgSUserDel>("suserdel", kSUserDel)},
    {MSG_SCHAT, layout<MsgSChat>("schat", kSChat)},
    {MSG_SSEED, layout<MsgSSeed>("sseed", kSSeed)},
    {MSG_SJOIN, layout<MsgSJoin>("sjoin", kSJoin)},
    {MSG_SBEG, layout<MsgSBeg>("sbeg", kSBeg)},
    {MSG_SFIN, layout<MsgSFin>("sfin", kSFin)},
    {MSG_SDSTATE, layout<MsgSDState>("sdstate", kSDState)},
    {MSG_SINP, layout<MsgSInp>("sinp", kSInp)},
    {MSG_STIME, layout<MsgSTime>("stime", kSTime)},
    {MSG_SKUSKI, layout<MsgSKuski>("skuski", kSKuski)},
    {MSG_SBTLBEG, layout<MsgSBtlBeg>("sbtlbeg", kSBtlBeg)},
    {MSG_SBTLEND, layout<MsgSBtlEnd>("sbtlend", kSBtlEnd)},
    {MSG_SBTL, layout<MsgSBtl>("sbtl", kSBtl)},
    {MSG_SQUEUE, layout<MsgSQueue>("squeue", kSQueue)},
    {MSG_SAPPLES, layout<MsgSApples>("sapples", kSApples)},
    {MSG_SRECPUB, layout<MsgSRecPub>("srecpub", kSRecPub)},
};

// Transfer messages have the same form whichever side sends them, and codec_init enters them for
// both directions.
constexpr Entry kBoth[] = {
    {MSG_XREQ, layout<MsgXReq>("xreq", kXReq)},       {MSG_XBEG, layout<MsgXBeg>("xbeg", kXBeg)},
    {MSG_XDATA, layout<MsgXData>("xdata", kXData)},   {MSG_XFAIL, layout<MsgXFail>("xfail", kXFail)},
    {MSG_XABORT, layout<MsgXAbort>("xabort", kXAbort)},
};

// The four tables: [direction][code]. Null is an empty entry.
const Layout* g_encoders[2][NET_CODE_COUNT];
// Starts out all null and is written only by codec_init; until that has run, every lookup fails.
const Layout* g_decoders[2][NET_CODE_COUNT];

const Layout* lookup(bool encoder, NetDirection direction, uint8_t code) {
    // The direction is used as an array index, so any value other than these two is turned away
    // first.
    if (direction != NET_TO_SERVER && direction != NET_TO_CLIENT) return nullptr;
    return encoder ? g_encoders[direction][code] : g_decoders[direction][code];
}

size_t fixed_size(FieldKind kind) {
    switch (kind) {
        case F_U8: return 1;
        case F_U16: return 2;
        case F_I32: return 4;
        case F_I64: return 8;
        case F_BYTES32: return 32;
        // Strings and blobs have no fixed size. Both callers deal with them before getting here.
        default: return 0;
    }
}

// Little-endian copy of an n-byte integer between wire and record.
void put_le(uint8_t* wire, const uint8_t* member, size_t n) {
    // The member is copied into an integer of its own width, which avoids alignment trouble and
    // makes the shifts below independent of the host's byte order.
    uint64_t v = 0;
    switch (n) {
        case 1: { uint8_t x; std::memcpy(&x, member, 1); v = x; break; }
        case 2: { uint16_t x; std::memcpy(&x, member, 2); v = x; break; }
        case 4: { uint32_t x; std::memcpy(&x, member, 4); v = x; break; }
        default: std::memcpy(&v, member, 8); break;
    }
    // Lowest byte first: the 16-bit value 0x1234 is written as 34 12.
    for (size_t i = 0; i < n; ++i) wire[i] = static_cast<uint8_t>(v >> (8 * i));
}

void get_le(uint8_t* member, const uint8_t* wire, size_t n) {
    uint64_t v = 0;
    // Goes from the last wire byte down to the first: for 34 12, v is 0x12 and then 0x1234.
    for (size_t i = n; i-- > 0;) v = (v << 8) | wire[i];
    // Narrowing to the member's width keeps the bit pattern, so FF FF FF FF lands in a signed
    // 32-bit member as -1.
    switch (n) {
        case 1: { uint8_t x = static_cast<uint8_t>(v); std::memcpy(member, &x, 1); break; }
        case 2: { uint16_t x = static_cast<uint16_t>(v); std::memcpy(member, &x, 2); break; }
        case 4: { uint32_t x = static_cast<uint32_t>(v); std::memcpy(member, &x, 4); break; }
        default: std::memcpy(member, &v, 8); break;
    }
}

// Writes the fields back to back, checking the room before each one. On an error the buffer may
// already hold the first fields, but *written is not set.
ErrorCode encode_layout(const Layout& l, const uint8_t* record, uint8_t* begin, uint8_t* end, uint16_t* written) {
    uint8_t* p = begin;
    for (size_t i = 0; i < l.count; ++i) {
        const Field& f = l.fields[i];
        const uint8_t* member = record + f.offset;
        const size_t room = static_cast<size_t>(end - p);
        switch (f.kind) {
            case F_STR: {
                // The search stops one short of the buffer's size, so a 16-byte member without any
                // zero is sent as 15 characters and a terminator.
                const size_t len = strnlen(reinterpret_cast<const char*>(member), f.capacity - 1u);
                if (len + 1 > room) return ERR_CAPACITY;
                std::memcpy(p, member, len);
                p[len] = 0;
                p += len + 1;
                break;
            }
            case F_BLOB: {
                uint16_t size;
                std::memcpy(&size, member, 2);
                // The size comes from the record and is checked against the member's own capacity
                // too, otherwise the copy could read past its end.
                if (size > f.capacity || size > room) return ERR_CAPACITY;
                if (size) std::memcpy(p, member + 2, size);
                p += size;
                break;
            }
            case F_BYTES32:
                if (room < 32) return ERR_CAPACITY;
                std::memcpy(p, member, 32);
                p += 32;
                break;
            default: {
                const size_t n = fixed_size(f.kind);
                if (room < n) return ERR_CAPACITY;
                put_le(p, member, n);
                p += n;
                break;
            }
        }
    }
    const size_t total = static_cast<size_t>(p - begin);
    // The length is reported in 16 bits, so 65535 bytes is the largest message.
    if (total > UINT16_MAX) return ERR_CAPACITY;
    *written = static_cast<uint16_t>(total);
    return ERR_OK;
}

// The reverse walk over the same list. Fields are stored as they are read, so after an error the
// record may be partly filled.
ErrorCode decode_layout(const Layout& l, const uint8_t* begin, const uint8_t* end, uint8_t* record) {
    const uint8_t* p = begin;
    for (size_t i = 0; i < l.count; ++i) {
        const Field& f = l.fields[i];
        uint8_t* member = record + f.offset;
        const size_t left = static_cast<size_t>(end - p);
        switch (f.kind) {
            case F_STR: {
                const void* zero = left ? std::memchr(p, 0, left) : nullptr;  // memchr needs a valid pointer, even for 0 bytes
                // A string must end inside the message; if no zero is left, the message is
                // refused.
                if (!zero) return ERR_CAPACITY;
                const size_t len = static_cast<size_t>(static_cast<const uint8_t*>(zero) - p);
                // A string too long for the member is cut, not refused. With a capacity of 8 and
                // 10 characters on the wire, 7 are kept.
                const size_t keep = len < f.capacity - 1u ? len : f.capacity - 1u;
                std::memcpy(member, p, keep);
                member[keep] = 0;
                // Advances by the length on the wire rather than the length kept, 11 bytes in that
                // example; otherwise the next field would start in the middle of the string.
                p += len + 1;
                break;
            }
            case F_BLOB: {
                // A blob is refused when it does not fit, unlike a string. The check also ensures
                // that the size fits the 16 bits below.
                if (left > f.capacity) return ERR_CAPACITY;
                const uint16_t size = static_cast<uint16_t>(left);
                std::memcpy(member, &size, 2);
                if (size) std::memcpy(member + 2, p, size);
                // Reaches end, so any field listed after a blob would find nothing left.
                p += size;
                break;
            }
            case F_BYTES32:
                if (left < 32) return ERR_CAPACITY;
                std::memcpy(member, p, 32);
                p += 32;
                break;
            default: {
                const size_t n = fixed_size(f.kind);
                if (left < n) return ERR_CAPACITY;
                get_le(member, p, n);
                p += n;
                break;
            }
        }
    }
    // Bytes left over after the last field make the message invalid, while one that is too short
    // has already failed with ERR_CAPACITY.
    return p == end ? ERR_OK : ERR_INVALID;
}

}  // namespace

void codec_init() {
    // Once per process: every connection (and the server's world) asks for
    // the tables, and refilling them while another thread decodes would
    // let that thread find no layout for a message in between.
    static std::once_flag once;
    std::call_once(once, [] {
        // One layout serves as both encoder and decoder, so the two cannot disagree. The tables
        // keep pointers into the constant arrays, which stay valid for the whole run.
        for (const Entry& e : kToServer) g_encoders[NET_TO_SERVER][e.code] = g_decoders[NET_TO_SERVER][e.code] = &e.layout;
        for (const Entry& e : kToClient) g_encoders[NET_TO_CLIENT][e.code] = g_decoders[NET_TO_CLIENT][e.code] = &e.layout;
        for (const Entry& e : kBoth)
            for (int d = 0; d < 2; ++d) g_encoders[d][e.code] = g_decoders[d][e.code] = &e.layout;
    });
}

ErrorCode codec_encode(NetDirection direction, uint8_t code, const void* record, uint8_t* begin, uint8_t* end,
                       uint16_t* written) {
    const Layout* l = lookup(true, direction, code);
    if (!l) return ERR_UNSUPPORTED;
    // Must be tested before the walk, where end - p becomes an unsigned size: a negative
    // difference would turn into a huge amount of room.
    if (end < begin) return ERR_CAPACITY;
    return encode_layout(*l, static_cast<const uint8_t*>(record), begin, end, written);
}

ErrorCode codec_decode(NetDirection direction, uint8_t code, const uint8_t* begin, const uint8_t* end,
                       void* record) {
    const Layout* l = lookup(false, direction, code);
    if (!l) return ERR_UNSUPPORTED;
    // Same reason as in codec_encode: a reversed range would look like a very long message.
    if (end < begin) return ERR_CAPACITY;
    return decode_layout(*l, begin, end, static_cast<uint8_t*>(record));
}

// The pointer becomes the answer: null, an empty entry or a bad direction, is false.
bool codec_has_encoder(NetDirection direction, uint8_t code) { return lookup(true, direction, code); }
bool codec_has_decoder(NetDirection direction, uint8_t code) { return lookup(false, direction, code); }

// Null for a code that has no layout in this direction, so callers must check before printing it.
const char* codec_name(NetDirection direction, uint8_t code) {
    const Layout* l = lookup(false, direction, code);
    return l ? l->name : nullptr;
}

// 0 can only mean an unknown code, because no C++ record type has size 0.
size_t codec_record_size(NetDirection direction, uint8_t code) {
    const Layout* l = lookup(false, direction, code);
    return l ? l->record_size : 0;
}
