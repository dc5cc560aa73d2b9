// tests/support/camera_folder.h
//
// A memory card for the camera tests: a folder of camera files (pictures the test encodes,
// sounds), offered to gphoto2 as its "Directory Browse" camera through
// GLIMMORA_CAMERA_FOLDERS.
#pragma once

#include "tests/support/temp_home.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <utime.h>

namespace glimmora::test {

// A camera file with its time set to seconds since 1970.
inline void WriteCameraFile(const std::string& path, const std::string& bytes, time_t when)
{
    WriteFileBytes(path, bytes);
    utimbuf times { when, when };
    utime(path.c_str(), &times);
}

inline void WriteCameraSound(const std::string& path, time_t when)
{
    WriteCameraFile(path, std::string("RIFF\x24\0\0\0WAVEfmt ", 16), when);
}

// Makes <home>/<name> and names it (with the others given) as the cameras there are.
inline std::string UseCameraFolders(const std::string& name, const std::string& more = "")
{
    const std::string folder = HomePath(name);
    mkdir(folder.c_str(), 0755);
    const std::string list = more.empty() ? folder : folder + ":" + more;
    setenv("GLIMMORA_CAMERA_FOLDERS", list.c_str(), 1);
    return folder;
}

} // namespace glimmora::test
