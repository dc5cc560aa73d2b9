// tests/player/engine/item_path_test.cpp
//
// Item paths: splitting and making them, record queries, the test that keeps stored paths
// inside a show's folder, and the read-only file stream.
#include "player/engine/item_path.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

// Feeds tables of item paths to the functions that split, join and judge them, then reads a real
// file through the stream made for a disk path. Outputs are filled beforehand with a marker text,
// so a part that was left alone can be told from one set to empty. Container items, which start
// with "kdx:", follow stricter rules than disk paths: the scheme counts only in lower case, and
// joining adds no separator to them.
TEST(ItemPath, SplitsIntoSchemeSubSchemePathAndQuery)
{
    struct Case {
        const char* path;
        const char* scheme;
        const char* sub;
        const char* part;
        const char* query;
    };
    // "-" marks a part that is not produced (its output keeps "-").
    const Case cases[] = {
        { "kdx:db:Holiday\\Beach.jpg?00000000000000a3", "kdx:", "db:", "Holiday\\Beach.jpg",
            "00000000000000a3" },
        { "KDX:db:a.jpg", "-", "-", "KDX:db:a.jpg", "-" },
        { "kdx:a.jpg", "kdx:", "-", "a.jpg", "-" },
        { "C:\\Pictures\\Beach.jpg?x", "-", "-", "C:\\Pictures\\Beach.jpg", "x" },
        { "http://host/a.jpg", "http", "-", "host/a.jpg", "-" },
        { "kdx:db:", "kdx:", "db:", "-", "-" },
        { "kdx:db:?5", "kdx:", "db:", "", "5" },
        { "a.jpg?", "-", "-", "a.jpg", "-" },
    };
    // Cases worth noting: "kdx:" keeps its colon while "http" loses its "://", and "KDX:" is no
    // scheme, so it stays in the path. "kdx:db:" yields no path at all, but "kdx:db:?5" yields an
    // empty one. A bare "?" at the end is dropped without yielding a query.
    for (const Case& c : cases) {
        CString scheme("-"), sub("-"), part("-"), query("-");
        SplitItemPath(c.path, &scheme, &sub, &part, &query);
        EXPECT_EQ(scheme, CString(c.scheme)) << c.path;
        EXPECT_EQ(sub, CString(c.sub)) << c.path;
        EXPECT_EQ(part, CString(c.part)) << c.path;
        EXPECT_EQ(query, CString(c.query)) << c.path;
    }
    SplitItemPath(nullptr, nullptr, nullptr, nullptr, nullptr); // nothing wanted, nothing given

    CString name("-"), folder("-");
    GetItemFileName("kdx:db:Holiday\\Beach.jpg?00000000000000a3", name);
    GetItemFolder("kdx:db:Holiday\\Beach.jpg?00000000000000a3", folder);
    EXPECT_EQ(name, CString("Beach.jpg"));
    EXPECT_EQ(folder, CString("Holiday"));
    // Both are reset to the marker, since the next two calls are expected to write nothing.
    name = folder = "-";
    GetItemFileName("/shows/pictures/", name);
    GetItemFolder("a.jpg", folder);
    EXPECT_EQ(name, CString("-")) << "a path ending in a separator has no file name";
    EXPECT_EQ(folder, CString("-")) << "a bare name has no folder";
}

TEST(ItemPath, MakesPathsWithOneSeparator)
{
    // Both sides bring a separator and one survives; in the next case neither does and one is
    // added. The Windows form keeps its backslash.
    EXPECT_EQ(
        MakeItemPath(nullptr, nullptr, "/shows/", "/a.jpg", nullptr), CString("/shows/a.jpg"));
    EXPECT_EQ(MakeItemPath(nullptr, nullptr, "/shows", "a.jpg", nullptr), CString("/shows/a.jpg"));
    EXPECT_EQ(MakeItemPath(nullptr, nullptr, "C:\\Shows\\", "\\a.jpg", nullptr),
        CString("C:\\Shows\\a.jpg"));
    EXPECT_EQ(MakeItemPath("kdx:", "db:", nullptr, "a.jpg", "5"), CString("kdx:db:a.jpg?5"));
    EXPECT_EQ(MakeItemPath("kdx:", "db:", "f\\", "\\a.jpg", nullptr), CString("kdx:db:f\\\\a.jpg"))
        << "nothing is inserted or dropped in a container item";

    CString query("kept");
    // Id 0 stands for no record, so the query is not touched. Any other id replaces it, as the
    // next call shows.
    MakeRecordQuery("Beach", 0, query);
    EXPECT_EQ(query, CString("kept"));
    MakeRecordQuery("Beach", 0xA3, query);
    EXPECT_EQ(query, CString("Beach&00000000000000a3"));
    query = "";
    // Without a name there is no "&" either, only the id as 16 lower-case hex digits. The top bit
    // is set here, so the id must be handled as unsigned.
    MakeRecordQuery(nullptr, 0xFEDCBA9876543210ull, query);
    EXPECT_EQ(query, CString("fedcba9876543210"));
}

