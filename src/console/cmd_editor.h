// The level editor's commands: the same changes the editor's mouse and keys
// make, as console commands on one document (editor/editor_doc.h), so they
// can be bound, scripted and run without a window. The program owns the
// document and hands it over with editor_commands_set_document.
#pragma once
#include "base/errors.h"
#include "console/csys.h"

struct EditorDoc;

// The document the commands act on; null makes them say there is none.
void editor_commands_set_document(EditorDoc* doc);
// Registers `editnew` through `editcheck`.
[[nodiscard]] ErrorCode editor_register_commands(Csys* cs);
