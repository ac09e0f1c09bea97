// DynArray, its typed face Array<T>, RingQueue and its typed face Queue<T>: growth sizes, order,
// failure leaving containers unchanged, and model checks against std::vector
// and std::deque.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "base/array.h"
#include "base/dynarray.h"
#include "base/queue.h"
#include "base/ringqueue.h"

namespace {

// Heap allocator that can be told to fail, to check "unchanged on failure".
struct FailingHeap {
    // While set, allocate and reallocate return null. Release ignores it, so storage can be given
    // back in either state.
    bool fail = false;
    int calls = 0;
};

// u is the pointer stored first in the Allocator, and the flag behind it is read at each call, so
// flipping fail also affects containers that are already set up.
void* fh_allocate(void* u, size_t n) {
    auto* f = static_cast<FailingHeap*>(u);
    ++f->calls;
    return f->fail ? nullptr : std::malloc(n);
}
// A refusal returns before touching p, as realloc itself does on failure: the old block stays
// valid and still belongs to the container. The tests that read the old elements after a failed
// growth rest on this.
void* fh_reallocate(void* u, void* p, size_t n) {
    auto* f = static_cast<FailingHeap*>(u);
    ++f->calls;
    return f->fail ? nullptr : std::realloc(p, n);
}
void fh_release(void*, void* p) { std::free(p); }

// The Allocator keeps the pointer f, so the FailingHeap must outlive the containers that use it.
// The members are filled by position, so reordering Allocator's members would misplace these
// functions.
Allocator failing_allocator(FailingHeap* f) {
    return Allocator{f, fh_allocate, nullptr, fh_reallocate, fh_release,
                     nullptr, nullptr, nullptr, nullptr};
}

struct Elem80 {
    uint32_t id;
    char pad[76];
};
// The byte capacities expected in the tests are worked out from exactly 80 bytes, so a change of
// size would move the growth steps.
static_assert(sizeof(Elem80) == 80);

TEST(NextPow2, ExactValues) {
    // Zero rounds up to 1 and a power of two maps to itself. Past 2^63 the next power, 2^64, does
    // not fit in 64 bits, and the answer is 0.
    const std::pair<unsigned long long, unsigned long long> cases[] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {100, 128}, {128, 128},
        {2560, 4096}, {4096, 4096}, {4097, 8192}, {1ull << 63, 1ull << 63}, {(1ull << 63) + 1, 0},
    };
    for (auto [n, want] : cases) EXPECT_EQ(next_pow2(n), want) << n;
}

TEST(DynArray, InitialCapacityIsPowerOfTwoOfBytes) {
    struct Case {
        uint64_t element_size, count, capacity;
    };
    // Capacity is in bytes: element_size times count, rounded up to a power of two. 80 x 32 is
    // 2560 and gives 4096; 4 x 3 is 12 and gives 16; a count of 0 gives 0 bytes, which rounds up
    // to 1.
    const Case cases[] = {{80, 32, 4096}, {1, 0, 1}, {8, 0, 1}, {4, 3, 16}, {16, 4, 64}, {3, 1, 4}};
    for (const Case& c : cases) {
        DynArray a;
        ASSERT_EQ(dynarray_init(&a, c.element_size, c.count, heap_allocator()), ERR_OK);
        EXPECT_EQ(a.capacity, c.capacity) << c.element_size << "x" << c.count;
        EXPECT_EQ(a.count, 0u);
        dynarray_free(&a);
        EXPECT_EQ(a.data, nullptr);
    }
}

TEST(DynArray, FiftySecondPushOf80ByteElementsDoublesTo8192) {
    DynArray a;
    ASSERT_EQ(dynarray_init(&a, sizeof(Elem80), 32, heap_allocator()), ERR_OK);
    Elem80 e{};
    // 51 elements take 4080 bytes and still fit in 4096. The 52nd needs 4160, which forces the
    // doubling.
    for (uint32_t i = 0; i < 51; ++i) {
        e.id = i;
        ASSERT_EQ(dynarray_push(&a, &e), ERR_OK);
    }
    EXPECT_EQ(a.capacity, 4096u);
    e.id = 51;
    ASSERT_EQ(dynarray_push(&a, &e), ERR_OK);
    EXPECT_EQ(a.capacity, 8192u);
    ASSERT_EQ(a.count, 52u);
    for (uint32_t i = 0; i < 52; ++i) EXPECT_EQ(dynarray_at<Elem80>(a, i)->id, i);
    dynarray_free(&a);
}

