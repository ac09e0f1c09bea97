// The pool the socket loop hands a pass's writes and simulation to: every
// item of a batch is done exactly once, whatever the number of threads, and
// the call returns only when all are done.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "server/work_pool.h"

TEST(WorkPool, EveryItemOfEveryBatchIsDoneOnceBeforeTheCallReturns) {
    struct Case {
        size_t workers;
        size_t items;
        size_t min_parallel;
    };
    const Case cases[] = {
        {0, 1000, 32},  // no threads: the caller alone
        {3, 5, 32},     // below the threshold: the caller alone
        {3, 1000, 32},  // spread
        {7, 64, 2},     // more threads than items per thread
        {2, 0, 2},      // an empty batch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.items << " items");
        WorkPool pool;
        ASSERT_EQ(work_pool_start(&pool, c.workers), ERR_OK);
        for (int round = 0; round < 50; ++round) {
            std::vector<std::atomic<int>> hits(c.items);
            work_pool_run(&pool, c.items, [&](size_t i) { hits[i].fetch_add(1); }, c.min_parallel);
            for (size_t i = 0; i < c.items; ++i) ASSERT_EQ(hits[i].load(), 1) << "item " << i << ", round " << round;
        }
        work_pool_stop(&pool);
        EXPECT_TRUE(pool.threads.empty());
    }
}
