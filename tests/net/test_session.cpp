// The online session against a scripted server: login and its prompts, the
// routing of chat and notices, the time tables, the order rules of the local
// events, the spy list and its cursor, and live spying of another player's
// run (from its start and joined in the middle from a snapshot) compared
// state by state with the rider's own simulation.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "base/message_log.h"
#include "base/ui_queue.h"
#include "console/cmd_config.h"
#include "console/config.h"
#include "net/proto/login_hash.h"
#include "net/net_commands.h"
#include "net/session.h"
#include "net_peer.h"
#include "replay_test_util.h"
#include "sim/dstate.h"
#include "sim/game.h"
#include "sim/game_eev.h"
#include "sim/input_block.h"

namespace {

using namespace net_test;

// Drives the online client against a scripted server in the same process. Commands runs console
// lines and checks prompts, settings and what reaches the server; Session delivers server messages
// and checks the log, the tables and the spy list; Spying simulates a run locally, feeds it to the
// client as another player's and compares the states. Outgoing traffic has to be settled and then
// collected before the server's received list is read, and that list is often cleared first to
// drop the login.
MsgSChat chat(const char* channel, const char* sender, const char* text) {
    MsgSChat m{};
    std::strcpy(m.channel, channel);
    std::strcpy(m.sender, sender);
    std::strcpy(m.text, text);
    return m;
}

TimeRecord time_record(int32_t kuski, int32_t time, int64_t replay = 0, uint8_t type = 0) {
    TimeRecord t{};
    // The type picks the table a delivered time goes to: 0 best, 1 personal, 2 finished, 3 battle.
    t.type = type;
    t.kuski_id = kuski;
    t.time = time;
    t.replay_id = replay;
    std::snprintf(t.name, sizeof t.name, "k%d", kuski);
    return t;
}

TEST(LoginPrehash, SaltThenPasswordCutTo73) {
    char hash[LOGIN_HASH_TEXT];
    login_prehash(hash, "secret");
    // The digests are fixed text, so a change to the salt, the cut or the upper-case hex form
    // shows up here.
    EXPECT_STREQ(hash, "9ADF4F56630DF5C3B825423D10114BD1823A29115AFF7B7919D9FE84B442EEEF");
    // An 80-character password: only the first 65 characters follow the salt.
    login_prehash(hash, std::string(80, 'p').c_str());
    EXPECT_STREQ(hash, "FC4DEC7AC3B9523BAD8F93A780B445271256506E585A904D255E8BD85CE6068E");
    // A third argument replaces the default salt, so the same password gives another hash.
    login_prehash(hash, "secret", "NaCl");
    EXPECT_STREQ(hash, "1AE64EA46F1B1656B372CB1FC25E17402040909E093A7640A11F2039B073A3D5");
}

// ---- commands, with a console of their own

struct Prompt {
    // Kept as copies, because the hook only lends its C strings for the call. The command is a
    // template whose %s takes the answer.
    std::string prompt, command;
    int max_length = 0;
    std::string default_text;
};

ErrorCode register_net(Csys* cs) {
    // TRY returns on the first error, so the network commands are only added once the headless
    // ones are in.
    TRY(console_register_headless_commands(cs));
    return net_register_commands(cs);
}

class Commands : public ClientTest {
protected:
    std::unique_ptr<Console> console = std::make_unique<Console>();
    std::vector<Prompt> prompts;

