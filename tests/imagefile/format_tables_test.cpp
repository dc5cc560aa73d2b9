// Format tables, the file-type table and the dialog filters.
#include "imagefile/format_tables.h"

#include "core/settings.h"
#include "platform/imaging/kit.h"
#include "platform/win32/registry/registry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>

namespace {

// The text is taken by value, so the caller's string stays as it was while this copy is changed.
std::string Upper(std::string text)
{
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF, and a plain char above 127 can be negative.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Splits a semicolon list into its items and drops empty ones, so "jpg;;tif;" gives "jpg" and
// "tif". A null list gives no items.
std::vector<std::string> SplitExtensions(const char* list)
{
    std::vector<std::string> items;
    std::string item;
    for (const char* p = list ? list : "";; ++p) {
        // The terminator counts as a separator, so the last item is stored before the return. That
        // return is the loop's only exit.
        if (*p == ';' || *p == '\0') {
            if (!item.empty())
                items.push_back(item);
            item.clear();
            if (*p == '\0')
                return items;
        } else {
            item.push_back(*p);
        }
    }
}

// Tells whether a group is expected to supply extensions: class 0 to 2 and a module list. Class 3
// is a valid class in the table but is left out here, and both the row checks and the extension
// table checks rely on this one rule.
bool IsListed(const FormatGroupRow& group)
{
    return group.formatClass <= 2 && group.modules != nullptr;
}

// Walks both tables and checks that ids are unique and that each lookup returns the address of the
// row itself. A copy, or an earlier row with the same id, would fail the pointer comparison.
TEST(FormatTables, RowsAreUniqueNamedAndFoundByTheirIds)
{
    int groups = 0, codes = 0;
    const FormatGroupRow* groupTable = GetFormatGroupTable(&groups);
    const FormatCodeRow* codeTable = GetFormatCodeTable(&codes);
    ASSERT_GT(groups, 0);
    ASSERT_GT(codes, 0);
    std::set<DWORD> ids, seenCodes;
    for (int i = 0; i < groups; ++i) {
        const FormatGroupRow& group = groupTable[i];
        SCOPED_TRACE(group.id);
        EXPECT_TRUE(ids.insert(group.id).second);
        EXPECT_EQ(FindFormatGroupRow(group.id), &group);
        // The null checks must come first and must stop the test: EXPECT_STRNE treats a null
        // pointer as different from a string, so a missing name would pass it.
        ASSERT_NE(group.longName, nullptr);
        ASSERT_NE(group.shortName, nullptr);
        EXPECT_STRNE(group.longName, "");
        EXPECT_STRNE(group.shortName, "");
        EXPECT_LE(group.formatClass, 3u);
        if (IsListed(group))
            EXPECT_FALSE(SplitExtensions(group.extensions).empty());
    }
    for (int i = 0; i < codes; ++i) {
        const FormatCodeRow& row = codeTable[i];
        SCOPED_TRACE(row.code);
        EXPECT_TRUE(seenCodes.insert(row.code).second);
        EXPECT_EQ(FindFormatCodeRow(row.code), &row);
        // Each code has to point at an existing group, since the two tables are joined only by
        // this number.
        EXPECT_NE(FindFormatGroupRow(row.group), nullptr);
        EXPECT_EQ(row.flags & ~0xFFu, 0u); // only the flags the program knows
        EXPECT_LE(row.kind, kFormatKindNotWritable);
        // A null subFormat is allowed and means there is no text to check.
        if (row.subFormat)
            EXPECT_STRNE(row.subFormat, "");
    }
    // Codes the program names itself (stored in albums) all have their row.
    for (DWORD own : { kFormatMdc, kFormatEcc, kFormatMovie, kFormatWpgVector, kFormatIco,
             kFormatWpg2, kFormatWpgVector2, kFormatCur, kFormatClp, kFormatTga, kFormatCrw,
             kFormatMrw, kFormatNef, kFormatPnm, kFormatSrf, kFormatCr2, kFormatRaf })
        EXPECT_NE(FindFormatCodeRow(own), nullptr) << own;
    // Unknown numbers must give null instead of a neighbouring row.
    EXPECT_EQ(FindFormatCodeRow(7777), nullptr);
    EXPECT_EQ(FindFormatGroupRow(600), nullptr);
}

// Recomputes both answers from the raw rows: bit n of depths stands for n bits per pixel, so a
// mask of 0x01000100 allows 8 and 24 and nothing else.
TEST(FormatTables, SavableDepthsAndTheFirstSavableCode)
{
    int groups = 0, codes = 0;
    const FormatGroupRow* groupTable = GetFormatGroupTable(&groups);
    const FormatCodeRow* codeTable = GetFormatCodeTable(&codes);
    for (int i = 0; i < codes; ++i) {
        const FormatCodeRow& row = codeTable[i];
        // Runs past 63 on purpose, to show that CanSaveDepth refuses depths the mask has no bit
        // for. In the expected value the bits < 64 test comes first, so that the shift is not made
        // with a count that is too large.
        for (DWORD bits = 0; bits < 70; ++bits)
            EXPECT_EQ(row.CanSaveDepth(bits) != 0, bits < 64 && ((row.depths >> bits) & 1))
                << row.code << " at " << bits;
    }
    // The first savable code of a group is the first of its rows, in table order, with a
    // depth; a group without one has none.
    for (int g = 0; g < groups; ++g) {
        const DWORD id = groupTable[g].id;
        const FormatCodeRow* first = nullptr;
        // Stops at the first match, because several codes of a group can have depths and table
        // order decides between them.
        for (int i = 0; i < codes && !first; ++i)
            if (codeTable[i].group == id && codeTable[i].depths != 0)
                first = &codeTable[i];
        // When no row qualified, first is still null, so this line also checks the groups that
        // can't be saved.
        EXPECT_EQ(FindFirstSavableCodeRow(id), first) << id;
    }
    EXPECT_EQ(FindFirstSavableCodeRow(600), nullptr);
    EXPECT_EQ(FindFirstSavableCodeRow(2), nullptr); // GIF is read, never written
}

// Builds the expected mapping from the group table alone, then compares each entry of the
// extension table with it. Reordering groups can therefore change which group owns a shared
// extension.
TEST(FormatTables, ExtensionTableTakesTheFirstListedGroupOfEachExtension)
{
    int groups = 0;
    const FormatGroupRow* groupTable = GetFormatGroupTable(&groups);
    // What the extension table should hold, from the group table in its order.
    std::map<std::string, const FormatGroupRow*> firstGroup;
    std::string firstExtension;
    for (int g = 0; g < groups; ++g) {
        if (!IsListed(groupTable[g]))
            continue;
        for (const std::string& extension : SplitExtensions(groupTable[g].extensions)) {
            // emplace leaves an existing key alone, so an extension named by two listed groups
            // stays with the earlier one.
            firstGroup.emplace(extension, &groupTable[g]);
            if (firstExtension.empty())
                firstExtension = extension;
        }
    }

    const std::vector<ExtensionEntry>& table = GetExtensionTable();
    // Has to be an ASSERT, as front() on an empty vector is undefined.
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.front().extension, firstExtension);
    std::set<std::string> seen;
    std::map<const FormatGroupRow*, DWORD> kindOfGroup;
    for (const ExtensionEntry& entry : table) {
        const std::string extension = entry.extension;
        SCOPED_TRACE(extension);
        EXPECT_TRUE(seen.insert(extension).second);
        ASSERT_NE(entry.group, nullptr);
        EXPECT_TRUE(IsListed(*entry.group));
        ASSERT_EQ(firstGroup.count(extension), 1u);
        EXPECT_EQ(entry.group, firstGroup[extension]);
        // Type names are cut to 15 characters, which with the terminator fill the 16-byte name
        // buffers used by the tests below.
        EXPECT_EQ(std::string(entry.typeName), std::string(entry.group->shortName).substr(0, 15));
        // The key packs up to four characters with the first in the lowest byte: "jpg" gives
        // 0x0067706A and "jpeg" gives 0x6765706A. Extensions of five or more characters keep key
        // 0, so they can't be told apart by it.
        DWORD key = 0;
        if (extension.size() <= 4)
            for (size_t i = 0; i < extension.size(); ++i)
                key |= static_cast<DWORD>(static_cast<BYTE>(extension[i])) << (8 * i);
        EXPECT_EQ(entry.key, key);
        // Kind 2 is answered by GetMovieTypeName and kind 0 by GetImageTypeName, as the next test
        // shows.
        EXPECT_TRUE(entry.kind == 0 || entry.kind == 2);
        EXPECT_EQ(entry.disabled, 0u);
        // One group, one kind.
        EXPECT_EQ(kindOfGroup.emplace(entry.group, entry.kind).first->second, entry.kind);
    }
    // The loop showed that each entry is unique and expected, so equal counts leave no room for a
    // missing extension.
    EXPECT_EQ(seen.size(), firstGroup.size()); // every listed extension has its entry
}

// Asks for each built-in extension as stored and in upper case, and expects the same group and
// type name both times, so the lookup must ignore case.
TEST(FileTypeTable, EveryBuiltInExtensionMapsBackToItsFormat)
{
    RebuildFileTypeTable();
    for (const ExtensionEntry& entry : GetExtensionTable()) {
        SCOPED_TRACE(entry.extension);
        for (std::string asked : { std::string(entry.extension), Upper(entry.extension) }) {
            ExtensionEntry found;
            ASSERT_EQ(FindFileType(asked.c_str(), &found), 1) << asked;
            EXPECT_EQ(found.group, entry.group);
            char name[16];
            if (entry.kind == 2) {
                EXPECT_EQ(GetMovieTypeName(asked.c_str(), name), 1);
            } else {
                EXPECT_EQ(GetImageTypeName(asked.c_str(), name), 1);
                // An image extension must be refused as a movie. The null buffer leaves name
                // holding the image answer, which is compared below.
                EXPECT_EQ(GetMovieTypeName(asked.c_str(), nullptr), 0);
            }
            EXPECT_STREQ(name, entry.typeName);
        }
    }
}

// Stores one extension's settings in its own subkey, as Kind, Disabled and Type. The tests call
// RebuildFileTypeTable afterwards to bring them into the lookups. It returns void because the
// ASSERT macros need that, and a failure ends only this helper, not the calling test.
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
    // The mixed case is deliberate; these clips share one type name whatever their extension.
    for (const char* clip : { "mp4", "MOV", "m4v", "3gp", "mkv", "WebM" }) {
        EXPECT_EQ(GetMovieTypeName(clip, name), 1) << clip;
        EXPECT_STREQ(name, "Movie");
    }
    ExtensionEntry entry;
    EXPECT_EQ(FindFileType("Tiff", &entry), 1);
    EXPECT_EQ(entry.group->id, 6u);
    EXPECT_EQ(FindFileType("", &entry), 0);
    EXPECT_EQ(FindFileType(nullptr, &entry), 0);
}

