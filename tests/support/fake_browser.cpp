// tests/support/fake_browser.cpp
//
// The desktop entry of the fake browser, its default for web pages, and the record it writes
// (renamed into place, so that a reader never sees half of it).
#include "tests/support/fake_browser.h"

#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmora::test {
namespace {

// Creates each folder along the path, outermost first, since mkdir makes just one level: "/a/b"
// gives "/a" and then "/a/b". Starting at 1 skips the empty prefix before a leading slash. Results
// are ignored, so folders that exist already do no harm.
void MakeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
}

bool IsFile(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The constructor saves these and the destructor puts them back. A variable the constructor newly
// changes must be added here too, or the change outlives the object.
constexpr const char* kVariables[]
    = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP" };

} // namespace

FakeBrowser::FakeBrowser(bool installed)
    : m_record(HomePath("browser-opened"))
{
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        // An unset variable is kept as nullopt, apart from one set to an empty string, so that the
        // destructor can unset it again.
        m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    const std::string home = HomePath("desktop");
    const std::string config = home + "/.config";
    const std::string data = home + "/.local/share";
    const std::string system = HomePath("system-share");
    MakeFolders(config);
    MakeFolders(data + "/applications");
    MakeFolders(system);
    // The system's MIME database, without its applications.
    symlink("/usr/share/mime", (system + "/mime").c_str());
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DATA_DIRS", system.c_str(), 1);
    // Desktop-specific lists of defaults are looked up by this name; without it the plain
    // mimeapps.list written below decides.
    unsetenv("XDG_CURRENT_DESKTOP");
    // The environment already points at the empty folders here, so no browser is found; the
    // destructor still restores it.
    if (!installed)
        return;
    const std::string script = home + "/browser.sh";
    // printf '%s' adds no newline and leaves percent signs and backslashes in the argument alone,
    // so OpenedPage() returns it exactly.
    WriteFileBytes(script,
        "#!/bin/sh\nprintf '%s' \"$1\" > '" + m_record + ".tmp'\nmv '" + m_record + ".tmp' '"
            + m_record + "'\n");
    chmod(script.c_str(), 0755);
    WriteFileBytes(data + "/applications/glimmora-test-browser.desktop",
        "[Desktop Entry]\nType=Application\nName=Test browser\nNoDisplay=true\nExec=\"" + script
            + "\" %f\nMimeType=text/html;application/xhtml+xml;text/plain;\n");
    // The defaults refer to the desktop entry by its file name in the applications folder, so the
    // two names must stay equal.
    WriteFileBytes(config + "/mimeapps.list",
        "[Default Applications]\ntext/html=glimmora-test-browser.desktop\n"
        "application/xhtml+xml=glimmora-test-browser.desktop\n"
        "text/plain=glimmora-test-browser.desktop\n");
}

FakeBrowser::~FakeBrowser()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

std::string FakeBrowser::OpenedPage() const
{
    // The wait is for the final name, not the ".tmp" one, so the record is complete once it is
    // seen.
    if (!WaitUntil([&] { return IsFile(m_record); }))
        return std::string();
    return ReadFileBytes(m_record);
}

void FakeBrowser::Clear() const
{
    std::remove(m_record.c_str());
}

} // namespace glimmora::test