    void SetUp() override {
        ClientTest::SetUp();
        // The hooks are plain function pointers without captures, so the fixture reaches the
        // lambda below through user.
        console->hooks.user = this;
        console->hooks.ask_text = [](void* self, const char* prompt, const char* default_text, const char* command,
                                     int max_length, const char*, bool) {
            static_cast<Commands*>(self)->prompts.push_back({prompt, command, max_length, default_text});
        };
        // Static, so the pointers handed out here stay valid from one test to the next; the copy
        // of the pending hooks is made once, by the first test.
        static CvarHooks hooks = *cvar_hooks_pending();
        net_set_cvar_hooks(&hooks);
        console->hooks.cvar_hooks = &hooks;
        console->online = client;
        // The hooks and the client are in place before the console is created, so commands and
        // settings find them from the start.
        ASSERT_EQ(console_create(console.get(), register_net), ERR_OK);
        std::strcpy(console->cvars.host, "127.0.0.1");
        console->cvars.port = server->port;
        net_set_cvars(client, &console->cvars);
        // Drops what the set-up printed, so that a test sees only its own lines.
        lines().clear();
    }
    void TearDown() override {
        // The settings live inside the console, so the client lets go of them before the console
        // is destroyed.
        net_set_cvars(client, nullptr);
        console_destroy(console.get());
        ClientTest::TearDown();
    }
    void run(const char* line) { csys_execute(&console->csys, line, true, CSYS_SOURCE_NORMAL); }
    CvarValues& values() { return console->cvars; }
};

TEST_F(Commands, LoginPromptsStoresTheHashAndConnects) {
    run("login");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].prompt, "Enter username:");
    EXPECT_EQ(prompts[0].command, "login \"%s\"");
    EXPECT_EQ(prompts[0].max_length, 20);
    // A name the template could misread is quoted for the tokeniser and the
    // prompt's formatting alike.
    run("login \"b\\\"o%b\"");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].prompt, "Enter password:");
    // The parsed name is b"o%b. In the template its quote is escaped again for the tokeniser and
    // its percent sign doubled for the formatting, which leaves %s as the only place to fill.
    EXPECT_EQ(prompts[1].command, "login \"b\\\"o%%b\" \"%s\"");
    EXPECT_EQ(prompts[1].max_length, 65);

    run("login a b c");
    EXPECT_TRUE(saw("error: login (<user>) (<pwd>)"));

    run("login a-name-longer-than-nineteen secret");
    // Cut to 19 characters, the last of them the hyphen after "than".
    EXPECT_STREQ(values().name, "a-name-longer-than-");
    EXPECT_STREQ(values().pwdhash, "9ADF4F56630DF5C3B825423D10114BD1823A29115AFF7B7919D9FE84B442EEEF");
    EXPECT_EQ(net_state(client), NET_STATE_CONNECTING) << "login runs connect";
    ASSERT_TRUE(server->accept_client(client));
    // The login only goes out once the connection is accepted, so both ends are pumped until the
    // first message is in.
    ASSERT_TRUE(run_until(client, [&] {
        server->collect();
        return !server->received.empty();
    }));
    // The server gets the stored hash, never the typed password, and the name as it was cut.
    EXPECT_STREQ(server->received[0].message.clogin.pwdhash, values().pwdhash);
    EXPECT_STREQ(server->received[0].message.clogin.user, "a-name-longer-than-");
}

TEST_F(Commands, OnlineAsksForServerNameAndPasswordFromWhatWasTypedLast) {
    const std::string server_text = "127.0.0.1:" + std::to_string(server->port);
    run("online");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].prompt, "Server (host:port):");
    // The default answer is put together from the current host and port, which SetUp pointed at
    // the scripted server.
    EXPECT_EQ(prompts[0].default_text, server_text);
    EXPECT_EQ(prompts[0].command, "online \"%s\"");
    // A server the settings refuse says why and asks nothing more.
    run("online \"localhost:99\"");
    EXPECT_TRUE(saw("error: value for \"port\" must be in range [1024,49151]"));
    // Still one prompt: a refused port stops the command before it asks for a name.
    EXPECT_EQ(prompts.size(), 1u);
    // An IPv6 address in brackets with its port.
    run("online \"[::1]:4100\"");
    // The host is stored without its brackets, while the next prompt's command keeps them so that
    // it can be parsed again.
    EXPECT_STREQ(values().host, "::1");
    EXPECT_EQ(values().port, 4100);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].prompt, "Your name on the server:");
    EXPECT_EQ(prompts[1].command, "online \"[::1]:4100\" \"%s\"");
    // The name, then the password prompt, then login.
    run(("online " + server_text + " bob").c_str());
    // Each step's command carries the earlier answers along, so running "online" again with one
    // more argument continues the dialogue.
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[2].prompt, "Password:");
    EXPECT_EQ(prompts[2].command, "online \"" + server_text + "\" \"bob\" \"%s\"");
    run(("online " + server_text + " bob secret").c_str());
    EXPECT_STREQ(values().host, "127.0.0.1");
    EXPECT_STREQ(values().name, "bob");
    EXPECT_NE(values().pwdhash[0], 0);
    EXPECT_EQ(net_state(client), NET_STATE_CONNECTING) << "the last step logs in";
    // Remembered: the name asked for again comes with its last value, and a
    // name whose hash is kept connects without the password.
    net_disconnect(client);
    // Disconnected first, so that the connecting state checked at the end can only come from the
    // new command.
    run("online \"127.0.0.1\"");
    EXPECT_EQ(prompts.back().default_text, "bob");
    const size_t asked = prompts.size();
    run(("online " + server_text + " bob").c_str());
    // No prompt was added: bob's hash is still there, so name and server are enough.
    EXPECT_EQ(prompts.size(), asked);
    EXPECT_EQ(net_state(client), NET_STATE_CONNECTING);
}

