// tests/support/build_folders.h
//
// Where the tests find what the build made, the files kept beside them and the sources. The
// folders are compiled into build_folders.cpp alone: a path among a unit's compiler arguments
// differs for every clone, and the compiler cache would miss every large unit that carried it.
#pragma once

#include <string>

namespace glimmora::test {

// The folder of the built programs and libraries (<build>/bin), no trailing '/'.
const std::string& BuiltFolder();
// A built program or library by its file name: BuiltFile("kdplayer").
std::string BuiltFile(const std::string& name);
// The pictures and files kept for the tests (<source>/tests/data), no trailing '/'.
const std::string& TestDataFolder();
// The top of the source tree, for the tests that check the sources themselves.
const std::string& SourceFolder();

} // namespace glimmora::test
