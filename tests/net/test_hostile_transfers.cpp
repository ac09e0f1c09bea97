// A hostile server against the client's transfers over a real loopback
// connection: unsolicited transfer messages, a huge announced size, more
// data than announced, file names that try to leave the level folder, and
// upload requests for names that do not exist or are not allowed. The
// client answers with the right refusals, writes nothing it should not, and
// keeps the connection.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "level_fixtures.h"
#include "net/net_files.h"
#include "net_peer.h"
#include "sim/game.h"
#include "sim/level_load.h"

namespace {

using namespace net_test;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Drives one connected client by delivering server messages to it and reading back what it
// answers. SetUp connects, after which a test sends with xbeg, xdata and xreq, compares sent()
// with the exact list of expected answers, and checks with files_under() what reached the disk.
// The scratch folder holds everything, with the client's level folder one step down in lev, so a
// file written beside lev is seen too.
class HostileTransfers : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        ASSERT_FALSE(scratch_.path.empty());
        extdir_ = dir() + "/lev";
        offlinedir_ = dir() + "/lev/offline";
        // The pointers from c_str() last only while the two strings are unchanged, so they are
        // members and must not be reassigned after this point.
        client->files.downloads.external_dir = extdir_.c_str();
        client->files.downloads.offline_dir = offlinedir_.c_str();
        fs::create_directories(dir() + "/lev/offline");
        connect();
        // Drops what the client sent while connecting, so the first sent() holds only answers to
        // the test's own messages.
        server->received.clear();
    }
    void TearDown() override {
        ClientTest::TearDown();
    }
    std::string dir() const { return scratch_.path.string(); }

    // What the client sent since the last call, as text.
    std::vector<std::string> sent() {
        // Fetches what has arrived before reading the list; the list is cleared at the end, so no
        // message is reported by two calls.
        server->collect();
        std::vector<std::string> out;
        for (const Received& r : server->received) {
            const NetMessage& m = r.message;
            switch (r.code) {
                case MSG_XREQ:
                    out.push_back("xreq " + std::to_string(m.xreq.transfer_id) + " " + std::to_string(m.xreq.type) +
                                  " " + std::to_string(m.xreq.key) + " " + m.xreq.file);
                    break;
                case MSG_XBEG:
                    out.push_back("xbeg " + std::to_string(m.xbeg.transfer_id) + " " + std::to_string(m.xbeg.size));
                    break;
                case MSG_XDATA:
                    out.push_back("xdata " + std::to_string(m.xdata.transfer_id) + " " +
                                  std::to_string(m.xdata.chunk.size));
                    break;
                case MSG_XFAIL:
                    out.push_back("xfail " + std::to_string(m.xfail.transfer_id) + " " + std::to_string(m.xfail.reason));
                    break;
                case MSG_XABORT:
                    out.push_back("xabort " + std::to_string(m.xabort.transfer_id) + " " +
                                  std::to_string(m.xabort.reason));
                    break;
                // Other codes stay in the result, so an unexpected message breaks the exact
                // comparisons instead of passing unseen.
                default: out.push_back("code " + std::to_string(r.code)); break;
            }
        }
        server->received.clear();
        return out;
    }

    void xbeg(uint16_t id, int32_t size, const char* name) {
        MsgXBeg m{};
        m.transfer_id = id;
        m.size = size;
        std::strcpy(m.file, name);
        deliver(MSG_XBEG, m);
    }
    void xdata(uint16_t id, const uint8_t* bytes, size_t n) {
        // Static, so bytes past n remain from earlier calls; chunk.size tells how many count. n
        // must fit both the chunk and 16 bits.
        static MsgXData m;
        m.transfer_id = id;
        m.chunk.size = uint16_t(n);
        std::memcpy(m.chunk.bytes, bytes, n);
        deliver(MSG_XDATA, m);
    }
    void xreq(uint16_t id, uint8_t type, const char* name) {
        MsgXReq m{};
        m.transfer_id = id;
        m.type = type;
        std::strcpy(m.file, name);
        deliver(MSG_XREQ, m);
    }
    // Asks for a level and returns the id the client used.
    uint16_t ask(const char* name) {
        // The client picks the transfer id itself, so it has to be read from the request it sends.
        EXPECT_EQ(net_files_download_level_ref(client, level_ref_make(name, 0), nullptr), 0);
        settle();
        server->collect();
        EXPECT_FALSE(server->received.empty());
        // Takes the newest message as the request, so nothing else may be sent after it. With no
        // message the check above has already failed and 0 is returned.
        const uint16_t id = server->received.empty() ? 0 : server->received.back().message.xreq.transfer_id;
        // Keeps the request out of the next sent().
        server->received.clear();
        return id;
    }
    std::vector<std::string> files_under(const std::string& root) {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
        // Directory iteration has no fixed order; sorting makes the list comparable.
        std::sort(out.begin(), out.end());
        return out;
    }

    ScratchDir scratch_;
    std::string extdir_, offlinedir_;  // where the client keeps levels
};