TEST_F(Commands, FailedLoginAsksAgainForWhatWasWrong) {
    // Written straight into the settings so that connect finds both a name and a hash and has
    // nothing to ask.
    std::strcpy(values().name, "bob");
    std::strcpy(values().pwdhash, "ABCD");
    connect();
    deliver(MSG_SCHAT, chat("server", "srv", "Login failed: incorrect password"));
    EXPECT_TRUE(saw("error: [server] Login failed: incorrect password"));
    EXPECT_STREQ(values().name, "bob");
    // A wrong password forgets only the hash. The name stays, so the next connect asks for the
    // password alone, with bob already in the command.
    EXPECT_STREQ(values().pwdhash, "");
    run("connect");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].command, "login \"bob\" \"%s\"");

    deliver(MSG_SCHAT, chat("server", "srv", "Login failed: user doesn't exist"));
    // An unknown user forgets the name as well, which takes the next connect back to the first
    // prompt.
    EXPECT_STREQ(values().name, "");
    run("connect");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].prompt, "Enter username:");
}

TEST_F(Commands, ChatCommandsNeedAConnection) {
    run("say hello");
    run("rcon kick");
    EXPECT_TRUE(saw("error: Need to be connected to use chat"));
    EXPECT_TRUE(saw("error: Need to be connected to send rcon commands"));
    run("say");
    EXPECT_TRUE(saw("error: usage: say msg [chan]"));
    run("recpublic 1");
    EXPECT_TRUE(saw("error: usage: recpublic id public"));

    connect();
    // Clears away the login messages, so the codes below are those of the commands alone.
    server->received.clear();
    run("say \"hi all\"");
    run("say yo #team");
    run("rcon kick");
    // The state is taken modulo 3: 4 leaves 1, which goes out as kind 9 with the replay id as
    // value. -1 % 3 is -1 in C++, so the next line has no state to send.
    run("recpublic 42 4");
    run("recpublic 43 -1");  // a negative remainder sends nothing
    settle();
    server->collect();
    // Three chats and one setting for five commands. Rcon travels as a chat on a channel of its
    // own, and 43 is absent.
    ASSERT_EQ(server->codes(), (std::vector<uint8_t>{MSG_CCHAT, MSG_CCHAT, MSG_CCHAT, MSG_CSET}));
    EXPECT_STREQ(server->received[0].message.cchat.channel, "#main");
    EXPECT_STREQ(server->received[0].message.cchat.text, "hi all");
    EXPECT_STREQ(server->received[1].message.cchat.channel, "#team");
    EXPECT_STREQ(server->received[2].message.cchat.channel, "rcon");
    EXPECT_EQ(server->received[3].message.cset.kind, 9);
    EXPECT_EQ(server->received[3].message.cset.value, 42);
}

