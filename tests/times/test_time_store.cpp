// The local store of finished runs: what it keeps, what survives a kill in
// the middle of a write, and how a damaged file is put aside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "../common/output_capture.h"
#include "../common/temp_dir.h"
#include "times/time_store.h"

namespace {

class Store : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        test_output::lines().clear();
        console_output_set(&test_output::kCapture);
        file_ = path(TIME_STORE_FILE);
    }
    void TearDown() override {
        time_store_close(&store_);
        console_output_set(nullptr);
        TempDirTest::TearDown();
    }
    void open() { ASSERT_EQ(time_store_open(&store_, file_.c_str()), ERR_OK); }
    TimeAdded add(const char* level, const char* name, int32_t time, uint32_t date = 1000) {
        TimeAdded added;
        EXPECT_EQ(time_store_add(&store_, level_ref_make(level, 77), name, time, date, &added), ERR_OK);
        return added;
    }
    std::vector<int32_t> times(const std::vector<StoredTime>& rows) {
        std::vector<int32_t> out;
        for (const StoredTime& t : rows) out.push_back(t.time);
        return out;
    }
    TimeStore store_;
    std::string file_;
};

TEST_F(Store, FinishingTwiceKeepsTheBetterTimeAsThePersonalBest) {
    open();
    TimeAdded first = add("QWQUU001", "ann", 4680);
    EXPECT_TRUE(first.personal_best);
    EXPECT_TRUE(first.level_best);
    EXPECT_EQ(first.previous_personal, -1);
    TimeAdded slower = add("QWQUU001", "ann", 5000);
    EXPECT_FALSE(slower.personal_best);
    EXPECT_FALSE(slower.level_best);
    EXPECT_EQ(slower.previous_personal, 4680);
    TimeAdded faster = add("QWQUU001", "ann", 4600, 2000);
    EXPECT_TRUE(faster.personal_best);
    EXPECT_EQ(faster.previous_personal, 4680);

    const LevelRef level = level_ref_make("QWQUU001", 77);
    std::vector<StoredTime> best = time_store_best(&store_, level);
    EXPECT_EQ(times(best), (std::vector<int32_t>{4600, 4680, 5000}));
    EXPECT_STREQ(best[0].name, "ann");
    EXPECT_EQ(best[0].date, 2000u);
    // Another version of the level (a new identity) starts its own table.
    EXPECT_TRUE(time_store_best(&store_, level_ref_make("QWQUU001", 78)).empty());
    EXPECT_TRUE(test_output::lines().empty());
}

TEST_F(Store, KeepsTheLevelsBestTenAndEveryRidersBestTen) {
    open();
    for (int i = 0; i < 12; ++i) add("hill", "ann", 1000 + i);
    for (int i = 0; i < 12; ++i) add("hill", "bob", 2000 + i);
    TimeAdded bob = add("hill", "bob", 1500);
    EXPECT_TRUE(bob.personal_best);
    EXPECT_FALSE(bob.level_best);
    const LevelRef level = level_ref_make("hill", 77);
    std::vector<int32_t> best = times(time_store_best(&store_, level));
    EXPECT_EQ(best, (std::vector<int32_t>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}));
    // Bob's ten survive although none of them is in the level's ten.
    std::vector<int32_t> personal = times(time_store_personal(&store_, level, "bob"));
    EXPECT_EQ(personal, (std::vector<int32_t>{1500, 2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008}));
    EXPECT_EQ(times(time_store_personal(&store_, level, "ann")).size(), 10u);
    EXPECT_TRUE(time_store_personal(&store_, level, "cid").empty());

    // The summary per level name, found without regard to case.
    add("Bay", "ann", 300);
    std::vector<LevelBest> levels = time_store_levels(&store_);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_STREQ(levels[0].level, "Bay");
    const LevelBest* hill = time_store_find_level(levels, "HILL");
    ASSERT_NE(hill, nullptr);
    EXPECT_EQ(hill->time, 1000);
    EXPECT_EQ(hill->runs, 20);
    EXPECT_EQ(time_store_find_level(levels, "none"), nullptr);
}

