// tests/platform/win32/kernel/delay_load_test.cpp
//
// Delay-loaded imports: a library is mapped at the first call of one of its functions, never
// before; the call reaches the library's own function; a library that is not installed is
// reported unavailable, and a call into it ends the program with a message naming it.
#include "platform/win32/kernel/delay_load.h"
#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>

extern "C" int ModuleProbeAdd(int a, int b);

namespace {

std::string ProbePath()
{
    char self[4096] = {};
    GetModuleFileName(nullptr, self, sizeof self);
    const std::string path(self);
    return path.substr(0, path.rfind('/')) + "/libModuleProbe.so";
}

const glimmora::DelayLoad& Probe()
{
    static const std::string path = ProbePath();
    static const glimmora::DelayLoad library(path.c_str());
    return library;
}

bool Mapped(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

// The test program does not link the probe library: this is its only definition.
DELAY_LOAD_FUNCTION(Probe(), int, ModuleProbeAdd, (int a, int b), (a, b))

TEST(DelayLoad, TheLibraryIsMappedAtTheFirstCallAndAnswersItself)
{
    ASSERT_FALSE(Mapped(ProbePath())) << "mapped before any call";
    EXPECT_FALSE(Probe().Loaded());
    EXPECT_EQ(ModuleProbeAdd(2, 40), 42);
    EXPECT_TRUE(Probe().Loaded());
    EXPECT_TRUE(Mapped(ProbePath()));
    EXPECT_EQ(ModuleProbeAdd(-1, 1), 0);
}

TEST(DelayLoad, AMissingLibraryIsUnavailableAndACallIntoItEndsWithItsName)
{
    static const glimmora::DelayLoad missing("libGlimmoraNoSuchLibrary.so.7");
    EXPECT_FALSE(missing.Available());
    EXPECT_FALSE(missing.Loaded());
    EXPECT_DEATH(missing.Function("no_such_function"),
        "no_such_function from libGlimmoraNoSuchLibrary.so.7 cannot be loaded");
    // A library that is there, asked for a function it lacks, ends the same way.
    EXPECT_TRUE(Probe().Available());
    EXPECT_DEATH(
        Probe().Function("ModuleProbeMissing"), "ModuleProbeMissing from .*libModuleProbe");
}
