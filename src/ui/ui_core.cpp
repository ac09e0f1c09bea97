#include "ui/ui_core.h"

#include "base/console_out.h"
#include "base/log.h"
#include "base/ui_queue.h"
#include "console/config.h"
#include "console/cvar_table.h"
#include "platform/input_dispatch.h"
#include "render/renderer.h"
#include "ui/text_style.h"
#include "ui/ui_commands.h"
#include "ui/ui_dispatch.h"
#include "ui/ui_layout.h"
#include "ui/ui_notify.h"
#include "ui/ui_pointer.h"

namespace {

struct UiCore {
    WindowManager wm;
    UiPointer pointer;
    Console* console = nullptr;
    void (*rebuild_styles)() = nullptr;
    int screen_width = 0;
    int screen_height = 0;
    bool started = false;
};

UiCore core;
// Kept apart from the core, which every start clears.
UiEditorHooks editor_hooks;

bool is_request(const UiMessage& message, int code) {
    return message.kind == UI_IN_REQUEST && ui_payload_get<UiRequestPayload>(message).code == code;
}

// --- hooks of the dispatch and the renderer -------------------------------

bool has_focus(void*) { return wm_focused_window(core.wm) >= 0; }
void layout_hook(void*) { ui_layout(); }
void post_typed_text(void*, const char* text) { ui_post_text(UI_ANY, UI_ANY, UI_IN_TEXT, text); }
void post_captured_key(void*, int scancode, int modifiers, int pressed) {
    // Straight to the controls panel, which asked for the capture: a window
    // that took the focus meanwhile (a dialog) must not swallow the key that
    // ends it.
    UiMessage message = ui_message(UI_WINDOW_MENUS, UI_PANEL_CONTROLS, UI_IN_CAPTURED_KEY);
    ui_payload_set(&message, UiCapturedKeyPayload{scancode, modifiers, pressed});
    ui_post(message);
}
// The level editor has the mouse while no window has the keys.
void pointer_event(void*, int kind, int value, int x, int y) {
    if (wm_focused_window(core.wm) < 0 && editor_hooks.pointer && editor_hooks.pointer(kind, value, x, y)) return;
    ui_pointer_event(&core.pointer, &core.wm, kind, value, x, y);
}
bool editing(void*) { return editor_hooks.editing && editor_hooks.editing(); }
void clear_key_capture(void*) { dispatch_set_key_capture(false); }
void post_refresh(void*, int window, int panel) { ui_post_request(window, panel, UI_REQ_REFRESH); }

void draw_ui(void*, const Mat4& screen_projection) { ui_drain(screen_projection); }
void post_resize(void*, int width, int height) { ui_screen_resized(width, height); }

// --- cvar reactions ---------------------------------------------------------

void cvar_relayout(Csys*) {
    if (core.started) ui_layout();
}
// The windows' places follow the scale, which is one of these cvars.
void cvar_restyle(Csys*) {
    if (!core.started) return;
    ui_post_request(UI_ANY, UI_ANY, UI_REQ_RELAYOUT);
    ui_layout();
}
// Which of `nav`, `chat` and `ftime` changed is not told: all three windows
// follow their cvar.
void cvar_show_window(Csys*) {
    if (!core.started || !core.console) return;
    const CvarValues& v = core.console->cvars;
    ui_post_request(0, UI_ANY, UI_REQ_SHOW_WINDOW, v.nav ? 1 : 0);
    ui_post_request(1, UI_ANY, UI_REQ_SHOW_WINDOW, v.chat ? 1 : 0);
    ui_post_request(4, UI_ANY, UI_REQ_SHOW_WINDOW, v.ftime ? 1 : 0);
}

}  // namespace

