// imagefile/file_extension.cpp
//
// Extensions are taken from the last path element only, so a dot in a folder name is not one.
#include "imagefile/file_extension.h"

#include "platform/afx/cstring.h"

#include <cstring>

BOOL HasExtension(LPCTSTR path, LPCTSTR extension)
{
    if (!path || !*path || !extension)
        return FALSE;
    // The extension starts at the last dot of the last path element.
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return FALSE;
    return CString(dot).CompareNoCase(extension) == 0;
}