TEST(DynArray, LargeElementsFitEvenFromAnEmptyStart) {
    // Initial count 0 gives one byte of storage; the first 80-byte push must
    // still get room for the whole element.
    DynArray a;
    ASSERT_EQ(dynarray_init(&a, sizeof(Elem80), 0, heap_allocator()), ERR_OK);
    Elem80 e{};
    e.id = 7;
    ASSERT_EQ(dynarray_push(&a, &e), ERR_OK);
    EXPECT_GE(a.capacity, 80u);
    // A power of two has a single bit set, so masking it with itself minus one gives 0, as in 128
    // & 127. Doubling the first byte once would give only 2, so growth has to follow the size
    // needed.
    EXPECT_EQ(a.capacity & (a.capacity - 1), 0u);
    EXPECT_EQ(dynarray_at<Elem80>(a, 0)->id, 7u);
    dynarray_free(&a);
}

// Reads the elements as ints, so it fits only arrays whose element_size is that of int. The result
// is a copy and stays valid through later edits.
std::vector<int> contents(const DynArray& a) {
    return std::vector<int>(dynarray_begin<int>(a), dynarray_end<int>(a));
}

TEST(DynArray, InsertRemovePopKeepOrder) {
    DynArray a;
    ASSERT_EQ(dynarray_init_for<int>(&a, 1), ERR_OK);
    for (int v : {1, 2, 4}) ASSERT_EQ(dynarray_push(&a, &v), ERR_OK);
    int three = 3, zero = 0, five = 5;
    // From {1, 2, 4}, 3 goes in at index 2, 0 at the front, and 5 at index 5, which equals count
    // and so appends. Insert accepts indexes 0 to count; count + 1 would leave a gap and is
    // refused.
    ASSERT_EQ(dynarray_insert(&a, 2, &three), ERR_OK);
    ASSERT_EQ(dynarray_insert(&a, 0, &zero), ERR_OK);
    ASSERT_EQ(dynarray_insert(&a, a.count, &five), ERR_OK);  // at the end
    EXPECT_EQ(contents(a), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(dynarray_insert(&a, a.count + 1, &five), ERR_CAPACITY);

    // Each index counts in the array left by the removal before it: once 0 is gone, index 2 of {1,
    // 2, 3, 4, 5} is the 3, and the last element is the 5. Unlike insert, remove needs an index
    // below count.
    ASSERT_EQ(dynarray_remove(&a, 0), ERR_OK);
    ASSERT_EQ(dynarray_remove(&a, 2), ERR_OK);
    ASSERT_EQ(dynarray_remove(&a, a.count - 1), ERR_OK);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(dynarray_remove(&a, a.count), ERR_CAPACITY);

    // Pop returns a pointer to the element it took off, so the value is read at once, before
    // another edit can reuse that place.
    EXPECT_EQ(*static_cast<int*>(dynarray_pop(&a)), 4);
    EXPECT_EQ(*static_cast<int*>(dynarray_pop(&a)), 2);
    EXPECT_EQ(*static_cast<int*>(dynarray_pop(&a)), 1);
    EXPECT_EQ(dynarray_pop(&a), nullptr);
    EXPECT_EQ(a.count, 0u);
    dynarray_free(&a);
}

TEST(DynArray, PushAndInsertOfOwnElementSurviveReallocation) {
    DynArray a;
    ASSERT_EQ(dynarray_init_for<int>(&a, 2), ERR_OK);  // 8 bytes: full after two
    for (int v : {10, 20}) ASSERT_EQ(dynarray_push(&a, &v), ERR_OK);
    // The third int needs 12 bytes, so the 8-byte block becomes 16 while the source pointer still
    // refers to the old block. Copying through that pointer after the block had moved would read
    // freed memory.
    ASSERT_EQ(dynarray_push(&a, dynarray_at<int>(a, 0)), ERR_OK);  // grows while copying
    // Four ints fill the 16 bytes exactly, so nothing is reallocated. Shifting {10, 20, 10} up by
    // one puts 10 at index 1, so the expected 20 shows that the value from before the shift was
    // used.
    ASSERT_EQ(dynarray_insert(&a, 0, dynarray_at<int>(a, 1)), ERR_OK);  // source shifts
    EXPECT_EQ(contents(a), (std::vector<int>{20, 10, 20, 10}));
    ASSERT_EQ(dynarray_insert(&a, 0, dynarray_at<int>(a, 3)), ERR_OK);  // grows and shifts
    EXPECT_EQ(contents(a), (std::vector<int>{10, 20, 10, 20, 10}));
    dynarray_free(&a);
}

TEST(DynArray, ResizeAndPushEmpty) {
    DynArray a;
    ASSERT_EQ(dynarray_init_for<uint32_t>(&a, 1), ERR_OK);
    ASSERT_EQ(dynarray_resize(&a, 100), ERR_OK);
    EXPECT_EQ(a.count, 100u);
    EXPECT_EQ(a.capacity, 512u);
    ASSERT_EQ(dynarray_resize(&a, 3), ERR_OK);  // shrinking keeps the storage
    EXPECT_EQ(a.count, 3u);
    EXPECT_EQ(a.capacity, 512u);
    // Count rises by one without a value being given, so the caller has to write the element
    // afterwards, here through dynarray_last.
    ASSERT_EQ(dynarray_push_empty(&a), ERR_OK);
    *dynarray_last<uint32_t>(a) = 99;
    EXPECT_EQ(a.count, 4u);
    EXPECT_EQ(*dynarray_at<uint32_t>(a, 3), 99u);
    dynarray_free(&a);
}

TEST(DynArray, FailedAllocationReturns2AndLeavesArrayUnchanged) {
    FailingHeap heap;
    Allocator al = failing_allocator(&heap);
    DynArray a;
    heap.fail = true;
    EXPECT_EQ(dynarray_init(&a, 4, 4, &al), ERR_MEMORY);
    EXPECT_EQ(a.data, nullptr);

    heap.fail = false;
    // Two 4-byte elements fill the 8 bytes, so each of the four edits tried later has to grow and
    // meets the failing heap.
    ASSERT_EQ(dynarray_init(&a, 4, 2, &al), ERR_OK);
    for (int v : {1, 2}) ASSERT_EQ(dynarray_push(&a, &v), ERR_OK);
    heap.fail = true;
    const void* data = a.data;
    int v = 3;
    // All four calls run before the checks, so damage from any of them would show. An insert that
    // shifted elements before asking for memory would no longer leave {1, 2}.
    const ErrorCode results[] = {dynarray_push(&a, &v), dynarray_push_empty(&a),
                                 dynarray_insert(&a, 0, &v), dynarray_resize(&a, 1000)};
    for (ErrorCode r : results) EXPECT_EQ(r, ERR_MEMORY);
    EXPECT_EQ(a.data, data);
    EXPECT_EQ(a.capacity, 8u);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2}));
    heap.fail = false;
    dynarray_free(&a);
}

