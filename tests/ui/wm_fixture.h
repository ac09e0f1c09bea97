// A window manager without GL (its window surfaces only count) and a panel
// family that records every request and message it gets and answers what
// the test asks, for the routing, focus and layout rules.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/ui_queue.h"
#include "render/font.h"
#include "ui/text_style.h"
#include "ui/ui_sounds.h"
#include "ui/window_manager.h"

namespace wm_test {

// What the recording callbacks write and what they are told to answer. A test sets answer or
// refuse_surface before it sends the message that should meet them.
struct Journal {
    std::vector<std::string> events;  // "panel:what"
    PanelAnswer answer = PANEL_STAY;  // what the next event answers
    int surfaces = 0;                 // live window surfaces
    bool refuse_surface = false;
};

// The surface callbacks ignore their user pointer and the panel callbacks use just the panel's id
// and size, so they all share this one journal.
inline Journal& journal() {
    static Journal j;
    return j;
}

// A request with code 7 and argument 2 for panel 3 gives "3:req7/2"; any other message gives its
// kind alone, as in "3:kind12".
inline std::string describe(const Panel* panel, const UiMessage& message) {
    std::string text = std::to_string(panel->id) + ":";
    if (message.kind == UI_IN_REQUEST) {
        UiRequestPayload request = ui_payload_get<UiRequestPayload>(message);
        return text + "req" + std::to_string(request.code) + "/" + std::to_string(request.argument);
    }
    return text + "kind" + std::to_string(message.kind);
}

inline ErrorCode record_create(Panel* panel, const PanelSetup& setup) {
    journal().events.push_back(std::to_string(panel->id) + ":create" + std::to_string(setup.level_source));
    return ERR_OK;
}
inline void record_destroy(Panel* panel) { journal().events.push_back(std::to_string(panel->id) + ":destroy"); }
// The client size at the time of the call is part of the text, so a layout test can compare
// "1:rebuild 400x180" directly.
inline void record_rebuild(Panel* panel) {
    journal().events.push_back(std::to_string(panel->id) + ":rebuild " + std::to_string(panel->client_width) + "x" +
                               std::to_string(panel->client_height));
}
// The message is described before it is discarded, because the description reads its payload.
inline PanelAnswer record_event(Panel* panel, const UiMessage& message) {
    journal().events.push_back(describe(panel, message));
    ui_message_discard(message);  // data is the panel's to free
    PanelAnswer answer = journal().answer;
    // An answer holds for one event. Without this reset, a test that asks for another answer once
    // would get it from the later events too.
    journal().answer = PANEL_STAY;
    return answer;
}

// The two empty slots are callbacks this family does not provide.
inline const PanelFamily kRecorder = {record_create, record_destroy, record_rebuild, nullptr, nullptr, record_event};

inline bool fake_create(void*, UiWindow*) {
    // A refusal returns before the count goes up, so surfaces counts just the creations that
    // succeeded.
    if (journal().refuse_surface) return false;
    ++journal().surfaces;
    return true;
}
inline void fake_resize(void*, UiWindow*) {}
inline void fake_destroy(void*, UiWindow*) { --journal().surfaces; }
inline const WmSurfaces kFakeSurfaces = {nullptr, fake_create, fake_resize, fake_destroy};

inline void collect_log(void* user, const char* text) { static_cast<std::string*>(user)->append(text); }

// Both address fields are UI_ANY; the new window's id travels in the payload.
inline UiMessage create_window(int id, uint8_t flags, int width = 1, int height = 1) {
    UiMessage message = ui_message(UI_ANY, UI_ANY, UI_IN_CREATE_WINDOW);
    ui_payload_set(&message, UiCreateWindowPayload{id, width, height, flags});
    return message;
}

// The family is the address of the global kRecorder, so it stays valid however long the message
// waits. snprintf cuts texts that are too long for their arrays and still ends them with a zero.
inline UiMessage create_panel(int window, int panel, const char* name, const char* title = "",
                              const char* short_title = "", const PanelSetup& setup = {}) {
    UiMessage message = ui_message(UI_ANY, UI_ANY, UI_IN_CREATE_PANEL);
    UiCreatePanelPayload payload{};
    payload.window = window;
    payload.panel = panel;
    payload.family = &kRecorder;
    payload.setup = setup;
    std::snprintf(payload.name, sizeof payload.name, "%s", name);
    std::snprintf(payload.title, sizeof payload.title, "%s", title);
    std::snprintf(payload.short_title, sizeof payload.short_title, "%s", short_title);
    ui_payload_set(&message, payload);
    return message;
}

// One builder for the kinds that carry a window id and two integers; a and b fill the payload's
// last two fields in that order.
inline UiMessage window_rect(int kind, int window, int a, int b) {
    UiMessage message = ui_message(UI_ANY, UI_ANY, kind);
    ui_payload_set(&message, UiWindowRectPayload{window, a, b});
    return message;
}

// The text is written straight into the payload bytes, at most UI_TITLE_SIZE - 1 characters and a
// closing zero.
inline UiMessage text_message(int window, int panel, int kind, const char* text) {
    UiMessage message = ui_message(window, panel, kind);
    std::snprintf(reinterpret_cast<char*>(message.payload), UI_TITLE_SIZE, "%s", text);
    return message;
}

// A font of a given line height, for the tab bars' layout.
inline Font make_font(int line_height) {
    Font font;
    std::snprintf(font.name, sizeof font.name, "test");
    font.line_height = line_height;
    return font;
}

// Drives a WindowManager directly: handle calls wm_handle at once, with no queue between the test
// and the manager.
class WmTest : public ::testing::Test {
protected:
    WindowManager wm;
    Font font = make_font(12);
    TextStyle tab, active_tab;
    std::string errors;

    void SetUp() override {
        journal() = Journal{};
        ASSERT_EQ(log_init(), 0);
        log_add_callback(LOG_ERROR, collect_log, &errors);
        ASSERT_EQ(wm_init(&wm, &kFakeSurfaces), 0);
        // The manager is given the addresses of both styles, and they point to font, so all three
        // are members that last until after TearDown.
        tab.font = &font;
        active_tab.font = &font;
        wm_set_tab_styles(&wm, &tab, &active_tab);
    }
    void TearDown() override {
        wm_destroy(&wm);
        // Checked after wm_destroy: a count above zero is a surface that was never destroyed, one
        // below zero a surface destroyed twice.
        EXPECT_EQ(journal().surfaces, 0);
        log_free();
    }
    void handle(const UiMessage& message) { ASSERT_EQ(wm_handle(&wm, message), 0); }
    std::vector<std::string> take_events() {
        std::vector<std::string> events;
        events.swap(journal().events);
        return events;
    }
    std::string take_errors() {
        std::string text;
        text.swap(errors);
        return text;
    }
    UiWindow* window(int id) { return wm_find_window(wm, id); }
    // wm.focused and wm.previous are indexes with a negative value for none; tests compare ids
    // instead, which do not depend on a window's position.
    int focused_id() { return wm.focused < 0 ? -1 : wm_window_at(wm, wm.focused)->id; }
    int previous_id() { return wm.previous < 0 ? -1 : wm_window_at(wm, wm.previous)->id; }
    // The window must exist, as the result of the lookup is dereferenced unchecked.
    int current_id(int window_id) { return window_current_panel(*window(window_id))->id; }
};

}  // namespace wm_test
