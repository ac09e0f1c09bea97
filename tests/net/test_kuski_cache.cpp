// The kuski cache: entries by id, shirts and their textures, the two cache
// files (round trip, damage of either, safe replacement) and the shirt packets
// the server sends.
#include <gtest/gtest.h>
#include <lz4.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "base/archive.h"
#include "base/crc32.h"
#include "base/stream.h"
#include "net/kuski_cache.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Shifts the low byte out first, so the layout does not depend on the host's byte order:
// 0x01020304 is appended as 04 03 02 01.
void put_u32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A cache/kuski image: the count as given, then the records.
Bytes names_file(uint32_t count, const std::vector<std::pair<int32_t, std::string>>& records) {
    Bytes b;
    put_u32(b, count);
    for (const auto& [id, name] : records) {
        // A negative id keeps its two's complement bits: -2 is written as 0xFFFFFFFE.
        put_u32(b, uint32_t(id));
        // The zeroed field pads short names. A name of 20 characters or more fills it completely
        // and leaves no terminator, which the reader has to cope with.
        char field[KUSKI_NAME_SIZE] = {};
        std::memcpy(field, name.data(), std::min(name.size(), sizeof field));
        b.insert(b.end(), field, field + sizeof field);
    }
    return b;
}

// Returns exactly s.size() bytes without a terminator, so the size handed to
// kuski_cache_store_shirt must match the text: 7 for "TGA one". That call takes the block over
// whether it succeeds or refuses, so the tests never release it themselves.
uint8_t* heap_copy(const std::string& s) {
    auto* p = static_cast<uint8_t*>(heap_allocator()->allocate(nullptr, s.size()));
    std::memcpy(p, s.data(), s.size());
    return p;
}

// Fake textures: a picture is anything that starts with "TGA"; the texture
// records the bytes it was made from.
struct FakeTextures {
    // TearDown compares the two counters once the cache is freed; a texture that is leaked or
    // released twice makes them differ.
    int made = 0;
    int destroyed = 0;
    static void* make(void* user, const void* bytes, size_t size) {
        auto* self = static_cast<FakeTextures*>(user);
        // The size is tested first so that memcmp never reads past a shorter buffer. A refusal
        // returns before the count goes up, because no destroy will follow it.
        if (size < 3 || std::memcmp(bytes, "TGA", 3) != 0) return nullptr;
        ++self->made;
        return new std::string(static_cast<const char*>(bytes), size);
    }
    static void destroy(void* user, void* texture) {
        // Counts even when texture is null, so a needless call for an entry without a texture
        // would also unbalance the totals.
        ++static_cast<FakeTextures*>(user)->destroyed;
        delete static_cast<std::string*>(texture);
    }
    // The hooks carry a plain pointer to this object, which therefore has to outlive each cache
    // that uses them.
    ShirtHooks hooks() { return {this, make, destroy}; }
};

// Gives each test an empty cache wired to the counting textures, inside a scratch folder. Tests
// that open a second cache share textures_ and must free that cache themselves before TearDown
// compares the counters.
class KuskiCacheTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_EQ(kuski_cache_init(&cache_), 0);
        // h dies when SetUp returns while the cache goes on making textures, so the tests depend
        // on the hook values being kept, not the address of h.
        ShirtHooks h = textures_.hooks();
        kuski_cache_set_hooks(&cache_, &h);
    }
    void TearDown() override {
        // Freeing comes before the comparison because entries may still hold textures; compared
        // earlier, those would look like leaks.
        kuski_cache_free(&cache_);
        EXPECT_EQ(textures_.made, textures_.destroyed);
        TempDirTest::TearDown();
    }
    ErrorCode read(const Bytes& names, const Bytes* shirts = nullptr) {
        Stream s;
        // shirts is const, so the stream works on a mutable copy that lives until the read has
        // returned.
        Bytes copy = shirts ? *shirts : Bytes{};
        if (shirts) stream_open_memory(&s, copy.data(), copy.size(), copy.size(), STREAM_READ);
        return kuski_cache_read(&cache_, names.data(), names.size(), shirts ? &s : nullptr);
    }
    std::string kuski_path() const { return path("cache/kuski"); }
    std::string shirt_path() const { return path("cache/shirt"); }

    KuskiCache cache_;
    FakeTextures textures_;
};

