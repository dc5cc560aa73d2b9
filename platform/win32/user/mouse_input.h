// platform/win32/user/mouse_input.h
//
// Mouse settings of the window layer.
#pragma once

#include "platform/win32/kernel/kernel.h"

// The longest time between two presses of a button that make a double click, in ms.
UINT GetDoubleClickTime();
