// platform/win32/kernel/sync.cpp (to be written)
#include "platform/win32/kernel/sync.h"
