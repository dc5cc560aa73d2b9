// tests/batch/output_naming_test.cpp
//
// The naming rules: a table of rules and names with the exact results, renumbering by the
// run's increment, placement in the destination folder, page suffixes and extensions.
#include "batch/output_naming.h"
#include "batch/param_bag.h"
#include "batch_test_util.h"
#include "tests/support/temp_home.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

using batch_test::BagHolder;

TEST(OutputNaming, RuleTable)
{
    // The two text columns serve both kinds of rule: mode 0 reads them as prefix and suffix, mode
    // 2 as find and replace mask.
    struct Row {
        DWORD mode;
        const char* a; // prefix / root / find mask
        const char* b; // suffix / replace mask
        const char* name;
        BOOL produced;
        const char* result;
    };
    // Mode 2 matches the name without its extension. "IMG_*" on IMG_0815 carries 0815 over to the
    // star of "Holiday_*". In "?mg*" the character under the question mark survives, so img12
    // becomes iP12. A mask that does not match, or an unknown mode such as 7, returns FALSE and
    // leaves the name alone.
    const Row rows[] = {
        { 0, "pre_", "_suf", "photo.jpg", TRUE, "pre_photo_suf.jpg" },
        { 0, "", "", "a.b.jpg", TRUE, "a.b.jpg" },
        { 0, "x", "", "a.b.jpg", TRUE, "xa.b.jpg" }, // split at the first dot
        { 0, "x", "", "noext", TRUE, "xnoext" },
        { 2, "IMG_*", "Holiday_*", "IMG_0815.jpg", TRUE, "Holiday_0815.jpg" },
        { 2, "*", "Summer", "anything.jpg", TRUE, "Summer.jpg" },
        { 2, "*_old", "", "photo_old.png", TRUE, "photo.png" },
        { 2, "abc", "xyz", "other.jpg", FALSE, "other.jpg" },
        { 2, "abc", "xyz", "xabc.jpg", FALSE, "xabc.jpg" }, // anchored at the start
        { 2, "abc", "xyz", "abc.jpg", TRUE, "xyz.jpg" },
        { 2, "?mg*", "P*", "img12.jpg", TRUE, "iP12.jpg" },
        { 2, "IMG_*", "Holiday_*", "DSC_1.jpg", FALSE, "DSC_1.jpg" },
        { 7, "x", "y", "keep.jpg", FALSE, "keep.jpg" },
    };
    for (const Row& row : rows) {
        OutputNameRule rule;
        // Both pairs are filled in for every row; the mode decides which pair is used.
        rule.mode = row.mode;
        rule.prefix = row.a;
        rule.findMask = row.a;
        rule.suffix = row.b;
        rule.replaceMask = row.b;
        CString name = row.name;
        EXPECT_EQ(ApplyOutputNameRule(name, rule, nullptr), row.produced) << row.name;
        EXPECT_EQ(CString(row.result), name) << row.a << " " << row.name;
    }
}

TEST(OutputNaming, RenumberingFollowsTheIncrement)
{
    // The number is start plus increment. It is padded to the length only if zeroes is set: 1 + 9
    // stays "10" despite a length of 4, while 7 + 0 with length 2 becomes "07". The flag
    // numberFirst puts it before the root.
    struct Row {
        DWORD zeroes, length, first, start, increment;
        const char* result;
    };
    const Row rows[] = {
        { 1, 4, 0, 1, 0, "Img0001.jpg" }, { 1, 4, 0, 1, 1, "Img0002.jpg" },
        { 0, 4, 0, 1, 9, "Img10.jpg" }, { 1, 2, 1, 7, 0, "07Img.jpg" },
        { 1, 3, 0, 1, 12345, "Img12346.jpg" }, // more digits than the length
    };
    BagHolder holder;
    for (const Row& row : rows) {
        OutputNameRule rule;
        rule.mode = 1;
        rule.root = "Img";
        rule.zeroes = row.zeroes;
        rule.numberLength = row.length;
        rule.numberFirst = row.first;
        rule.startNumber = row.start;
        // The same bag serves all rows; each put replaces the increment of the row before.
        holder.bag->PutDword(kBagIncrement, row.increment);
        CString name = "whatever.jpg";
        EXPECT_TRUE(ApplyOutputNameRule(name, rule, holder.bag));
        EXPECT_EQ(CString(row.result), name);
    }
    // Left at its defaults, a rule starts at 1, does not pad, and puts the number after the root.
    OutputNameRule rule;
    rule.mode = 1;
    rule.root = "n";
    CString name = "x.gif";
    EXPECT_TRUE(ApplyOutputNameRule(name, rule, nullptr)); // no bag: increment 0
    EXPECT_EQ(CString("n1.gif"), name);
}

