// What the player reads when a connection cannot be made: each stage and
// system code in the words of the notification.
#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>
#include <string>

#include "net/connect_failure.h"

namespace {

// Feeds a table of hosts, stages and codes through connect_failure_text, with the port fixed at
// 4000, and compares each whole sentence. The stage decides how a code is read: lookup cases carry
// EAI_ results, connect cases carry errno values, and the time-out case carries 0. ETIMEDOUT from
// a connect must read the same as the time-out stage. Two rows hold the system's own wording, such
// as "Network is unreachable", so they depend on the C library's error texts.
TEST(ConnectFailure, EachCauseIsSaidInTheNotification) {
    const struct {
        const char* host;
        ConnectStage stage;
        int code;
        const char* text;
    } cases[] = {
        {"localhost", CONNECT_STAGE_CONNECT, ECONNREFUSED, "Connection failed: no server at localhost:4000"},
        {"games.example.org", CONNECT_STAGE_LOOKUP, EAI_NONAME, "Connection failed: games.example.org: name not known"},
        {"games.example.org", CONNECT_STAGE_LOOKUP, EAI_FAIL, "Connection failed: games.example.org: name not known"},
        {"games.example.org", CONNECT_STAGE_LOOKUP, EAI_AGAIN,
         "Connection failed: games.example.org: the name server did not answer"},
        {"", CONNECT_STAGE_LOOKUP, 0, "Connection failed: no server named (the host setting is empty)"},
        {"10.1.2.3", CONNECT_STAGE_TIMEOUT, 0, "Connection failed: 10.1.2.3:4000 timed out"},
        {"10.1.2.3", CONNECT_STAGE_CONNECT, ETIMEDOUT, "Connection failed: 10.1.2.3:4000 timed out"},
        {"10.1.2.3", CONNECT_STAGE_CONNECT, ENETUNREACH,
         "Connection failed: 10.1.2.3:4000 cannot be reached (Network is unreachable)"},
        {"10.1.2.3", CONNECT_STAGE_CONNECT, EACCES, "Connection failed: 10.1.2.3:4000: Permission denied"},
        {"10.1.2.3", CONNECT_STAGE_CONNECT, 0, "Connection failed: 10.1.2.3:4000: unknown error"},
    };
    for (const auto& c : cases) {
        char text[CONNECT_FAILURE_TEXT_SIZE];
        connect_failure_text(text, sizeof text, c.host, 4000, c.stage, c.code);
        // Wrapping the buffer in a std::string makes this compare characters instead of two
        // addresses.
        EXPECT_EQ(std::string(text), c.text) << c.host << " " << c.stage << " " << c.code;
    }
}

}  // namespace
