// tests/platform/win32/registry/registry_test.cpp
//
// The registry over its database: keys and typed values with the size-query protocol, buffer
// and enumeration limits, names that compare without case, deleting keys (also while they are
// open), enumeration while deleting, several threads and processes writing at once, a database
// path that moves, and damaged database files.
#include "platform/win32/registry/registry.h"

#include "platform/win32/kernel/kernel.h"

#include "tests/support/temp_home.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using glimmora::test::HomePath;
using glimmora::test::RunInChild;
using glimmora::test::TempHome;
using glimmora::test::WriteFileBytes;

namespace {

// Drives the registry calls through small helpers that create a key, write raw bytes, read them
// back after a size query, and list or count what a key holds. Several tests use this same path
// and still expect exact counts, which holds only if each starts on an empty registry. Within a
// test, data passes through open handles, other threads or child processes, and the database under
// the configuration home. The tests that check or damage the file close the layer's connection
// first, since it stays open between calls.
const char* const kSettings = "Software\\Corvan Software\\Glimmora";

// Missing levels of `path` are made on the way. A failure is recorded but does not stop the test,
// which goes on with whatever handle came back. The caller closes the handle.
HKEY CreateKey(HKEY root, const char* path, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    DWORD d = 0;
    LONG rc = RegCreateKeyEx(
        root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key, &d);
    EXPECT_EQ(rc, ERROR_SUCCESS) << path;
    if (disposition)
        *disposition = d;
    return key;
}

// Stores exactly the bytes of the string, embedded zeros included, and adds no terminator: "x"
// with REG_SZ becomes one byte. A null `name` means the default value.
LONG SetBytes(HKEY key, const char* name, DWORD type, const std::string& bytes)
{
    return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
        static_cast<DWORD>(bytes.size()));
}

// Reads a value through the size-query protocol; rc gets the result of the read.
std::string QueryBytes(HKEY key, const char* name, DWORD* type, LONG* rc)
{
    // With no buffer the call only reports the size, which then sizes the string for the real
    // read.
    DWORD size = 0;
    *rc = RegQueryValueEx(key, name, nullptr, type, nullptr, &size);
    if (*rc != ERROR_SUCCESS)
        return std::string();
    std::string out(size, '\0');
    *rc = RegQueryValueEx(key, name, nullptr, type, reinterpret_cast<BYTE*>(out.data()), &size);
    // The second call rewrites `size`. If another writer made the value longer in between, `size`
    // is the needed length and not what was read, so callers look at `rc` before they trust the
    // bytes.
    out.resize(size);
    return out;
}

// The bytes in the machine's own order, just as a caller passing the address of a DWORD would
// store them.
std::string Dword(DWORD v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Indexes follow the key's current state, so the key must not change during the walk, or names
// would be skipped or seen twice. The first result other than ERROR_SUCCESS ends it.
std::vector<std::string> SubkeyNames(HKEY key)
{
    std::vector<std::string> names;
    // Room for the longest level name, 255 characters, and its terminator; a level of 256 is
    // refused as too long.
    char name[256];
    for (DWORD i = 0; RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS; ++i)
        names.emplace_back(name);
    return names;
}

DWORD CountValues(HKEY key)
{
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                  nullptr, nullptr, nullptr, nullptr),
        ERROR_SUCCESS);
    return values;
}

// Worked out afresh at each call, because a test may point the home elsewhere.
std::string RegistryFile()
{
    return glimmora::ConfigHome() + "/registry.db";
}

} // namespace

