// The message codec: every exchange between a client and the game server is
// a one-byte message code and a payload of packed little-endian fields with
// no padding and no field markers. This module turns a message record (a
// plain struct with fixed-capacity text buffers, one per code below) into its
// payload and back. It knows nothing of sockets or frames (net/proto/frame.h
// puts the three-byte header in front and moves the bytes).
//
// One codec serves both ends. Each direction has an encoder table and a
// decoder table of 256 entries indexed by code; an empty entry means the code
// does not exist in that direction. An endpoint encodes with the direction it
// sends in and decodes with the direction it receives in:
//
//     client: codec_encode(NET_TO_SERVER, ...)  codec_decode(NET_TO_CLIENT, ...)
//     server: codec_encode(NET_TO_CLIENT, ...)  codec_decode(NET_TO_SERVER, ...)
//
// Usage:
//     codec_init();                                   // once; idempotent
//     MsgCChat chat{};  copy_bounded(chat.channel, "#main"); copy_bounded(chat.text, "hi");
//     uint8_t out[512]; uint16_t n;
//     if (codec_encode(NET_TO_SERVER, MSG_CCHAT, &chat, out, out + sizeof out, &n) > 0) ...
//     NetMessage m;                                   // room for any record
//     if (codec_decode(NET_TO_SERVER, MSG_CCHAT, out, out + n, &m) > 0) ... else m.cchat
//
// Field kinds on the wire: uint8, uint16, int32, int64 little-endian;
// str(N): at most N-1 characters and a 0 byte (a record buffer of N bytes,
// always 0-terminated after a decode); bytes(32): 32 raw bytes; blob: every
// byte left in the payload (always the last field; the record holds a 16-bit
// count and a fixed-capacity buffer). Texts are single-byte Windows-1252 on
// the wire and in the program, so they are copied byte for byte.
//
// Results: ERR_OK; ERR_CAPACITY when a field, a text or its terminator does
// not fit before the end of the destination (encoding) or the payload
// (decoding), or a received blob exceeds its record's capacity; ERR_INVALID
// for bytes left over after the last field of a decoded payload;
// ERR_UNSUPPORTED when there is no encoder or decoder for the code in that
// direction. Encoding cuts an overlong text at N-1 characters; decoding
// accepts an overlong wire text and cuts it (never rejects it). A failed
// decode leaves the record partly filled; a failed encode leaves the
// destination undefined.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/errors.h"

enum NetDirection : int {
    NET_TO_SERVER = 0,  // client-to-server messages
    NET_TO_CLIENT = 1,  // server-to-client messages
};

constexpr size_t NET_CODE_COUNT = 256;

// Client to server.
enum : uint8_t {
    MSG_CLOGIN = 0,
    MSG_CCHAT = 1,
    MSG_CJOIN = 2,
    MSG_CBEG = 3,
    MSG_CFIN = 4,
    MSG_CINP = 5,
    MSG_CSET = 6,
    MSG_CBTL = 7,
};

// Server to client.
enum : uint8_t {
    MSG_SUSER = 0,
    MSG_SUSERDEL = 1,
    MSG_SCHAT = 2,
    MSG_SSEED = 3,
    MSG_SJOIN = 4,
    MSG_SBEG = 5,
    MSG_SFIN = 6,
    MSG_SDSTATE = 7,
    MSG_SINP = 8,
    MSG_STIME = 9,
    MSG_SKUSKI = 10,
    MSG_SBTLBEG = 11,
    MSG_SBTLEND = 12,
    MSG_SBTL = 13,
    MSG_SQUEUE = 14,
    MSG_SAPPLES = 15,
    MSG_SRECPUB = 32,
};

// File transfer: one layout, used in both directions.
enum : uint8_t {
    MSG_XREQ = 16,
    MSG_XBEG = 17,
    MSG_XDATA = 18,
    MSG_XFAIL = 19,
    MSG_XABORT = 20,
};

