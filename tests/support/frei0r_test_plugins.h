// tests/support/frei0r_test_plugins.h
//
// The tests' own frei0r plug-ins (tests/show/frei0r_test_plugin.cpp) are built into
// frei0r-test/ beside the test programs. A test that lists or plays installed transitions
// names that folder (or an empty one) in FREI0R_PATH while it runs, so that what it sees does
// not depend on the plug-ins the machine has; child processes inherit the setting.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace glimmora::test {

// The folder of the tests' plug-ins, beside the running test program.
inline std::string Frei0rTestPluginFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/frei0r-test";
}

// FREI0R_PATH names folders while the object lives; unset again afterwards.
class ScopedFrei0rPath {
public:
    explicit ScopedFrei0rPath(const std::string& folders) { Set(folders); }
    ~ScopedFrei0rPath() { unsetenv("FREI0R_PATH"); }
    ScopedFrei0rPath(const ScopedFrei0rPath&) = delete;
    ScopedFrei0rPath& operator=(const ScopedFrei0rPath&) = delete;

    void Set(const std::string& folders) { setenv("FREI0R_PATH", folders.c_str(), 1); }
};

} // namespace glimmora::test
