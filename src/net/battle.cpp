// Battles: state, the four messages, the queue mirror and the battle texts.
#include "net/battle.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/format.h"
#include "base/log.h"
#include "base/strings.h"
#include "sim/level_names.h"

namespace {

// Without a clock hook the time is zero, so an end time is then just the seconds left.
Fixed hook_now(const Battles& b) { return b.hooks.now ? b.hooks.now(b.hooks.user) : Fixed{0}; }

// Calls a hook only when it is set, with user put first. __VA_OPT__ adds the comma only when
// further arguments follow, so hooks that take just user work too, and the do/while makes the call
// one statement that can follow an unbraced if.
#define CALL(b, hook, ...) \
    do {                   \
        if ((b)->hooks.hook) (b)->hooks.hook((b)->hooks.user __VA_OPT__(, ) __VA_ARGS__); \
    } while (0)

void set_results_title(Battles* b, const char* prefix) {
    char display[LEVEL_NAME_SIZE];
    level_display_name(display, b->state.level);
    char title[BATTLE_LINE_SIZE];
    std::snprintf(title, sizeof title, "%s%s", prefix, display);
    CALL(b, set_results_title, title);
}

// strchr also finds the terminating zero of its string, so a zero character has to be ruled out
// separately.
bool is_vowel(char c) { return std::strchr("aeiouyAEIOUY", c) != nullptr && c != '\0'; }

}  // namespace

// Resets everything first, hooks included, so battles_set_hooks and battles_use_queue belong after
// it. queue then points into b itself: a copy of the struct would still point at the first one's
// ring.
ErrorCode battles_init(Battles* b) {
    *b = Battles{};
    // On failure created stays false, which makes battles_free a no-op.
    TRY(b->own_queue.init(8));
    b->queue = &b->own_queue;
    b->created = true;
    return ERR_OK;
}

// Frees only own_queue; a ring set by battles_use_queue stays with its owner.
void battles_free(Battles* b) {
    if (!b->created) return;
    b->own_queue.free();
    *b = Battles{};
}

// Only the pointer changes: entries already in the former ring are not moved over.
void battles_use_queue(Battles* b, Queue<BattleQueueEntry>* queue) { b->queue = queue ? queue : &b->own_queue; }

void battles_set_hooks(Battles* b, const BattleHooks* hooks) { b->hooks = hooks ? *hooks : BattleHooks{}; }

void battles_clear(Battles* b) {
    b->state = OnlineBattle{};
    b->queue->clear();
}

const char* battle_type_short(uint8_t type) {
    switch (type) {
        case BATTLE_TYPE_NORMAL: return "Normal";
        case BATTLE_TYPE_FIRST_FINISH: return "First finish";
        case BATTLE_TYPE_APPLE: return "Apple";
        default: return "Unknown";
    }
}

const char* battle_type_long(uint8_t type) {
    switch (type) {
        case BATTLE_TYPE_NORMAL: return "Battle";
        case BATTLE_TYPE_FIRST_FINISH: return "First finish battle";
        case BATTLE_TYPE_APPLE: return "Apple battle";
        default: return "Unknown";
    }
}

void battle_on_begin(Battles* b, const MsgSBtlBeg& m) {
    if (b->state.running) log_debug("batle alredy runign");
    OnlineBattle& s = b->state;
    s.level = level_ref_make(m.level, static_cast<uint32_t>(m.identity));
    copy_bounded(s.starter, m.starter);
    s.battle_id = m.battle_id;
    s.starter_kuski_id = m.starter_kuski_id;
    s.type = m.type;
    s.duration = m.minutes;
    s.flags = m.flags;
    // The server sends the time left rather than a time of day, so its clock and ours need not
    // agree.
    s.end_time = hook_now(*b) + fixed_int(m.seconds_left);
    s.running = true;
    CALL(b, clear_results);
    if (s.type == BATTLE_TYPE_APPLE) CALL(b, clear_apples);
    char text[BATTLE_LINE_SIZE];
    std::snprintf(text, sizeof text, "%d min %s running in %s", int(s.duration), battle_type_long(s.type),
                  s.level.name);
    CALL(b, notify, text);
    set_results_title(b, "Battle standings - ");
    // The status window is hidden until now, so nothing else would ask it.
    CALL(b, refresh_status);
    CALL(b, battle_level_changed);
}