// Every type is stored as given and comes back through the size query, a read into an exact
// buffer, and ERROR_MORE_DATA (with the needed size) for a buffer one byte short.
TEST(Registry, ValuesOfEveryTypeRoundTrip)
{
    struct Case {
        const char* what;
        const char* name;
        DWORD type;
        std::string data;
    };
    // Longer than 65535 bytes, so a length kept in 16 bits would show. Since 7 is odd, i * 7 runs
    // through all 256 byte values before it repeats (i = 37 gives 259, stored as 3), so zeros and
    // bytes above 0x7F are covered.
    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    // Explicit lengths keep the zeros that a plain literal would lose: "C:/Albums" is 9 characters
    // and its terminator makes 10. Some rows do not fit their type, such as text without a
    // terminator, because data is kept as given and not checked or completed.
    const Case kCases[] = {
        { "dword", "Count", REG_DWORD, Dword(0xDEADBEEF) },
        { "text with terminator", "Path", REG_SZ, std::string("C:/Albums\0", 10) },
        { "text without terminator", "Bare", REG_SZ, "abc" },
        { "empty text", "Empty", REG_SZ, std::string("\0", 1) },
        { "binary record", "Placement", REG_BINARY, std::string("\x01\x00\xFF\x7F\x00", 5) },
        { "large binary", "Blob", REG_BINARY, big },
        { "empty binary", "Nothing", REG_BINARY, "" },
        { "none type", "Marker", REG_NONE, "" },
        { "expandable text", "Expand", REG_EXPAND_SZ, std::string("%HOME%/x\0", 9) },
        { "multi text", "Multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9) },
        { "default value", nullptr, REG_SZ, std::string("default\0", 8) },
        { "eight-byte number", "Big", REG_QWORD, "12345678" },
    };
    HKEY key = CreateKey(HKEY_CURRENT_USER, kSettings);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SetBytes(key, c.name, c.type, c.data), ERROR_SUCCESS);

        // 0xFFFF is the type of no row, so a match proves that the call wrote the type.
        DWORD type = 0xFFFF, size = 0;
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.data.size());

        // Eight guard bytes follow the data while the call is told only the exact size, so a
        // terminator or any other extra byte written at the end shows up in them.
        std::string buffer(c.data.size() + 8, '#');
        size = static_cast<DWORD>(c.data.size());
        ASSERT_EQ(RegQueryValueEx(
                      key, c.name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size),
            ERROR_SUCCESS);
        EXPECT_EQ(buffer.substr(0, size), c.data);
        EXPECT_EQ(buffer.substr(c.data.size()), std::string(8, '#')) << "wrote past the data";

        // An empty value has no shorter buffer to try. For the one-byte row the buffer has size 0
        // but its pointer is not null, so the call is still a read and not a size query.
        if (!c.data.empty()) {
            std::string small(c.data.size() - 1, '#');
            size = static_cast<DWORD>(small.size());
            // Cleared so that the check below proves the type is reported even when the data does
            // not fit. The rows that reach this point have a type other than 0.
            type = 0;
            EXPECT_EQ(RegQueryValueEx(key, c.name, nullptr, &type,
                          reinterpret_cast<BYTE*>(small.data()), &size),
                ERROR_MORE_DATA);
            EXPECT_EQ(size, c.data.size());
            EXPECT_EQ(type, c.type);
        }

        // Type out only, no size: allowed.
        EXPECT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
        // Deleting is checked row by row: the name must be gone for a size query and for a second
        // delete. This also leaves the key empty for the next row.
        ASSERT_EQ(RegDeleteValue(key, c.name), ERROR_SUCCESS);
        EXPECT_EQ(
            RegQueryValueEx(key, c.name, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(RegDeleteValue(key, c.name), ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST(Registry, OverwriteReplacesTypeAndData)
{
    HKEY key = CreateKey(HKEY_CURRENT_USER, kSettings);
    // Two bytes of text give way to a four-byte number, so the type and the length both have to
    // follow the second write. The count of 1 shows that the value was replaced and not added
    // beside the old one.
    ASSERT_EQ(SetBytes(key, "Mode", REG_SZ, std::string("7\0", 2)), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(key, "Mode", REG_DWORD, Dword(3)), ERROR_SUCCESS);
    DWORD type = 0;
    LONG rc = 0;
    EXPECT_EQ(QueryBytes(key, "Mode", &type, &rc), Dword(3));
    EXPECT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(CountValues(key), 1u);
    RegCloseKey(key);
}

TEST(Registry, CreateMakesEveryLevelAndReportsDisposition)
{
    // "Software" is there from the start, as on any installed system.
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ | KEY_WRITE, &software),
        ERROR_SUCCESS);
    HKEY machine = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &machine), ERROR_SUCCESS);
    RegCloseKey(machine);

    // Relative to the open `software` handle. None of these four levels exists yet, so a single
    // call has to make them all.
    const char* path = "Corvan Software\\Glimmora\\General\\CacheUsage";
    DWORD disposition = 0;
    HKEY key = CreateKey(software, path, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    key = CreateKey(software, path, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    // Only the last level counts: an existing parent with a new leaf is "created".
    key = CreateKey(
        HKEY_CURRENT_USER, "Software\\Corvan Software\\Glimmora\\General\\Recent", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);

    // Every level is a key of its own.
    HKEY level = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Corvan Software\\Glimmora\\General", 0,
                  KEY_READ, &level),
        ERROR_SUCCESS);
    // The names come back in the order they were created.
    EXPECT_EQ(SubkeyNames(level), (std::vector<std::string> { "CacheUsage", "Recent" }));
    RegCloseKey(level);

    // An empty subkey opens the key itself; a trailing separator is tolerated.
    HKEY same = nullptr;
    ASSERT_EQ(RegOpenKeyEx(software, "", 0, KEY_READ, &same), ERROR_SUCCESS);
    // The empty subkey gives a second handle to the same key. Each is closed on its own:
    // `software` is still used after `same` is closed.
    EXPECT_NE(same, software);
    EXPECT_EQ(SubkeyNames(same), std::vector<std::string> { "Corvan Software" });
    RegCloseKey(same);
    ASSERT_EQ(RegOpenKeyEx(software, "Corvan Software\\", 0, KEY_READ, &same), ERROR_SUCCESS);
    RegCloseKey(same);

    EXPECT_EQ(RegOpenKeyEx(software, "Corvan Software\\Missing", 0, KEY_READ, &same),
        ERROR_FILE_NOT_FOUND);
    // `same` still held the handle closed just above, so a null here shows that a failed open
    // clears the result and leaves no stale handle behind.
    EXPECT_EQ(same, nullptr);
    RegCloseKey(software);

    // The short forms.
    HKEY shortKey = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Short", &shortKey), ERROR_SUCCESS);
    RegCloseKey(shortKey);
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "software\\short", &shortKey), ERROR_SUCCESS);
    // Null data is fine when the size is 0, even for REG_DWORD: the size is not checked against
    // the type.
    EXPECT_EQ(RegSetValueEx(shortKey, "x", 0, REG_DWORD, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(shortKey);
}

TEST(Registry, HivesAreSeparateTrees)
{
    // The same path is written in four hives before any of them is read. If two hives shared a
    // tree, the later write would win and the earlier hive would read back the wrong index.
    const HKEY kHives[] = { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS };
    for (DWORD i = 0; i < 4; ++i) {
        HKEY key = CreateKey(kHives[i], "Shared\\Name");
        ASSERT_EQ(RegSetValueEx(key, "Hive", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }
    for (DWORD i = 0; i < 4; ++i) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(kHives[i], "Shared\\Name", 0, KEY_READ, &key), ERROR_SUCCESS);
        DWORD value = 99, size = 4;
        ASSERT_EQ(
            RegQueryValueEx(key, "Hive", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
        EXPECT_EQ(value, i);
        RegCloseKey(key);
    }
    // The number has the high bit set as the hive constants do, but it is not accepted as a hive.
    HKEY notAHive = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000005u));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(notAHive, "Shared", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    // Closing a hive is accepted, while closing an unknown handle is an error.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST(Registry, NamesCompareWithoutCaseAndKeepTheirCase)
{
    HKEY key = CreateKey(
        HKEY_CURRENT_USER, "Software\\Corvan Software\\Glimmora\\Plugins\\ImportFilters");
    RegCloseKey(key);
    DWORD disposition = 0;
    key = CreateKey(
        HKEY_CURRENT_USER, "SOFTWARE\\corvan software\\GLIMMORA\\plugins", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(SubkeyNames(key), std::vector<std::string> { "ImportFilters" });

    ASSERT_EQ(SetBytes(key, "LastFilter", REG_SZ, std::string("Png\0", 4)), ERROR_SUCCESS);
    // Written under another spelling, the value keeps its first name but takes the new data. So
    // the query finds "Tiff", while the enumeration still shows "LastFilter" and the count stays
    // at 1.
    ASSERT_EQ(SetBytes(key, "LASTFILTER", REG_SZ, std::string("Tiff\0", 5)), ERROR_SUCCESS);
    DWORD type = 0;
    LONG rc = 0;
    EXPECT_EQ(QueryBytes(key, "lastfilter", &type, &rc), std::string("Tiff\0", 5));
    char name[64];
    // Goes in as the buffer size with room for the terminator and comes out as the length without
    // it, 10 for "LastFilter".
    DWORD cch = sizeof name;
    ASSERT_EQ(RegEnumValue(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "LastFilter");
    EXPECT_EQ(cch, 10u);
    EXPECT_EQ(CountValues(key), 1u);
    EXPECT_EQ(RegDeleteValue(key, "lastFILTER"), ERROR_SUCCESS);
    RegCloseKey(key);

    // Folding is ASCII only: bytes above 0x7F are compared as they are.
    key = CreateKey(HKEY_CURRENT_USER, "Software\\\xC3\x84pfel");
    RegCloseKey(key);
    // The two names are the capital and the small a-umlaut in UTF-8, which differ only in the
    // second byte, 0x84 against 0xA4. "software" still matches "Software", so the last level alone
    // makes this open fail.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\\xC3\xA4pfel", 0, KEY_READ, &key),
        ERROR_FILE_NOT_FOUND);
}

TEST(Registry, BadArgumentsGiveErrorCodes)
{
    HKEY key = CreateKey(HKEY_CURRENT_USER, kSettings);
    HKEY out = nullptr;
    DWORD size = 4, type = 0;
    BYTE data[4] = {};
    char name[16];
    // Both names are one character over their limit, 255 for a level and REG_MAX_VALUE_NAME_LENGTH
    // for a value.
    std::string longLevel(256, 'k');
    std::string longValue(REG_MAX_VALUE_NAME_LENGTH + 1, 'v');
    HKEY bogus = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234));
    struct Case {
        const char* what;
        LONG got;
        LONG expected;
    };
    // The calls run while the array is being filled, from the top row down, and share `out`,
    // `type` and `size`. The registry functions return their code directly, so the results can be
    // collected first and compared afterwards.
    const Case kCases[] = {
        { "no result pointer", RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, nullptr),
            ERROR_INVALID_PARAMETER },
        { "leading separator", RegOpenKeyEx(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &out),
            ERROR_BAD_PATHNAME },
        { "empty level", RegCreateKey(HKEY_CURRENT_USER, "Software\\\\X", &out),
            ERROR_BAD_PATHNAME },
        { "level too long", RegCreateKey(HKEY_CURRENT_USER, longLevel.c_str(), &out),
            ERROR_INVALID_PARAMETER },
        { "value name too long", RegSetValueEx(key, longValue.c_str(), 0, REG_NONE, nullptr, 0),
            ERROR_INVALID_PARAMETER },
        { "data without size", RegQueryValueEx(key, "x", nullptr, &type, data, nullptr),
            ERROR_INVALID_PARAMETER },
        { "size without data to write", RegSetValueEx(key, "x", 0, REG_BINARY, nullptr, 4),
            ERROR_NOACCESS },
        { "null key", RegQueryValueEx(nullptr, "x", nullptr, &type, data, &size),
            ERROR_INVALID_HANDLE },
        { "unknown key", RegSetValueEx(bogus, "x", 0, REG_DWORD, data, 4), ERROR_INVALID_HANDLE },
        { "close unknown key", RegCloseKey(bogus), ERROR_INVALID_HANDLE },
        { "close null key", RegCloseKey(nullptr), ERROR_INVALID_HANDLE },
        { "missing value", RegQueryValueEx(key, "Absent", nullptr, &type, data, &size),
            ERROR_FILE_NOT_FOUND },
        { "missing default value", RegQueryValueEx(key, nullptr, nullptr, &type, data, &size),
            ERROR_FILE_NOT_FOUND },
        { "delete with null subkey", RegDeleteKey(HKEY_CURRENT_USER, nullptr),
            ERROR_INVALID_PARAMETER },
        { "delete a hive", RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED },
        { "delete missing key", RegDeleteKey(HKEY_CURRENT_USER, "Software\\Nope"),
            ERROR_FILE_NOT_FOUND },
        { "enumerate without buffer", RegEnumKey(key, 0, nullptr, 16), ERROR_INVALID_PARAMETER },
        { "enumerate values without name size",
            RegEnumValue(key, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    // Checked after all the rows: none of the failed opens and creates above left a handle in
    // `out`.
    EXPECT_EQ(out, nullptr);

    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "closed twice";
    // The handle is well formed and its key still exists; the call fails because the handle was
    // closed.
    EXPECT_EQ(RegQueryValueEx(key, "x", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST(Registry, HandlesAreSmallDistinctNumbersAndNotReusedAfterClose)
{
    HKEY first = CreateKey(HKEY_CURRENT_USER, kSettings);
    HKEY second = CreateKey(HKEY_CURRENT_USER, kSettings);
    EXPECT_NE(first, second);
    // The hive constants have the top bit set, so handles below 0x80000000 cannot be mistaken for
    // a hive, and a zero would read as a null key.
    for (HKEY h : { first, second }) {
        auto v = reinterpret_cast<ULONG_PTR>(h);
        EXPECT_NE(v, 0u);
        EXPECT_LT(v, 0x80000000u);
    }
    RegCloseKey(first);
    HKEY third = CreateKey(HKEY_CURRENT_USER, kSettings);
    // The slot may be reused, the handle value not: the stale handle stays invalid.
    EXPECT_NE(third, first);
    EXPECT_EQ(RegCloseKey(first), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(third), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(second), ERROR_SUCCESS);
}

TEST(Registry, HandlesDoOnlyWhatTheyWereOpenedFor)
{
    // This makes the parent as well. The child gives the key enumeration something to find:
    // without it even a permitted call would return ERROR_NO_MORE_ITEMS and not ERROR_SUCCESS.
    RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Access\\Child"));
    HKEY setup = CreateKey(HKEY_CURRENT_USER, "Software\\Access");
    ASSERT_EQ(SetBytes(setup, "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    RegCloseKey(setup);

    struct Case {
        const char* what;
        REGSAM access;
        LONG query, set, enumKeys;
    };
    // The open succeeds for every row, and the rights are enforced later, at each call. The last
    // three columns are the results of reading a value, writing one and listing subkeys.
    const Case kCases[] = {
        { "read", KEY_READ, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS },
        { "set value only", KEY_SET_VALUE, ERROR_ACCESS_DENIED, ERROR_SUCCESS,
            ERROR_ACCESS_DENIED },
        { "query value only", KEY_QUERY_VALUE, ERROR_SUCCESS, ERROR_ACCESS_DENIED,
            ERROR_ACCESS_DENIED },
        { "all", KEY_ALL_ACCESS, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS },
        { "generic read", GENERIC_READ, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS },
        { "maximum allowed", MAXIMUM_ALLOWED, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        HKEY key = nullptr;
        ASSERT_EQ(
            RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Access", 0, c.access, &key), ERROR_SUCCESS);
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueEx(key, "v", nullptr, nullptr, nullptr, &size), c.query);
        // Writes "w" and not "v", so the value the query looks for stays the same from row to row.
        EXPECT_EQ(SetBytes(key, "w", REG_DWORD, Dword(2)), c.set);
        char name[16];
        EXPECT_EQ(RegEnumKey(key, 0, name, sizeof name), c.enumKeys);
        RegCloseKey(key);
    }
}

TEST(Registry, DeletingAKeyWithSubkeysIsRefused)
{
    HKEY leaf = CreateKey(HKEY_CURRENT_USER, "Software\\Tree\\Branch\\Leaf");
    ASSERT_EQ(SetBytes(leaf, "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    RegCloseKey(leaf);
    HKEY branch = CreateKey(HKEY_CURRENT_USER, "Software\\Tree\\Branch");
    ASSERT_EQ(SetBytes(branch, "b", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    RegCloseKey(branch);

    // Refused at both levels, as each still has a subkey. Values are no obstacle: "Leaf" holds one
    // and is deleted two lines down.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tree\\Branch"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\tree\\branch\\LEAF"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tree\\Branch"), ERROR_SUCCESS);

    // Its values went with it: the key made again under the same name starts empty.
    DWORD disposition = 0;
    branch = CreateKey(HKEY_CURRENT_USER, "Software\\Tree\\Branch", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(CountValues(branch), 0u);
    // RegDeleteKey with an empty subkey deletes the key the handle names.
    EXPECT_EQ(RegDeleteKey(branch, ""), ERROR_SUCCESS);
    // The key is gone, but the handle is still open and has to be closed as usual.
    EXPECT_EQ(RegCloseKey(branch), ERROR_SUCCESS);
    HKEY tree = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tree", 0, KEY_READ, &tree), ERROR_SUCCESS);
    EXPECT_TRUE(SubkeyNames(tree).empty());
    RegCloseKey(tree);
}

TEST(Registry, AnOpenKeyThatIsDeletedAnswersKeyDeleted)
{
    HKEY open = CreateKey(HKEY_CURRENT_USER, "Software\\Doomed");
    ASSERT_EQ(SetBytes(open, "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    // Deleted by its path while `open` still refers to it; the open handle does not hold the
    // delete back.
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Doomed"), ERROR_SUCCESS);
    // A new key of the same name is another key; the old handle does not follow it.
    HKEY again = CreateKey(HKEY_CURRENT_USER, "Software\\Doomed");

    DWORD size = 0;
    char name[16];
    DWORD cch = sizeof name;
    HKEY sub = nullptr;
    struct Case {
        const char* what;
        LONG got;
    };
    // These calls run while the array is filled, with the new key already in place. A layer that
    // looked keys up by name would therefore find `again` and succeed, where ERROR_KEY_DELETED is
    // expected.
    const Case kCases[] = {
        { "query", RegQueryValueEx(open, "v", nullptr, nullptr, nullptr, &size) },
        { "set", SetBytes(open, "v", REG_DWORD, Dword(2)) },
        { "delete value", RegDeleteValue(open, "v") },
        { "enumerate keys", RegEnumKey(open, 0, name, sizeof name) },
        { "enumerate values",
            RegEnumValue(open, 0, name, &cch, nullptr, nullptr, nullptr, nullptr) },
        { "information",
            RegQueryInfoKey(open, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr, nullptr) },
        { "create below", RegCreateKey(open, "Sub", &sub) },
        { "open below", RegOpenKeyEx(open, "", 0, KEY_READ, &sub) },
        { "delete again", RegDeleteKey(open, "") },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.got, ERROR_KEY_DELETED) << c.what;
    EXPECT_EQ(sub, nullptr);
    // The "set" row above must not have landed in the new key of the same name.
    EXPECT_EQ(CountValues(again), 0u);
    EXPECT_EQ(RegCloseKey(open), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
}

// The way a key tree is deleted from the leaves up: delete index 0 while there is one.
TEST(Registry, EnumerationFollowsTheCurrentStateInCreationOrder)
{
    // Neither sorted nor in one case, so creation order cannot be confused with an alphabetical
    // one.
    const std::vector<std::string> kNames = { "Zeta", "alpha", "Mid", "beta", "Omega" };
    HKEY parent = CreateKey(HKEY_CURRENT_USER, "Software\\List");
    for (const std::string& n : kNames)
        RegCloseKey(CreateKey(parent, n.c_str()));
    EXPECT_EQ(SubkeyNames(parent), kNames);

    std::vector<std::string> deleted;
    char name[256];
    LONG rc;
    while ((rc = RegEnumKey(parent, 0, name, sizeof name)) == ERROR_SUCCESS) {
        // Bounds the loop: if a delete succeeded but left index 0 in place, the same name would
        // come back for ever.
        ASSERT_LT(deleted.size(), kNames.size()) << "index 0 did not move on";
        deleted.emplace_back(name);
        ASSERT_EQ(RegDeleteKey(parent, name), ERROR_SUCCESS);
    }
    EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(deleted, kNames);

    // Values keep their order too; an overwrite keeps its place.
    for (const char* v : { "c", "a", "b" })
        ASSERT_EQ(SetBytes(parent, v, REG_DWORD, Dword(1)), ERROR_SUCCESS);
    // Overwrites the middle value with another type and length. If that moved it to the end, the
    // walk below would give "cba" and not "cab".
    ASSERT_EQ(SetBytes(parent, "a", REG_SZ, "x"), ERROR_SUCCESS);
    std::string order;
    for (DWORD i = 0;; ++i) {
        // Reset for each item, because the call replaces the buffer size with the length of the
        // name it found.
        DWORD cch = sizeof name;
        if (RegEnumValue(parent, i, name, &cch, nullptr, nullptr, nullptr, nullptr))
            break;
        order += name;
    }
    EXPECT_EQ(order, "cab");
    RegCloseKey(parent);
}

TEST(Registry, EnumerationReportsMoreDataAndTheEnd)
{
    HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Enum");
    RegCloseKey(CreateKey(key, "Subkey"));
    ASSERT_EQ(SetBytes(key, "Name", REG_BINARY, std::string(40, 'x')), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(key, nullptr, REG_SZ, std::string("d\0", 2)), ERROR_SUCCESS);

    char name[16];
    DWORD cch = 6; // "Subkey" needs 7 with its terminator
    EXPECT_EQ(
        RegEnumKeyEx(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    cch = 7;
    // Filled beforehand, so that the reported class length of 0 comes from the call. These keys
    // have no class name.
    char cls[4] = "zz";
    DWORD cchClass = sizeof cls;
    FILETIME written { 1, 1 };
    ASSERT_EQ(RegEnumKeyEx(key, 0, name, &cch, nullptr, cls, &cchClass, &written), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Subkey");
    EXPECT_EQ(cch, 6u);
    EXPECT_EQ(cchClass, 0u);
    EXPECT_EQ(RegEnumKey(key, 1, name, sizeof name), ERROR_NO_MORE_ITEMS);

    // Values: the name buffer, then the data buffer too small; the data size is reported.
    std::vector<BYTE> data(4);
    DWORD cb = static_cast<DWORD>(data.size()), type = 0;
    // "Name" needs 5 with its terminator, so the name buffer is too small here as well as the data
    // buffer. The needed data size is still reported.
    cch = 4;
    EXPECT_EQ(RegEnumValue(key, 0, name, &cch, nullptr, &type, data.data(), &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 40u);
    cch = sizeof name;
    // `cb` came back as 40 from the failed call. Left like that, it would promise the next call 40
    // bytes in a buffer of 4.
    cb = 4;
    EXPECT_EQ(RegEnumValue(key, 0, name, &cch, nullptr, &type, data.data(), &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 40u);
    // The size reported by the failed call is what makes the third one fit.
    data.resize(cb);
    cch = sizeof name;
    ASSERT_EQ(RegEnumValue(key, 0, name, &cch, nullptr, &type, data.data(), &cb), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Name");
    EXPECT_EQ(cch, 4u);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::string(data.begin(), data.end()), std::string(40, 'x'));

    // The default value enumerates with the empty name; a null data buffer asks the size.
    cch = sizeof name;
    cb = 0;
    ASSERT_EQ(RegEnumValue(key, 1, name, &cch, nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(cch, 0u);
    // The letter and its stored terminator.
    EXPECT_EQ(cb, 2u);
    cch = sizeof name;
    EXPECT_EQ(
        RegEnumValue(key, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST(Registry, QueryInfoKeyCountsAndMeasures)
{
    HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Info");
    // Preset to 9 so that a result left unwritten shows up. One sum then checks the five of them
    // for an empty key.
    DWORD subKeys = 9, maxSubKey = 9, values = 9, maxValueName = 9, maxData = 9;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                  &values, &maxValueName, &maxData, nullptr, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(subKeys + maxSubKey + values + maxValueName + maxData, 0u);

    RegCloseKey(CreateKey(key, "ab"));
    RegCloseKey(CreateKey(key, "abcdef"));
    ASSERT_EQ(SetBytes(key, "short", REG_BINARY, std::string(300, 'x')), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(key, "a longer name", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                  &values, &maxValueName, &maxData, nullptr, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 2u);
    // Lengths are counted without a terminator: "abcdef" is 6, and "a longer name" is 13.
    EXPECT_EQ(maxSubKey, 6u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxValueName, 13u);
    // Each maximum is taken on its own: the longest name belongs to the four-byte number, and the
    // longest data to the value called "short".
    EXPECT_EQ(maxData, 300u);
    RegCloseKey(key);
}

TEST(Registry, AValueWrittenInOneProcessIsReadByAnotherAtOnce)
{
    HKEY key = CreateKey(HKEY_CURRENT_USER, kSettings);
    ASSERT_EQ(SetBytes(key, "FromParent", REG_DWORD, Dword(11)), ERROR_SUCCESS);

    // The child reports by its return code, and a different number for each step tells which one
    // failed. It opens a handle of its own and uses only the path.
    int status = RunInChild([] {
        HKEY k = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettings, 0, KEY_READ | KEY_WRITE, &k))
            return 1;
        DWORD v = 0, size = 4;
        if (RegQueryValueEx(k, "FromParent", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size)
            || v != 11)
            return 2;
        v = 22;
        if (RegSetValueEx(k, "FromChild", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4))
            return 3;
        return 0;
    });
    ASSERT_EQ(status, 0);
    // The parent's handle and connection still work after the fork and see the child's write.
    DWORD type = 0;
    LONG rc = 0;
    EXPECT_EQ(QueryBytes(key, "FromChild", &type, &rc), Dword(22));
    EXPECT_EQ(rc, ERROR_SUCCESS);
    RegCloseKey(key);
}

// The same calls made again and again (each statement is compiled once per connection) see
// every change another process made between them: a value rewritten, a value and a key gone.
TEST(Registry, CallsMadeAgainSeeWhatAnotherProcessChangedMeanwhile)
{
    HKEY key = CreateKey(HKEY_CURRENT_USER, kSettings);
    RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Corvan Software\\Glimmora\\Leaving"));
    ASSERT_EQ(SetBytes(key, "Kept", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(key, "Going", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    DWORD type = 0;
    LONG rc = 0;
    // These calls run once before the child changes anything, so the statements behind them are
    // already compiled when they are used again below.
    EXPECT_EQ(QueryBytes(key, "Kept", &type, &rc), Dword(1));
    EXPECT_EQ(QueryBytes(key, "Going", &type, &rc), Dword(2));
    EXPECT_EQ(CountValues(key), 2u);
    HKEY leaving = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Corvan Software\\Glimmora\\Leaving", 0,
                  KEY_READ, &leaving),
        ERROR_SUCCESS);
    RegCloseKey(leaving);

    ASSERT_EQ(RunInChild([] {
        HKEY k = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettings, 0, KEY_READ | KEY_WRITE, &k))
            return 1;
        const DWORD v = 3;
        // The three changes run from left to right and stop at the first one that fails, since
        // ERROR_SUCCESS is 0.
        if (RegSetValueEx(k, "Kept", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4)
            || RegDeleteValue(k, "Going") || RegDeleteKey(k, "Leaving"))
            return 2;
        return 0;
    }),
        0);
    EXPECT_EQ(QueryBytes(key, "Kept", &type, &rc), Dword(3));
    // Only `rc` matters here: with the value gone, the size query fails and the helper returns an
    // empty string.
    QueryBytes(key, "Going", &type, &rc);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CountValues(key), 1u);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Corvan Software\\Glimmora\\Leaving", 0,
                  KEY_READ, &leaving),
        ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

// A child made without the fork handlers (a raw clone) still finds its parent's connection;
// it must leave it alone and open its own.
TEST(Registry, AChildNeverUsesItsParentsConnection)
{
    HKEY key = CreateKey(HKEY_CURRENT_USER, kSettings);
    ASSERT_EQ(SetBytes(key, "Parent", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    // With only SIGCHLD as its flags, clone copies the process as fork does. Called directly, it
    // bypasses the C library's fork, and with it the handlers registered through pthread_atfork.
    long pid = syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child uses the inherited `key`, so the handle has to stay good even though the
        // connection behind it must be a new one. Failures go into the exit code, because test
        // checks made here would be lost with the child.
        int code = 0;
        for (DWORD i = 0; i < 50 && code == 0; ++i) {
            std::string name = "Child" + std::to_string(i);
            if (RegSetValueEx(
                    key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4))
                code = 1;
        }
        DWORD v = 0, size = 4;
        if (RegQueryValueEx(key, "Parent", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size)
            || v != 1)
            code = 2;
        // Ends at once, without the exit handlers and buffered output the child copied from its
        // parent.
        _exit(code);
    }
    // Runs alongside the child, so both processes are writing to the same file.
    for (DWORD i = 0; i < 50; ++i) {
        std::string name = "Parent" + std::to_string(i);
        EXPECT_EQ(SetBytes(key, name.c_str(), REG_DWORD, Dword(i)), ERROR_SUCCESS);
    }
    int status = 0;
    ASSERT_EQ(waitpid(static_cast<pid_t>(pid), &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // "Parent" itself, 50 values from the child and 50 from this process.
    EXPECT_EQ(CountValues(key), 101u);
    RegCloseKey(key);

    // And the file is sound afterwards.
    glimmora::RegistryCloseConnection();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(RegistryFile().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kWrites = 1000;
    // Made before the forks, so the children only open it and the race is about the writes alone.
    RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Race"));
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // A read on a pipe sees the end only when no process holds the write end any more. A
            // child that kept its own copy would wait for ever.
            close(gate[1]);
            char b;
            (void)!read(gate[0], &b, 1); // returns when the parent closes its end
            int failures = 0;
            HKEY k = nullptr;
            if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Race", 0, KEY_WRITE, &k))
                _exit(2);
            for (DWORD i = 0; i < kWrites; ++i) {
                // The process number keeps the names apart, so a lost write shows as a missing
                // value: the second child's last one is "p1_999".
                std::string name = "p" + std::to_string(c) + "_" + std::to_string(i);
                if (RegSetValueEx(
                        k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4))
                    ++failures;
            }
            // _exit keeps the child from going on into the rest of the parent's test run.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    close(gate[0]);
    close(gate[1]); // both start together
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Race", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(CountValues(key), 2u * kWrites);
    DWORD v = 0, size = 4;
    ASSERT_EQ(RegQueryValueEx(key, "p1_999", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(v, 999u);
    RegCloseKey(key);
}

TEST(Registry, ThreadsShareTheConnection)
{
    constexpr int kThreads = 4, kWrites = 100;
    std::vector<std::thread> threads;
    // One counter per thread, so no lock is needed. The vector has its full size before the
    // threads start and does not move under them.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (DWORD i = 0; i < kWrites; ++i) {
                HKEY k = nullptr;
                DWORD disposition = 0;
                // The key does not exist yet, so the threads race to create it: one makes it and
                // the others must open it without an error. Creating and closing it at each write
                // also puts the handle table under load.
                if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Threads", 0, nullptr, 0, KEY_WRITE,
                        nullptr, &k, &disposition)) {
                    ++failures[t];
                    continue;
                }
                std::string name = std::to_string(t) + "." + std::to_string(i);
                if (RegSetValueEx(
                        k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4))
                    ++failures[t];
                RegCloseKey(k);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Threads", 0, KEY_READ, &key), ERROR_SUCCESS);
    // 4 threads with 100 names each, such as "3.99", make 400 values.
    EXPECT_EQ(CountValues(key), static_cast<DWORD>(kThreads * kWrites));
    RegCloseKey(key);
}

// Tests move GLIMMORA_HOME; the layer follows to the database the home names now, and a
// handle of the old database is not taken for a key of the new one.
TEST(Registry, FollowsTheHomeToAnotherDatabase)
{
    HKEY first = CreateKey(HKEY_CURRENT_USER, kSettings);
    ASSERT_EQ(SetBytes(first, "Where", REG_SZ, "first"), ERROR_SUCCESS);

    std::string other = HomePath("other");
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    // The variable changes under an open connection and an open handle. The next call has to
    // notice this by itself, as nothing tells the layer.
    setenv("GLIMMORA_HOME", other.c_str(), 1);
    HKEY key = nullptr;
    // The key is missing because the new home starts with a new database. The file checked below
    // appears although this open fails.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    DWORD size = 0;
    // `first` is still open, but it belongs to the other database, so it is refused here and not
    // looked up among the new keys.
    EXPECT_EQ(
        RegQueryValueEx(first, "Where", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    struct stat st { };
    EXPECT_EQ(stat((other + "/config/registry.db").c_str(), &st), 0);

    setenv("GLIMMORA_HOME", TempHome().c_str(), 1);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    LONG rc = 0;
    // Back at the first home, the value is still there: the switch left the old database as it
    // was.
    EXPECT_EQ(QueryBytes(key, "Where", &type, &rc), "first");
    RegCloseKey(key);
    // Closed only after the return, when its database is the current one again.
    EXPECT_EQ(RegCloseKey(first), ERROR_SUCCESS);
}

// A database file that is not ours or is damaged gives error codes on every call, never a
// crash; once the file is gone the registry starts afresh.
TEST(Registry, DamagedDatabaseGivesErrorCodes)
{
    // Writes 200 values of 100 bytes, over 20000 bytes of data, so the file is well past the
    // points where the rows below damage or cut it.
    auto makeGoodDatabase = [] {
        HKEY key = CreateKey(HKEY_CURRENT_USER, kSettings);
        for (int i = 0; i < 200; ++i) {
            std::string name = "Value" + std::to_string(i);
            SetBytes(key, name.c_str(), REG_BINARY, std::string(100, static_cast<char>(i)));
        }
        RegCloseKey(key);
        // The last connection folds the log into the file and removes it, so what follows
        // damages the only copy.
        glimmora::RegistryCloseConnection();
        return glimmora::test::ReadFileBytes(RegistryFile());
    };
    auto foreignDatabase = [] {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(RegistryFile().c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE photos(id INTEGER); INSERT INTO photos VALUES(1);", nullptr,
            nullptr, nullptr);
        sqlite3_close(db);
    };
    // Junk that is the same on every run: i = 0 gives 17, and i = 8 gives 1065 ^ 1 = 1064, stored
    // as 40. The product alone would repeat every 256 bytes, and the shifted index breaks that up.
    std::string garbage(8192, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 131 + 17) ^ (i >> 3));

    struct Case {
        const char* what;
        // 0 write `bytes`; 1 overwrite a good database from `keep` on; 2 a database of
        // another program; 3 cut a good database at `keep`
        int kind;
        std::string bytes;
        size_t keep;
    };
    // "header only" is the 16-byte SQLite signature and 84 junk bytes, together the 100 bytes of a
    // database header. With pages of 4096 bytes, the cut at 6000 leaves one whole page and part of
    // the second.
    const Case kCases[] = {
        { "garbage", 0, garbage, 0 },
        { "header only", 0, std::string("SQLite format 3\0", 16) + garbage.substr(16, 84), 0 },
        { "valid header, garbage pages", 1, "", 4096 },
        { "truncated", 3, "", 6000 },
        { "another program's database", 2, "", 0 },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The connection still belongs to the file of the row before. It has to go before that
        // file is removed, so that the calls below open the new one.
        glimmora::RegistryCloseConnection();
        std::remove(RegistryFile().c_str());
        if (c.kind == 0) {
            WriteFileBytes(RegistryFile(), c.bytes);
        } else if (c.kind == 1 || c.kind == 3) {
            std::string good = makeGoodDatabase();
            // Makes sure that more than 4096 bytes lie beyond `keep`, so the damage really takes
            // something away.
            ASSERT_GT(good.size(), c.keep + 4096);
            std::string damaged = good.substr(0, c.keep);
            // Only kind 1 is refilled, in pieces of up to 8192 bytes until the old length is
            // reached, so the file differs in content but not in size. Kind 3 skips this and stays
            // short.
            while (c.kind == 1 && damaged.size() < good.size())
                damaged += garbage.substr(0, good.size() - damaged.size());
            WriteFileBytes(RegistryFile(), damaged);
        } else {
            foreignDatabase();
        }

        HKEY key = nullptr;
        DWORD size = 4, value = 0;
        // Four different calls run before anything is checked, to show that the error comes back
        // each time and not only on the first open. The last three use the hive itself, as no key
        // could be opened.
        LONG open = RegCreateKeyEx(
            HKEY_CURRENT_USER, kSettings, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        LONG query = RegQueryValueEx(
            HKEY_CURRENT_USER, "x", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        LONG set = RegSetValueEx(
            HKEY_CURRENT_USER, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        char name[64];
        LONG enumerate = RegEnumKey(HKEY_CURRENT_USER, 0, name, sizeof name);
        for (LONG rc : { open, query, set, enumerate })
            EXPECT_EQ(rc, ERROR_REGISTRY_CORRUPT);
        // The failed create must not hand out a handle.
        EXPECT_EQ(key, nullptr);
    }

    // The damaged file removed: a fresh registry.
    glimmora::RegistryCloseConnection();
    // Removed only after the connection is closed, so that the next call creates a new file and
    // does not go on with the deleted one.
    std::remove(RegistryFile().c_str());
    HKEY key = CreateKey(HKEY_CURRENT_USER, kSettings);
    EXPECT_EQ(SetBytes(key, "Fine", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    RegCloseKey(key);
}

// An empty file is an empty database, not a damaged one.
TEST(Registry, EmptyDatabaseFileStartsAFreshRegistry)
{
    WriteFileBytes(RegistryFile(), "");
    HKEY key = nullptr;
    // "Software" can be opened without being created, so the layer has filled the empty file with
    // its starting keys.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}
