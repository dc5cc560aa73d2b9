// Format tables, the file-type table and the dialog filters.
#include "imagefile/format_tables.h"

#include "core/settings.h"
#include "platform/win32/registry/registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(FormatTables, RowsAreUniqueAndEveryCodeBelongsToAGroup)
{
    int groups = 0, codes = 0;
    const FormatGroupRow* groupTable = GetFormatGroupTable(&groups);
    const FormatCodeRow* codeTable = GetFormatCodeTable(&codes);
    EXPECT_EQ(groups, 44);
    EXPECT_EQ(codes, 90);
    std::set<DWORD> ids, seenCodes;
    for (int i = 0; i < groups; ++i)
        EXPECT_TRUE(ids.insert(groupTable[i].id).second) << groupTable[i].id;
    for (int i = 0; i < codes; ++i) {
        EXPECT_TRUE(seenCodes.insert(codeTable[i].code).second) << codeTable[i].code;
        EXPECT_NE(FindFormatGroupRow(codeTable[i].group), nullptr) << codeTable[i].code;
    }
}

TEST(FormatTables, Lookups)
{
    struct Case {
        DWORD code;
        DWORD group;
        const char* subFormat;
        DWORD flags;
        DWORD kind;
    };
    const Case kCases[] = {
        { 10, 1, "YUV 4:4:4/4:0:0 color space", 0x1D, 2 },
        { 3, 6, "No compression and RGB color space", 0x40, 0 },
        { 99, 27, nullptr, 0xE0, 0 },
        { 8203, 4, "Special", 0x00, 0 },
        { 51, 29, nullptr, 0x20, 3 },
    };
    for (const Case& c : kCases) {
        const FormatCodeRow* row = FindFormatCodeRow(c.code);
        ASSERT_NE(row, nullptr) << c.code;
        EXPECT_EQ(row->group, c.group);
        EXPECT_STREQ(row->subFormat ? row->subFormat : "", c.subFormat ? c.subFormat : "");
        EXPECT_EQ(row->flags, c.flags);
        EXPECT_EQ(row->kind, c.kind);
    }
    EXPECT_EQ(FindFormatCodeRow(7777), nullptr);
    EXPECT_EQ(FindFormatGroupRow(600), nullptr);
    EXPECT_STREQ(FindFormatGroupRow(17)->longName, "Exif");

    const FormatCodeRow* tiff = FindFormatCodeRow(3);
    for (DWORD bits : { 1u, 2u, 7u, 8u, 16u, 24u, 32u })
        EXPECT_TRUE(tiff->CanSaveDepth(bits)) << bits;
    for (DWORD bits : { 0u, 9u, 12u, 31u, 64u })
        EXPECT_FALSE(tiff->CanSaveDepth(bits)) << bits;

    // GIF's only code cannot be saved; the TIFF group's first savable code is 3.
    EXPECT_EQ(FindFirstSavableCodeRow(2), nullptr);
    EXPECT_EQ(FindFirstSavableCodeRow(6)->code, 3u);
    EXPECT_EQ(FindFirstSavableCodeRow(8)->code, 5u);
}

TEST(FormatTables, ExtensionTableTakesTheFirstGroupOfEachExtension)
{
    const std::vector<ExtensionEntry>& table = GetExtensionTable();
    std::set<std::string> seen;
    const ExtensionEntry* ico = nullptr;
    const ExtensionEntry* jfif = nullptr;
    const ExtensionEntry* mpeg = nullptr;
    for (const ExtensionEntry& entry : table) {
        EXPECT_TRUE(seen.insert(entry.extension).second) << entry.extension;
        if (std::string(entry.extension) == "ico")
            ico = &entry;
        if (std::string(entry.extension) == "jfif")
            jfif = &entry;
        if (std::string(entry.extension) == "mpeg")
            mpeg = &entry;
        EXPECT_NE(std::string(entry.extension), "cgm"); // class 3, no modules
        EXPECT_NE(std::string(entry.extension), "dic"); // class 3
    }
    ASSERT_NE(ico, nullptr);
    EXPECT_EQ(ico->group->id, 20u);
    EXPECT_STREQ(ico->typeName, "ICO");
    ASSERT_NE(jfif, nullptr);
    EXPECT_EQ(jfif->key, 'j' | 'f' << 8 | 'i' << 16 | static_cast<DWORD>('f') << 24);
    ASSERT_NE(mpeg, nullptr);
    EXPECT_EQ(mpeg->kind, 2u);
    EXPECT_STREQ(table.front().extension, "jpg");
}

void SaveFileType(const char* extension, DWORD kind, DWORD disabled, const char* type)
{
    const CString key = CString(kFileTypesKeyPath) + "\\" + extension;
    ASSERT_EQ(RegWriteDword(HKEY_LOCAL_MACHINE, key, "Kind", kind), 0);
    ASSERT_EQ(RegWriteDword(HKEY_LOCAL_MACHINE, key, "Disabled", disabled), 0);
    ASSERT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, key, "Type", type), 0);
}

