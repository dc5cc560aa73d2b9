// tests/platform/win32/shell/shell_test_env.h
//
// The desktop environment a shell test runs in: HOME and the XDG folders pointed into the
// test's temporary home, restored when the test ends, so nothing of the real user's desktop
// (their trash, their default applications) is read or touched.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace glimmora::test {

// Sets an environment variable for one scope and puts back what was there before.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void Set(const std::string& name, const std::optional<std::string>& value);

private:
    std::map<std::string, std::optional<std::string>> m_saved; // first value seen per name
};

// HOME = <temp home>/home, XDG_CONFIG_HOME = home/.config, XDG_DATA_HOME = home/.local/share,
// all made; XDG_CURRENT_DESKTOP unset so only the plain mimeapps.list counts.
class ShellTestEnv {
public:
    ShellTestEnv();
    const std::string& Home() const { return m_home; }
    std::string ConfigHome() const { return m_home + "/.config"; }
    std::string DataHome() const { return m_home + "/.local/share"; }

private:
    ScopedEnv m_env;
    std::string m_home;
};

// Makes the folder and its parents; fails the test when it cannot.
void MakeDirs(const std::string& path);
bool Exists(const std::string& path);
bool IsDir(const std::string& path);

} // namespace glimmora::test
