// platform/win32/kernel/system.h (to be written)
#pragma once

#include "platform/win32/kernel/win_base.h"
