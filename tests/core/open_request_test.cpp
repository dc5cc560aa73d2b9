// tests/core/open_request_test.cpp
//
// The open request as a record: command-line words as the host passes them, and the archive
// form exchanged between two instances (byte layout, round trip, short records).
#include "core/open_request.h"
#include "tests/support/temp_home.h"

#include <filesystem>
#include <gtest/gtest.h>

using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

COpenRequest Parse(const std::string& line)
{
    COpenRequest r;
    AfxParseCommandLine(("corva " + line).c_str(), r);
    return r;
}

std::vector<std::string> Strings(const CStringArray& a)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        out.push_back(a[i].GetString());
    return out;
}

struct Files {
    std::string folder, album, image, image2;
};

Files MakeFiles()
{
    Files f;
    f.folder = HomePath("Pics");
    std::filesystem::create_directories(f.folder);
    f.album = HomePath("Pics/My Trip.kda");
    f.image = HomePath("Pics/A.jpg");
    f.image2 = HomePath("Pics/b.jpg");
    WriteFileBytes(f.album, "x");
    WriteFileBytes(f.image, "x");
    WriteFileBytes(f.image2, "x");
    return f;
}

} // namespace

TEST(OpenRequestParse, PathWordsQuotedAndBareGiveTheSameLongPath)
{
    Files f = MakeFiles();
    // A detour through ".." shows the long form is taken; the case of the path is kept.
    std::string detour = f.folder + "/../Pics/My Trip.kda";
    COpenRequest quoted = Parse("\"/ALBUM:\\\"" + detour + "\\\"\"");
    COpenRequest bare = Parse("\"" + detour + "\"");
    EXPECT_EQ(Strings(quoted.m_albumPaths), std::vector<std::string> { f.album });
    EXPECT_EQ(Strings(bare.m_albumPaths), std::vector<std::string> { f.album });
    EXPECT_TRUE(quoted.m_imagePaths.IsEmpty());
}

