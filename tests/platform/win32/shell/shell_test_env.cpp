// tests/platform/win32/shell/shell_test_env.cpp
//
// The shell tests' environment: scoped variables and a desktop home inside the temp home.
#include "tests/platform/win32/shell/shell_test_env.h"

#include "tests/support/temp_home.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace glimmora::test {

// Points the process's environment at a test's own folders and puts it back afterwards.
// ShellTestEnv makes the folders first, then sends its changes through ScopedEnv::Set, which notes
// each variable's earlier value. Destruction replays those values, so nested scopes have to end in
// reverse order, as locals do.
ScopedEnv::~ScopedEnv()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

void ScopedEnv::Set(const std::string& name, const std::optional<std::string>& value)
{
    if (!m_saved.count(name)) {
        const char* old = std::getenv(name.c_str());
        // An empty optional records "was not set", which differs from set but empty. Later calls
        // keep the first value, so setting A and then B still restores the original.
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

ShellTestEnv::ShellTestEnv()
    : m_home(HomePath("home"))
{
    MakeDirs(ConfigHome());
    MakeDirs(DataHome());
    m_env.Set("HOME", m_home);
    m_env.Set("XDG_CONFIG_HOME", ConfigHome());
    m_env.Set("XDG_DATA_HOME", DataHome());
    m_env.Set("XDG_CURRENT_DESKTOP", std::nullopt);
}

void MakeDirs(const std::string& path)
{
    // For "/a/b" this makes "/a" at i = 2 and "/a/b" at i = 4. Starting at 1 skips the root.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                ADD_FAILURE() << "cannot make " << part;
        }
    }
}

bool Exists(const std::string& path)
{
    struct stat st { };
    // lstat does not follow links, so a dangling link still exists here.
    return lstat(path.c_str(), &st) == 0;
}

bool IsDir(const std::string& path)
{
    struct stat st { };
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace glimmora::test
