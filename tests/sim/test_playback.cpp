// Replay playback: bit-exact reproduction of recorded runs, restart, seeking
// through the seek points that playing leaves, the end of a replay; and the
// live simulation of spied players.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "base/files.h"
#include "base/stream.h"
#include "level_fixtures.h"
#include "replay_test_util.h"
#include "sim/dstate.h"
#include "sim/input_block.h"
#include "sim/playback.h"
#include "sim/rec_file.h"
#include "sim/spy.h"

namespace {

// Checks that a replay, stepped or sought, reproduces the states captured while it was recorded,
// byte for byte, and that spied players are simulated live from queued events. The playback tests
// record a run, pass it through the file format into a second replay, then compare its play_state
// after n steps with entry n of the captured states. A replay has to be restarted before it is
// stepped or sought, and playing it leaves seek points that later seeks start from. The spy tests
// put players and event queues in a fake session, call spy_update with chosen times, and look at
// what it took and how far each bike got. The last test compares stored level files with freshly
// written ones.
struct OwnedReplay {
    Replay r;
    OwnedReplay() { EXPECT_EQ(replay_init(&r), 0); }
    ~OwnedReplay() { replay_destroy(&r); }
};

// The replay as a file would bring it: same header and inputs, no seek points.
void reload(Replay* dst, const Replay& src) {
    // The block has exactly the size of header plus inputs, and seek points are not part of it, so
    // dst comes back without any. A failed ASSERT here leaves only this function, and the calling
    // test goes on.
    std::vector<uint8_t> block(REC_HEADER_SIZE + src.input_len);
    Stream s;
    stream_open_memory(&s, block.data(), block.size(), 0, STREAM_WRITE);
    ASSERT_EQ(replay_write(&src, &s), 0);
    stream_close(&s);
    ASSERT_EQ(replay_load_memory(dst, block.data(), block.size()), 0);
}

// A recorded run on the hilly fixture with its state after every step.
struct HillyRun {
    // Declared first and so destroyed last; the recording below runs on its collision data.
    LoadedFixture level{Fixture::hilly};
    OwnedReplay recorded;
    OwnedReplay loaded;
    // Entry 0 is the state before the first step and entry n the state after n steps, so a frame
    // number indexes it directly.
    std::vector<BikeState> states;
    int64_t steps = 0;
    explicit HillyRun(size_t n) {
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_EQ(level.result, 0);
        steps = record_run(&recorded.r, level.collision, varied_inputs(n, 7), &states);
        reload(&loaded.r, recorded.r);
    }
};

}  // namespace

TEST(Playback, ReplaysTheRecordedRunBitForBit) {
    HillyRun run(3000);
    ASSERT_GT(run.steps, 1500);
    // The recorded replay already holds seek points and the loaded one has none; playing from the
    // start must not depend on them.
    for (Replay* r : {&run.recorded.r, &run.loaded.r}) {
        replay_restart(r, run.level.collision);
        EXPECT_EQ(dstate_bytes(r->play_state), dstate_bytes(run.states[0]));
        int64_t n = 0;
        while (replay_step(r, run.level.collision)) {
            ++n;
            ASSERT_EQ(dstate_bytes(r->play_state), dstate_bytes(run.states[n])) << "step " << n;
            ASSERT_EQ(r->play_state.apples_taken, run.states[n].apples_taken);
        }
        EXPECT_EQ(n, run.steps);
        // Stepping at the end is harmless to repeat: it returns false again and the frame stays
        // where it was.
        EXPECT_FALSE(replay_step(r, run.level.collision));
        EXPECT_EQ(replay_frame(*r), run.steps);
    }
}

TEST(Playback, RecordingKeepsADstateEvery256Steps) {
    HillyRun run(1300);
    const Replay& r = run.recorded.r;
    ASSERT_EQ(run.steps, 1300);
    // 1300 steps pass five multiples of 256: 256, 512, 768, 1024 and 1280. Step 0 gets no point,
    // since a restart rebuilds it.
    ASSERT_EQ(replay_seek_count(r), 5u);
    for (uint64_t i = 0; i < 5; ++i) {
        const SeekPoint& p = replay_seek_point(r, i);
        int64_t frame = static_cast<int64_t>(256 * (i + 1));
        EXPECT_EQ(p.frame, frame);
        // dstate_pos is a byte offset into the shared dstate_data, where each record takes
        // DSTATE_SIZE bytes.
        std::vector<uint8_t> stored(r.dstate_data + p.dstate_pos, r.dstate_data + p.dstate_pos + DSTATE_SIZE);
        EXPECT_EQ(stored, dstate_bytes(run.states[frame]));
    }
    EXPECT_EQ(r.last_seek_frame, 1280);
    // Reading the file back restores none of them.
    EXPECT_EQ(replay_seek_count(run.loaded.r), 0u);
    EXPECT_EQ(run.loaded.r.last_seek_frame, 0);
}

