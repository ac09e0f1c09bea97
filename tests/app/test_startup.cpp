// The start-up runner: order of starts, reverse unwinding after a failure or
// a quit request, and the ordinary shut-down of the marked steps.
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"

namespace {

// Runs a table of four scripted steps through startup_run and startup_shutdown and compares the
// order of the calls with an expected string. Each start appends "+" and its index to the shared
// trace, may raise the quit flag and returns the code scripted for it; each stop appends "-" and
// its index. The steps take no arguments, so the script and the trace live in globals that SetUp
// must reset before a run.
std::string trace;
ErrorCode fail_code[4];
bool quit_after[4];
bool quit_request;

template <int I>
ErrorCode start_step() {
    trace += "+" + std::to_string(I);
    if (quit_after[I]) quit_request = true;
    return fail_code[I];
}
template <int I>
void stop_step() {
    trace += "-" + std::to_string(I);
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        trace.clear();
        quit_request = false;
        for (int i = 0; i < 4; i++) {
            fail_code[i] = 0;
            quit_after[i] = false;
        }
    }
    // Step 2 has no stop: a failure later must skip it, not crash.
    const StartupStep steps_[4] = {
        {"zero", start_step<0>, stop_step<0>, true},
        {"one", start_step<1>, stop_step<1>, false},
        {"two", start_step<2>, nullptr, true},
        {"three", start_step<3>, stop_step<3>, true},
    };
};

TEST_F(StartupTest, AllStartInOrder) {
    StartupOutcome o = startup_run(steps_, &quit_request);
    EXPECT_EQ(trace, "+0+1+2+3");
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.started, 4);
    EXPECT_FALSE(o.quit);
    // The ordinary end stops only the marked steps, newest first.
    trace.clear();
    startup_shutdown(steps_, o.started);
    EXPECT_EQ(trace, "-3-0");
}

TEST_F(StartupTest, FailureUnwindsStartedStepsInReverse) {
    struct Row {
        int failing;
        ErrorCode code;
        const char* trace;
    };
    // Unwinding ignores the last field of a step: in the third row step 1 is stopped although it
    // is marked false. The failing step itself is not stopped, and step 2 has nothing to call.
    const Row rows[] = {
        {0, 8, "+0"},
        {1, 3, "+0+1-0"},
        {3, 14, "+0+1+2+3-1-0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.failing);
        // Without this reset the code set for step 0 by the first row would end the later runs at
        // "+0".
        SetUp();
        fail_code[r.failing] = r.code;
        StartupOutcome o = startup_run(steps_, &quit_request);
        EXPECT_EQ(trace, r.trace);
        EXPECT_EQ(o.code, r.code);
        EXPECT_EQ(o.failed_step, r.failing);
        EXPECT_EQ(o.started, 0);
        EXPECT_FALSE(o.quit);
    }
}

TEST_F(StartupTest, NegativeResultsAreSuccess) {
    fail_code[1] = ERR_SHORT;
    fail_code[2] = ERR_CLOSED;
    StartupOutcome o = startup_run(steps_, nullptr);
    EXPECT_EQ(trace, "+0+1+2+3");
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.started, 4);
}

TEST_F(StartupTest, QuitRequestStopsEverythingStartedIncludingTheAsker) {
    quit_after[1] = true;
    StartupOutcome o = startup_run(steps_, &quit_request);
    EXPECT_EQ(trace, "+0+1-1-0");
    EXPECT_EQ(o.code, 0);
    EXPECT_TRUE(o.quit);
    EXPECT_EQ(o.failed_step, 1);
}

TEST_F(StartupTest, RowsWithoutStartSucceed) {
    const StartupStep steps[] = {{"a", nullptr, stop_step<0>}, {"b", start_step<1>, nullptr}};
    fail_code[1] = 5;
    StartupOutcome o = startup_run(steps, nullptr);
    // Step "a" counts as started although it has no start, so its stop runs when "b" fails.
    EXPECT_EQ(trace, "+1-0");
    EXPECT_EQ(o.code, 5);
}

}  // namespace
