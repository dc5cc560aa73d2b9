// tests/imagefile/exif_tool.h
//
// exiftool, the independent reader the metadata tests compare with (Debian package
// libimage-exiftool-perl, installed by scripts/deps.sh): its tags of a file, its writes and
// its validation messages.
#pragma once

#include <string>
#include <vector>

namespace glimmora::test {

struct ToolTag {
    std::string group; // "IFD0", "ExifIFD", "MakerNotes", ...
    int id; // tag number, -1 when the tool gives none
    std::string name;
    std::string value;
};

bool HaveExifTool();
// Runs a program (found on PATH) with these arguments, no shell; its standard output, with
// the exit status in *status (-1 when it did not exit normally).
std::string RunProgram(
    const std::string& program, const std::vector<std::string>& args, int* status);
// Runs ImageMagick's convert with these arguments; true on success.
bool RunConvert(const std::vector<std::string>& args);
// Every tag the tool reports (numbers with numeric, else its texts).
std::vector<ToolTag> RunExifTool(const std::string& path, bool numeric);
// Runs the tool with these arguments on the file, overwriting it; true on success.
bool RunExifToolWrite(const std::string& path, const std::vector<std::string>& args);
// The raw bytes of one tag (-b), e.g. "ThumbnailImage".
std::string ExifToolBinary(const std::string& path, const std::string& tag);
// The lines of "Error" and "Warning" that validation reports, sorted.
std::vector<std::string> ExifToolProblems(const std::string& path);

#define REQUIRE_EXIFTOOL()                                                                         \
    do {                                                                                           \
        if (!::glimmora::test::HaveExifTool())                                                     \
            GTEST_SKIP() << "exiftool is missing (scripts/deps.sh installs it)";                   \
    } while (0)

} // namespace glimmora::test
