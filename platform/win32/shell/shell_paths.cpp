// platform/win32/shell/shell_paths.cpp
//
// The shell layer's path helpers: home and XDG base folders, joins and containment checks.
#include "platform/win32/shell/internal/shell_paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace glimmora::shell {

// Works on paths mostly as text; only MakeFolders changes the disk. The home folder comes from
// HOME if absolute, then from the password database, then is the root, and the XDG folders fall
// back to places below it. The helpers do not resolve ".." or symbolic links, so a caller that
// relies on IsSameOrBelow for containment has to deal with those itself, for example with
// HasParentStep.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "/";
}

namespace {

// The base-directory convention ignores a relative value: it would depend on the current
// folder of whoever reads it.
std::string XdgBase(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    return JoinPath(HomeFolder(), fallback);
}

} // namespace

std::string XdgConfigHome()
{
    return XdgBase("XDG_CONFIG_HOME", ".config");
}
std::string XdgDataHome()
{
    return XdgBase("XDG_DATA_HOME", ".local/share");
}

// The second part always lands below the first, even with a leading slash: "/a/" and "/b" give
// "/a/b". An empty first part gives a path from the root.
std::string JoinPath(std::string_view a, std::string_view b)
{
    std::string out(a);
    while (!b.empty() && b.front() == '/')
        b.remove_prefix(1);
    if (out.empty() || out.back() != '/')
        out += '/';
    out += b;
    return out;
}

// Trailing slashes are ignored, so "/a/b/" gives "b"; the root gives an empty name.
std::string BaseName(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

// "/a/b/" gives "/a", "/a" gives "/", a bare name gives "." and the root is its own parent.
std::string ParentPath(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string AbsolutePath(std::string_view path)
{
    std::string whole;
    if (path.empty() || path.front() != '/') {
        std::vector<char> buffer(4096);
        // Doubles the buffer as long as the current folder's path does not fit.
        while (!getcwd(buffer.data(), buffer.size()) && errno == ERANGE)
            buffer.resize(buffer.size() * 2);
        whole = buffer.data();
        whole += '/';
    }
    whole += path;
    std::string out;
    size_t i = 0;
    while (i < whole.size()) {
        size_t next = whole.find('/', i);
        if (next == std::string::npos)
            next = whole.size();
        std::string_view part(whole.data() + i, next - i);
        // Drops empty and "." parts but keeps "..", because removing it as text could name another
        // place when the part before it is a symbolic link: "/a//./b/../c" becomes "/a/b/../c".
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        i = next + 1;
    }
    return out.empty() ? "/" : out;
}

// Compares whole parts, so "/a/../b" matches and "/a..b" does not.
bool HasParentStep(std::string_view path)
{
    size_t i = 0;
    while (i <= path.size()) {
        size_t next = path.find('/', i);
        if (next == std::string_view::npos)
            next = path.size();
        if (path.substr(i, next - i) == "..")
            return true;
        i = next + 1;
    }
    return false;
}

bool IsSameOrBelow(std::string_view inner, std::string_view outer)
{
    // The root ends in a slash itself, so the test for a slash after outer would fail for it.
    if (outer == "/")
        return true;
    if (inner.size() < outer.size() || inner.substr(0, outer.size()) != outer)
        return false;
    // Without the slash test "/ab" would count as below "/a". Pass outer without a trailing slash,
    // or its children do not match.
    return inner.size() == outer.size() || inner[outer.size()] == '/';
}

bool MakeFolders(const std::string& path)
{
    struct stat st { };
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = ParentPath(path);
    // The recursion stops at the root, which is its own parent, and at a bare relative name, whose
    // parent is the current folder.
    if (parent != path && parent != "." && !MakeFolders(parent))
        return false;
    // Another process may have made the folder since the first check. EEXIST is therefore
    // accepted, and the second stat confirms that it is a folder and not a file.
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

} // namespace glimmora::shell
