// platform/win32/kernel/handle_table.h (to be written)
#pragma once

#include "platform/win32/kernel/win_base.h"