TEST(DynArray, OverflowingSizesFailInsteadOfWrapping) {
    DynArray a;
    // 2^40 x 2^30 is 2^70, which wraps to 0 in 64 bits. Unchecked, it would look like a request
    // for no bytes at all.
    EXPECT_EQ(dynarray_init(&a, 1ull << 40, 1ull << 30, heap_allocator()), ERR_MEMORY);
    ASSERT_EQ(dynarray_init(&a, 8, 1, heap_allocator()), ERR_OK);
    // UINT64_MAX / 4 is 2^62 - 1; times 8 it wraps to 2^64 - 8, above the largest power of two
    // that fits. Count must not rise before the size is refused.
    EXPECT_EQ(dynarray_resize(&a, UINT64_MAX / 4), ERR_MEMORY);
    EXPECT_EQ(a.count, 0u);
    dynarray_free(&a);
}

// ---- Array<T> ----

// Every edit on an Array against the same edit on a vector; the storage is
// the DynArray underneath, which the untyped view reads alike.
TEST(Array, MatchesVectorUnderMixedEditsAndSharesItsStorage) {
    Array<int32_t> a;
    ASSERT_EQ(a.init(0), ERR_OK);
    std::vector<int32_t> model;
    uint32_t rng = 7;
    for (int32_t step = 0; step < 3000; ++step) {
        rng = rng * 1664525u + 1013904223u;
        // The fixed seed repeats the same edits on every run. The choice uses the top 4 bits
        // because the low bits of such a generator repeat in short cycles.
        const uint32_t pick = rng >> 28;
        // The empty case avoids a modulo by zero and leaves index 0, where insert is still
        // allowed.
        const uint64_t at = model.empty() ? 0 : (rng >> 8) % model.size();
        if (pick < 7) {
            ASSERT_EQ(a.push(step), ERR_OK);
            model.push_back(step);
        } else if (pick < 10) {
            ASSERT_EQ(a.insert(at, step), ERR_OK);
            model.insert(model.begin() + int64_t(at), step);
        } else if (pick < 12 && !model.empty()) {
            ASSERT_EQ(a.remove(at), ERR_OK);
            model.erase(model.begin() + int64_t(at));
        } else if (pick < 14 && !model.empty()) {
            a.pop();
            model.pop_back();
        } else if (pick == 14) {
            // Halving never lengthens the array, so no new elements appear whose contents would
            // have to match the vector's zeros.
            const uint64_t n = model.size() / 2;
            ASSERT_EQ(a.resize(n), ERR_OK);
            model.resize(n);
        } else {
            ASSERT_EQ(a.push(a.empty() ? step : a[0]), ERR_OK);  // an element of its own
            model.push_back(model.empty() ? step : model[0]);
        }
        ASSERT_EQ(a.size(), model.size()) << "step " << step;
    }
    EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end()), model);
    EXPECT_EQ(a.raw.element_size, sizeof(int32_t));
    for (uint64_t i = 0; i < a.size(); ++i) ASSERT_EQ(*dynarray_at<int32_t>(a.raw, i), a[i]);
    EXPECT_EQ(a.remove(a.size()), ERR_CAPACITY);
    EXPECT_EQ(a.insert(a.size() + 1, 0), ERR_CAPACITY);
    a.clear();
    EXPECT_TRUE(a.empty());
    a.free();
    EXPECT_FALSE(a.ready());
}

