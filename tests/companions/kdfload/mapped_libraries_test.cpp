// tests/companions/kdfload/mapped_libraries_test.cpp
//
// What the programs map when they start: none of the libraries that only some of their work
// needs (printing to the system's queues, sound and movies, scanners, cameras, camera raw
// files, WebP, JPEG XL, HEIF and AVIF pictures, PDF pages and themed pictures). Those are loaded
// at their first use; a program that decodes one JPEG, as the loader program and the desktop's
// thumbnailer do, never maps them. The file loader program goes further: it names none of the
// display's, fonts' or registry's libraries at all (its DT_NEEDED entries, read with readelf).
#include "tests/support/build_folders.h"
#include "tests/support/run_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    for (const char* program :
        { "KdFLoad", "glimmora-thumbnailer", "libCorvan.so", "kdplayer", "Corvachg", "CorvaScr" }) {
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

namespace {

// What the window programs link and a program that only decodes pictures has no use for: the
// display's X libraries, fonts and text layout, the registry's SQLite, GLib.
const char* const kForDisplayOnly[] = {
    "libX11.",
    "libxcb.",
    "libXext.",
    "libXrandr.",
    "libXcursor.",
    "libXfixes.",
    "libfreetype.",
    "libfontconfig.",
    "libcairo.",
    "libsqlite3.",
    "libglib-",
    "libgio-",
    "libgobject-",
};

// The shared libraries a program names itself (DT_NEEDED), as readelf lists them.
std::vector<std::string> NeededLibraries(const std::string& file, std::string* listed)
{
    std::vector<std::string> names;
    if (glimmora::test::RunTool({ "readelf", "-d", "-W", file }, listed) != 0)
        return names;
    const std::string tag = "Shared library: [";
    for (size_t at = listed->find(tag); at != std::string::npos; at = listed->find(tag, at)) {
        at += tag.size();
        names.push_back(listed->substr(at, listed->find(']', at) - at));
    }
    return names;
}

// The programs that only decode: the file loader program decodes one page through the kit's
// codecs, and links them, the kernel layer and the codecs' own libraries, nothing of the
// display, the GDI layer, the registry or the album (the codecs are a target apart from the
// kit's painting). The desktop's thumbnailer belongs here too once the image-file layer's
// readers stand apart from the album and the frame (docs/benchmarks.md, "A process per file").
TEST(MappedLibraries, ProgramsThatOnlyDecodeLinkNothingOfTheDisplay)
{
    if (!glimmora::test::HaveTool("readelf"))
        GTEST_SKIP() << "readelf is not installed";
    for (const char* program : { "KdFLoad" }) {
        SCOPED_TRACE(program);
        std::string listed;
        const std::vector<std::string> needed
            = NeededLibraries(glimmora::test::BuiltFile(program), &listed);
        ASSERT_FALSE(needed.empty()) << listed;
        for (const std::string& name : needed)
            for (const char* library : kForDisplayOnly)
                EXPECT_NE(name.rfind(library, 0), 0u) << program << " links " << name;
    }
}

} // namespace
