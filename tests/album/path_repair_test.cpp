// tests/album/path_repair_test.cpp
//
// Path repair: relinking items after their photo folder moved (folder and root
// replacement), the folder-name rules with case kept, broken-link detection and the
// placeholder item.
#include "album/maintenance/path_repair.h"

#include "core/settings.h"
#include "tests/album/fake_album_doc.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using album_test::FakeAlbumDoc;
using album_test::NewAlbumPath;
using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

// Each case checks the returned flag together with the string, so a FALSE result must also leave
// the path exactly as it was.
TEST(PathRepair, ReplaceFolderInPathFindsIgnoringCaseAndKeepsTheRestAsItWas)
{
    struct Case {
        const char* path;
        const char* find;
        const char* with;
        BOOL changed;
        const char* result;
    };
    // The search text may match only part of a folder name: "trip" hits "Trip 2003", and just
    // those four letters are replaced, giving "Summer 2003". An empty search text inserts the
    // folder only when the file lies directly under the root, so "/a.jpg" becomes "/Pics/a.jpg"
    // while "/Photos/a.jpg" stays. The last case spans several folders at once.
    const Case cases[] = {
        { "/Photos/Trip 2003/a.jpg", "trip", "Summer", TRUE, "/Photos/Summer 2003/a.jpg" },
        { "/Photos/Trip 2003/a.jpg", "Winter", "Summer", FALSE, "/Photos/Trip 2003/a.jpg" },
        { "/a.jpg", "", "Pics", TRUE, "/Pics/a.jpg" },
        { "/Photos/a.jpg", "", "Pics", FALSE, "/Photos/a.jpg" },
        { "/home/u/Photos/x/b.png", "home/u/photos", "home/u/Archive", TRUE,
            "/home/u/Archive/x/b.png" },
    };
    for (const Case& c : cases) {
        CString path = c.path;
        EXPECT_EQ(ReplaceFolderInPath(path, c.find, c.with), c.changed) << c.path;
        EXPECT_STREQ(path, c.result) << c.path;
    }
}

TEST(PathRepair, RootReplacementOnlyAtAFolderBoundary)
{
    struct Case {
        const char* path;
        BOOL changed;
        const char* result;
    };
    // "/media/usb10" begins with the same letters as "/media/usb1" but is another folder, so it
    // must not match. Unlike the folder search above, this comparison respects case, which is why
    // "/media/USB1" is left alone.
    const Case cases[] = {
        { "/media/usb1/Pics/a.jpg", TRUE, "/media/usb2/Pics/a.jpg" },
        { "/media/usb10/Pics/a.jpg", FALSE, "/media/usb10/Pics/a.jpg" },
        { "/media/USB1/Pics/a.jpg", FALSE, "/media/USB1/Pics/a.jpg" },
    };
    for (const Case& c : cases) {
        CString path = c.path;
        // The old root ends in a slash and the new one does not, yet the result has exactly one
        // separator after "usb2".
        EXPECT_EQ(ReplacePathPrefix(path, "/media/usb1/", "/media/usb2"), c.changed) << c.path;
        EXPECT_STREQ(path, c.result);
    }
    // A path without a root comes back unchanged, the empty one included.
    EXPECT_STREQ(StripPathRoot(""), "");
    EXPECT_STREQ(StripPathRoot("relative/a.jpg"), "relative/a.jpg");
}

TEST(PathRepair, RelinksItemsAfterThePhotoFolderMoved)
{
    const std::string album = NewAlbumPath();
    const std::string oldFolder = HomePath("Photos");
    const std::string newFolder = HomePath("Archive/Photos 2024");
    {
        FakeAlbumDoc doc(album);
        // The sound file lies in the folder that moves, so the item has a second path to relink.
        doc.AddItem(oldFolder + "/a.jpg",
            [&](CImageItem& i) { i.m_fields.sound = (oldFolder + "/a.wav").c_str(); });
        doc.AddItem(oldFolder + "/sub/b.jpg");
        doc.AddItem(HomePath("Elsewhere/c.jpg"));
    }
    // rename needs an existing source and an existing parent for the target, hence both folders
    // are made first.
    mkdir(HomePath("Archive").c_str(), 0755);
    mkdir(oldFolder.c_str(), 0755);
    ASSERT_EQ(rename(oldFolder.c_str(), newFolder.c_str()), 0);

    {
        FakeAlbumDoc doc(album);
        CRelinkOptions options;
        options.images = 1;
        options.sounds = 1;
        // With root replacement off, the two empty root arguments passed below play no part.
        options.replaceDrive = 0;
        options.replaceFolder = 1;
        options.findWhat = oldFolder.c_str();
        options.replaceWith = newFolder.c_str();
        // No selection means the whole album. The result counts items, not paths: a.jpg with its
        // sound is one and sub/b.jpg the other, while Elsewhere/c.jpg does not contain the old
        // folder.
        EXPECT_EQ(ChangeImagePath(doc, options, nullptr, "", ""), 2);
        EXPECT_TRUE(doc.HasHint(kHintReannounceFocus));
    }

    // The items were written: a fresh read of the album file sees the new paths.
    FakeAlbumDoc reread(album);
    ASSERT_TRUE(reread.IsOpen());
    ASSERT_NE(reread.Item(newFolder + "/a.jpg"), nullptr);
    EXPECT_STREQ(reread.Item(newFolder + "/a.jpg")->m_fields.sound, (newFolder + "/a.wav").c_str());
    EXPECT_NE(reread.Item(newFolder + "/sub/b.jpg"), nullptr);
    EXPECT_NE(reread.Item(HomePath("Elsewhere/c.jpg")), nullptr);
    EXPECT_EQ(reread.Item(oldFolder + "/a.jpg"), nullptr);

    // The options were kept for the next time.
    CRelinkOptions stored;
    // The test never saves the options itself, so the values loaded here were stored by
    // ChangeImagePath.
    stored.Load();
    EXPECT_EQ(stored.replaceFolder, 1u);
    EXPECT_STREQ(stored.replaceWith, newFolder.c_str());
}

