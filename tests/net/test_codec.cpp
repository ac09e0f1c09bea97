// The message codec: every layout of both directions against an independent
// description of its wire fields, the mapping of wire fields to record
// members for the larger records, and the cutting and error rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/proto/codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A layout as the wire sees it: 'b' uint8, 'h' uint16, 'i' int32, 'q' int64,
// 'sN' str(N), 'y' bytes(32), 'B' blob (its capacity given separately).
struct LayoutCase {
    NetDirection direction;
    uint8_t code;
    const char* name;
    const char* fields;
    size_t blob_capacity;
};

constexpr NetDirection C2S = NET_TO_SERVER;
constexpr NetDirection S2C = NET_TO_CLIENT;

const LayoutCase kLayouts[] = {
    {C2S, MSG_CLOGIN, "clogin", "s20 s65 h", 0},
    {C2S, MSG_CCHAT, "cchat", "s20 s256", 0},
    {C2S, MSG_CJOIN, "cjoin", "s16 i", 0},
    {C2S, MSG_CBEG, "cbeg", "b", 0},
    {C2S, MSG_CFIN, "cfin", "b", 0},
    {C2S, MSG_CINP, "cinp", "B", 2048},
    {C2S, MSG_CSET, "cset", "b q", 0},
    {C2S, MSG_CBTL, "cbtl", "s16 i b b b", 0},
    {S2C, MSG_SUSER, "suser", "h i i s20 s8", 0},
    {S2C, MSG_SUSERDEL, "suserdel", "h", 0},
    {S2C, MSG_SCHAT, "schat", "s20 s20 s256", 0},
    {S2C, MSG_SSEED, "sseed", "b", 0},
    {S2C, MSG_SJOIN, "sjoin", "h s16 i", 0},
    {S2C, MSG_SBEG, "sbeg", "h b", 0},
    {S2C, MSG_SFIN, "sfin", "h b", 0},
    {S2C, MSG_SDSTATE, "sdstate", "h b b B", 276},
    {S2C, MSG_SINP, "sinp", "h B", 2048},
    {S2C, MSG_STIME, "stime", "b q i i i s20 s16 i i i b", 0},
    {S2C, MSG_SKUSKI, "skuski", "i i s20", 0},
    {S2C, MSG_SBTLBEG, "sbtlbeg", "i i s16 i s20 b b b h", 0},
    {S2C, MSG_SBTLEND, "sbtlend", "i b", 0},
    {S2C, MSG_SBTL, "sbtl", "i h", 0},
    {S2C, MSG_SQUEUE, "squeue", "i s20 b b b", 0},
    {S2C, MSG_SAPPLES, "sapples", "h y", 0},
    {S2C, MSG_SRECPUB, "srecpub", "q b", 0},
    {C2S, MSG_XREQ, "xreq", "h b q s32", 0},
    {C2S, MSG_XBEG, "xbeg", "h i s32", 0},
    {C2S, MSG_XDATA, "xdata", "h B", 4096},
    {C2S, MSG_XFAIL, "xfail", "h b", 0},
    {C2S, MSG_XABORT, "xabort", "h b", 0},
    {S2C, MSG_XREQ, "xreq", "h b q s32", 0},
    {S2C, MSG_XBEG, "xbeg", "h i s32", 0},
    {S2C, MSG_XDATA, "xdata", "h B", 4096},
    {S2C, MSG_XFAIL, "xfail", "h b", 0},
    {S2C, MSG_XABORT, "xabort", "h b", 0},
};

struct WireField {
    char kind;
    size_t size;  // str: capacity N
};

std::vector<WireField> parse_fields(const char* text) {
    std::vector<WireField> out;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        WireField f{*p++, 0};
        while (*p >= '0' && *p <= '9') f.size = f.size * 10 + static_cast<size_t>(*p++ - '0');
        out.push_back(f);
    }
    return out;
}

