// The question dialog's panel family: a question over a list of answers;
// its logic is dialog_model.h's Question, opened by the AskChoiceRequest
// data the panel is handed.
#pragma once
#include "ui/panel.h"

const PanelFamily* panel_question_family();
