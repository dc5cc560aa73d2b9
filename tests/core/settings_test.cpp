// tests/core/settings_test.cpp
//
// The settings functions over a fresh registry: the quirks callers rely on (reads ignore the
// type, a short string reads as a number, a null text deletes, every access creates its
// section) and the general helpers: typed reads, the memory stream, and copying, moving and
// deleting a three-level key tree.
#include "core/settings.h"
#include "tests/core/raw_values.h"

#include "platform/ole/ole.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using glimmora::test::Bytes;
using glimmora::test::GetRaw;
using glimmora::test::PutRaw;
using glimmora::test::SectionPath;

// Checks the settings functions and the registry helpers by writing through one path and reading
// through another. Values are planted or fetched with the raw helpers, so the stored type and
// bytes are seen without the conversions under test. Key trees are flattened into a map by
// DumpTree, which lets a copied or moved tree be compared with its source by a single equality.
// The registry is the state shared by the steps of a test, and several checks depend on a key or
// value not being there beforehand.
Bytes ByteList(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<BYTE>(v));
    return out;
}

// The terminating zero is optional because a REG_SZ value normally counts it in its size, while
// some cases need a string stored without it.
Bytes TextBytes(const std::string& text, bool withZero)
{
    Bytes out(text.begin(), text.end());
    if (withZero)
        out.push_back(0);
    return out;
}

// Opens the key directly: the settings functions create the section they touch, so asking through
// them would make the answer true.
bool KeyExists(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A missing key gives 0xFFFFFFFF, so it can't be taken for an existing key with no values, which
// gives 0.
DWORD ValueCount(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0xFFFFFFFF;
    DWORD values = 0;
    RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
        nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return values;
}

// Everything below a key: "sub\\key|=value" -> type and bytes; keys alone as "sub\\key|".
using TreeDump = std::map<std::string, std::pair<DWORD, Bytes>>;

// Walks the values first, then calls itself for each subkey with the longer prefix. The key gets
// an entry of its own, so an empty key lost in a copy still shows. Any error ends a loop, so names
// must fit in 1024 characters with their zero and values in 4096 bytes.
void DumpKey(HKEY key, const std::string& prefix, TreeDump& out)
{
    out[prefix + "|"] = { 0, {} };
    for (DWORD i = 0;; ++i) {
        char name[1024];
        // Set again on each turn, because the call replaces the buffer size with the length it
        // found; a short name would otherwise leave too little room for the next.
        DWORD nameChars = sizeof(name);
        BYTE data[4096];
        DWORD size = sizeof(data);
        DWORD type = 0;
        if (RegEnumValue(key, i, name, &nameChars, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        out[prefix + "|=" + name] = { type, Bytes(data, data + size) };
    }
    for (DWORD i = 0;; ++i) {
        char name[1024];
        DWORD nameChars = sizeof(name);
        if (RegEnumKeyEx(key, i, name, &nameChars, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
            break;
        HKEY child = nullptr;
        ASSERT_EQ(RegOpenKeyEx(key, name, 0, KEY_READ, &child), ERROR_SUCCESS);
        DumpKey(child, prefix + "\\" + name, out);
        RegCloseKey(child);
    }
}

// Paths in the dump are relative to the key given, so trees at different places compare equal. A
// missing key gives an empty map, while an existing one has at least its own entry.
TreeDump DumpTree(HKEY root, const std::string& path)
{
    TreeDump out;
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return out;
    DumpKey(key, "", out);
    RegCloseKey(key);
    return out;
}

// A three-level tree: values of 0, 4, 5 and 300 bytes, a default value, mixed types.
void BuildTree(const std::string& path)
{
    Bytes big(300);
    // The bytes wrap at 256 and don't repeat within a short distance, so shifted or cut data would
    // differ: index 36 holds 252 and index 37 holds 3.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<BYTE>(i * 7);
    ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, path.c_str(), "Count", 42), ERROR_SUCCESS);
    // A null value name stands for the key's default value.
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, path.c_str(), nullptr, "default"), ERROR_SUCCESS);
    ASSERT_EQ(RegWriteBinary(HKEY_CURRENT_USER, path.c_str(), "Empty", nullptr, 0), ERROR_SUCCESS);
    const std::string a = path + "\\Alpha";
    ASSERT_EQ(RegWriteBinary(HKEY_CURRENT_USER, a.c_str(), "Big", big.data(), 300), ERROR_SUCCESS);
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, a.c_str(), "Name", "four"), ERROR_SUCCESS);
    const std::string aa = a + "\\Deep";
    ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, aa.c_str(), "Level", 3), ERROR_SUCCESS);
    // Five bytes leave out the literal's terminating zero.
    ASSERT_EQ(RegWriteBinary(HKEY_CURRENT_USER, aa.c_str(), "Five", "12345", 5), ERROR_SUCCESS);
    const std::string b = path + "\\Beta";
    ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, b.c_str(), "Level", 1), ERROR_SUCCESS);
}

