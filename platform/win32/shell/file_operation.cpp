// platform/win32/shell/file_operation.cpp
//
// SHFileOperation. The call runs in two phases: Plan turns the lists into (source, target)
// pairs and checks every one of them (names, existence, destination inside source, the
// destination's kind) before anything is touched; Run then handles the pairs in order,
// asking the hook where the shell would ask the user, and stops at the first error.
#include "platform/win32/shell/file_operation.h"

#include "platform/win32/shell/change_notify.h"
#include "platform/win32/shell/internal/shell_paths.h"
#include "platform/win32/shell/internal/trash.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace glimmora {
namespace {

// Carries out shell copy, move, delete and rename requests, with a process-wide hook standing in
// for the user. A call takes a copy of the hook under the lock and gives it to an Operation, whose
// planning fills the list of pairs and perhaps a folder to make. Running then sends each pair to
// the delete, rename or transfer step and afterwards tells listeners what the disk shows. Steps
// return 0 both for done and for declined, so a cancel travels separately in m_cancelled, which
// must be checked after each question or nested step.
std::mutex g_hookLock; // guards g_hook and g_hookContext
FileOperationHook g_hook = nullptr;
void* g_hookContext = nullptr;

} // namespace

// Function and context change together under the lock, so no operation pairs one hook with
// another's context. An operation already started keeps the pair it copied, so the old context
// must outlive it.
void SetFileOperationHook(FileOperationHook hook, void* context)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_hook = hook;
    g_hookContext = context;
}

} // namespace glimmora

