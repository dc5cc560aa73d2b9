// platform/win32/kernel/system.cpp (to be written)
#include "platform/win32/kernel/system.h"
