// platform/win32/kernel/file_time.cpp (to be written)
#include "platform/win32/kernel/file_time.h"
