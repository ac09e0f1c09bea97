#include "server/password_worker.h"

#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>

#include "server/monotonic.h"

void password_job_run(PasswordJob* job, PasswordCost cost) {
    if (job->create)
        job->ok = password_hash(job->account.password, sizeof job->account.password, job->received, cost) <= 0;
    else
        job->ok = password_check(job->account.password, job->received);
}

namespace {

void work(PasswordWorker* w) {
    std::unique_lock<std::mutex> hold(w->lock);
    for (;;) {
        if (w->jobs.empty() && !w->stopping) {
            // Idle: the thread's Argon2 memory goes back until the next login.
            hold.unlock();
            password_release_memory();
            hold.lock();
        }
        w->wake.wait(hold, [w] { return w->stopping || !w->jobs.empty(); });
        if (w->stopping) return;
        PasswordJob job = w->jobs.front();
        w->jobs.pop_front();
        hold.unlock();
        int64_t start_us = monotonic_us();
        w->run(&job, w->cost);
        std::memset(job.received, 0, sizeof job.received);
        int64_t end_us = monotonic_us();
        hold.lock();
        w->figures.add(start_us - job.submitted_us, end_us - start_us);
        w->done.push_back(job);
        uint64_t one = 1;
        if (write(w->event_fd, &one, sizeof one) < 0) {
            // The counter cannot overflow here; a failed write only delays the wake-up.
        }
    }
}

}  // namespace

ErrorCode password_worker_start(PasswordWorker* w, PasswordCost cost, unsigned threads) {
    w->cost = cost;
    if (!w->run) w->run = password_job_run;
    w->event_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (w->event_fd < 0) return ERR_SYSTEM;
    if (threads == 0) {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        threads = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? static_cast<unsigned>(CPU_COUNT(&cpus))
                                                                 : std::thread::hardware_concurrency();
        if (threads == 0) threads = 1;
    }
    for (unsigned i = 0; i < threads; ++i) w->threads.emplace_back(work, w);
    return ERR_OK;
}

void password_worker_stop(PasswordWorker* w) {
    if (!w->threads.empty()) {
        {
            std::lock_guard<std::mutex> hold(w->lock);
            w->stopping = true;
        }
        w->wake.notify_all();
        for (std::thread& t : w->threads) t.join();
        w->threads.clear();
    }
    if (w->event_fd >= 0) close(w->event_fd);
    w->event_fd = -1;
}

void password_worker_submit(PasswordWorker* w, PasswordJob job) {
    job.submitted_us = monotonic_us();
    {
        std::lock_guard<std::mutex> hold(w->lock);
        w->jobs.push_back(job);
    }
    w->wake.notify_one();
}

std::deque<PasswordJob> password_worker_results(PasswordWorker* w) {
    uint64_t count = 0;
    // The counter is cleared before the queue is taken. A job finishing in between costs one
    // needless wake-up; the other order could lose its signal.
    if (read(w->event_fd, &count, sizeof count) < 0) {
        // Nothing waited; the queue below says the same.
    }
    std::lock_guard<std::mutex> hold(w->lock);
    std::deque<PasswordJob> out;
    out.swap(w->done);
    return out;
}

void password_worker_log_figures(PasswordWorker* w) {
    std::lock_guard<std::mutex> hold(w->lock);
    job_figures_log("password checks", w->figures);
}
