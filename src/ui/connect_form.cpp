/*
 * Keeps the rows of a small form, moves the selection between them and turns the typed texts into
 * one `online` console command. Events and text act on the selected row, and send checks the
 * fields in row order, so the first wrong one gets the selection and a hint. connect_form_init
 * gives the fields their limits and must run before connect_form_open, which fills them and picks
 * the starting row. The password is dropped from the form once the command was handed over, while
 * the other fields keep their text.
 */
#include "ui/connect_form.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/strings.h"
#include "ui/quote.h"

namespace {

constexpr int HOST_LENGTH = 127;
constexpr int PORT_LENGTH = 5;
constexpr int NAME_LENGTH = 19;      // the server's user names
constexpr int PASSWORD_LENGTH = 65;

// Host names and addresses: printable ASCII without the space and the quote.
constexpr const char* host_characters() {
    // The backslash is left out as well as the quote.
    return "!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{|}~";
}

// The high bytes user names and passwords may hold, as the server takes them.
#define HIGH_NAME_BYTES                                                                                           \
    "\x82\x84\x85\x86\x87\x89\x91\x92\x96\x9C\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF\xB1" \
    "\xB2\xB3\xB4\xB6\xB9\xBA\xBB\xBC\xBF\xC2\xC3\xC6\xE2"
#define PRINTABLE_NO_SPACE \
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
constexpr const char* USER_CHARACTERS = PRINTABLE_NO_SPACE HIGH_NAME_BYTES;
constexpr const char* PASSWORD_CHARACTERS = " " PRINTABLE_NO_SPACE HIGH_NAME_BYTES;
#undef HIGH_NAME_BYTES
#undef PRINTABLE_NO_SPACE

// Connect and Cancel are rows without an entry in fields, so a row has to pass this test before it
// is used as an index there.
bool is_field(int row) { return row >= 0 && row < CONNECT_FIELD_COUNT; }

// The names must match exactly, case included. The test runs afresh at each call, so changing a
// kept "anna" to "ann" makes the password required again, and typing the last letter back lifts
// that.
bool password_may_be_empty(const ConnectForm& form) {
    return form.kept_name[0] && std::strcmp(form.kept_name, form.fields[CONNECT_ROW_NAME].text) == 0;
}

// Moving past either end stays on the end row, and any selection, even of the same row, removes
// the form's hint.
void select(ConnectForm& form, int row) {
    form.selected = std::clamp(row, 0, CONNECT_ROW_COUNT - 1);
    form.hint[0] = '\0';
}

// A complaint about a row: it is selected and the hint says why.
bool refuse(ConnectForm& form, int row, const char* why) {
    // The selection comes first because select clears the hint that is written next.
    select(form, row);
    copy_bounded(form.hint, why);
    return false;
}

// The whole text must be a number: "80x" fails because strtol stops at the x. Five digits fit the
// field, so 99999 can be typed and is refused here by the range.
bool valid_port(const char* text, long* port) {
    char* end = nullptr;
    *port = std::strtol(text, &end, 10);
    return text[0] && *end == '\0' && *port >= 1 && *port <= 65535;
}

// The form as an `online` command: "host:port" ("[v6]:port" for an IPv6
// address), the name and, unless the kept hash serves, the password.
bool send(ConnectForm& form, const PanelOut& out) {
    // These point into the fields themselves, so no field may change before the command line is
    // built.
    const char* host = form.fields[CONNECT_ROW_HOST].text;
    const char* name = form.fields[CONNECT_ROW_NAME].text;
    const char* password = form.fields[CONNECT_ROW_PASSWORD].text;
    long port = 0;
    if (!host[0]) return refuse(form, CONNECT_ROW_HOST, "Type the server's host name or address");
    if (!valid_port(form.fields[CONNECT_ROW_PORT].text, &port))
        return refuse(form, CONNECT_ROW_PORT, "The port is a number from 1 to 65535");
    if (!name[0]) return refuse(form, CONNECT_ROW_NAME, "Type your name on the server");
    if (!password[0] && !password_may_be_empty(form))
        return refuse(form, CONNECT_ROW_PASSWORD, "Type your password");
    // The longest result fits: 127 characters of host, two brackets, a colon, five digits and the
    // terminator make 136 of the 143 bytes.
    char server[HOST_LENGTH + 16];
    // A colon inside the host marks an IPv6 address: "::1" with port 4000 becomes "[::1]:4000", so
    // its own colons can't be confused with the one before the port.
    std::snprintf(server, sizeof server, std::strchr(host, ':') ? "[%s]:%ld" : "%s:%ld", host, port);
    // Twice the source size leaves room for every character to gain an escape character.
    char quoted_server[2 * sizeof server + 1], quoted_name[2 * DIALOG_TEXT_SIZE + 1],
        quoted_password[2 * DIALOG_TEXT_SIZE + 1];
    if (!quote_escape(quoted_server, server, sizeof quoted_server) ||
        !quote_escape(quoted_name, name, sizeof quoted_name) ||
        !quote_escape(quoted_password, password, sizeof quoted_password))
        return refuse(form, CONNECT_ROW_HOST, "Too long");
    // Large enough for all three escaped texts with the command word and quotes, so snprintf does
    // not cut the line and the length test below sees its true length.
    char line[4 * DIALOG_TEXT_SIZE + sizeof quoted_server + 32];
    // Without a password the third argument is left out altogether, not sent as an empty string.
    if (password[0])
        std::snprintf(line, sizeof line, "online \"%s\" \"%s\" \"%s\"", quoted_server, quoted_name, quoted_password);
    else
        std::snprintf(line, sizeof line, "online \"%s\" \"%s\"", quoted_server, quoted_name);
    // A console line cut short would run something else than was typed.
    if (std::strlen(line) >= UI_LINE_SIZE) {
        std::memset(line, 0, sizeof line);
        return refuse(form, CONNECT_ROW_HOST, "The server's name and yours are too long together");
    }
    panel_run(out, line);
    // The password goes with the command only: the form forgets it.
    dialog_field_set(form.fields[CONNECT_ROW_PASSWORD], "");
    std::memset(line, 0, sizeof line);
    std::memset(quoted_password, 0, sizeof quoted_password);
    return true;
}

}  // namespace