void battle_on_time(Battles* b, const MsgSBtl& m) {
    if (m.battle_id != b->state.battle_id) log_error("sbtl wrong bat_id");
    b->state.end_time = hook_now(*b) + fixed_int(m.seconds_left);
    CALL(b, refresh_status);
}

void battle_on_end(Battles* b, const MsgSBtlEnd& m) {
    // Cleared before the hooks run, so battle_status_lines and battle_apple_level already answer
    // false if a hook asks them.
    b->state.running = false;
    char text[BATTLE_LINE_SIZE];
    BattleResult leader;
    if (m.aborted == 1) {
        copy_bounded(text, "Battle aborted");
    } else if (!b->hooks.leader || !b->hooks.leader(b->hooks.user, &leader)) {
        copy_bounded(text, "Battle over");
    } else {
        // Whoever leads the standings at this moment is the winner, so the table must still hold
        // its entries when the message arrives.
        b->state.winner_replay_id = leader.replay_id;
        char name[BATTLE_WINNER_SIZE];
        battle_winner_name(name, leader.name, b->hooks.bigname && b->hooks.bigname(b->hooks.user));
        std::snprintf(text, sizeof text, "Battle over, gz %s!!!", name);
    }
    CALL(b, notify, text);
    set_results_title(b, "Battle results - ");
    CALL(b, refresh_results);
    CALL(b, refresh_status);
    CALL(b, battle_level_changed);
}

ErrorCode battle_on_queue(Battles* b, const MsgSQueue& m) {
    ErrorCode result = ERR_OK;
    if (m.type == BATTLE_QUEUE_REMOVE) {
        // Rebuilt without the entries of that id; on failure the queue stays.
        Queue<BattleQueueEntry> rebuilt;
        if (rebuilt.init(8) > 0) {
            log_error("memory");
            result = ERR_MEMORY;
        } else {
            // Kept entries go over in their old order, and the first failed push ends the loop.
            for (int64_t i = 0, n = battle_queue_count(*b); i < n && result <= 0; ++i) {
                const BattleQueueEntry* e = battle_queue_at(*b, i);
                if (e->entry_id != m.entry_id && rebuilt.push(*e) > 0) result = ERR_MEMORY;
            }
            if (result > 0) {
                log_error("memory");
                rebuilt.free();
            } else {
                // The old storage is released before the struct copy replaces it. Writing through
                // the pointer updates the session's ring in place when that is the one in use.
                b->queue->free();
                *b->queue = rebuilt;
            }
        }
    } else {
        // The message is const, so a copy is terminated; a name that fills its field would
        // otherwise run on.
        BattleQueueEntry e = m;
        e.name[sizeof e.name - 1] = '\0';
        if (b->queue->push(e) > 0) {
            log_error("memory");
            result = ERR_MEMORY;
        }
    }
    CALL(b, refresh_queue);
    return result;
}

int64_t battle_queue_count(const Battles& b) { return b.queue->size(); }

// The pointer goes into the ring itself, so it must not be kept across a removal, which frees that
// storage.
const BattleQueueEntry* battle_queue_at(const Battles& b, int64_t index) {
    if (index < 0 || index >= battle_queue_count(b)) return nullptr;
    return &(*b.queue)[index];
}

bool battle_apple_level(const Battles& b, LevelRef* level) {
    if (!b.state.running || b.state.type != BATTLE_TYPE_APPLE) return false;
    if (level) *level = b.state.level;
    return true;
}