TEST(OutputNaming, PlacementInTheDestinationFolder)
{
    BagHolder holder;
    CParamBag* bag = holder.bag;
    CString path = "unchanged";
    // The bag names no destination folder yet, so the path has to stay as it was.
    PlaceInDestFolder("/photos/a.jpg", bag, path);
    EXPECT_EQ(CString("unchanged"), path);
    const std::string out = glimmora::test::HomePath("out");
    bag->PutString(kBagDestFolder, out.c_str());
    PlaceInDestFolder("/photos/2005/May/a.jpg", bag, path);
    EXPECT_EQ(CString((out + "/a.jpg").c_str()), path);
    // With the structure retained, the part of the source folder below the root is repeated under
    // the destination: /photos/2005/May less /photos leaves /2005/May.
    bag->PutDword(kBagRetainFolderStructure, 1);
    bag->PutString(kBagRootSrcFolder, "/photos");
    PlaceInDestFolder("/photos/2005/May/a.jpg", bag, path);
    EXPECT_EQ(CString((out + "/2005/May/a.jpg").c_str()), path);
    struct stat info { };
    // Placing the path also creates the missing folders. The test never makes them itself, and the
    // source path need not exist.
    EXPECT_EQ(stat((out + "/2005/May").c_str(), &info), 0);
}

TEST(OutputNaming, PageSuffixAndExtension)
{
    struct Row {
        const char* path;
        DWORD page, count;
        const char* result;
    };
    // The page number is padded to as many digits as the page count has: 3 of 12 gives 03, and 7
    // of 100 gives 007. In the last row the only dot belongs to the folder, so the suffix goes at
    // the very end.
    const Row rows[] = {
        { "/s/scan.tif", 3, 12, "/s/scan(03).tif" },
        { "/s/scan.tif", 2, 3, "/s/scan(2).tif" },
        { "/s/scan.tif", 7, 100, "/s/scan(007).tif" },
        { "/s.d/scan", 1, 2, "/s.d/scan(1)" },
    };
    for (const Row& row : rows) {
        CString path = row.path;
        AppendPageSuffix(path, row.page, row.count);
        EXPECT_EQ(CString(row.result), path);
    }
    struct Extension {
        const char* path;
        const char* result;
    };
    // A dot in a folder's name, or a name's leading dot, starts no extension: the scanner's
    // pages "001", "002"... below "~/.local" keep their names.
    for (const Extension& row :
        { Extension { "/a/b.c.tif", "/a/b.c.jpg" }, Extension { "/a/b", "/a/b.jpg" },
            Extension { "/home/.local/share/Albums/001", "/home/.local/share/Albums/001.jpg" },
            Extension { "/s.d/scan", "/s.d/scan.jpg" },
            Extension { "/s/.hidden", "/s/.hidden.jpg" }, Extension { "scan.tif", "scan.jpg" } }) {
        CString path = row.path;
        // The extension is passed without its dot. Only the part after the last dot of the name is
        // replaced, so b.c.tif becomes b.c.jpg, whereas the prefix and suffix rule splits at the
        // first dot.
        ChangeFileExtension(path, "jpg");
        EXPECT_EQ(CString(row.result), path) << row.path;
    }
}
