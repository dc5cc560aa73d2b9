// platform/win32/kernel/change_notification.cpp (to be written)
#include "platform/win32/kernel/change_notification.h"
