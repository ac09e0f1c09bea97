// The program's one console: the interpreter, key maps and cvars that every
// command, binding and configuration file acts on. It lives with the entry
// point because the full command table reaches into every subsystem.
#include "app/main_entry.h"
#include "console/cmd_config.h"
#include "console/cmd_editor.h"
#include "console/cmd_game.h"
#include "console/config.h"
#include "console/settings_bind.h"
#include "editor/editor_doc.h"
#include "net/net_commands.h"
#include "net/net_wiring.h"
#include "platform/window_program.h"
#include "render/pack.h"
#include "render/scene.h"
#include "ui/editor_commands.h"
#include "ui/editor_screen.h"
#include "ui/ui_commands.h"
#include "ui/ui_core.h"

namespace {

Console program_console;
// The level the editor's commands act on.
EditorDoc program_editor_doc;

// The command table of the program. Commands that need modules still being
// written join it as those modules land.
ErrorCode register_program_commands(Csys* cs) {
    TRY(settings_bind(cs, entry_game_settings()));
    TRY(console_register_headless_commands(cs));
    TRY(game_register_commands(cs));
    editor_commands_set_document(&program_editor_doc);
    TRY(editor_register_commands(cs));
    editor_screen_setup(&program_console, &program_editor_doc, &entry_scene()->editor);
    TRY(editor_register_screen_commands(cs));
    TRY(ui_register_commands(cs));
    TRY(net_register_online_commands(entry_online(), cs));
    return window_register_commands(cs);
}

// The cvars' change reactions of the modules that exist; the rest stay the
// console's no-ops.
const CvarHooks* program_cvar_hooks() {
    static CvarHooks hooks = *cvar_hooks_pending();
    window_set_cvar_hooks(&hooks);
    settings_set_cvar_hooks(&hooks);
    pack_set_cvar_hooks(&hooks);
    ui_set_cvar_hooks(&hooks);
    net_set_cvar_hooks(&hooks);
    return &hooks;
}

}  // namespace

Console* entry_console() { return &program_console; }

namespace {
bool hold_quit(void*) { return editor_screen_hold_quit(); }
}  // namespace

ErrorCode entry_console_start() {
    program_console.hooks.hold_quit = hold_quit;
    program_console.hooks.cvar_hooks = program_cvar_hooks();
    program_console.online = entry_online();
    program_console.game = entry_game();
    program_console.app = entry_app();
    program_console.clock = entry_clock();
    net_fill_console_hooks(&program_console.hooks);
    return console_start(&program_console, register_program_commands);
}

void entry_console_stop() {
    console_stop(&program_console);
    editor_screen_teardown();
    editor_commands_set_document(nullptr);
    editor_close(&program_editor_doc);
}

// Every held key is released, so the "-" half of each held command runs
// before the modules shut down.
void entry_release_keys() {
    if (program_console.created) keymaps_set_enabled(&program_console.keymaps, 0);
}
