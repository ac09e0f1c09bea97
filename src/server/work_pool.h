// A pool of threads that the socket loop hands the parts of a pass that are
// the same work for many clients and touch only each client's own record:
// writing the send queues (the kernel's TCP work is most of the server's
// time under load) and stepping the live runs. The loop itself stays the one
// thread that changes the world; it waits for the pool's share of a pass
// before it goes on, so nothing the pool touches needs a lock.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/errors.h"

struct WorkPool {
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;  // a new batch, or stopping
    std::condition_variable idle;  // the batch's last item is done
    const std::function<void(size_t)>* work = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    uint64_t batch = 0;  // counts batches, so a worker takes each once
    size_t busy = 0;     // workers still inside the current batch
    bool stopping = false;
};

// workers extra threads beside the caller (0: every batch runs on the caller).
[[nodiscard]] ErrorCode work_pool_start(WorkPool* p, size_t workers);
void work_pool_stop(WorkPool* p);
// Calls work(i) for every i below count, spread over the pool and the
// calling thread; returns when all are done. Below min_parallel items the
// caller does them alone: waking the pool costs more than a few items.
void work_pool_run(WorkPool* p, size_t count, const std::function<void(size_t)>& work, size_t min_parallel = 32);
// The threads a pool should have on this machine: one per core beyond the
// loop's own, at most `limit`.
size_t work_pool_default_size(size_t limit = 16);
