// platform/win32/kernel/os_calls.cpp (to be written)
#include "platform/win32/kernel/os_calls.h"
