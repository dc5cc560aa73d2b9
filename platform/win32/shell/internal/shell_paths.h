// platform/win32/shell/internal/shell_paths.h
//
// Path helpers the shell layer shares: the user's home and XDG base folders (read from the
// environment at every call, so tests that move them are followed), joins, and the checks
// that keep a file operation inside the folders it was given.
#pragma once

#include <string>
#include <string_view>

namespace glimmora::shell {

// $HOME, else the password database's home folder; never empty ("/" at worst).
std::string HomeFolder();
// $XDG_CONFIG_HOME / $XDG_DATA_HOME when set to an absolute path, else ~/.config and
// ~/.local/share, as the base-directory convention says.
std::string XdgConfigHome();
std::string XdgDataHome();

// a + '/' + b, without doubling a separator.
std::string JoinPath(std::string_view a, std::string_view b);
// The last component ("" for "/"), and everything before it ("/" for "/x").
std::string BaseName(std::string_view path);
std::string ParentPath(std::string_view path);
// The path made absolute against the current folder, "." folded and '/' runs joined; ".."
// is kept as it stands (callers refuse it).
std::string AbsolutePath(std::string_view path);
// True when a component of path is "..".
bool HasParentStep(std::string_view path);
// True when inner is outer or lies below it (both absolute and folded).
bool IsSameOrBelow(std::string_view inner, std::string_view outer);

// Makes the folder and its missing parents (mode 0700 for those made); true when it exists
// as a folder afterwards.
bool MakeFolders(const std::string& path);

} // namespace glimmora::shell
