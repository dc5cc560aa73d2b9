// platform/win32/kernel/global_memory.cpp (to be written)
#include "platform/win32/kernel/global_memory.h"