TEST(Playback, SeekingRestoresTheNearestSeekPoint) {
    HillyRun run(3000);
    ASSERT_GT(run.steps, 1100);
    Replay& r = run.loaded.r;
    const LevelCollision& c = run.level.collision;
    replay_restart(&r, c);

    // A fresh replay has no seek points: seeking replays from step 0.
    replay_seek(&r, c, 1000);
    EXPECT_EQ(replay_frame(r), 1000);
    EXPECT_EQ(dstate_bytes(r.play_state), dstate_bytes(run.states[1000]));
    // The way to 1000 passed 256, 512 and 768; the next point would be 1024.
    ASSERT_EQ(replay_seek_count(r), 3u);
    EXPECT_EQ(r.last_seek_frame, 768);

    // Going back restores the record of step 768 and plays the remaining 132 steps.
    replay_seek(&r, c, 900);
    EXPECT_EQ(replay_frame(r), 900);
    EXPECT_EQ(dstate_bytes(r.play_state), dstate_bytes(run.states[900]));

    // The seek to 900 did start from step 768's record: a damaged record
    // shows in the result.
    const SeekPoint& p768 = replay_seek_point(r, 2);
    ASSERT_EQ(p768.frame, 768);
    r.dstate_data[p768.dstate_pos + 12] ^= 0x40;  // body.x
    // The replay already stands at 900, yet the seek restores the record again instead of
    // returning early; otherwise the damage would not show.
    replay_seek(&r, c, 900);
    EXPECT_EQ(replay_frame(r), 900);
    EXPECT_NE(dstate_bytes(r.play_state), dstate_bytes(run.states[900]));
    // The same XOR puts the byte back. This has to happen before the loop below: its seek to 1100
    // starts from 768 and stores a new point at 1024, which would inherit the damage.
    r.dstate_data[p768.dstate_pos + 12] ^= 0x40;

    // Before the first point: from step 0 again. Backwards and forwards.
    for (int64_t t : {100, 256, 255, 257, 767, 1, 0, 1100, 512}) {
        // The targets include a seek point itself (256), the steps on either side of it (255 and
        // 257), the step just before another (767) and both step 0 and step 1.
        SCOPED_TRACE(t);
        replay_seek(&r, c, t);
        EXPECT_EQ(replay_frame(r), t);
        EXPECT_EQ(dstate_bytes(r.play_state), dstate_bytes(run.states[t]));
    }
    // Playing forward after a seek goes on exactly.
    replay_seek(&r, c, 600);
    // 600 plus 300 steps ends at 900 and crosses 768, which already has a point and must not get a
    // second one.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(replay_step(&r, c));
    EXPECT_EQ(dstate_bytes(r.play_state), dstate_bytes(run.states[900]));
    EXPECT_EQ(replay_seek_count(r), 4u);  // 1024 was added by the seek to 1100
}

TEST(Playback, SeekingBeyondTheEndStopsAtTheEnd) {
    HillyRun run(1000);
    Replay& r = run.loaded.r;
    const LevelCollision& c = run.level.collision;
    replay_restart(&r, c);
    replay_seek(&r, c, 5000);
    EXPECT_EQ(replay_frame(r), run.steps);
    EXPECT_EQ(dstate_bytes(r.play_state), dstate_bytes(run.states.back()));
    // Moves away from the end first, so that replay_to_end has something to play.
    replay_seek(&r, c, 10);
    replay_to_end(&r, c);
    EXPECT_EQ(replay_frame(r), run.steps);
    // Restarting keeps the seek points.
    uint64_t points = replay_seek_count(r);
    replay_restart(&r, c);
    EXPECT_EQ(replay_frame(r), 0);
    EXPECT_EQ(replay_seek_count(r), points);
    // Playing through again adds no duplicates.
    while (replay_step(&r, c)) {
    }
    EXPECT_EQ(replay_seek_count(r), points);
}

