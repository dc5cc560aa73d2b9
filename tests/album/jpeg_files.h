// tests/album/jpeg_files.h
//
// JPEG files are images and everything else is not, for the life of a test: the image-file
// layer that names the picture types is above the album's.
#pragma once

#include "core/path_functions.h"

namespace album_test {

inline BOOL KnowsJpegOnly(LPCTSTR extension, CString& name)
{
    if (CString(extension).CompareNoCase("jpg") != 0)
        return FALSE;
    name = extension;
    return TRUE;
}

struct JpegFiles {
    JpegFiles() { SetImageTypeNameResolver(&KnowsJpegOnly); }
    ~JpegFiles() { SetImageTypeNameResolver(nullptr); }
    JpegFiles(const JpegFiles&) = delete;
    JpegFiles& operator=(const JpegFiles&) = delete;
};

} // namespace album_test