// A payload at the field limits: every integer with all bytes distinct and
// its top bit set, every text N-1 characters long (Windows-1252 letters
// included), a full blob. `seed` varies the bytes between calls.
Bytes limit_payload(const LayoutCase& c, uint8_t seed) {
    Bytes out;
    uint8_t next = seed;
    for (const WireField& f : parse_fields(c.fields)) {
        switch (f.kind) {
            case 'b': out.push_back(0xF0 | (next++ & 0x0F)); break;
            case 'h': out.push_back(next++); out.push_back(0x80 | next++); break;
            case 'i': for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(next++ | (k == 3 ? 0x80 : 0))); break;
            case 'q': for (int k = 0; k < 8; ++k) out.push_back(static_cast<uint8_t>(next++ | (k == 7 ? 0x80 : 0))); break;
            case 's':
                for (size_t k = 0; k + 1 < f.size; ++k) out.push_back(static_cast<uint8_t>("Aa\xE4\xFC\x80z"[(k + next) % 6]));
                out.push_back(0);
                ++next;
                break;
            case 'y': for (int k = 0; k < 32; ++k) out.push_back(next++); break;
            case 'B': for (size_t k = 0; k < c.blob_capacity; ++k) out.push_back(static_cast<uint8_t>(k * 7 + seed)); break;
        }
    }
    return out;
}

bool ends_with_blob(const LayoutCase& c) { return std::strchr(c.fields, 'B') != nullptr; }

class CodecTest : public ::testing::Test {
protected:
    void SetUp() override { codec_init(); }

    static ErrorCode encode(NetDirection d, uint8_t code, const void* record, Bytes* out, size_t room = 8192) {
        out->assign(room, 0);
        uint16_t n = 0;
        ErrorCode err = codec_encode(d, code, record, out->data(), out->data() + out->size(), &n);
        if (err <= 0) out->resize(n);
        return err;
    }
    static ErrorCode decode(NetDirection d, uint8_t code, const Bytes& in, void* record) {
        return codec_decode(d, code, in.data(), in.data() + in.size(), record);
    }
};

// Every layout decodes a payload at its limits and encodes the record back
// to the same bytes, in the direction it belongs to.
TEST_F(CodecTest, EveryLayoutRoundTripsAtFieldLimits) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(codec_name(c.direction, c.code), c.name);
        for (uint8_t seed : {uint8_t{1}, uint8_t{0x7F}}) {
            const Bytes wire = limit_payload(c, seed);
            NetMessage m;
            std::memset(&m, 0xCC, sizeof m);
            ASSERT_EQ(decode(c.direction, c.code, wire, &m), ERR_OK);
            Bytes again;
            ASSERT_EQ(encode(c.direction, c.code, &m, &again), ERR_OK);
            EXPECT_EQ(again, wire);
        }
    }
}

// Every proper prefix of a payload without a blob is short (7); one byte too
// many is a length mismatch (5). A blob takes whatever remains instead, up
// to its capacity.
TEST_F(CodecTest, TruncatedAndOverlongPayloads) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        const Bytes wire = limit_payload(c, 3);
        NetMessage m;
        if (!ends_with_blob(c)) {
            for (size_t n = 0; n < wire.size(); ++n) {
                Bytes cut(wire.begin(), wire.begin() + static_cast<ptrdiff_t>(n));
                ASSERT_EQ(decode(c.direction, c.code, cut, &m), ERR_CAPACITY) << "prefix " << n;
            }
            Bytes longer = wire;
            longer.push_back(0);
            EXPECT_EQ(decode(c.direction, c.code, longer, &m), ERR_INVALID);
        } else {
            Bytes longer = wire;
            longer.push_back(0);
            EXPECT_EQ(decode(c.direction, c.code, longer, &m), ERR_CAPACITY) << "blob over its capacity";
        }
        // The encoder never writes at or past the end of its destination.
        Bytes dest(wire.size() + 1, 0x5A);
        ASSERT_EQ(decode(c.direction, c.code, wire, &m), ERR_OK);
        for (size_t room = 0; room < wire.size(); room += (wire.size() > 64 ? 37 : 1)) {
            uint16_t n = 0;
            std::fill(dest.begin(), dest.end(), 0x5A);
            ASSERT_EQ(codec_encode(c.direction, c.code, &m, dest.data(), dest.data() + room, &n), ERR_CAPACITY)
                << "room " << room;
            for (size_t k = room; k < dest.size(); ++k) ASSERT_EQ(dest[k], 0x5A) << "room " << room;
        }
    }
}