TEST_F(KuskiCacheTest, AddRenamesByIdAndEntriesStayPut) {
    KuskiEntry* first = nullptr;
    ASSERT_EQ(kuski_cache_add(&cache_, 7, "alpha", &first), 0);
    // Many more entries grow the table; the first entry does not move.
    for (int i = 100; i < 700; ++i) ASSERT_EQ(kuski_cache_add(&cache_, i, "x"), 0);
    KuskiEntry* again = nullptr;
    ASSERT_EQ(kuski_cache_add(&cache_, 7, "a name longer than nineteen", &again), 0);
    // Adding a known id renames its entry in place, so a pointer taken earlier shows the new name.
    EXPECT_EQ(first, again);
    EXPECT_STREQ(first->name, "a name longer than ");
    // Id 7 plus the 600 ids from 100 to 699; the second add of 7 does not count.
    EXPECT_EQ(kuski_cache_count(cache_), 601u);
    EXPECT_EQ(kuski_cache_find(cache_, 7), first);
    EXPECT_EQ(kuski_cache_find(cache_, 8), nullptr);
}

TEST_F(KuskiCacheTest, StoringShirts) {
    ASSERT_EQ(kuski_cache_add(&cache_, 5, "bee"), 0);
    // No such kuski: refused, the bytes are freed (the leak checker sees it).
    EXPECT_EQ(kuski_cache_store_shirt(&cache_, 6, heap_copy("TGA one"), 7), ERR_NOT_FOUND);

    ASSERT_EQ(kuski_cache_store_shirt(&cache_, 5, heap_copy("TGA one"), 7), 0);
    KuskiEntry* e = kuski_cache_find(cache_, 5);
    EXPECT_EQ(e->shirt_checksum, crc32_update(0, "TGA one", 7));
    EXPECT_TRUE(kuski_has_shirt(e, crc32_update(0, "TGA one", 7)));
    EXPECT_FALSE(kuski_has_shirt(e, 1));
    ASSERT_NE(kuski_shirt_texture(&cache_, e), nullptr);
    EXPECT_EQ(*static_cast<std::string*>(kuski_shirt_texture(&cache_, e)), "TGA one");

    // A replacement frees the old shirt and texture.
    ASSERT_EQ(kuski_cache_store_shirt(&cache_, 5, heap_copy("TGA two!"), 8), 0);
    // Only the texture of "TGA one" has gone. The entry itself stays where it is, so e remains
    // usable after the replacement.
    EXPECT_EQ(textures_.destroyed, 1);
    EXPECT_EQ(*static_cast<std::string*>(kuski_shirt_texture(&cache_, e)), "TGA two!");

    // Bytes that make no picture leave the entry without a shirt at all.
    EXPECT_EQ(kuski_cache_store_shirt(&cache_, 5, heap_copy("PNG"), 3), ERR_INVALID);
    EXPECT_EQ(e->shirt, nullptr);
    EXPECT_EQ(e->shirt_checksum, 0u);
    EXPECT_EQ(kuski_shirt_texture(&cache_, e), nullptr);
}

// The count is checked against the bytes before entries are made.
TEST_F(KuskiCacheTest, NameListDamage) {
    // count is the number of entries expected after the read, including after a failed one.
    struct Case {
        const char* what;
        Bytes file;
        ErrorCode result;
        uint64_t count;
    };
    const Case cases[] = {
        {"zero entries", names_file(0, {}), 0, 0},
        {"two entries", names_file(2, {{1, "one"}, {2, "two"}}), 0, 2},
        {"announces 3, holds 2", names_file(3, {{1, "one"}, {2, "two"}}), ERR_INVALID, 0},
        {"announces 4 billion", names_file(0xFFFFFFFFu, {{1, "one"}}), ERR_INVALID, 0},
        {"shorter than a count", Bytes{1, 0}, ERR_INVALID, 0},
        {"empty file", Bytes{}, ERR_INVALID, 0},
        {"repeated id", names_file(2, {{9, "old"}, {9, "new"}}), 0, 1},
    };
    for (const Case& c : cases) {
        // The planted entry shows that a read replaces the contents: two good records must give 2
        // entries, not 3, and a refused file must leave 0.
        ASSERT_EQ(kuski_cache_add(&cache_, 99, "left over"), 0);
        EXPECT_EQ(read(c.file), c.result) << c.what;
        EXPECT_EQ(kuski_cache_count(cache_), c.count) << c.what;
    }
    // Looks at what the last case left behind, so "repeated id" has to stay at the end of the
    // table. The later record wins.
    EXPECT_STREQ(kuski_cache_find(cache_, 9)->name, "new");

    // A name that fills all 20 bytes is cut to 19 characters and terminated.
    ASSERT_EQ(read(names_file(1, {{3, std::string(20, 'n')}})), 0);
    EXPECT_EQ(std::string(kuski_cache_find(cache_, 3)->name), std::string(19, 'n'));
}