TEST_F(Commands, OnlineSettingsNotifyAndSendWhileConnected) {
    run("hidden 1");  // offline: nothing
    EXPECT_TRUE(lines().empty());
    connect();
    // The login is message 0 and the hidden setting follows it, so a value chosen offline reaches
    // the server after all.
    EXPECT_EQ(server->received[1].message.cset.kind, 1) << "the login carries the current setting";
    struct Case {
        const char* line;
        const char* shown;
        int kind;  // -1: nothing sent
    };
    // The hidden values are sent as they are, the pubrecs values 0, 1 and 2 become kinds 4, 3 and
    // 5, and showothers only changes what this client shows.
    const Case cases[] = {
        {"hidden 2", "You are HIDDEN from everyone", 2},
        {"hidden 0", "You are VISIBLE to everyone", 0},
        {"pubrecs 0", "New replays are NOT PUBLIC", 4},
        {"pubrecs 1", "New replays are PUBLIC", 3},
        {"pubrecs 2", "New replays are public to kuskis that can see you", 5},
        {"showothers 0", "Other players are HIDDEN", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        lines().clear();
        server->received.clear();
        run(c.line);
        EXPECT_TRUE(saw(c.shown));
        // Needed for the case that sends nothing too: without settling, a message still on its way
        // would look like none.
        settle();
        server->collect();
        if (c.kind < 0) {
            EXPECT_TRUE(server->received.empty());
        } else {
            ASSERT_EQ(server->codes(), std::vector<uint8_t>{MSG_CSET});
            EXPECT_EQ(server->received[0].message.cset.kind, c.kind);
        }
    }
}

// ---- routing and tables, with the scripted server

class Session : public ClientTest {};

TEST_F(Session, ChatAndNoticesGoWhereTheirChannelSays) {
    connect();
    // The queue has to be running before the chat arrives, or the log-line message looked for at
    // the end would not be there.
    ASSERT_LE(ui_input_start(), 0);
    struct Case {
        MsgSChat message;
        const char* line;  // null: the chat log
    };
    // On the server and rcon channels the sender decides: "srv" makes the line an error, "out" a
    // plain notice. #main goes to the log, and another channel is printed with its name and
    // sender.
    const Case cases[] = {
        {chat("#main", "ann", "hello"), nullptr},
        {chat("server", "out", "welcome"), "[server] welcome"},
        {chat("server", "srv", "no such level"), "error: [server] no such level"},
        {chat("rcon", "out", "done"), "[rcon] done"},
        {chat("rcon", "srv", "denied"), "error: [rcon] denied"},
        {chat("#team", "ben", "hey"), "[#team] <ben> hey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.channel);
        lines().clear();
        deliver(MSG_SCHAT, c.message);
        if (c.line) {
            EXPECT_EQ(lines(), std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(lines().empty());
        }
    }
    // Of the six messages only the one on #main may reach the log.
    ASSERT_EQ(message_log_count(client->session.chat), 1);
    EXPECT_STREQ(message_log_at(client->session.chat, 0)->sender, "ann");
    EXPECT_STREQ(message_log_at(client->session.chat, 0)->text, "hello");
    // The chat panel hears of the line: a log-line message for the window
    // and panel that show the chat log.
    bool told = false;
    UiMessage m;
    // Runs on after the hit, so that the queue is empty when it is stopped.
    while (ui_input_pop(&m)) {
        if (m.kind == UI_IN_LOG_LINE && m.panel == MESSAGE_LOG_CHAT) {
            EXPECT_EQ(m.window, MESSAGE_LOG_WINDOW);
            told = true;
        }
        ui_message_discard(m);
    }
    ui_input_stop();
    EXPECT_TRUE(told);
}

TEST(TimeTables, SortedOnePerKuskiAndCapped) {
    TimeTable best{};
    best.one_per_kuski = true;
    time_table_add(&best, time_record(1, 500));
    time_table_add(&best, time_record(2, 300));
    time_table_add(&best, time_record(3, 400));
    // A newer time of kuski 2 replaces the old one even when slower.
    time_table_add(&best, time_record(2, 450));
    // Kuski 2 moved from 300 to 450, which leaves 400, 450, 500 for kuskis 3, 2, 1.
    ASSERT_EQ(best.count, 3u);
    EXPECT_EQ(best.entries[0].kuski_id, 3);
    EXPECT_EQ(best.entries[1].kuski_id, 2);
    EXPECT_EQ(best.entries[1].time, 450);
    EXPECT_EQ(best.entries[2].kuski_id, 1);
    // Equal times keep arrival order.
    time_table_add(&best, time_record(4, 450));
    EXPECT_EQ(best.entries[2].kuski_id, 4);

    TimeTable personal{};
    // one_per_kuski is false from the zeroing, so a single kuski can fill the table, here with
    // 1000 to 1099.
    for (int i = 0; i < 100; ++i) time_table_add(&personal, time_record(9, 1000 + i));
    ASSERT_EQ(personal.count, 100u);
    time_table_add(&personal, time_record(9, 5000));  // slower than a full table: dropped
    EXPECT_EQ(personal.entries[99].time, 1099);
    time_table_add(&personal, time_record(9, 10));  // faster: in, the slowest out
    EXPECT_EQ(personal.count, 100u);
    EXPECT_EQ(personal.entries[0].time, 10);
    // The time of 10 moved the rest down one place, which pushed 1099 out and left 1098 last.
    EXPECT_EQ(personal.entries[99].time, 1098);

    FinishedTimes finished{};
    for (int i = 0; i < 105; ++i) finished_times_add(&finished, time_record(i, i));
    ASSERT_EQ(finished.count, 100u);
    // 105 times into 100 places: kuskis 0 to 4 were dropped, index 0 is the oldest one left, and
    // an index past the end gives null.
    EXPECT_EQ(finished_times_at(finished, 0)->kuski_id, 5) << "the oldest went first";
    EXPECT_EQ(finished_times_at(finished, 99)->kuski_id, 104);
    EXPECT_EQ(finished_times_at(finished, 100), nullptr);
}

TEST_F(Session, TimesNeedTheLevelConfirmed) {
    connect();
    deliver(MSG_STIME, time_record(1, 100, 7, 0));
    deliver(MSG_STIME, time_record(1, 100, 8, 1));
    EXPECT_EQ(client->session.best.count, 0u) << "best times wait for the server to confirm the level";
    EXPECT_EQ(client->session.personal.count, 0u);
    // Types 2 and 3, finished and battle, don't wait for the level to be confirmed.
    deliver(MSG_STIME, time_record(1, 100, 9, 2));
    deliver(MSG_STIME, time_record(1, 100, 10, 3));
    ASSERT_EQ(client->session.finished.count, 1u);
    EXPECT_NE(finished_times_at(client->session.finished, 0)->date, 0) << "stamped on arrival";
    EXPECT_EQ(client->session.battle.count, 1u);

    // Set by hand in place of the server's confirmation. From here on a personal time is taken,
    // under the own name instead of the "k1" it came with.
    client->session.level_confirmed = true;
    deliver(MSG_STIME, time_record(1, 100, 11, 1));
    ASSERT_EQ(client->session.personal.count, 1u);
    EXPECT_STREQ(client->session.personal.entries[0].name, "bob") << "personal times carry the own name";

    MsgSRecPub pub{};
    pub.replay_id = 11;
    pub.state = 2;
    client->session.personal.entries[0].flags = 0x06;
    deliver(MSG_SRECPUB, pub);
    // The state is replaced and the lower bits stay: 0x06 is state 1 with 0x02, and state 2 gives
    // (2 << 2) | 0x02 = 0x0A.
    EXPECT_EQ(client->session.personal.entries[0].flags, 0x0A);
}

// The local events go out in their order; one out of order is dropped.
TEST_F(Session, LocalEventsFollowTheOrderRules) {
    ASSERT_EQ(log_init(), 0);
    std::string logged;
    // The callback writes into a local string, so log_free below has to run before this test
    // returns.
    log_add_callback(LOG_ERROR, [](void* u, const char* t) { *static_cast<std::string*>(u) += t; }, &logged);
    connect();
    server->received.clear();
    // Builds one event of the given type. The flag is the battle flag of a begin or the end state
    // of an end and is ignored for the others. Pushing only queues the event; it is sent while
    // settling.
    auto push = [&](int32_t type, uint8_t flag = 0) {
        EevEvent e{};
        e.type = type;
        if (type == EEV_JOIN) std::strcpy(e.join.name, "QWQUU001");
        if (type == EEV_BEGIN) e.battle = flag;
        if (type == EEV_END) e.end_state = flag;
        if (type == EEV_INPUTS) {
            e.inputs.size = 3;
            e.inputs.bytes[0] = 0x81;
        }
        EXPECT_EQ(eev_push(&client->session.eev, e), ERR_OK);
    };
    push(EEV_INPUTS);  // before any run: dropped
    push(EEV_JOIN);
    push(EEV_BEGIN, 1);
    push(EEV_BEGIN);  // a second start: dropped, logged
    push(EEV_INPUTS);
    push(EEV_INPUTS);
    push(EEV_END, 2);
    push(EEV_END);  // dropped
    push(EEV_JOIN);
    settle();
    server->collect();
    log_free();
    // Nine events were pushed and six go out. Dropped are the inputs before a run, the second
    // begin and the second end; the begin that came too early did not disturb the run already
    // going.
    EXPECT_EQ(server->codes(),
              (std::vector<uint8_t>{MSG_CJOIN, MSG_CBEG, MSG_CINP, MSG_CINP, MSG_CFIN, MSG_CJOIN}));
    EXPECT_STREQ(server->received[0].message.cjoin.level, "QWQUU001");
    EXPECT_EQ(server->received[1].message.cbeg.flags, 1);
    EXPECT_EQ(server->received[2].message.cinp.block.size, 3);
    EXPECT_EQ(server->received[4].message.cfin.end_state, 2);
    EXPECT_NE(logged.find("_beg() seq, last = 1"), std::string::npos) << logged;
}

// The spy list keeps names in order; the cursor skips inactive users and
// follows the list as users come and go.
TEST_F(Session, SpyListAndCursor) {
    connect();
    // The ids don't follow the names, so the order checked below can only come from spy_list_add.
    for (auto [id, name] : {std::pair<uint16_t, const char*>{1, "dora"}, {2, "Ann"}, {3, "carl"}, {4, "ann"}})
        deliver(MSG_SUSER, user(id, name));
    ASSERT_EQ(session_user_count(client), 4u);
    for (uint16_t id : {1, 2, 3, 4}) spy_list_add(client, session_find_user(client, id));
    std::vector<std::string> names;
    for (size_t i = 0; i < session_spy_count(client); ++i) names.push_back(session_spy_at(client, i)->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "ann", "carl", "dora"}));

    // Active are positions 0 and 2 of Ann, ann, carl, dora. From no selection, going back passes
    // over dora to carl, then over ann to Ann, and then off the list to -1.
    session_find_user(client, 2)->sim.active = true;  // Ann
    session_find_user(client, 3)->sim.active = true;  // carl
    session_move_spy_cursor(client, -1);
    EXPECT_STREQ(session_spied_user(client)->name, "carl") << "spyprev from none takes the last active user";
    session_move_spy_cursor(client, -1);
    EXPECT_STREQ(session_spied_user(client)->name, "Ann");
    session_move_spy_cursor(client, -1);
    EXPECT_EQ(client->session.spy_cursor, -1);
    session_move_spy_cursor(client, 1);
    EXPECT_STREQ(session_spied_user(client)->name, "Ann");
    session_move_spy_cursor(client, 1);
    EXPECT_STREQ(session_spied_user(client)->name, "carl");

    deliver(MSG_SUSER, user(5, "bea"));
    // bea goes in between ann and carl, so carl moves from position 2 to 3 and the cursor with
    // him.
    spy_list_add(client, session_find_user(client, 5));  // before the cursor: it moves up
    EXPECT_STREQ(session_spied_user(client)->name, "carl");
    MsgSUserDel del{2};
    deliver(MSG_SUSERDEL, del);  // Ann leaves, before the cursor
    // With Ann gone carl is back at position 2, and the cursor has followed again.
    EXPECT_STREQ(session_spied_user(client)->name, "carl");
    del.user_id = 3;
    deliver(MSG_SUSERDEL, del);  // the spied user leaves
    EXPECT_EQ(client->session.spy_cursor, -1);
    EXPECT_EQ(session_user_count(client), 3u);
    // A move by 0 picks nobody: the cursor stays at none even though there are still names in the
    // list.
    session_move_spy_cursor(client, 0);
    EXPECT_EQ(session_spied_user(client), nullptr);
}

// ---- live spying with the game and a level

class Spying : public ClientTest {
protected:
    FrameClock clock;  // the frames' time, moved by the tests
    std::string dir;
    // inputs[k] leads from states[k] to states[k + 1].
    std::vector<InputFrame> inputs;
    std::vector<BikeState> states;  // states[k]: after k steps
    GameSettings settings;

    void SetUp() override {
        ClientTest::SetUp();
        ASSERT_EQ(game_init(&client->game, &settings), ERR_OK);
        dir = test_temp_path("net_spy");
        std::filesystem::create_directories(dir);
        // The folder is filled in after game_init but before the first level is loaded from it.
        std::snprintf(settings.level_dirs.extdir, sizeof settings.level_dirs.extdir, "%s", dir.c_str());
        ASSERT_EQ(custom_level_write(CustomLevel{-45, 0, {}}, (dir + "/spy.lev").c_str()), ERR_OK);
        ASSERT_EQ(game_load_level(client->game, level_ref_make("spy", 0), LEVEL_SOURCE_EXTERNAL, false), ERR_OK);

        // The rider's own run, simulated here step by step.
        inputs = varied_inputs(1300, 7);
        BikeState live;
        bike_init(&live, game_collision(client->game));
        // Index 0 is the state before any step, so that an index equals its frame number.
        states.assign(1, live);
        for (const InputFrame& in : inputs) {
            // A crash or a finish ends the list early, so there may be fewer states than inputs.
            if (bike_run_state(live) != RUN_RUNNING) break;
            bike_step(&live, game_collision(client->game), in, 0);
            states.push_back(live);
        }
        // Index 1024 must exist: the tests play four blocks of 256 inputs and compare the state
        // after the last.
        ASSERT_GT(states.size(), 1024u) << "the run must last for a few blocks";
        client->clock = &clock;
    }
    void TearDown() override {
        game_destroy(client->game);
        client->game = nullptr;
        std::filesystem::remove_all(dir);
        // The clock is a member of this fixture, so the client must not keep its address.
        client->clock = nullptr;
        ClientTest::TearDown();
    }

    void send_block(uint16_t id, size_t first) {
        MsgSInp m{};
        m.user_id = id;
        // A block is encoded against the input just before it; the first block of a run starts
        // from an empty one. first must lie within inputs, or the subtraction below would wrap
        // around.
        const InputFrame prev = first ? inputs[first - 1] : InputFrame{};
        const size_t n = std::min<size_t>(INPUT_BLOCK_FRAMES, inputs.size() - first);
        m.block.size = static_cast<uint16_t>(input_block_encode(prev, &inputs[first], n, m.block.bytes));
        server->send(MSG_SINP, m);
    }
    void send_join(uint16_t id) {
        MsgSJoin j{};
        j.user_id = id;
        // Name and identity are those of the level loaded here, so that the playback runs on the
        // same ground as the rider's simulation.
        std::strcpy(j.level, client->game->level_ref.name);
        j.identity = static_cast<int32_t>(client->game->level_ref.identity);
        server->send(MSG_SJOIN, j);
    }
    // Frames of 10 ms, two seconds after the events arrived, until the
    // playback has gone through what it was given.
    void play(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 100); ++i) {
            // The clock is fixed point with 32 fraction bits, so a hundredth of 1 << 32 is 10 ms.
            // It moves before the session does, which therefore sees the new time.
            clock.now = Fixed{clock.now.raw + (int64_t{1} << 32) / 100};
            session_after_steps(client, 0.01f);
        }
    }
    void expect_same_run(const NetUser& u) {
        const int64_t f = u.sim.state.frame;
        // At least one step must have been played, and the index is checked before it is used. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_GT(f, 0);
        ASSERT_LT(static_cast<size_t>(f), states.size());
        EXPECT_EQ(dstate_bytes(u.sim.state), dstate_bytes(states[static_cast<size_t>(f)])) << "frame " << f;
    }
};

