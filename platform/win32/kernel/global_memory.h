// platform/win32/kernel/global_memory.h (to be written)
#pragma once

#include "platform/win32/kernel/win_base.h"
