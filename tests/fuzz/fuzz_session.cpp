// The online client's handlers of decoded server messages: arbitrary bytes,
// framed and decoded as the client receives them, each message handed to
// the handler the connection would call (players, spying, times, chat,
// battles, transfers and the reassembly of downloads). The client is set up
// once, as the program sets it up; every input starts from a cleared
// session and runs in a scratch folder of its own (downloads write files),
// leaving libFuzzer's own folder for its corpus and findings.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console_out.h"
#include "console/cvar_table.h"
#include "net/net.h"
#include "net/online_client.h"
#include "net/proto/frame.h"
#include "net/session.h"
#include "sim/game.h"

namespace {

void discard_line(void*, const char*, bool) {}
const ConsoleOutput kQuiet = {nullptr, discard_line, discard_line};

struct Client {
    OnlineClient* online = new OnlineClient{};  // lives to the end of the process
    CvarValues cv{};
    NetBuffers in{};
    char scratch[64] = {};
    int home = -1;  // the folder libFuzzer runs in
    Client() {
        // In memory where there is such a folder: saves sync to disk, which
        // would make every input that writes a file take milliseconds.
        std::snprintf(scratch, sizeof scratch, "%s/vurix_fuzz_session_XXXXXX",
                      access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        if (!mkdtemp(scratch)) std::abort();
        home = open(".", O_RDONLY | O_DIRECTORY);
        if (home < 0 || chdir(scratch) != 0) std::abort();
        console_output_set(&kQuiet);
        std::strcpy(cv.name, "bob");
        cv.showothers = 1;
        net_set_cvars(online, &cv);
        static GameSettings settings;
        if (game_init(&online->game, &settings) > 0) std::abort();
        if (online_lists_init(online) > 0 || net_init(online) > 0) std::abort();
        if (netbuf_init(&in, NET_TO_SERVER) > 0) std::abort();
        if (fchdir(home) != 0) std::abort();
    }
    ~Client() { std::filesystem::remove_all(scratch); }
};

// Runs the rest of one input in the scratch folder.
struct InScratch {
    explicit InScratch(const Client& c) : home(c.home) {
        if (chdir(c.scratch) != 0) std::abort();
    }
    ~InScratch() {
        if (fchdir(home) != 0) std::abort();
    }
    int home;
};

Client& client() {
    static Client c;
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Client& c = client();
    InScratch in_scratch(c);
    session_clear(c.online);
    netbuf_reset(&c.in);
    size_t at = 0;
    while (at < size) {
        const size_t n = netbuf_push(&c.in, data + at, size - at);
        if (n == 0) break;  // one unfinished frame fills the buffer: the server is dropped
        at += n;
        uint8_t code;
        NetMessage m;
        ErrorCode r;
        while ((r = netbuf_take(&c.in, &code, &m)) == ERR_OK) {
            if (!net_handle_message(c.online, code, m)) return 0;  // no handler: a protocol error ends it
        }
        if (r > 0) return 0;
    }
    return 0;
}
