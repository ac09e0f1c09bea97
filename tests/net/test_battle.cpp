// Battles: the start request's flags, the messages' effects through
// recording hooks, the winner's announcement, the queue mirror and the
// battle status window's lines and place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/battle.h"

namespace {

using Lines = std::vector<std::string>;

// Feeds argument lists to the parser and checks the request it fills in, or the error and the
// letter it names.
TEST(BattleStart, FlagsAndDuration) {
    struct Case {
        std::vector<const char*> args;
        ErrorCode result;
        uint8_t type, minutes, flags;
        char bad;
    };
    // The last type letter wins, so "fa" is an apple battle and "af" a first finish; "s" sets flag
    // 1 and combines with either. Minutes are kept in one byte, so 300 comes out as 300 - 256 =
    // 44. A bad letter is named even after a good one, while a wrong number of arguments names
    // none.
    const Case cases[] = {
        {{"start", "5", "fa"}, 0, BATTLE_TYPE_APPLE, 5, 0, 0},
        {{"start", "5", "af"}, 0, BATTLE_TYPE_FIRST_FINISH, 5, 0, 0},
        {{"start", "5", "sf"}, 0, BATTLE_TYPE_FIRST_FINISH, 5, 1, 0},
        {{"start", "5", "sa"}, 0, BATTLE_TYPE_APPLE, 5, 1, 0},
        {{"start", "5"}, 0, BATTLE_TYPE_NORMAL, 5, 0, 0},
        {{"start", "300"}, 0, BATTLE_TYPE_NORMAL, 44, 0, 0},
        {{"start", "5", "x"}, ERR_INVALID, 0, 0, 0, 'x'},
        {{"start", "5", "sx"}, ERR_INVALID, 0, 0, 0, 'x'},
        {{"start"}, ERR_GENERAL, 0, 0, 0, 0},
        {{"start", "5", "s", "a"}, ERR_GENERAL, 0, 0, 0, 0},
    };
    const LevelRef level = level_ref_make("mylev", 0xDEADBEEF);
    for (const Case& c : cases) {
        MsgCBtl m{};
        char bad = 0;
        const ErrorCode r = battle_parse_start(int(c.args.size()), c.args.data(), level, &m, &bad);
        // The label for failures is the last argument of interest; the size checks keep it inside
        // the shorter lists.
        const std::string what = c.args.size() > 2 ? c.args[2] : c.args.size() > 1 ? c.args[1] : "-";
        EXPECT_EQ(r, c.result) << what;
        EXPECT_EQ(bad, c.bad) << what;
        if (r != 0) continue;
        EXPECT_EQ(m.type, c.type) << what;
        EXPECT_EQ(m.minutes, c.minutes) << what;
        EXPECT_EQ(m.flags, c.flags) << what;
        EXPECT_STREQ(m.level, "mylev");
        EXPECT_EQ(uint32_t(m.identity), 0xDEADBEEFu);
    }
}

// With bigname on, the name is put in capitals and its last vowel is written ten times.
TEST(BattleWinner, BignameHoldsTheLastVowel) {
    struct Case {
        const char* name;
        bool bigname;
        const char* shown;
    };
    // In "johnny" the y counts as a vowel. "Zz" has none and stays as it is, small letter
    // included. The longest case gives 18 letters plus ten U's, 28 characters, which must fit in
    // BATTLE_WINNER_SIZE.
    const Case cases[] = {
        {"johnny", true, "JOHNNYYYYYYYYYY"}, {"abc", true, "AAAAAAAAAABC"}, {"Zz", true, "Zz"},
        {"Kayla", true, "KAYLAAAAAAAAAA"},   {"Kayla", false, "Kayla"},      {"", true, ""},
        {"E", true, "EEEEEEEEEE"},
        {"nineteencharactersu", true, "NINETEENCHARACTERSUUUUUUUUUU"},
    };
    for (const Case& c : cases) {
        char out[BATTLE_WINNER_SIZE];
        battle_winner_name(out, c.name, c.bigname);
        EXPECT_STREQ(out, c.shown) << c.name;
    }
}

// Both ends of the hooks: they append to events in call order, and they answer from the other
// fields, which a test sets beforehand.
struct Seen {
    Lines events;
    bool has_leader = false;
    BattleResult leader;
    bool bigname = false;
    Fixed now{0};
};

// The hooks ignore their void* and reach the current test's record through this, so it is valid
// only between SetUp and TearDown.
Seen* seen = nullptr;

BattleHooks recording_hooks() {
    BattleHooks h;
    h.now = [](void*) { return seen->now; };
    h.leader = [](void*, BattleResult* out) {
        // Without a leader the output is left untouched, and only the returned false tells the
        // caller so.
        if (seen->has_leader) *out = seen->leader;
        return seen->has_leader;
    };
    h.clear_results = [](void*) { seen->events.push_back("clear results"); };
    h.clear_apples = [](void*) { seen->events.push_back("clear apples"); };
    h.notify = [](void*, const char* t) { seen->events.push_back(std::string("notify ") + t); };
    h.set_results_title = [](void*, const char* t) { seen->events.push_back(std::string("title ") + t); };
    h.refresh_results = [](void*) { seen->events.push_back("refresh results"); };
    h.refresh_status = [](void*) { seen->events.push_back("refresh status"); };
    h.refresh_queue = [](void*) { seen->events.push_back("refresh queue"); };
    h.battle_level_changed = [](void*) { seen->events.push_back("battle level"); };
    h.bigname = [](void*) { return seen->bigname; };
    return h;
}

class BattleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the hooks are installed, since each of them follows this pointer.
        seen = &seen_;
        ASSERT_EQ(battles_init(&b_), 0);
        const BattleHooks h = recording_hooks();
        battles_set_hooks(&b_, &h);
    }
    void TearDown() override {
        battles_free(&b_);
        seen = nullptr;
    }
    // Starts a battle through the same handler a server message would reach. minutes is the full
    // length and seconds_left what remains of it, so a test can join a battle midway.
    void begin(uint8_t type, uint8_t minutes, uint16_t seconds_left, int32_t id = 7) {
        MsgSBtlBeg m{};
        m.battle_id = id;
        m.starter_kuski_id = 42;
        std::strcpy(m.level, "hills");
        m.identity = 1234;
        std::strcpy(m.starter, "starter");
        m.type = type;
        m.minutes = minutes;
        m.flags = 1;
        m.seconds_left = seconds_left;
        battle_on_begin(&b_, m);
    }
    std::pair<std::string, std::string> lines(bool millis = false) {
        char one[BATTLE_LINE_SIZE], two[BATTLE_LINE_SIZE];
        battle_status_lines(b_, seen_.now, millis, one, two);
        return {one, two};
    }
    // Adds and removals use the same message: with the type BATTLE_QUEUE_REMOVE the id selects
    // what goes, and the name and minutes do not matter.
    void queue(int32_t id, const char* name, uint8_t type) {
        MsgSQueue m{};
        m.entry_id = id;
        std::strcpy(m.name, name);
        m.type = type;
        m.minutes = 3;
        EXPECT_EQ(battle_on_queue(&b_, m), 0);
    }
    // Joins the names in queue order, so one comparison checks both content and order.
    std::string queue_names() {
        std::string s;
        for (int64_t i = 0; i < battle_queue_count(b_); ++i) s += std::string(s.empty() ? "" : " ") + battle_queue_at(b_, i)->name;
        return s;
    }

    Battles b_;
    Seen seen_;
};

