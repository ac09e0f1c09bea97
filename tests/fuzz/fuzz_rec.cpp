// Feeds arbitrary bytes to the .rec reader and plays whatever it accepts on a
// small level: every step, restart and seek must stay inside the replay's
// buffers. An accepted replay must also survive being written and read back
// with the same header and data. The first input bytes past the header are
// used as they come, so damaged blocks are exercised through playback too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/console_out.h"
#include "base/stream.h"
#include "sim/collision.h"
#include "sim/input_block.h"
#include "sim/level_file.h"
#include "sim/playback.h"
#include "sim/rec_file.h"
#include "sim/replay.h"

namespace {

void quiet(void*, const char*, bool) {}
const ConsoleOutput kQuiet = {nullptr, quiet, quiet};

FixedVec2 at(double x, double y) { return FixedVec2{fixed_from_double(x), fixed_from_double(y)}; }

// A flat floor with a flower to the left and an apple on the way.
struct Stage {
    LevelFile level;
    LevelCollision collision{};
    Stage() {
        const FixedVec2 box[] = {at(-50, 0), at(50, 0), at(50, 20), at(-50, 20)};
        if (level_add_polygon(&level, 0, box, 4) > 0 || level_add_object(&level, at(0, 0.4), OBJECT_START) > 0 ||
            level_add_object(&level, at(-3, 0.5), OBJECT_FLOWER) > 0 ||
            level_add_object(&level, at(-1.5, 0.5), OBJECT_APPLE) > 0 || level_validate(&level) > 0 ||
            collision_build(&collision, level, INT64_MAX) > 0)
            std::abort();
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

// The two replays are made once, as the game keeps its own: reading resets
// everything a replay plays from, and a refused file is never played.
struct Replays {
    Replay r, back;
    Replays() {
        if (replay_init(&r) > 0 || replay_init(&back) > 0) std::abort();
    }
    ~Replays() {
        replay_destroy(&r);
        replay_destroy(&back);
    }
};

Replays& replays() {
    static Replays s;
    return s;
}

// Steps are bounded so that a huge step count in a header cannot stall the
// fuzzer; the reader itself accepts up to 360000000. Playback takes a seek
// point every 256 steps: 520 steps give two of them, which reaches every seek
// path (no point, the first, a later one) while a physics step stays most of
// the cost of an input.
constexpr int64_t kMaxSteps = 520;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    console_output_set(&kQuiet);
    const LevelCollision& c = stage().collision;
    Replay& r = replays().r;
    ErrorCode err = replay_load_memory(&r, data, size);
    if (err <= 0) {
        // Round trip of the accepted bytes.
        std::vector<uint8_t> out(REC_HEADER_SIZE + r.input_len);
        Stream s;
        stream_open_memory(&s, out.data(), out.size(), 0, STREAM_WRITE);
        if (replay_write(&r, &s) > 0 || s.end != out.size()) std::abort();
        if (std::memcmp(out.data() + REC_HEADER_SIZE, data + REC_HEADER_SIZE, r.input_len) != 0) std::abort();
        Replay& back = replays().back;
        if (replay_load_memory(&back, out.data(), out.size()) > 0 || back.frames != r.frames ||
            back.input_len != r.input_len || back.result != r.result)
            std::abort();

        // Play forward, then seek around.
        replay_restart(&r, c);
        int64_t steps = 0;
        while (steps < kMaxSteps && replay_step(&r, c)) ++steps;
        int64_t frame = replay_frame(r);
        if (frame != steps) std::abort();
        const int64_t targets[] = {frame / 2, 0, frame, frame + 1000, 257, 256, 255};
        for (int64_t t : targets) {
            if (std::min(t, r.frames) > kMaxSteps) continue;
            replay_seek(&r, c, t);
            if (replay_frame(r) > t && replay_frame(r) > 0) std::abort();
        }
        if (r.frames <= kMaxSteps) replay_to_end(&r, c);
    }
    // The same bytes as one input block.
    InputFrame block[INPUT_BLOCK_FRAMES];
    size_t n = 0;
    size_t used = input_block_decode(InputFrame{}, data, size, block, &n);
    if (used > size || n > INPUT_BLOCK_FRAMES) std::abort();
    if (used) {
        uint8_t again[INPUT_BLOCK_MAX_BYTES];
        size_t size2 = input_block_encode(InputFrame{}, block, n, again);
        InputFrame back[INPUT_BLOCK_FRAMES];
        size_t n2 = 0;
        if (input_block_decode(InputFrame{}, again, size2, back, &n2) != size2 || n2 != n) std::abort();
        for (size_t i = 0; i < n; ++i)
            if (!(back[i] == block[i])) std::abort();
    }
    console_output_set(nullptr);
    return 0;
}
