// Downloads end to end over a scripted peer: what a level, a replay, a pair
// of replays and a shirt do when they arrive, what a bad one leaves behind
// (nothing), and the files the server may and may not have.
#include <gtest/gtest.h>
#include <lz4.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "level_fixtures.h"
#include "base/console_out.h"
#include "net/downloads.h"
#include "sim/game.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Tests Downloads without a socket: the peer callbacks and hooks below turn each call into a line
// of text in a World, and the tests play the server by calling transfer_on_begin, transfer_on_data
// and transfer_on_fail themselves. Whole lists of lines are compared, so the order of calls counts
// as well as their content. The flags, play_result and missing are set by a test beforehand and
// steer what the hooks answer. DownloadsTest owns the World and links it to the callbacks from
// SetUp to TearDown.
struct World {
    Lines sent;
    Lines events;
    Lines console;
    bool connected = true;
    bool autodllev = true;
    ErrorCode play_result = 0;
    LevelRef missing;
};
// The callbacks capture nothing and ignore their void* argument, so this pointer is their way to
// the running test's World. It is null outside SetUp to TearDown, and a callback run then would
// dereference null.
World* world = nullptr;

// Each callback returns 0, so sending succeeds in all these tests. An empty name still leaves the
// space before it, which is why expected lines such as "xreq 0 4 78 " end in a blank.
TransferPeer peer() {
    TransferPeer p;
    p.request = [](void*, uint16_t id, uint8_t type, int64_t key, const char* name) -> ErrorCode {
        world->sent.push_back("xreq " + std::to_string(id) + " " + std::to_string(type) + " " + std::to_string(key) + " " + name);
        return 0;
    };
    p.begin = [](void*, uint16_t id, int32_t size, const char* name) -> ErrorCode {
        world->sent.push_back("xbeg " + std::to_string(id) + " " + std::to_string(size) + " " + name);
        return 0;
    };
    // Only the chunk's length is recorded; the bytes of an upload are not compared anywhere here.
    p.data = [](void*, uint16_t id, const uint8_t*, uint16_t n) -> ErrorCode {
        world->sent.push_back("xdata " + std::to_string(id) + " " + std::to_string(n));
        return 0;
    };
    p.fail = [](void*, uint16_t id, uint8_t reason) -> ErrorCode {
        world->sent.push_back("xfail " + std::to_string(id) + " " + std::to_string(reason));
        return 0;
    };
    p.abort = [](void*, uint16_t id, uint8_t reason) -> ErrorCode {
        world->sent.push_back("xabort " + std::to_string(id) + " " + std::to_string(reason));
        return 0;
    };
    return p;
}

DownloadHooks hooks() {
    DownloadHooks h;
    h.connected = [](void*) { return world->connected; };
    h.autodllev = [](void*) { return world->autodllev; };
    h.run_command = [](void*, const char* t) { world->events.push_back(std::string("run ") + t); };
    h.levels_changed = [](void*) { world->events.push_back("levels changed"); };
    h.stop_spying = [](void*) { world->events.push_back("stop spying"); };
    // The bytes are recorded as text and not parsed, so a test can serve "RECBYTES" as a replay.
    // The missing level is filled in only together with GAME_LEVEL_MISSING.
    h.play_replay = [](void*, const void* bytes, size_t size, const char* name, LevelRef* missing) -> ErrorCode {
        world->events.push_back("play " + std::string(static_cast<const char*>(bytes), size) + " as " + name);
        if (world->play_result == GAME_LEVEL_MISSING) *missing = world->missing;
        return world->play_result;
    };
    // Both contents are recorded in argument order, which lets MergePairs see which half was
    // passed first.
    h.play_merge = [](void*, const void* a, size_t an, const char*, const void* b, size_t bn, const char*,
                      LevelRef* missing) -> ErrorCode {
        world->events.push_back("merge " + std::string(static_cast<const char*>(a), an) + " " +
                                std::string(static_cast<const char*>(b), bn));
        if (world->play_result == GAME_LEVEL_MISSING) *missing = world->missing;
        return world->play_result;
    };
    h.shirt_changed = [](void*, int32_t id) { world->events.push_back("shirt " + std::to_string(id)); };
    return h;
}

void record_console(void*, const char* t, bool) { world->console.push_back(t); }

class DownloadsTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Set before the calls that receive the callbacks, so that a callback has a World to write
        // to from the start.
        world = &w_;
        ASSERT_EQ(kuski_cache_init(&cache_), 0);
        const TransferPeer p = peer();
        ASSERT_EQ(downloads_init(&d_, &p, &cache_), 0);
        const DownloadHooks h = hooks();
        downloads_set_hooks(&d_, &h);
        // The offline folder lies inside the external one. Both strings are fixture members, so
        // the characters handed to d_ live as long as the test. Neither folder is created here;
        // level_files() copes with a folder that does not exist yet.
        ext_ = path("lev");
        off_ = path("lev/offline");
        d_.external_dir = ext_.c_str();
        d_.offline_dir = off_.c_str();
        // Both output slots share one recorder, so a test sees the text of a line but not which
        // slot it came through. Being static, the struct outlives SetUp.
        static const ConsoleOutput out = {nullptr, record_console, record_console};
        console_output_set(&out);
    }
    // Downloads goes first because it was given the cache's address, and world is cleared only
    // after both are freed, so a callback or console line during the freeing still has somewhere
    // to go.
    void TearDown() override {
        downloads_free(&d_);
        kuski_cache_free(&cache_);
        console_output_set(nullptr);
        world = nullptr;
        TempDirTest::TearDown();
    }
    // The server sends a whole file for transfer id in chunks of 4096.
    void serve(int32_t id, const std::string& name, const Bytes& bytes) {
        // A failed ASSERT leaves only this helper, and the calling test carries on. Bad file names
        // must pass here too: BadLevelsNeverReachTheFolder expects their refusal as a console
        // line, not as an error from the begin.
        ASSERT_EQ(transfer_on_begin(&d_.transfers, uint16_t(id), int32_t(bytes.size()), name.c_str()), 0);
        size_t at = 0;
        // The body runs at least once, so an empty file still delivers one chunk of 0 bytes. A
        // file of 10000 bytes goes out as 4096, 4096 and 1808; one of 8192 as two chunks with no
        // empty one after them.
        do {
            size_t n = std::min<size_t>(4096, bytes.size() - at);
            transfer_on_data(&d_.transfers, uint16_t(id), bytes.data() + at, n);
            at += n;
        } while (at < bytes.size());
    }
    void serve(int32_t id, const std::string& name, const std::string& text) {
        serve(id, name, Bytes(text.begin(), text.end()));
    }
    // The transfer id of the last request with that key.
    int32_t id_of(const std::string& key) {
        // Searches from the newest line back, because MergePairs asks for the same keys again and
        // again without clearing the list. Lines other than xreq fail the sscanf match and are
        // skipped.
        for (auto it = w_.sent.rbegin(); it != w_.sent.rend(); ++it) {
            int id = -1, type = 0;
            long long k = 0;
            if (std::sscanf(it->c_str(), "xreq %d %d %lld", &id, &type, &k) == 3 && std::to_string(k) == key) return id;
        }
        ADD_FAILURE() << "no request for " << key;
        return -1;
    }
    std::vector<std::string> level_files() {
        std::vector<std::string> out;
        // Iterating over a folder that does not exist would throw; here it simply counts as no
        // files.
        if (!std::filesystem::exists(ext_)) return out;
        for (const auto& e : std::filesystem::directory_iterator(ext_))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        // The directory iterator gives no fixed order, so the names are sorted before tests
        // compare them.
        std::sort(out.begin(), out.end());
        return out;
    }

    World w_;
    KuskiCache cache_;
    Downloads d_;
    std::string ext_, off_;
};