// --- Settings functions ----------------------------------------------------------------------

TEST(Settings, OpenSettingsKeyMakesTheWholePathEvenWithoutSoftware)
{
    // A new registry has "Software"; a registry that lost it still works.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software"));
    // On Win32 RegDeleteKey refuses a key that has subkeys, so this step needs "Software" to be
    // empty still.
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software"), ERROR_SUCCESS);
    HKEY key = OpenSettingsKey("General\\CacheUsage");
    ASSERT_NE(key, nullptr);
    // The key comes back open, and the caller closes it.
    RegCloseKey(key);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, SectionPath("General\\CacheUsage")));
}

TEST(Settings, EveryAccessCreatesItsSectionReadsIncluded)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*access)(const char* section);
    };
    const Case kCases[] = {
        { "ReadSettingDword",
            [](const char* s) { EXPECT_EQ(ReadSettingDword(s, "Missing", 77u), 77u); } },
        { "ReadSettingString",
            [](const char* s) { EXPECT_EQ(ReadSettingString(s, "Missing", "dflt"), "dflt"); } },
        { "ReadSettingBinary",
            [](const char* s) {
                BYTE* data = nullptr;
                EXPECT_EQ(ReadSettingBinary(s, "Missing", &data), 0u);
                EXPECT_EQ(data, nullptr);
            } },
        { "DeleteSetting", [](const char* s) { DeleteSetting(s, "Missing"); } },
        { "ListSettingsSubkeys",
            [](const char* s) {
                CStringArray names;
                ListSettingsSubkeys(s, names);
                EXPECT_EQ(names.GetSize(), 0);
            } },
        { "WriteSettingString null", [](const char* s) { WriteSettingString(s, "X", nullptr); } },
    };
    int n = 0;
    for (const Case& c : kCases) {
        // Each case gets its own two-level section, such as Fresh0\Nested, so a section made by
        // one access can't hide that another made none.
        const std::string section = "Fresh" + std::to_string(n++) + "\\Nested";
        ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, SectionPath(section))) << c.what;
        c.access(section.c_str());
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, SectionPath(section))) << c.what;
        // Only the section may appear: a default handed back by a read must not have been stored.
        EXPECT_EQ(ValueCount(HKEY_CURRENT_USER, SectionPath(section)), 0u) << c.what;
    }
}

TEST(Settings, ReadSettingDwordTakesUpToFourBytesOfAnyType)
{
    struct Case {
        const char* what;
        DWORD type;
        Bytes data;
        DWORD expected; // with default 0xDEFA
    };
    // Bytes are taken lowest first and missing high bytes are zero: 1, 2, 3 gives 0x030201. More
    // than four bytes give the default rather than a cut-off number, and an empty value gives 0,
    // not the default.
    const Case kCases[] = {
        { "REG_SZ \"7\" is the bytes 37 00", REG_SZ, TextBytes("7", true), 55 },
        { "REG_SZ of 4 bytes", REG_SZ, TextBytes("ABC", true), 0x00434241 },
        { "REG_SZ longer than 4 bytes", REG_SZ, TextBytes("12345", true), 0xDEFA },
        { "REG_DWORD", REG_DWORD, ByteList({ 0x78, 0x56, 0x34, 0x12 }), 0x12345678 },
        { "REG_BINARY of 3 bytes", REG_BINARY, ByteList({ 1, 2, 3 }), 0x030201 },
        { "REG_BINARY of 5 bytes", REG_BINARY, ByteList({ 1, 2, 3, 4, 5 }), 0xDEFA },
        { "empty value", REG_BINARY, {}, 0 },
    };
    for (const Case& c : kCases) {
        // The same value is overwritten on each turn, its type included.
        PutRaw("Quirks", "V", c.type, c.data);
        EXPECT_EQ(ReadSettingDword("Quirks", "V", 0xDEFA), c.expected) << c.what;
    }
    EXPECT_EQ(ReadSettingDword("Quirks", "Missing", 0xDEFA), 0xDEFAu);
}