// Looks for the last vowel from the end, then writes the part before it, ten copies of the vowel
// and the rest. For "johnny" n is 6 and vowel is 5, giving 5 + 10 = 15 characters. The longest
// case is 18 + 10 characters and the zero, 29 of the 32 bytes.
void battle_winner_name(char (&out)[BATTLE_WINNER_SIZE], const char* name, bool bigname) {
    const size_t n = strnlen(name, BATTLE_NAME_SIZE - 1);
    size_t vowel = n;
    for (size_t i = n; bigname && i-- > 0;) {
        if (is_vowel(name[i])) {
            vowel = i;
            break;
        }
    }
    // vowel still equals n when bigname is off or the name has no vowel; the name is then copied
    // without shouting.
    if (vowel == n) {
        std::snprintf(out, sizeof out, "%.*s", int(n), name);
        return;
    }
    size_t k = 0;
    for (size_t i = 0; i < vowel; ++i) out[k++] = name[i];
    for (int i = 0; i < 10; ++i) out[k++] = name[vowel];
    for (size_t i = vowel + 1; i < n; ++i) out[k++] = name[i];
    out[k] = '\0';
    // toupper is defined only for unsigned char values and EOF, so a negative char needs the cast.
    for (size_t i = 0; i < k; ++i) out[i] = char(std::toupper(static_cast<unsigned char>(out[i])));
}

bool battle_status_lines(const Battles& b, Fixed now, bool millis, char (&line1)[BATTLE_LINE_SIZE],
                         char (&line2)[BATTLE_LINE_SIZE]) {
    line1[0] = line2[0] = '\0';
    const OnlineBattle& s = b.state;
    if (!s.running) return false;
    const int64_t left_raw = s.end_time.raw - now.raw;
    // Fixed keeps whole seconds above the low 32 bits, so the shift drops the fraction: 9.9
    // seconds left count as 9. Past the end it stays 0 until sbtlend clears running.
    const int64_t seconds = left_raw > 0 ? (left_raw >> 32) : 0;
    const int64_t ticks64 = seconds * 500;
    // Above 4294967 seconds the product no longer fits 32 bits, so it is held at the maximum.
    const int32_t ticks = ticks64 > INT32_MAX ? INT32_MAX : int32_t(ticks64);
    char left[32];
    format_race_time(left, sizeof left, ticks, false);
    if (char* colon = std::strrchr(left, ':')) *colon = '\0';
    std::snprintf(line1, sizeof line1, "%s in %s by %s ends in %s / %02d:00", battle_type_long(s.type), s.level.name,
                  s.starter, left, int(s.duration));
    BattleResult leader;
    // No hook or an empty table leaves line2 empty; the window still shows line1.
    if (b.hooks.leader && b.hooks.leader(b.hooks.user, &leader)) {
        char value[32];
        format_result_time(value, sizeof value, leader.value, millis);
        std::snprintf(line2, sizeof line2, "Leader: %s - %s", leader.name, value);
    }
    return true;
}

ErrorCode battle_parse_start(int argc, const char* const* argv, const LevelRef& level, MsgCBtl* out, char* bad_flag) {
    if (argc < 2 || argc > 3) return ERR_GENERAL;
    *out = MsgCBtl{};
    // Only the low byte travels: 300 minutes ask for 44.
    out->minutes = static_cast<uint8_t>(std::strtol(argv[1], nullptr, 10));
    out->type = BATTLE_TYPE_NORMAL;
    out->flags = 0;
    if (argc == 3) {
        // Letters may be combined in one word. 's' sets a bit beside the type, while of 'f' and
        // 'a' the last one wins: "sfa" gives flags 1 and an apple battle.
        for (const char* c = argv[2]; *c; ++c) {
            switch (*c) {
                case 's': out->flags |= 1; break;
                case 'f': out->type = BATTLE_TYPE_FIRST_FINISH; break;
                case 'a': out->type = BATTLE_TYPE_APPLE; break;
                default:
                    *bad_flag = *c;
                    return ERR_INVALID;
            }
        }
    }
    copy_bounded(out->level, level.name, sizeof out->level);
    out->identity = static_cast<int32_t>(level.identity);
    return ERR_OK;
}
