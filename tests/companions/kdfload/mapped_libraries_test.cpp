// tests/companions/kdfload/mapped_libraries_test.cpp
//
// What the programs map when they start: none of the libraries that only some of their work
// needs (printing to the system's queues, sound and movies, scanners, cameras, camera raw
// files, WebP, JPEG XL, HEIF and AVIF pictures, PDF pages and themed pictures). Those are loaded
// at their first use; a program that decodes one JPEG, as the loader program and the desktop's
// thumbnailer do, never maps them.
#include "tests/support/build_folders.h"
#include "tests/support/run_tool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names as the dynamic linker lists them.
const char* const kLoadedOnFirstUse[] = {
    "libcups.",
    "libgstreamer-",
    "libgstbase-",
    "libgstapp-",
    "libsane.",
    "libgphoto2.",
    "libgphoto2_port.",
    "libraw_r.",
    "liblcms2.",
    "libcairo.",
    "librsvg-",
    "libcurl.",
    "libwebp.",
    "libwebpdemux.",
    "libwebpmux.",
    "libjxl.",
    "libheif.",
    "libde265.",
    "libdav1d.",
};

TEST(MappedLibraries, ProgramsStartWithoutTheLibrariesOfWorkTheyMayNeverDo)
{
    if (!glimmora::test::HaveTool("ldd"))
        GTEST_SKIP() << "ldd is not installed";
    for (const char* program : { "KdFLoad", "glimmora-thumbnailer", "libCorvan.so", "kdplayer", "Corvachg", "CorvaScr" }) {
        std::string listed;
        ASSERT_EQ(
            glimmora::test::RunTool({ "ldd", glimmora::test::BuiltFile(program) }, &listed), 0)
            << program << ": " << listed;
        ASSERT_NE(listed.find("libc.so"), std::string::npos) << program << ": " << listed;
        for (const char* library : kLoadedOnFirstUse)
            EXPECT_EQ(listed.find(std::string("\t") + library), std::string::npos)
                << program << " maps " << library << " when it starts";
    }
}

} // namespace
