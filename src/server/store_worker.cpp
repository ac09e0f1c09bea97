/*
 * Runs database jobs on one writer thread and optional reader threads, and hands their answers
 * back through a queue and an eventfd. A submitted job waits in jobs or reads, runs without the
 * lock held, and lands in done, where the caller collects it. The queues, the figures and the
 * stopping flag are shared under w->lock. The journal and the retry state belong to the writer
 * thread, which tells readers of an outage through the atomic unreachable. While the journal holds
 * runs, new writer jobs are not attempted, so kept finishes stay ahead of later ones.
 */
#include "server/store_worker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "server/monotonic.h"

ErrorCode store_finish_run(Store* store, StoreFinish* f) {
    StoreTime& t = f->record.time;
    // The account may have been deleted (vurix-server user del) while its
    // player was online: a run stored under its id would belong to no one,
    // or to whoever gets that id next.
    StoreUser still;
    // Finding the id is not enough: the name is compared too, so that an id since given to another
    // account is treated as a deleted account.
    ErrorCode found = store->ops->user_by_id(store->db, t.run.kuski, &still);
    if (found == ERR_NOT_FOUND || (found <= 0 && std::strcmp(still.name, t.name) != 0)) {
        f->no_account = true;
        return ERR_NOT_FOUND;
    }
    if (found > 0) return found;
    std::vector<StoreTime> previous;
    // Read before run_add, since afterwards the list would include this very run. The comparison
    // below is strict: against a best of 4800, a time of 4700 is a new best and an equal 4800 is
    // not. An unfinished run is never one.
    if (t.run.finished) TRY(store->ops->personal_times(store->db, t.run.level, t.run.kuski, 1, &previous));
    TRY(store->ops->run_add(store->db, &t.run, f->record.rec.data(), f->record.rec.size()));
    f->new_best = t.run.finished && (previous.empty() || t.run.time < previous[0].run.time);
    f->committed = true;
    return ERR_OK;
}