TEST_F(BattleTest, StartCorrectionAndEnd) {
    seen_.now = fixed_int(100);
    begin(BATTLE_TYPE_APPLE, 5, 300);
    // The whole list is compared, so the order of the calls is part of what is tested. "clear
    // apples" appears because this is an apple battle.
    EXPECT_EQ(seen_.events, (Lines{"clear results", "clear apples", "notify 5 min Apple battle running in hills",
                                   "title Battle standings - hills", "refresh status", "battle level"}));
    LevelRef level;
    ASSERT_TRUE(battle_apple_level(b_, &level));
    EXPECT_TRUE(level_ref_equal(level, level_ref_make("hills", 1234)));
    // The end is stored as a point in time: now at 100 s plus 300 s left gives 400.
    EXPECT_EQ(b_.state.end_time.raw, fixed_int(400).raw);
    EXPECT_EQ(b_.state.flags, 1);
    EXPECT_EQ(b_.state.starter_kuski_id, 42);

    // A correction for another battle is logged and still applied.
    seen_.events.clear();
    MsgSBtl t{};
    t.battle_id = 8;
    t.seconds_left = 61;
    battle_on_time(&b_, t);
    // The correction counts from the current time, 100 + 61 = 161, and replaces the old end.
    EXPECT_EQ(b_.state.end_time.raw, fixed_int(161).raw);
    EXPECT_EQ(seen_.events, (Lines{"refresh status"}));

    // The winner is the first battle result.
    seen_.events.clear();
    seen_.has_leader = true;
    std::strcpy(seen_.leader.name, "johnny");
    seen_.leader.replay_id = 555;
    seen_.bigname = true;
    // The leader is asked for when the end message arrives, and its replay id becomes the
    // winner's.
    battle_on_end(&b_, MsgSBtlEnd{7, 0});
    EXPECT_FALSE(b_.state.running);
    // False once the battle has ended, though it was an apple battle.
    EXPECT_FALSE(battle_apple_level(b_, nullptr));
    EXPECT_EQ(b_.state.winner_replay_id, 555);
    EXPECT_EQ(seen_.events, (Lines{"notify Battle over, gz JOHNNYYYYYYYYYY!!!", "title Battle results - hills",
                                   "refresh results", "refresh status", "battle level"}));
}