ErrorCode ui_start(const UiStart& start) {
    core = UiCore{};
    TRY(wm_init(&core.wm, start.surfaces));
    wm_set_tab_styles(&core.wm, start.tab_style, start.active_tab_style);
    core.console = start.console;
    core.rebuild_styles = start.rebuild_styles;

    DispatchHooks hooks;
    if (start.game_hooks) hooks = *start.game_hooks;
    hooks.window_has_focus = has_focus;
    hooks.layout = layout_hook;
    hooks.post_text = post_typed_text;
    hooks.post_captured_key = post_captured_key;
    hooks.pointer = pointer_event;
    hooks.editing = editing;
    dispatch_start(start.console, start.program_window, &hooks);
    if (start.console) {
        start.console->hooks.clear_key_capture = clear_key_capture;
        start.console->hooks.post_refresh = post_refresh;
    }
    renderer.hooks.draw_ui = draw_ui;
    renderer.hooks.post_resize = post_resize;
    console_notify_set(ui_notify);
    core.screen_width = renderer.width;
    core.screen_height = renderer.height;
    core.started = true;
    return ERR_OK;
}

void ui_stop() {
    if (!core.started) return;
    core.started = false;
    console_notify_set(nullptr);
    if (renderer.hooks.draw_ui == draw_ui) renderer.hooks.draw_ui = nullptr;
    if (renderer.hooks.post_resize == post_resize) renderer.hooks.post_resize = nullptr;
    if (core.console) {
        core.console->hooks.clear_key_capture = nullptr;
        core.console->hooks.post_refresh = nullptr;
    }
    dispatch_stop();
    wm_destroy(&core.wm);
    core = UiCore{};
}

bool ui_started() { return core.started; }
WindowManager* ui_window_manager() { return &core.wm; }

// Messages are handed over one by one in queue order, including those posted
// while draining. Once a relayout request or a window size has been handled,
// the log lines behind it in this drain are dropped: the relayout makes the
// console and chat panels read their logs again. Until the first window
// exists, only window creations are of use; the rest is dropped unread.
void ui_drain_messages() {
    if (!core.started) return;
    bool relaid_out = false;
    UiMessage message;
    while (ui_input_pop(&message)) {
        if (wm_window_count(core.wm) == 0 && message.kind != UI_IN_CREATE_WINDOW) {
            ui_message_discard(message);
            continue;
        }
        if (relaid_out && message.kind == UI_IN_LOG_LINE) continue;
        if (is_request(message, UI_REQ_RELAYOUT)) {
            if (core.rebuild_styles) core.rebuild_styles();
            wm_mark_all_dirty(&core.wm);
        }
        // Only a creation fails; the interface goes on without that window or
        // with that panel empty.
        if (const ErrorCode err = wm_handle(&core.wm, message); err > 0) {
            const bool window = message.kind == UI_IN_CREATE_WINDOW;
            log_error("ui: a %s could not be made (error %d)", window ? "window" : "panel", err);
        }
        if (is_request(message, UI_REQ_RELAYOUT) || message.kind == UI_IN_WINDOW_SIZE) relaid_out = true;
    }
}

void ui_drain(const Mat4& screen_projection) {
    if (!core.started) return;
    ui_drain_messages();
    wm_draw(&core.wm, screen_projection);
}

void ui_screen_resized(int width, int height) {
    core.screen_width = width;
    core.screen_height = height;
    UiMessage message = ui_message(UI_ANY, UI_ANY, UI_IN_SCREEN_SIZE);
    ui_payload_set(&message, UiSizePayload{width, height});
    ui_post(message);
    // A height that changes the interface scale changes every font.
    if (ui_styles_set_screen_height(height)) ui_post_request(UI_ANY, UI_ANY, UI_REQ_RELAYOUT);
}

void ui_layout() {
    if (!core.started || !core.console) return;
    ui_layout_post(core.console->cvars, core.screen_width, core.screen_height);
}

void ui_set_editor_hooks(const UiEditorHooks& hooks) { editor_hooks = hooks; }
bool ui_editor_editing() { return editing(nullptr); }

void ui_set_cvar_hooks(CvarHooks* hooks) {
    hooks->on_change[CVAR_HOOK_RELAYOUT] = cvar_relayout;
    hooks->on_change[CVAR_HOOK_RESTYLE] = cvar_restyle;
    hooks->on_change[CVAR_HOOK_SHOW_WINDOW] = cvar_show_window;
}
