// The battle status panel: what it asks of the window manager on a refresh
// (size, place, shown or hidden) from the lines its source gives, when a
// frame redoes it, and where the window stands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ui_queue.h"
#include "render/renderer.h"
#include "ui/panel_battle.h"
#include "ui/panel_ids.h"

namespace {

BattleStatusLines g_lines;
void source(BattleStatusLines* out) { *out = g_lines; }

// The input queue's messages as text: "size w h", "pos x y", "show 1".
std::vector<std::string> drain() {
    std::vector<std::string> out;
    UiMessage m;
    while (ui_input_pop(&m)) {
        if (m.kind == UI_IN_WINDOW_SIZE || m.kind == UI_IN_WINDOW_POS) {
            const auto r = ui_payload_get<UiWindowRectPayload>(m);
            EXPECT_EQ(r.window, WND_BATTLE);
            out.push_back(std::string(m.kind == UI_IN_WINDOW_SIZE ? "size " : "pos ") + std::to_string(r.a) + " " +
                          std::to_string(r.b));
        } else if (m.kind == UI_IN_REQUEST) {
            const auto r = ui_payload_get<UiRequestPayload>(m);
            EXPECT_EQ(r.code, UI_REQ_SHOW_WINDOW);
            out.push_back("show " + std::to_string(r.argument));
        }
        ui_message_discard(m);
    }
    return out;
}

TEST(BattleStatusPanel, ShowsHidesAndFollowsTheSeconds) {
    ASSERT_EQ(ui_input_start(), 0);
    renderer.width = 800;
    renderer.height = 600;
    panel_battle_status_set_source(source);
    const PanelFamily* family = panel_battle_status_family();
    Panel panel;
    ASSERT_EQ(family->create(&panel, PanelSetup{}), 0);
    const Mat4 projection{};

    // No battle: hidden, nothing sized.
    family->event(&panel, ui_request(WND_BATTLE, PNL_BATTLE_STATUS, UI_REQ_REFRESH));
    EXPECT_EQ(drain(), (std::vector<std::string>{"show 0"}));

    // A battle: sized (no font here: text 0 wide, lines 16 high), centred,
    // 60 pixels above the bottom.
    g_lines.shown = true;
    g_lines.seconds_left = 61;
    std::strcpy(g_lines.line1, "Battle in x by y ends in 01:01 / 05:00");
    family->event(&panel, ui_request(WND_BATTLE, PNL_BATTLE_STATUS, UI_REQ_REFRESH));
    EXPECT_EQ(drain(), (std::vector<std::string>{"size 20 52", "pos 390 488", "show 1"}));

    // A frame with the same second redoes nothing; the next second does.
    family->frame(&panel, projection);
    EXPECT_TRUE(drain().empty());
    g_lines.seconds_left = 60;
    family->frame(&panel, projection);
    EXPECT_EQ(drain().size(), 3u);
    // The battle ends: one frame hides the window.
    g_lines.shown = false;
    family->frame(&panel, projection);
    EXPECT_EQ(drain(), (std::vector<std::string>{"show 0"}));
    family->frame(&panel, projection);
    EXPECT_TRUE(drain().empty());

    family->destroy(&panel);
    panel_battle_status_set_source(nullptr);
    ui_input_stop();
}

TEST(BattleStatusPanel, Placement) {
    BattleStatusRect r = battle_status_rect(300, 200, 16, 1000, 800, false, 120);
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 52);
    EXPECT_EQ(r.x, 340);
    EXPECT_EQ(r.y + r.height, 740);
    r = battle_status_rect(100, 250, 16, 1000, 800, true, 120);
    EXPECT_EQ(r.width, 270);
    EXPECT_EQ(r.y + r.height, 670);
}

}  // namespace