TEST_F(DownloadsTest, LevelArrivesIsSavedAndLoaded) {
    const Bytes level = fixture_bytes(Fixture::flat);
    ASSERT_EQ(download_level(&d_, "flat", "lev \"flat\""), 0);
    EXPECT_EQ(w_.sent, (Lines{"xreq 0 0 0 flat"}));
    serve(0, "Flat", level);  // the server's spelling is the file's name
    EXPECT_EQ(level_files(), (std::vector<std::string>{"Flat.lev"}));
    EXPECT_EQ(get("lev/Flat.lev"), std::string(level.begin(), level.end()));
    // The command names the level as served: asked for as flat, it arrives as Flat and runs as lev
    // Flat. The request by reference below runs its command text exactly as passed.
    EXPECT_EQ(w_.events, (Lines{"levels changed", "run lev Flat"}));

    // By reference: the identity asked for must be the one that arrives.
    LevelFile loaded;
    // Loaded only to learn the identity of the fixture, then freed again.
    ASSERT_EQ(level_read_memory(&loaded, level.data(), level.size()), 0);
    const uint32_t identity = loaded.identity;
    level_free(&loaded);
    w_.events.clear();
    ASSERT_EQ(download_level_ref(&d_, level_ref_make("flat2", identity), "spylev \"flat2\" 5"), 0);
    // Id 0 is free again once the transfer before it has finished, so downloads made one after
    // another are all served on 0.
    serve(0, "flat2", level);
    EXPECT_EQ(w_.events, (Lines{"levels changed", "run spylev \"flat2\" 5"}));
    // The bytes are the same good level, but the identity asked for is one off. The level is
    // refused as damaged, no file flat3.lev appears and its command does not run.
    ASSERT_EQ(download_level_ref(&d_, level_ref_make("flat3", identity + 1), "lev \"flat3\""), 0);
    serve(0, "flat3", level);
    EXPECT_EQ(level_files(), (std::vector<std::string>{"Flat.lev", "flat2.lev"}));
    EXPECT_EQ(w_.console, (Lines{"Refused a damaged level from the server: \"flat3\""}));
}

// Nothing but a whole, good level under a level name reaches the folder,
// and a good file already there is never replaced by a bad one.
TEST_F(DownloadsTest, BadLevelsNeverReachTheFolder) {
    const Bytes good = fixture_bytes(Fixture::tiny);
    std::filesystem::create_directories(ext_);
    put("lev/keep.lev", std::string(good.begin(), good.end()));
    Bytes cut(good.begin(), good.begin() + good.size() / 2);
    struct Case {
        const char* what;
        const char* name;
        Bytes bytes;
    };
    // The first six cases carry good bytes, so only the name can be the reason for refusal; the
    // last three have a plain name and bad contents. The overlong name counts 16 characters.
    const Case cases[] = {
        {"leaves the folder", "../escape", good},
        {"absolute", "/tmp/x", good},
        {"separator", "a\\b", good},
        {"dot dot", "..", good},
        {"too long", "sixteen_chars_xx", good},
        {"empty name", "", good},
        {"truncated over a good file", "keep", cut},
        {"not a level", "junk", Bytes{'P', 'O', 'T', '1', '4'}},
        {"empty file", "empty", Bytes{}},
    };
    for (const Case& c : cases) {
        w_.console.clear();
        ASSERT_EQ(download_level(&d_, "x", "lev \"x\""), 0);
        serve(0, c.name, c.bytes);
        EXPECT_EQ(w_.console.size(), 1u) << c.what;
    }
    // The events are not cleared inside the loop, so this covers all the cases at once: no folder
    // change was announced and no command ran.
    EXPECT_TRUE(w_.events.empty());
    EXPECT_EQ(level_files(), (std::vector<std::string>{"keep.lev"}));
    EXPECT_EQ(get("lev/keep.lev"), std::string(good.begin(), good.end()));
    // Seen from the level folder, "../escape" would land here, in the test's own directory.
    EXPECT_FALSE(std::filesystem::exists(path("escape.lev")));

    // A dropped connection mid-download leaves nothing either.
    ASSERT_EQ(download_level(&d_, "keep", "lev \"keep\""), 0);
    ASSERT_EQ(transfer_on_begin(&d_.transfers, 0, int32_t(good.size()), "keep"), 0);
    // The begin announced the full size but only 10 bytes arrive, so the cancel meets a
    // half-filled transfer.
    transfer_on_data(&d_.transfers, 0, good.data(), 10);
    transfers_cancel_all(&d_.transfers);
    EXPECT_EQ(get("lev/keep.lev"), std::string(good.begin(), good.end()));
    EXPECT_EQ(level_files(), (std::vector<std::string>{"keep.lev"}));
}

TEST_F(DownloadsTest, NotConnected) {
    w_.connected = false;
    EXPECT_GT(download_level(&d_, "a", nullptr), 0);
    EXPECT_GT(download_replay(&d_, 5), 0);
    EXPECT_GT(download_merge(&d_, 5, 6), 0);
    EXPECT_GT(download_shirt(&d_, 5), 0);
    // Four refusals give three lines: a replay and a merge share their wording, and a shirt is
    // refused without one.
    EXPECT_EQ(w_.console, (Lines{"Need to be connected to download levels", "Need to be connected to download replays",
                                 "Need to be connected to download replays"}));
    EXPECT_TRUE(w_.sent.empty());
}