// Works in two steps: first a user type is added and a built-in one disabled, then scanning of all
// extensions is switched on. Each step ends with a rebuild before the lookups.
TEST(FileTypeTable, UserTypesAndScanAllExtensions)
{
    SaveFileType("xyz", 2, 0, "XYZ movie");
    SaveFileType("png", 0, 1, "PNG");
    RebuildFileTypeTable();
    char name[16];
    EXPECT_EQ(GetMovieTypeName("xyz", name), 1);
    EXPECT_STREQ(name, "XYZ movie");
    EXPECT_EQ(GetImageTypeName("png", name), 0); // disabled
    // Unknown extensions are refused until ScanAllExtensions is set; the same question gets 1
    // further down.
    EXPECT_EQ(GetImageTypeName("abc", name), 0);

    // Now disabled, so that the next lookups can show that scanning all extensions doesn't bring
    // back a disabled type.
    SaveFileType("xyz", 2, 1, "XYZ movie");
    ASSERT_EQ(RegWriteDword(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, "ScanAllExtensions", 1), 0);
    RebuildFileTypeTable();
    EXPECT_EQ(GetMovieTypeName("xyz", name), 0);
    EXPECT_EQ(GetImageTypeName("abc", name), 1);
    EXPECT_STREQ(name, "ABC");
    // With no stored name, the type name is the extension in upper case, cut to 15 characters.
    EXPECT_EQ(GetImageTypeName("averyveryverylongext", name), 1);
    EXPECT_STREQ(name, "AVERYVERYVERYLO");
    EXPECT_EQ(GetImageTypeName("png", name), 0); // known and disabled stays refused
}