TEST(Settings, ReadSettingStringStopsAtTheFirstZeroWhateverTheType)
{
    struct Case {
        const char* what;
        DWORD type;
        Bytes data;
        const char* expected;
    };
    // Values stored without a zero must still end where their data ends. An empty value reads as
    // an empty string; the default is only for a missing one.
    const Case kCases[] = {
        { "REG_SZ", REG_SZ, TextBytes("hello", true), "hello" },
        { "REG_SZ without its zero", REG_SZ, TextBytes("abc", false), "abc" },
        { "REG_DWORD", REG_DWORD, ByteList({ 'A', 'B', 'C', 0 }), "ABC" },
        { "REG_DWORD without a zero", REG_DWORD, ByteList({ 'W', 'X', 'Y', 'Z' }), "WXYZ" },
        { "REG_BINARY with an inner zero", REG_BINARY, ByteList({ 'a', 'b', 0, 'c', 'd' }), "ab" },
        { "empty value", REG_SZ, {}, "" },
    };
    for (const Case& c : kCases) {
        PutRaw("Strings", "V", c.type, c.data);
        EXPECT_EQ(ReadSettingString("Strings", "V", "dflt"), c.expected) << c.what;
    }
    // Starts with other text, so the check shows that the default replaces what the string held.
    CString out = "old";
    ReadSettingString("Strings", "Missing", "dflt", out);
    EXPECT_EQ(out, "dflt");
}

TEST(Settings, WritesStoreTheirTypesAndNullDeletes)
{
    // Four different bytes make the stored order visible: the lowest, 0xD4, comes first.
    WriteSettingDword("General", "Number", 0xA1B2C3D4);
    WriteSettingString("General", "Text", "abc");
    const BYTE blob[] = { 9, 8, 7 };
    WriteSettingBinary("General", "Blob", blob, sizeof(blob));

    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(GetRaw(HKEY_CURRENT_USER, SectionPath("General"), "Number", &type, &data));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data, ByteList({ 0xD4, 0xC3, 0xB2, 0xA1 }));
    ASSERT_TRUE(GetRaw(HKEY_CURRENT_USER, SectionPath("General"), "Text", &type, &data));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(data, TextBytes("abc", true)); // with its terminating zero
    ASSERT_TRUE(GetRaw(HKEY_CURRENT_USER, SectionPath("General"), "Blob", &type, &data));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, ByteList({ 9, 8, 7 }));

    WriteSettingString("General", "Text", nullptr);
    // Null data deletes the value even with a size of 3. The general helper RegWriteBinary
    // differs: there null stores an empty value.
    WriteSettingBinary("General", "Blob", nullptr, 3);
    DeleteSetting("General", "Number");
    // Read raw, since a read through the settings functions couldn't tell a deleted blob from an
    // empty one: both give 0 and no buffer.
    EXPECT_FALSE(GetRaw(HKEY_CURRENT_USER, SectionPath("General"), "Text", &type, &data));
    EXPECT_FALSE(GetRaw(HKEY_CURRENT_USER, SectionPath("General"), "Blob", &type, &data));
    EXPECT_EQ(ReadSettingString("General", "Text", "gone"), "gone");
    EXPECT_EQ(ReadSettingDword("General", "Number", 5), 5u);
    BYTE* out = nullptr;
    EXPECT_EQ(ReadSettingBinary("General", "Blob", &out), 0u);
    EXPECT_EQ(out, nullptr);
}

TEST(Settings, ReadSettingBinaryHandsOverAHeapBuffer)
{
    const BYTE blob[] = { 1, 2, 3, 4, 5, 6, 7 };
    WriteSettingBinary("General", "Blob", blob, sizeof(blob));
    BYTE* data = nullptr;
    ASSERT_EQ(ReadSettingBinary("General", "Blob", &data), 7u);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, data + 7), Bytes(blob, blob + 7));
    // The buffer belongs to the caller and is an array, so it needs delete[].
    delete[] data;

    // An empty value: 0 and no buffer.
    WriteSettingBinary("General", "Empty", blob, 0);
    // Cleared because it still holds the address just freed, and the check below must see a null
    // that is not left over from before.
    data = nullptr;
    EXPECT_EQ(ReadSettingBinary("General", "Empty", &data), 0u);
    EXPECT_EQ(data, nullptr);
}

