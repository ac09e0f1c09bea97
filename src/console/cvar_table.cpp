// Registration of the program's cvars from the rows of VURIX_CVARS.
#include "console/cvar_table.h"
#include "console/csys.h"

#include <cstddef>

namespace {

// Expands the VURIX_CVARS list once into compile-time checks and once into a constant array of
// rows, then registers those rows with a console. A row holds its variable's byte offset, not a
// pointer, so the same array can bind cvars to whichever CvarValues the caller passes.
// Registration picks the change callback by hook number, adds the cvar through the call for its
// type and then attaches the help text. The short flag names defined first are the ones the list
// itself uses.
constexpr int SAVED = CVAR_SAVED;
constexpr int SECRET = CVAR_SECRET;

// The initialisers are positional and must follow the field order of CvarRow. B(vsync, 1, SAVED,
// SWAP_INTERVAL, ...) becomes "vsync", the offset of vsync, CVAR_HOOK_SWAP_INTERVAL, default 1 and
// range 0 to 1.
#define CVAR_ROW_B(name, def, flags, hook, help) \
    {#name, CVAR_BOOL, offsetof(CvarValues, name), flags, CVAR_HOOK_##hook, def, 0, 0, nullptr, 0, 1, 0, 0, help},
#define CVAR_ROW_I(name, def, lo, hi, flags, hook, help) \
    {#name, CVAR_INT, offsetof(CvarValues, name), flags, CVAR_HOOK_##hook, def, 0, 0, nullptr, lo, hi, 0, 0, help},
#define CVAR_ROW_F(name, def, lo, hi, flags, hook, help) \
    {#name, CVAR_FLOAT, offsetof(CvarValues, name), flags, CVAR_HOOK_##hook, 0, def, 0, nullptr, 0, 0, lo, hi, help},
// The colour stays packed in the row; register_row unpacks it.
#define CVAR_ROW_C(name, rgba, flags, hook, help) \
    {#name, CVAR_COLOR, offsetof(CvarValues, name), flags, CVAR_HOOK_##hook, 0, 0, rgba, nullptr, 0, 0, 0, 0, help},
// The maximum length goes into the integer range, with 0 as the shortest.
#define CVAR_ROW_S(name, def, max, flags, hook, help) \
    {#name, CVAR_STRING, offsetof(CvarValues, name), flags, CVAR_HOOK_##hook, 0, 0, 0, def, 0, max, 0, 0, help},

// A row without a description does not build.
#define CVAR_HELP_CHECK(name, help) static_assert(sizeof(help) > 1, "cvar " #name " has no description");
#define CVAR_CHECK_B(name, def, flags, hook, help) CVAR_HELP_CHECK(name, help)
#define CVAR_CHECK_I(name, def, lo, hi, flags, hook, help) CVAR_HELP_CHECK(name, help)
#define CVAR_CHECK_F(name, def, lo, hi, flags, hook, help) CVAR_HELP_CHECK(name, help)
#define CVAR_CHECK_C(name, rgba, flags, hook, help) CVAR_HELP_CHECK(name, help)
#define CVAR_CHECK_S(name, def, max, flags, hook, help) CVAR_HELP_CHECK(name, help)
// Produces only assertions, no data. An empty literal has size 1, its terminator, so it fails the
// > 1 test.
VURIX_CVARS(CVAR_CHECK_B, CVAR_CHECK_I, CVAR_CHECK_F, CVAR_CHECK_C, CVAR_CHECK_S)
#undef CVAR_HELP_CHECK
#undef CVAR_CHECK_B
#undef CVAR_CHECK_I
#undef CVAR_CHECK_F
#undef CVAR_CHECK_C
#undef CVAR_CHECK_S

constexpr CvarRow rows[] = {
    VURIX_CVARS(CVAR_ROW_B, CVAR_ROW_I, CVAR_ROW_F, CVAR_ROW_C, CVAR_ROW_S)
};

#undef CVAR_ROW_B
#undef CVAR_ROW_I
#undef CVAR_ROW_F
#undef CVAR_ROW_C
#undef CVAR_ROW_S

// Reactions for a console whose owners are not running (the headless tool,
// tests, and the user interface and online session, which install nothing
// yet): they do nothing. The program puts the window's, the renderer's and the
// replay camera's own reactions over them.
void window_mode_pending(Csys*) {}
void swap_interval_pending(Csys*) {}
void relayout_pending(Csys*) {}
void restyle_pending(Csys*) {}
void show_window_pending(Csys*) {}
void load_lgr_pending(Csys*) {}
void free_spy_pending(Csys*) {}
void online_settings_pending(Csys*) {}

// Indexed by CvarHook, so the entries must keep the order of that enum; two swapped lines would
// run the wrong reaction. The leading null stands for CVAR_HOOK_NONE.
constexpr CvarHooks pending_hooks = {{
    nullptr,
    window_mode_pending,
    swap_interval_pending,
    relayout_pending,
    restyle_pending,
    show_window_pending,
    load_lgr_pending,
    free_spy_pending,
    online_settings_pending,
}};
static_assert(sizeof pending_hooks.on_change / sizeof pending_hooks.on_change[0] == CVAR_HOOK_COUNT);

ErrorCode register_row(Csys* cs, const CvarRow& row, CvarValues* values, CvarChangeFn on_change) {
    // The offset counts bytes, hence the char pointer; row.type then decides which pointer type
    // the field is cast to, so it must match the field's declaration.
    char* field = reinterpret_cast<char*>(values) + row.offset;
    switch (row.type) {
    case CVAR_BOOL:
        return csys_add_cvar_bool(cs, row.name, reinterpret_cast<int*>(field), row.default_int, row.flags,
                                  on_change);
    case CVAR_INT:
        return csys_add_cvar_int(cs, row.name, reinterpret_cast<int*>(field), row.default_int, row.min_int,
                                 row.max_int, row.flags, on_change);
    case CVAR_FLOAT:
        return csys_add_cvar_float(cs, row.name, reinterpret_cast<float*>(field), row.default_float,
                                   row.min_float, row.max_float, row.flags, on_change);
    case CVAR_COLOR: {
        float color[4];
        color_from_rgba(color, row.default_color);
        return csys_add_cvar_color(cs, row.name, reinterpret_cast<float*>(field), color, row.flags, on_change);
    }
    case CVAR_STRING:
        return csys_add_cvar_string(cs, row.name, field, row.default_text, row.min_int, row.max_int,
                                    row.flags, on_change);
    default: return ERR_INVALID;
    }
}

}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const CvarRow> cvar_table_rows() { return rows; }

const CvarHooks* cvar_hooks_pending() { return &pending_hooks; }

ErrorCode cvar_table_register(Csys* cs, CvarValues* values, const CvarHooks* hooks) {
    if (!hooks) hooks = &pending_hooks;
    for (const CvarRow& row : rows) {
        // CVAR_HOOK_NONE and numbers outside the enum give no callback, whatever the hook table
        // holds at index 0.
        CvarChangeFn on_change = row.hook > CVAR_HOOK_NONE && row.hook < CVAR_HOOK_COUNT
                                     ? hooks->on_change[row.hook]
                                     : nullptr;
        // A failure returns at once, and nothing here takes back the rows already added.
        TRY(register_row(cs, row, values, on_change));
        // The add calls take no help text, so it is set on the cvar found by name. This has to
        // come after the add succeeded, because the lookup result is used without a null test.
        csys_find_cvar(cs, row.name)->help = row.help;
    }
    return 0;
}