TEST_F(Spying, SpiedRunMatchesTheRidersStates) {
    connect();
    // The order matters: the user has to be known before joining a level, the join comes before
    // the begin, and the begin before any inputs.
    deliver(MSG_SUSER, user(9, "rider"));
    send_join(9);
    MsgSBeg beg{};
    beg.user_id = 9;
    server->send(MSG_SBEG, beg);
    for (size_t first = 0; first < 1024; first += 256) send_block(9, first);
    settle();
    NetUser* rider = session_find_user(client, 9);
    ASSERT_NE(rider, nullptr);
    // Four blocks of 256 have arrived and none is played yet, since the clock has not moved.
    EXPECT_EQ(rider->buffered_frames, 1024u);
    clock.now = Fixed{clock.now.raw + (int64_t{3} << 32)};
    // 1024 steps of about 2 ms take some 2.05 seconds, so 3 seconds reach the end of what was
    // sent.
    play(3.0f);
    EXPECT_EQ(rider->sim.state.frame, 1024) << "every relayed input was played";
    expect_same_run(*rider);
    ASSERT_EQ(session_spy_count(client), 1u);
    EXPECT_EQ(rider->buffered_frames, 0u);
}

// A spectator who arrives mid-run starts from the server's snapshot and
// plays on from the inputs after it.
TEST_F(Spying, JoiningARunInProgressFromASnapshot) {
    connect();
    deliver(MSG_SUSER, user(9, "rider"));
    send_join(9);
    MsgSDState ds{};
    ds.user_id = 9;
    // The input that led to state 512. The block that follows is encoded against it, so with
    // another value its first inputs would be decoded wrongly.
    ds.prev_input = inputs[511].keys;
    ds.dstate.size = static_cast<uint16_t>(dstate_write(states[512], ds.dstate.bytes));
    server->send(MSG_SDSTATE, ds);
    // Inputs 512 to 1023, about one second of riding, carry the snapshot on to frame 1024.
    send_block(9, 512);
    send_block(9, 768);
    settle();
    clock.now = Fixed{clock.now.raw + (int64_t{3} << 32)};
    play(2.0f);
    NetUser* rider = session_find_user(client, 9);
    EXPECT_EQ(rider->sim.state.frame, 1024);
    expect_same_run(*rider);
}

