// The online panels' logic: the rows they make of the session's lists and
// tables, and what return, returnalt, cancel, delete and the activation do,
// in the online window and in the menu window.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>

#include "net/net.h"
#include "net/online_client.h"
#include "net/session.h"
#include "replay_test_util.h"
#include "sim/game.h"
#include "times/time_store.h"
#include "ui/online_list.h"
#include "ui/panel_glue.h"
#include "ui/panel_ids.h"

namespace {

// Exercises the online panels' logic with no window: a test fills the session's tables, list_for
// builds the rows from them, and online_list_event is sent panel events. A result shows in three
// places: the value an event returns, the list's selected and marked rows, and the console lines
// and focus names that PanelOut hands back. Out collects the last two in order of arrival. The
// tables have to be filled before list_for runs, since the rows are made there.
struct Out {
    std::vector<std::string> lines, focus;
    PanelOut out;
    Out() {
        // The callbacks find their vectors through this pointer, so an Out must stay where it was
        // built; a copy would still report into the original.
        out.user = this;
        out.run = [](void* u, const char* line) { static_cast<Out*>(u)->lines.emplace_back(line); };
        out.focus = [](void* u, const char* name) { static_cast<Out*>(u)->focus.emplace_back(name); };
    }
};

TimeRecord entry(const char* name, int32_t kuski, int32_t time, int64_t replay, uint8_t flags = 0,
                 int32_t battle = -1) {
    // Zeroing first leaves the unset fields at 0. The fixed date pairs with the time 1060 that
    // list_for passes, and a battle of -1 stands for no battle.
    TimeRecord t{};
    std::strcpy(t.name, name);
    t.kuski_id = kuski;
    t.time = time;
    t.replay_id = replay;
    t.flags = flags;
    t.battle_id = battle;
    t.date = 1000;
    std::strcpy(t.level, "QWQUU001");
    return t;
}

class OnlinePanels : public ::testing::Test {
protected:
    std::unique_ptr<OnlineClient> owned_client = std::make_unique<OnlineClient>();
    // Initialised from owned_client, so it has to stay declared after it.
    OnlineClient* client = owned_client.get();
    Out out;
    void SetUp() override {
        // The lists come up before the network and TearDown goes the other way round, so the
        // network never runs without its lists.
        ASSERT_EQ(online_lists_init(client), ERR_OK);
        ASSERT_EQ(net_init(client), ERR_OK);
    }
    void TearDown() override {
        net_shutdown(client);
        online_lists_free(client);
    }

