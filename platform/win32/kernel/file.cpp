// platform/win32/kernel/file.cpp (to be written)
#include "platform/win32/kernel/file.h"
