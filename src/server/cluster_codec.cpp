/*
 * Turns a ClusterMessage into the text of one notification and back. cluster_encode writes a
 * common header and then the fields of the message's kind into a fixed buffer, and wraps the bytes
 * in base64; cluster_decode unwraps them, reads the header, then the fields, and checks the values
 * on the way. The put_ and get_ helpers come in pairs that must handle the same fields in the same
 * order, since nothing in the bytes marks where a field starts. Errors gather in the Writer or
 * Reader and are looked at after a run of fields.
 */
#include "server/cluster_codec.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "base/reader.h"
#include "base/strings.h"
#include "base/writer.h"
#include "sim/level_names.h"

namespace {

// The binary form is at most this long: base64 of it stays inside the payload limit.
constexpr size_t kBinaryMax = CLUSTER_PAYLOAD_MAX / 4 * 3;

// A text that fills its array without a terminator is cut to size - 1 characters, so what is
// written here fits get_text when both sides pass the size of the same field.
void put_text(Writer* w, const char* text, size_t size) {
    size_t n = strnlen(text, size - 1);
    writer_bytes(w, text, n);
    writer_u8(w, 0);
}

// A 0-terminated text of at most size - 1 characters; anything longer or
// unterminated fails the reader.
void get_text(Reader* r, char* out, size_t size) {
    size_t n = 0;
    for (;;) {
        uint8_t c = reader_u8(r);
        // Asked before the byte is used: the value of a failed read means nothing and must not
        // pass for a terminator or a character.
        if (!reader_ok(*r)) break;
        if (c == 0) break;
        // Keeps room for the terminator: with a size of 16, fifteen characters and a 0 pass, while
        // a sixteenth character arrives with n at 15 and fails.
        if (n + 1 >= size) {
            reader_fail(r, ERR_INVALID);
            break;
        }
        out[n++] = static_cast<char>(c);
    }
    out[n] = 0;
}

bool get_flag(Reader* r) {
    uint8_t v = reader_u8(r);
    if (v > 1) reader_fail(r, ERR_INVALID);
    return v == 1;
}

// A field added, dropped or moved here must change in get_player too, and needs a new
// CLUSTER_FORMAT; otherwise servers still on the old layout misread the record instead of
// returning ERR_UNSUPPORTED.
void put_player(Writer* w, const ClusterPlayer& p) {
    writer_i32(w, p.kuski);
    put_text(w, p.name, sizeof p.name);
    put_text(w, p.team, sizeof p.team);
    writer_i32(w, p.team_id);
    writer_u8(w, p.admin ? 1 : 0);
    writer_u8(w, p.visibility);
    writer_i64(w, p.login_ms);
}

void get_player(Reader* r, ClusterPlayer* p) {
    p->kuski = reader_i32(r);
    get_text(r, p->name, sizeof p->name);
    get_text(r, p->team, sizeof p->team);
    p->team_id = reader_i32(r);
    p->admin = get_flag(r);
    p->visibility = reader_u8(r);
    p->login_ms = reader_i64(r);
    // The checks below judge the record as a whole, so they wait until its fields were read; a
    // record cut short keeps the error it already has.
    if (!reader_ok(*r)) return;
    if (p->kuski <= 0 || !store_user_name_valid(p->name) || !store_team_name_valid(p->team) || p->team_id < 0 ||
        p->visibility > 2)
        reader_fail(r, ERR_INVALID);
}

void put_level(Writer* w, const LevelRef& level) {
    put_text(w, level.name, sizeof level.name);
    writer_u32(w, level.identity);
}

// Times and battles both read their level through here, so a name that is not allowed fails the
// whole message.
void get_level(Reader* r, LevelRef* level) {
    get_text(r, level->name, sizeof level->name);
    level->identity = reader_u32(r);
    if (reader_ok(*r) && !level_name_allowed(level->name)) reader_fail(r, ERR_INVALID);
}

// Takes the message rather than its StoreTime because new_best and visibility travel with the time
// but are kept beside it.
void put_time(Writer* w, const ClusterMessage& m) {
    const StoreTime& t = m.time;
    writer_i64(w, t.run.replay_id);
    writer_i32(w, t.run.kuski);
    writer_i32(w, t.run.battle);
    put_level(w, t.run.level);
    writer_i32(w, t.run.time);
    writer_i32(w, t.run.date);
    writer_u8(w, t.run.public_state);
    writer_u8(w, t.run.finished ? 1 : 0);
    put_text(w, t.name, sizeof t.name);
    writer_i32(w, t.team_id);
    writer_u8(w, m.new_best ? 1 : 0);
    writer_u8(w, m.visibility);
}

void get_time(Reader* r, ClusterMessage* m) {
    StoreTime& t = m->time;
    t.run.replay_id = reader_i64(r);
    t.run.kuski = reader_i32(r);
    t.run.battle = reader_i32(r);
    get_level(r, &t.run.level);
    t.run.time = reader_i32(r);
    t.run.date = reader_i32(r);
    t.run.public_state = reader_u8(r);
    t.run.finished = get_flag(r);
    get_text(r, t.name, sizeof t.name);
    t.team_id = reader_i32(r);
    m->new_best = get_flag(r);
    m->visibility = reader_u8(r);
    if (!reader_ok(*r)) return;
    // A battle of -1 passes and so does a time of 0, while replay and kuski ids start at 1.
    if (t.run.replay_id <= 0 || t.run.kuski <= 0 || t.run.battle < -1 || t.run.time < 0 || t.run.public_state > 2 ||
        !store_user_name_valid(t.name) || t.team_id < 0 || m->visibility > 2)
        reader_fail(r, ERR_INVALID);
}

void put_battle(Writer* w, const ClusterBattle& b) {
    writer_i32(w, b.id);
    writer_i32(w, b.starter_kuski);
    put_text(w, b.starter, sizeof b.starter);
    put_level(w, b.level);
    writer_u8(w, b.type);
    writer_u8(w, b.minutes);
    writer_u8(w, b.flags);
    writer_u16(w, b.seconds_left);
    writer_u8(w, b.aborted ? 1 : 0);
}

void get_battle(Reader* r, ClusterBattle* b) {
    b->id = reader_i32(r);
    b->starter_kuski = reader_i32(r);
    get_text(r, b->starter, sizeof b->starter);
    get_level(r, &b->level);
    b->type = reader_u8(r);
    b->minutes = reader_u8(r);
    b->flags = reader_u8(r);
    b->seconds_left = reader_u16(r);
    b->aborted = get_flag(r);
    if (!reader_ok(*r)) return;
    // The same bounds as a battle asked for by a client (server/battle_state.h).
    if (b->id <= 0 || b->starter_kuski <= 0 || !store_user_name_valid(b->starter) || b->type > 2 || b->minutes < 1 ||
        b->minutes > 60 || b->seconds_left > 3600)
        reader_fail(r, ERR_INVALID);
}

}  // namespace

