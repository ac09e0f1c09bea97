// The window manager's routing, focus and layout rules. Drawing is in
// wm_draw.cpp, the GL surfaces in wm_surfaces.cpp.
#include "ui/window_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/log.h"
#include "render/font.h"
#include "ui/panel_ids.h"
#include "ui/text_style.h"
#include "ui/ui_sounds.h"

namespace {

constexpr uint64_t INITIAL_WINDOWS = 8;
constexpr uint64_t INITIAL_PANELS = 4;

// The text need not be terminated: at most text_size bytes are read, and one byte of the
// destination is kept for the terminator. Everything after the text is zeroed. With size 8,
// text_size 5 and "abc", the limit is min(7, 5) = 5, three bytes are copied and five are zeroed.
// The size must be at least 1, since size - 1 is unsigned.
void copy_text(char* destination, size_t size, const char* text, size_t text_size) {
    size_t n = strnlen(text, std::min(size - 1, text_size));
    std::memcpy(destination, text, n);
    std::memset(destination + n, 0, size - n);
}

// Both helpers give 0 for a window without tabs, so callers can OR the result into the state
// without testing the style first. This one asks only for the clear, the next one for the clear
// and the redraw.
uint8_t bar_bits(const UiWindow& w) { return (w.style_bits & WINDOW_TABBED) ? WINDOW_CLEAR_BAR : 0; }
uint8_t bar_redraw_bits(const UiWindow& w) {
    return (w.style_bits & WINDOW_TABBED) ? WINDOW_CLEAR_BAR | WINDOW_DRAW_BAR : 0;
}

// Data handed to a panel is the panel's to free; a panel that cannot take it
// (no event operation, or no such panel) has it released here.
PanelAnswer panel_event(Panel* panel, const UiMessage& message) {
    if (!panel || !panel->ops || !panel->ops->event) {
        ui_message_discard(message);
        return PANEL_STAY;
    }
    return panel->ops->event(panel, message);
}

// --- lookups --------------------------------------------------------------

UiWindow* get_window(const WindowManager& wm, int id) {
    // UI_ANY stands for the focused window. Having none is an ordinary case and gives null without
    // a log line, whereas an explicit id that is not found is logged.
    if (id == UI_ANY) return wm.focused >= 0 ? wm_window_at(wm, wm.focused) : nullptr;
    if (UiWindow* w = wm_find_window(wm, id)) return w;
    log_error("getwnd_id(): wnd_id %d doesn't exist", id);
    return nullptr;
}

// UI_ANY gives the current panel, or -1 while the window has no panels. An explicit id is searched
// in tab order and logged when missing. Callers must test for -1 before using the result as an
// index.
int panel_index(const UiWindow& window, int id) {
    if (id == UI_ANY) return window_panel_count(window) > 0 ? window.current : -1;
    for (int i = 0; i < window_panel_count(window); ++i) {
        if (window_panel_at(window, i)->id == id) return i;
    }
    log_error("panel %d doesnt exist in wnd %d", id, window.id);
    return -1;
}

Panel* get_panel(const UiWindow& window, int id) {
    int index = panel_index(window, id);
    return index >= 0 ? window_panel_at(window, index) : nullptr;
}

// Like get_window, but answers with a position in the windows array, because the manager stores
// focus as an index. A result of -1 covers an empty manager, no focus and an unknown id, each
// logged.
int index_of_id(const WindowManager& wm, int id) {
    if (wm_window_count(wm) == 0) {
        log_error("getindex_id(): no windows in manager");
        return -1;
    }
    if (id == UI_ANY) {
        if (wm.focused < 0) log_error("getindex_id(): wnd_id -1 requested, no window in focus");
        return wm.focused;
    }
    for (int i = 0; i < wm_window_count(wm); ++i) {
        if (wm_window_at(wm, i)->id == id) return i;
    }
    log_error("getindex_id(): wnd_id %d doesn't exist", id);
    return -1;
}

// --- focus -----------------------------------------------------------------

void set_inactive(UiWindow* window, bool inactive) {
    if (!(window->style_bits & WINDOW_FOCUS_AWARE)) return;
    // Panels are told only about real changes: a second call with the same value ends here,
    // without requests or a redraw.
    if (bool(window->state & WINDOW_INACTIVE) == inactive) return;
    window->state = inactive ? window->state | WINDOW_INACTIVE : window->state & ~WINDOW_INACTIVE;
    for (int i = 0; i < window_panel_count(*window); ++i) {
        Panel* panel = window_panel_at(*window, i);
        // The request goes out before the panel's own field is updated, so while handling it a
        // panel still sees the old value in `inactive` and must take the new one from the argument
        // (1 means focus was lost).
        panel_request(panel, UI_REQ_WINDOW_FOCUS, inactive ? 1 : 0);
        panel->inactive = inactive ? 1 : 0;
    }
    window->state |= WINDOW_DIRTY_CLIENT | bar_redraw_bits(*window);
}

// Index -1 (no window) is accepted here and in deactivate, so focus code can pass `focused` and
// `previous` without testing them.
void activate(WindowManager* wm, int index) {
    if (index >= 0) set_inactive(wm_window_at(*wm, index), false);
}
void deactivate(WindowManager* wm, int index) {
    if (index >= 0) set_inactive(wm_window_at(*wm, index), true);
}

// Refused while the focused window holds the focus (a dialog).
bool focus_switch(WindowManager* wm, int target) {
    if (wm->focused >= 0 && (wm_window_at(*wm, wm->focused)->style_bits & WINDOW_HOLDS_FOCUS)) return false;
    // Switching to the window that already has the focus runs both steps, so its panels hear a
    // loss and then a gain if it is focus-aware, and `previous` ends up equal to `focused`. A
    // target of -1 leaves no window focused.
    deactivate(wm, wm->focused);
    activate(wm, target);
    // `previous` must be saved before `focused` is overwritten. With focused 2 and target 1, the
    // result is previous 2 and focused 1.
    wm->previous = wm->focused;
    wm->focused = target;
    return true;
}

// Unlike focus_switch this ignores WINDOW_HOLDS_FOCUS, so a dialog can still let go of the focus
// by its own answer. The index left in `previous` is what a later return to the earlier window
// relies on.
void give_up_focus(WindowManager* wm) {
    deactivate(wm, wm->focused);
    wm->previous = wm->focused;
    wm->focused = -1;
}

// --- windows ---------------------------------------------------------------

void show(UiWindow* window) { window->state |= WINDOW_DIRTY_CLIENT | WINDOW_VISIBLE | bar_bits(*window); }

void rebuild_panels(UiWindow* window) {
    for (int i = 0; i < window_panel_count(*window); ++i) {
        Panel* panel = window_panel_at(*window, i);
        // The new size is stored before the rebuild operation runs, so the operation can lay
        // itself out from these fields. Panels that are not current are rebuilt too and are ready
        // when their tab is chosen.
        panel->client_width = window->client_rect.w;
        panel->client_height = window->client_rect.h;
        if (panel->ops && panel->ops->rebuild) panel->ops->rebuild(panel);
    }
}

void relayout(WindowManager* wm, UiWindow* window, int width, int height) {
    // The order matters: the layout sets the window's clamped size, the surface is then resized to
    // it, and the panels are rebuilt last from the new client rectangle.
    window_layout(window, width, height);
    if (wm->surfaces && wm->surfaces->resize) wm->surfaces->resize(wm->surfaces->user, window);
    window->state |= WINDOW_DIRTY_CLIENT | bar_bits(*window);
    rebuild_panels(window);
}

// Makes the panel at `index` current: the old one hears it is deactivated,
// the new one that it is activated (again, when it already was current).
void make_current(UiWindow* window, int index) {
    Panel* panel = window_panel_at(*window, index);
    if (index == window->current) {
        panel_request(panel, UI_REQ_FOCUS);
        return;
    }
    // The old panel hears of its deactivation while `current` still points at it; the new one is
    // told after the index has moved.
    panel_request(window_panel_at(*window, window->current), UI_REQ_DEACTIVATED);
    window->current = index;
    panel_request(panel, UI_REQ_FOCUS);
    window->state |= WINDOW_DIRTY_CLIENT | WINDOW_CLEAR_BAR;
}

// Has no case for the index already being current. Both callers require more than one panel, so
// the neighbouring tab is always a different one.
void switch_tab(UiWindow* window, int index) {
    panel_request(window_panel_at(*window, window->current), UI_REQ_DEACTIVATED);
    window->current = index;
    panel_request(window_panel_at(*window, index), UI_REQ_FOCUS);
    window->state |= WINDOW_DIRTY_CLIENT | WINDOW_CLEAR_BAR;
}

int find_panel_by_name(const UiWindow& window, const char* name) {
    for (int i = 0; i < window_panel_count(window); ++i) {
        if (std::strncmp(window_panel_at(window, i)->name, name, UI_NAME_SIZE) == 0) return i;
    }
    return -1;
}

// Requests about the window itself are answered in the switch; any other code goes on to the
// addressed panel. The caller has made sure there is at least one panel, so `current` is a usable
// index and `count` is not zero.
PanelAnswer request_to_window(WindowManager* wm, UiWindow* window, const UiMessage& message) {
    UiRequestPayload request = ui_payload_get<UiRequestPayload>(message);
    int count = window_panel_count(*window);
    switch (request.code) {
    case UI_REQ_FOCUS: {
        int index = panel_index(*window, message.panel);
        if (index >= 0) make_current(window, index);
        return PANEL_STAY;
    }
    case UI_REQ_TAB_NEXT:
        // The remainder wraps from the last tab to the first: with 3 panels and current 2, (2 + 1)
        // % 3 = 0.
        if ((window->style_bits & WINDOW_TABBED) && count > 1) switch_tab(window, (window->current + 1) % count);
        return PANEL_STAY;
    case UI_REQ_TAB_PREV:
        if ((window->style_bits & WINDOW_TABBED) && count > 1) {
            // Going back from tab 0 wraps to the last one. This is a separate case because -1 %
            // count would stay negative in C++.
            switch_tab(window, window->current > 0 ? window->current - 1 : count - 1);
        }
        return PANEL_STAY;
    case UI_REQ_RELAYOUT:
        // Laying out again at the same size is not a no-op: the bar height is read afresh from the
        // tab style's font, which moves the client area. The panels get the request itself only
        // after their rebuild.
        relayout(wm, window, window->width, window->height);
        for (int i = 0; i < count; ++i) panel_event(window_panel_at(*window, i), message);
        return PANEL_STAY;
    case UI_REQ_HIDE_WINDOW:
        window->state &= ~WINDOW_VISIBLE;
        // PANEL_HIDE makes wm_handle drop the focus, so it is answered only when this window has
        // it. Hiding another window must leave the focus where it is.
        return wm->focused >= 0 && wm_window_at(*wm, wm->focused) == window ? PANEL_HIDE : PANEL_STAY;
    case UI_REQ_SHOW_WINDOW:
        if (request.argument) {
            show(window);
        } else {
            window->state &= ~WINDOW_VISIBLE;
        }
        return PANEL_STAY;
    case UI_REQ_TOGGLE_PANEL: {
        int index = panel_index(*window, message.panel);
        if (index < 0) return PANEL_STAY;
        // Three cases: a hidden window is shown with the panel current; a visible one already on
        // that panel is hidden; a visible one on another panel stays and switches to it.
        if (!(window->state & WINDOW_VISIBLE)) {
            show(window);
            make_current(window, index);
        } else if (index == window->current) {
            window->state &= ~WINDOW_VISIBLE;
        } else {
            make_current(window, index);
        }
        return PANEL_STAY;
    }
    default: break;
    }
    Panel* panel = get_panel(*window, message.panel);
    if (panel) {
        // The sound is chosen from the request code and the panel's name and is played before the
        // panel sees the request, whatever it answers. A negative value means no sound.
        const int sound = ui_request_sound(request.code, panel->name);
        if (sound >= 0) ui_sound(UiSound(sound));
    }
    // Called even for a null panel, because panel_event then releases any data the message
    // carries.
    return panel_event(panel, message);
}

PanelAnswer window_handle(WindowManager* wm, UiWindow* window, const UiMessage& message) {
    switch (message.kind) {
    case UI_IN_TITLE:
        if (Panel* panel = get_panel(*window, message.panel)) {
            copy_text(panel->title, sizeof panel->title, reinterpret_cast<const char*>(message.payload),
                      UI_TITLE_SIZE);
            window->state |= bar_redraw_bits(*window);
        }
        return PANEL_STAY;
    case UI_IN_FOCUS_NAME: {
        int index = find_panel_by_name(*window, reinterpret_cast<const char*>(message.payload));
        if (index < 0) return PANEL_STAY;
        make_current(window, index);
        show(window);
        return PANEL_STAY;
    }
    case UI_IN_REQUEST:
        // A window without panels drops requests here, which protects the tab arithmetic and the
        // uses of `current` in request_to_window.
        if (window_panel_count(*window) == 0) return PANEL_STAY;
        return request_to_window(wm, window, message);
    default: return panel_event(get_panel(*window, message.panel), message);
    }
}

ErrorCode create_window(WindowManager* wm, const UiMessage& message) {
    UiCreateWindowPayload payload = ui_payload_get<UiCreateWindowPayload>(message);
    UiWindow* window = new (std::nothrow) UiWindow;
    if (!window) return ERR_MEMORY;
    window->id = payload.window;
    window->style_bits = payload.flags;
    window->tab_style = wm->tab_style;
    window->active_tab_style = wm->active_tab_style;
    // A focus-aware window starts out inactive, since creating it does not give it the focus. The
    // first activation is then a real change, which set_inactive passes on to the panels.
    window->state = WINDOW_DIRTY_CLIENT | WINDOW_VISIBLE | bar_bits(*window) |
                    ((window->style_bits & WINDOW_FOCUS_AWARE) ? WINDOW_INACTIVE : 0);
    // Error codes are the values above 0. If the panel array cannot be set up, the window is never
    // pushed, so the manager holds no pointer to the record deleted here.
    if (window->panels.init(INITIAL_PANELS) > 0 || wm->windows.push(window) > 0) {
        window->panels.free();
        delete window;
        return ERR_MEMORY;
    }
    // The layout must come before the surface operation, which makes the pixels at the window's
    // size.
    window_layout(window, payload.one_a, payload.one_b);
    if (wm->surfaces && wm->surfaces->create && !wm->surfaces->create(wm->surfaces->user, window)) {
        // The window was pushed last, so pop removes exactly this one before it is deleted.
        wm->windows.pop();
        window->panels.free();
        delete window;
        return ERR_GENERAL;
    }
    return ERR_OK;
}

ErrorCode create_panel(WindowManager* wm, const UiMessage& message) {
    const UiCreatePanelPayload payload = ui_payload_get<UiCreatePanelPayload>(message);
    UiWindow* window = get_window(*wm, payload.window);
    // A missing window was already logged by get_window and is not a creation failure, so the
    // answer is ERR_OK and nothing is allocated.
    if (!window) return ERR_OK;
    Panel* panel = new (std::nothrow) Panel;
    if (!panel) return ERR_MEMORY;
    // Once pushed, the panel belongs to the window and wm_destroy deletes it; only a failed push
    // leaves it to be deleted here.
    if (window->panels.push(panel) > 0) {
        delete panel;
        return ERR_MEMORY;
    }
    panel->id = payload.panel;
    panel->window_id = window->id;
    panel->ops = payload.family;
    copy_text(panel->name, sizeof panel->name, payload.name, sizeof payload.name);
    copy_text(panel->title, sizeof panel->title, payload.title, sizeof payload.title);
    copy_text(panel->short_title, sizeof panel->short_title, payload.short_title, sizeof payload.short_title);
    panel->client_width = window->client_rect.w;
    panel->client_height = window->client_rect.h;
    // set_inactive reports changes only, so a panel added later has to copy the window's present
    // state.
    panel->inactive = (window->state & WINDOW_INACTIVE) ? 1 : 0;
    window->state |= bar_redraw_bits(*window);
    if (panel->ops && panel->ops->create) {
        // Runs last, when ids, names, client size and the inactive flag are all filled in and can
        // be read by the operation.
        const ErrorCode err = panel->ops->create(panel, payload.setup);
        if (err > 0) {
            // The panel stays, empty: without its state record its family's
            // draw, frame and event must not run, so it keeps no family.
            panel->ops = nullptr;
            return err;
        }
    }
    return ERR_OK;
}

}  // namespace

