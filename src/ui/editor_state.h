// The record of the level editor's screen: the session, whether it is on
// screen or riding, and the faults of the level as last checked. The screen
// (ui/editor_screen.h) owns the one record; the drawing reads it.
#pragma once
#include <vector>

#include "base/files.h"
#include "editor/editor_rules.h"
#include "editor/editor_session.h"

struct Console;

struct SceneEditorView;

struct EditorScreen {
    Console* console = nullptr;
    // The scene's editor view, where the document is shown while the editor
    // is open (null: nowhere).
    SceneEditorView* view = nullptr;
    EditorSession session;
    bool open = false;     // the editor is on screen (or riding)
    bool riding = false;   // a test ride is on
    bool practice = false;  // the ride starts from the pointer and records nothing
    // The ride's copy of the level, rewritten for every ride.
    char ride_path[PATH_SIZE] = {};
    uint64_t faults_revision = UINT64_MAX;  // the session revision the faults are of
    std::vector<LevelFault> faults;
    int palette_scroll = 0;
};