TEST(Array, FailedGrowthLeavesItUnchanged) {
    FailingHeap heap;
    Allocator al = failing_allocator(&heap);
    Array<Elem80> a;
    heap.fail = true;
    EXPECT_EQ(a.init(2, &al), ERR_MEMORY);
    EXPECT_FALSE(a.ready());
    heap.fail = false;
    // 2 x 80 is 160 bytes, rounded up to 256. Three elements fit, and the fourth, at 320 bytes, is
    // the first that has to grow.
    ASSERT_EQ(a.init(2, &al), ERR_OK);
    for (uint32_t id : {1u, 2u}) ASSERT_EQ(a.push(Elem80{id, {}}), ERR_OK);
    ASSERT_EQ(a.push(Elem80{3, {}}), ERR_OK);  // 240 bytes: the 256-byte capacity
    heap.fail = true;
    const Elem80* data = a.data();
    EXPECT_EQ(a.push(Elem80{4, {}}), ERR_MEMORY);
    EXPECT_EQ(a.insert(0, Elem80{5, {}}), ERR_MEMORY);
    EXPECT_EQ(a.resize(100), ERR_MEMORY);
    EXPECT_EQ(a.data(), data);
    ASSERT_EQ(a.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(a[i].id, i + 1);
    heap.fail = false;
    a.free();
}

// ---- RingQueue ----

std::vector<int> drain(RingQueue* q) {
    // Each popped pointer is read before the next pop. The loop asks ringqueue_empty first because
    // popping an empty queue gives null, which must not be dereferenced.
    std::vector<int> out;
    while (!ringqueue_empty(*q)) out.push_back(*static_cast<int*>(ringqueue_pop(q)));
    return out;
}

TEST(RingQueue, CapacityFromHint) {
    // Capacity counts elements here, not bytes as in DynArray, so a hint of 3 gives 4 whatever the
    // element size.
    const std::pair<uint64_t, int64_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {100, 128}, {128, 128}};
    for (auto [hint, want] : cases) {
        RingQueue q;
        ASSERT_EQ(ringqueue_init(&q, sizeof(int), hint, heap_allocator()), ERR_OK);
        EXPECT_EQ(q.capacity, want) << hint;
        EXPECT_EQ(q.head, 0);
        // Tail is the index of the last element. A full, wrapped queue also has tail one behind
        // head, so the empty state needs the pair 0 and -1 to be told apart from it.
        EXPECT_EQ(q.tail, -1);
        EXPECT_EQ(ringqueue_count(q), 0);
        ringqueue_free(&q);
    }
}

