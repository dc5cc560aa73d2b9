// platform/win32/shell/desktop_associations.cpp
//
// The desktop entry, MIME package and default list are written whole to a temporary file
// beside their place and renamed over it, so that a desktop reading them never sees half a
// file. The default list keeps every line it does not concern.
#include "platform/win32/shell/desktop_associations.h"

#include "platform/win32/shell/internal/content_types.h"
#include "platform/win32/shell/internal/shell_paths.h"

#include <gio/gio.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmora::shell {
namespace {

struct GFree {
    void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFree>;

constexpr const char* kDefaultSection = "[Default Applications]";
constexpr const char* kAddedSection = "[Added Associations]";

bool MakeFolders(const std::string& path)
{
    std::string at;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty())
            continue;
        at += "/" + part;
        if (mkdir(at.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool WriteWhole(const std::string& path, const std::string& text)
{
    if (!MakeFolders(ParentPath(path)))
        return false;
    const std::string temporary = path + ".new";
    // On the disk before the rename: a crash then leaves the old file or the new one whole.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    const bool written = done == text.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !written) {
        unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitList(const std::string& value)
{
    std::vector<std::string> items;
    std::stringstream parts(value);
    std::string item;
    while (std::getline(parts, item, ';'))
        if (!item.empty())
            items.push_back(item);
    return items;
}

std::string EntryPath(const std::string& id)
{
    return JoinPath(XdgDataHome(), "applications/" + id + ".desktop");
}
std::string PackagePath(const std::string& id)
{
    return JoinPath(XdgDataHome(), "mime/packages/" + id + ".xml");
}
std::string ListPath()
{
    return JoinPath(XdgDataHome(), "applications/mimeapps.list");
}
// The person's own list; a link (a managed configuration folder) is followed, so that the
// rename replaces the file it names and leaves the link in place.
std::string UserListPath()
{
    const std::string path = JoinPath(XdgConfigHome(), "mimeapps.list");
    char* target = realpath(path.c_str(), nullptr);
    if (!target)
        return path;
    const std::string resolved = target;
    free(target);
    return resolved;
}

// The ids of the type's line in the defaults section of the list text.
std::vector<std::string> DefaultsInList(const std::string& text, const std::string& type)
{
    std::stringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            section = line;
            continue;
        }
        if (section == kDefaultSection && line.rfind(type + "=", 0) == 0)
            return SplitList(line.substr(type.size() + 1));
    }
    return {};
}

// An argument of the entry's Exec key: quoted when it holds a reserved character, with the
// characters the quoting rules name escaped; '%' doubled except in the "%f" field code (when
// the entry hands a file over).
std::string ExecArgument(const std::string& argument, bool fileField = true)
{
    std::string escaped;
    bool quote = argument.empty();
    for (size_t i = 0; i < argument.size(); ++i) {
        const char c = argument[i];
        if (c == '%') {
            const bool field = fileField && i + 1 < argument.size() && argument[i + 1] == 'f';
            escaped += field ? "%f" : "%%";
            i += field ? 1 : 0;
            continue;
        }
        if (std::string(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string::npos)
            quote = true;
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    if (!quote)
        return escaped;
    // Inside a value of the entry file a backslash is itself escaped.
    std::string value = "\"";
    for (char c : escaped)
        value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return value + "\"";
}

std::string XmlText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The default list with the ids of each line of its two sections changed by edit(section,
// type, ids); a type of newDefaults that has no line in the defaults section gets one.
std::string EditList(const std::string& text,
    const std::function<void(
        const std::string& section, const std::string& type, std::vector<std::string>& ids)>& edit,
    const std::vector<std::string>& newDefaults)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    std::vector<std::string> pending = newDefaults; // types without a line yet
    std::string section;
    std::vector<std::string> out;
    bool sawDefaults = false;
    auto flushPending = [&]() {
        // New lines go at the end of the section, before the blank lines that part it from
        // the next one.
        size_t at = out.size();
        while (at > 0 && out[at - 1].empty())
            --at;
        if (section == kDefaultSection)
            for (const std::string& type : pending) {
                std::vector<std::string> ids;
                edit(section, type, ids);
                if (!ids.empty()) {
                    std::string joined;
                    for (const std::string& id : ids)
                        joined += id + ";";
                    out.insert(
                        out.begin() + static_cast<std::ptrdiff_t>(at++), type + "=" + joined);
                }
            }
        if (section == kDefaultSection)
            pending.clear();
    };
    for (const std::string& current : lines) {
        if (!current.empty() && current[0] == '[') {
            flushPending();
            section = current;
            sawDefaults = sawDefaults || section == kDefaultSection;
            out.push_back(current);
            continue;
        }
        const size_t equals = current.find('=');
        if ((section != kDefaultSection && section != kAddedSection) || current.empty()
            || current[0] == '#' || equals == std::string::npos) {
            out.push_back(current);
            continue;
        }
        const std::string type = current.substr(0, equals);
        std::vector<std::string> ids = SplitList(current.substr(equals + 1));
        edit(section, type, ids);
        pending.erase(std::remove(pending.begin(), pending.end(), type), pending.end());
        if (ids.empty())
            continue;
        std::string joined;
        for (const std::string& id : ids)
            joined += id + ";";
        out.push_back(type + "=" + joined);
    }
    flushPending();
    if (!sawDefaults && !pending.empty()) {
        if (!out.empty() && !out.back().empty())
            out.push_back("");
        section = kDefaultSection;
        out.push_back(kDefaultSection);
        flushPending();
    }
    std::string result;
    for (const std::string& l : out)
        result += l + "\n";
    return result;
}

void RefreshMimeDatabase()
{
    const std::string mime = JoinPath(XdgDataHome(), "mime");
    PROCESS_INFORMATION process {};
    if (access("/usr/bin/update-mime-database", X_OK) != 0
        || !glimmora::CreateProcessArgv({ "/usr/bin/update-mime-database", mime }, &process))
        return;
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace

BOOL InstallDesktopAssociations(const DesktopAssociations& associations)
{
    if (associations.id.empty() || associations.command.empty())
        return FALSE;
    const std::string desktopId = associations.id + ".desktop";
    std::string exec;
    for (const std::string& argument : associations.command)
        exec += (exec.empty() ? "" : " ") + ExecArgument(argument);
    std::string types;
    for (const std::string& type : associations.types)
        types += type + ";";
    // TryExec: once the program is gone (its package removed, its build folder deleted) the
    // desktop passes over the entry, which stays in the person's own folder until the person
    // or the uninstaller removes it. A program path with a line break gets none (it would be
    // a second key); the Exec line quotes such a path on its own.
    const std::string& program = associations.command.front();
    std::string tryExec;
    if (program.find_first_of("\r\n") == std::string::npos)
        for (char c : program)
            tryExec += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + associations.name
        + (tryExec.empty() ? std::string() : "\nTryExec=" + tryExec) + "\nExec=" + exec
        + "\nTerminal=false\n";
    if (!types.empty())
        entry += "MimeType=" + types + "\n";
    if (!WriteWhole(EntryPath(associations.id), entry))
        return FALSE;

    if (!associations.ownTypes.empty()) {
        std::string package = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mime-info "
                              "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
        for (const DesktopMimeType& type : associations.ownTypes) {
            package += "  <mime-type type=\"" + XmlText(type.type) + "\">\n";
            package += "    <comment>" + XmlText(type.comment) + "</comment>\n";
            for (const std::string& glob : type.globs)
                package += "    <glob pattern=\"" + XmlText(glob) + "\"/>\n";
            package += "  </mime-type>\n";
        }
        package += "</mime-info>\n";
        if (!WriteWhole(PackagePath(associations.id), package))
            return FALSE;
        RefreshMimeDatabase();
    } else if (unlink(PackagePath(associations.id).c_str()) == 0) {
        RefreshMimeDatabase();
    }

    // The program first where it is the default, else out of the list (a later install
    // may have taken a default back); other programs keep their places.
    const std::vector<std::string>& defaults = associations.defaults;
    const std::string list = EditList(
        ReadWhole(ListPath()),
        [&](const std::string& section, const std::string& type, std::vector<std::string>& ids) {
            ids.erase(std::remove(ids.begin(), ids.end(), desktopId), ids.end());
            if (section == kDefaultSection
                && std::find(defaults.begin(), defaults.end(), type) != defaults.end())
                ids.insert(ids.begin(), desktopId);
        },
        defaults);
    return WriteWhole(ListPath(), list) ? TRUE : FALSE;
}

BOOL RemoveDesktopAssociations(const std::string& id)
{
    if (id.empty())
        return FALSE;
    const std::string desktopId = id + ".desktop";
    bool removed = true;
    if (unlink(EntryPath(id).c_str()) != 0 && errno != ENOENT)
        removed = false;
    if (unlink(PackagePath(id).c_str()) == 0)
        RefreshMimeDatabase();
    else if (errno != ENOENT)
        removed = false;
    // Both default lists: ours, and the person's own, where File Types may have put the
    // program first; a removed program must not stay anyone's choice.
    for (const std::string& path : { ListPath(), UserListPath() }) {
        if (access(path.c_str(), F_OK) != 0)
            continue;
        const std::string before = ReadWhole(path);
        const std::string list = EditList(before,
            [&](const std::string&, const std::string&, std::vector<std::string>& ids) {
                ids.erase(std::remove(ids.begin(), ids.end(), desktopId), ids.end());
            },
            {});
        if (list != before)
            removed = WriteWhole(path, list) && removed;
    }
    return removed ? TRUE : FALSE;
}

std::string AutostartEntryPath(const std::string& id)
{
    return JoinPath(XdgConfigHome(), "autostart/" + id + ".desktop");
}

BOOL InstallAutostartEntry(
    const std::string& id, const std::string& name, const std::vector<std::string>& command)
{
    if (id.empty() || command.empty() || command.front().empty())
        return FALSE;
    // No file is handed over at login: a '%' is the argument's own.
    std::string exec;
    for (const std::string& argument : command)
        exec += (exec.empty() ? "" : " ") + ExecArgument(argument, false);
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec
        + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return WriteWhole(AutostartEntryPath(id), entry) ? TRUE : FALSE;
}

BOOL RemoveAutostartEntry(const std::string& id)
{
    if (id.empty())
        return FALSE;
    return unlink(AutostartEntryPath(id).c_str()) == 0 || errno == ENOENT ? TRUE : FALSE;
}

std::string ContentTypeOfExtension(const std::string& extension)
{
    if (extension.empty())
        return {};
    gboolean uncertain = FALSE;
    const std::string name = "file." + extension;
    LoadMimeDatabase();
    GText type(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
    if (!type || uncertain)
        return {};
    GText mime(g_content_type_get_mime_type(type.get()));
    const std::string result = mime ? mime.get() : "";
    return result == "application/octet-stream" ? std::string() : result;
}

std::vector<std::string> DefaultApplicationsOf(const std::string& type)
{
    return DefaultsInList(ReadWhole(ListPath()), type);
}

BOOL SetUserDefaultApplications(const std::string& desktopId,
    const std::vector<std::string>& defaults, const std::vector<std::string>& released)
{
    if (desktopId.empty())
        return FALSE;
    const std::string path = UserListPath();
    const bool exists = access(path.c_str(), F_OK) == 0;
    if (!exists && defaults.empty())
        return TRUE;
    const std::string before = exists ? ReadWhole(path) : std::string();
    const auto named = [](const std::vector<std::string>& types, const std::string& type) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    // Only the defaults section is the person's choice of program; the added associations
    // (what a desktop offers in "Open With") are left as they are.
    const std::string after = EditList(
        before,
        [&](const std::string& section, const std::string& type, std::vector<std::string>& ids) {
            if (section != kDefaultSection || !(named(defaults, type) || named(released, type)))
                return;
            ids.erase(std::remove(ids.begin(), ids.end(), desktopId), ids.end());
            if (named(defaults, type))
                ids.insert(ids.begin(), desktopId);
        },
        defaults);
    if (exists && after == before)
        return TRUE;
    return WriteWhole(path, after) ? TRUE : FALSE;
}

std::vector<std::string> UserDefaultApplicationsOf(const std::string& type)
{
    return DefaultsInList(ReadWhole(UserListPath()), type);
}

} // namespace glimmora::shell