// The filter is a run of description and pattern pairs, each part closed by "|". The checks look
// for whole stretches of it, separators included, so order and punctuation count too.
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
    // The clips of phones and cameras are movies too.
    EXPECT_NE(text.find(";*.wvx;*.mp4;*.mov;*.m4v;*.3gp;*.mkv;*.webm)|"), std::string::npos);
    // Movies are listed on their own but not among all images.
    const std::string all = text.substr(0, text.find('|', head.size()));
    EXPECT_EQ(all.find("*.mpeg"), std::string::npos);
    // The added semicolon lets "*.avi;" match at the very end too, and the search needs that
    // semicolon because "*.avi" alone would also match "*.avif".
    EXPECT_EQ((all + ";").find("*.avi;"), std::string::npos);
    // Only the pattern list is measured, without its description, and it may hold at most 260
    // characters.
    EXPECT_LE(all.size() - std::string("All images formats|").size(), 260u);
    // Phone photos are among all images, whatever other extensions fill the list before them.
    EXPECT_NE(all.find(";*.heic;*.heif;*.hif;*.avif"), std::string::npos) << all;
    EXPECT_NE(text.find("|High Efficiency Image File Format (*.heic;*.heif;*.hif)|"
                        "*.heic;*.heif;*.hif|AV1 Image File Format (*.avif)|*.avif|"),
        std::string::npos);
    const std::string tail = "All files (*.*)|*.*|";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Keeps the list's order, so comparing the result with a vector checks order and count along with