// Events out of order, a run on another level and a damaged snapshot stop
// that player's playback and nothing else.
TEST_F(Spying, BadEventsStopOnlyThatPlayer) {
    connect();
    deliver(MSG_SUSER, user(9, "rider"));
    deliver(MSG_SUSER, user(10, "elsewhere"));
    send_join(9);
    // This player's events come in the right order; only the level differs from the one loaded
    // here.
    MsgSJoin other{};
    other.user_id = 10;
    std::strcpy(other.level, "QWQUU002");
    server->send(MSG_SJOIN, other);
    MsgSBeg beg{};
    beg.user_id = 10;
    server->send(MSG_SBEG, beg);
    send_block(10, 0);
    send_block(9, 0);  // inputs before a start: out of order
    MsgSDState bad{};
    bad.user_id = 9;
    bad.dstate.size = 10;  // not a dstate record
    server->send(MSG_SDSTATE, bad);
    settle();
    // Bad events about a player are no reason to drop the connection.
    EXPECT_TRUE(net_is_connected(client));
    clock.now = Fixed{clock.now.raw + (int64_t{3} << 32)};
    play(1.0f);
    EXPECT_FALSE(session_find_user(client, 9)->sim.active);
    EXPECT_FALSE(session_find_user(client, 10)->sim.active);
    EXPECT_EQ(session_spy_count(client), 0u);
}

}  // namespace