TEST(Settings, ListSettingsSubkeysAppendsInEnumerationOrder)
{
    // The names are in neither alphabetical order, with or without regard to case, so a sorted
    // list would fail the checks below.
    for (const char* name : { "Zeta", "alpha", "Mid" })
        WriteSettingDword((std::string("Plugins\\ImportFilters\\") + name).c_str(), "On", 1);
    CStringArray names;
    // An entry put in beforehand shows that the function appends and doesn't clear the array.
    names.Add("kept");
    ListSettingsSubkeys("Plugins\\ImportFilters", names);
    ASSERT_EQ(names.GetSize(), 4);
    EXPECT_EQ(names[0], "kept");
    EXPECT_EQ(names[1], "Zeta");
    EXPECT_EQ(names[2], "alpha");
    EXPECT_EQ(names[3], "Mid");
}

// --- General helpers ---------------------------------------------------------------------------

TEST(RegistryHelpers, TypedReadsCheckTheTypeAndTheirArguments)
{
    const char* kPath = "Software\\Test\\Typed";
    ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, kPath, "D", 0x01020304), ERROR_SUCCESS);
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kPath, "S", "text"), ERROR_SUCCESS);
    const BYTE blob[] = { 0xAA, 0xBB, 0xCC };
    ASSERT_EQ(RegWriteBinary(HKEY_CURRENT_USER, kPath, "B", blob, 3), ERROR_SUCCESS);

    DWORD d = 0;
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kPath, "D", &d), ERROR_SUCCESS);
    EXPECT_EQ(d, 0x01020304u);
    CString s;
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kPath, "S", s), ERROR_SUCCESS);
    EXPECT_EQ(s, "text");

    // The result is a plain number: the calls run while the table is being built, in the order
    // written, and the loop only compares.
    struct Case {
        const char* what;
        LONG result;
        LONG expected;
    };
    // A non-null marker that must never be used as a stream. It lets the check after the loop tell
    // a pointer set to null from one left alone.
    IStream* stream = reinterpret_cast<IStream*>(1);
    const Case kCases[] = {
        { "dword of a string", RegReadDword(HKEY_CURRENT_USER, kPath, "S", &d),
            ERROR_INVALID_DATA },
        { "dword of binary", RegReadDword(HKEY_CURRENT_USER, kPath, "B", &d), ERROR_INVALID_DATA },
        { "string of a dword", RegReadString(HKEY_CURRENT_USER, kPath, "D", s),
            ERROR_INVALID_DATA },
        { "stream of a string", RegReadStream(HKEY_CURRENT_USER, kPath, "S", &stream),
            ERROR_INVALID_DATA },
        { "missing value", RegReadDword(HKEY_CURRENT_USER, kPath, "None", &d),
            ERROR_FILE_NOT_FOUND },
        { "missing key", RegReadString(HKEY_CURRENT_USER, "Software\\Nope", "S", s),
            ERROR_FILE_NOT_FOUND },
        { "null key", RegQueryDword(nullptr, "D", &d), ERROR_INVALID_HANDLE },
        { "null key string", RegQueryString(nullptr, "S", s), ERROR_INVALID_HANDLE },
        { "null key stream", RegQueryStream(nullptr, "B", &stream), ERROR_INVALID_HANDLE },
        { "null stream out", RegQueryStream(HKEY_CURRENT_USER, "B", nullptr),
            ERROR_INVALID_PARAMETER },
        { "null root", RegReadDword(nullptr, kPath, "D", &d), ERROR_INVALID_HANDLE },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(stream, nullptr); // every failing stream read leaves the out pointer null

    // A string stored without its terminator comes back whole.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kPath, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // The size of 3 leaves out the literal's terminating zero.
    ASSERT_EQ(RegSetValueEx(key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 3),
        ERROR_SUCCESS);
    EXPECT_EQ(RegQueryString(key, "Bare", s), ERROR_SUCCESS);
    EXPECT_EQ(s, "xyz");
    RegCloseKey(key);
}

