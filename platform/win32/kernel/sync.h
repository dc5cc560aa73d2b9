// platform/win32/kernel/sync.h (to be written)
#pragma once

#include "platform/win32/kernel/win_base.h"
