// platform/win32/kernel/wait.h (to be written)
#pragma once

#include "platform/win32/kernel/win_base.h"
