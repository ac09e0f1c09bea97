// The server's handling of a client's byte stream: frames reassembled from
// arbitrary splits, decoded, and handled by the online world, for a client
// that has logged in (the first message) and one that has not. Whatever the
// bytes, the server must neither crash nor read out of bounds, and its send
// queue stays bounded.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/strings.h"
#include "server/password.h"
#include "server/store.h"
#include "server/user_cmd.h"
#include "net/proto/login_hash.h"
#include "server/messages.h"
#include "server/world.h"

namespace {

struct Fixture {
    Store store;
    World world;
    std::string dir;
    MsgCLogin login{};
    Fixture() {
        if (password_start() > 0) std::abort();
        char templ[] = "/tmp/vurix_fuzz_server_XXXXXX";
        dir = mkdtemp(templ) ? templ : "/tmp";
        if (store_open_sqlite(&store, ":memory:") > 0) std::abort();
        StoreUser u;
        copy_bounded(u.name, "fuzz");
        login_prehash(login.pwdhash, "pw");
        if (password_hash(u.password, sizeof u.password, login.pwdhash, PasswordCost::Minimum) > 0) std::abort();
        if (store.ops->user_add(store.db, &u) > 0) std::abort();
        copy_bounded(login.user, "fuzz");
        login.version = 2;
        ServerOptions options;
        options.data_dir = dir;
        options.password_cost = PasswordCost::Minimum;
        options.open_registration = true;
        if (world_start(&world, options, &store) > 0) std::abort();
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    if (size < 1) return 0;
    World* w = &f.world;
    w->now_ms += 1000;
    Client* c = world_add_client(w, -1, "fuzz");
    if (!c) return 0;
    // The first byte: bit 0 logs the client in first; the rest sets the
    // size of the pieces the stream arrives in.
    uint8_t control = data[0];
    if (control & 1) {
        NetMessage m;
        std::memcpy(&m.clogin, &f.login, sizeof f.login);
        world_receive(w, c, MSG_CLOGIN, m);
    }
    size_t piece = 1 + (control >> 1) * 64;
    for (size_t at = 1; at < size && !c->dead;) {
        size_t n = std::min(piece, size - at);
        size_t took = netbuf_push(&c->buf, data + at, n);
        at += took;
        world_take_frames(w, c);
        if (took == 0) break;  // one frame larger than the buffer
        if (client_pending(*c) > CLIENT_SEND_LIMIT) std::abort();
    }
    world_tick(w);
    world_client_gone(w, c);
    netbuf_free(&c->buf);
    w->clients.clear();
    w->dirty.clear();
    w->later.clear();
    return 0;
}
