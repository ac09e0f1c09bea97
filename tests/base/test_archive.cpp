// Resource archives: round trips, the checks that refuse damaged or hostile
// files, and the registry (loose files before the archive, resimport and
// resextract, names that must not leave res/).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "base/archive.h"
#include "base/console_out.h"
#include "base/resources.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, std::string>;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), std::streamsize(data.size()));
}

// Writes the least significant byte first whatever the host's own order, so 18 becomes the bytes
// 12 00 00 00 in hex. The index is not checked: the caller must keep at + 4 within the image.
void put_u32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Packs (name, data) pairs into an archive image in memory.
Bytes pack(const std::vector<std::pair<std::string, std::string>>& entries, int level = 0) {
    // The table keeps the caller's data pointers rather than copies (TableOperations gets the same
    // pointer back), so the strings in entries must live until resarchive_write has run. Looping
    // by reference ensures that; a by-value loop variable would leave dangling pointers behind.
    ResArchive a;
    EXPECT_EQ(resarchive_init(&a), 0);
    for (const auto& [name, data] : entries) {
        EXPECT_EQ(resarchive_add(&a, name.c_str(), data.data(), uint32_t(data.size())), 0) << name;
    }
    // The memory stream cannot grow, so the buffer is one mebibyte up front and an archive that
    // does not fit fails the write check below. The stream's end is then the number of bytes
    // written, and the resize cuts the unused tail away; without it the truncation and size checks
    // would measure the buffer instead of the archive.
    Bytes image(1 << 20);
    Stream s;
    stream_open_memory(&s, image.data(), image.size(), 0, STREAM_WRITE);
    EXPECT_EQ(resarchive_write(&a, &s, level), 0);
    image.resize(s.end);
    resarchive_free(&a);
    return image;
}

// Reads an image; returns the result and, on success, the entries in order.
ErrorCode unpack(const Bytes& image, std::vector<std::pair<std::string, std::string>>* out = nullptr) {
    ResArchive a;
    EXPECT_EQ(resarchive_init(&a), 0);
    Stream s;
    stream_open_memory(&s, const_cast<uint8_t*>(image.data()), image.size(), image.size(), STREAM_READ);
    // A deliberately invalid, non-null start value: the null check after a refusal then proves
    // that the reader cleared the pointer itself. With nullptr here a reader that left the
    // argument alone would pass too.
    void* block = reinterpret_cast<void*>(1);
    ErrorCode r = resarchive_read(&a, &s, &block);
    // Result codes above zero are failures and zero is success. After a refusal the count is zero,
    // so the copying loop below does not run and the caller's list stays as it was.
    if (r > 0) {
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(resarchive_count(&a), 0u) << "a refused archive adds nothing";
    }
    for (uint64_t i = 0; out && i < resarchive_count(&a); ++i) {
        const char* name;
        const void* data;
        uint32_t size;
        EXPECT_EQ(resarchive_get(&a, i, &name, &data, &size), 0);
        // The bytes are copied out here because the entries point into memory that is released
        // after the loop. The explicit size matters as well: data may hold zero bytes, at which a
        // plain C string would end.
        out->emplace_back(name, std::string(static_cast<const char*>(data), size));
    }
    resarchive_free(&a);
    resarchive_free_block(block);
    return r;
}

// Repeatable test data that compresses only in part. In each run of 97 bytes the first 50 are
// letters from a to g and the other 47 come from a multiplicative generator whose 32-bit overflow
// is well defined. The letter follows i % 7 and not the position in the run, so byte 0 is 'a'
// while byte 97 is 'g'. The fixed seed gives the same bytes for the same length, which lets tests
// compare against a second call.
std::string pattern_bytes(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = char((i % 97 < 50) ? 'a' + i % 7 : (x >> 16) & 0xFF);
    }
    return s;
}