TEST(Playback, EmptyReplayToEndDoesNothing) {
    LoadedFixture level(Fixture::flat);
    OwnedReplay r;
    // 77 is a marker: with no inputs, replay_to_end has to return before it touches play_state.
    // The restart afterwards does reset the frame to 0.
    r.r.play_state.frame = 77;
    replay_to_end(&r.r, level.collision);
    EXPECT_EQ(r.r.play_state.frame, 77);
    replay_restart(&r.r, level.collision);
    EXPECT_FALSE(replay_step(&r.r, level.collision));
    EXPECT_EQ(replay_frame(r.r), 0);
}

TEST(Playback, AFinishedRunStopsEvenWhenMoreInputsFollow) {
    std::string path = test_temp_path("finish.lev");
    ASSERT_EQ(custom_level_write(CustomLevel{}, path.c_str()), 0);
    LoadedLevel level(path.c_str());
    ASSERT_EQ(level.result, 0);
    OwnedReplay rec;
    // Far more inputs than the ride needs; recording stops when the bike reaches the flower, so
    // steps is smaller than this.
    std::vector<InputFrame> throttle(20000, InputFrame{KEY_THROTTLE, 0});
    int64_t steps = record_run(&rec.r, level.collision, throttle);
    ASSERT_EQ(rec.r.end_state, 2) << "the bike should reach the flower";
    EXPECT_EQ(rec.r.result, steps);
    // More inputs after the finish, as a damaged or edited file might have.
    uint8_t more = 0x81;
    // A one-byte block that stands for 256 inputs, the same form as the steady block in
    // EmptyBlocksAreSkipped. It is appended before the reload so that it travels through the file
    // format too.
    ASSERT_EQ(replay_append_block(&rec.r, &more, 1, 256), 0);
    OwnedReplay r;
    reload(&r.r, rec.r);
    replay_restart(&r.r, level.collision);
    int64_t n = 0;
    while (replay_step(&r.r, level.collision)) ++n;
    EXPECT_EQ(n, steps);
    EXPECT_EQ(replay_run_state(r.r), 2);
    // Inputs for this target exist, so it is the finished run that stops the seek, not a lack of
    // data.
    replay_seek(&r.r, level.collision, steps + 200);
    EXPECT_EQ(replay_frame(r.r), steps);
}

TEST(Playback, DamagedDataStopsAndClearsTheReplay) {
    HillyRun run(800);
    Replay& r = run.loaded.r;
    const LevelCollision& c = run.level.collision;
    // The second block becomes a run past its input count.
    InputFrame out[256];
    size_t n = 0;
    // Decodes the first block only to learn its length in bytes; used is then the offset where the
    // second block begins.
    size_t used = input_block_decode(InputFrame{}, r.input_data, r.input_len, out, &n);
    ASSERT_GT(used, 0u);
    const uint8_t bad[] = {0, 0x03, 0x00, 5, 0, 6};
    // The overwrite must stay inside the existing input data.
    ASSERT_LE(used + sizeof bad, r.input_len);
    std::memcpy(r.input_data + used, bad, sizeof bad);
    replay_restart(&r, c);
    int64_t steps = 0;
    while (replay_step(&r, c)) ++steps;
    // The first block is intact and plays its 256 inputs. The failed decode of the second then
    // makes replay_step return false and empties the replay, so later steps find nothing to play.
    EXPECT_EQ(steps, 256);
    EXPECT_EQ(r.frames, 0);
    EXPECT_EQ(r.input_len, 0u);
    EXPECT_FALSE(replay_step(&r, c));
}

TEST(Playback, EmptyBlocksAreSkipped) {
    LoadedFixture level(Fixture::flat);
    OwnedReplay r;
    const uint8_t empty[] = {0, 0x01, 0x00, 0, 0};
    const uint8_t steady[] = {0x80 | 3};
    // Zero inputs in a block must not look like the end of the replay: the same replay_step call
    // has to move on to the next block.
    ASSERT_EQ(replay_append_block(&r.r, empty, sizeof empty, 0), 0);
    ASSERT_EQ(replay_append_block(&r.r, steady, sizeof steady, 256), 0);
    replay_restart(&r.r, level.collision);
    int64_t steps = 0;
    while (replay_step(&r.r, level.collision)) ++steps;
    EXPECT_EQ(steps, 256);
    // The seed is the low bits of the byte 0x80 | 3.
    EXPECT_EQ(r.r.block[0].seed, 3);
}

