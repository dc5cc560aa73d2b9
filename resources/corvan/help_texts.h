// resources/corvan/help_texts.h
//
// The pop-up help of dialog controls: a short text for each context help id a control
// carries, shown when a person asks what that one control does (Shift+F1 on it).
#pragma once

#include "platform/win32/kernel/kernel.h"

// The text of a context help id; null when there is none.
const char* FindHelpText(DWORD contextId);