// The parameter is the compression level handed to pack, so the same entries and layout checks run
// once for each level listed below the test.
class ArchiveRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(ArchiveRoundTrip, EntriesComeBackInOrderWithTheirBytes) {
    // The entries cover the edges of the format: a size of zero, data much larger than the rest, a
    // name of 63 characters that leaves just the terminator in its 64-byte field, and data that
    // begins with a zero byte. That last one needs the explicit length 4, since a std::string
    // built from the bare literal would be empty.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"default.vsh", "#version 330\nvoid main() {}\n"},
        {"empty.txt", ""},
        {"big.bin", pattern_bytes(200000)},
        {std::string(63, 'n'), std::string("\0\1\2\3", 4)},
    };
    Bytes image = pack(entries, GetParam());
    std::vector<std::pair<std::string, std::string>> got;
    ASSERT_EQ(unpack(image, &got), 0);
    EXPECT_EQ(got, entries);

    // Offsets are consecutive in table order and U is their total.
    const size_t n = entries.size();
    // With these entries the sizes are 28, 0, 200000 and 4, so the offsets must be 0, 28, 28 and
    // 200028 and the total 200032. The empty entry shares its offset with the one after it.
    uint32_t expected_offset = 0;
    for (size_t i = 0; i < n; ++i) {
        // The table starts after 8 bytes of magic, version and count. A record takes 72 bytes: 64
        // for the name, then the size at 64 and the offset at 68. The uncompressed total U follows
        // the last record directly.
        const uint8_t* rec = image.data() + 8 + 72 * i;
        uint32_t size, offset;
        std::memcpy(&size, rec + 64, 4);
        std::memcpy(&offset, rec + 68, 4);
        EXPECT_EQ(offset, expected_offset);
        expected_offset += size;
    }
    uint32_t u;
    std::memcpy(&u, image.data() + 8 + 72 * n, 4);
    EXPECT_EQ(u, expected_offset);
    EXPECT_LT(image.size(), 200000u) << "the block is compressed";
}

INSTANTIATE_TEST_SUITE_P(Levels, ArchiveRoundTrip, ::testing::Values(0, 1, 12));

// Each entry decoded alone from the kept compressed block equals the bytes
// of the whole decoded block; a range outside the block is refused.
TEST(Archive, OneEntryDecodesFromTheCompressedBlock) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"first.bin", pattern_bytes(70000)},  // reaches past the 64 KiB window
        {"empty.txt", ""},
        {"middle.txt", "between"},
        {"last.bin", pattern_bytes(150000)},
    };
    Bytes image = pack(entries, 12);
    ResArchive a;
    ASSERT_EQ(resarchive_init(&a), 0);
    Stream s;
    stream_open_memory(&s, image.data(), image.size(), image.size(), STREAM_READ);
    void* block = nullptr;
    ResPacked packed;
    // Unlike resarchive_read, this also hands over the compressed block, described by packed. That
    // is a resource of its own, which is why the end of the test has separate release calls for
    // packed, the table and the decoded block.
    ASSERT_EQ(resarchive_read_packed(&a, &s, &block, &packed), 0);
    EXPECT_LT(packed.size, packed.uncompressed);
    for (const auto& [name, data] : entries) {
        SCOPED_TRACE(name);
        const ResEntry* e = resarchive_find_entry(&a, name.c_str());
        ASSERT_NE(e, nullptr);
        void* bytes = nullptr;
        // A successful call gives a new buffer that the caller has to release. The offset and size
        // come from the table entry, so the second entry also checks that a range of zero bytes is
        // accepted.
        ASSERT_EQ(resarchive_decode_range(packed, e->offset, e->size, &bytes), 0);
        EXPECT_EQ(std::string(static_cast<const char*>(bytes), e->size), data);
        resarchive_free_block(bytes);
    }
    EXPECT_EQ(resarchive_find_entry(&a, "FIRST.BIN"), nullptr);
    void* bytes = reinterpret_cast<void*>(1);
    // The range starts 3 bytes before the end and asks for 4, so it reaches exactly one byte too
    // far. As in unpack, the pointer starts out non-null to show that the refusal clears it.
    EXPECT_EQ(resarchive_decode_range(packed, packed.uncompressed - 3, 4, &bytes), ERR_INVALID);
    EXPECT_EQ(bytes, nullptr);
    resarchive_free_packed(&packed);
    EXPECT_EQ(packed.bytes, nullptr);
    resarchive_free(&a);
    resarchive_free_block(block);
}

