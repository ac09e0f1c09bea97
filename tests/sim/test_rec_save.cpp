// Saving a replay never loses the one already there: a save that fails
// (file too large for the limit, a folder it may not write) leaves the old
// file byte for byte and says why, and a save killed at any moment leaves
// the old replay or the new one, both whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/console_out.h"
#include "sim/input_block.h"
#include "sim/rec_file.h"
#include "sim/replay.h"
#include "replay_test_util.h"

namespace {

struct Errors {
    std::vector<std::string> lines;
    ConsoleOutput table{this, [](void*, const char*, bool) {}, &Errors::take};
    Errors() { console_output_set(&table); }
    ~Errors() { console_output_set(nullptr); }
    static void take(void* user, const char* text, bool) { static_cast<Errors*>(user)->lines.emplace_back(text); }
};

// A replay of blocks ride inputs; the header's kuski tells two apart.
struct BigReplay {
    Replay r;
    BigReplay(int blocks, int32_t kuski) {
        EXPECT_EQ(replay_init(&r), 0);
        const std::vector<InputFrame> inputs = varied_inputs(256 * size_t(blocks), uint32_t(kuski));
        InputFrame prev{};
        uint8_t out[INPUT_BLOCK_MAX_BYTES];
        for (int b = 0; b < blocks; ++b) {
            const size_t size = input_block_encode(prev, inputs.data() + 256 * b, 256, out);
            EXPECT_EQ(replay_append_block(&r, out, size, 256), 0);
            prev = inputs[256 * size_t(b) + 255];
        }
        replay_set_header(&r, level_ref_make("hilly", 0x11223344), kuski, 1, 1000, 1);
    }
    ~BigReplay() { replay_destroy(&r); }
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string fresh_dir(const char* name) {
    const std::string dir = test_temp_path(name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

TEST(RecSave, FailedSaveKeepsTheOldReplayAndSaysWhy) {
    const std::string dir = fresh_dir("rec_save_fail");
    const std::string path = dir + "/keep.rec";
    BigReplay old_one(2, 1), new_one(2000, 2);
    ASSERT_EQ(replay_save_file(&old_one.r, path.c_str()), 0);
    const std::string before = slurp(path);

    struct Case {
        const char* what;
        const char* reason;
        bool needs_unprivileged;
        void (*make)(const std::string& dir);
        void (*undo)(const std::string& dir);
    };
    const Case cases[] = {
        // The disk fills up in the middle of the new bytes.
        {"full", "File too large", false,
         [](const std::string&) {
             signal(SIGXFSZ, SIG_IGN);
             rlimit small{4096, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [](const std::string&) {
             rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &unlimited);
             signal(SIGXFSZ, SIG_DFL);
         }},
        // A folder the player may not write into.
        {"read-only", "Permission denied", true, [](const std::string& d) { chmod(d.c_str(), 0555); },
         [](const std::string& d) { chmod(d.c_str(), 0755); }},
    };
    for (const Case& c : cases) {
        if (c.needs_unprivileged && geteuid() == 0) continue;  // root writes anyway
        Errors errors;
        c.make(dir);
        const ErrorCode result = replay_save_file(&new_one.r, path.c_str());
        c.undo(dir);
        EXPECT_GT(result, 0) << c.what;
        EXPECT_EQ(slurp(path), before) << c.what;
        ASSERT_EQ(errors.lines.size(), 1u) << c.what;
        EXPECT_NE(errors.lines[0].find("\"" + path + "\": " + c.reason), std::string::npos)
            << c.what << ": " << errors.lines[0];
        EXPECT_EQ(entries(dir), std::vector<std::string>{"keep.rec"}) << c.what;
    }
}

// A child saves two different replays in turn, for ever; it is killed at
// random moments. Every time, the file on disk loads and is one of the two.
TEST(RecSave, KillDuringSaveLeavesOldOrNew) {
    const std::string dir = fresh_dir("rec_save_kill");
    const std::string path = dir + "/ride.rec";
    BigReplay a(20000, 1), b(20000, 2);
    ASSERT_EQ(replay_save_file(&a.r, path.c_str()), 0);
    const std::string bytes_a = slurp(path);
    ASSERT_EQ(replay_save_file(&b.r, path.c_str()), 0);
    const std::string bytes_b = slurp(path);
    ASSERT_GT(bytes_a.size(), 100000u);

    std::mt19937 random(20);
    std::uniform_int_distribution<int> delay_us(0, 30000);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            console_output_set(nullptr);
            for (int i = 0;; ++i) (void)replay_save_file(i % 2 ? &a.r : &b.r, path.c_str());
        }
        usleep(useconds_t(5000 + delay_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string now = slurp(path);
        EXPECT_TRUE(now == bytes_a || now == bytes_b) << "round " << round << ": " << now.size() << " bytes";
        // The killed child's temporary goes at the next start.
        atomic_file_sweep(dir.c_str());
        EXPECT_EQ(entries(dir), std::vector<std::string>{"ride.rec"}) << "round " << round;
    }
}