TEST(RingQueue, GrowthWhileWrappedKeepsOrder) {
    RingQueue q;
    ASSERT_EQ(ringqueue_init(&q, sizeof(int), 100, heap_allocator()), ERR_OK);
    ASSERT_EQ(q.capacity, 128);
    int next = 0;
    for (int i = 0; i < 128; ++i, ++next) ASSERT_EQ(ringqueue_push(&q, &next), ERR_OK);
    EXPECT_EQ(q.capacity, 128);
    // This frees slots 0 to 49. The next 50 pushes wrap into them with the values 128 to 177, so
    // the queue is full again without having grown.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(*static_cast<int*>(ringqueue_pop(&q)), i);
    for (int i = 0; i < 50; ++i, ++next) ASSERT_EQ(ringqueue_push(&q, &next), ERR_OK);
    // Full and wrapped: head 50, tail 49.
    ASSERT_EQ(q.capacity, 128);
    EXPECT_EQ(q.head, 50);
    EXPECT_EQ(q.tail, 49);
    EXPECT_EQ(ringqueue_count(q), 128);

    ASSERT_EQ(ringqueue_push(&q, &next), ERR_OK);  // the 129th
    ++next;
    // The wrapped elements in slots 0 to 49 have to follow slot 127 in the larger ring, so they
    // belong in 128 to 177, and the new one goes to 178. The count is then 178 - 50 + 1 = 129.
    EXPECT_EQ(q.capacity, 256);
    EXPECT_EQ(q.head, 50);
    EXPECT_EQ(q.tail, 128 + 50);  // old capacity + head - 1, then one more
    EXPECT_EQ(ringqueue_count(q), 129);

    std::vector<int> want;
    for (int i = 50; i < next; ++i) want.push_back(i);
    EXPECT_EQ(drain(&q), want);
    ringqueue_free(&q);
}

TEST(RingQueue, GrowthWhenFullWithHeadAtZero) {
    RingQueue q;
    ASSERT_EQ(ringqueue_init(&q, sizeof(int), 4, heap_allocator()), ERR_OK);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(ringqueue_push(&q, &i), ERR_OK);
    EXPECT_EQ(q.capacity, 8);
    EXPECT_EQ(q.head, 0);
    EXPECT_EQ(q.tail, 4);
    EXPECT_EQ(drain(&q), (std::vector<int>{0, 1, 2, 3, 4}));
    ringqueue_free(&q);
}

TEST(RingQueue, PoppingTheOnlyElementResets) {
    RingQueue q;
    ASSERT_EQ(ringqueue_init(&q, sizeof(int), 8, heap_allocator()), ERR_OK);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ringqueue_push(&q, &i), ERR_OK);
    ringqueue_pop(&q);
    ringqueue_pop(&q);
    // Head and tail are both 2 now, with one element left. Merely advancing head would give head 3
    // and tail 2, which looks like a full queue, hence the reset.
    EXPECT_EQ(q.head, 2);
    int out = -1;
    ringqueue_pop_copy(&q, &out);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(q.head, 0);
    EXPECT_EQ(q.tail, -1);
    EXPECT_TRUE(ringqueue_empty(q));
    EXPECT_EQ(ringqueue_pop(&q), nullptr);  // callers check first; still safe
    ringqueue_free(&q);
}

