// The game controller: runs and their events on the eev queue, the step
// accumulator, the death delay hand-off, run results and messages, saving
// and showing replays, ghosts, merges, the free camera and rewinding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/console_out.h"
#include "base/files.h"
#include "base/format.h"
#include "replay_test_util.h"
#include "sim/game.h"
#include "sim/game_eev.h"
#include "sim/input_block.h"
#include "sim/playback.h"
#include "sim/rec_file.h"

namespace {

// What the game sent to the later subsystems.
struct HookLog {
    // Texts are kept in arrival order, so back() is what the player sees now; an empty string in
    // the list means the text was cleared.
    std::vector<std::string> play_text;
    std::vector<std::string> titles;
    int refreshes = 0;
    int menu_shown = 0;
    bool last_menu_replay_list = false;
    int spy_stops = 0;
    bool focus = false;
    // Borrowed pointer that the kuski_name hook returns; the default null makes the hook report no
    // name.
    const char* kuski = nullptr;
};

// Global because console_take gets a null user pointer; it outlives a single test, so SetUp clears
// it.
std::vector<std::string> g_console;
std::vector<std::string> g_notified;  // the lines also meant as notifications

// Notifications land in both lists, so console_saw also finds them, while notified rejects a line
// that was merely printed.
void console_take(void*, const char* text, bool notify) {
    g_console.emplace_back(text);
    if (notify) g_notified.emplace_back(text);
}
const ConsoleOutput kConsole = {nullptr, console_take, console_take};

// Gives a test its own game, event queue, settings and directory tree. The hooks write into log
// and console lines go to the two globals above, so a test drives the game through its functions
// and keys and then reads back what was sent out.
class GameTest : public ::testing::Test {
protected:
    HookLog log;
    std::string dir;
    // Handed to game_init by address; as a fixture member it still exists when TearDown destroys
    // the game.
    GameSettings settings;
    Game* game = nullptr;
    EevQueue eev{};