// Which codes exist in which direction: exactly the ones listed, nothing else.
TEST_F(CodecTest, TablesHoldOnlyTheListedCodes) {
    for (NetDirection d : {C2S, S2C}) {
        for (int code = 0; code < 256; ++code) {
            bool listed = false;
            for (const LayoutCase& c : kLayouts) listed |= c.direction == d && c.code == code;
            SCOPED_TRACE(code);
            EXPECT_EQ(codec_has_encoder(d, static_cast<uint8_t>(code)), listed);
            EXPECT_EQ(codec_has_decoder(d, static_cast<uint8_t>(code)), listed);
            if (!listed) {
                uint8_t buf[4] = {0, 0, 0, 0};
                NetMessage m{};
                uint16_t n;
                EXPECT_EQ(codec_encode(d, static_cast<uint8_t>(code), &m, buf, buf + 4, &n), ERR_UNSUPPORTED);
                EXPECT_EQ(codec_decode(d, static_cast<uint8_t>(code), buf, buf + 4, &m), ERR_UNSUPPORTED);
            }
        }
    }
    // The server's input relay has no counterpart from the client; the
    // replay publicity notice exists only towards the client.
    EXPECT_TRUE(codec_has_decoder(S2C, MSG_SINP));
    EXPECT_FALSE(codec_has_encoder(C2S, 8));
    EXPECT_FALSE(codec_has_encoder(C2S, MSG_SRECPUB));
    EXPECT_TRUE(codec_has_decoder(S2C, MSG_SRECPUB));
}