TEST_F(BattleTest, EndTexts) {
    struct Case {
        uint8_t aborted;
        bool leader;
        const char* text;
        // The expected winner_replay_id: 99 where the value set before the end must stay, 321
        // where the leader's replaces it.
        int64_t winner;
    };
    const Case cases[] = {
        {1, true, "Battle aborted", 99},  // the old winner id stays
        {0, false, "Battle over", 99},
        {0, true, "Battle over, gz Kayla!!!", 321},
        {2, true, "Battle over, gz Kayla!!!", 321},  // only 1 means aborted
    };
    for (const Case& c : cases) {
        begin(BATTLE_TYPE_NORMAL, 2, 120);
        // Set after begin, so the check below sees only what the end message does to it.
        b_.state.winner_replay_id = 99;
        seen_.events.clear();
        seen_.has_leader = c.leader;
        std::strcpy(seen_.leader.name, "Kayla");
        seen_.leader.replay_id = 321;
        battle_on_end(&b_, MsgSBtlEnd{7, c.aborted});
        // The notice is the first event after the list was cleared; the refreshes behind it are
        // not checked here.
        EXPECT_EQ(seen_.events.at(0), std::string("notify ") + c.text);
        EXPECT_EQ(b_.state.winner_replay_id, c.winner) << c.text;
    }
    // A normal battle clears no apples; a battle already running is replaced.
    seen_.events.clear();
    begin(BATTLE_TYPE_NORMAL, 2, 120, 9);
    // Begins without an end message for battle 9; the state simply moves on to battle 10.
    begin(BATTLE_TYPE_FIRST_FINISH, 3, 10, 10);
    EXPECT_EQ(std::count(seen_.events.begin(), seen_.events.end(), "clear apples"), 0);
    EXPECT_EQ(b_.state.battle_id, 10);
    EXPECT_FALSE(battle_apple_level(b_, nullptr));
}

