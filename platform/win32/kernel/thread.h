// platform/win32/kernel/thread.h (to be written)
#pragma once

#include "platform/win32/kernel/win_base.h"