// Starts from an empty form, so calling it again also loses the host, port and name typed earlier.
void connect_form_init(ConnectForm& form) {
    form = ConnectForm{};
    dialog_field_setup(form.fields[CONNECT_ROW_HOST], HOST_LENGTH, host_characters());
    dialog_field_setup(form.fields[CONNECT_ROW_PORT], PORT_LENGTH, "0123456789");
    dialog_field_setup(form.fields[CONNECT_ROW_NAME], NAME_LENGTH, USER_CHARACTERS);
    dialog_field_setup(form.fields[CONNECT_ROW_PASSWORD], PASSWORD_LENGTH, PASSWORD_CHARACTERS);
}

void connect_form_open(ConnectForm& form, const ConnectFormStart& start) {
    DialogField& host = form.fields[CONNECT_ROW_HOST];
    DialogField& port = form.fields[CONNECT_ROW_PORT];
    DialogField& name = form.fields[CONNECT_ROW_NAME];
    // Host and port take the setting only while they are empty, so what was typed before stays.
    if (!host.text[0]) dialog_field_set(host, start.host);
    if (!port.text[0]) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", start.port);
        dialog_field_set(port, text);
    }
    // Unlike the host, a name in the settings replaces the one in the field; the typed name
    // survives only when the setting is empty.
    if (start.name[0]) dialog_field_set(name, start.name);
    dialog_field_set(form.fields[CONNECT_ROW_PASSWORD], "");
    for (DialogField& field : form.fields) field.hint[0] = '\0';
    // Has to be set before the starting row is chosen, because password_may_be_empty compares the
    // name field with it.
    copy_bounded(form.kept_name, start.password_kept ? start.name : "");
    // Connect is the start when nothing is left to type. With host and name filled but no kept
    // password for that name, the password row is chosen instead.
    int row = CONNECT_ROW_CONNECT;
    if (!host.text[0])
        row = CONNECT_ROW_HOST;
    else if (!name.text[0])
        row = CONNECT_ROW_NAME;
    else if (!password_may_be_empty(form))
        row = CONNECT_ROW_PASSWORD;
    select(form, row);
}

