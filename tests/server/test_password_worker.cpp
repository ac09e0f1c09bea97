// The password workers: logins are checked side by side, one thread per core.
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>

#include <condition_variable>
#include <mutex>

#include "server/password_worker.h"

namespace {

// A stand-in for the slow hash: each job waits until `wanted` jobs are in
// the work at the same time, so the jobs only all succeed when they run side
// by side. The wait is bounded so that a serial worker fails instead of
// hanging.
struct Meeting {
    std::mutex lock;
    std::condition_variable changed;
    int inside = 0;
    int wanted = 0;
} meeting;

void meet(PasswordJob* job, PasswordCost) {
    std::unique_lock<std::mutex> hold(meeting.lock);
    ++meeting.inside;
    meeting.changed.notify_all();
    job->ok = meeting.changed.wait_for(hold, std::chrono::seconds(15),
                                       [] { return meeting.inside >= meeting.wanted; });
}

TEST(PasswordWorker, ChecksRunSideBySide) {
    constexpr int kJobs = 4;
    meeting.inside = 0;
    meeting.wanted = kJobs;
    PasswordWorker w;
    w.run = meet;
    ASSERT_EQ(password_worker_start(&w, PasswordCost::Minimum, kJobs), 0);
    for (int i = 0; i < kJobs; ++i) {
        PasswordJob job;
        job.serial = uint64_t(i + 1);
        password_worker_submit(&w, job);
    }
    std::vector<PasswordJob> done;
    while (done.size() < size_t(kJobs)) {
        pollfd p{w.event_fd, POLLIN, 0};
        ASSERT_GE(poll(&p, 1, -1), 0);
        for (PasswordJob& j : password_worker_results(&w)) done.push_back(j);
    }
    password_worker_stop(&w);
    for (const PasswordJob& j : done) EXPECT_TRUE(j.ok) << "job " << j.serial << " ran alone";
}

TEST(PasswordWorker, OneThreadPerCoreUnlessTold) {
    PasswordWorker w;
    ASSERT_EQ(password_worker_start(&w, PasswordCost::Minimum), 0);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
    EXPECT_EQ(w.threads.size(), size_t(CPU_COUNT(&cpus)));
    password_worker_stop(&w);
    EXPECT_TRUE(w.threads.empty());
}

}  // namespace