TEST(Archive, ZeroEntriesIsValid) {
    Bytes image = pack({});
    // Sixteen bytes are the fixed parts alone: 4 of magic and version, 4 of count, then 4 each for
    // U and K. With no records in between, U sits at offset 8.
    ASSERT_GE(image.size(), 16u);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), std::string("VRA\1"));
    uint32_t count, u;
    std::memcpy(&count, &image[4], 4);
    std::memcpy(&u, &image[8], 4);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(u, 0u);
    std::vector<std::pair<std::string, std::string>> got;
    EXPECT_EQ(unpack(image, &got), 0);
    EXPECT_TRUE(got.empty());
}

TEST(Archive, TableOperations) {
    ResArchive a;
    ASSERT_EQ(resarchive_init(&a), 0);
    const char data[] = "abc";
    EXPECT_EQ(resarchive_add(&a, "one", data, 3), 0);
    EXPECT_EQ(resarchive_add(&a, "two", data, 1), 0);
    EXPECT_EQ(resarchive_add(&a, "one", data, 2), 1) << "names are unique";
    EXPECT_EQ(resarchive_add(&a, std::string(80, 'L').c_str(), data, 2), 0);
    // The 80-letter name was stored as its first 63 letters, so this name of 63 letters is already
    // taken. Comparing the full argument with the stored names would miss that and let two equal
    // names into the table.
    EXPECT_EQ(resarchive_add(&a, std::string(63, 'L').c_str(), data, 2), 1) << "compared after the cut";

    const void* found;
    uint32_t size;
    EXPECT_EQ(resarchive_find(&a, "two", &found, &size), 0);
    // Compares addresses, not contents: the table refers to the caller's memory, so whoever adds
    // an entry must keep its data alive as long as the table is used.
    EXPECT_EQ(found, data);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(resarchive_find(&a, "TWO", &found, &size), 14) << "exact comparison";
    const char* name;
    // Index 2 is the last of three entries, and the outputs that are not wanted may be null. Index
    // 3 is one past the end and gives 7.
    EXPECT_EQ(resarchive_get(&a, 2, &name, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(name), std::string(63, 'L'));
    EXPECT_EQ(resarchive_get(&a, 3, &name, nullptr, nullptr), 7);
    EXPECT_EQ(resarchive_remove(&a, "one"), 0);
    EXPECT_EQ(resarchive_remove(&a, "one"), 14);
    EXPECT_EQ(resarchive_count(&a), 2u);
    // Removal closes the gap and keeps the order: "two" moves from index 1 to 0, so an index taken
    // before a removal may name another entry afterwards.
    EXPECT_EQ(resarchive_get(&a, 0, &name, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "two");
    resarchive_free(&a);
}

// Damaged and hostile headers. Each case patches a valid two-entry image.
TEST(Archive, RefusesDamagedHeaders) {
    // The data is 17 and 5 bytes long, so U is 22 and the second entry has offset 17 and size 5.
    // The records start at 8 and 80, U is at 152, K at 156 and the compressed block at 160; the
    // patches below are written against these positions and must change with the entries.
    const Bytes good = pack({{"a", "hello hello hello"}, {"b", "world"}});
    struct Case {
        const char* what;
        void (*patch)(Bytes&);
        // The value 1 in this table is a marker for "any failure", used where the refusal comes
        // from the decoder. Other values must match exactly.
        ErrorCode expected;
    };
    // Several cases miss by a single unit. A size of 6 at offset 17 ends at 23, as does a size of
    // 5 at offset 18, both one past U = 22. The count 1048576 is within the limit, but its records
    // alone would take 75497472 bytes, so it has to be refused against the file's length.
    const Case cases[] = {
        {"bad magic", [](Bytes& b) { b[0] = 'X'; }, 5},
        {"bad magic tail", [](Bytes& b) { b[2] = 'B'; }, 5},
        {"version 2", [](Bytes& b) { b[3] = 2; }, 11},
        {"version 0", [](Bytes& b) { b[3] = 0; }, 11},
        {"count above the limit", [](Bytes& b) { put_u32(b, 4, 1048577); }, 5},
        {"count the file cannot hold", [](Bytes& b) { put_u32(b, 4, 1048576); }, 5},
        {"count 3 of 2", [](Bytes& b) { put_u32(b, 4, 3); }, 5},
        {"name not terminated", [](Bytes& b) { std::memset(&b[8], 'z', 64); }, 5},
        {"entry past the block", [](Bytes& b) { put_u32(b, 8 + 72 + 64, 6); }, 5},
        {"offset past the block", [](Bytes& b) { put_u32(b, 8 + 72 + 68, 18); }, 5},
        {"offset + size wraps", [](Bytes& b) {
             put_u32(b, 8 + 72 + 64, 0xFFFFFFFF);
             put_u32(b, 8 + 72 + 68, 0xFFFFFFFF);
         }, 5},
        {"U impossible for K", [](Bytes& b) { put_u32(b, 8 + 72 * 2, 0x7FFFFFFF); }, 5},
        {"K beyond the file", [](Bytes& b) { put_u32(b, 8 + 72 * 2 + 4, 1000); }, 5},
        {"U smaller than the data", [](Bytes& b) {
             // Lowering U to 21 alone would already fail the table check, because the second entry
             // ends at 22. Cutting that entry to 4 bytes makes it end at 17 + 4 = 21, so the
             // header is consistent and the decoder has to notice that the block holds more than
             // U.
             put_u32(b, 8 + 72 * 2, 21);
             put_u32(b, 8 + 72 + 64, 4);  // keep entry b inside U
         }, 1},
        {"corrupt block", [](Bytes& b) { std::fill(b.begin() + 8 + 72 * 2 + 8, b.end(), 0xFF); }, 1},
    };
    // The unpatched image must be accepted first; otherwise a mistake in pack could make the cases
    // below pass for the wrong reason.
    ASSERT_EQ(unpack(good), 0);
    for (const Case& c : cases) {
        Bytes bad = good;
        c.patch(bad);
        ErrorCode r = unpack(bad);
        if (c.expected == 1) {
            EXPECT_GT(r, 0) << c.what;  // whatever the decoder makes of it, never success
        } else {
            EXPECT_EQ(r, c.expected) << c.what;
        }
    }
}

TEST(Archive, TruncatedAtEveryLengthIsRefused) {
    const Bytes good = pack({{"a.txt", "some text some text"}, {"b.bin", pattern_bytes(3000)}});
    // Runs from the empty image up to one byte short of the whole, so the cut falls within each
    // field, each record and the compressed block in turn.
    for (size_t len = 0; len < good.size(); ++len) {
        Bytes cut(good.begin(), good.begin() + long(len));
        EXPECT_GT(unpack(cut), 0) << "length " << len;
    }
}

TEST(Archive, WriteFailuresArePassedUp) {
    ResArchive a;
    ASSERT_EQ(resarchive_init(&a), 0);
    const std::string data = pattern_bytes(5000);
    ASSERT_EQ(resarchive_add(&a, "x", data.data(), uint32_t(data.size())), ERR_OK);
    // The 88 bytes before the block would fit into 100, but the data contains 2400 generated bytes
    // that hardly compress, so the write runs out of room in the block.
    uint8_t small[100];
    Stream s;
    stream_open_memory(&s, small, sizeof small, 0, STREAM_WRITE);
    EXPECT_EQ(resarchive_write(&a, &s, 0), 7);
    stream_open_memory(&s, small, sizeof small, 0, STREAM_READ);
    EXPECT_EQ(resarchive_write(&a, &s, 0), 10);
    EXPECT_EQ(resarchive_write_file(&a, "/nonexistent-dir/x.res", 0), 3);
    resarchive_free(&a);
}

// Registry tests run in a private working directory: tmp/work, so that a
// name escaping res/ would land in tmp/ where the test can look for it.
class Resources : public ::testing::Test {
protected:
    ScratchDir scratch;
    fs::path root, work, old_cwd;
    std::vector<std::string> infos, errors;
    std::vector<bool> error_notify;

    // The callbacks are static because the console table takes plain functions; the fixture
    // travels through the user pointer. This one drops the flag, while on_error keeps it in a list
    // parallel to errors, so the two must be cleared together where flags are compared.
    static void on_info(void* user, const char* text, bool) { static_cast<Resources*>(user)->infos.push_back(text); }
    static void on_error(void* user, const char* text, bool notify) {
        auto* self = static_cast<Resources*>(user);
        self->errors.push_back(text);
        self->error_notify.push_back(notify);
    }

    void SetUp() override {
        ASSERT_FALSE(scratch.path.empty());
        root = scratch.path;
        work = root / "work";
        fs::create_directories(work);
        old_cwd = fs::current_path();
        fs::current_path(work);
        // Static, because the console is given the address of this table and not a copy made here.
        // It is filled again for each test since the user pointer must be the current fixture
        // object.
        static ConsoleOutput table;
        table = ConsoleOutput{this, on_info, on_error};
        console_output_set(&table);
    }
    void TearDown() override {
        // The order matters: the registry stops while messages can still reach this object, and
        // only then is the console detached, so that no callback is left pointing at a destroyed
        // fixture. The archive path survives resources_stop and would carry over into the next
        // test if it were not reset here.
        resources_stop();
        EXPECT_EQ(resources_set_archive_path(nullptr), ERR_OK);
        console_output_set(nullptr);
        fs::current_path(old_cwd);
    }

    void write_archive(const std::vector<std::pair<std::string, std::string>>& entries) {
        Bytes image = pack(entries);
        spit("vurix.res", std::string(image.begin(), image.end()));
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (uint64_t i = 0; i < resource_names_count(); ++i) out.push_back(resource_name(i));
        return out;
    }
    // An empty string can mean a failed open or an empty resource; pass result to tell them apart.
    // It reports the open alone, not a later read error.
    std::string open_and_read(const char* name, ErrorCode* result = nullptr) {
        Stream s;
        ErrorCode r = resource_open(&s, name);
        if (result) *result = r;
        if (r > 0) return "";
        std::string out;
        char buf[256];
        uint64_t got = 0;
        do {
            if (stream_read(&s, buf, sizeof buf, &got) > 0) break;
            // A short read marks the end. 100000 bytes take 390 full reads and one of 160, while a
            // size that is a multiple of 256 needs one more read that returns nothing.
            out.append(buf, got);
        } while (got == sizeof buf);
        stream_close(&s);
        return out;
    }
    Files read_dir(const fs::path& dir) {
        Files out;
        for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = slurp(e.path());
        return out;
    }
};

TEST_F(Resources, LooseFilesWinAndEachNameIsListedOnce) {
    fs::create_directory("res");
    spit("res/default.vsh", "loose");
    spit("res/only_loose.txt", "L");
    // Five names go in and three are listed: default.vsh is in both places, and ONLY_LOOSE.TXT is
    // hidden by the loose file although its case differs. Hiding in the list ignores case, whereas
    // opening from the archive does not.
    write_archive({{"default.vsh", "packed"}, {"other.txt", "from archive"}, {"ONLY_LOOSE.TXT", "hidden"}});
    ASSERT_EQ(resources_start(), 0);
    EXPECT_TRUE(errors.empty());

    std::vector<std::string> got = names();
    ASSERT_EQ(got.size(), 3u);
    std::sort(got.begin(), got.begin() + 2);  // loose names come in directory order
    EXPECT_EQ(got, (std::vector<std::string>{"default.vsh", "only_loose.txt", "other.txt"}));

    EXPECT_EQ(open_and_read("default.vsh"), "loose");
    EXPECT_EQ(open_and_read("other.txt"), "from archive");
    ErrorCode r;
    open_and_read("missing.txt", &r);
    EXPECT_EQ(r, 14);
    open_and_read("OTHER.TXT", &r);
    EXPECT_EQ(r, 14) << "archive names compare exactly";

    // A file dropped into res/ later is used from then on.
    spit("res/other.txt", "override");
    EXPECT_EQ(open_and_read("other.txt"), "override");
    fs::remove("res/default.vsh");
    EXPECT_EQ(open_and_read("default.vsh"), "packed");
    // The new loose file and the deleted one only changed where a name is read from. Both names
    // are also in the archive, so the number of distinct names stays the same.
    EXPECT_EQ(resource_names_count(), 3u);

    ASSERT_EQ(resource_copy_to_file("other.txt", "copy1.txt"), 0);
    EXPECT_EQ(slurp("copy1.txt"), "override");
    ASSERT_EQ(resource_copy_to_file("default.vsh", "copy2.txt"), 0);
    EXPECT_EQ(slurp("copy2.txt"), "packed");
    EXPECT_EQ(resource_copy_to_file("missing.txt", "copy3.txt"), 14);
    EXPECT_FALSE(fs::exists("copy3.txt"));
}

// Once start-up drops the decoded block, opens decode their entry alone into
// a stream of their own: the same bytes, also for two streams open at once.
TEST_F(Resources, EntriesReadTheSameAfterTheBlockIsDropped) {
    fs::create_directory("res");
    spit("res/loose.txt", "loose");
    const std::string big = pattern_bytes(100000);
    write_archive({{"a.txt", "first"}, {"big.bin", big}, {"loose.txt", "hidden"}, {"z.txt", "last"}});
    ASSERT_EQ(resources_start(), 0);
    EXPECT_EQ(open_and_read("z.txt"), "last");
    resources_drop_block();
    resources_drop_block();  // twice is harmless
    EXPECT_EQ(open_and_read("a.txt"), "first");
    EXPECT_EQ(open_and_read("big.bin"), big);
    EXPECT_EQ(open_and_read("loose.txt"), "loose");
    ErrorCode r;
    open_and_read("missing.txt", &r);
    EXPECT_EQ(r, ERR_NOT_FOUND);

    Stream one, two;
    ASSERT_EQ(resource_open(&one, "z.txt"), 0);
    ASSERT_EQ(resource_open(&two, "a.txt"), 0);
    // After the drop there is no shared block to read from, so each stream holds its own decoded
    // bytes and closing it releases them. Both streams must therefore be closed, and the flag is
    // cleared by the close.
    EXPECT_TRUE(one.owns_block);
    char buf[8] = {};
    ASSERT_EQ(stream_read(&one, buf, 4), 0);
    EXPECT_EQ(std::string(buf, 4), "last");
    ASSERT_EQ(stream_read(&two, buf, 5), 0);
    EXPECT_EQ(std::string(buf, 5), "first");
    stream_close(&one);
    stream_close(&two);
    EXPECT_FALSE(one.owns_block);
    ASSERT_EQ(resource_copy_to_file("big.bin", "copy.bin"), 0);
    EXPECT_EQ(slurp("copy.bin"), big);
}

// Decoding aside: the names are there at once, the first open waits for the
// block; a block that does not decode is reported at that open and its
// entries are not found, while loose files still are.
TEST_F(Resources, BlockDecodedAsideIsWaitedForOrReported) {
    fs::create_directory("res");
    spit("res/loose.txt", "loose");
    const std::string big = pattern_bytes(300000);
    Bytes good = pack({{"a.txt", "first"}, {"big.bin", big}});
    Bytes damaged = good;
    // Skips 8 bytes of header, two records of 72 and the 8 bytes of U and K, which gives 160.
    // Damage from there on leaves the table valid, so the names can still be listed and the fault
    // shows only when the block is decoded.
    const size_t block_at = 8 + 72 * 2 + 8;
    std::fill(damaged.begin() + long(block_at), damaged.end(), uint8_t(0xFF));
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "good block" : "damaged block");
        errors.clear();
        const Bytes& image = whole ? good : damaged;
        spit("vurix.res", std::string(image.begin(), image.end()));
        ASSERT_EQ(resources_start_in_background(), 0);
        EXPECT_EQ(names(), (std::vector<std::string>{"loose.txt", "a.txt", "big.bin"}));
        ErrorCode r;
        EXPECT_EQ(open_and_read("big.bin", &r), whole ? big : "");
        EXPECT_EQ(r, whole ? ERR_OK : ERR_NOT_FOUND);
        EXPECT_EQ(errors, whole ? std::vector<std::string>{}
                                : std::vector<std::string>{"Failed to read archive: \"vurix.res\""});
        resources_drop_block();
        EXPECT_EQ(open_and_read("a.txt"), whole ? "first" : "");
        EXPECT_EQ(open_and_read("loose.txt"), "loose");
        resources_stop();
    }
    // Stopped before anything waited: the decoding is joined, nothing leaks.
    spit("vurix.res", std::string(good.begin(), good.end()));
    ASSERT_EQ(resources_start_in_background(), 0);
    resources_stop();
}