// Record members land where the wire puts them (a round trip alone would not
// notice two members swapped consistently).
TEST_F(CodecTest, RecordMembersMapToWireFields) {
    MsgSTime t{};
    t.type = 2;
    t.replay_id = 0x0102030405060708;
    t.kuski_id = -2;
    t.team_id = 0x11223344;
    t.battle_id = -1;
    std::strcpy(t.name, "kuski");
    std::strcpy(t.level, "QWQUU001");
    t.identity = 0x7EADBEEF;
    t.time = 12345;
    t.date = 0x01020304;
    t.flags = 0x06;
    Bytes wire;
    ASSERT_EQ(encode(S2C, MSG_STIME, &t, &wire), ERR_OK);
    const Bytes want = {2,    8,    7,    6,    5,    4,    3,    2,    1,    0xFE, 0xFF, 0xFF, 0xFF, 0x44, 0x33,
                        0x22, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 'k',  'u',  's',  'k',  'i',  0,    'Q',  'W',  'Q',
                        'U',  'U',  '0',  '0',  '1',  0,    0xEF, 0xBE, 0xAD, 0x7E, 0x39, 0x30, 0,    0,    4,
                        3,    2,    1,    6};
    EXPECT_EQ(wire, want);

    // sdstate: the start flags come before the previous input on the wire.
    const Bytes ds = {0x34, 0x12, 0x01, 0x2A, 9, 8, 7};
    NetMessage m;
    ASSERT_EQ(decode(S2C, MSG_SDSTATE, ds, &m), ERR_OK);
    EXPECT_EQ(m.sdstate.user_id, 0x1234);
    EXPECT_EQ(m.sdstate.flags, 0x01);
    EXPECT_EQ(m.sdstate.prev_input, 0x2A);
    ASSERT_EQ(m.sdstate.dstate.size, 3);
    EXPECT_EQ(m.sdstate.dstate.bytes[0], 9);
    EXPECT_EQ(m.sdstate.dstate.bytes[2], 7);

    MsgCSet s{};
    s.kind = 8;
    s.value = -5;
    ASSERT_EQ(encode(C2S, MSG_CSET, &s, &wire), ERR_OK);
    EXPECT_EQ(wire, (Bytes{8, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    const Bytes user = {7, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'b', 'o', 'b', 0, 'T', 'm', 0};
    ASSERT_EQ(decode(S2C, MSG_SUSER, user, &m), ERR_OK);
    EXPECT_EQ(m.suser.user_id, 7);
    EXPECT_EQ(m.suser.kuski_id, 1);
    EXPECT_EQ(m.suser.shirt_crc, -1);
    EXPECT_STREQ(m.suser.name, "bob");
    EXPECT_STREQ(m.suser.team, "Tm");

    MsgXReq x{};
    x.transfer_id = 0x0203;
    x.type = 1;
    x.key = 0x7F;
    std::strcpy(x.file, "a.rec");
    ASSERT_EQ(encode(S2C, MSG_XREQ, &x, &wire), ERR_OK);
    EXPECT_EQ(wire, (Bytes{3, 2, 1, 0x7F, 0, 0, 0, 0, 0, 0, 0, 'a', '.', 'r', 'e', 'c', 0}));
}

struct TextCase {
    const char* what;
    NetDirection direction;
    uint8_t code;
    Bytes wire;
    ErrorCode expected;
};

Bytes text_bytes(size_t n, char c) { return Bytes(n, static_cast<uint8_t>(c)); }
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(CodecTest, DecodeEdgeCases) {
    const Bytes z = {0};
    const TextCase cases[] = {
        {"schat text of 300 characters is cut", S2C, MSG_SCHAT,
         cat({{'#', 'm', 0}, {'s', 0}, text_bytes(300, 'x'), z}), ERR_OK},
        {"text without a 0 byte is short", S2C, MSG_SCHAT, cat({{'#', 'm', 0}, {'s', 0}, text_bytes(10, 'x')}),
         ERR_CAPACITY},
        {"overlong channel without a terminator is short", S2C, MSG_SCHAT, text_bytes(40, 'c'), ERR_CAPACITY},
        {"suserdel of 3 bytes leaves one over", S2C, MSG_SUSERDEL, {1, 0, 0}, ERR_INVALID},
        {"suserdel of 1 byte is short", S2C, MSG_SUSERDEL, {1}, ERR_CAPACITY},
        {"xdata of 2 bytes is an empty chunk", S2C, MSG_XDATA, {5, 0}, ERR_OK},
        {"empty payload for a one-byte message", S2C, MSG_SSEED, {}, ERR_CAPACITY},
        {"sinp over its blob capacity", S2C, MSG_SINP, cat({{1, 0}, text_bytes(2049, 'i')}), ERR_CAPACITY},
        {"sinp at its blob capacity", S2C, MSG_SINP, cat({{1, 0}, text_bytes(2048, 'i')}), ERR_OK},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        NetMessage m;
        EXPECT_EQ(decode(c.direction, c.code, c.wire, &m), c.expected);
    }
    NetMessage m;
    ASSERT_EQ(decode(S2C, MSG_SCHAT, cases[0].wire, &m), ERR_OK);
    EXPECT_EQ(std::strlen(m.schat.text), 255u);
    EXPECT_STREQ(m.schat.channel, "#m");
    ASSERT_EQ(decode(S2C, MSG_XDATA, cases[5].wire, &m), ERR_OK);
    EXPECT_EQ(m.xdata.transfer_id, 5);
    EXPECT_EQ(m.xdata.chunk.size, 0);
}

TEST_F(CodecTest, EncodeCutsTextsAndWritesEmptyBlobs) {
    MsgCLogin login{};
    std::memset(login.user, 'u', sizeof login.user);  // 20 bytes, no terminator
    std::strcpy(login.pwdhash, "AB");
    login.version = 2;
    Bytes wire;
    ASSERT_EQ(encode(C2S, MSG_CLOGIN, &login, &wire), ERR_OK);
    EXPECT_EQ(wire, cat({text_bytes(19, 'u'), {0, 'A', 'B', 0, 2, 0}}));

    // A 30-character user name given through a wider buffer is cut the same.
    char longer[31];
    std::memset(longer, 'n', 30);
    longer[30] = 0;
    std::memcpy(login.user, longer, sizeof login.user);
    ASSERT_EQ(encode(C2S, MSG_CLOGIN, &login, &wire), ERR_OK);
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 20), cat({text_bytes(19, 'n'), {0}}));

    MsgCInp inp{};
    ASSERT_EQ(encode(C2S, MSG_CINP, &inp, &wire), ERR_OK);
    EXPECT_TRUE(wire.empty());
    // A record claiming more than its capacity is refused, not over-read.
    inp.block.size = NET_INPUT_BLOB + 1;
    EXPECT_EQ(encode(C2S, MSG_CINP, &inp, &wire), ERR_CAPACITY);
}

}  // namespace