TEST(OpenRequestParse, Table)
{
    Files f = MakeFiles();
    struct Case {
        std::string line;
        std::vector<std::string> explorer, mosaic, album, image;
        DWORD man, search, zoom, data, nologo, wpc, imageFlags;
    };
    const Case cases[] = {
        // plain paths go by what they are
        { "\"" + f.folder + "\"", { f.folder }, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0 },
        { f.image, {}, {}, {}, { f.image }, 0, 0, 0, 0, 0, 0, 0 },
        { HomePath("missing.jpg"), {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0 },
        // every word of an element is looked at: the text after "mosaic:" names nothing, the
        // text after "image:" an image
        { "-mosaic:" + f.folder + "image:" + f.image, {}, {}, {}, { f.image }, 0, 0, 0, 0, 0, 0,
            0 },
        { "-explorer:" + f.folder, { f.folder }, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0 },
        { "-mosaic:" + f.folder, {}, { f.folder }, {}, {}, 0, 0, 0, 0, 0, 0, 0 },
        { "-image:" + f.image + " -image:" + f.image2, {}, {}, {}, { f.image, f.image2 }, 0, 0, 0,
            0, 0, 0, 0 },
        { "/image:/nowhere/x.jpg", {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0 },
        // flag words are prefixes, any case, '-' or '/'
        { "/AlbumManager -searching /zoom -DATA -nologo -wpc -editnow", {}, {}, {}, {}, 1, 1, 1, 1,
            1, 1, kImageFlagEdit },
        { "-nolog -zoo", {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0 },
        // a bare word is a path, not a flag
        { "zoom", {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        COpenRequest r = Parse(c.line);
        EXPECT_EQ(Strings(r.m_explorerPaths), c.explorer);
        EXPECT_EQ(Strings(r.m_mosaicPaths), c.mosaic);
        EXPECT_EQ(Strings(r.m_albumPaths), c.album);
        EXPECT_EQ(Strings(r.m_imagePaths), c.image);
        EXPECT_EQ(r.m_albumManager, c.man);
        EXPECT_EQ(r.m_search, c.search);
        EXPECT_EQ(r.m_magnifier, c.zoom);
        EXPECT_EQ(r.m_dataWindow, c.data);
        EXPECT_EQ(r.m_noLogo, c.nologo);
        EXPECT_EQ(r.m_wallpaperChanger, c.wpc);
        EXPECT_EQ(r.m_imageFlags, c.imageFlags);
    }
}

TEST(OpenRequestParse, MagnifierOnly)
{
    Files f = MakeFiles();
    const std::pair<std::string, BOOL> cases[] = {
        { "-zoom", TRUE },
        { "-zoom -data -wpc -nologo", TRUE }, // those flags are not looked at
        { "-zoom -search", FALSE },
        { "-zoom " + f.image, FALSE },
        { "", FALSE },
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(Parse(line).IsMagnifierOnly(), expected) << line;
}

TEST(OpenRequestArchive, ByteLayout)
{
    COpenRequest r;
    r.m_search = 1;
    r.m_imageFlags = 3;
    r.m_argument = "ab";
    r.m_parking = 1;
    r.m_noLogo = 1; // not part of the archive
    r.m_albumPaths.Add("/x");
    CByteArray bytes;
    ASSERT_TRUE(r.StoreToBytes(bytes));
    const std::vector<BYTE> expected = {
        0x09, 0x00, 0x01, 0x00, // version
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, // splash, embedded, automated
        0x00, 0x00, 0x00, 0x00, // file, printer, driver, port names
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, // manager, search, magnifier, data
        0x00, // image argument
        0x03, 0x00, 0x00, 0x00, // image flags
        0x02, 'a', 'b', // argument
        0x00, // search text
        0x00, 0x00, 0x00, 0x00, // changer
        0x01, 0x00, 0x00, 0x00, // parking
        0x00, 0x00, // explorer paths
        0x00, 0x00, // mosaic paths
        0x01, 0x00, 0x02, '/', 'x', // album paths
        0x00, 0x00, // image paths
    };
    EXPECT_EQ(std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetSize()), expected);
}

TEST(OpenRequestArchive, RoundTripAndShortRecords)
{
    COpenRequest r;
    r.m_explorerPaths.Add("/e");
    r.m_mosaicPaths.Add("/m");
    r.m_albumPaths.Add("/a1");
    r.m_albumPaths.Add("/a2");
    r.m_imagePaths.Add("/i");
    r.m_albumManager = r.m_search = r.m_magnifier = r.m_dataWindow = 1;
    r.m_wallpaperChanger = r.m_parking = r.m_noLogo = 1;
    r.m_imageArgument = "/from.kda";
    r.m_argument = "arg";
    r.m_searchText = "text";
    r.m_imageFlags = kImageFlagEdit;
    r.m_strFileName = "f";
    CByteArray bytes;
    ASSERT_TRUE(r.StoreToBytes(bytes));

    COpenRequest back;
    back.m_explorerPaths.Add("/stale"); // emptied before reading
    ASSERT_TRUE(back.LoadFromBytes(bytes.GetData(), static_cast<DWORD>(bytes.GetSize())));
    EXPECT_EQ(Strings(back.m_explorerPaths), std::vector<std::string> { "/e" });
    EXPECT_EQ(Strings(back.m_mosaicPaths), std::vector<std::string> { "/m" });
    EXPECT_EQ(Strings(back.m_albumPaths), (std::vector<std::string> { "/a1", "/a2" }));
    EXPECT_EQ(Strings(back.m_imagePaths), std::vector<std::string> { "/i" });
    EXPECT_EQ(back.m_albumManager + back.m_search + back.m_magnifier + back.m_dataWindow, 4u);
    EXPECT_EQ(back.m_wallpaperChanger + back.m_parking, 2u);
    EXPECT_EQ(back.m_noLogo, 0u);
    EXPECT_EQ(back.m_imageArgument, CString("/from.kda"));
    EXPECT_EQ(back.m_argument, CString("arg"));
    EXPECT_EQ(back.m_searchText, CString("text"));
    EXPECT_EQ(back.m_imageFlags, kImageFlagEdit);
    EXPECT_EQ(back.m_strFileName, CString("f"));

    // Every truncation reads as far as it can and reports the short record; the first
    // album path survives a cut inside the second.
    const DWORD full = static_cast<DWORD>(bytes.GetSize());
    for (DWORD keep = 0; keep < full; ++keep) {
        COpenRequest part;
        EXPECT_FALSE(part.LoadFromBytes(bytes.GetData(), keep)) << keep;
        if (keep >= full - 9 && keep < full - 5) {
            EXPECT_EQ(Strings(part.m_albumPaths), std::vector<std::string> { "/a1" }) << keep;
        }
    }
    COpenRequest none;
    EXPECT_FALSE(none.LoadFromBytes(nullptr, 0));
}

TEST(CommandLineSplit, QuotesAndBackslashes)
{
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        { "corva a  b", { "corva", "a", "b" } },
        { "corva \"a b\" c", { "corva", "a b", "c" } },
        { "corva \"a\\\"b\"", { "corva", "a\"b" } },
        { "corva a\\\\b", { "corva", "a\\\\b" } },
        { "corva \"\"", { "corva", "" } },
        { "", {} },
    };
    for (const auto& [line, expected] : cases) {
        CStringArray parts;
        AfxSplitCommandLine(line, parts);
        EXPECT_EQ(Strings(parts), expected) << line;
    }
}
