// platform/win32/kernel/error_text.cpp (to be written)
#include "platform/win32/kernel/error_text.h"
