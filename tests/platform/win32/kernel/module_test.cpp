// tests/platform/win32/kernel/module_test.cpp
//
// Modules: LoadLibrary's name mapping (next to the calling module), decorated GetProcAddress,
// load counts, module file names and handles, the module of an address.
#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

using AddFn = int (*)(int, int);

// A null module stands for the running program. The text before the last slash is its folder,
// without a trailing slash; the probe library is expected there.
std::string OwnFolder()
{
    char self[4096] = {};
    GetModuleFileName(nullptr, self, sizeof self);
    std::string path(self);
    return path.substr(0, path.rfind('/'));
}

TEST(Module, LibraryFileNames)
{
    struct Case {
        const char* name;
        const char* file;
    };
    // A .dll ending is removed in either case before "lib" and ".so" are added. Names that are
    // already in shared library form, including a versioned one such as libz.so.1, pass through
    // unchanged.
    const Case kCases[] = {
        { "Corvan.dll", "libCorvan.so" },
        { "Corvan.DLL", "libCorvan.so" },
        { "Corvan", "libCorvan.so" },
        { "libCorvan.so", "libCorvan.so" },
        { "libz.so.1", "libz.so.1" },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(glimmora::LibraryFileName(c.name), c.file) << c.name;
}

TEST(Module, LoadLibraryNameFormsReachTheSameModule)
{
    const std::string path = OwnFolder() + "/libModuleProbe.so";
    // Checked first, so that a probe library that was not built is reported with its path and not
    // as a failure of the name mapping.
    ASSERT_EQ(access(path.c_str(), R_OK), 0) << path;
    HMODULE first = LoadLibrary("ModuleProbe.dll");
    ASSERT_NE(first, nullptr);
    // The handle has to fit in 32 bits even in a 64-bit process.
    EXPECT_LE(reinterpret_cast<UINT_PTR>(first), 0xFFFFFFFFu);
    for (const std::string& name :
        { std::string("ModuleProbe"), std::string("libModuleProbe.so"), path }) {
        // Every load of a module that is already open adds to its count and returns the same
        // handle. Each is paired with a FreeLibrary, so only the first load is outstanding after
        // the loop.
        HMODULE again = LoadLibrary(name.c_str());
        EXPECT_EQ(again, first) << name;
        EXPECT_TRUE(FreeLibrary(again));
    }
    EXPECT_EQ(GetModuleHandle("ModuleProbe.dll"), first);

    char file[4096] = {};
    DWORD n = GetModuleFileName(first, file, sizeof file);
    EXPECT_EQ(std::string(file, n), path);
    char small[5];
    SetLastError(0);
    // A buffer of five bytes takes four characters and the terminator. The call then returns the
    // buffer size, so the result alone does not show that the path was cut; the error code does.
    EXPECT_EQ(GetModuleFileName(first, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), path.substr(0, 4));

    // This single call has to unload the module, which also proves that GetModuleHandle above did
    // not add to the count.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandle("ModuleProbe.dll"), nullptr); // unloaded
    // The handle is stale from here on, and the calls must recognise that instead of reaching into
    // an unloaded library.
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetProcAddress(first, "ModuleProbeAdd"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Module, MissingLibrariesFail)
{
    for (const char* name : { "NoSuchModule.dll", "WININET.DLL", "/nonexistent/libx.so", "" }) {
        // Cleared before each load, so a non-zero code afterwards must come from that load.
        SetLastError(0);
        EXPECT_EQ(LoadLibrary(name), nullptr) << name;
        EXPECT_NE(GetLastError(), 0u) << name;
    }
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
}

TEST(Module, GetProcAddressTakesPlainAndDecoratedNames)
{
    HMODULE probe = LoadLibrary("ModuleProbe.dll");
    ASSERT_NE(probe, nullptr);
    // The decorated forms follow the 32-bit stdcall convention: an underscore, the name, then "@"
    // and the bytes of the arguments, here two ints of 4 bytes each.
    for (const char* name : { "ModuleProbeAdd", "_ModuleProbeAdd@8", "ModuleProbeAdd@8" }) {
        auto add = reinterpret_cast<AddFn>(reinterpret_cast<void*>(GetProcAddress(probe, name)));
        ASSERT_NE(add, nullptr) << name;
        EXPECT_EQ(add(2, 3), 5);
    }
    // Exported data is looked up in the same way as a function; the result is the address of the
    // variable.
    auto* value = reinterpret_cast<int*>(GetProcAddress(probe, "ModuleProbeValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 1234);

    // Apart from the first, which is well formed but names nothing, these are broken decorations:
    // no digits after "@", a letter behind the digits, or no name at all. None may be trimmed
    // until it happens to match.
    for (const char* name : { "_Missing@4", "ModuleProbeAdd@", "_ModuleProbeAdd@8x", "@8" }) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(probe, name), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << name;
    }
    // A very small pointer value is an ordinal and not the address of a string, so it must be
    // turned down without being read as text.
    EXPECT_EQ(GetProcAddress(probe, reinterpret_cast<LPCSTR>(UINT_PTR { 5 })), nullptr); // ordinal

    // The module that holds a function's code is the library it came from.
    auto add = GetProcAddress(probe, "ModuleProbeAdd");
    EXPECT_EQ(glimmora::GetModuleOfAddress(reinterpret_cast<const void*>(add)), probe);
    EXPECT_TRUE(FreeLibrary(probe));
}

TEST(Module, TheProgramModule)
{
    HMODULE program = GetModuleHandle(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(GetModuleHandle(nullptr), program);
    // OwnFolder is compiled into the test program, so its address must lead back to the program's
    // own module.
    EXPECT_EQ(glimmora::GetModuleOfAddress(reinterpret_cast<const void*>(&OwnFolder)), program);
    char a[4096] = {}, b[4096] = {};
    EXPECT_GT(GetModuleFileName(nullptr, a, sizeof a), 0u);
    EXPECT_GT(GetModuleFileName(program, b, sizeof b), 0u);
    EXPECT_STREQ(a, b);
    EXPECT_TRUE(FreeLibrary(program)); // the program is never unloaded
    EXPECT_EQ(GetModuleHandle(nullptr), program);
    EXPECT_EQ(GetModuleHandle("NoSuchModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // No module has this handle value, so the call returns 0 instead of treating the number as a
    // pointer.
    EXPECT_EQ(
        GetModuleFileName(reinterpret_cast<HMODULE>(UINT_PTR { 0x7FFFFF00 }), a, sizeof a), 0u);
}

} // namespace
