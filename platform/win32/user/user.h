// platform/win32/user/user.h
//
// The user layer: what the product uses of user32. Other folders include this header (and
// tests automation.h): window classes and windows, message queues, timers, hot keys,
// painting, metrics, cursors, icons, message boxes, dialogs, the standard controls, the caret, the
// clipboard, keyboard accelerators, menus and context help. The product reaches the display only
// through this layer, so the two questions it has about where windows appear are answered here.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include "platform/win32/user/accelerator.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/context_help.h"
#include "platform/win32/user/controls.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/dialog.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/hot_key.h"
#include "platform/win32/user/icon.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/message_constants.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/mouse_input.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/rect.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/type_ahead.h"
#include "platform/win32/user/user_types.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_position.h"

namespace glimmora::user {

// The name of the display the windows appear on ("headless" shows nothing).
const char* DisplayName();

// TRUE when the last message box the calling thread showed was answered by nobody (the
// headless default). A caller that would ask again until someone acts (insert a disk) stops.
bool LastMessageBoxWasUnanswered();

// The program is being ended from outside (a terminate request): nobody will answer on the
// screen any more. While set, message boxes and modal dialogs are answered as where nobody
// sees the windows, those open included once they are closed (a box by its default button, a
// dialog as its Cancel), and the window a modal dialog held is asked to close when the dialog
// ends. Cleared once the program has reached its end.
void SetSessionEnding(bool ending);
bool SessionEnding();

} // namespace glimmora::user
