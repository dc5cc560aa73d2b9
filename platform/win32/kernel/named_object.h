// platform/win32/kernel/named_object.h (to be written)
#pragma once

#include "platform/win32/kernel/win_base.h"
