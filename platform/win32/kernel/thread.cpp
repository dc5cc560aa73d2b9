// platform/win32/kernel/thread.cpp (to be written)
#include "platform/win32/kernel/thread.h"
