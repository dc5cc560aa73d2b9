// platform/win32/kernel/file_time.h (to be written)
#pragma once

#include "platform/win32/kernel/win_base.h"
