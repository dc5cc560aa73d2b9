// resources/corvan/help_texts.h
//
// The pop-up help of dialog controls: a short text for each context help id a control
// carries, shown when a person asks what that one control does (Shift+F1 on it).
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

// The text of a context help id; null when there is none.
const char* FindHelpText(DWORD contextId);
// The text of control controlId of a dialog made from dialogTemplate, for a control that
// carries no context id of its own; null when there is none.
const char* FindControlHelpText(const DLGTEMPLATE* dialogTemplate, int controlId);
