// The database off the socket thread. Every read and write the world makes
// is a job for this worker, which owns the store's connection: the job's
// work runs here, and its answer goes back to the socket loop through an
// eventfd, the way the password workers answer. The loop therefore never
// waits on the database or the disk; a frozen database delays only the
// answers, never the relays.
//
// Reads that need no order with the writes (a login's look-up of its
// account, a level's times tables) may go to readers instead: threads of
// their own, each with its own connection, so that logins and joins wait
// neither for each other nor behind the writer's commits. The writes (new
// accounts, finishes, settings) stay on the one writer, in the order they
// were made, so each account's writes are committed in order and a time is
// still told only after its commit.
//
// A lost connection is connected again with a growing pause between tries
// (up to STORE_RETRY_MAX_MS) while jobs fail at once with ERR_IO. A verified
// finish that cannot be committed goes into the journal (server/journal.h)
// and is committed, in order, when the database is back: its answer then
// comes a second time, with `committed` set.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "server/job_figures.h"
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
    // On the worker; an ERR_IO with the connection lost is retried once
    // after connecting again.
    std::function<ErrorCode(Store*)> work;
    // On the socket loop; the client is null when it has gone.
    std::function<void(World*, Client*, ErrorCode)> done;
    std::shared_ptr<StoreFinish> finish;  // set for a verified run
    ErrorCode result = ERR_OK;
    bool read = false;         // a read a reader may do (on the writer when there are none)
    int64_t submitted_us = 0;  // when it was queued, for the figures
};

// A reader: its own connection and thread.
struct StoreReader {
    Store store;
    std::thread thread;
};

struct StoreWorker {
    Store* store = nullptr;
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<StoreJob> jobs, done;
    bool stopping = false;
    int event_fd = -1;  // readable while answers wait
    std::condition_variable read_wake;
    std::deque<StoreJob> reads;  // for the readers
    std::vector<std::unique_ptr<StoreReader>> readers;
    size_t readers_started = 0;  // for the figures, after the readers stopped
    // Set by the writer while the database cannot be reached: reads then
    // fail at once too, instead of each trying to connect.
    std::atomic<bool> unreachable{false};
    JobFigures writes_figures, reads_figures;  // under lock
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
[[nodiscard]] ErrorCode store_worker_start(StoreWorker* w, Store* store, const std::string& journal_file);
// Opens `count` readers on the database at url (as store_open takes it);
// a reader that cannot connect is left out, and with none every read runs
// on the writer. Called after store_worker_start; returns the readers made.
size_t store_worker_add_readers(StoreWorker* w, const std::string& url, const std::string& data_dir, size_t count);
// The readers a server has by default: VURIX_STORE_READERS, else 4.
size_t store_readers_default();
// Runs the jobs still queued (a finish that cannot be committed is kept),
// then stops.
void store_worker_stop(StoreWorker* w);
// A job with `read` set goes to the readers, when there are any.
void store_worker_submit(StoreWorker* w, StoreJob job);
// Takes every answer (and clears the eventfd).
std::deque<StoreJob> store_worker_results(StoreWorker* w);
// Commits one verified run the way a finish job does: the account must still
// be the rider's; new_best is decided against the rider's earlier times.
[[nodiscard]] ErrorCode store_finish_run(Store* store, StoreFinish* f);
// One log line with the writer's and the readers' jobs, waits and work.
void store_worker_log_figures(StoreWorker* w);