// ---------------------------------------------------------------- spying

TEST(Spy, SpeedFollowsTheLagWithHysteresis) {
    // One player goes through all the rows, because lag_threshold carries over from call to call.
    // Their order matters: lag 0.6 still catches up while the threshold is 0.5, but lag 1.0 runs
    // at normal speed once it is 1.3.
    SpyPlayer p;
    struct Step {
        float lag;
        float speed;
        float threshold;
    };
    // 12 s buffered: ten times real time while above 10 s, then
    // (18 lag + 10) / 19 down to 0.5 s, normal speed until 1.3 s again,
    // and a little slower below 0.1 s.
    const Step steps[] = {
        {12.0f, 10.0f, 0.5f}, {10.5f, 10.0f, 0.5f}, {5.0f, 5.2631583f, 0.5f}, {0.6f, 1.0947368f, 0.5f},
        {0.5f, 1.0f, 1.3f},   {1.0f, 1.0f, 1.3f},   {1.3f, 1.0f, 1.3f},      {1.4f, 1.8526317f, 0.5f},
        {0.05f, 0.98f, 0.5f}, {0.2f, 1.0f, 1.3f},
    };
    // The formula meets both neighbours without a jump: lag 10 gives 190 / 19 = 10 and lag 0.5
    // gives 19 / 19 = 1. For lag 5 it is 100 / 19 = 5.263. A lag equal to the threshold does not
    // count as above it, as the rows for 0.5 and 1.3 show.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.lag);
        p.lag = s.lag;
        EXPECT_FLOAT_EQ(spy_speed(&p), s.speed);
        EXPECT_FLOAT_EQ(p.lag_threshold, s.threshold);
    }
}

namespace {

struct FakeEvent {
    int kind;
    // Fixed-point time with 32 fraction bits; the tests write 100 seconds as 100 << 32.
    int64_t arrival;
    std::vector<uint8_t> bytes;  // inputs: an encoded block
};

// A stand-in for the online client: players with event queues, applying
// events roughly as the session does.
struct FakeSession {
    // players and events are parallel: entry i of both belongs to the same player, so they are
    // resized together, before hooks hand out pointers into them.
    std::vector<SpyPlayer> players;
    std::vector<std::deque<FakeEvent>> events;
    const LevelCollision* collision = nullptr;
    int stop_all_calls = 0;
    int taken = 0;

    SpyHooks hooks() {
        // The lambdas capture nothing, so they convert to plain function pointers and reach the
        // session through this pointer. The session must stay in place while the hooks are in use.
        return SpyHooks{this,
                        [](void* u) { return static_cast<uint64_t>(static_cast<FakeSession*>(u)->players.size()); },
                        [](void* u, uint64_t i) { return &static_cast<FakeSession*>(u)->players[i]; },
                        [](void* u, uint64_t i, int* kind, int64_t* arrival) {
                            // Only looks at the front event and leaves it queued; take is what
                            // removes it. With an empty queue the outputs stay unset.
                            auto& q = static_cast<FakeSession*>(u)->events[i];
                            if (q.empty()) return false;
                            *kind = q.front().kind;
                            *arrival = q.front().arrival;
                            return true;
                        },
                        [](void* u, uint64_t i) { static_cast<FakeSession*>(u)->take(i); },
                        [](void* u) { static_cast<FakeSession*>(u)->stop_all_calls++; }};
    }

