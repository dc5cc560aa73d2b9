// platform/win32/kernel/file_mapping.cpp (to be written)
#include "platform/win32/kernel/file_mapping.h"
