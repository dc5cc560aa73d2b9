// platform/win32/kernel/process.cpp (to be written)
#include "platform/win32/kernel/process.h"
