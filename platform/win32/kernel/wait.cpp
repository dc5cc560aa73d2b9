// platform/win32/kernel/wait.cpp (to be written)
#include "platform/win32/kernel/wait.h"
