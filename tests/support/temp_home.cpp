// tests/support/temp_home.cpp
//
// The temporary home folder of each test and small file helpers.
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace glimmora::test {

namespace {
std::string g_home;

// Read before main() makes the first test's home.
const char* const g_startingHomeValue = std::getenv("GLIMMORA_HOME");
const std::string g_startingHome = g_startingHomeValue ? g_startingHomeValue : "";
const bool g_startingHomeSet = g_startingHomeValue != nullptr;
} // namespace

StartingHomeScope::StartingHomeScope()
{
    if (g_startingHomeSet)
        setenv("GLIMMORA_HOME", g_startingHome.c_str(), 1);
    else
        unsetenv("GLIMMORA_HOME");
}

StartingHomeScope::~StartingHomeScope()
{
    if (!g_home.empty())
        setenv("GLIMMORA_HOME", g_home.c_str(), 1);
}

void SetUpTempHome()
{
    char pattern[] = "/tmp/glimmora-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        ADD_FAILURE() << "cannot make a temporary home folder";
        return;
    }
    g_home = made;
    setenv("GLIMMORA_HOME", g_home.c_str(), 1);
}

void TearDownTempHome()
{
    if (g_home.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
    g_home.clear();
}

const std::string& TempHome()
{
    return g_home;
}

std::string HomePath(const std::string& relative)
{
    return g_home + "/" + relative;
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out.good()) << "cannot write " << path;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::string& path)
{
    // Whole buffers at a time, into a string sized once from the file's length: a character
    // at a time costs seconds for the large files some tests read, under the sanitizers, and
    // a string grown as it is read copies a large file several times over.
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (!in)
        return bytes;
    std::streamoff size = in.seekg(0, std::ios::end).tellg();
    if (size < 0) {
        in.clear();
        size = 0;
    } else {
        in.seekg(0);
    }
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        in.read(&bytes[0], size);
        bytes.resize(static_cast<size_t>(in.gcount()));
    }
    // What a file that tells no length (a pipe, /proc) holds, or what it grew by meanwhile.
    if (in) {
        std::ostringstream rest;
        rest << in.rdbuf();
        bytes += rest.str();
    }
    return bytes;
}

std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

int RunInChild(const std::function<int()>& body)
{
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 99;
        }
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) { }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace glimmora::test