namespace glimmora::shell {
namespace {

using Strings = std::vector<std::string>;

// The names in a folder, less "." and ".."; none when it cannot be opened (errno says why).
std::optional<Strings> FolderEntryNames(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    // All names are gathered and the folder closed before the caller acts, so deleting or adding
    // entries cannot disturb the listing, and recursion keeps no folder open.
    Strings names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

// File means anything that is not a folder, links and devices included.
enum class Kind { Missing, File, Folder };

// Uses lstat: a link to a folder is a File, and so is a link whose target is gone. Any lstat
// failure, not just absence, reads as Missing.
Kind KindOf(const std::string& path)
{
    struct stat st { };
    if (lstat(path.c_str(), &st) != 0)
        return Kind::Missing;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::File;
}

// The paths of a double-NUL list.
Strings FileOperationSplitList(LPCSTR list)
{
    Strings out;
    if (!list)
        return out;
    // Each step skips a path and its NUL, and an empty string ends the list: "a", NUL, "bc", NUL,
    // NUL gives a and bc. The second closing NUL is required, or the loop runs on past the list.
    for (const char* p = list; *p; p += std::string_view(p).size() + 1)
        out.emplace_back(p);
    return out;
}

// Only * and ? make a pattern; a name such as "a[1].txt" is taken literally.
bool HasWildcard(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

// The canonical form of a path that may not exist yet: its nearest existing ancestor made
// canonical, the rest appended, so links cannot hide that a target lies inside its source.
std::string CanonicalPath(const std::string& path)
{
    std::string existing = path;
    std::string rest;
    // Moves one component at a time from existing to rest until realpath succeeds. If /data links
    // to /mnt/d and /data/new/x does not exist, rest grows to x, then new/x, and the result is
    // /mnt/d/new/x. The path must be absolute for the climb to end at "/".
    for (;;) {
        char* real = realpath(existing.c_str(), nullptr);
        if (real) {
            std::string out = real;
            std::free(real);
            return rest.empty() ? out : JoinPath(out, rest);
        }
        if (existing == "/")
            return path;
        std::string base = BaseName(existing);
        rest = rest.empty() ? base : JoinPath(base, rest);
        existing = ParentPath(existing);
    }
}

// The item itself is not followed when it is a link: a link copied or moved is the link.
std::string CanonicalItemPath(const std::string& path)
{
    return JoinPath(CanonicalPath(ParentPath(path)), BaseName(path));
}

Kind KindOfFollowingLinks(const std::string& path)
{
    struct stat st { };
    // A link whose target is gone falls back to the link itself and so counts as a File, not as
    // Missing.
    if (stat(path.c_str(), &st) != 0)
        return KindOf(path);
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::File;
}

struct Pair {
    std::string from;
    std::string to; // empty for deletes
};

// Serves one request: Perform is meant to run once, since planning appends to m_pairs without
// clearing it. Methods returning int give 0 for success or a declined item, else a Win32 or DE_
// code.
class Operation {
public:
    Operation(SHFILEOPSTRUCT& op, FileOperationHook hook, void* context)
        : m_op(op)
        , m_hook(hook)
        , m_context(context)
    {
    }

    int Perform();

private:
    int Plan();
    int ExpandSources(Strings& sources);
    int PlanTargets(const Strings& sources);
    int CheckPair(const Pair& pair);
    int Run();
    void Announce(const Pair& pair, bool folder) const;
    int RunPair(const Pair& pair);
    int Delete(const std::string& path);
    int Rename(const Pair& pair);
    int Transfer(const std::string& from, const std::string& to, bool move);
    int CopyTree(const std::string& from, const std::string& to);
    int CopyOneFile(const std::string& from, const std::string& to);
    int MoveAcross(const std::string& from, const std::string& to);
    std::string CollisionName(const std::string& to) const;

    int Ask(FileOperationPrompt prompt, const std::string& from, const std::string& to,
        DWORD error = 0);
    bool Confirms() const { return !(m_op.fFlags & FOF_NOCONFIRMATION); }
    int Fail(int code, const std::string& from, const std::string& to);

    // The caller's own structure, not a copy: the aborted flag is written straight into it.
    SHFILEOPSTRUCT& m_op;
    FileOperationHook m_hook;
    void* m_context;
    std::vector<Pair> m_pairs;
    std::string m_makeFolder; // a destination folder to make before the first pair
    // Counts the pairs that ended without error, declined ones too; the hook receives it beside
    // the total.
    UINT m_done = 0;
    bool m_cancelled = false; // the hook answered IDCANCEL
    std::string m_renamedTo; // the "Copy of" name the current pair's item took, if any
};

int Operation::Ask(
    FileOperationPrompt prompt, const std::string& from, const std::string& to, DWORD error)
{
    // Without a hook each question is answered so that the work goes on.
    int fallback = (prompt == FileOperationPrompt::Progress || prompt == FileOperationPrompt::Error)
        ? IDOK
        : IDYES;
    if (!m_hook)
        return fallback;
    // The path pointers belong to the caller's strings and are good only while the hook runs.
    FileOperationQuestion question { prompt, &m_op, from.empty() ? nullptr : from.c_str(),
        to.empty() ? nullptr : to.c_str(), error, m_done, UINT(m_pairs.size()) };
    int answer = m_hook(question, m_context);
    // Callers treat any answer but IDYES as a refusal and return 0, so the cancel is kept here for
    // Run and the merge loop to see.
    if (answer == IDCANCEL) {
        m_cancelled = true;
        m_op.fAnyOperationsAborted = TRUE;
    }
    return answer;
}

// Called only from Run. Errors found while planning return to the caller without a question. The
// answer does not change the code returned.
int Operation::Fail(int code, const std::string& from, const std::string& to)
{
    if (!(m_op.fFlags & FOF_NOERRORUI))
        Ask(FileOperationPrompt::Error, from, to, DWORD(code));
    return code;
}

int Operation::Perform()
{
    if (int code = Plan())
        return code;
    return Run();
}

int Operation::Plan()
{
    if (m_op.wFunc < FO_MOVE || m_op.wFunc > FO_RENAME || !m_op.pFrom)
        return ERROR_INVALID_PARAMETER;
    Strings sources;
    if (int code = ExpandSources(sources))
        return code;
    if (m_op.wFunc == FO_DELETE) {
        for (const std::string& s : sources)
            m_pairs.push_back({ s, {} });
        return 0;
    }
    if (int code = PlanTargets(sources))
        return code;
    // Every pair is checked before the first one runs, so a bad tenth pair also keeps the first
    // nine from being touched.
    for (const Pair& pair : m_pairs) {
        if (int code = CheckPair(pair))
            return code;
    }
    return 0;
}

// Each source made absolute; a wildcard in the last component expands to the matching
// entries (no hidden ones unless the pattern asks, folders skipped with FOF_FILESONLY).
int Operation::ExpandSources(Strings& sources)
{
    Strings given = FileOperationSplitList(m_op.pFrom);
    if (given.empty())
        return DE_INVALIDFILES;
    for (const std::string& raw : given) {
        if (HasParentStep(raw))
            return DE_INVALIDFILES;
        std::string path = AbsolutePath(raw);
        std::string base = BaseName(path);
        // The root itself is refused, and wildcards may stand only in the last component.
        if (path == "/" || HasWildcard(ParentPath(path)))
            return DE_INVALIDFILES;
        if (!HasWildcard(base)) {
            if (KindOf(path) == Kind::Missing)
                return ERROR_FILE_NOT_FOUND;
            sources.push_back(path);
            continue;
        }
        std::string folder = ParentPath(path);
        // By Windows custom "*.*" means every name, while fnmatch would demand a dot and miss
        // "README".
        std::string pattern = base == "*.*" ? "*" : base;
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            return ERROR_PATH_NOT_FOUND;
        Strings matched;
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // FNM_PERIOD makes a leading dot match only a literal dot: "*" passes over ".profile",
            // ".*" finds it.
            if (fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0)
                continue;
            std::string full = JoinPath(folder, name);
            // Applies to wildcard matches only; a folder named outright is kept. A link to a
            // folder is a File here and stays in.
            if ((m_op.fFlags & FOF_FILESONLY) && KindOf(full) == Kind::Folder)
                continue;
            matched.push_back(full);
        }
        closedir(dir);
        // readdir promises no order, so sorting makes runs repeatable. A pattern that matches
        // nothing adds nothing and is no error in itself.
        std::sort(matched.begin(), matched.end());
        sources.insert(sources.end(), matched.begin(), matched.end());
    }
    return 0;
}

int Operation::PlanTargets(const Strings& sources)
{
    Strings targets = FileOperationSplitList(m_op.pTo);
    for (const std::string& t : targets) {
        if (HasParentStep(t) || HasWildcard(t))
            return DE_INVALIDFILES;
    }
    if (targets.empty())
        return DE_INVALIDFILES;
    if (m_op.wFunc == FO_RENAME) {
        if (sources.size() != 1)
            return DE_MANYSRC1DEST;
        if (targets.size() != 1)
            return DE_MANYDEST;
        std::string to = AbsolutePath(targets[0]);
        // Renaming must stay in one folder, and the two parents are compared as text, without
        // resolving links.
        if (ParentPath(to) != ParentPath(sources[0]))
            return DE_DIFFDIR;
        m_pairs.push_back({ sources[0], to });
        return 0;
    }
    if (m_op.fFlags & FOF_MULTIDESTFILES) {
        // Counted after wildcards are expanded: a pattern matching three files needs three
        // targets, paired in sorted order.
        if (targets.size() != sources.size())
            return DE_MANYDEST;
        for (size_t i = 0; i < sources.size(); ++i)
            m_pairs.push_back({ sources[i], AbsolutePath(targets[i]) });
        return 0;
    }
    if (targets.size() != 1)
        return DE_MANYDEST;
    std::string dest = AbsolutePath(targets[0]);
    // The destination folder may be reached through a link (a Pictures folder linked to
    // another disk): the link is followed here, while items below it never are.
    switch (KindOfFollowingLinks(dest)) {
    case Kind::Folder:
        // Each source keeps its own name: /a/x going to the folder /b becomes /b/x.
        for (const std::string& s : sources)
            m_pairs.push_back({ s, JoinPath(dest, BaseName(s)) });
        return 0;
    case Kind::File:
        if (sources.size() != 1)
            return DE_MANYSRC1DEST;
        m_pairs.push_back({ sources[0], dest });
        return 0;
    case Kind::Missing:
        break;
    }
    // A single source takes the new name; several go into a folder of that name, made first.
    if (sources.size() == 1 && !HasWildcard(BaseName(FileOperationSplitList(m_op.pFrom)[0]))) {
        m_pairs.push_back({ sources[0], dest });
        // Only the missing parent is made ahead; the last component is the item's new name.
        if (KindOf(ParentPath(dest)) == Kind::Missing)
            m_makeFolder = ParentPath(dest);
        return 0;
    }
    // A wildcard source lands here even with one match: "*.txt" matching only a.txt, sent to a
    // missing /d, gives /d/a.txt, while a.txt named outright would become /d itself.
    m_makeFolder = dest;
    for (const std::string& s : sources)
        m_pairs.push_back({ s, JoinPath(dest, BaseName(s)) });
    return 0;
}

int Operation::CheckPair(const Pair& pair)
{
    // The limit counts bytes, so a name with multi-byte characters reaches it with fewer
    // characters.
    if (BaseName(pair.to).size() > NAME_MAX)
        return DE_FILENAMETOOLONG;
    std::string from = CanonicalItemPath(pair.from);
    std::string to = CanonicalItemPath(pair.to);
    if (from == to) {
        // Copying an item onto itself is allowed only when a colliding name is replaced, which
        // turns it into a "Copy of" beside the original.
        bool copyBeside = m_op.wFunc == FO_COPY && (m_op.fFlags & FOF_RENAMEONCOLLISION);
        return copyBeside ? 0 : DE_SAMEFILE;
    }
    // Without this, copying /a to /a/b/a would keep descending into the folders it had just made.
    // A link as source is a File and cannot contain its target.
    if (KindOf(pair.from) == Kind::Folder && IsSameOrBelow(to, from))
        return DE_DESTSUBTREE;
    Kind fromKind = KindOf(pair.from);
    Kind toKind = KindOf(pair.to);
    // Transfer will pick a free name, so the kinds need not agree. Rename ignores this flag and
    // still refuses a target that exists.
    if (m_op.fFlags & FOF_RENAMEONCOLLISION)
        return 0;
    if (fromKind == Kind::Folder && toKind == Kind::File)
        return DE_FLDDESTISFILE;
    if (fromKind == Kind::File && toKind == Kind::Folder)
        return DE_FILEDESTISFLD;
    // For copy and move an existing target of the same kind passes; Transfer asks about it later.
    if (m_op.wFunc == FO_RENAME && toKind != Kind::Missing)
        return ERROR_ALREADY_EXISTS;
    return 0;
}

int Operation::Run()
{
    if (!m_makeFolder.empty()) {
        bool ask = Confirms() && !(m_op.fFlags & FOF_NOCONFIRMMKDIR);
        int answer = ask ? Ask(FileOperationPrompt::MakeFolder, {}, m_makeFolder) : IDYES;
        if (answer != IDYES) {
            m_op.fAnyOperationsAborted = TRUE;
            // A plain no ends the whole operation with 0 and the aborted flag set; only a cancel
            // gives an error code.
            return m_cancelled ? ERROR_CANCELLED : 0;
        }
        if (!MakeFolders(m_makeFolder))
            return Fail(Win32ErrorFromErrno(errno), {}, m_makeFolder);
    }
    for (const Pair& pair : m_pairs) {
        if (!(m_op.fFlags & FOF_SILENT)) {
            // Asked before each pair so the user can stop between items; answers other than
            // IDCANCEL are ignored.
            Ask(FileOperationPrompt::Progress, pair.from, pair.to);
            if (m_cancelled)
                return ERROR_CANCELLED;
        }
        // Taken before the pair runs, because after a delete or move the source is gone and its
        // kind cannot be read.
        bool folder = KindOf(pair.from) == Kind::Folder;
        m_renamedTo.clear();
        int code = RunPair(pair);
        // Tested before the code, since a cancelled step usually returns 0, and so that no error
        // question follows a cancel. What the pair had already done stays done.
        if (m_cancelled)
            return ERROR_CANCELLED;
        if (code)
            return Fail(code, pair.from, pair.to);
        // If the item took a "Copy of" name, listeners must hear that name rather than the planned
        // one.
        Announce(m_renamedTo.empty() ? pair : Pair { pair.from, m_renamedTo }, folder);
        ++m_done;
    }
    return 0;
}

// Tells the shell's listeners what changed, for items that really did (a skipped one did not).
void Operation::Announce(const Pair& pair, bool folder) const
{
    Kind from = KindOf(pair.from);
    Kind to = pair.to.empty() ? Kind::Missing : KindOf(pair.to);
    switch (m_op.wFunc) {
    case FO_DELETE:
        // A declined delete leaves the source in place, so nothing is sent.
        if (from == Kind::Missing)
            SHChangeNotify(
                folder ? SHCNE_RMDIR : SHCNE_DELETE, SHCNF_PATH, pair.from.c_str(), nullptr);
        break;
    case FO_COPY:
        if (to != Kind::Missing)
            SHChangeNotify(
                folder ? SHCNE_MKDIR : SHCNE_CREATE, SHCNF_PATH, pair.to.c_str(), nullptr);
        break;
    case FO_MOVE:
    case FO_RENAME:
        // A merging move that left entries behind still has its source folder and is not
        // announced.
        if (from == Kind::Missing && to != Kind::Missing)
            SHChangeNotify(folder ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, SHCNF_PATH,
                pair.from.c_str(), pair.to.c_str());
        break;
    }
}

int Operation::RunPair(const Pair& pair)
{
    switch (m_op.wFunc) {
    case FO_DELETE:
        return Delete(pair.from);
    case FO_RENAME:
        return Rename(pair);
    case FO_COPY:
        return Transfer(pair.from, pair.to, false);
    case FO_MOVE:
        return Transfer(pair.from, pair.to, true);
    }
    return ERROR_INVALID_PARAMETER;
}

// Removes a folder's contents and itself without following links.
int RemoveTree(const std::string& path)
{
    struct stat st { };
    if (lstat(path.c_str(), &st) != 0)
        return Win32ErrorFromErrno(errno);
    if (!S_ISDIR(st.st_mode))
        return os::Unlink(path.c_str()) == 0 ? 0 : Win32ErrorFromErrno(errno);
    const std::optional<Strings> names = FolderEntryNames(path);
    if (!names)
        return Win32ErrorFromErrno(errno);
    // The contents go first because rmdir removes only empty folders. The first error ends the
    // walk, and entries already removed are not restored.
    for (const std::string& name : *names) {
        if (int code = RemoveTree(JoinPath(path, name)))
            return code;
    }
    return os::Rmdir(path.c_str()) == 0 ? 0 : Win32ErrorFromErrno(errno);
}

int Operation::Delete(const std::string& path)
{
    if (Confirms()) {
        int answer = Ask(FileOperationPrompt::DeleteItem, path, {});
        if (answer != IDYES) {
            // Returning 0 lets Run go on to the next item; after a cancel Run stops by itself.
            m_op.fAnyOperationsAborted = TRUE;
            return 0;
        }
    }
    if (m_op.fFlags & FOF_ALLOWUNDO)
        return int(MoveToTrash(path));
    return RemoveTree(path);
}

int Operation::Rename(const Pair& pair)
{
    // Checked in Plan, but another process may have made the name since.
    if (KindOf(pair.to) != Kind::Missing)
        return ERROR_ALREADY_EXISTS;
    return os::Rename(pair.from.c_str(), pair.to.c_str()) == 0 ? 0 : Win32ErrorFromErrno(errno);
}

// "Copy of x", then "Copy (2) of x", ... in the target's folder.
std::string Operation::CollisionName(const std::string& to) const
{
    std::string folder = ParentPath(to);
    std::string base = BaseName(to);
    // For a.txt the tries run from "Copy of a.txt" to "Copy (99999) of a.txt"; the prefix leaves
    // the extension intact. An empty result means all were taken, which Transfer reports as
    // ERROR_FILE_EXISTS.
    for (unsigned n = 1; n < 100000; ++n) {
        std::string name
            = n == 1 ? "Copy of " + base : "Copy (" + std::to_string(n) + ") of " + base;
        std::string candidate = JoinPath(folder, name);
        if (KindOf(candidate) == Kind::Missing)
            return candidate;
    }
    return {};
}

// Settles a collision first, by a new name or a question, then copies or moves. Merging folders
// calls it again for each entry, so every nested collision goes through the same steps.
int Operation::Transfer(const std::string& from, const std::string& givenTo, bool move)
{
    std::string to = givenTo;
    Kind fromKind = KindOf(from);
    if (fromKind == Kind::Missing)
        return ERROR_FILE_NOT_FOUND;
    Kind toKind = KindOf(to);
    if (toKind != Kind::Missing && (m_op.fFlags & FOF_RENAMEONCOLLISION)) {
        to = CollisionName(to);
        if (to.empty())
            return ERROR_FILE_EXISTS;
        if (m_renamedTo.empty())
            m_renamedTo = to;
        // The new name was just found free, so the question and merge below are skipped.
        toKind = Kind::Missing;
    }
    if (toKind != Kind::Missing) {
        // CheckPair compared only the listed items; entries inside merged folders have their kinds
        // compared here for the first time.
        if (fromKind != toKind)
            return fromKind == Kind::Folder ? DE_FLDDESTISFILE : DE_FILEDESTISFLD;
        auto prompt = fromKind == Kind::Folder ? FileOperationPrompt::MergeFolder
                                               : FileOperationPrompt::ReplaceFile;
        int answer = Confirms() ? Ask(prompt, from, to) : IDYES;
        if (answer != IDYES) {
            m_op.fAnyOperationsAborted = TRUE;
            return 0;
        }
        if (fromKind == Kind::Folder) {
            // Merging: each entry in turn, each with its own question.
            const std::optional<Strings> names = FolderEntryNames(from);
            if (!names)
                return DE_ACCESSDENIEDSRC;
            for (const std::string& name : *names) {
                if (int code = Transfer(JoinPath(from, name), JoinPath(to, name), move))
                    return code;
                // The nested call returned 0 after a cancel, so the flag must stop the remaining
                // entries and keep the source folder from being removed.
                if (m_cancelled)
                    return 0;
            }
            // ENOTEMPTY is expected when an entry was declined: it stays in the source, and so
            // does its folder.
            if (move && os::Rmdir(from.c_str()) != 0 && errno != ENOTEMPTY)
                return Win32ErrorFromErrno(errno);
            return 0;
        }
    }
    if (!move)
        return fromKind == Kind::Folder ? CopyTree(from, to) : CopyOneFile(from, to);
    // Within one file system a rename moves a whole tree at once and replaces a file whose
    // replacement was agreed to.
    if (os::Rename(from.c_str(), to.c_str()) == 0)
        return 0;
    // EXDEV, source and target on different file systems, is the one failure that copying can get
    // round.
    if (errno != EXDEV)
        return errno == EACCES || errno == EPERM ? DE_ACCESSDENIEDSRC : Win32ErrorFromErrno(errno);
    return MoveAcross(from, to);
}

// Another file system: everything is copied before anything of the source goes; a copy that
// fails is taken back, so the source stays whole and the destination as it was.
int Operation::MoveAcross(const std::string& from, const std::string& to)
{
    // Recorded before copying: after a failure the target is removed only if this move created it,
    // never when something stood there before.
    bool existed = KindOf(to) != Kind::Missing;
    int code = KindOf(from) == Kind::Folder ? CopyTree(from, to) : CopyOneFile(from, to);
    if (code) {
        if (!existed)
            RemoveTree(to);
        return code;
    }
    // The copy is complete by now, so an error here can leave the item in both places, the source
    // perhaps in part.
    return RemoveTree(from);
}

int Operation::CopyOneFile(const std::string& from, const std::string& to)
{
    struct stat st { };
    if (lstat(from.c_str(), &st) != 0)
        return ERROR_FILE_NOT_FOUND;
    if (S_ISLNK(st.st_mode)) {
        // A link is copied as the link: following it could reach outside the source.
        std::vector<char> buffer(size_t(st.st_size) + 1);
        // readlink adds no NUL, so the target string is built from the returned count.
        ssize_t n = readlink(from.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return DE_ACCESSDENIEDSRC;
        std::string target(buffer.data(), size_t(n));
        // symlink cannot replace an existing name, so the link is made beside the target and
        // renamed over it. If making it fails, the old target is still there.
        std::string temporary = to + ".glimmora-link";
        // Clears a leftover of the same name, which would make symlink fail.
        unlink(temporary.c_str());
        if (symlink(target.c_str(), temporary.c_str()) != 0)
            return Win32ErrorFromErrno(errno);
        if (os::Rename(temporary.c_str(), to.c_str()) != 0) {
            // Saved first, because unlink may change errno.
            int error = errno;
            unlink(temporary.c_str());
            return Win32ErrorFromErrno(error);
        }
        return 0;
    }
    if (!S_ISREG(st.st_mode))
        return 0; // devices, pipes and sockets are not copied
    // Opened only to learn whether the source can be read, so that a denial is reported as the
    // source's and not mixed with errors of the target.
    int fd = os::Open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? DE_ACCESSDENIEDSRC : Win32ErrorFromErrno(errno);
    os::Close(fd);
    // FALSE lets an existing target be overwritten; Transfer has already settled that question.
    if (!CopyFile(from.c_str(), to.c_str(), FALSE))
        return int(GetLastError());
    return 0;
}

int Operation::CopyTree(const std::string& from, const std::string& to)
{
    struct stat st { };
    if (lstat(from.c_str(), &st) != 0)
        return ERROR_FILE_NOT_FOUND;
    if (!S_ISDIR(st.st_mode))
        return CopyOneFile(from, to);
    // Listed before the target is made, so an unreadable source leaves no empty folder behind.
    const std::optional<Strings> names = FolderEntryNames(from);
    if (!names)
        return errno == EACCES || errno == EPERM ? DE_ACCESSDENIEDSRC : Win32ErrorFromErrno(errno);
    // The owner's rwx bits are added so that entries can be created inside: a 0555 source asks for
    // 0755. A folder already there is used as it is.
    if (os::Mkdir(to.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0 && errno != EEXIST)
        return Win32ErrorFromErrno(errno);
    for (const std::string& name : *names) {
        // The first error stops the copy and leaves what was written; MoveAcross takes it back, a
        // plain copy does not.
        if (int code = CopyTree(JoinPath(from, name), JoinPath(to, name)))
            return code;
    }
    return 0;
}

} // namespace
} // namespace glimmora::shell

int SHFileOperation(LPSHFILEOPSTRUCT lpFileOp)
{
    if (!lpFileOp)
        return ERROR_INVALID_PARAMETER;
    // Both results are reset before any work, so they hold defined values even when planning
    // fails.
    lpFileOp->fAnyOperationsAborted = FALSE;
    lpFileOp->hNameMappings = nullptr;
    glimmora::FileOperationHook hook;
    void* context;
    {
        // The lock covers only the copying, so a hook may itself call SetFileOperationHook or
        // start another operation without a deadlock.
        std::lock_guard<std::mutex> guard(glimmora::g_hookLock);
        hook = glimmora::g_hook;
        context = glimmora::g_hookContext;
    }
    try {
        glimmora::shell::Operation operation(*lpFileOp, hook, context);
        return operation.Perform();
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// SHFileOperation always sets hNameMappings to null, so there is nothing to free.
void SHFreeNameMappings(HANDLE) { }