// Addresses the message with the panel's own ids and hands it straight to the panel's event
// operation. It bypasses wm_handle, so the answer has no effect on focus or visibility unless the
// caller acts on it.
PanelAnswer panel_request(Panel* panel, int code, int argument) {
    return panel_event(panel, ui_request(panel->window_id, panel->id, code, argument));
}

ErrorCode wm_init(WindowManager* wm, const WmSurfaces* surfaces) {
    *wm = WindowManager{};
    wm->surfaces = surfaces ? surfaces : wm_gl_surfaces();
    return wm->windows.init(INITIAL_WINDOWS);
}

// Windows copy these pointers when they are created. Existing windows keep the styles they have,
// so call this before the windows that should use them are made.
void wm_set_tab_styles(WindowManager* wm, const TextStyle* tab_style, const TextStyle* active_tab_style) {
    wm->tab_style = tab_style;
    wm->active_tab_style = active_tab_style;
}

void wm_destroy(WindowManager* wm) {
    for (int i = 0; i < wm_window_count(*wm); ++i) {
        UiWindow* window = wm_window_at(*wm, i);
        for (int p = 0; p < window_panel_count(*window); ++p) {
            Panel* panel = window_panel_at(*window, p);
            // Each record is deleted only after its own destroy operation, which still receives it
            // whole; the same holds for the window and its surface below.
            if (panel->ops && panel->ops->destroy) panel->ops->destroy(panel);
            delete panel;
        }
        window->panels.free();
        if (wm->surfaces && wm->surfaces->destroy) wm->surfaces->destroy(wm->surfaces->user, window);
        delete window;
    }
    wm->windows.free();
    wm->focused = wm->previous = -1;
}

