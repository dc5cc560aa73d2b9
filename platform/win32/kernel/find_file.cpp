// platform/win32/kernel/find_file.cpp (to be written)
#include "platform/win32/kernel/find_file.h"
