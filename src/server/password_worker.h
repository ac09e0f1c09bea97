// Password hashing off the socket thread. Argon2id is slow on purpose (tens
// of milliseconds and megabytes per check), so the socket loop hands each
// login's check to a pool of worker threads, one per core, and goes on
// relaying; the results come back through an eventfd the loop watches. Jobs carry the connection's serial
// number, so a result for a connection that has gone meanwhile is dropped.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "server/job_figures.h"
#include "server/password.h"
#include "server/store.h"

struct PasswordJob {
    uint64_t serial = 0;  // the connection's
    bool create = false;  // hash `received` for a new account, else check it against account.password
    StoreUser account;
    char received[65] = {};
    bool ok = false;  // the check passed, or the hash was made into account.password
    int64_t submitted_us = 0;  // when it was queued, for the figures
};

void password_job_run(PasswordJob* job, PasswordCost cost);

struct PasswordWorker {
    std::vector<std::thread> threads;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<PasswordJob> jobs, done;
    bool stopping = false;
    int event_fd = -1;  // readable while results wait
    PasswordCost cost = PasswordCost::Interactive;
    // The work of one job (password_job_run; a test's stand-in).
    void (*run)(PasswordJob* job, PasswordCost cost) = nullptr;
    JobFigures figures;  // under lock
};

// threads 0: one per core the process may run on.
[[nodiscard]] ErrorCode password_worker_start(PasswordWorker* w, PasswordCost cost, unsigned threads = 0);
void password_worker_stop(PasswordWorker* w);
void password_worker_submit(PasswordWorker* w, PasswordJob job);
// Takes every finished job (and clears the eventfd).
std::deque<PasswordJob> password_worker_results(PasswordWorker* w);
// One log line with the checks' waits and work.
void password_worker_log_figures(PasswordWorker* w);

