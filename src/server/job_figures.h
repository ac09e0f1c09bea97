// How long the jobs a worker thread pool was handed waited in its queue and
// took to run: the closing statistics say where a login's time went (the
// store's look-up, the password check, the new account's commit).
#pragma once
#include <algorithm>
#include <cstdint>

#include "base/log.h"

struct JobFigures {
    uint64_t jobs = 0;
    int64_t wait_us = 0, wait_max_us = 0, work_us = 0;
    void add(int64_t wait, int64_t work) {
        ++jobs;
        wait_us += wait;
        wait_max_us = std::max(wait_max_us, wait);
        work_us += work;
    }
};

inline void job_figures_log(const char* what, const JobFigures& f) {
    if (!f.jobs) return;
    double n = static_cast<double>(f.jobs);
    log_info("%s: %llu, waited %.2f ms on average (at most %.1f ms), took %.2f ms on average", what,
             static_cast<unsigned long long>(f.jobs), static_cast<double>(f.wait_us) / n / 1000.0,
             static_cast<double>(f.wait_max_us) / 1000.0, static_cast<double>(f.work_us) / n / 1000.0);
}