namespace {

// Leaving in the middle of a run tells the server the run is over first.
TEST_F(Spying, DisconnectEndsTheRunInProgress) {
    connect();
    // SetUp loaded the level while offline, so a new run is begun for the server to hear of from
    // its start.
    game_request_reset(client->game);
    game_request_play(client->game);
    for (int i = 0; i < 300; ++i) game_update(client->game, 0.0020001f);  // a block of inputs and some more
    settle();
    // The full block of 256 inputs has gone out by now, so what is collected later was sent by the
    // disconnect.
    server->received.clear();
    ASSERT_TRUE(client->game->playing);
    net_disconnect(client);
    EXPECT_FALSE(net_is_connected(client));
    server->collect();
    ASSERT_FALSE(server->received.empty());
    EXPECT_EQ(server->received.back().code, MSG_CFIN);
    // The run had not ended by itself, and the end message says so by carrying the running state.
    EXPECT_EQ(server->received.back().message.cfin.end_state, RUN_RUNNING);
}

}  // namespace

namespace {

// In an apple battle the own user's bitmap gathers the apples the local run
// takes; outside one it stays empty.
TEST_F(Spying, OwnApplesCountInAnAppleBattle) {
    // Replaces the level from SetUp with one that has two apples.
    ASSERT_EQ(custom_level_write(CustomLevel{45, 0, {-1.5, 1.5}}, (dir + "/apples.lev").c_str()), ERR_OK);
    ASSERT_EQ(game_load_level(client->game, level_ref_make("apples", 0), LEVEL_SOURCE_EXTERNAL, false), ERR_OK);
    connect();
    // bob is the name this client logs in with, which is how the session recognises its own user.
    deliver(MSG_SUSER, user(3, "bob"));
    NetUser* own = client->session.own_user;
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->id, 3);

