// platform/win32/kernel/handle_table.cpp (to be written)
#include "platform/win32/kernel/handle_table.h"
