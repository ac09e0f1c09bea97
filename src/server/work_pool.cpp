/*
 * Runs the items of a batch on a fixed set of threads together with the calling thread.
 * work_pool_run publishes the function and count under the mutex and raises the batch number,
 * which wakes the workers. Each thread then claims indexes from a shared counter until they run
 * out. The fields describe a single batch, so runs must not overlap.
 */
#include "server/work_pool.h"

#include <algorithm>

namespace {

void take_items(WorkPool* p, const std::function<void(size_t)>& work, size_t count) {
    for (;;) {
        // Each index goes to one thread. With count 3, claims 0, 1 and 2 are worked on and later
        // ones return.
        size_t i = p->next.fetch_add(1, std::memory_order_relaxed);
        if (i >= count) return;
        work(i);
        p->done.fetch_add(1, std::memory_order_release);
    }
}

void worker(WorkPool* p) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(p->mutex);
    for (;;) {
        p->wake.wait(lock, [&] { return p->stopping || p->batch != seen; });
        if (p->stopping) return;
        seen = p->batch;
        if (!p->work) continue;  // woken too late: that batch is over
        const std::function<void(size_t)>* work = p->work;
        size_t count = p->count;
        // Raised under the same lock that read p->work, so the caller cannot see an idle pool
        // while this thread holds the function.
        ++p->busy;
        lock.unlock();
        take_items(p, *work, count);
        lock.lock();
        // The caller returns only when no worker still holds the batch's
        // function, which lives on the caller's stack.
        if (--p->busy == 0) p->idle.notify_all();
    }
}

}  // namespace

ErrorCode work_pool_start(WorkPool* p, size_t workers) {
    p->stopping = false;
    try {
        for (size_t i = 0; i < workers; ++i) p->threads.emplace_back(worker, p);
    } catch (...) {
        // Threads that did start are joined before the failure is returned.
        work_pool_stop(p);
        return ERR_SYSTEM;
    }
    return ERR_OK;
}

void work_pool_stop(WorkPool* p) {
    {
        std::lock_guard<std::mutex> lock(p->mutex);
        p->stopping = true;
    }
    p->wake.notify_all();
    for (std::thread& t : p->threads) t.join();
    p->threads.clear();
}

void work_pool_run(WorkPool* p, size_t count, const std::function<void(size_t)>& work, size_t min_parallel) {
    if (p->threads.empty() || count < std::max<size_t>(min_parallel, 2)) {
        for (size_t i = 0; i < count; ++i) work(i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(p->mutex);
        p->work = &work;
        p->count = count;
        p->next.store(0, std::memory_order_relaxed);
        p->done.store(0, std::memory_order_relaxed);
        ++p->batch;
    }
    p->wake.notify_all();
    take_items(p, work, count);
    std::unique_lock<std::mutex> lock(p->mutex);
    // The acquire load pairs with the release in take_items, so what the workers wrote is visible
    // to the caller.
    p->idle.wait(lock, [&] { return p->busy == 0 && p->done.load(std::memory_order_acquire) == count; });
    p->work = nullptr;
}

size_t work_pool_default_size(size_t limit) {
    unsigned cores = std::thread::hardware_concurrency();
    // With a limit of 16, 8 cores give 7 threads. One core, or an unknown count of 0, gives none.
    return std::min<size_t>(limit, cores > 1 ? cores - 1 : 0);
}
