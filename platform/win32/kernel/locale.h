// platform/win32/kernel/locale.h (to be written)
#pragma once

#include "platform/win32/kernel/win_base.h"
