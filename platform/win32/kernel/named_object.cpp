// platform/win32/kernel/named_object.cpp (to be written)
#include "platform/win32/kernel/named_object.h"
