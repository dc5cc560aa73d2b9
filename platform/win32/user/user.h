// platform/win32/user/user.h
//
// The user layer: what the product uses of user32. Other folders include this header (and
// tests automation.h): window classes and windows, message queues, timers, hot keys,
// painting, metrics, cursors, message boxes, dialogs, the standard controls, the caret and
// the clipboard.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include "platform/win32/user/caret.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/controls.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/dialog.h"
#include "platform/win32/user/hot_key.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/message_constants.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/rect.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/user_types.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_position.h"