    void take(uint64_t i) {
        ++taken;
        SpyPlayer& p = players[i];
        // Copied before the pop, which destroys the queued element.
        FakeEvent e = events[i].front();
        events[i].pop_front();
        if (e.kind == SPY_EVENT_BEGIN) {
            bike_init(&p.state, *collision);
            // Blocks are decoded relative to the input before them, so a new run starts again from
            // an empty one.
            p.prev_input = InputFrame{};
            p.input_count = p.input_pos = 0;
            p.accumulator = 0;
            p.active = true;
        } else if (e.kind == SPY_EVENT_INPUTS) {
            size_t n = 0;
            // A block that fails to decode or holds no inputs leaves the player's counts and
            // active flag as they were.
            if (input_block_decode(p.prev_input, e.bytes.data(), e.bytes.size(), p.inputs, &n) && n) {
                // The last input of this block is the base for decoding the next.
                p.prev_input = p.inputs[n - 1];
                p.input_count = n;
                p.input_pos = 0;
                p.active = true;
            }
        } else {
            p.active = false;
        }
    }
};

FakeEvent inputs_event(int64_t arrival, uint8_t keys, size_t n = 256) {
    std::vector<InputFrame> frames(n, InputFrame{keys, 0});
    uint8_t out[INPUT_BLOCK_MAX_BYTES];
    size_t size = input_block_encode(InputFrame{}, frames.data(), n, out);
    return FakeEvent{SPY_EVENT_INPUTS, arrival, std::vector<uint8_t>(out, out + size)};
}

}  // namespace

TEST(Spy, NewRunsWaitForASecondOfInputs) {
    LoadedFixture level(Fixture::flat);
    FakeSession s;
    s.collision = &level.collision;
    s.players.resize(1);
    s.events.resize(1);
    const int64_t t0 = int64_t{100} << 32;
    s.events[0].push_back(FakeEvent{SPY_EVENT_BEGIN, t0, {}});
    s.events[0].push_back(inputs_event(t0, KEY_THROTTLE));
    // Low enough for normal speed, whichever of the two thresholds is in force.
    s.players[0].lag = 0.5f;

    // Exactly the hold time is not enough; one raw unit more, below, releases the run. That single
    // update takes both events and already steps the bike.
    spy_update(s.hooks(), level.collision, 0.01f, t0 + SPY_HOLD_RAW, false, false);
    EXPECT_FALSE(s.players[0].active);
    EXPECT_EQ(s.taken, 0);

    spy_update(s.hooks(), level.collision, 0.01f, t0 + SPY_HOLD_RAW + 1, false, false);
    ASSERT_TRUE(s.players[0].active);
    // 0.01 s at normal speed: four or five steps, whatever float rounding
    // leaves; the accumulator keeps the rest.
    int64_t frame = s.players[0].state.frame;
    EXPECT_GE(frame, 4);
    EXPECT_LE(frame, 5);
    // Each step uses up one input.
    EXPECT_EQ(s.players[0].input_pos, static_cast<uint64_t>(frame));
    EXPECT_LT(s.players[0].accumulator, 0.0021f);

    // Ten times faster with a large lag.
    s.players[0].lag = 20.0f;
    // Lag 20 gives speed 10, so 0.01 s becomes 0.1 s of riding, about 50 steps. With the earlier
    // ones that stays well inside the single block of 256.
    spy_update(s.hooks(), level.collision, 0.01f, t0 + (int64_t{5} << 32), false, false);
    EXPECT_GE(s.players[0].state.frame - frame, 49);
    EXPECT_LE(s.players[0].state.frame - frame, 51);
}

TEST(Spy, RunsStopWhenEventsRunDryOrTheBikeEnds) {
    std::string path = test_temp_path("spy_killer.lev");
    CustomLevel layout;
    layout.killer_x = -3;
    ASSERT_EQ(custom_level_write(layout, path.c_str()), 0);
    LoadedLevel level(path.c_str());
    ASSERT_EQ(level.result, 0);
    FakeSession s;
    s.collision = &level.collision;
    s.players.resize(2);
    s.events.resize(2);
    s.players[0].id = 5;
    s.players[1].id = 6;
    // Player 0: one short block, then nothing.
    s.events[0].push_back(FakeEvent{SPY_EVENT_BEGIN, 0, {}});
    s.events[0].push_back(inputs_event(0, KEY_THROTTLE, 10));
    // Player 1: throttle into the killer, inputs to spare.
    s.events[1].push_back(FakeEvent{SPY_EVENT_BEGIN, 0, {}});
    // 40 blocks make 10240 inputs, so this player's queue should outlast the ride to the killer.
    for (int i = 0; i < 40; ++i) s.events[1].push_back(inputs_event(0, KEY_THROTTLE));
    for (SpyPlayer& p : s.players) {
        p.lag = 0.5f;
        p.battle_counts = true;
    }
    // The events arrived at time 0, so at 10 seconds the hold is long over.
    const int64_t now = int64_t{10} << 32;
    // Nobody is active before the first update, hence the frame == 0 case. The limit of 2000 keeps
    // a run that never stops from hanging the test.
    for (int frame = 0; frame < 2000 && (s.players[0].active || s.players[1].active || frame == 0); ++frame)
        spy_update(s.hooks(), level.collision, 0.02f, now, false, true);
    EXPECT_FALSE(s.players[0].active);
    // Exactly the ten inputs were played; the bike does not go on without input.
    EXPECT_EQ(s.players[0].state.frame, 10);
    EXPECT_FALSE(s.players[1].active);
    EXPECT_EQ(bike_run_state(s.players[1].state), RUN_DEAD);
    EXPECT_FALSE(s.events[1].empty());  // it ended before its inputs did

    // A level change stops everybody first.
    spy_update(s.hooks(), level.collision, 0.02f, now, true, false);
    EXPECT_EQ(s.stop_all_calls, 1);
}

