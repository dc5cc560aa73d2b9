// imagefile/file_extension.h
//
// The extension test the format handlers route by.
#pragma once

#include "platform/win32/kernel/kernel.h"

// Case-insensitive comparison of the path's extension (with its dot) with `extension`.
BOOL HasExtension(LPCTSTR path, LPCTSTR extension);
