// The battle and download commands in a console, against a scripted server:
// their usage texts and refusals, the confirmations of stop, abort and
// abortq, and what each sends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/cmd_config.h"
#include "console/config.h"
#include "net/net_battle.h"
#include "net/net_files.h"
#include "net/online_client.h"
#include "net_peer.h"
#include "sim/game.h"

namespace {

using namespace net_test;

// A question the console put to the player, with the command behind its first choice, or an empty
// text when that choice has none.
struct Asked {
    std::string question;
    std::string yes;
};
// Static storage, since the console hooks are lambdas without captures and cannot reach the
// fixture. The list outlives a test, so SetUp empties it; the same goes for prompts.
std::vector<Asked>& asked() {
    static std::vector<Asked> a;
    return a;
}
std::vector<std::string>& prompts() {
    static std::vector<std::string> p;
    return p;
}

// Stands in for the console's own error output and puts the text among the captured lines. The
// prefix marks the path it came by, so a message that itself starts with "usage:" shows up as
// "usage: usage: ...".
void command_error(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    lines().push_back(std::string("usage: ") + text);
}

// Handed to console_create, which takes a single function: the headless commands come first, then
// the download and battle commands under test.
ErrorCode register_commands(Csys* cs) {
    TRY(console_register_headless_commands(cs));
    TRY(net_files_register_commands(online_client_of(cs), cs));
    return net_battle_register_commands(cs);
}

class BattleCommands : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        console_ = std::make_unique<Console>();
        console_->hooks.ask_choice = [](void*, const char* question, const ChoiceOption* options, int count, int) {
            asked().push_back({question, count > 0 && options[0].command ? options[0].command : ""});
        };
        console_->hooks.ask_text = [](void*, const char* prompt, const char*, const char* command, int, const char*, bool) {
            prompts().push_back(std::string(prompt) + " -> " + command);
        };
        // Set before console_create, because register_commands asks for the console's client while
        // it runs.
        console_->online = client;
        ASSERT_EQ(console_create(console_.get(), register_commands), 0);
        console_->csys.error = command_error;
        asked().clear();
        prompts().clear();
    }
    void TearDown() override {
        // The console goes first, as it still points at the client that ClientTest::TearDown takes
        // down.
        console_destroy(console_.get());
        ClientTest::TearDown();
    }
    // Clears the captured lines so that a check sees this command's output alone, then steps the
    // client so that queued messages reach the server. Questions and prompts are not cleared and
    // add up over several runs.
    void run(const char* line) {
        lines().clear();
        csys_execute(&console_->csys, line, false, CSYS_SOURCE_NORMAL);
        settle();
    }
    // The messages the client sent since the last call, as text.
    std::vector<std::string> sent() {
        server->collect();
        std::vector<std::string> out;
        for (const Received& r : server->received) {
            const NetMessage& m = r.message;
            // The code tells which member of the message to read.
            if (r.code == MSG_CSET) {
                out.push_back("cset " + std::to_string(m.cset.kind) + " " + std::to_string(m.cset.value));
            } else if (r.code == MSG_CBTL) {
                out.push_back(std::string("cbtl ") + m.cbtl.level + " " + std::to_string(m.cbtl.type) + " " +
                              std::to_string(m.cbtl.minutes) + " " + std::to_string(m.cbtl.flags));
            } else if (r.code == MSG_XREQ) {
                out.push_back("xreq " + std::to_string(m.xreq.type) + " " + std::to_string(m.xreq.key) + " " +
                              m.xreq.file);
            } else {
                // Any other message is listed by its code, so an unexpected one breaks the
                // comparison instead of passing unnoticed.
                out.push_back("code " + std::to_string(r.code));
            }
        }
        server->received.clear();
        return out;
    }
    std::unique_ptr<Console> console_;
};

TEST_F(BattleCommands, UsageAndRefusalsSendNothing) {
    struct Case {
        const char* line;
        const char* said;  // null: nothing
    };
    // Run before connect(), so the refusals for a missing connection can be seen. A malformed
    // command gets its usage text even then: the arguments of "start 5 x" are checked before the
    // connection.
    const Case offline[] = {
        {"start", "usage: usage: start duration [flags]"},
        {"start 1 2 3", "usage: usage: start duration [flags]"},
        {"start 5 x", "usage: Invalid battle flag: 'x'"},
        {"start 5", "error: Need to be connected to start battle"},
        // Offline, the battle menu's entries say what is missing.
        {"stop y", "error: Not connected: Online in the main menu connects to a server"},
        {"stop", "error: Not connected: Online in the main menu connects to a server"},
        {"dlrec", "usage: usage: dlrec id"},
        {"dlrec abc", "usage: usage: dlrec id"},
        {"dlmerge 1", "usage: usage: dlmerge id1 id2"},
        {"dllev a b", "usage: usage: dllev [name]"},
        {"dlrec 5", "error: Need to be connected to download replays"},
        {"dllev hill", "error: Need to be connected to download levels"},
        {"battle", "error: Not connected: Online in the main menu connects to a server"},
        {"dlwinrec", "error: Not connected: Online in the main menu connects to a server"},
    };
    for (const Case& c : offline) {
        SCOPED_TRACE(c.line);
        run(c.line);
        // Compares the whole output, so an extra line fails as well.
        EXPECT_EQ(lines(), c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
    }
    connect();
    // Drops the login and settings that connect() waited for; sent() would list them otherwise.
    server->received.clear();
    run("start 5 x");
    run("stop n");
    run("battle");  // no battle runs
    EXPECT_TRUE(sent().empty());
}

TEST_F(BattleCommands, ConfirmationsThenTheBattleControls) {
    connect();
    server->received.clear();
    // Without an argument these commands only ask, and dllev prompts for a name. The command
    // behind the first choice is the same one with "y" added, which is run directly further down.
    run("stop");
    run("abort");
    run("abortq");
    run("dllev");
    ASSERT_EQ(asked().size(), 3u);
    EXPECT_EQ(asked()[0].question, "Stop current battle?");
    EXPECT_EQ(asked()[0].yes, "stop y");
    EXPECT_EQ(asked()[1].question, "Abort current battle?");
    EXPECT_EQ(asked()[1].yes, "abort y");
    EXPECT_EQ(asked()[2].question, "Abort queued battle?");
    EXPECT_EQ(asked()[2].yes, "abortq y");
    EXPECT_EQ(prompts(), (std::vector<std::string>{"Download level: -> dllev \"%s\""}));
    // Nothing may reach the server before the answer.
    EXPECT_TRUE(sent().empty());

    run("stop y");
    run("abort yes");
    run("abortq y");
    run("start 300 sa");
    run("dlrec 12345678901");
    run("dllev hill");
    run("dlmerge 3 4");
    // Stop, abort and abortq differ only in the value, 0, 1 and 2. The start carries an empty
    // level name, hence the two spaces, and its 300 arrives as 44, which is 300 - 256. The replay
    // id 12345678901 needs more than 32 bits and must arrive whole. dlmerge sends one request per
    // id, and requests by id end in a space because their file name is empty.
    EXPECT_EQ(sent(), (std::vector<std::string>{"cset 7 0", "cset 7 1", "cset 7 2", "cbtl  2 44 1",
                                                "xreq 4 12345678901 ", "xreq 0 0 hill", "xreq 4 3 ", "xreq 4 4 "}));
}

}  // namespace