TEST(FileTypeTable, BuiltInTypesWithoutSettings)
{
    RebuildFileTypeTable();
    char name[16];
    EXPECT_EQ(GetImageTypeName("JPG", name), 1);
    EXPECT_STREQ(name, "JPEG");
    EXPECT_EQ(GetImageTypeName("jpeg", name), 1); // longer than four: compared as text
    EXPECT_STREQ(name, "JPEG");
    EXPECT_EQ(GetImageTypeName("abc", name), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(GetMovieTypeName("avi", name), 1);
    EXPECT_STREQ(name, "AVI");
    EXPECT_EQ(GetMovieTypeName("jpg", nullptr), 0);
    ExtensionEntry entry;
    EXPECT_EQ(FindFileType("Tiff", &entry), 1);
    EXPECT_EQ(entry.group->id, 6u);
    EXPECT_EQ(FindFileType("", &entry), 0);
    EXPECT_EQ(FindFileType(nullptr, &entry), 0);
}

TEST(FileTypeTable, UserTypesAndScanAllExtensions)
{
    SaveFileType("xyz", 2, 0, "XYZ movie");
    SaveFileType("png", 0, 1, "PNG");
    RebuildFileTypeTable();
    char name[16];
    EXPECT_EQ(GetMovieTypeName("xyz", name), 1);
    EXPECT_STREQ(name, "XYZ movie");
    EXPECT_EQ(GetImageTypeName("png", name), 0); // disabled
    EXPECT_EQ(GetImageTypeName("abc", name), 0);

    SaveFileType("xyz", 2, 1, "XYZ movie");
    ASSERT_EQ(RegWriteDword(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, "ScanAllExtensions", 1), 0);
    RebuildFileTypeTable();
    EXPECT_EQ(GetMovieTypeName("xyz", name), 0);
    EXPECT_EQ(GetImageTypeName("abc", name), 1);
    EXPECT_STREQ(name, "ABC");
    EXPECT_EQ(GetImageTypeName("averyveryverylongext", name), 1);
    EXPECT_STREQ(name, "AVERYVERYVERYLO");
    EXPECT_EQ(GetImageTypeName("png", name), 0); // known and disabled stays refused
}

TEST(DialogFilters, OpenFilter)
{
    CString filter;
    ASSERT_EQ(BuildOpenFilter(filter), 1);
    const std::string text = filter.StdString();
    const std::string head
        = "All images formats|*.jp*;*.jf*;*.jif;*.bmp;*.dib;*.gif;*.pcx;*.dcx;*.tga;";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string jpeg
        = "|JPEG File Interchange Format (*.jpg;*.jff;*.jpe;*.jif;*.jfi;*.jfif;"
          "*.jpeg;*.psp;*.thm)|*.jpg;*.jff;*.jpe;*.jif;*.jfi;*.jfif;*.jpeg;*.psp;"
          "*.thm|Bitmap file (";
    EXPECT_NE(text.find(jpeg), std::string::npos);
    // The OS/2 group adds only what "Windows bitmap" lacks.
    EXPECT_NE(text.find("Bitmap file (*.bmp;*.dib;*.rle;*.ico;*.ptr)|"), std::string::npos);
    EXPECT_EQ(text.find("OS/2 bitmap"), std::string::npos);
    EXPECT_NE(text.find("|Windows icon file (*.ico)|*.ico|"), std::string::npos);
    EXPECT_EQ(text.find("DICOM"), std::string::npos);
    EXPECT_EQ(text.find("Computer Graphics Metafile"), std::string::npos);
    EXPECT_NE(text.find("|Movie (*.mpeg;"), std::string::npos);
    // Movies are listed on their own but not among all images.
    const std::string all = text.substr(0, text.find('|', head.size()));
    EXPECT_EQ(all.find("*.mpeg"), std::string::npos);
    EXPECT_EQ(all.find("*.avi"), std::string::npos);
    EXPECT_LE(all.size() - std::string("All images formats|").size(), 260u);
    const std::string tail = "All files (*.*)|*.*|";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

std::vector<std::string> EntryNames(const CSaveFormatList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetAt(i)->name.StdString());
    return names;
}

TEST(DialogFilters, SaveFormatList)
{
    CString filter;
    CSaveFormatList all;
    ASSERT_EQ(BuildSaveFormatList(filter, all, FALSE, nullptr), 1);
    EXPECT_EQ(all.FindGroup(2), nullptr); // GIF cannot be saved
    ASSERT_NE(all.FindGroup(17), nullptr);
    const CSaveFormatEntry* exif = all.FindGroup(17);
    ASSERT_EQ(exif->extensions.GetSize(), 2);
    EXPECT_EQ(exif->extensions[0], "jpg");
    EXPECT_EQ(exif->extensions[1], "tif");
    EXPECT_EQ(filter.StdString().substr(0, 57),
        "JPEG File Interchange Format (*.jpg)|*.jpg|Windows bitmap");

    // Multi-page: the groups with a savable code flagged 0x40.
    CSaveFormatList multi;
    BuildSaveFormatList(filter, multi, TRUE, nullptr);
    const std::vector<std::string> expected = { "ZSoft Paintbrush", "TIFF image",
        "TIFF format with JPEG compression", "Kodak FlashPix", "WinFax", "Microsoft Fax format" };
    EXPECT_EQ(EntryNames(multi), expected);

    const DWORD codes[] = { 75, 3, 0 };
    CSaveFormatList some;
    BuildSaveFormatList(filter, some, FALSE, codes);
    EXPECT_EQ(
        EntryNames(some), (std::vector<std::string> { "Portable Network Graphics", "TIFF image" }));
    EXPECT_EQ(filter, "Portable Network Graphics (*.png)|*.png|TIFF image (*.tif)|*.tif|");

    const DWORD none[] = { 0 };
    CSaveFormatList empty;
    BuildSaveFormatList(filter, empty, FALSE, none);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_TRUE(filter.IsEmpty());
}

} // namespace