namespace {

// Takes w->lock itself, as tally does. The mutex is not recursive, so calling either with the lock
// held would deadlock. The job is queued before the wake-up, so a woken loop finds it.
void answer(StoreWorker* w, StoreJob job) {
    std::lock_guard<std::mutex> hold(w->lock);
    w->done.push_back(std::move(job));
    uint64_t one = 1;
    if (write(w->event_fd, &one, sizeof one) < 0) {
        // The counter cannot overflow here; a failed write only delays the wake-up.
    }
}

// The figures of a job that ran from start_us until now.
void tally(StoreWorker* w, JobFigures* figures, const StoreJob& job, int64_t start_us) {
    int64_t now = monotonic_us();
    std::lock_guard<std::mutex> hold(w->lock);
    // The first figure is the wait in the queue, the second the work: submitted at 1000, started
    // at 1400 and done at 1900 gives 400 and 500.
    figures->add(start_us - job.submitted_us, now - start_us);
}

bool lost(StoreWorker* w) { return !w->store->ops->reachable(w->store->db); }

void went_down(StoreWorker* w) {
    if (!w->down) log_error("the database cannot be reached; trying again in the background");
    w->down = true;
    w->unreachable.store(true);
    // Uses the present pause before doubling it, so successive failures wait 250, 500, 1000, 2000,
    // 4000 and then 5000 ms.
    w->retry_at_ms = monotonic_ms() + w->retry_ms;
    w->retry_ms = std::min(w->retry_ms * 2, STORE_RETRY_MAX_MS);
}

// Commits the journal's records in order; stops at the first the database
// cannot take for want of a connection.
void replay_journal(StoreWorker* w) {
    size_t committed = 0;
    while (committed < w->journal.records.size()) {
        // journal_answers runs parallel to journal.records, so both must grow and shrink together.
        // Records loaded from the file have an empty job here, without finish, and get no answer.
        StoreJob& a = w->journal_answers[committed];
        StoreFinish f;
        f.record = w->journal.records[committed];
        ErrorCode e = store_finish_run(w->store, &f);
        if (e > 0 && !f.no_account && lost(w)) {
            went_down(w);
            break;
        }
        // A refusal while the connection is up drops the run, so that one record cannot hold back
        // those behind it.
        if (e > 0 && !f.no_account) {
            ++w->runs_dropped;
            log_error("a kept run of %s refused by the database (%d), dropped", f.record.time.name, e);
        } else if (f.no_account) {
            ++w->runs_dropped;
            log_warning("a kept run of %s dropped: the account no longer exists", f.record.time.name);
        } else {
            log_info("a kept run of %s on \"%s\" stored (replay %lld)", f.record.time.name,
                     f.record.time.run.level.name, static_cast<long long>(f.record.time.run.replay_id));
        }
        if (a.finish) {
            // A new record: the loop may still be reading the first answer's.
            a.finish = std::make_shared<StoreFinish>(f);
            a.result = e;
            answer(w, a);
        }
        ++committed;
    }
    if (committed && journal_drop_front(&w->journal, committed) > 0)
        log_error("%s could not be rewritten: its stored runs may be stored again", w->journal.path.c_str());
    w->journal_answers.erase(w->journal_answers.begin(),
                             w->journal_answers.begin() + static_cast<std::ptrdiff_t>(committed));
}

void try_again(StoreWorker* w) {
    if (w->store->ops->reconnect(w->store->db) > 0) {
        went_down(w);
        return;
    }
    log_info("the database is reachable again");
    w->down = false;
    w->unreachable.store(false);
    // Reset before the replay: if the connection is lost again there, went_down must start from
    // the first pause and leave down set.
    w->retry_ms = STORE_RETRY_FIRST_MS;
    replay_journal(w);
}

void run_job(StoreWorker* w, StoreJob& job) {
    int64_t start_us = monotonic_us();
    ErrorCode e = ERR_IO;
    // While the database is away, or runs are waiting in the journal (they
    // go first), the job fails at once without waiting on the network.
    if (!w->down && w->journal.records.empty()) {
        e = job.work(w->store);
        if (e == ERR_IO && lost(w)) {
            // Often only this connection was lost (the database restarted).
            if (w->store->ops->reconnect(w->store->db) <= 0) {
                log_info("connected to the database again");
                // The work may thus run twice for one job, so it must bear being repeated.
                e = job.work(w->store);
            }
            if (e == ERR_IO && lost(w)) went_down(w);
        }
    }
    // Also reached when the work never ran, since e starts as ERR_IO. A kept run is answered with
    // ERR_OK and kept set; the copy in journal_answers serves for the second answer once the run
    // is committed.
    if (job.finish && e > 0 && !job.finish->no_account && !job.finish->committed) {
        if (journal_append(&w->journal, job.finish->record) <= 0) {
            ++w->runs_kept;
            job.finish->kept = true;
            w->journal_answers.push_back(job);
            e = ERR_OK;
        } else {
            ++w->runs_unstored;
            log_error("a run of %s could be neither stored nor kept", job.finish->record.time.name);
        }
    }
    job.result = e;
    tally(w, job.read ? &w->reads_figures : &w->writes_figures, job, start_us);
    answer(w, std::move(job));
}

// A read on a reader's own connection. While the writer finds the database
// away the read fails at once, as it would on the writer; a reader whose
// connection was lost (the database restarted) connects again and tries
// once more.
void run_read(StoreWorker* w, StoreReader* r, StoreJob& job) {
    int64_t start_us = monotonic_us();
    ErrorCode e = ERR_IO;
    // A reader only looks at this flag and never calls went_down, whose other fields belong to the
    // writer thread.
    if (!w->unreachable.load()) {
        e = job.work(&r->store);
        if (e == ERR_IO && !r->store.ops->reachable(r->store.db) && r->store.ops->reconnect(r->store.db) <= 0)
            e = job.work(&r->store);
    }
    job.result = e;
    tally(w, &w->reads_figures, job, start_us);
    answer(w, std::move(job));
}

void read_jobs(StoreWorker* w, StoreReader* r) {
    std::unique_lock<std::mutex> hold(w->lock);
    for (;;) {
        w->read_wake.wait(hold, [w] { return w->stopping || !w->reads.empty(); });
        if (w->reads.empty()) return;  // stopping, and every read is done
        StoreJob job = std::move(w->reads.front());
        w->reads.pop_front();
        hold.unlock();
        run_read(w, r, job);
        hold.lock();
    }
}

}  // namespace