TEST(RegistryHelpers, RegReadStreamGivesTheValueAtPositionZero)
{
    const char* kPath = "Software\\Test\\Streams";
    BYTE blob[100];
    for (int i = 0; i < 100; ++i)
        blob[i] = static_cast<BYTE>(255 - i);
    ASSERT_EQ(RegWriteBinary(HKEY_CURRENT_USER, kPath, "Params", blob, 100), ERROR_SUCCESS);

    ComPtr<IStream> stream;
    ASSERT_EQ(RegReadStream(HKEY_CURRENT_USER, kPath, "Params", stream.ReleaseAndGetAddressOf()),
        ERROR_SUCCESS);
    ASSERT_NE(stream.Get(), nullptr);
    STATSTG stat = {};
    // With STATFLAG_NONAME the name is not returned, so there is no string to free.
    ASSERT_TRUE(SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)));
    EXPECT_EQ(stat.cbSize.QuadPart, 100u);
    // Larger than the value: reading exactly 100 bytes shows both that the stream starts at its
    // beginning and that it ends with the data.
    BYTE back[120] = {};
    ULONG read = 0;
    ASSERT_TRUE(SUCCEEDED(stream->Read(back, sizeof(back), &read)));
    EXPECT_EQ(read, 100u);
    EXPECT_EQ(Bytes(back, back + 100), Bytes(blob, blob + 100));
    stream.Reset();

    // An empty value gives an empty stream.
    ASSERT_EQ(RegWriteBinary(HKEY_CURRENT_USER, kPath, "Empty", nullptr, 0), ERROR_SUCCESS);
    ASSERT_EQ(RegReadStream(HKEY_CURRENT_USER, kPath, "Empty", stream.ReleaseAndGetAddressOf()),
        ERROR_SUCCESS);
    ASSERT_TRUE(SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)));
    EXPECT_EQ(stat.cbSize.QuadPart, 0u);
}

TEST(RegistryHelpers, WritersCreateTheirSubkeyAndTreatNullAsEmpty)
{
    // The error is about the value, not the key: the subkey is created on the way, as the next
    // check shows.
    EXPECT_EQ(
        RegRemoveValue(HKEY_CURRENT_USER, "Software\\Test\\Made", "Nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Test\\Made"));

    ASSERT_EQ(
        RegWriteString(HKEY_CURRENT_USER, "Software\\Test\\Made", "S", nullptr), ERROR_SUCCESS);
    ASSERT_EQ(
        RegWriteBinary(HKEY_CURRENT_USER, "Software\\Test\\Made", "B", nullptr, 10), ERROR_SUCCESS);
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(GetRaw(HKEY_CURRENT_USER, "Software\\Test\\Made", "S", &type, &data));
    EXPECT_EQ(type, REG_SZ);
    // A null string is stored as an empty one, which is a single zero byte.
    EXPECT_EQ(data, ByteList({ 0 }));
    ASSERT_TRUE(GetRaw(HKEY_CURRENT_USER, "Software\\Test\\Made", "B", &type, &data));
    EXPECT_EQ(type, REG_BINARY);
    // The size of 10 is ignored when the data pointer is null.
    EXPECT_TRUE(data.empty());

    // A null or empty subkey works on the root key itself.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test\\Made", 0, KEY_ALL_ACCESS, &key),
        ERROR_SUCCESS);
    ASSERT_EQ(RegWriteDword(key, nullptr, "Here", 9), ERROR_SUCCESS);
    DWORD d = 0;
    // Written with a null subkey and read with an empty one, so both must lead to the same key.
    EXPECT_EQ(RegReadDword(key, "", "Here", &d), ERROR_SUCCESS);
    EXPECT_EQ(d, 9u);
    EXPECT_EQ(RegRemoveValue(key, nullptr, "Here"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryDword(key, "Here", &d), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST(RegistryHelpers, CopyMoveAndDeleteAThreeLevelTree)
{
    const std::string src = "Software\\Test\\Source";
    BuildTree(src);
    const TreeDump original = DumpTree(HKEY_CURRENT_USER, src);
    // Guards the comparisons that follow: two empty dumps would be equal as well.
    ASSERT_EQ(original.size(), 12u); // 4 keys and 8 values

    // Copy to another root: the same tree, values of 0 and 300 bytes included.
    ASSERT_EQ(RegCopyKeyTree(HKEY_CURRENT_USER, src.c_str(), HKEY_LOCAL_MACHINE, "Copy\\Here"),
        ERROR_SUCCESS);
    EXPECT_EQ(DumpTree(HKEY_LOCAL_MACHINE, "Copy\\Here"), original);
    // A copy must leave its source as it was.
    EXPECT_EQ(DumpTree(HKEY_CURRENT_USER, src), original);

    // Moving onto itself (names equal ignoring case) changes nothing.
    EXPECT_EQ(
        RegMoveKeyTree(HKEY_CURRENT_USER, src.c_str(), HKEY_CURRENT_USER, "SOFTWARE\\test\\source"),
        ERROR_SUCCESS);
    // A move that copied and then deleted its source would lose the tree in this case.
    EXPECT_EQ(DumpTree(HKEY_CURRENT_USER, src), original);

    // A real move: the target gets the tree and the source is gone.
    ASSERT_EQ(
        RegMoveKeyTree(HKEY_CURRENT_USER, src.c_str(), HKEY_CURRENT_USER, "Software\\Test\\Moved"),
        ERROR_SUCCESS);
    EXPECT_EQ(DumpTree(HKEY_CURRENT_USER, "Software\\Test\\Moved"), original);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, src));

    // Deleting the tree removes every level.
    HKEY test = nullptr;
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_ALL_ACCESS, &test), ERROR_SUCCESS);
    // Asked before and after the delete, so the later TRUE can't be the answer given all along. It
    // also shows that the move left no source key behind.
    EXPECT_FALSE(RegKeyHasNoSubkeys(test));
    ASSERT_EQ(RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\Test\\Moved"), ERROR_SUCCESS);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Test\\Moved"));
    EXPECT_TRUE(RegKeyHasNoSubkeys(test));
    RegCloseKey(test);
    // A null key answers FALSE, the same as a key with subkeys, so TRUE can be relied on to mean
    // an open key without any.
    EXPECT_FALSE(RegKeyHasNoSubkeys(nullptr));
}