// No transfer was requested, so id 5 matches nothing the client is waiting for.
TEST_F(HostileTransfers, UnsolicitedMessagesChangeNothing) {
    xbeg(5, 100, "lev");
    const uint8_t bytes[] = {1, 2, 3};
    xdata(5, bytes, sizeof bytes);
    MsgXFail fail{5, 3};
    deliver(MSG_XFAIL, fail);
    MsgXAbort abort{5, 4};
    deliver(MSG_XABORT, abort);
    EXPECT_TRUE(net_is_connected(client));
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(saw("error: Failed to receive data"));
    EXPECT_TRUE(files_under(dir()).empty());
}

TEST_F(HostileTransfers, SizesBeyondTheLimitOrTheAnnouncementAreAborted) {
    const uint16_t huge = ask("big");
    // One byte more than 4 * 1024 * 1024. The announcement alone brings the abort, before any data
    // is sent.
    xbeg(huge, 4194305, "big");
    EXPECT_EQ(sent(), (std::vector<std::string>{"xabort " + std::to_string(huge) + " 4"}));

    const uint16_t id = ask("over");
    xbeg(id, 10, "over");
    const uint8_t chunk[20] = {};
    xdata(id, chunk, 6);
    // The first chunk leaves 6 of 10 bytes received; this one would make 12, so a single abort
    // answers both.
    xdata(id, chunk, 6);
    EXPECT_EQ(sent(), (std::vector<std::string>{"xabort " + std::to_string(id) + " 4"}));
    EXPECT_TRUE(net_is_connected(client));
    EXPECT_TRUE(files_under(dir()).empty());
}

// A good level under a name that leaves the folder is refused and reported;
// nothing is written anywhere.
TEST_F(HostileTransfers, NamesThatLeaveTheFolderAreNeverWritten) {
    const Bytes level = fixture_bytes(Fixture::tiny);
    // The request is always for "good"; the name under test comes only in the server's
    // announcement. "x.lev" has no separator and is refused as well.
    for (const char* name : {"../evil", "..", "/tmp/evil", "a/b", "a\\b", "x.lev"}) {
        SCOPED_TRACE(name);
        lines().clear();
        const uint16_t id = ask("good");
        xbeg(id, int32_t(level.size()), name);
        xdata(id, level.data(), level.size());
        EXPECT_TRUE(saw(std::string("error: Refused a level with a bad name from the server: \"") + name + "\""));
    }
    EXPECT_TRUE(files_under(dir()).empty());
    // From lev, "../evil" would end up here.
    EXPECT_FALSE(fs::exists(dir() + "/evil.lev"));

    // The same level under a good name is saved.
    const uint16_t id = ask("good");
    xbeg(id, int32_t(level.size()), "good");
    xdata(id, level.data(), level.size());
    // The same bytes are accepted here, so the refusals above came from the name alone. The client
    // adds the extension.
    EXPECT_EQ(files_under(dir()), (std::vector<std::string>{"lev/good.lev"}));
    EXPECT_TRUE(net_is_connected(client));
}

TEST_F(HostileTransfers, UploadRequests) {
    const Bytes level = fixture_bytes(Fixture::tiny);
    {
        std::FILE* f = std::fopen((dir() + "/lev/mine.lev").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(level.data(), 1, level.size(), f);
        // Closing flushes the level to disk before the client is asked for it.
        std::fclose(f);
    }
    struct Case {
        uint8_t type;
        const char* name;
        std::vector<std::string> answer;
    };
    // Types 7 and 4 get reason 2 although mine.lev exists, while types 2 and 3 with a name that
    // can't be served get reason 3. The last case sends the whole level as one chunk after its
    // size.
    const Case cases[] = {
        {2, "nosuch", {"xfail 9 3"}},
        {2, "../../etc/passwd", {"xfail 9 3"}},
        {3, "/etc/passwd", {"xfail 9 3"}},
        {2, "", {"xfail 9 3"}},
        {7, "mine", {"xfail 9 2"}},
        {4, "mine", {"xfail 9 2"}},
        {2, "mine", {"xbeg 9 " + std::to_string(level.size()), "xdata 9 " + std::to_string(level.size())}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The id is 9 in each pass: a refused request leaves it free, as the final upload shows.
        xreq(9, c.type, c.name);
        settle();
        EXPECT_EQ(sent(), c.answer);
    }
    EXPECT_TRUE(net_is_connected(client));
}

}  // namespace