TEST_F(Store, TimesOutliveClosingAndOpeningAgain) {
    open();
    add("QWQUU002", "ann", 900);
    time_store_close(&store_);
    EXPECT_FALSE(time_store_is_open(store_));
    EXPECT_EQ(time_store_add(&store_, level_ref_make("QWQUU002", 77), "ann", 1, 1, nullptr), ERR_IO);
    open();
    EXPECT_EQ(times(time_store_best(&store_, level_ref_make("QWQUU002", 77))), std::vector<int32_t>{900});
}

// A writer killed with SIGKILL at whatever point of its writes: every run it
// had seen committed is there afterwards and the file is sound.
TEST_F(Store, SurvivesAKillInTheMiddleOfWriting) {
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(done[0]);
        TimeStore s;
        if (time_store_open(&s, file_.c_str()) > 0) _exit(3);
        for (int32_t i = 0;; ++i) {
            char rider[8];
            std::snprintf(rider, sizeof rider, "r%d", i % 7);
            if (time_store_add(&s, level_ref_make("race", 77), rider, 100000 - i, 5, nullptr) > 0) _exit(4);
            const char byte = 1;
            if (write(done[1], &byte, 1) != 1) _exit(5);
        }
    }
    close(done[1]);
    // Kill once a good number of commits happened; the child is then inside
    // its next transaction or about to start it.
    int committed = 0;
    char byte;
    while (committed < 60 && read(done[0], &byte, 1) == 1) ++committed;
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
    while (read(done[0], &byte, 1) == 1) ++committed;
    close(done[0]);

    open();
    EXPECT_TRUE(test_output::lines().empty()) << test_output::lines().front();
    EXPECT_FALSE(file_exists((file_ + ".bad").c_str()));
    const LevelRef level = level_ref_make("race", 77);
    std::vector<StoredTime> best = time_store_best(&store_, level);
    ASSERT_EQ(best.size(), TIME_STORE_TOP);
    // The newest committed run is the fastest so far.
    EXPECT_LE(best[0].time, 100000 - (committed - 1));
    add("race", "r0", 1);
    EXPECT_EQ(time_store_best(&store_, level)[0].time, 1);
}

// Bytes that are no database, and a real store cut short: both are moved
// aside whole, said once, and a fresh store takes the new runs.
TEST_F(Store, ADamagedFileIsKeptAsBadAndANewStoreStarted) {
    struct Case {
        const char* what;
        bool truncate_real;
    };
    const Case cases[] = {{"foreign bytes", false}, {"a store cut in half", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(file_.c_str());
        std::remove((file_ + ".bad").c_str());
        test_output::lines().clear();
        std::string damaged;
        if (c.truncate_real) {
            open();
            // Long names fill several pages with few (slow, synced) commits.
            const std::string rider(120, 'a');
            for (int i = 0; i < 80; ++i) add(("lev" + std::to_string(i % 40)).c_str(), rider.c_str(), 1000 + i);
            time_store_close(&store_);
            damaged = get(TIME_STORE_FILE);
            ASSERT_GT(damaged.size(), 8192u);
            damaged.resize(damaged.size() / 2);
        } else {
            damaged = std::string(3000, 'x');
        }
        put(TIME_STORE_FILE, damaged);

        open();
        ASSERT_EQ(test_output::lines().size(), 1u);
        EXPECT_NE(test_output::lines()[0].find("error: The times store"), std::string::npos);
        EXPECT_NE(test_output::lines()[0].find(".bad\","), std::string::npos);
        EXPECT_EQ(get(std::string(TIME_STORE_FILE) + ".bad"), damaged);
        EXPECT_TRUE(time_store_levels(&store_).empty());
        add("QWQUU003", "ann", 700);
        EXPECT_EQ(time_store_levels(&store_).size(), 1u);
        time_store_close(&store_);
        open();
        EXPECT_EQ(time_store_levels(&store_).size(), 1u);
        EXPECT_EQ(test_output::lines().size(), 1u);
        time_store_close(&store_);
    }
}

TEST_F(Store, AFolderThatCannotHoldTheStoreFailsWithoutCrashing) {
    const std::string file = path("missing/times.db");
    EXPECT_EQ(time_store_open(&store_, file.c_str()), ERR_IO);
    EXPECT_FALSE(time_store_is_open(store_));
    EXPECT_TRUE(time_store_best(&store_, level_ref_make("QWQUU001", 1)).empty());
    EXPECT_TRUE(time_store_levels(&store_).empty());
}

}  // namespace