TEST(RegistryHelpers, TreeFunctionsRefuseBadArguments)
{
    // A real tree is needed for the copy into itself; the other rows use names that don't exist or
    // arguments refused before any key matters.
    BuildTree("Software\\Test\\T");
    struct Case {
        const char* what;
        LONG result;
        LONG expected;
    };
    // An empty name is refused for deletion, though the value helpers take one to mean the root
    // key itself; here that would put the whole root at stake.
    const Case kCases[] = {
        { "copy, null source root", RegCopyKeyTree(nullptr, "a", HKEY_CURRENT_USER, "b"),
            ERROR_INVALID_HANDLE },
        { "copy, null target root", RegCopyKeyTree(HKEY_CURRENT_USER, "a", nullptr, "b"),
            ERROR_INVALID_HANDLE },
        { "copy, null source name",
            RegCopyKeyTree(HKEY_CURRENT_USER, nullptr, HKEY_CURRENT_USER, "b"),
            ERROR_INVALID_PARAMETER },
        { "copy, null target name",
            RegCopyKeyTree(HKEY_CURRENT_USER, "a", HKEY_CURRENT_USER, nullptr),
            ERROR_INVALID_PARAMETER },
        { "copy, missing source",
            RegCopyKeyTree(
                HKEY_CURRENT_USER, "Software\\Nope", HKEY_CURRENT_USER, "Software\\Other"),
            ERROR_FILE_NOT_FOUND },
        // Into its own subtree: the walk would meet its own output forever.
        { "copy into itself",
            RegCopyKeyTree(HKEY_CURRENT_USER, "Software\\Test\\T", HKEY_CURRENT_USER,
                "software\\test\\t\\Inner"),
            ERROR_INVALID_PARAMETER },
        { "move, null root", RegMoveKeyTree(nullptr, "a", HKEY_CURRENT_USER, "b"),
            ERROR_INVALID_HANDLE },
        { "move, null name", RegMoveKeyTree(HKEY_CURRENT_USER, "a", HKEY_CURRENT_USER, nullptr),
            ERROR_INVALID_PARAMETER },
        { "move, missing source",
            RegMoveKeyTree(
                HKEY_CURRENT_USER, "Software\\Nope", HKEY_CURRENT_USER, "Software\\Other"),
            ERROR_FILE_NOT_FOUND },
        { "delete, null root", RegDeleteKeyTree(nullptr, "a"), ERROR_INVALID_HANDLE },
        { "delete, null name", RegDeleteKeyTree(HKEY_CURRENT_USER, nullptr),
            ERROR_INVALID_PARAMETER },
        { "delete, empty name", RegDeleteKeyTree(HKEY_CURRENT_USER, ""), ERROR_INVALID_PARAMETER },
        { "delete, missing key", RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\Nope"),
            ERROR_FILE_NOT_FOUND },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    // The refusal has to come before the target is created, or an empty Inner key would be left in
    // the source.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Test\\T\\Inner"));
    // The deepest level is still there, so none of the refused calls touched the tree.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Test\\T\\Alpha\\Deep"));
}

} // namespace