TEST_F(DownloadsTest, ReplaysPlayFromMemoryAndFetchTheirLevel) {
    ASSERT_EQ(download_replay(&d_, 77), 0);
    serve(0, "77.rec", "RECBYTES");
    EXPECT_EQ(w_.events, (Lines{"play RECBYTES as 77.rec", "stop spying"}));

    // The level is missing: it is fetched, then the replay again.
    w_.events.clear();
    w_.sent.clear();
    w_.play_result = GAME_LEVEL_MISSING;
    // The play hook hands this reference over; its identity 99 becomes the key and hills the name
    // of the level request.
    w_.missing = level_ref_make("hills", 99);
    ASSERT_EQ(download_replay(&d_, 78), 0);
    serve(0, "78.rec", "R2");
    // The replay's id is still taken while its completion asks for the level.
    EXPECT_EQ(w_.sent, (Lines{"xreq 0 4 78 ", "xreq 1 1 99 hills"}));
    w_.autodllev = false;
    w_.sent.clear();
    // The level request on id 1 is still open and is ended here, before the part with automatic
    // level downloads switched off.
    ASSERT_EQ(transfer_on_fail(&d_.transfers, 1, TRANSFER_REASON_READ), 0);
    ASSERT_EQ(download_replay(&d_, 79), 0);
    serve(0, "79.rec", "R3");
    EXPECT_EQ(w_.sent, (Lines{"xreq 0 4 79 "}));
    EXPECT_EQ(w_.console.back(), "Failed to load level: \"hills.lev\"");
}

// The two halves of a merge wait for each other in either order; a failed
// half frees the pair and nothing plays, whichever half fails when.
TEST_F(DownloadsTest, MergePairs) {
    struct Case {
        const char* what;
        const char* script;  // a/b: that half arrives; A/B: that half fails
        const char* played;
    };
    // The half that arrives last is passed to the merge first: with "ab" the second replay
    // completes the pair, so SECOND leads.
    const Case cases[] = {
        {"first then second", "ab", "merge SECOND FIRST"},
        {"second then first", "ba", "merge FIRST SECOND"},
        {"first fails, then second arrives", "Ab", nullptr},
        {"second arrives, then first fails", "bA", nullptr},
        {"both fail", "AB", nullptr},
        {"second fails, first arrives", "Ba", nullptr},
    };
    for (const Case& c : cases) {
        w_.events.clear();
        ASSERT_EQ(download_merge(&d_, 10, 20), 0);
        const int32_t first = id_of("10"), second = id_of("20");
        for (const char* s = c.script; *s; ++s) {
            const bool is_first = *s == 'a' || *s == 'A';
            const int32_t id = is_first ? first : second;
            if (*s == 'a' || *s == 'b') {
                serve(id, is_first ? "10.rec" : "20.rec", is_first ? "FIRST" : "SECOND");
            } else {
                transfer_on_fail(&d_.transfers, uint16_t(id), TRANSFER_REASON_READ);
            }
        }
        // Only the first event is compared, and an empty text stands for no event, so a pair with
        // a failed half must record nothing at all.
        EXPECT_EQ(w_.events.empty() ? "" : w_.events[0], c.played ? c.played : "") << c.what;
        EXPECT_EQ(transfer_incoming_count(d_.transfers), 0u) << c.what;
    }
    // Cancelled by a dropped connection while one half is in: nothing leaks
    // (the leak checker of the sanitizer build watches this).
    ASSERT_EQ(download_merge(&d_, 10, 20), 0);
    serve(id_of("20"), "20.rec", "SECOND");
    transfers_cancel_all(&d_.transfers);
    // This time the pair is cancelled with neither half in, right after an earlier cancel, so a
    // new pair must be able to start at once.
    ASSERT_EQ(download_merge(&d_, 10, 20), 0);
    transfers_cancel_all(&d_.transfers);

    // A merge whose level is missing fetches it and runs the merge again.
    w_.sent.clear();
    w_.play_result = GAME_LEVEL_MISSING;
    w_.missing = level_ref_make("lvl", 5);
    ASSERT_EQ(download_merge(&d_, 10, 20), 0);
    serve(id_of("10"), "10.rec", "FIRST");
    serve(id_of("20"), "20.rec", "SECOND");
    const int32_t level = id_of("5");
    EXPECT_EQ(w_.sent.back(), "xreq " + std::to_string(level) + " 1 5 lvl");
    // The attachment of the level transfer holds the command for the repeat. It names 20 before
    // 10, since the second replay arrived last and was passed first.
    EXPECT_EQ(std::string(static_cast<char*>(transfer_find_incoming(d_.transfers, level)->attachment)),
              "dlmerge 20 10");
}