    // Rides 1500 steps, about 3 seconds, at full throttle. The session gets its turn after each
    // step, as in a real frame, so that it can follow the apples taken.
    auto ride = [&] {
        client->game->keys.throttle = true;
        game_request_reset(client->game);
        game_request_play(client->game);
        for (int i = 0; i < 1500; ++i) {
            game_update(client->game, 0.0020001f);
            session_after_steps(client, 0.0020001f);
        }
        client->game->keys.throttle = false;
    };
    ride();  // no battle
    for (uint8_t b : own->sim.battle_apples) ASSERT_EQ(b, 0);

    GameHooks hooks;
    hooks.user = client->game;
    hooks.apple_battle_level = [](void* user, LevelRef* level) {
        *level = static_cast<Game*>(user)->level_ref;
        return true;
    };
    game_set_hooks(client->game, &hooks);
    // Asked for explicitly because the level was loaded before the hook was there to name it as
    // the battle's.
    game_recompute_battle_level(client->game);
    ride();
    // The hooks are a local variable, so the game must let go of them before the test returns.
    game_set_hooks(client->game, nullptr);
    // Without an apple both bitmaps would be zero and the comparison below would prove nothing.
    ASSERT_NE(client->game->live.apples_taken, 0u) << "the run must take an apple";
    EXPECT_EQ(std::memcmp(own->sim.battle_apples, client->game->live.apple_bits, 32), 0);
}

}  // namespace