TEST(RingQueue, PushSlotAndRequeueOfPoppedElement) {
    RingQueue q;
    ASSERT_EQ(ringqueue_init(&q, sizeof(int), 2, heap_allocator()), ERR_OK);
    ASSERT_EQ(ringqueue_push_slot(&q), ERR_OK);
    *static_cast<int*>(ringqueue_slot(q, q.tail)) = 11;
    // This fills the queue of two, so the next push after a pop wraps into slot 0, the very slot
    // the popped pointer refers to: source and target are the same memory.
    int v = 22;
    ASSERT_EQ(ringqueue_push(&q, &v), ERR_OK);
    // Move the front to the back: the popped pointer feeds the push.
    ASSERT_EQ(ringqueue_push(&q, ringqueue_pop(&q)), ERR_OK);
    EXPECT_EQ(drain(&q), (std::vector<int>{22, 11}));
    // Pushing a live element of a full queue that must grow.
    for (int i : {1, 2}) ASSERT_EQ(ringqueue_push(&q, &i), ERR_OK);
    ASSERT_EQ(ringqueue_push(&q, ringqueue_slot(q, q.head)), ERR_OK);
    EXPECT_EQ(drain(&q), (std::vector<int>{1, 2, 1}));
    ringqueue_free(&q);
}

TEST(RingQueue, FailedGrowthReturns2AndKeepsQueue) {
    FailingHeap heap;
    Allocator al = failing_allocator(&heap);
    RingQueue q;
    ASSERT_EQ(ringqueue_init(&q, sizeof(int), 2, &al), ERR_OK);
    // The third push doubles the capacity to 4. Popping one then moves head to 1, so the two
    // pushes that follow take slots 3 and 0.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ringqueue_push(&q, &i), ERR_OK);
    ringqueue_pop(&q);
    int v = 3;
    ASSERT_EQ(ringqueue_push(&q, &v), ERR_OK);
    ASSERT_EQ(ringqueue_push(&q, &v), ERR_OK);  // wraps to slot 0: full at capacity 4
    ASSERT_EQ(q.capacity, 4);
    ASSERT_EQ(q.tail, 0);
    heap.fail = true;
    EXPECT_EQ(ringqueue_push(&q, &v), ERR_MEMORY);
    EXPECT_EQ(ringqueue_push_slot(&q), ERR_MEMORY);
    EXPECT_EQ(q.capacity, 4);
    EXPECT_EQ(ringqueue_count(q), 4);
    EXPECT_EQ(drain(&q), (std::vector<int>{1, 2, 3, 3}));
    heap.fail = false;
    ringqueue_free(&q);
}

TEST(RingQueue, UsableAfterFree) {
    RingQueue q;
    ASSERT_EQ(ringqueue_init(&q, sizeof(int), 4, heap_allocator()), ERR_OK);
    ringqueue_free(&q);
    // No init comes before these pushes, and push is given no size, so element_size has to outlast
    // ringqueue_free and the first push has to grow from no storage.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ringqueue_push(&q, &i), ERR_OK);
    EXPECT_EQ(drain(&q), (std::vector<int>{0, 1, 2}));
    ringqueue_free(&q);
}

TEST(RingQueue, MatchesDequeUnderMixedTraffic) {
    for (uint64_t element_size : {1u, 3u, 8u, 40u}) {
        RingQueue q;
        ASSERT_EQ(ringqueue_init(&q, element_size, 1, heap_allocator()), ERR_OK);
        std::deque<std::vector<uint8_t>> model;
        uint32_t rng = 12345;
        for (int step = 0; step < 5000; ++step) {
            rng = rng * 1103515245u + 12345u;
            // About three steps in five push, so the queue gains roughly 1000 elements over the
            // run and grows repeatedly from a capacity of 1 with head moved on. An empty model
            // forces a push, since pop_copy needs an element.
            const bool push = model.empty() || (rng >> 16) % 5 < 3;
            if (push) {
                std::vector<uint8_t> e(element_size);
                // Both assignments belong to the loop: each byte is taken from the generator
                // before it moves on.
                for (auto& b : e) b = static_cast<uint8_t>(rng >> 8), rng = rng * 69069u + 1;
                ASSERT_EQ(ringqueue_push(&q, e.data()), ERR_OK);
                model.push_back(e);
            } else {
                std::vector<uint8_t> e(element_size);
                ringqueue_pop_copy(&q, e.data());
                ASSERT_EQ(e, model.front()) << "step " << step;
                model.pop_front();
            }
            ASSERT_EQ(ringqueue_count(q), static_cast<int64_t>(model.size()));
            ASSERT_EQ(q.capacity & (q.capacity - 1), 0);
            ASSERT_LE(ringqueue_count(q), q.capacity);
        }
        ringqueue_free(&q);
    }
}