TEST_F(KuskiCacheTest, FilesRoundTripAndReplaceSafely) {
    ASSERT_EQ(kuski_cache_add(&cache_, 1, "one"), 0);
    ASSERT_EQ(kuski_cache_add(&cache_, -2, "minus two"), 0);  // shirt entry "4294967294"
    ASSERT_EQ(kuski_cache_add(&cache_, 3, "three"), 0);
    ASSERT_EQ(kuski_cache_store_shirt(&cache_, -2, heap_copy("TGA minus"), 9), 0);
    ASSERT_EQ(kuski_cache_store_shirt(&cache_, 3, heap_copy("TGA three"), 9), 0);
    // The folder is made by the save.
    ASSERT_EQ(kuski_cache_save(cache_, kuski_path().c_str(), shirt_path().c_str()), 0);

    KuskiCache loaded;
    ASSERT_EQ(kuski_cache_init(&loaded), 0);
    ShirtHooks h = textures_.hooks();
    // Both caches report to the same counters, so textures made through loaded enter the totals
    // checked in TearDown.
    kuski_cache_set_hooks(&loaded, &h);
    ASSERT_EQ(kuski_cache_load(&loaded, kuski_path().c_str(), shirt_path().c_str()), 0);
    ASSERT_EQ(kuski_cache_count(loaded), 3u);
    // Position 1 is the second entry added: the file keeps the order of adding.
    EXPECT_STREQ(kuski_cache_at(loaded, 1)->name, "minus two");
    KuskiEntry* e = kuski_cache_find(loaded, -2);
    EXPECT_FALSE(e->shirt_owned);  // inside the loaded archive
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->shirt), e->shirt_size), "TGA minus");
    EXPECT_EQ(e->shirt_checksum, crc32_update(0, "TGA minus", 9));
    EXPECT_EQ(kuski_cache_find(loaded, 1)->shirt, nullptr);
    // The texture waits for its first use.
    const int made = textures_.made;
    EXPECT_NE(kuski_shirt_texture(&loaded, e), nullptr);
    EXPECT_EQ(textures_.made, made + 1);
    // Saving the loaded cache again writes the archive's bytes unchanged.
    ASSERT_EQ(kuski_cache_save(loaded, kuski_path().c_str(), shirt_path().c_str()), 0);
    kuski_cache_free(&loaded);
    // No hooks are set this time: checksums are available after a load without any texture being
    // made.
    ASSERT_EQ(kuski_cache_init(&loaded), 0);
    ASSERT_EQ(kuski_cache_load(&loaded, kuski_path().c_str(), shirt_path().c_str()), 0);
    EXPECT_EQ(kuski_cache_find(loaded, 3)->shirt_checksum, crc32_update(0, "TGA three", 9));
    kuski_cache_free(&loaded);

    size_t files = 0;
    for (const auto& f : std::filesystem::directory_iterator(path("cache"))) files += f.is_regular_file();
    EXPECT_EQ(files, 2u);  // no temporary file left behind
}

TEST_F(KuskiCacheTest, DamagedFilesAreReportedAndReplacedByTheNextSave) {
    // No cache yet: empty, nothing to report.
    EXPECT_EQ(kuski_cache_load(&cache_, kuski_path().c_str(), shirt_path().c_str()), 0);
    EXPECT_EQ(kuski_cache_count(cache_), 0u);

    // A damaged shirt archive: the names survive, the shirts do not.
    std::filesystem::create_directory(path("cache"));
    const Bytes names = names_file(2, {{1, "one"}, {2, "two"}});
    put("cache/kuski", std::string(names.begin(), names.end()));
    put("cache/shirt", "VRA\x01 not an archive");
    // An error does not imply an empty cache: the names are read and kept even though the shirts
    // fail.
    EXPECT_EQ(kuski_cache_load(&cache_, kuski_path().c_str(), shirt_path().c_str()), ERR_INVALID);
    EXPECT_EQ(kuski_cache_count(cache_), 2u);
    EXPECT_EQ(kuski_cache_find(cache_, 2)->shirt, nullptr);

    // A damaged name list: empty; the next save writes good empty files.
    put("cache/kuski", std::string("\x05\0\0\0", 4));
    EXPECT_EQ(kuski_cache_load(&cache_, kuski_path().c_str(), shirt_path().c_str()), ERR_INVALID);
    EXPECT_EQ(kuski_cache_count(cache_), 0u);
    ASSERT_EQ(kuski_cache_save(cache_, kuski_path().c_str(), shirt_path().c_str()), 0);
    // An empty list is still four bytes, a count of zero.
    EXPECT_EQ(get("cache/kuski"), std::string(4, '\0'));
    EXPECT_EQ(kuski_cache_load(&cache_, kuski_path().c_str(), shirt_path().c_str()), 0);

    // Shirt bytes on disk that make no picture are dropped at first use.
    ASSERT_EQ(kuski_cache_add(&cache_, 4, "four"), 0);
    KuskiEntry* e = kuski_cache_find(cache_, 4);
    kuski_cache_set_hooks(&cache_, nullptr);  // headless: bytes kept as they are
    // With the fake hooks set, these bytes would be refused at once, as "PNG" is in StoringShirts;
    // without hooks they can reach the disk.
    ASSERT_EQ(kuski_cache_store_shirt(&cache_, 4, heap_copy("junk"), 4), 0);
    ASSERT_EQ(kuski_cache_save(cache_, kuski_path().c_str(), shirt_path().c_str()), 0);
    ShirtHooks h = textures_.hooks();
    kuski_cache_set_hooks(&cache_, &h);
    ASSERT_EQ(kuski_cache_load(&cache_, kuski_path().c_str(), shirt_path().c_str()), 0);
    // The load replaces the entries, so the pointer from before it must be fetched anew.
    e = kuski_cache_find(cache_, 4);
    ASSERT_NE(e->shirt, nullptr);
    // The load accepted the bytes unseen; the first request for a texture finds them bad and
    // clears shirt and checksum, just as a refused store does.
    EXPECT_EQ(kuski_shirt_texture(&cache_, e), nullptr);
    EXPECT_EQ(e->shirt, nullptr);
    EXPECT_EQ(e->shirt_checksum, 0u);
}

