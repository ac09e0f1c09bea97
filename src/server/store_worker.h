// The database off the socket thread. Every read and write the world makes
// is a job for this worker, which owns the store's connection: the job's
// work runs here, and its answer goes back to the socket loop through an
// eventfd, the way the password workers answer. The loop therefore never
// waits on the database or the disk; a frozen database delays only the
// answers, never the relays.
//
// A lost connection is connected again with a growing pause between tries
// (up to STORE_RETRY_MAX_MS) while jobs fail at once with 3. A verified
// finish that cannot be committed goes into the journal (server/journal.h)
// and is committed, in order, when the database is back: its answer then
// comes a second time, with `committed` set.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "server/journal.h"
#include "server/store.h"

struct World;
struct Client;

constexpr int64_t STORE_RETRY_FIRST_MS = 250;
constexpr int64_t STORE_RETRY_MAX_MS = 5000;

// What a finish job stores, and what its answer says.
struct StoreFinish {
    JournalRecord record;  // the run; record.time.run.replay_id once committed
    bool new_best = false;   // faster than the rider's best so far
    bool no_account = false;  // the account was deleted meanwhile
    bool kept = false;        // in the journal, not yet committed
    bool committed = false;   // in the database
};

struct StoreJob {
    uint64_t serial = 0;  // the connection the answer is for; 0 none
    // On the worker; a failure of 3 with the connection lost is retried once
    // after connecting again.
    std::function<ErrorCode(Store*)> work;
    // On the socket loop; the client is null when it has gone.
    std::function<void(World*, Client*, ErrorCode)> done;
    std::shared_ptr<StoreFinish> finish;  // set for a verified run
    ErrorCode result = ERR_OK;
};

struct StoreWorker {
    Store* store = nullptr;
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<StoreJob> jobs, done;
    bool stopping = false;
    int event_fd = -1;  // readable while answers wait
    // The worker thread's own.
    Journal journal;
    std::vector<StoreJob> journal_answers;  // beside journal.records
    bool down = false;
    int64_t retry_at_ms = 0;
    int64_t retry_ms = STORE_RETRY_FIRST_MS;
    // Counted by the worker, read at the end.
    uint64_t runs_kept = 0;      // put into the journal
    uint64_t runs_unstored = 0;  // neither committed nor kept
    uint64_t runs_dropped = 0;   // kept, then refused by the database (the account was gone)
};

// journal_file empty: no journal. The journal's records are committed first,
// before any job.
ErrorCode store_worker_start(StoreWorker* w, Store* store, const std::string& journal_file);
// Runs the jobs still queued (a finish that cannot be committed is kept),
// then stops.
void store_worker_stop(StoreWorker* w);
void store_worker_submit(StoreWorker* w, StoreJob job);
// Takes every answer (and clears the eventfd).
std::deque<StoreJob> store_worker_results(StoreWorker* w);
// Commits one verified run the way a finish job does: the account must still
// be the rider's; new_best is decided against the rider's earlier times.
ErrorCode store_finish_run(Store* store, StoreFinish* f);