TEST(Spy, ApplesOfABattleRunAccumulate) {
    std::string path = test_temp_path("spy_apples.lev");
    CustomLevel layout;
    layout.apple_x = {-4, -8};
    // Far beyond the apples at -4 and -8, so the run is still going when the second one is taken.
    layout.flower_x = -40;
    ASSERT_EQ(custom_level_write(layout, path.c_str()), 0);
    LoadedLevel level(path.c_str());
    ASSERT_EQ(level.result, 0);
    FakeSession s;
    s.collision = &level.collision;
    s.players.resize(1);
    s.events.resize(1);
    s.events[0].push_back(FakeEvent{SPY_EVENT_BEGIN, 0, {}});
    // 5120 inputs, more than the roughly 4000 steps that 400 updates of 0.02 s can use.
    for (int i = 0; i < 20; ++i) s.events[0].push_back(inputs_event(0, KEY_THROTTLE));
    SpyPlayer& p = s.players[0];
    p.lag = 0.5f;
    p.battle_counts = true;
    // A bit in another byte than the one this run writes, to show that new apples are added to the
    // earlier ones instead of replacing them.
    p.battle_apples[31] = 0x80;  // seen earlier
    const int64_t now = int64_t{10} << 32;
    for (int frame = 0; frame < 400 && p.state.apples_taken < 2; ++frame)
        spy_update(s.hooks(), level.collision, 0.02f, now, false, true);
    ASSERT_EQ(p.state.apples_taken, 2u);
    // Apples 0 and 1 set the two lowest bits: 0x01 | 0x02 = 0x03.
    EXPECT_EQ(p.battle_apples[0], 0x03);
    EXPECT_EQ(p.battle_apples[31], 0x80);
}

// The level files of the command-line tests (tests/cli/data) are these
// custom levels; run with VURIX_WRITE_FIXTURES=1 to write them again.
TEST(CliFixtures, LevelFilesMatchTheirSources) {
    struct FlatLevel {
        const char* file;
        double flower_x;
    };
    for (const FlatLevel& f : {FlatLevel{"shortflat.lev", -3}, FlatLevel{"longflat.lev", -30}}) {
        SCOPED_TRACE(f.file);
        CustomLevel layout;
        layout.flower_x = f.flower_x;
        layout.apple_x = {-1.5};
        std::string committed = std::string(VURIX_SOURCE_DIR) + "/tests/cli/data/" + f.file;
        // Only the presence of the variable counts, not its value. The file is rewritten before it
        // is read below, so the comparison then runs against the new copy.
        if (std::getenv("VURIX_WRITE_FIXTURES")) {
            ASSERT_EQ(custom_level_write(layout, committed.c_str()), 0);
        }
        std::string fresh = test_temp_path(f.file);
        ASSERT_EQ(custom_level_write(layout, fresh.c_str()), 0);
        uint64_t a_size = 0, b_size = 0;
        void* a = read_whole_file(committed.c_str(), &a_size);
        void* b = read_whole_file(fresh.c_str(), &b_size);
        // Both buffers must exist before memcmp reads them.
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a_size, b_size);
        // Compares just the common length so as not to read past the shorter buffer; a difference
        // in size is reported by the check above.
        EXPECT_EQ(std::memcmp(a, b, a_size < b_size ? a_size : b_size), 0);
        free_whole_file(a);
        free_whole_file(b);
    }
}
