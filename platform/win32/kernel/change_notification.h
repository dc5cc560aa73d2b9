// platform/win32/kernel/change_notification.h (to be written)
#pragma once

#include "platform/win32/kernel/win_base.h"
