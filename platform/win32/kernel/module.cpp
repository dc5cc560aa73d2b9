// platform/win32/kernel/module.cpp (to be written)
#include "platform/win32/kernel/module.h"