    // An ASSERT that fails here returns at once, and gtest then skips the test body but still runs
    // TearDown.
    void SetUp() override {
        ASSERT_EQ(game_init(&game, &settings), 0);
        ASSERT_EQ(eev_create(&eev), 0);
        eev_clear(&eev);
        g_console.clear();
        g_notified.clear();
        console_output_set(&kConsole);
        GameHooks h;
        // The lambdas below capture nothing, as they must to become plain function pointers; the
        // log reaches them through this user pointer instead.
        h.user = &log;
        h.refresh_status = [](void* u) { static_cast<HookLog*>(u)->refreshes++; };
        h.set_play_text = [](void* u, const char* t) { static_cast<HookLog*>(u)->play_text.emplace_back(t); };
        h.set_play_title = [](void* u, const char* t) { static_cast<HookLog*>(u)->titles.emplace_back(t); };
        h.show_menu_window = [](void* u, bool replay_list) {
            static_cast<HookLog*>(u)->menu_shown++;
            static_cast<HookLog*>(u)->last_menu_replay_list = replay_list;
        };
        h.window_has_focus = [](void* u) { return static_cast<HookLog*>(u)->focus; };
        h.stop_spying = [](void* u) { static_cast<HookLog*>(u)->spy_stops++; };
        h.kuski_name = [](void* u, int32_t) { return static_cast<const char*>(static_cast<HookLog*>(u)->kuski); };
        game_set_hooks(game, &h);

        // The test's name is part of the path, so tests cannot pick up each other's levels or
        // replays. Nothing deletes the tree afterwards, so files from an earlier run can still be
        // there.
        dir = test_temp_path("game_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The parent has to come first, since the other two directories lie inside it.
        make_directory(dir.c_str());
        make_directory((dir + "/offline").c_str());
        make_directory((dir + "/rec").c_str());
        // The reset to defaults has to come before the directories are filled in, or it would wipe
        // them and the game would look for its files elsewhere.
        GameSettings* s = game->settings;
        *s = GameSettings{};
        copy_dir(s->level_dirs.extdir, dir);
        copy_dir(s->level_dirs.offlinedir, dir + "/offline");
        copy_dir(s->recdir, dir + "/rec");
    }

    void TearDown() override {
        game_set_hooks(game, nullptr);
        game_destroy(game);
        // The queue goes after the game, because a test may end while still online, with the game
        // holding a pointer to it.
        eev_destroy(&eev);
        console_output_set(nullptr);
    }

    // Taking the array by reference keeps its size, so sizeof is 256; with a plain pointer it
    // would be the size of the pointer. A longer path is cut to 255 characters.
    static void copy_dir(char (&out)[256], const std::string& path) {
        std::snprintf(out, sizeof out, "%s", path.c_str());
    }

    // Returns void because ASSERT_EQ needs that. A failure here leaves only this helper, and the
    // calling test carries on with a failure recorded.
    void write_level(const char* name, const CustomLevel& layout, bool offline = false) {
        std::string path = dir + (offline ? "/offline/" : "/") + name + ".lev";
        ASSERT_EQ(custom_level_write(layout, path.c_str()), 0);
    }

    // The identity is passed as 0 and the game fills in the real one from the loaded level, as the
    // first test checks. The last argument, false here, picks play mode; true opens the level in
    // the free camera.
    void load(const char* name, int source = LEVEL_SOURCE_EXTERNAL) {
        ASSERT_EQ(game_load_level(game, level_ref_make(name, 0), source, false), 0);
    }

    // One frame just long enough for one step (the remainder stays tiny).
    void step(int n = 1) {
        // A step is 0.002 s, so a call leaves about 0.0000001 s over. It takes some 20000 calls
        // for that to add up to one extra step, far more than the tests that count frames exactly
        // make.
        for (int i = 0; i < n; ++i) game_update(game, 0.0020001f);
    }

    // Empties the queue, so a later call sees just the events queued since this one.
    std::vector<EevEvent> drain_eev() {
        std::vector<EevEvent> out;
        EevEvent e;
        while (eev_pop(&eev, &e)) out.push_back(e);
        return out;
    }

    // Reduces events to their types so that one comparison checks both their number and their
    // order.
    static std::vector<int> types(const std::vector<EevEvent>& events) {
        std::vector<int> out;
        for (const EevEvent& e : events) out.push_back(e.type);
        return out;
    }

    // Compares whole lines, so the wording of a message is part of what a test pins down.
    static bool console_saw(const std::string& text) {
        for (const auto& l : g_console)
            if (l == text) return true;
        return false;
    }
    // Refusals of what the player picked in a menu are shown where the
    // player looks, as notifications.
    static bool notified(const std::string& text) {
        for (const auto& l : g_notified)
            if (l == text) return true;
        return false;
    }
};

// Walks the recording block by block and joins the frames. A block holds up to INPUT_BLOCK_FRAMES
// and the last one may be shorter, so n, not the array size, says how many to take: a 300-step run
// yields 256 and then 44.
std::vector<InputFrame> decode_all(const Replay& r) {
    std::vector<InputFrame> out;
    InputBlockCursor blocks{r.input_data, r.input_len};
    InputFrame frames[INPUT_BLOCK_FRAMES];
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t n = 0;
    while (input_block_next(&blocks, &bytes, &size, frames, &n)) out.insert(out.end(), frames, frames + n);
    return out;
}

}  // namespace

// One online run from load to reset, checked from three sides: the events queued, the recording in
// a, and what the hooks were told.
TEST_F(GameTest, ARunReportsJoinBeginInputsAndEndInOrder) {
    write_level("plain", CustomLevel{});
    // Going online before a level is loaded shows that the join and begin below come from the load
    // itself.
    game_online_begin(game, &eev);  // nothing loaded: nothing queued
    EXPECT_TRUE(eev_empty(eev));
    load("plain");
    const Game& g = *game;
    EXPECT_EQ(g.mode, GAME_MODE_PLAY);
    EXPECT_TRUE(g.playing);
    ASSERT_EQ(log.titles.size(), 1u);
    EXPECT_EQ(log.titles[0], "plain - ");
    EXPECT_STREQ(game->settings->lastext, "plain");
    EXPECT_EQ(game->settings->lastlevsrc, LEVEL_SOURCE_EXTERNAL);

    game->keys.throttle = true;
    step(300);
    EXPECT_EQ(g.live.frame, 300);
    game_request_reset(game);
    // A request is acted on in the next update. A frame time of 0 handles it without taking a
    // step, so the frame counts stay exact.
    game_update(game, 0.0f);
    EXPECT_FALSE(g.playing);

    std::vector<EevEvent> events = drain_eev();
    // The first inputs event is the full block of 256 steps; the second carries the 44 left over
    // and has to go out before the end event closes the run.
    ASSERT_EQ(types(events), (std::vector<int>{EEV_JOIN, EEV_BEGIN, EEV_INPUTS, EEV_INPUTS, EEV_END}));
    EXPECT_STREQ(events[0].join.name, "plain");
    EXPECT_EQ(events[0].join.identity, g.level_ref.identity);
    EXPECT_NE(g.level_ref.identity, 0u);
    EXPECT_EQ(events[1].battle, 0);
    EXPECT_EQ(events[4].end_state, 0);

    // The inputs events carry exactly the recorded blocks: 256, then 44.
    const Replay& a = *g.a;
    ASSERT_EQ(static_cast<uint64_t>(events[2].inputs.size + events[3].inputs.size), a.input_len);
    EXPECT_EQ(std::memcmp(events[2].inputs.bytes, a.input_data, events[2].inputs.size), 0);
    // The second block starts where the first one stopped, so together the two events rebuild the
    // recording byte for byte.
    EXPECT_EQ(std::memcmp(events[3].inputs.bytes, a.input_data + events[2].inputs.size, events[3].inputs.size), 0);
    std::vector<InputFrame> inputs = decode_all(a);
    EXPECT_EQ(inputs, std::vector<InputFrame>(300, InputFrame{KEY_THROTTLE, 0}));

    // The header, and a dstate after step 256 only.
    EXPECT_EQ(a.frames, 300);
    EXPECT_TRUE(level_ref_equal(a.level, g.level_ref));
    EXPECT_EQ(a.end_state, 0);
    // The largest 32-bit value marks a run without a finish time; a finished run stores its step
    // count here.
    EXPECT_EQ(a.result, 2147483647);
    ASSERT_EQ(replay_seek_count(a), 1u);
    EXPECT_EQ(replay_seek_point(a, 0).frame, 256);

    // The reset showed the end-of-run message and window 2.
    ASSERT_FALSE(log.play_text.empty());
    EXPECT_EQ(log.play_text.back(), "You failed to finish! Apples: 0/0");
    EXPECT_EQ(log.menu_shown, 1);
    EXPECT_EQ(log.spy_stops, 1);

    // A new run: begin again; offline again nothing more.
    game_request_play(game);
    // The level is already joined, so a new run on it queues a begin but no second join.
    game_update(game, 0.0f);
    EXPECT_TRUE(g.playing);
    EXPECT_EQ(types(drain_eev()), (std::vector<int>{EEV_BEGIN}));
    game_online_end(game);
    // This run is recorded as usual, but with the queue detached neither its start, its steps nor
    // its end may show up there.
    step(10);
    game_request_reset(game);
    game_update(game, 0.0f);
    EXPECT_TRUE(eev_empty(eev));
}

// A level from the offline folder must not give away its name or identity: the join goes out
// blank, and a run of 300 steps, long enough to fill an input block, sends nothing.
TEST_F(GameTest, OfflineFolderLevelsJoinAnonymouslyAndReportNoRuns) {
    write_level("secret", CustomLevel{}, true);
    game_online_begin(game, &eev);
    load("secret", LEVEL_SOURCE_OFFLINE);
    // The last offline level has its own setting, apart from lastext, and lastlevsrc tells which
    // of the two was used last.
    EXPECT_STREQ(game->settings->lastoff, "secret");
    EXPECT_EQ(game->settings->lastlevsrc, LEVEL_SOURCE_OFFLINE);
    game->keys.throttle = true;
    step(300);
    game_request_reset(game);
    game_update(game, 0.0f);
    std::vector<EevEvent> events = drain_eev();
    ASSERT_EQ(types(events), (std::vector<int>{EEV_JOIN}));
    EXPECT_EQ(events[0].join.name[0], '\0');
    EXPECT_EQ(events[0].join.identity, 0u);
    // Coming online on such a level queues nothing either.
    game_online_end(game);
    game_online_begin(game, &eev);
    EXPECT_TRUE(eev_empty(eev));
}

// Steps have a fixed length while frames do not, so the time a frame leaves over must carry into
// the next one or the game would run slow.
TEST_F(GameTest, AccumulatorKeepsTheRemainder) {
    write_level("plain", CustomLevel{});
    load("plain");
    const Game& g = *game;
    game_update(game, 0.0021f);
    EXPECT_EQ(g.live.frame, 1);
    EXPECT_NEAR(g.accumulator, 0.0001f, 1e-6f);
    // The 0.0001 s left over joins this frame: 0.0022 s gives one step and leaves 0.0002 s.
    game_update(game, 0.0021f);
    EXPECT_EQ(g.live.frame, 2);
    EXPECT_NEAR(g.accumulator, 0.0002f, 1e-6f);
    // 0.0100 s plus the 0.0002 s carried over is five steps, which takes the frame from 2 to 7.
    game_update(game, 0.0100f);
    EXPECT_EQ(g.live.frame, 7);
}

TEST_F(GameTest, PlayDuringARunRestartsOnlyWithNoescrestart) {
    write_level("plain", CustomLevel{});
    load("plain");
    const Game& g = *game;
    step(50);
    game_request_play(game);
    // With noescrestart at its default the request is dropped while a run is on: the run keeps its
    // 50 steps.
    game_update(game, 0.0f);
    EXPECT_EQ(g.live.frame, 50);
    EXPECT_TRUE(g.playing);
    EXPECT_TRUE(log.play_text.empty() || log.play_text.back().empty());

    game->settings->noescrestart = 1;
    game_request_play(game);
    game_update(game, 0.0f);
    EXPECT_EQ(g.live.frame, 0);
    EXPECT_TRUE(g.playing);
    // A restart through play shows no end-of-run message.
    EXPECT_EQ(log.menu_shown, 0);
    // The restart empties the recording too, so the 50 steps of the abandoned run are gone.
    EXPECT_EQ(g.a->frames, 0);
}

// Covers the gap between a run's end and its message: the end leaves a pending state, and nothing
// is shown until someone acknowledges it.
TEST_F(GameTest, KillerEndsTheRunAndTheDeathDelayHandsOver) {
    CustomLevel layout;
    // Close enough to the start that the bike touches it in the very first step.
    layout.killer_x = 0.3;
    layout.apple_x = {20, 30};
    write_level("deadly", layout);
    load("deadly");
    const Game& g = *game;
    step(1);
    // Death is a state of the bike first; the run itself is still on, because the game looks at
    // that state when the next step begins.
    EXPECT_EQ(bike_run_state(g.live), RUN_DEAD);
    EXPECT_TRUE(g.playing);
    EXPECT_EQ(game_run_end_pending(game), RUN_END_NONE);
    step(1);  // the run ends in the next step, which steps nothing
    EXPECT_FALSE(g.playing);
    EXPECT_EQ(g.live.frame, 1);
    EXPECT_EQ(game_run_end_pending(game), RUN_END_JUST_ENDED);
    // The end states seen in these tests are 0 for a reset, 1 for a death and 2 for a finish.
    EXPECT_EQ(g.a->end_state, 1);
    EXPECT_EQ(g.a->result, 2147483647);
    EXPECT_EQ(g.a->frames, 1);
    EXPECT_EQ(log.menu_shown, 0);

    // The post-run key lock takes over, waits, then acknowledges.
    game_set_run_end_pending(game, RUN_END_LOCK_WAITING);
    step(100);
    EXPECT_EQ(game_run_end_pending(game), RUN_END_LOCK_WAITING);
    game_run_end_ack(game);
    EXPECT_EQ(game_run_end_pending(game), RUN_END_NONE);
    // The total of 2 comes from the two apples in the layout, neither of them reached.
    EXPECT_EQ(log.play_text.back(), "You failed to finish! Apples: 0/2");
    EXPECT_EQ(log.menu_shown, 1);
    EXPECT_FALSE(log.last_menu_replay_list);

    // With a window focused the acknowledged message only sets the text.
    log.focus = true;
    game_request_play(game);
    game_update(game, 0.0f);
    // One step to die, one to end the run, and one more to show that the pending state stays.
    step(3);
    EXPECT_EQ(game_run_end_pending(game), RUN_END_JUST_ENDED);
    game_run_end_ack(game);
    // Still 1: the count has not moved since the first acknowledgement.
    EXPECT_EQ(log.menu_shown, 1);
    // A reset shows it even then, on the replay list when that was the source.
    game->replay_from_list = true;
    game_request_reset(game);
    game_update(game, 0.0f);
    EXPECT_EQ(log.menu_shown, 2);
    EXPECT_TRUE(log.last_menu_replay_list);
    // And a reset cancels a pending hand-off.
    game_request_play(game);
    // A third death, this time left unacknowledged so that the reset finds the hand-off still
    // pending.
    game_update(game, 0.0f);
    step(3);
    EXPECT_EQ(game_run_end_pending(game), RUN_END_JUST_ENDED);
    game_request_reset(game);
    game_update(game, 0.0f);
    EXPECT_EQ(game_run_end_pending(game), RUN_END_NONE);
}

// The result is a step count, and the message is formatted from it, so the recording, the live
// bike and the text must agree on the same number.
TEST_F(GameTest, FinishedRunResultTimeAndMessage) {
    CustomLevel layout;
    layout.flower_x = -3;
    write_level("short", layout);
    load("short");
    const Game& g = *game;
    game->keys.throttle = true;
    // The bound of 20000 steps, 40 s of game time, makes a ride that misses the flower fail at the
    // assertion below instead of looping for ever.
    for (int i = 0; i < 20000 && g.playing; ++i) step(1);
    ASSERT_FALSE(g.playing);
    ASSERT_EQ(bike_run_state(g.live), RUN_FINISHED);
    EXPECT_EQ(g.a->end_state, 2);
    EXPECT_EQ(g.a->result, g.live.frame);
    game_run_end_ack(game);
    char time[32];
    format_race_time(time, sizeof time, static_cast<int32_t>(g.live.frame), false);
    EXPECT_EQ(log.play_text.back(), std::string("You finished! Time: ") + time);
    // timerms is read when the message is built, so building it again for the same run gives the
    // longer form; it matches the last argument of format_race_time.
    game->settings->timerms = 1;
    game_end_message(game, false);
    format_race_time(time, sizeof time, static_cast<int32_t>(g.live.frame), true);
    EXPECT_EQ(log.play_text.back(), std::string("You finished! Time: ") + time);

    // The recording replays to the same finish.
    ASSERT_EQ(game_replay(game, nullptr, nullptr), 0);
    EXPECT_EQ(g.mode, GAME_MODE_REPLAY);
    EXPECT_STREQ(g.replay_name_a, "<last run>");
    while (!game_replay_finished(game)) step(1);
    // Playback runs the recorded inputs through the simulation again, so ending on the same step
    // in the finished state shows that nothing got lost in the recording.
    EXPECT_EQ(replay_frame(*g.a), g.live.frame);
    EXPECT_EQ(replay_run_state(*g.a), 2);
}

// Follows one 600-step recording from a refused save through fast forward, looping and rewinding
// to the return to play mode; later checks build on the position the earlier ones leave.
TEST_F(GameTest, SavingShowingAndLoopingReplays) {
    write_level("plain", CustomLevel{});
    load("plain");
    const Game& g = *game;
    game->keys.throttle = true;
    step(600);
    // The refusal during a run still returns 0, so a caller cannot tell from the result that
    // nothing was written; the message and the absent file show it.
    EXPECT_EQ(game_save_replay(game, "run1"), 0);
    EXPECT_TRUE(notified("Run must end before replay can be saved"));
    std::string path = dir + "/rec/run1.rec";
    remove_file(path.c_str());  // from an earlier run of the tests
    EXPECT_EQ(game_save_replay(game, "run1"), 0);
    EXPECT_FALSE(file_exists(path.c_str()));
    game_request_reset(game);
    game_update(game, 0.0f);
    ASSERT_EQ(game_save_replay(game, "run1"), 0);
    EXPECT_TRUE(file_exists(path.c_str()));
    // Unlike the refusal above, a failed write does return an error, and the message shows the
    // name with .rec added.
    EXPECT_EQ(game_save_replay(game, "no/such/dir/x"), ERR_NOT_FOUND);
    EXPECT_TRUE(notified("Failed to save replay: \"no/such/dir/x.rec\""));

    ASSERT_EQ(game_replay(game, "run1", nullptr), 0);
    EXPECT_EQ(g.mode, GAME_MODE_REPLAY);
    EXPECT_STREQ(g.replay_name_a, "run1");
    EXPECT_EQ(g.a->frames, 600);
    EXPECT_FALSE(g.playing);

    // Fast forward: fast4 runs four steps per step of time.
    game->keys.fast[1] = true;
    step(100);
    EXPECT_EQ(replay_frame(*g.a), 400);
    EXPECT_FALSE(g.normal_speed);
    // The end: with a speed key held the loop does not count.
    step(200);
    EXPECT_EQ(replay_frame(*g.a), 600);
    EXPECT_TRUE(game_replay_finished(game));
    EXPECT_EQ(g.loop_count, 0);
    game->keys.fast[1] = false;
    // The wait at the end lasts 1000 steps; the next one clears the counter and puts the replay
    // back at its start.
    step(1000);
    EXPECT_EQ(g.loop_count, 1000);
    EXPECT_EQ(replay_frame(*g.a), 600);
    step(1);
    EXPECT_EQ(g.loop_count, 0);
    EXPECT_EQ(replay_frame(*g.a), 0);

    // Rewinding seeks back by the steps of the frame.
    step(300);
    EXPECT_EQ(replay_frame(*g.a), 300);
    // With the rewind key held, time runs backwards at the normal rate, here from 300 to 200.
    game->keys.rewind = true;
    step(100);
    EXPECT_EQ(replay_frame(*g.a), 200);
    game->keys.rewind = false;
    game_replay_to_end(game);
    EXPECT_EQ(replay_frame(*g.a), 600);
    game_replay_restart(game);
    EXPECT_EQ(replay_frame(*g.a), 0);

    // recloop off: the replay stays at its end.
    game->settings->recloop = 0;
    // 600 steps reach the end and 1400 remain, more than the wait of 1000, so a loop still
    // switched on would have moved the replay off its end by now.
    step(2000);
    EXPECT_EQ(replay_frame(*g.a), 600);

    // A reset goes back to play mode with a fresh bike.
    game_request_reset(game);
    game_update(game, 0.0f);
    EXPECT_EQ(g.mode, GAME_MODE_PLAY);
    EXPECT_EQ(g.live.frame, 0);
}

TEST_F(GameTest, GhostRunsBesideTheLiveBike) {
    write_level("plain", CustomLevel{});
    load("plain");
    const Game& g = *game;
    game->keys.throttle = true;
    step(400);
    // Called in the middle of a run: the 400 steps driven so far become the ghost in b, and a new
    // run starts from frame 0 in a.
    ASSERT_EQ(game_ghost(game, nullptr, nullptr), 0);
    EXPECT_EQ(g.mode, GAME_MODE_GHOST);
    EXPECT_STREQ(g.replay_name_b, "<last run>");
    EXPECT_EQ(g.b->frames, 400);
    EXPECT_TRUE(g.playing);
    EXPECT_EQ(g.live.frame, 0);
    // The ghost was driven with the throttle held, so letting it go makes the two rides differ and
    // gives the comparison of states below something to find.
    game->keys.throttle = false;
    step(500);
    EXPECT_EQ(replay_frame(*g.b), 400);  // the ghost stops at its end
    EXPECT_EQ(g.live.frame, 500);
    EXPECT_NE(dstate_bytes(g.live), dstate_bytes(g.b->play_state));
    game_unghost(game);
    EXPECT_EQ(g.mode, GAME_MODE_PLAY);
    // Dropping the ghost changes the mode but does not end the run.
    EXPECT_TRUE(g.playing);
}

// Uses a 300-step and a 200-step replay so that they end at different times, which shows how a
// merge treats the longer and the shorter one.
TEST_F(GameTest, MergeFollowsEitherReplay) {
    write_level("plain", CustomLevel{});
    load("plain");
    const Game& g = *game;
    game->keys.throttle = true;
    step(300);
    game_request_reset(game);
    game_update(game, 0.0f);
    ASSERT_EQ(game_save_replay(game, "first"), 0);
    game->keys.throttle = false;
    game_request_play(game);
    game_update(game, 0.0f);
    step(200);
    game_request_reset(game);
    game_update(game, 0.0f);

    // The unnamed first argument is the 200-step run just driven and goes into a; the saved
    // 300-step one goes into b.
    ASSERT_EQ(game_merge(game, nullptr, "first", nullptr), 0);
    EXPECT_EQ(g.mode, GAME_MODE_MERGE);
    EXPECT_STREQ(g.replay_name_a, "<last run>");
    EXPECT_STREQ(g.replay_name_b, "first");
    EXPECT_EQ(&game_viewed_replay(game), g.a);
    // The count is noted first because earlier actions refreshed the display as well; the check
    // asks only that the toggle adds to it.
    int refreshes = log.refreshes;
    game_merge_view_toggle(game);
    EXPECT_EQ(g.merge_view, 1);
    EXPECT_EQ(&game_viewed_replay(game), g.b);
    EXPECT_GT(log.refreshes, refreshes);
    game_merge_view_reset(game);
    EXPECT_EQ(&game_viewed_replay(game), g.a);

    step(250);
    EXPECT_EQ(replay_frame(*g.a), 200);  // stopped at its end
    EXPECT_EQ(replay_frame(*g.b), 250);
    // A merge is finished only when both replays are: a has stopped at 200, but b is at 250 of
    // 300.
    EXPECT_FALSE(game_replay_finished(game));
    // Rewinding moves both to the same step.
    game->keys.rewind = true;
    // The rewind counts from the replay that is further on: 250 less 100 is 150, and a, which
    // stood at 200, goes to that same step. Taking 100 from each would leave them 50 steps apart.
    step(100);
    game->keys.rewind = false;
    EXPECT_EQ(replay_frame(*g.a), 150);
    EXPECT_EQ(replay_frame(*g.b), 150);
    // From 150, a needs 50 more steps and b 150, so 200 steps bring both to their ends.
    step(200);
    EXPECT_TRUE(game_replay_finished(game));
}

TEST_F(GameTest, ReplaysFromOtherLevels) {
    write_level("plain", CustomLevel{});
    // Moving the flower makes this a different level from the default layout.
    CustomLevel far;
    far.flower_x = -30;
    write_level("other", far);
    load("other");
    step(100);
    game_request_reset(game);
    game_update(game, 0.0f);
    ASSERT_EQ(game_save_replay(game, "onother"), 0);
    load("plain");
    const Game& g = *game;
    EXPECT_STREQ(g.level_ref.name, "plain");

    // Merging with a replay of another level is refused.
    EXPECT_EQ(game_merge(game, nullptr, "onother", nullptr), ERR_GENERAL);
    EXPECT_TRUE(notified("Replay is from a different level (other.lev)"));
    EXPECT_EQ(g.mode, GAME_MODE_PLAY);

    // Two replays of different levels cannot be merged.
    game->keys.throttle = true;
    step(50);
    game_request_reset(game);
    game_update(game, 0.0f);
    ASSERT_EQ(game_save_replay(game, "onplain"), 0);
    // With two named replays the message gives both levels, since neither is taken from the
    // current game.
    EXPECT_EQ(game_merge(game, "onplain", "onother", nullptr), ERR_GENERAL);
    EXPECT_TRUE(notified("Replays are from different levels (plain.lev, other.lev)"));
    EXPECT_EQ(g.mode, GAME_MODE_PLAY);

    // A ghost from another level brings its level along.
    ASSERT_EQ(game_ghost(game, "onother", nullptr), 0);
    EXPECT_STREQ(g.level_ref.name, "other");
    EXPECT_EQ(g.mode, GAME_MODE_GHOST);
    EXPECT_STREQ(g.replay_name_b, "onother");
    EXPECT_TRUE(g.playing);
    // Back to plain, so that the next call really has to change the level.
    load("plain");

    // Showing it loads its level.
    ASSERT_EQ(game_replay(game, "onother", nullptr), 0);
    EXPECT_STREQ(g.level_ref.name, "other");
    EXPECT_EQ(g.mode, GAME_MODE_REPLAY);

    // A replay whose level is missing hands the level back.
    std::string other = dir + "/other.lev";
    ASSERT_EQ(remove_file(other.c_str()), 0);
    // The game has to stand on another level when the file is gone; otherwise the replay's level
    // would already be loaded.
    load("plain");
    LevelRef missing;
    // A missing level has its own result, and the reference handed back tells the caller which
    // level to look for. The current level and run go on untouched.
    EXPECT_EQ(game_replay(game, "onother", &missing), GAME_LEVEL_MISSING);
    EXPECT_STREQ(missing.name, "other");
    EXPECT_STREQ(g.level_ref.name, "plain");
    EXPECT_EQ(g.mode, GAME_MODE_PLAY);
    EXPECT_TRUE(g.playing);
    EXPECT_EQ(game_ghost(game, "onother", &missing), GAME_LEVEL_MISSING);
    EXPECT_EQ(g.mode, GAME_MODE_PLAY);
    // A missing file changes nothing either.
    EXPECT_EQ(game_replay(game, "nonexistent", nullptr), ERR_IO);
    // A failed load has to leave the old level and its run in place, so the new level must be read
    // before the old one is given up.
    EXPECT_EQ(game_load_level(game, level_ref_make("nolevel", 0), LEVEL_SOURCE_EXTERNAL, false), ERR_NOT_FOUND);
    EXPECT_STREQ(g.level_ref.name, "plain");
    EXPECT_TRUE(g.playing);
}

TEST_F(GameTest, LoadingALevelEndsTheRunOnTheOldLevel) {
    write_level("plain", CustomLevel{});
    CustomLevel far;
    far.flower_x = -30;
    write_level("other", far);
    load("plain");
    // A copy, because game->level_ref changes with the next load and the test needs this level
    // again later.
    LevelRef plain = game->level_ref;
    step(20);
    game_online_begin(game, &eev);
    // Throws away what going online in mid-run queued; the test is about the events of the load.
    drain_eev();
    load("other");
    std::vector<EevEvent> events = drain_eev();
    // The order matters to a listener: the old run's remaining inputs and end must precede the
    // join, or they would seem to belong to the new level.
    ASSERT_EQ(types(events), (std::vector<int>{EEV_INPUTS, EEV_END, EEV_JOIN, EEV_BEGIN}));
    EXPECT_STREQ(events[2].join.name, "other");

    // Into the free camera, no new run clears the recording: it names the
    // level it was driven on.
    step(20);
    ASSERT_EQ(game_load_level(game, plain, LEVEL_SOURCE_EXTERNAL, true), 0);
    const Game& g = *game;
    EXPECT_EQ(g.mode, GAME_MODE_FREE_CAMERA);
    EXPECT_EQ(g.a->frames, 20);
    EXPECT_STREQ(g.a->level.name, "other");
    EXPECT_TRUE(level_ref_equal(g.level_ref, plain));
}

// A turn pressed too soon after the last release is ignored for as long as it is held. The
// recorded inputs are checked because they hold the key after this filter, not as it was pressed.
TEST_F(GameTest, TurnDebounce) {
    write_level("plain", CustomLevel{});
    load("plain");
    game->settings->turndebnc = 50;
    GameKeys* k = &game->keys;
    step(10);
    k->turn = true;  // frames 10-19: accepted (long after the initial release)
    step(10);
    k->turn = false;  // released at 20
    step(20);
    // 40 less 20 is 20 steps since the release, under the 50 required, so none of the steps 40 to
    // 49 may carry the turn.
    k->turn = true;  // pressed at 40: within 50 steps of the release
    step(10);
    k->turn = false;  // released at 50
    step(60);
    // 60 steps after the release at 50, past the limit again.
    k->turn = true;  // pressed at 110: accepted
    step(5);
    k->turn = false;
    step(5);
    game_request_reset(game);
    game_update(game, 0.0f);
    std::vector<InputFrame> inputs = decode_all(*game->a);
    // The phases add up to 10+10+20+10+60+5+5 = 120 steps.
    ASSERT_EQ(inputs.size(), 120u);
    for (size_t i = 0; i < inputs.size(); ++i) {
        bool expected = (i >= 10 && i < 20) || (i >= 110 && i < 115);
        EXPECT_EQ((inputs[i].keys & KEY_TURN) != 0, expected) << "step " << i;
    }
}

// The free camera has no position of its own: it moves the live bike's body. That is why leaving
// it has to start a new run.
TEST_F(GameTest, FreeCameraMovesWithinTheLevel) {
    write_level("plain", CustomLevel{});
    load("plain");
    const Game& g = *game;
    step(10);
    game_set_free_camera(game, true);
    EXPECT_EQ(g.mode, GAME_MODE_FREE_CAMERA);
    EXPECT_EQ(game->settings->freespy, 1);
    EXPECT_FALSE(g.playing);
    EXPECT_EQ(g.a->frames, 10);  // the run was ended and kept
    Fixed x0 = g.live.body.x;
    game->keys.cam_right = true;
    step(10);
    // d = raw (1.0 * 400000000) / zoom 1 per step.
    EXPECT_EQ(g.live.body.x.raw - x0.raw, 10 * 400000000LL);
    game->keys.cam_fast = true;
    // Far more steps than the level is wide, so the position must stop exactly at the collision
    // data's right edge.
    step(100000);
    EXPECT_EQ(g.live.body.x, game_collision(game).max_x);
    game->keys.cam_right = false;
    game_set_free_camera(game, false);
    EXPECT_EQ(g.mode, GAME_MODE_PLAY);
    EXPECT_EQ(game->settings->freespy, 0);
    EXPECT_TRUE(g.playing);
    EXPECT_EQ(g.live.frame, 0);
}

TEST_F(GameTest, Zoom) {
    write_level("plain", CustomLevel{});
    load("plain");
    game->keys.zoom_in = true;
    game_update(game, 0.1f);
    // One update of 0.1 s with the key held takes the zoom from 1 to 1.15.
    EXPECT_FLOAT_EQ(game->settings->zoom, 1.15f);
    game->keys.zoom_in = false;
    game->keys.zoom_out = true;
    // 50 s of zooming out in large frames runs into the lower limit; the zoom must stay at 0.01
    // and not reach 0, since the camera speed divides by it.
    for (int i = 0; i < 100; ++i) game_update(game, 0.5f);
    EXPECT_FLOAT_EQ(game->settings->zoom, 0.01f);
}

TEST_F(GameTest, DefaultReplayName) {
    write_level("mylev", CustomLevel{});
    load("mylev");
    game_request_reset(game);  // the header is set when the run ends
    game_update(game, 0.0f);
    const Game& g = *game;
    struct Case {
        const char* fmt;
        int32_t result;
        const char* kuski;
        const char* expected;
    };
    // %l is the level, %n the player's name or _ without one, %t the time with its separators left
    // out. At 0.002 s a step, 61000 steps are 122 s, or 2:02.00, written 20200; 1234 steps are
    // 2.468 s, cut to 246; 499 steps give 099, so seconds keep two digits at least in part: one
    // for the second and two for the hundredths. 2147483645 leaves the time out. %% gives one %,
    // while an unknown letter or a lone % at the end gives nothing. Long names are cut to 31
    // characters.
    const Case cases[] = {
        {"%l%n%t", 61000, "Bob", "mylevB20200"},
        {"%l%n%t", 1234, "Bob", "mylevB246"},
        {"%l%n%t", 1234, nullptr, "mylev_246"},
        {"%l%n%t", 2147483645, "Bob", "mylevB"},
        {"%l-%%-%x-%t", 499, nullptr, "mylev-%--099"},
        {"%t%", 30000, nullptr, "10000"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", 0, nullptr, "abcdefghijklmnopqrstuvwxyz01234"},
        {"%l%l%l%l", 0, nullptr, "mylevmylevmylevmylev"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fmt);
        std::snprintf(game->settings->recfmt, sizeof game->settings->recfmt, "%s", c.fmt);
        // The result is written straight into the recording, so times of two minutes need not be
        // driven.
        const_cast<Replay*>(g.a)->result = c.result;
        log.kuski = c.kuski;
        char name[REPLAY_NAME_SIZE];
        replay_default_name(game, name);
        EXPECT_STREQ(name, c.expected);
    }
}

TEST_F(GameTest, EevOrderRules) {
    struct Case {
        int last;
        int type;
        bool allowed;
    };
    // A last type of -1 means nothing was sent yet. Inputs and end need an open run, so they are
    // allowed only after a begin or inputs; a join or begin is refused right after a begin, as the
    // run has to end first. Type 3 is refused even where inputs would be accepted.
    const Case cases[] = {
        {-1, EEV_JOIN, true},        {EEV_JOIN, EEV_JOIN, true},     {EEV_END, EEV_JOIN, true},
        {EEV_BEGIN, EEV_JOIN, false}, {EEV_INPUTS, EEV_JOIN, false}, {-1, EEV_BEGIN, true},
        {EEV_JOIN, EEV_BEGIN, true},  {EEV_END, EEV_BEGIN, true},    {EEV_BEGIN, EEV_BEGIN, false},
        {-1, EEV_END, false},         {EEV_BEGIN, EEV_END, true},    {EEV_INPUTS, EEV_END, true},
        {EEV_END, EEV_END, false},    {-1, EEV_INPUTS, false},       {EEV_BEGIN, EEV_INPUTS, true},
        {EEV_INPUTS, EEV_INPUTS, true}, {EEV_JOIN, EEV_INPUTS, false}, {EEV_BEGIN, 3, false},
    };
    for (const Case& c : cases) EXPECT_EQ(eev_order_allows(c.last, c.type), c.allowed) << c.last << " " << c.type;
}

TEST_F(GameTest, SeedIsCarriedInEveryInput) {
    write_level("plain", CustomLevel{});
    load("plain");
    game_set_seed(game, 45);
    game_request_play(game);
    // Set after the request but before the update, which is when it is read. Loading left a run
    // going, and without this setting the request would be dropped and that run would carry on.
    game->settings->noescrestart = 1;
    game_update(game, 0.0f);
    step(300);
    game_request_reset(game);
    game_update(game, 0.0f);
    std::vector<InputFrame> inputs = decode_all(*game->a);
    ASSERT_EQ(inputs.size(), 300u);
    // 300 steps span two input blocks, so this also covers the seed in a second block.
    for (const InputFrame& f : inputs) EXPECT_EQ(f.seed, 45);
}

// Replays given as bytes in memory must behave like those from files, and bad bytes must leave the
// current view alone.
TEST_F(GameTest, DownloadedReplaysFromMemory) {
    write_level("plain", CustomLevel{});
    load("plain");
    const Game& g = *game;
    game->keys.throttle = true;
    step(120);
    game_request_reset(game);
    game_update(game, 0.0f);
    ASSERT_EQ(game_save_replay(game, "mem"), 0);
    uint64_t size = 0;
    std::string path = dir + "/rec/mem.rec";
    // The test owns this buffer and frees it at the end, after both calls that read from it.
    void* bytes = read_whole_file(path.c_str(), &size);
    ASSERT_TRUE(bytes);

    ASSERT_EQ(game_replay_memory(game, bytes, size, "downloaded", nullptr), 0);
    EXPECT_EQ(g.mode, GAME_MODE_REPLAY);
    EXPECT_STREQ(g.replay_name_a, "downloaded");
    EXPECT_EQ(g.a->frames, 120);

    // The same bytes serve as both replays, so after 200 steps, past the end at 120, the two
    // states must be identical.
    ASSERT_EQ(game_merge_memory(game, bytes, size, "one", bytes, size, "two", nullptr), 0);
    EXPECT_EQ(g.mode, GAME_MODE_MERGE);
    EXPECT_STREQ(g.replay_name_a, "one");
    EXPECT_STREQ(g.replay_name_b, "two");
    step(200);
    EXPECT_EQ(dstate_bytes(g.a->play_state), dstate_bytes(g.b->play_state));

    const uint8_t junk[] = {'V', 'R', 'R', 1, 0};
    EXPECT_EQ(game_replay_memory(game, junk, sizeof junk, "bad", nullptr), ERR_GENERAL);
    // Five bytes cannot hold the 42-byte header, so reading stops there and the message names the
    // offset.
    EXPECT_TRUE(console_saw("Failed to read replay from memory: truncated at byte 5 (the header takes 42)"));
    EXPECT_EQ(g.mode, GAME_MODE_MERGE);
    // The merge is still in place: the new replay must be read successfully before it replaces a.
    EXPECT_STREQ(g.replay_name_a, "one");
    free_whole_file(bytes);
}

namespace {

// The personal best the hooks hand out: a saved replay file, or none.
struct BestHooks {
    std::string path;
    int finished = 0;
    // Returned by run_finished to tell the game whether the run just finished should become the
    // ghost.
    bool new_best = true;
};
BestHooks g_best;

// Sets only the two hooks that autoghost needs and no user pointer, so the lambdas work on the
// global g_best.
void install_best_hooks(Game* game) {
    GameHooks h;
    // Ignores the level it is asked about and hands out the same file for any of them. A result
    // above 0 from the loader counts as having no best.
    h.load_personal_best = [](void*, const LevelRef&, Replay* ghost) {
        return !g_best.path.empty() && replay_load_file(ghost, g_best.path.c_str()) <= 0;
    };
    h.run_finished = [](void*, const Replay&) {
        g_best.finished++;
        return g_best.new_best;
    };
    game_set_hooks(game, &h);
}

}  // namespace

// autoghost: a level started in play mode rides against its personal best;
// a new best takes the ghost's place at the next start (and a level without
// one gets it after its first finish); unghost and a chosen ghost stay.
TEST_F(GameTest, AutoghostRidesAgainstThePersonalBest) {
    CustomLevel layout;
    layout.flower_x = -3;
    write_level("short", layout);
    write_level("other", CustomLevel{});
    // The global keeps its values between tests, so it starts from the defaults here.
    g_best = BestHooks{};
    install_best_hooks(game);
    const Game& g = *game;

    // No best yet: play mode; the first finish becomes the ghost.
    load("short");
    EXPECT_EQ(g.mode, GAME_MODE_PLAY);
    game->keys.throttle = true;
    for (int i = 0; i < 20000 && g.playing; ++i) step(1);
    ASSERT_EQ(bike_run_state(g.live), RUN_FINISHED);
    EXPECT_EQ(g_best.finished, 1);
    // Noted now, because the next run records over a.
    const int64_t first_time = g.a->result;
    ASSERT_EQ(game_save_replay(game, "best"), ERR_OK);
    game_request_play(game);
    // One update both starts the new run, with its ghost, and takes the first step, so the ghost
    // must already have moved along.
    step(1);
    EXPECT_EQ(g.mode, GAME_MODE_GHOST);
    EXPECT_STREQ(g.replay_name_b, PERSONAL_BEST_NAME);
    EXPECT_EQ(g.b->result, first_time);
    EXPECT_EQ(replay_frame(*g.b), g.live.frame);  // in step with the new ride

    // The saved best comes back as the ghost when the level is loaded, not
    // on another level and not with autoghost off.
    g_best.path = dir + "/rec/best.rec";
    struct Case {
        const char* level;
        int autoghost;
        int mode;
    };
    // In the second case the hook still hands out the replay driven on short, so it is the game
    // that has to turn it down by its level.
    const Case cases[] = {{"short", 1, GAME_MODE_GHOST}, {"other", 1, GAME_MODE_PLAY}, {"short", 0, GAME_MODE_PLAY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " autoghost " + std::to_string(c.autoghost));
        game->settings->autoghost = c.autoghost;
        load(c.level);
        EXPECT_EQ(g.mode, c.mode);
        if (c.mode == GAME_MODE_GHOST) {
            EXPECT_EQ(g.b->result, first_time);
        }
    }
    game->settings->autoghost = 1;

    // Not a new best: the ghost stays. Unghosted: no ghost comes back.
    load("short");
    // The second finish: reported as no new best, so the ghost already riding is kept.
    g_best.new_best = false;
    for (int i = 0; i < 20000 && g.playing; ++i) step(1);
    game_request_play(game);
    step(1);
    EXPECT_EQ(g.mode, GAME_MODE_GHOST);
    game_unghost(game);
    // The third finish would be a new best, yet after unghost it must not bring a ghost back.
    g_best.new_best = true;
    for (int i = 0; i < 20000 && g.playing; ++i) step(1);
    game_request_play(game);
    step(1);
    EXPECT_EQ(g.mode, GAME_MODE_PLAY);
    // A ghost the player chose is not replaced by a new best.
    ASSERT_EQ(game_ghost(game, "best", nullptr), ERR_OK);
    for (int i = 0; i < 20000 && g.playing; ++i) step(1);
    // Four rides were finished in this test; the count proves that the last one, against the
    // chosen ghost, did reach the flower and report a best.
    ASSERT_EQ(g_best.finished, 4);
    game_request_play(game);
    step(1);
    EXPECT_EQ(g.mode, GAME_MODE_GHOST);
    EXPECT_STREQ(g.replay_name_b, "best");
    game->keys.throttle = false;
}

// Several ghosts at once: each one steps with the ride as it would alone,
// one added during a ride joins it in step, at most eight ride, and a
// replay of another level, unghost and a new level leave only what fits.
TEST_F(GameTest, SeveralGhostsPlayInStepWithTheRide) {
    write_level("plain", CustomLevel{});
    CustomLevel far;
    far.flower_x = -20;
    write_level("other", far);
    const std::string rec = dir + "/rec/";
    {
        LoadedLevel level((dir + "/plain.lev").c_str());
        ASSERT_LE(level.result, 0);
        // Two are shorter and two longer than the 600-step ride below, so some ghosts stop at
        // their end while others are still moving.
        const size_t lengths[] = {300, 500, 700, 650};
        for (size_t i = 0; i < 4; ++i) {
            Replay r;
            ASSERT_EQ(replay_init(&r), ERR_OK);
            record_run(&r, level.collision, varied_inputs(lengths[i], uint32_t(i + 3)));
            // The reference needs the identity of the loaded level, since the game compares it
            // before it accepts a ghost.
            r.level = level_ref_make("plain", level.level.identity);
            ASSERT_EQ(replay_save_file(&r, (rec + "g" + std::to_string(i + 1) + ".rec").c_str()), ERR_OK);
            replay_destroy(&r);
        }
        LoadedLevel other((dir + "/other.lev").c_str());
        Replay r;
        ASSERT_EQ(replay_init(&r), ERR_OK);
        record_run(&r, other.collision, varied_inputs(100));
        r.level = level_ref_make("other", other.level.identity);
        ASSERT_EQ(replay_save_file(&r, (rec + "elsewhere.rec").c_str()), ERR_OK);
        replay_destroy(&r);
    }
    load("plain");
    const Game& g = *game;
    // The first ghost goes into b and later ones into extra, so extra_count is one less than the
    // number riding and extra_names[1] is the third ghost.
    ASSERT_EQ(game_add_ghost(game, "g1"), ERR_OK);  // the first ghost when none rides
    EXPECT_EQ(g.mode, GAME_MODE_GHOST);
    EXPECT_STREQ(g.replay_name_b, "g1");
    EXPECT_EQ(g.extra_count, 0);
    ASSERT_EQ(game_add_ghost(game, "g2"), ERR_OK);
    ASSERT_EQ(game_add_ghost(game, "g3"), ERR_OK);
    EXPECT_EQ(g.extra_count, 2);
    EXPECT_STREQ(g.extra_names[1], "g3");
    game->keys.throttle = true;
    step(100);
    ASSERT_EQ(game_add_ghost(game, "g4"), ERR_OK);
    // Joining at frame 100, the ghost is brought forward to that frame rather than started from 0.
    EXPECT_EQ(replay_frame(g.extra[2]), 100);
    step(500);
    game->keys.throttle = false;

    // Each ghost where it would be played alone for as long as the ride.
    LoadedLevel level((dir + "/plain.lev").c_str());
    const Replay* ghosts[] = {g.b, &g.extra[0], &g.extra[1], &g.extra[2]};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("ghost " + std::to_string(i + 1));
        Replay alone;
        ASSERT_EQ(replay_init(&alone), ERR_OK);
        ASSERT_EQ(replay_load_file(&alone, (rec + "g" + std::to_string(i + 1) + ".rec").c_str()), ERR_OK);
        replay_restart(&alone, level.collision);
        // Steps past the end of a recording have no effect, so the short ones stop at 300 and 500,
        // as the min below expects.
        for (int64_t k = 0; k < g.live.frame; ++k) replay_step(&alone, level.collision);
        EXPECT_EQ(replay_frame(*ghosts[i]), std::min<int64_t>(g.live.frame, alone.frames));
        EXPECT_EQ(dstate_bytes(ghosts[i]->play_state), dstate_bytes(alone.play_state));
        replay_destroy(&alone);
    }
    EXPECT_EQ(g.live.frame, 600);

    // A new ride starts them all again together.
    game_request_reset(game);
    // Both requests are pending at once, and the first update handles them together: the ride is
    // reset, starts again and takes its first step.
    game_request_play(game);
    step(3);
    EXPECT_EQ(g.live.frame, 3);
    for (const Replay* r : ghosts) EXPECT_EQ(replay_frame(*r), 3);

    EXPECT_EQ(game_add_ghost(game, "elsewhere"), ERR_GENERAL);
    EXPECT_TRUE(notified("Replay is from a different level (other.lev)"));
    // The same replay may ride more than once, which fills the places left. With the one in b the
    // total is GHOSTS_EXTRA + 1, the 8 of the message.
    for (int i = g.extra_count; i < GHOSTS_EXTRA; ++i) ASSERT_EQ(game_add_ghost(game, "g1"), ERR_OK);
    EXPECT_EQ(game_add_ghost(game, "g2"), ERR_CAPACITY);
    EXPECT_TRUE(notified("At most 8 ghosts ride at once"));
    // The refused ghost must not have changed the count.
    EXPECT_EQ(g.extra_count, GHOSTS_EXTRA);
    game_unghost(game);
    EXPECT_EQ(g.extra_count, 0);
    ASSERT_EQ(game_add_ghost(game, "g1"), ERR_OK);
    ASSERT_EQ(game_add_ghost(game, "g2"), ERR_OK);
    // The extra ghosts belong to the old level's track, so a new level has to drop them.
    load("other");
    EXPECT_EQ(g.extra_count, 0);
}