// Works in two stages. Creation, sizes, positions, relayout and focus by id are finished inside
// the first switch. Everything else falls through to one target window, whose panel answer then
// decides what happens to visibility and focus.
ErrorCode wm_handle(WindowManager* wm, const UiMessage& message) {
    switch (message.kind) {
    case UI_IN_REQUEST: {
        UiRequestPayload request = ui_payload_get<UiRequestPayload>(message);
        if (request.code == 0) return ERR_OK;
        if (request.code == UI_REQ_RELAYOUT) {
            // Relayout reaches every window, whatever window the message names. The answers can be
            // ignored because this request always ends in PANEL_STAY.
            for (int i = 0; i < wm_window_count(*wm); ++i) window_handle(wm, wm_window_at(*wm, i), message);
            return ERR_OK;
        }
        if (request.code == UI_REQ_FOCUS) {
            int target = index_of_id(*wm, message.window);
            // The named panel becomes current too, once its window has the focus.
            if (focus_switch(wm, target) && target >= 0) {
                window_handle(wm, wm_window_at(*wm, target), message);
            }
            return ERR_OK;
        }
        break;
    }
    case UI_IN_CREATE_WINDOW: return create_window(wm, message);
    case UI_IN_CREATE_PANEL: return create_panel(wm, message);
    case UI_IN_SCREEN_SIZE: {
        UiSizePayload size = ui_payload_get<UiSizePayload>(message);
        wm->screen_width = size.width;
        wm->screen_height = size.height;
        return ERR_OK;
    }
    case UI_IN_WINDOW_SIZE: {
        UiWindowRectPayload rect = ui_payload_get<UiWindowRectPayload>(message);
        if (UiWindow* window = get_window(*wm, rect.window)) relayout(wm, window, rect.a, rect.b);
        return ERR_OK;
    }
    case UI_IN_WINDOW_POS: {
        UiWindowRectPayload rect = ui_payload_get<UiWindowRectPayload>(message);
        if (UiWindow* window = get_window(*wm, rect.window)) {
            window->x = rect.a;
            window->y = rect.b;
        }
        return ERR_OK;
    }
    case UI_IN_FOCUS_NAME: {
        if (wm_window_count(*wm) == 0) {
            log_error("getindex_name(): no windows in manager");
            return ERR_OK;
        }
        const char* name = reinterpret_cast<const char*>(message.payload);
        int found = -1;
        // The search stops at the first window, in creation order, that has a panel of this name.
        for (int i = 0; i < wm_window_count(*wm) && found < 0; ++i) {
            if (find_panel_by_name(*wm_window_at(*wm, i), name) >= 0) found = i;
        }
        if (found < 0) return ERR_OK;
        // For a message addressed to UI_ANY, the lookup below resolves to the window just focused,
        // and window_handle there makes the named panel current and shows the window.
        focus_switch(wm, found);
        break;
    }
    default: break;
    }

    // Looked up only now, so that UI_ANY follows a focus change made above.
    UiWindow* target = get_window(*wm, message.window);
    if (!target) {
        // No panel will receive the message, so data it carries has to be released here.
        ui_message_discard(message);
        return ERR_OK;
    }
    switch (window_handle(wm, target, message)) {
    case PANEL_RELEASE_FOCUS: {
        // The console or chat opened over a menu gives the keys back to the
        // menu, not to the ride behind it.
        UiWindow* before = wm->previous >= 0 && wm->previous != wm->focused ? wm_window_at(*wm, wm->previous) : nullptr;
        if (before && before->id == WND_MENU && (before->state & WINDOW_VISIBLE) && target->id == WND_CHAT) {
            deactivate(wm, wm->focused);
            activate(wm, wm->previous);
            // The two indices trade places: with the chat at 3 focused and the menu at 1 before
            // it, the menu becomes focused and the chat becomes `previous`.
            std::swap(wm->focused, wm->previous);
        } else {
            give_up_focus(wm);
        }
        break;
    }
    case PANEL_HIDE:
        target->state &= ~WINDOW_VISIBLE;
        give_up_focus(wm);
        break;
    case PANEL_HIDE_BACK:
        target->state &= ~WINDOW_VISIBLE;
        deactivate(wm, wm->focused);
        // With no previous window (-1) nothing is activated, and the swap leaves the manager
        // without a focused window.
        activate(wm, wm->previous);
        std::swap(wm->focused, wm->previous);
        break;
    default: break;
    }
    return ERR_OK;
}