ErrorCode store_worker_start(StoreWorker* w, Store* store, const std::string& journal_file) {
    w->store = store;
    w->event_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (w->event_fd < 0) return ERR_SYSTEM;
    if (!journal_file.empty()) {
        if (journal_open(&w->journal, journal_file) > 0) {
            log_error("%s cannot be read", journal_file.c_str());
            return ERR_IO;
        }
        w->journal_answers.assign(w->journal.records.size(), StoreJob{});
        if (!w->journal.records.empty())
            log_info("%zu kept runs in %s: storing them first", w->journal.records.size(), journal_file.c_str());
    }
    w->thread = std::thread([w] {
        replay_journal(w);
        std::unique_lock<std::mutex> hold(w->lock);
        for (;;) {
            // Runs can wait in the journal while the database is up, when a finish failed without
            // the connection being lost; they need the timed wait too.
            bool retry = w->down || !w->journal.records.empty();
            if (retry) {
                int64_t wait = std::max<int64_t>(0, w->retry_at_ms - monotonic_ms());
                w->wake.wait_for(hold, std::chrono::milliseconds(wait),
                                 [w] { return w->stopping || !w->jobs.empty(); });
            } else {
                w->wake.wait(hold, [w] { return w->stopping || !w->jobs.empty(); });
            }
            // Checked again because a new job, not the timeout, may have ended the wait. The lock
            // is released for the retry so that submitting and collecting go on meanwhile.
            if ((w->down || !w->journal.records.empty()) && monotonic_ms() >= w->retry_at_ms) {
                hold.unlock();
                if (w->down) try_again(w);
                else replay_journal(w);
                if (!w->journal.records.empty() && !w->down) w->retry_at_ms = monotonic_ms() + w->retry_ms;
                hold.lock();
            }
            if (w->jobs.empty()) {
                // Stopping takes effect only once the queue is empty, so jobs already submitted
                // are still run.
                if (w->stopping) return;
                continue;
            }
            StoreJob job = std::move(w->jobs.front());
            w->jobs.pop_front();
            hold.unlock();
            run_job(w, job);
            hold.lock();
        }
    });
    return ERR_OK;
}

size_t store_worker_add_readers(StoreWorker* w, const std::string& url, const std::string& data_dir, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        auto r = std::make_unique<StoreReader>();
        if (store_open(&r->store, url.c_str(), data_dir.c_str()) > 0) {
            log_warning("a reader of the database could not connect: its reads go to the others");
            continue;
        }
        // The thread keeps this pointer; it stays valid when readers grows, because the vector
        // holds unique_ptrs.
        StoreReader* raw = r.get();
        try {
            r->thread = std::thread(read_jobs, w, raw);
        } catch (...) {
            store_close(&r->store);
            continue;
        }
        std::lock_guard<std::mutex> hold(w->lock);
        w->readers.push_back(std::move(r));
    }
    std::lock_guard<std::mutex> hold(w->lock);
    w->readers_started = w->readers.size();
    return w->readers.size();
}

size_t store_readers_default() {
    const char* env = std::getenv("VURIX_STORE_READERS");
    // Text that is not a number gives 0, hence no readers, and 64 is cut to 32.
    return env ? std::min<size_t>(std::strtoul(env, nullptr, 10), 32) : 4;
}

void store_worker_stop(StoreWorker* w) {
    {
        std::lock_guard<std::mutex> hold(w->lock);
        // Set under the lock so that a thread between testing its condition and sleeping cannot
        // miss the notification.
        w->stopping = true;
    }
    w->wake.notify_all();
    w->read_wake.notify_all();
    if (w->thread.joinable()) w->thread.join();
    for (auto& r : w->readers) {
        r->thread.join();
        store_close(&r->store);
    }
    w->readers.clear();
    // Closed only after the threads are joined, since answer writes to it. The -1 makes a second
    // stop harmless.
    if (w->event_fd >= 0) close(w->event_fd);
    w->event_fd = -1;
}

void store_worker_submit(StoreWorker* w, StoreJob job) {
    job.submitted_us = monotonic_us();
    bool to_readers = false;
    {
        std::lock_guard<std::mutex> hold(w->lock);
        // Decided under the lock and before the job is moved from; the same choice must then pick
        // the condition variable, or the wrong thread would wake.
        to_readers = job.read && !w->readers.empty();
        (to_readers ? w->reads : w->jobs).push_back(std::move(job));
    }
    (to_readers ? w->read_wake : w->wake).notify_one();
}

void store_worker_log_figures(StoreWorker* w) {
    std::lock_guard<std::mutex> hold(w->lock);
    job_figures_log("store writes", w->writes_figures);
    job_figures_log(w->readers_started ? "store reads" : "store reads (on the writer)", w->reads_figures);
}

std::deque<StoreJob> store_worker_results(StoreWorker* w) {
    uint64_t count = 0;
    // The counter is cleared before the queue is taken. An answer arriving in between leaves the
    // eventfd readable, which costs at most an empty pass; the other order could leave an answer
    // waiting with no wake-up.
    if (read(w->event_fd, &count, sizeof count) < 0) {
        // Nothing waited; the queue below says the same.
    }
    std::lock_guard<std::mutex> hold(w->lock);
    std::deque<StoreJob> out;
    out.swap(w->done);
    return out;
}