TEST_F(Resources, NothingToLoadIsFine) {
    ASSERT_EQ(resources_start(), 0);
    EXPECT_EQ(resource_names_count(), 0u);
    // An index past the end gives null instead of a failure, here already at 0 because the list is
    // empty.
    EXPECT_EQ(resource_name(0), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Resources, DamagedArchiveIsReportedAndIgnored) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    Bytes good = pack({{"a.txt", "A"}});
    std::string bad_magic(good.begin(), good.end());
    bad_magic[0] = 'Z';
    std::string bad_version(good.begin(), good.end());
    bad_version[3] = 2;
    const Case cases[] = {
        {"bad magic", bad_magic},
        {"version 2", bad_version},
        {"truncated", std::string(good.begin(), good.begin() + 20)},
        {"empty file", ""},
    };
    fs::create_directory("res");
    spit("res/loose.txt", "still here");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        error_notify.clear();
        spit("vurix.res", c.bytes);
        // Start-up succeeds even with an unreadable archive; the message is the only sign of it.
        // An archive file that exists but is empty counts as damaged, whereas a missing one is
        // silent, as NothingToLoadIsFine shows.
        ASSERT_EQ(resources_start(), 0);
        EXPECT_EQ(errors, (std::vector<std::string>{"Failed to read archive: \"vurix.res\""}));
        EXPECT_EQ(error_notify, (std::vector<bool>{true}));
        EXPECT_EQ(names(), (std::vector<std::string>{"loose.txt"}));
        EXPECT_EQ(open_and_read("loose.txt"), "still here");
        resources_stop();
    }
}