TEST_F(KuskiCacheTest, DroppedTexturesAreMadeAgain) {
    ASSERT_EQ(kuski_cache_add(&cache_, 1, "one"), 0);
    ASSERT_EQ(kuski_cache_store_shirt(&cache_, 1, heap_copy("TGA x"), 5), 0);
    kuski_cache_drop_textures(&cache_);
    // No texture was requested before the drop, yet one is destroyed: storing a shirt makes its
    // texture immediately, whereas loading defers it.
    EXPECT_EQ(textures_.destroyed, 1);
    KuskiEntry* e = kuski_cache_find(cache_, 1);
    EXPECT_EQ(e->texture, nullptr);
    // The shirt bytes survive the drop, so the texture can be rebuilt from them.
    EXPECT_NE(kuski_shirt_texture(&cache_, e), nullptr);
}

// Builds the announced size, low byte first, followed by one LZ4 block. announced is independent
// of data so that a case can lie about the size.
Bytes shirt_packet(const std::string& data, uint32_t announced) {
    Bytes b;
    put_u32(b, announced);
    // compressBound is LZ4's worst case, so the compression cannot run out of room; only the n
    // bytes really written go into the packet.
    std::vector<char> block(LZ4_compressBound(int(data.size())));
    int n = LZ4_compress_default(data.data(), block.data(), int(data.size()), int(block.size()));
    b.insert(b.end(), block.begin(), block.begin() + n);
    return b;
}

TEST(ShirtUnpack, SizesAreCheckedBeforeAllocatingAndMustMatch) {
    // 503 bytes in all, so the two mismatch cases announce 504 and 502, one byte off on either
    // side.
    const std::string picture = "TGA" + std::string(500, 'p');
    struct Case {
        const char* what;
        Bytes packet;
        ErrorCode result;
    };
    Bytes garbage = {10, 0, 0, 0, 0xff, 0xff, 0xff};
    const Case cases[] = {
        {"good", shirt_packet(picture, uint32_t(picture.size())), 0},
        {"fewer than 4 bytes", Bytes{1, 2, 3}, ERR_INVALID},
        {"size zero", shirt_packet(picture, 0), ERR_INVALID},
        {"size above the limit", shirt_packet(picture, SHIRT_MAX_BYTES + 1), ERR_INVALID},
        {"announces more than it holds", shirt_packet(picture, uint32_t(picture.size() + 1)), ERR_INVALID},
        {"announces less than it holds", shirt_packet(picture, uint32_t(picture.size() - 1)), ERR_INVALID},
        {"not an LZ4 block", garbage, ERR_INVALID},
        {"size only", Bytes{4, 0, 0, 0}, ERR_INVALID},
    };
    for (const Case& c : cases) {
        // Starts as null so that the check below can tell that a refused packet handed out no
        // buffer. On success the caller owns the bytes and returns them to heap_allocator().
        uint8_t* bytes = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(shirt_unpack(c.packet.data(), c.packet.size(), &bytes, &size), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), picture);
        } else {
            EXPECT_EQ(bytes, nullptr) << c.what;
        }
        heap_allocator()->release(nullptr, bytes);
    }
}

}  // namespace
