// platform/win32/user/user.h
//
// The user layer: what the product uses of user32. Other folders include this header (and
// tests automation.h). Today it holds message boxes and beeps; windows, message queues,
// dialogs and the display join it here.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include "platform/win32/user/message_box.h"