// Text capacities (record buffer bytes, including the terminating 0).
constexpr size_t NET_USER_NAME = 20;
constexpr size_t NET_PWDHASH = 65;
constexpr size_t NET_TEAM = 8;
constexpr size_t NET_LEVEL_NAME = 16;
constexpr size_t NET_TEXT = 256;
constexpr size_t NET_FILE_NAME = 32;
// Blob capacities.
constexpr size_t NET_INPUT_BLOB = 2048;
constexpr size_t NET_DSTATE_BLOB = 276;
constexpr size_t NET_CHUNK_BLOB = 4096;

// The record form of a blob: a byte count and a fixed buffer.
template <size_t Capacity>
struct NetBlob {
    uint16_t size;
    uint8_t bytes[Capacity];
};

// ---- client to server ----
struct MsgCLogin {
    char user[NET_USER_NAME];
    char pwdhash[NET_PWDHASH];
    uint16_t version;
};
struct MsgCChat {
    char channel[NET_USER_NAME];
    char text[NET_TEXT];
};
struct MsgCJoin {
    char level[NET_LEVEL_NAME];
    int32_t identity;
};
struct MsgCBeg {
    uint8_t flags;
};
struct MsgCFin {
    uint8_t end_state;
};
struct MsgCInp {
    NetBlob<NET_INPUT_BLOB> block;
};
// What a cset message sets (its kind) and what its value means.
enum : uint8_t {
    CSET_VISIBLE = 0,            // seen by everyone
    CSET_TEAM_ONLY = 1,          // seen by the own team only
    CSET_HIDDEN = 2,             // seen by no one
    CSET_REPLAYS_PUBLIC = 3,     // new replays public
    CSET_REPLAYS_PRIVATE = 4,    // new replays private
    CSET_REPLAYS_VISIBLE = 5,    // new replays public to those who see the player
    CSET_ASK_KUSKI = 6,          // value: a kuski id whose name and shirt are wanted
    CSET_BATTLE = 7,             // value: the battle control (stop, abort, abort the queued)
    CSET_REPLAY_PRIVATE = 8,     // value: a replay id; 8 + the public state below
    CSET_REPLAY_PUBLIC = 9,
    CSET_REPLAY_TEAM = 10,
};
struct MsgCSet {
    uint8_t kind;  // CSET_*
    int64_t value;
};
struct MsgCBtl {
    char level[NET_LEVEL_NAME];
    int32_t identity;
    uint8_t type;
    uint8_t minutes;
    uint8_t flags;
};

// ---- server to client ----
struct MsgSUser {
    uint16_t user_id;
    int32_t kuski_id;
    int32_t shirt_crc;
    char name[NET_USER_NAME];
    char team[NET_TEAM];
};
struct MsgSUserDel {
    uint16_t user_id;
};
struct MsgSChat {
    char channel[NET_USER_NAME];
    char sender[NET_USER_NAME];
    char text[NET_TEXT];
};
struct MsgSSeed {
    uint8_t seed;
};
struct MsgSJoin {
    uint16_t user_id;
    char level[NET_LEVEL_NAME];
    int32_t identity;
};
struct MsgSBeg {
    uint16_t user_id;
    uint8_t flags;
};
struct MsgSFin {
    uint16_t user_id;
    uint8_t end_state;
};
struct MsgSDState {
    uint16_t user_id;
    uint8_t flags;       // start flags (first on the wire)
    uint8_t prev_input;  // the last input byte before the snapshot
    NetBlob<NET_DSTATE_BLOB> dstate;
};
struct MsgSInp {
    uint16_t user_id;
    NetBlob<NET_INPUT_BLOB> block;
};
// A time record (`stime_t`).
struct MsgSTime {
    uint8_t type;
    int64_t replay_id;
    int32_t kuski_id;
    int32_t team_id;
    int32_t battle_id;
    char name[NET_USER_NAME];
    char level[NET_LEVEL_NAME];
    int32_t identity;
    int32_t time;
    int32_t date;
    uint8_t flags;
};
struct MsgSKuski {
    int32_t kuski_id;
    int32_t shirt_crc;
    char name[NET_USER_NAME];
};
struct MsgSBtlBeg {
    int32_t battle_id;
    int32_t starter_kuski_id;
    char level[NET_LEVEL_NAME];
    int32_t identity;
    char starter[NET_USER_NAME];
    uint8_t type;
    uint8_t minutes;
    uint8_t flags;
    uint16_t seconds_left;
};
struct MsgSBtlEnd {
    int32_t battle_id;
    uint8_t aborted;
};
struct MsgSBtl {
    int32_t battle_id;
    uint16_t seconds_left;
};
struct MsgSQueue {
    int32_t entry_id;
    char name[NET_USER_NAME];
    uint8_t type;
    uint8_t minutes;
    uint8_t flags;
};
struct MsgSApples {
    uint16_t user_id;
    uint8_t bitmap[32];
};
struct MsgSRecPub {
    int64_t replay_id;
    uint8_t state;
};