// The search for the terminator stops after CLUSTER_SERVER_NAME_SIZE bytes, so an unterminated
// array gives n = 16 and is refused without reading past its end.
bool cluster_server_name_valid(const char* name) {
    size_t n = strnlen(name, CLUSTER_SERVER_NAME_SIZE);
    if (n < 1 || n >= static_cast<size_t>(CLUSTER_SERVER_NAME_SIZE)) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Only the kind is checked on this side: a message with instance 0 or a bad server name is
// encoded, but cluster_decode refuses it at the other end. On an error *payload keeps its old
// content.
ErrorCode cluster_encode(const ClusterMessage& m, std::string* payload) {
    if (m.kind < CLUSTER_BEAT || m.kind >= CLUSTER_KIND_END) return ERR_INVALID;
    uint8_t bin[kBinaryMax];
    Writer w;
    writer_init(&w, bin, sizeof bin);
    writer_u8(&w, CLUSTER_FORMAT);
    writer_u8(&w, m.kind);
    writer_u64(&w, m.instance);
    writer_u32(&w, m.seq);
    put_text(&w, m.server, sizeof m.server);
    switch (m.kind) {
    case CLUSTER_ASK:
        writer_u64(&w, m.target);
        break;
    case CLUSTER_ONLINE:
        put_player(&w, m.player);
        break;
    case CLUSTER_OFFLINE:
        writer_i32(&w, m.player.kuski);
        break;
    case CLUSTER_CHAT:
        put_text(&w, m.sender, sizeof m.sender);
        put_text(&w, m.text, sizeof m.text);
        break;
    case CLUSTER_TIME:
        put_time(&w, m);
        break;
    case CLUSTER_BATTLE_BEGIN:
    case CLUSTER_BATTLE_END:
        put_battle(&w, m.battle);
        break;
    default:  // BEAT, BYE: the header says it all
        break;
    }
    if (w.err > 0) return w.err;
    size_t n = writer_size(w);
    size_t encoded = sodium_base64_encoded_len(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // The length from libsodium counts a terminator. A full buffer of 6000 bytes gives 8001, and
    // 8000 characters just fit.
    if (encoded - 1 > CLUSTER_PAYLOAD_MAX) return ERR_CAPACITY;
    // sodium_bin2base64 writes the terminator as well, so the string needs room for it first: 19
    // bytes give encoded = 27, of which 26 characters stay.
    payload->resize(encoded);
    sodium_bin2base64(payload->data(), encoded, bin, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    payload->resize(encoded - 1);  // without its terminator
    return ERR_OK;
}

// The payload needs no terminator. On an error *m may be partly filled, so use it only after
// ERR_OK.
ErrorCode cluster_decode(const char* payload, size_t size, ClusterMessage* m) {
    *m = ClusterMessage{};
    if (size == 0 || size > CLUSTER_PAYLOAD_MAX) return ERR_INVALID;
    uint8_t bin[kBinaryMax];
    size_t n = 0;
    const char* end = nullptr;
    // Because it is given a place for end, sodium_base642bin returns 0 even when it stops at a
    // character outside the alphabet; comparing end with the payload's end catches that.
    if (sodium_base642bin(bin, sizeof bin, payload, size, nullptr, &n, &end,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != payload + size)
        return ERR_INVALID;
    Reader r;
    reader_init_memory(&r, bin, n);
    uint8_t format = reader_u8(&r);
    if (!reader_ok(r)) return ERR_INVALID;
    // Decided before anything else is read, as another format may lay out the rest differently.
    if (format != CLUSTER_FORMAT) return ERR_UNSUPPORTED;
    m->kind = reader_u8(&r);
    m->instance = reader_u64(&r);
    m->seq = reader_u32(&r);
    get_text(&r, m->server, sizeof m->server);
    // Instance 0 cannot name a sender, because a target of 0 in CLUSTER_ASK means all servers.
    if (!reader_ok(r) || m->kind < CLUSTER_BEAT || m->kind >= CLUSTER_KIND_END || m->instance == 0 ||
        !cluster_server_name_valid(m->server))
        return ERR_INVALID;
    switch (m->kind) {
    case CLUSTER_ASK:
        m->target = reader_u64(&r);
        break;
    case CLUSTER_ONLINE:
        get_player(&r, &m->player);
        break;
    case CLUSTER_OFFLINE:
        m->player.kuski = reader_i32(&r);
        if (reader_ok(r) && m->player.kuski <= 0) reader_fail(&r, ERR_INVALID);
        break;
    case CLUSTER_CHAT:
        get_text(&r, m->sender, sizeof m->sender);
        get_text(&r, m->text, sizeof m->text);
        if (reader_ok(r) && (!store_user_name_valid(m->sender) || !m->text[0])) reader_fail(&r, ERR_INVALID);
        break;
    case CLUSTER_TIME:
        get_time(&r, m);
        break;
    case CLUSTER_BATTLE_BEGIN:
    case CLUSTER_BATTLE_END:
        get_battle(&r, &m->battle);
        break;
    default:
        break;
    }
    // Also catches what the cases leave to it, such as a CLUSTER_ASK cut short in its target, or
    // bytes after the header of a CLUSTER_BEAT.
    if (!reader_ok(r) || r.cur != r.end) return ERR_INVALID;
    return ERR_OK;
}
