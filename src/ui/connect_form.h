// The connect form of the Online entry: one box with the server's host and
// port, the player's name and password, and Connect and Cancel. Up, Down and
// Tab move between the rows (the mouse selects one by pointing at it), typed
// text goes into the row's field, Return on a field goes to the next row and
// on the password or Connect sends the form. Sending runs the console's
// `online` command with what was typed, which sets the host, port and name
// settings, hashes the password into `pwdhash` (the password itself is never
// kept) and connects; a name whose password hash is kept may leave the
// password empty. What was typed stays in the form for the next time.
#pragma once
#include <cstddef>

#include "ui/dialog_model.h"
#include "ui/panel_event.h"

enum ConnectFormRow : int {
    CONNECT_ROW_HOST = 0,
    CONNECT_ROW_PORT,
    CONNECT_ROW_NAME,
    CONNECT_ROW_PASSWORD,
    CONNECT_ROW_CONNECT,
    CONNECT_ROW_CANCEL,
    CONNECT_ROW_COUNT,
};
constexpr int CONNECT_FIELD_COUNT = CONNECT_ROW_CONNECT;

struct ConnectForm {
    DialogField fields[CONNECT_FIELD_COUNT];
    int selected = CONNECT_ROW_HOST;
    // The name whose password hash the settings keep ("" for none): with
    // that name the password may stay empty.
    char kept_name[DIALOG_TEXT_SIZE] = {};
    // Why the form was not sent, or the last field's own hint; "" for none.
    char hint[DIALOG_TEXT_SIZE] = {};
};

// What the form starts from: the settings, and the name whose password hash
// is kept. The host, port and name typed last win over the settings when
// the form was filled before (a refused login clears the name setting, and
// the player should not have to type it again).
struct ConnectFormStart {
    const char* host = "";
    int port = 4000;
    const char* name = "";
    bool password_kept = false;
};

void connect_form_init(ConnectForm& form);
// Opening: the fields from the settings (or from what was typed before), the
// password empty, the first row that needs typing selected.
void connect_form_open(ConnectForm& form, const ConnectFormStart& start);
void connect_form_type(ConnectForm& form, const char* text);
PanelAnswer connect_form_event(ConnectForm& form, int event, int argument, const PanelOut& out);

// The label and the shown value of a row (the password as stars, or
// "(kept)" when it may stay empty).
const char* connect_form_label(int row);
void connect_form_value(const ConnectForm& form, int row, char* out, size_t size);
// The line under the form: the hint, else what Return does here.
const char* connect_form_hint(const ConnectForm& form);
