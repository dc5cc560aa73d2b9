// platform/win32/kernel/os_calls.h (to be written)
#pragma once

#include "platform/win32/kernel/win_base.h"
