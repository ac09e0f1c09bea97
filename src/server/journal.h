// The journal of verified runs the database could not take: when a finish
// cannot be committed (the database is unreachable), the run and its replay
// are appended to a file in the data folder and flushed to disk before the
// rider is told the time is kept; when the database is back, and first
// thing at every start, the records are committed in the order they were
// kept. Each record is framed with its length and a CRC-32, so a record torn
// by a crash mid-append is recognised and left out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "server/store.h"

// One kept run: the time as the tables show it, and its replay file.
struct JournalRecord {
    StoreTime time;
    std::vector<uint8_t> rec;
};

struct Journal {
    std::string path;  // empty: no journal (runs that cannot be stored are lost)
    std::vector<JournalRecord> records;  // not yet committed, oldest first
};

// The journal file of a data folder.
std::string journal_path(const std::string& data_dir);
// Reads what an earlier run kept. A damaged tail (a record cut short or
// failing its check) is reported and dropped. ERR_IO when the file cannot
// be read.
[[nodiscard]] ErrorCode journal_open(Journal* j, const std::string& path);
// Appends one record to the file and flushes it to disk; only then is it
// in `records`. ERR_IO when it could not be written (the disk is full).
[[nodiscard]] ErrorCode journal_append(Journal* j, const JournalRecord& record);
// The first `count` records were committed: the file is rewritten with the
// rest (atomically), or removed when none is left.
[[nodiscard]] ErrorCode journal_drop_front(Journal* j, size_t count);

// A record's bytes, and back (false for bytes that do not hold one).
std::vector<uint8_t> journal_encode(const JournalRecord& record);
[[nodiscard]] bool journal_decode(const uint8_t* data, size_t size, JournalRecord* out);