TEST(PathRepair, RelinksTheSelectionToAnotherRootAndRecordsTheAlbumRoot)
{
    const std::string album = NewAlbumPath();
    FakeAlbumDoc doc(album);
    CImageItem* a = doc.AddItem("/media/disc1/Pics/a.jpg");
    doc.AddItem("/media/disc1/Pics/b.jpg");
    CArray<CImageItem*, CImageItem*> selection;
    selection.Add(a);
    // The options keep their initial values, which already turn root replacement on; the next test
    // has to switch it off explicitly.
    CRelinkOptions options;
    // Only a.jpg is selected, so the count is 1 and b.jpg keeps its old root although it would
    // match too.
    EXPECT_EQ(ChangeImagePath(doc, options, &selection, "/media/disc1", "/media/disc2"), 1);
    EXPECT_NE(doc.Item("/media/disc2/Pics/a.jpg"), nullptr);
    EXPECT_NE(doc.Item("/media/disc1/Pics/b.jpg"), nullptr);
    // The recorded root is that of the album file's own path, not the "/media/disc2" the item was
    // moved to.
    EXPECT_STREQ(doc.GetDocumentSettings().itemRoot, GetPathRoot(album.c_str()));
}

TEST(PathRepair, NothingChangesWithoutAReplacementChosen)
{
    FakeAlbumDoc doc(NewAlbumPath());
    doc.AddItem("/x/a.jpg");
    CRelinkOptions options;
    options.replaceDrive = 0;
    options.replaceFolder = 0;
    // The given root "/x" does match the item, so only the two switches above hold the change
    // back. No hint goes out either.
    EXPECT_EQ(ChangeImagePath(doc, options, nullptr, "/x", "/y"), 0);
    EXPECT_NE(doc.Item("/x/a.jpg"), nullptr);
    EXPECT_TRUE(doc.hints.empty());
}

TEST(PathRepair, DetectBrokenLinksOnlyAddsFlags)
{
    FakeAlbumDoc doc(NewAlbumPath());
    const std::string present = HomePath("here.jpg");
    WriteFileBytes(present, "x");
    doc.AddItem(present)->m_brokenLink = 1; // flagged before: stays flagged
    doc.AddItem(HomePath("gone.jpg"));
    // Only gone.jpg is newly flagged and counted. The file of here.jpg exists, yet its earlier
    // flag is neither cleared nor counted.
    EXPECT_EQ(DetectBrokenLinks(doc, nullptr), 1);
    EXPECT_EQ(doc.Item(present)->m_brokenLink, 1u);
    EXPECT_EQ(doc.Item(HomePath("gone.jpg"))->m_brokenLink, 1u);
    EXPECT_TRUE(doc.HasHint(kHintRedrawAll));

    // A second album under its own file name, with no missing file: nothing is flagged, so no
    // redraw is asked for.
    FakeAlbumDoc whole(NewAlbumPath("whole.kda"));
    whole.AddItem(present);
    EXPECT_EQ(DetectBrokenLinks(whole, nullptr), 0);
    EXPECT_FALSE(whole.HasHint(kHintRedrawAll));
}

TEST(PathRepair, NewLinkIsAStoredPlaceholder)
{
    const std::string album = NewAlbumPath();
    CString path;
    {
        FakeAlbumDoc doc(album);
        // The caller owns the item NewLink returns; Adopt takes over that reference.
        auto item = ComPtr<CImageItem>::Adopt(NewLink(doc));
        ASSERT_TRUE(item);
        // Only the first nine characters are checked, so the full path is kept to look the item up
        // after reopening.
        EXPECT_EQ(item->m_path.Left(9), CString("Undefined"));
        EXPECT_NE(item->m_id, 0u);
        path = item->m_path;
    }
    FakeAlbumDoc reread(album);
    ASSERT_TRUE(reread.IsOpen());
    EXPECT_NE(reread.Item(std::string(path)), nullptr);
}
