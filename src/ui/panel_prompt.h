// The text prompt dialog's panel family: a heading and a field the player
// types into; its logic is dialog_model.h's TextPrompt, opened by the
// AskTextRequest data the panel is handed.
#pragma once
#include "ui/panel.h"

const PanelFamily* panel_prompt_family();