void wm_mark_all_dirty(WindowManager* wm) {
    for (int i = 0; i < wm_window_count(*wm); ++i) {
        UiWindow* window = wm_window_at(*wm, i);
        window->state |= WINDOW_DIRTY_CLIENT | bar_redraw_bits(*window);
    }
}

int wm_focused_window(const WindowManager& wm) { return wm.focused; }
int wm_window_count(const WindowManager& wm) { return static_cast<int>(wm.windows.size()); }
// The index must be in range: -1 would convert to a huge unsigned value, so results of the index
// lookups are tested before they get here.
UiWindow* wm_window_at(const WindowManager& wm, int index) { return wm.windows[uint64_t(index)]; }

// A linear scan in creation order. Ids are not checked for duplicates at creation, and the first
// match wins.
UiWindow* wm_find_window(const WindowManager& wm, int id) {
    for (int i = 0; i < wm_window_count(wm); ++i) {
        if (wm_window_at(wm, i)->id == id) return wm_window_at(wm, i);
    }
    return nullptr;
}

int window_panel_count(const UiWindow& window) { return static_cast<int>(window.panels.size()); }
Panel* window_panel_at(const UiWindow& window, int index) {
    return window.panels[uint64_t(index)];
}
Panel* window_current_panel(const UiWindow& window) {
    return window_panel_count(window) > 0 ? window_panel_at(window, window.current) : nullptr;
}

int window_bar_height(const UiWindow& window) {
    return window.tab_style && window.tab_style->font ? window.tab_style->font->line_height : 0;
}

void window_layout(UiWindow* window, int width, int height) {
    // Sizes of zero or below become 1, so a window is never without an area.
    int w = std::max(width, 1);
    int h = std::max(height, 1);
    if (window->style_bits & WINDOW_TABBED) {
        int bar = window_bar_height(*window);
        // The window is at least as tall as its bar, which keeps h - bar from going negative. For
        // 200 x 100 with a bar of 16, the client rectangle is {0, 16, 200, 84}.
        h = std::max(bar, h);
        window->bar_rect = {0, 0, w, bar};
        window->client_rect = {0, bar, w, h - bar};
        mat4_ortho(window->bar_projection, 0, float(w), float(bar), 0, -1, 1);
    } else {
        window->client_rect = {0, 0, w, h};
    }
    // Spans the client area's own size starting at 0, so panels draw in coordinates that do not
    // depend on the bar above them.
    mat4_ortho(window->client_projection, 0, float(w), float(window->client_rect.h), 0, -1, 1);
    // The clamped values are stored, not the requested ones; surfaces and later relayouts read
    // them from here.
    window->width = w;
    window->height = h;
}
