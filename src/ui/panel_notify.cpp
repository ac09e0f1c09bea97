#include "ui/panel_notify.h"

#include <cstring>

#include "console/cvar_table.h"
#include "render/renderer.h"
#include "ui/panel_box.h"
#include "ui/panel_glue.h"
#include "ui/panel_ids.h"
#include "ui/ui_notify.h"

namespace {

void notify_take(Panel* panel, const void* data) {
    const auto& r = *static_cast<const UiNotification*>(data);
    notify_queue_push(panel_state<LineBox>(panel)->queue, r.text, r.error);
}

void notify_frame(Panel* panel, const Mat4& projection) {
    LineBox& p = *panel_state<LineBox>(panel);
    const CvarValues* cvars = panels_cvars();
    float notify_time = cvars ? cvars->ui_notifytime : 4.0f;
    float queue_time = cvars ? cvars->ui_notifyqtime : 1.0f;
    switch (notify_queue_frame(p.queue, panel_now(), notify_time, queue_time)) {
        case NOTIFY_SHOW: {
            TextStyle style = ui_styles.menu;
            if (p.queue.shown.error && cvars) std::memcpy(style.fg, cvars->ui_errfg, sizeof style.fg);
            label_set_style(p.line, style);
            label_set_text(p.line, p.queue.shown.text);
            // In the timer's band at the top, under the status line's place.
            box_place(WND_NOTIFY, p.queue.shown.text, style, 2 * box_margin() + box_height(ui_styles.menu));
            // The box gets its new size with the next messages, and then the
            // whole panel is drawn again; drawn now, the text would be cut
            // to the old box for a frame.
            return;
        }
        case NOTIFY_HIDE: ui_post_request(WND_NOTIFY, UI_ANY, UI_REQ_SHOW_WINDOW, 0); break;
        default:
            if (!p.queue.visible && p.queue.waiting.empty())
                ui_post_request(WND_NOTIFY, UI_ANY, UI_REQ_SHOW_WINDOW, 0);
            break;
    }
    line_box_frame(panel, projection);
}

PanelAnswer notify_event(Panel* panel, const UiMessage& message) {
    if (message.kind == UI_IN_DATA) box_take_data(message, notify_take, panel);
    return PANEL_STAY;
}

const PanelFamily kNotifyFamily = {LineBoxLife::create, LineBoxLife::destroy, line_box_rebuild,
                                   line_box_draw,       notify_frame,         notify_event};

}  // namespace

const PanelFamily* panel_notify_family() { return &kNotifyFamily; }