// the names.
std::vector<std::string> EntryNames(const CSaveFormatList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetAt(i)->name.StdString());
    return names;
}

// Covers the ways of narrowing the list: none, multi-page only, a given set of codes, and a set
// with no codes. Each call also refills the filter text.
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

    // Multi-page: the groups with a savable code flagged 0x40 that the kit writes. The table
    // still says FlashPix, WinFax and fax documents hold pages and can be saved; no writer of
    // them is here, so they are not offered (a save in them would write nothing).
    CSaveFormatList multi;
    BuildSaveFormatList(filter, multi, TRUE, nullptr);
    const std::vector<std::string> expected
        = { "ZSoft Paintbrush", "TIFF image", "TIFF format with JPEG compression" };
    EXPECT_EQ(EntryNames(multi), expected);
    for (DWORD group : { 14u, 26u, 27u }) {
        // A depth in the table makes a row savable, while FindFirstWritableCodeRow finds nothing
        // for these groups, and that decides whether they are offered.
        const FormatCodeRow* savable = FindFirstSavableCodeRow(group);
        ASSERT_NE(savable, nullptr) << group;
        EXPECT_TRUE(savable->flags & 0x40) << group;
        EXPECT_EQ(FindFirstWritableCodeRow(group), nullptr) << group;
        EXPECT_EQ(multi.FindGroup(group), nullptr) << group;
    }
    // Every code offered is one the kit writes.
    for (int i = 0; i < all.GetCount(); ++i) {
        int count = 0;
        const FormatCodeRow* rows = GetFormatCodeTable(&count);
        bool offered = false;
        // One savable row that the kit can write is enough for its group to be offered; the other
        // rows may lack a writer.
        for (int k = 0; k < count; ++k)
            if (rows[k].group == all.GetAt(i)->group->id && rows[k].depths != 0)
                offered = offered || KitIsSaveFormat(int(rows[k].code));
        EXPECT_TRUE(offered) << all.GetAt(i)->name.StdString();
    }
    EXPECT_EQ(all.FindGroup(9), nullptr); // Photoshop: read, not written
    EXPECT_EQ(all.FindGroup(25), nullptr); // raw fax

    // The code list ends with 0, so its length isn't passed.
    const DWORD codes[] = { 75, 3, 0 };
    CSaveFormatList some;
    BuildSaveFormatList(filter, some, FALSE, codes);
    EXPECT_EQ(
        EntryNames(some), (std::vector<std::string> { "Portable Network Graphics", "TIFF image" }));
    EXPECT_EQ(filter, "Portable Network Graphics (*.png)|*.png|TIFF image (*.tif)|*.tif|");

    // A list holding only the terminator allows nothing, unlike a null pointer, which sets no
    // limit. The filter still holds the previous text here, so the call must clear it.
    const DWORD none[] = { 0 };
    CSaveFormatList empty;
    BuildSaveFormatList(filter, empty, FALSE, none);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_TRUE(filter.IsEmpty());
}

} // namespace