    OnlineList list_for(int panel) {
        OnlineList list;
        EXPECT_TRUE(online_list_kind(panel, &list.kind, &list.menu_window));
        // 1060 is the present moment for the age column: a record dated 900 is 160 seconds old and
        // reads "2 minutes".
        online_list_fill(list, 1060, false, "$");
        return list;
    }
};

TEST_F(OnlinePanels, PanelIdsNameTheirListAndWindow) {
    struct Case {
        int panel, kind;
        bool menu;
    };
    // In these cases the odd ids belong to the online window and the even ones to the menu window.
    const Case cases[] = {{13, ONLINE_PLAYERS, false}, {14, ONLINE_PLAYERS, true}, {15, ONLINE_QUEUE, false},
                          {18, ONLINE_BEST, true},     {19, ONLINE_PERSONAL, false}, {22, ONLINE_BATTLE, true},
                          {23, ONLINE_FINISHED, false}, {24, ONLINE_FINISHED, true}};
    for (const Case& c : cases) {
        // Starting at -1 makes a lookup that returns true without setting the kind fail below.
        int kind = -1;
        bool menu = false;
        ASSERT_TRUE(online_list_kind(c.panel, &kind, &menu)) << c.panel;
        EXPECT_EQ(kind, c.kind) << c.panel;
        EXPECT_EQ(menu, c.menu) << c.panel;
    }
    int kind;
    bool menu;
    // 12 and 25 lie just outside the ids 13 to 24. Only the return value counts here, so the
    // outputs may stay unset.
    EXPECT_FALSE(online_list_kind(12, &kind, &menu));
    EXPECT_FALSE(online_list_kind(25, &kind, &menu));
}

TEST_F(OnlinePanels, TimesRowsAndTheirMarker) {
    // The public state sits in the flags from bit 2 up, and 0x02 has the marker shown. So 0x08 is
    // state 2 (team) and 0x04 is state 1 (public).
    time_table_add(&client->session.best, entry("ann", 1, 1234, 11, 0x02 | 0x08));  // team, marker shown
    time_table_add(&client->session.best, entry("ben", 2, 2000, 12, 0x04));         // public, no marker
    OnlineList list = list_for(PNL_BTIMES);
    ASSERT_EQ(list.rows.size(), 2u);
    const OnlineRow& a = list.rows[0];
    ASSERT_EQ(a.cells.size(), 6u);
    EXPECT_EQ(a.cells[0], "\x95");
    EXPECT_EQ(a.cells[1], "1.");
    EXPECT_EQ(a.cells[2], "ann");
    EXPECT_EQ(a.cells[3], "11");
    EXPECT_EQ(a.marker, ONLINE_TEAM);
    EXPECT_EQ(list.rows[1].cells[0], "");
    // Without the shown bit the cell is empty and the marker is -1, although the state itself is
    // still stored.
    EXPECT_EQ(list.rows[1].marker, -1);

    // Delete cycles the public state: team goes to private (0).
    list.selected = 0;
    EXPECT_EQ(online_list_event(list, PANEL_EV_DELETE, 0, out.out), PANEL_STAY);
    list.selected = 1;
    online_list_event(list, PANEL_EV_DELETE, 0, out.out);
    // The next state is (state + 1) % 3: replay 11 goes from 2 to 0, replay 12 from 1 to 2. The
    // second shows that a row without a marker cycles too.
    EXPECT_EQ(out.lines, (std::vector<std::string>{"recpublic 11 0", "recpublic 12 2"}));

    // A battle entry is private while its battle runs, public after.
    EXPECT_EQ(online_marker_state(7, 0, 7), ONLINE_PRIVATE);
    EXPECT_EQ(online_marker_state(7, 0, -1), ONLINE_PUBLIC);
    EXPECT_EQ(online_marker_state(-1, 0x08, -1), ONLINE_TEAM);
    EXPECT_EQ(online_marker_state(-1, 0, -1), ONLINE_PRIVATE);
}

// Not connected, the best and personal tables show the local store's times
// of the loaded level; their rows have no replay to download or publish.
TEST_F(OnlinePanels, OfflineTimesComeFromTheLocalStore) {
    const std::string dir = test_temp_path("offline_times");
    std::filesystem::create_directories(dir);
    GameSettings settings;
    std::snprintf(settings.level_dirs.extdir, sizeof settings.level_dirs.extdir, "%s", dir.c_str());
    ASSERT_EQ(game_init(&client->game, &settings), ERR_OK);
    panels_set_game(client->game);
    ASSERT_EQ(custom_level_write(CustomLevel{}, (dir + "/flat.lev").c_str()), ERR_OK);
    ASSERT_EQ(game_load_level(client->game, level_ref_make("flat", 0), LEVEL_SOURCE_EXTERNAL, false), ERR_OK);
    const LevelRef level = client->game->level_ref;

    TimeStore store;
    ASSERT_EQ(time_store_open(&store, (dir + "/times.db").c_str()), ERR_OK);
    const struct {
        const char* rider;
        int32_t time;
    } runs[] = {{"Player", 5000}, {"ann", 4000}, {"Player", 4500}};
    for (const auto& run : runs) ASSERT_EQ(time_store_add(&store, level, run.rider, run.time, 900, nullptr), ERR_OK);
    // A time of 1 on another level would sort to the top of both tables if the rows were not
    // limited to the loaded level.
    ASSERT_EQ(time_store_add(&store, level_ref_make("other", 1), "Player", 1, 900, nullptr), ERR_OK);

    // Without a store the server's (empty) tables stay.
    EXPECT_TRUE(list_for(PNL_BTIMES2).rows.empty());
    panels_set_times(&store);
    OnlineList best = list_for(PNL_BTIMES2);
    ASSERT_EQ(best.rows.size(), 3u);
    // Times count in steps of 2 ms, so 4000 is 8 seconds. The replay id is 0 because a local time
    // has none.
    EXPECT_EQ(best.rows[0].cells, (std::vector<std::string>{"", "1.", "ann", "0", "00:08:00", "2 minutes"}));
    // Both of Player's runs are listed: the local best table does not cut down to one time per
    // rider.
    EXPECT_EQ(best.rows[2].cells[2], "Player");
    EXPECT_EQ(best.rows[2].cells[4], "00:10:00");
    OnlineList personal = list_for(PNL_PTIMES);
    ASSERT_EQ(personal.rows.size(), 2u);
    EXPECT_EQ(personal.rows[0].cells[4], "00:09:00");
    EXPECT_EQ(personal.rows[1].cells[4], "00:10:00");

    best.selected = 0;
    EXPECT_EQ(online_list_event(best, PANEL_EV_DELETE, 0, out.out), PANEL_STAY);
    // Return still closes the menu panel, but with no replay id there is no download line to run.
    EXPECT_EQ(online_list_event(best, PANEL_EV_RETURN, 0, out.out), PANEL_HIDE);
    EXPECT_TRUE(out.lines.empty());

    // The panels hold plain pointers to the store and the game, so both are taken away before
    // their targets are closed or destroyed.
    panels_set_times(nullptr);
    time_store_close(&store);
    panels_set_game(nullptr);
    game_destroy(client->game);
    // TearDown still calls net_shutdown with this client, which must not find a pointer to the
    // destroyed game.
    client->game = nullptr;
    std::filesystem::remove_all(dir);
}

TEST_F(OnlinePanels, ReturnDownloadsAndReturnaltMarksForAMerge) {
    // Times rise with the replay ids, so after sorting row i holds replay 40 + i.
    for (int i = 0; i < 6; ++i) time_table_add(&client->session.personal, entry("me", 1, 100 + i, 40 + i));
    OnlineList list = list_for(PNL_PTIMES);  // window 3
    list.selected = 3;
    EXPECT_EQ(online_list_event(list, PANEL_EV_RETURNALT, 0, out.out), PANEL_STAY);
    EXPECT_EQ(list.marked, 3);
    list.selected = 5;
    EXPECT_EQ(online_list_event(list, PANEL_EV_RETURN, 0, out.out), PANEL_RELEASE_FOCUS);
    // The selected replay comes first and the marked one second: row 5 is 45, row 3 is 43. Both
    // positions are then reset, so the next return starts afresh.
    EXPECT_EQ(out.lines, std::vector<std::string>{"dlmerge 45 43"});
    EXPECT_EQ(list.marked, -1);
    EXPECT_EQ(list.selected, -1);

    OnlineList menu = list_for(PNL_PTIMES2);
    menu.selected = 0;
    // The same key in the menu window hides the panel instead of releasing the focus, and with no
    // mark it downloads just the one replay.
    EXPECT_EQ(online_list_event(menu, PANEL_EV_RETURN, 0, out.out), PANEL_HIDE);
    EXPECT_EQ(out.lines.back(), "dlrec 40");
}

TEST_F(OnlinePanels, CancelAndActivation) {
    for (int i = 0; i < 3; ++i) finished_times_add(&client->session.finished, entry("f", i, 100 + i, 70 + i));
    OnlineList finished = list_for(PNL_FTIMES2);
    EXPECT_EQ(online_list_event(finished, PANEL_EV_ACTIVATED, 0, out.out), PANEL_STAY);
    EXPECT_EQ(finished.selected, 2) << "the finished times start at the newest";
    ASSERT_EQ(finished.rows[0].cells.size(), 6u);
    // Finished times come from many levels, so this column has the level name where the best times
    // have the replay id.
    EXPECT_EQ(finished.rows[0].cells[3], "QWQUU001");
    // Marks row 2, which the activation selected, so that the cancels below have two things to
    // undo, one at a time.
    online_list_event(finished, PANEL_EV_RETURNALT, 0, out.out);
    EXPECT_EQ(online_list_event(finished, PANEL_EV_CANCEL, 0, out.out), PANEL_STAY);
    EXPECT_EQ(finished.marked, -1) << "the first cancel only clears the mark";
    EXPECT_EQ(finished.selected, 2);
    EXPECT_EQ(online_list_event(finished, PANEL_EV_CANCEL, 0, out.out), PANEL_STAY);
    EXPECT_EQ(finished.selected, -1);
    EXPECT_EQ(out.focus, std::vector<std::string>{"main"});

    time_table_add(&client->session.battle, entry("b", 1, 5, 90, 0, 3));
    OnlineList battle = list_for(PNL_BATIMES2);
    online_list_event(battle, PANEL_EV_ACTIVATED, 0, out.out);
    // Unlike the finished times, the battle times start at the first row.
    EXPECT_EQ(battle.selected, 0);
    online_list_event(battle, PANEL_EV_CANCEL, 0, out.out);
    EXPECT_EQ(out.focus.back(), "battle");
    OnlineList best = list_for(PNL_BTIMES);
    // In the online window cancel gives up the focus at once; no menu is named to go back to.
    EXPECT_EQ(online_list_event(best, PANEL_EV_CANCEL, 0, out.out), PANEL_RELEASE_FOCUS);
    EXPECT_TRUE(out.lines.empty());
}

TEST_F(OnlinePanels, PlayersGoToTheSelectedLevel) {
    NetMessage m{};
    m.suser.user_id = 1;
    std::strcpy(m.suser.name, "ann");
    std::strcpy(m.suser.team, "TM");
    ASSERT_TRUE(net_handle_message(client, MSG_SUSER, m));
    // A fresh message, or ben would inherit ann's team and the empty team cell below would fail.
    m = NetMessage{};
    m.suser.user_id = 2;
    std::strcpy(m.suser.name, "ben");
    ASSERT_TRUE(net_handle_message(client, MSG_SUSER, m));
    // Set by hand because the user messages above carry no level.
    session_find_user(client, 1)->level = level_ref_make("QWQUU002", 77);
    OnlineList list = list_for(PNL_KUSKI);
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].cells, (std::vector<std::string>{"ann", "[TM]", "QWQUU002"}));
    EXPECT_EQ(list.rows[1].cells[1], "");
    // Activation selects row 0, which is the row that return then acts on.
    online_list_event(list, PANEL_EV_ACTIVATED, 0, out.out);
    EXPECT_EQ(online_list_event(list, PANEL_EV_RETURN, 0, out.out), PANEL_RELEASE_FOCUS);
    EXPECT_EQ(out.lines, std::vector<std::string>{"lev \"QWQUU002\" 77"});
    // A user on no level: nothing runs, the panel still answers.
    OnlineList menu = list_for(PNL_KUSKI2);
    menu.selected = 1;
    EXPECT_EQ(online_list_event(menu, PANEL_EV_RETURNALT, 0, out.out), PANEL_HIDE);
    // Still the one line from the online window, so returnalt on ben added none.
    EXPECT_EQ(out.lines.size(), 1u);
    online_list_event(menu, PANEL_EV_SELECTUP, 1, out.out);
    EXPECT_EQ(menu.selected, 0);
}

}  // namespace
