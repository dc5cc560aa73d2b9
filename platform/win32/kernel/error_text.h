// platform/win32/kernel/error_text.h (to be written)
#pragma once

#include "platform/win32/kernel/win_base.h"