TEST(ItemPath, RecordQueriesParseOnlyFromContainerItems)
{
    struct Case {
        const char* path;
        bool ok;
        const char* name;
        ULONGLONG id;
    };
    // The last part of the query is the id in hex, so "Beach&a3" gives the name Beach and 163. One
    // or two parts are accepted, three are not, and 16 digits are the most that fit.
    const Case cases[] = {
        { "kdx:db:a.jpg?Beach&a3", true, "Beach", 0xA3 },
        { "kdx:db:a.jpg?00000000000000a3", true, "", 0xA3 },
        { "kdx:db:a.jpg?ffffffffffffffff", true, "", ~0ull },
        { "kdx:DB:a.jpg?a3", false, "", 0 }, // "db:" is a sub-scheme only as written
        { "kdx:db:a.jpg?1&2&3", false, "", 0 }, { "kdx:a.jpg?a3", false, "", 0 },
        { "kdx:db:a.jpg", false, "", 0 }, { "kdx:db:a.jpg?zz", false, "", 0 },
        { "kdx:db:a.jpg?10000000000000000", false, "", 0 }, // 17 digits overflow
    };
    for (const Case& c : cases) {
        CString name;
        ULONGLONG id = 0;
        EXPECT_EQ(ParseRecordQuery(c.path, &name, &id) != FALSE, c.ok) << c.path;
        // Outputs are compared only on success; what a failed parse leaves in them is not laid
        // down here.
        if (c.ok) {
            EXPECT_EQ(name, CString(c.name)) << c.path;
            EXPECT_EQ(id, c.id) << c.path;
        }
    }
    std::vector<CString> parts;
    // Empty parts are dropped: a, nothing, b, nothing becomes a and b.
    SplitQuery("a&&b&", parts);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1], CString("b"));
    // A null query leaves the parts from the call before in place.
    SplitQuery(nullptr, parts);
    EXPECT_EQ(parts.size(), 2u);
}

TEST(ItemPath, StoredPathsMayNotLeaveTheShowFolder)
{
    // Only a whole component of two dots is refused, so "..a.jpg" and "a.." pass.
    for (const char* inside : { "a.jpg", "pics/a.jpg", "pics\\a.jpg", "..a.jpg", "a..", "./a.jpg" })
        EXPECT_TRUE(IsContainedStoredPath(inside)) << inside;
    // "a/.." is refused although it would end inside the folder: the rule looks at components and
    // does not work out the result. Both separators count, as do a drive letter and a scheme.
    for (const char* outside : { "", "../a.jpg", "..", "pics/../../a.jpg", "pics\\..\\..\\a.jpg",
             "/etc/passwd", "\\a.jpg", "C:\\a.jpg", "c:a.jpg", "a/..", "kdx:db:a.jpg" })
        EXPECT_FALSE(IsContainedStoredPath(outside)) << outside;
    // An empty folder name is allowed, unlike an empty stored path.
    EXPECT_TRUE(IsContainedFolderName(""));
    EXPECT_FALSE(IsContainedFolderName(".."));
    EXPECT_EQ(StoredPathToDisk("pics\\a.jpg"), CString("pics/a.jpg"));
}

TEST(FileStream, ReadsAndSeeksADiskFile)
{
    const std::string path = HomePath("f.bin");
    WriteFileBytes(path, "0123456789");
    ComPtr<IPageStream> stream;
    ASSERT_EQ(OpenFileStream(path.c_str(), stream.GetAddressOf()), S_OK);
    DWORD at = 0;
    // Seeking to the end reports the new position, which is the file's size.
    ASSERT_EQ(stream->Seek(0, FILE_END, &at), S_OK);
    EXPECT_EQ(at, 10u);
    ASSERT_EQ(stream->Seek(3, FILE_BEGIN, &at), S_OK);
    char buffer[16] = {};
    DWORD read = 0;
    // Asks for 16 bytes with 7 left. A short read is still S_OK, so callers must go by the count.
    ASSERT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK);
    EXPECT_EQ(std::string(buffer, read), "3456789");
    EXPECT_EQ(stream->Write(buffer, 1, nullptr), E_NOTIMPL);
    EXPECT_EQ(stream->Commit(), E_NOTIMPL);

    ComPtr<IPageStream> missing;
    EXPECT_TRUE(FAILED(OpenFileStream(HomePath("none").c_str(), missing.GetAddressOf())));
    EXPECT_TRUE(missing) << "the stream is handed out even without its file";
    EXPECT_EQ(OpenFileStream(path.c_str(), nullptr), E_INVALIDARG);
}

} // namespace
