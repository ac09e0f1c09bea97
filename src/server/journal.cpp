/*
 * Keeps runs in a file of framed records and holds the same records in memory in the same order.
 * journal_open comes first, as it sets the path and reads back what is waiting. An append reaches
 * the disk before it reaches memory, and dropping records from the front rewrites or removes the
 * file. Nothing here locks, so calls on one journal must not overlap.
 */
#include "server/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/atomic_file.h"
#include "base/crc32.h"
#include "base/log.h"
#include "base/reader.h"
#include "base/strings.h"

namespace {

// Written low byte first, this reads as the text VRJ1 at the start of each frame.
constexpr uint32_t kMagic = 0x314A5256;  // "VRJ1"
constexpr size_t kFrameHead = 8;         // magic, payload length
constexpr size_t kMaxPayload = 8u << 20;

// Byte by byte, low byte first, so the file does not depend on the machine's byte order:
// 0x01020304 is stored as 04 03 02 01.
void put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(std::vector<uint8_t>* out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_bytes(std::vector<uint8_t>* out, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out->insert(out->end(), b, b + n);
}

// A payload of 100 bytes makes a frame of 112: 8 of head, the payload, and 4 of checksum. The
// checksum covers the payload alone.
std::vector<uint8_t> frame(const JournalRecord& r) {
    std::vector<uint8_t> payload = journal_encode(r);
    std::vector<uint8_t> out;
    put32(&out, kMagic);
    put32(&out, static_cast<uint32_t>(payload.size()));
    put_bytes(&out, payload.data(), payload.size());
    put32(&out, crc32_update(0, payload.data(), payload.size()));
    return out;
}

bool write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        // write may take only part of the bytes, hence the loop; a return of 0 counts as failure,
        // since trying again might never end.
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// The order and width of these fields are the file format. journal_decode reads them in the same
// order, so the two must change together, and files already on disk hold the old layout.
std::vector<uint8_t> journal_encode(const JournalRecord& r) {
    std::vector<uint8_t> out;
    const StoreRun& run = r.time.run;
    put32(&out, static_cast<uint32_t>(run.kuski));
    put32(&out, static_cast<uint32_t>(run.battle));
    put_bytes(&out, run.level.name, LEVEL_NAME_SIZE);
    put32(&out, run.level.identity);
    put32(&out, static_cast<uint32_t>(run.time));
    put32(&out, static_cast<uint32_t>(run.date));
    out.push_back(run.public_state);
    out.push_back(run.finished ? 1 : 0);
    put_bytes(&out, r.time.name, STORE_NAME_SIZE);
    put32(&out, static_cast<uint32_t>(r.time.team_id));
    put64(&out, r.rec.size());
    put_bytes(&out, r.rec.data(), r.rec.size());
    return out;
}

bool journal_decode(const uint8_t* data, size_t size, JournalRecord* out) {
    Reader rd;
    reader_init_memory(&rd, data, size);
    JournalRecord r;
    StoreRun& run = r.time.run;
    run.kuski = reader_i32(&rd);
    run.battle = reader_i32(&rd);
    reader_bytes(&rd, run.level.name, LEVEL_NAME_SIZE);
    // The terminator is forced, since the bytes come from a file and need not contain one.
    run.level.name[LEVEL_NAME_SIZE - 1] = 0;
    run.level.identity = reader_u32(&rd);
    run.time = reader_i32(&rd);
    run.date = reader_i32(&rd);
    run.public_state = reader_u8(&rd);
    run.finished = reader_u8(&rd) != 0;
    reader_bytes(&rd, r.time.name, STORE_NAME_SIZE);
    r.time.name[STORE_NAME_SIZE - 1] = 0;
    r.time.team_id = reader_i32(&rd);
    uint64_t n = reader_u64(&rd);
    // The replay must fill exactly what is left of the payload. Checking before the resize keeps a
    // wrong count from asking for a huge allocation, and also refuses surplus bytes.
    if (!reader_ok(rd) || n != size - reader_offset(rd)) return false;
    r.rec.resize(static_cast<size_t>(n));
    if (n && !reader_bytes(&rd, r.rec.data(), r.rec.size())) return false;
    *out = std::move(r);
    return true;
}

std::string journal_path(const std::string& data_dir) { return data_dir + "/unstored-runs.journal"; }

ErrorCode journal_open(Journal* j, const std::string& path) {
    j->path = path;
    j->records.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    // No file is the normal case: no run is waiting.
    if (!f) return errno == ENOENT ? ERR_OK : ERR_IO;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return ERR_IO;
    size_t at = 0;
    while (at < bytes.size()) {
        Reader rd;
        reader_init_memory(&rd, bytes.data() + at, bytes.size() - at);
        uint32_t magic = reader_u32(&rd);
        uint32_t length = reader_u32(&rd);
        JournalRecord r;
        // The length is compared with its limit before it is used in the sum. With 20 bytes left
        // and a length of 9, the frame needs 21 and counts as cut short. Reading stops at the
        // first bad frame, so whatever follows it is dropped too.
        if (!reader_ok(rd) || magic != kMagic || length > kMaxPayload || bytes.size() - at < kFrameHead + length + 4)
            break;
        const uint8_t* payload = bytes.data() + at + kFrameHead;
        Reader tail;
        reader_init_memory(&tail, payload + length, 4);
        if (reader_u32(&tail) != crc32_update(0, payload, length) || !journal_decode(payload, length, &r)) break;
        j->records.push_back(std::move(r));
        at += kFrameHead + length + 4;
    }
    if (at < bytes.size()) {
        log_warning("%s: %zu damaged bytes at its end left out (a record cut short)", path.c_str(), bytes.size() - at);
        // The good records are written again without the damage, so that
        // the next append does not follow it.
        return journal_drop_front(j, 0);
    }
    return ERR_OK;
}

ErrorCode journal_append(Journal* j, const JournalRecord& record) {
    if (j->path.empty()) return ERR_IO;
    int fd = open(j->path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (fd < 0) return ERR_IO;
    // The length before the append, to which the file is cut back if writing or flushing fails.
    off_t before = lseek(fd, 0, SEEK_END);
    bool ok = write_all(fd, frame(record)) && fsync(fd) == 0;
    if (!ok && before >= 0 && ftruncate(fd, before) != 0) {
        // What was half written fails its check when the journal is read.
    }
    close(fd);
    if (!ok) return ERR_IO;
    j->records.push_back(record);
    return ERR_OK;
}

ErrorCode journal_drop_front(Journal* j, size_t count) {
    // `count` must not exceed the number of records. Zero is allowed and writes the same records
    // again.
    j->records.erase(j->records.begin(), j->records.begin() + static_cast<std::ptrdiff_t>(count));
    if (j->records.empty()) {
        // A file that is already gone is as good as removed.
        if (unlink(j->path.c_str()) != 0 && errno != ENOENT) return ERR_IO;
        return ERR_OK;
    }
    AtomicFile f;
    TRY(atomic_file_open(&f, j->path.c_str(), 0640));
    std::vector<uint8_t> bytes;
    for (const JournalRecord& r : j->records) {
        std::vector<uint8_t> one = frame(r);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // The result is passed on, not returned here, so that the file is finished after a failed
    // write as well.
    ErrorCode w = stream_write(&f.stream, bytes.data(), bytes.size());
    return atomic_file_finish(&f, w);
}