// ---- Queue<T> ----

// Every push, pop, drop and clear on a Queue against a deque, reading the
// whole queue by index after each step; the storage is the RingQueue
// underneath, which the untyped view reads alike.
TEST(Queue, MatchesDequeUnderMixedTrafficAndSharesItsStorage) {
    Queue<int32_t> q;
    ASSERT_EQ(q.init(1), ERR_OK);
    std::deque<int32_t> model;
    uint32_t rng = 99;
    for (int32_t step = 0; step < 4000; ++step) {
        rng = rng * 1664525u + 1013904223u;
        const uint32_t pick = rng >> 28;
        // An empty model lands here whatever the pick, so the later branches can read the deque's
        // front.
        if (pick < 8 || model.empty()) {
            ASSERT_EQ(q.push(step), ERR_OK);
            model.push_back(step);
        } else if (pick < 12) {
            int32_t out = -1;
            ASSERT_TRUE(q.pop(&out));
            ASSERT_EQ(out, model.front()) << "step " << step;
            model.pop_front();
        } else if (pick < 13) {
            q.drop();
            model.pop_front();
        } else if (pick < 14) {
            const int32_t* taken = q.take();
            ASSERT_NE(taken, nullptr);
            ASSERT_EQ(*taken, model.front()) << "step " << step;
            model.pop_front();
        } else if (pick == 14) {
            ASSERT_EQ(q.push(q.front()), ERR_OK);  // an element of its own, maybe while growing
            model.push_back(model.front());
        } else if (step % 7 == 0) {
            // Reached about once in 112 steps. Additions outnumber removals nine to six otherwise,
            // so clearing keeps the queue short enough to compare whole after each step.
            q.clear();
            model.clear();
        }
        ASSERT_EQ(q.size(), static_cast<int64_t>(model.size())) << "step " << step;
        ASSERT_EQ(q.empty(), model.empty());
        if (!model.empty()) {
            ASSERT_EQ(q.front(), model.front());
            ASSERT_EQ(q.back(), model.back());
        }
        for (int64_t i = 0; i < q.size(); ++i) ASSERT_EQ(q[i], model[uint64_t(i)]) << "step " << step;
    }
    EXPECT_EQ(q.raw.element_size, sizeof(int32_t));
    EXPECT_EQ(ringqueue_count(q.raw), q.size());
    int32_t untouched = 5;
    q.clear();
    EXPECT_FALSE(q.pop(&untouched));
    EXPECT_EQ(untouched, 5);
    q.drop();  // nothing to drop
    EXPECT_EQ(q.take(), nullptr);
    EXPECT_TRUE(q.empty());
    q.free();
    EXPECT_FALSE(q.ready());
}

TEST(Queue, FailedGrowthKeepsItAndANeverMadeQueueGrowsOnPush) {
    FailingHeap heap;
    Allocator al = failing_allocator(&heap);
    Queue<Elem80> q;
    heap.fail = true;
    EXPECT_EQ(q.init(2, &al), ERR_MEMORY);
    heap.fail = false;
    ASSERT_EQ(q.init(2, &al), ERR_OK);
    for (uint32_t id : {1u, 2u}) ASSERT_EQ(q.push(Elem80{id, {}}), ERR_OK);
    heap.fail = true;
    EXPECT_EQ(q.push(Elem80{3, {}}), ERR_MEMORY);
    ASSERT_EQ(q.size(), 2);
    EXPECT_EQ(q.front().id, 1u);
    EXPECT_EQ(q.back().id, 2u);
    heap.fail = false;
    q.free();

    // This queue had no init, so its first push has to obtain storage from the default state.
    Queue<Elem80> never_made;
    ASSERT_EQ(never_made.push(Elem80{7, {}}), ERR_OK);
    ASSERT_EQ(never_made.push(Elem80{8, {}}), ERR_OK);
    Elem80 out{};
    ASSERT_TRUE(never_made.pop(&out));
    EXPECT_EQ(out.id, 7u);
    EXPECT_EQ(never_made.front().id, 8u);
    never_made.free();
}

}  // namespace