// An installed program reads the archive of its installation instead of one
// in the working directory; loose files there still win, and resextract
// unpacks the archive in use.
TEST_F(Resources, ArchiveFromAnotherPlace) {
    EXPECT_STREQ(resources_archive_path(), "vurix.res");
    fs::create_directories(root / "share");
    Bytes image = pack({{"a.txt", "installed A"}, {"b.txt", "installed B"}});
    spit(root / "share" / "game.res", std::string(image.begin(), image.end()));
    write_archive({{"a.txt", "stray"}, {"c.txt", "stray C"}});
    fs::create_directory("res");
    spit("res/b.txt", "loose B");

    const std::string installed = (root / "share" / "game.res").string();
    ASSERT_EQ(resources_set_archive_path(installed.c_str()), 0);
    EXPECT_EQ(resources_archive_path(), installed);
    ASSERT_EQ(resources_start(), 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(open_and_read("a.txt"), "installed A");
    EXPECT_EQ(open_and_read("b.txt"), "loose B");
    ErrorCode r;
    open_and_read("c.txt", &r);
    EXPECT_EQ(r, 14) << "the working directory's vurix.res is not read";

    // Clears the loose b.txt and its folder, so what is found in res/ afterwards can only come
    // from the extraction.
    fs::remove_all("res");
    ASSERT_EQ(resextract(), 0);
    EXPECT_EQ(read_dir("res"), (Files{{"a.txt", "installed A"}, {"b.txt", "installed B"}}));

    // A missing installed archive leaves the loose files, without a message.
    resources_stop();
    fs::remove(root / "share" / "game.res");
    ASSERT_EQ(resources_start(), 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(open_and_read("a.txt"), "installed A") << "from res/ now";

    EXPECT_EQ(resources_set_archive_path(std::string(300, 'x').c_str()), 7);
    EXPECT_EQ(resources_archive_path(), installed) << "a refused path changes nothing";
    ASSERT_EQ(resources_set_archive_path(""), 0);
    EXPECT_STREQ(resources_archive_path(), "vurix.res");
}

TEST_F(Resources, ExtractThenImportKeepsTheEntries) {
    const Files files = {{"a.txt", "alpha"}, {"b.bin", pattern_bytes(10000)}, {"empty", ""}, {"c.cfg", "bind p x"}};
    write_archive({files.begin(), files.end()});
    ASSERT_EQ(resextract(), 0);
    EXPECT_EQ(infos, (std::vector<std::string>{"Extracted \"vurix.res\" -> \"res/\""}));
    EXPECT_EQ(read_dir("res"), files);

    fs::remove("vurix.res");
    fs::create_directory("res/subdir");  // directories are not files to import
    ASSERT_EQ(resimport(), 0);
    EXPECT_EQ(infos.back(), "Imported \"res/\" -> \"vurix.res\"");
    EXPECT_TRUE(errors.empty());
    for (const auto& e : fs::directory_iterator(".")) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "temporary file left";
    }

    std::string image = slurp("vurix.res");
    std::vector<std::pair<std::string, std::string>> got;
    ASSERT_EQ(unpack(Bytes(image.begin(), image.end()), &got), 0);
    // Compared as maps because the import takes files in directory order, which is not fixed. A
    // map would also swallow a name stored twice, and the count on the next line rules that out.
    EXPECT_EQ(Files(got.begin(), got.end()), files);
    EXPECT_EQ(got.size(), files.size());

    // Extracting again overwrites res/ with the same bytes.
    fs::remove_all("res");
    ASSERT_EQ(resextract(), 0);
    EXPECT_EQ(read_dir("res"), files);
}

TEST_F(Resources, ExtractRefusesNamesThatLeaveRes) {
    // Separators of both kinds are refused, and so are two dots in a row anywhere: "x..y" would
    // stay inside res/ but is rejected too, while "x.y.z" further down passes. Packing accepts
    // these names, so the extraction is where they are stopped.
    const char* unsafe[] = {"../escaped.txt", "sub/x.txt", "..", ".", "a\\b", "/tmp/abs.txt", "x..y", ""};
    std::vector<std::pair<std::string, std::string>> entries = {{"ok.txt", "fine"}};
    for (const char* name : unsafe) entries.emplace_back(name, "bad");
    write_archive(entries);
    ASSERT_EQ(resextract(), 0);
    EXPECT_EQ(read_dir("res"), (Files{{"ok.txt", "fine"}}));
    EXPECT_FALSE(fs::exists(root / "escaped.txt"));
    // One message for each refused name, in archive order, and the good entry is still extracted:
    // a bad name skips its entry without ending the run.
    ASSERT_EQ(errors.size(), std::size(unsafe));
    for (size_t i = 0; i < std::size(unsafe); ++i) {
        EXPECT_EQ(errors[i], "Refusing unsafe resource name: \"" + std::string(unsafe[i]) + "\"");
    }
    EXPECT_EQ(infos, (std::vector<std::string>{"Extracted \"vurix.res\" -> \"res/\""}));

    for (const char* name : unsafe) EXPECT_FALSE(resource_name_is_safe(name)) << name;
    for (const char* name : {"a.txt", ".hidden", "x.y.z", "name with space"}) {
        EXPECT_TRUE(resource_name_is_safe(name)) << name;
    }
}

TEST_F(Resources, ImportAndExtractFailures) {
    // No archive to extract.
    EXPECT_GT(resextract(), 0);
    EXPECT_EQ(errors.back(), "Failed to extract files from archive");

    // A file too big for read_whole_file stops the import and writes nothing.
    fs::create_directories("res");
    spit("res/small.txt", "s");
    // One byte more than 4 MiB (4194304). The small file beside it could be imported, so the
    // missing archive afterwards shows that an import is all or nothing.
    spit("res/huge.bin", std::string(4194305, 'h'));
    errors.clear();
    EXPECT_GT(resimport(), 0);
    EXPECT_EQ(errors.back(), "Failed to import files to archive");
    EXPECT_FALSE(fs::exists("vurix.res"));

    // A res path that is a file: extraction cannot create the directory.
    fs::remove_all("res");
    spit("res", "not a directory");
    write_archive({{"a.txt", "A"}});
    errors.clear();
    EXPECT_EQ(resextract(), 0) << "files that cannot be written are reported one by one";
    EXPECT_FALSE(errors.empty());
}

}  // namespace