void connect_form_type(ConnectForm& form, const char* text) {
    if (!is_field(form.selected)) return;
    DialogField& field = form.fields[form.selected];
    dialog_field_insert(field, text);
    // Copied even when empty, so a complaint from send disappears with the next text typed into a
    // field.
    copy_bounded(form.hint, field.hint);
}

PanelAnswer connect_form_event(ConnectForm& form, int event, int argument, const PanelOut& out) {
    // A missing or negative count moves one row. PANEL_EV_SELECT uses the raw argument instead,
    // since there it is the row itself and 0 means the host.
    const int step = argument > 0 ? argument : 1;
    switch (event) {
        case PANEL_EV_SELECT: select(form, argument); return PANEL_STAY;
        case PANEL_EV_SELECTUP:
        case PANEL_EV_SCROLLUP: select(form, form.selected - step); return PANEL_STAY;
        case PANEL_EV_SELECTDN:
        case PANEL_EV_SCROLLDN: select(form, form.selected + step); return PANEL_STAY;
        case PANEL_EV_COMPLETE:  // Tab: the next row, round to the first
            select(form, (form.selected + 1) % CONNECT_ROW_COUNT);
            return PANEL_STAY;
        case PANEL_EV_RETURN:
        case PANEL_EV_RETURNALT:
            if (form.selected == CONNECT_ROW_CANCEL) {
                panel_focus(out, "main");
                return PANEL_STAY;
            }
            // Return on host, port or name only moves on; the password and Connect rows fall
            // through to send.
            if (form.selected < CONNECT_ROW_PASSWORD) {
                select(form, form.selected + 1);
                return PANEL_STAY;
            }
            // After a refusal the focus stays here, where the row to correct is already selected.
            if (send(form, out)) panel_focus(out, "main");
            return PANEL_STAY;
        case PANEL_EV_CANCEL: panel_focus(out, "main"); return PANEL_STAY;
        case PANEL_EV_COPY:
        case PANEL_EV_CUT:
            // A password never goes to the clipboard, where any program could read it.
            if (form.selected == CONNECT_ROW_PASSWORD) return PANEL_STAY;
            [[fallthrough]];
        case PANEL_EV_BACKSPACE:
        case PANEL_EV_PASTE:
            // On Connect and Cancel there is no text to edit, so these events do nothing.
            if (is_field(form.selected)) {
                dialog_field_edit(form.fields[form.selected], event, out);
                copy_bounded(form.hint, form.fields[form.selected].hint);
            }
            return PANEL_STAY;
        default: return PANEL_STAY;
    }
}

// The labels stand in the order of ConnectFormRow, so a new row needs its label at the same place.
const char* connect_form_label(int row) {
    static const char* const labels[CONNECT_ROW_COUNT] = {"Server", "Port", "Name", "Password", "Connect", "Cancel"};
    return row >= 0 && row < CONNECT_ROW_COUNT ? labels[row] : "";
}

void connect_form_value(const ConnectForm& form, int row, char* out, size_t size) {
    if (!size) return;
    out[0] = '\0';
    if (!is_field(row)) return;
    const char* text = form.fields[row].text;
    if (row != CONNECT_ROW_PASSWORD) {
        copy_bounded(out, text, size);
        return;
    }
    if (!text[0] && password_may_be_empty(form)) {
        copy_bounded(out, "(kept)", size);
        return;
    }
    // One star per character, cut to leave room for the terminator: ten characters in a buffer of
    // 8 show seven stars.
    const size_t n = std::min(std::strlen(text), size - 1);
    std::memset(out, '*', n);
    out[n] = '\0';
}

// A hint wins over the row's standing advice until the selection moves or an edit replaces it. The
// result may point into the form, so it changes with it.
const char* connect_form_hint(const ConnectForm& form) {
    if (form.hint[0]) return form.hint;
    switch (form.selected) {
        case CONNECT_ROW_PASSWORD:
            return password_may_be_empty(form) ? "Return connects; the password kept for this name serves"
                                               : "Return connects";
        case CONNECT_ROW_CONNECT: return "Return connects";
        case CONNECT_ROW_CANCEL: return "Return goes back";
        default: return "Tab, Down or Return: the next row; Escape goes back";
    }
}
