// tests/album/mosaic_storage.h
//
// Opening and letting go of a folder mosaic's storage in tests.
#pragma once

#include "album/album_storage.h"

#include <gtest/gtest.h>

#include <string>

namespace album_test {

// The storage of the folder's mosaic, opened for writing (the test fails when it cannot be).
inline CAlbumStorage* OpenMosaic(const std::string& folder)
{
    auto* storage = new CAlbumStorage;
    EXPECT_TRUE(storage->Open(folder.c_str(), FALSE, FALSE, FALSE));
    return storage;
}

inline void Release(CAlbumStorage* storage)
{
    CString path;
    storage->Release(path);
}

} // namespace album_test
