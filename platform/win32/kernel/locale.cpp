// platform/win32/kernel/locale.cpp (to be written)
#include "platform/win32/kernel/locale.h"
