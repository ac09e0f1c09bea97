// The level editor on screen: the editing session over the program's editor
// document, shown in place of the game's scene while it is open, with its
// toolbar, status line and marks drawn over the level (ui/editor_draw.h).
// While it is open and no window of the interface has the keys, the mouse
// is the editor's and the key map is the editor's ('e'), so every key is a
// binding of an editor command (ui/editor_commands.h) listed in Controls.
// A test ride hands the screen to the game until the run ends or Escape,
// then the editor comes back with its view where it was.
#pragma once
#include "ui/editor_state.h"

struct Console;
struct EditorDoc;
struct GameHooks;
struct SceneEditorView;

// The one screen of the program, over the program's editor document, shown
// in the scene's editor view (may be null: shown nowhere).
void editor_screen_setup(Console* console, EditorDoc* doc, SceneEditorView* view);
void editor_screen_teardown();
EditorScreen* editor_screen();

// Shows the editor over the document as it is (frames it when framed).
void editor_screen_show(bool frame);
// Leaves it; the document stays as it is.
void editor_screen_hide();
// Open and not riding: the editor has the mouse and its key map.
bool editor_screen_editing();
// The faults of the level as it is now (computed once per change).
const std::vector<LevelFault>& editor_screen_faults();

// A mouse event while no window of the interface has the keys: true when
// the editor took it.
bool editor_screen_pointer(int kind, int value, int x, int y);

// Starts a test ride (from the pointer for a practice); false after saying
// why it cannot.
[[nodiscard]] bool editor_screen_ride(bool from_pointer);

// The game's hooks the ride needs: the end of a run comes back to the
// editor instead of the play menu, and a practice records nothing.
void editor_screen_wrap_game_hooks(GameHooks* hooks);

// Asked before the program quits: true (after asking the player) while the
// edited level has changes that were not saved.
bool editor_screen_hold_quit();