// Builds a shirt as the server sends it: the unpacked size in four bytes, lowest first, then one
// LZ4 block. The 15 characters of "TGA shirt bytes" start with 15, 0, 0, 0.
Bytes shirt_packet(const std::string& data) {
    Bytes b(4);
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(data.size() >> (8 * i));
    // The bound is the worst case for the block, so compression cannot run out of room; only the n
    // bytes really written are appended.
    std::vector<char> block(LZ4_compressBound(int(data.size())));
    int n = LZ4_compress_default(data.data(), block.data(), int(data.size()), int(block.size()));
    b.insert(b.end(), block.begin(), block.begin() + n);
    return b;
}

TEST_F(DownloadsTest, ShirtsGoToTheCache) {
    ASSERT_EQ(kuski_cache_add(&cache_, 12, "kuski"), 0);
    ASSERT_EQ(download_shirt(&d_, 12), 0);
    EXPECT_EQ(w_.sent, (Lines{"xreq 0 5 12 "}));
    serve(0, "", shirt_packet("TGA shirt bytes"));
    EXPECT_EQ(w_.events, (Lines{"shirt 12"}));
    const KuskiEntry* e = kuski_cache_find(cache_, 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->shirt), e->shirt_size), "TGA shirt bytes");

    // Damaged packets, and shirts for kuskis the cache does not know.
    ASSERT_EQ(download_shirt(&d_, 12), 0);
    // The size field reads 0x7FFFFFFF, about two billion bytes, with only five bytes of junk
    // behind it. The packet below is shorter than the size field itself.
    serve(0, "", std::string("\xff\xff\xff\x7f junk", 9));
    ASSERT_EQ(download_shirt(&d_, 12), 0);
    serve(0, "", std::string("ab"));
    ASSERT_EQ(download_shirt(&d_, 13), 0);
    // This packet is good, but id 13 was never added to the cache. It is dropped without a console
    // line or an event, so the two lines below come from the damaged packets.
    serve(0, "", shirt_packet("TGA other"));
    EXPECT_EQ(w_.console, (Lines{"Failed to decompress shirt data", "Failed to decompress shirt data"}));
    EXPECT_EQ(w_.events.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->shirt), e->shirt_size), "TGA shirt bytes");
}

TEST_F(DownloadsTest, UploadsComeFromTheLevelFolders) {
    std::filesystem::create_directories(off_);
    // The three contents differ in length, 8, 7 and 13 bytes, so the size in the xbeg answer tells
    // which file was opened.
    put("lev/both.lev", "external");
    put("lev/offline/both.lev", "offline");
    put("lev/ext.lev", "external only");
    struct Case {
        uint8_t type;
        const char* name;
        const char* answer;
    };
    const Case cases[] = {
        {2, "both", "xbeg 1 8 both"},        // the external folder
        {0, "both", "xbeg 1 8 both"},
        {3, "both", "xbeg 1 7 both"},        // the offline folder first
        {3, "ext", "xbeg 1 13 ext"},         // then the external one
        {2, "missing", "xfail 1 3"},
        {2, "offline", "xfail 1 3"},         // a folder is no level
    };
    // A folder that carries a level's file name, so that looking up "offline" finds something that
    // exists but is not a file.
    std::filesystem::create_directories(ext_ + "/offline.lev");
    for (const Case& c : cases) {
        w_.sent.clear();
        transfer_on_request(&d_.transfers, 1, c.type, 0, c.name);
        EXPECT_EQ(w_.sent, (Lines{c.answer})) << c.name;
        // Every case uses the peer's id 1, so the upload just begun is dropped before the next
        // request.
        transfers_cancel_all(&d_.transfers);
    }
}

}  // namespace
