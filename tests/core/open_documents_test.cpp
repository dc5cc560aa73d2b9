// tests/core/open_documents_test.cpp
//
// The opening list and the open-window list, used without threads.
#include "core/frame/ui_threads.h"

#include <gtest/gtest.h>

TEST(OpeningList, OneOpenerPerPath)
{
    // Null and empty paths are accepted too, and have no matching EndOpening here.
    EXPECT_TRUE(BeginOpening(nullptr));
    EXPECT_TRUE(BeginOpening(""));
    EXPECT_TRUE(BeginOpening("/a/One.kda"));
    EXPECT_FALSE(BeginOpening("/a/One.kda"));
    EXPECT_TRUE(BeginOpening("/a/one.kda")); // case matters on this file system
    // Frees only this exact spelling, so it can be begun again; /a/one.kda stays held until its
    // own EndOpening.
    EndOpening("/a/One.kda");
    EXPECT_TRUE(BeginOpening("/a/One.kda"));
    EndOpening("/a/One.kda");
    EndOpening("/a/one.kda");
    EndOpening("/never/added"); // nothing to remove
}

TEST(OpenWindowList, AddFindRemove)
{
    // A made-up handle value; no window is created for it.
    HWND frame = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x12345));
    AddOpenDocument(kOpenKindMosaic, "/p/A.kda", frame);
    AddOpenDocument(kOpenKindImage, "/p/x.jpg", frame);
    EXPECT_TRUE(IsDocumentOpen(kOpenKindMosaic, "/p/A.kda"));
    // Kind and path must both match: A.kda is listed as a mosaic, not as an image.
    EXPECT_FALSE(IsDocumentOpen(kOpenKindImage, "/p/A.kda"));
    EXPECT_FALSE(IsDocumentOpen(kOpenKindMosaic, "/p/a.kda"));
    RemoveOpenDocument(kOpenKindMosaic, "/p/A.kda");
    EXPECT_FALSE(IsDocumentOpen(kOpenKindMosaic, "/p/A.kda"));
    // Removing the mosaic must leave the image entry in place.
    EXPECT_TRUE(IsDocumentOpen(kOpenKindImage, "/p/x.jpg"));
    RemoveOpenDocument(kOpenKindImage, "/p/x.jpg");
}
