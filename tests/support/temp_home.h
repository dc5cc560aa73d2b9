// tests/support/temp_home.h
//
// Every test gets a fresh GLIMMORA_HOME: test_main.cpp installs a listener that makes a
// temporary folder before each test, points GLIMMORA_HOME at it, and removes the folder
// with everything in it when the test ends. A test that wants the folder asks TempHome().
#pragma once

#include <functional>
#include <set>
#include <string>

namespace glimmora::test {

// The current test's home folder (no trailing '/').
const std::string& TempHome();

// A path below the current test's home folder.
std::string HomePath(const std::string& relative);

// While it lives, GLIMMORA_HOME holds what it held when the program started (or is unset, as
// it was then): the home that static initializers resolved against, such as the registration
// of the window messages. The test's own home comes back when it goes.
class StartingHomeScope {
public:
    StartingHomeScope();
    ~StartingHomeScope();
    StartingHomeScope(const StartingHomeScope&) = delete;
    StartingHomeScope& operator=(const StartingHomeScope&) = delete;
};

// Writes bytes to a file, creating or truncating it; fails the test when it cannot.
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
// The names in a folder ("." and ".." left out); empty when it cannot be read.
std::set<std::string> FilesIn(const std::string& folder);

// Runs body in a forked child process and returns its exit status (the exit code, or
// 128 + the signal number when it was killed). The child shares the test's GLIMMORA_HOME.
// body returns the child's exit code; an exception or a failed assertion in it gives 99.
int RunInChild(const std::function<int()>& body);

} // namespace glimmora::test