// ---- both directions ----
struct MsgXReq {
    uint16_t transfer_id;
    uint8_t type;
    int64_t key;
    char file[NET_FILE_NAME];
};
struct MsgXBeg {
    uint16_t transfer_id;
    int32_t size;
    char file[NET_FILE_NAME];
};
struct MsgXData {
    uint16_t transfer_id;
    NetBlob<NET_CHUNK_BLOB> chunk;
};
struct MsgXFail {
    uint16_t transfer_id;
    uint8_t reason;
};
struct MsgXAbort {
    uint16_t transfer_id;
    uint8_t reason;
};

// Room for any record: the destination of a decode whose code is known only
// at run time.
union NetMessage {
    MsgCLogin clogin;
    MsgCChat cchat;
    MsgCJoin cjoin;
    MsgCBeg cbeg;
    MsgCFin cfin;
    MsgCInp cinp;
    MsgCSet cset;
    MsgCBtl cbtl;
    MsgSUser suser;
    MsgSUserDel suserdel;
    MsgSChat schat;
    MsgSSeed sseed;
    MsgSJoin sjoin;
    MsgSBeg sbeg;
    MsgSFin sfin;
    MsgSDState sdstate;
    MsgSInp sinp;
    MsgSTime stime;
    MsgSKuski skuski;
    MsgSBtlBeg sbtlbeg;
    MsgSBtlEnd sbtlend;
    MsgSBtl sbtl;
    MsgSQueue squeue;
    MsgSApples sapples;
    MsgSRecPub srecpub;
    MsgXReq xreq;
    MsgXBeg xbeg;
    MsgXData xdata;
    MsgXFail xfail;
    MsgXAbort xabort;
};

// Fills the four tables. Called once when the online subsystem starts (again
// is harmless); encode and decode answer ERR_UNSUPPORTED for every code
// before it.
void codec_init();

// Writes the payload of `record` (the record type of `code`) into
// [begin, end), never at or past end; *written gets the payload size.
[[nodiscard]] ErrorCode codec_encode(NetDirection direction, uint8_t code, const void* record, uint8_t* begin,
                       uint8_t* end, uint16_t* written);
// Fills `record` (the record type of `code`; a NetMessage fits all) from
// exactly the bytes of [begin, end).
[[nodiscard]] ErrorCode codec_decode(NetDirection direction, uint8_t code, const uint8_t* begin, const uint8_t* end,
                       void* record);

bool codec_has_encoder(NetDirection direction, uint8_t code);
bool codec_has_decoder(NetDirection direction, uint8_t code);
// The message's name ("clogin", "sinp", ...) or null for an empty entry.
const char* codec_name(NetDirection direction, uint8_t code);
// The record size of the code's message, 0 for an empty entry.
size_t codec_record_size(NetDirection direction, uint8_t code);