TEST_F(BattleTest, StatusLines) {
    EXPECT_EQ(lines(), (std::pair<std::string, std::string>{"", ""}));
    char one[BATTLE_LINE_SIZE], two[BATTLE_LINE_SIZE];
    // With no battle running, false goes together with two empty lines.
    EXPECT_FALSE(battle_status_lines(b_, seen_.now, false, one, two));

    begin(BATTLE_TYPE_NORMAL, 5, 61);
    EXPECT_EQ(lines().first, "Battle in hills by starter ends in 01:01 / 05:00");
    EXPECT_EQ(lines().second, "");
    // Part seconds count down to the whole second below.
    seen_.now = fixed_raw(fixed_int(1).raw / 2);
    EXPECT_EQ(lines().first, "Battle in hills by starter ends in 01:00 / 05:00");
    // The battle ends at 61 s, so the time left would be negative; it is shown as zero.
    seen_.now = fixed_int(500);  // past the end
    EXPECT_EQ(lines().first, "Battle in hills by starter ends in 00:00 / 05:00");
    seen_.now = fixed_int(0);
    // 3700 s is 1 h, 1 min and 40 s, so the time left gains an hours field, while the length stays
    // in minutes as 120:00.
    begin(BATTLE_TYPE_FIRST_FINISH, 120, 3700);
    EXPECT_EQ(lines().first, "First finish battle in hills by starter ends in 01:01:40 / 120:00");

    seen_.has_leader = true;
    std::strcpy(seen_.leader.name, "lead");
    // One unit is 2 ms: 6543 x 2 = 13086 ms.
    seen_.leader.value = 6543;  // 13.086 s
    // The hundredths are cut off, not rounded: 086 shows as 08.
    EXPECT_EQ(lines().second, "Leader: lead - 00:13:08");
    EXPECT_EQ(lines(true).second, "Leader: lead - 00:13:086");
}

// Ids may repeat in the queue: a second entry with id 1 is added behind the others and does not
// replace the first.
TEST_F(BattleTest, QueueMirror) {
    queue(1, "first", BATTLE_TYPE_NORMAL);
    queue(2, "second", BATTLE_TYPE_APPLE);
    queue(1, "again", BATTLE_TYPE_FIRST_FINISH);
    queue(3, "third", BATTLE_TYPE_NORMAL);
    EXPECT_EQ(queue_names(), "first second again third");
    queue(9, "", BATTLE_QUEUE_REMOVE);  // not queued: unchanged
    EXPECT_EQ(queue_names(), "first second again third");
    queue(1, "", BATTLE_QUEUE_REMOVE);  // every entry of that id
    EXPECT_EQ(queue_names(), "second third");
    EXPECT_EQ(battle_queue_at(b_, 0)->type, BATTLE_TYPE_APPLE);
    EXPECT_EQ(battle_queue_at(b_, 0)->minutes, 3);
    // Two entries are left, so index 2 is past the end and gives null.
    EXPECT_EQ(battle_queue_at(b_, 2), nullptr);
    // Four adds and two removals; the removal that found nothing refreshes too.
    EXPECT_EQ(std::count(seen_.events.begin(), seen_.events.end(), "refresh queue"), 6);
    // Enough entries to wrap and grow the ring.
    for (int i = 0; i < 20; ++i) queue(100 + i, "n", BATTLE_TYPE_NORMAL);
    queue(2, "", BATTLE_QUEUE_REMOVE);
    // "third" and the 20 new entries remain once "second" is removed from the front.
    EXPECT_EQ(battle_queue_count(b_), 21);
    EXPECT_STREQ(battle_queue_at(b_, 0)->name, "third");

    begin(BATTLE_TYPE_NORMAL, 1, 60);
    // Clearing drops the queue and the running battle together, and resets the end time.
    battles_clear(&b_);
    EXPECT_EQ(battle_queue_count(b_), 0);
    EXPECT_FALSE(b_.state.running);
    EXPECT_EQ(b_.state.end_time.raw, 0);
    EXPECT_EQ(battle_type_short(BATTLE_TYPE_FIRST_FINISH), std::string("First finish"));
    EXPECT_EQ(battle_type_long(7), std::string("Unknown"));
}

}  // namespace
