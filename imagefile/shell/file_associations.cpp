// imagefile/shell/file_associations.cpp
//
// Registration walks the extension table and the saved settings; each extension's classes
// root records are changed so that another program's "open" verb is moved aside, never lost,
// and put back when the program lets the type go. The desktop form follows the same
// decisions: the program is the first choice for the types it opens by default, and other
// programs stay in the default list behind it.
#include "imagefile/shell/file_associations.h"

#include "core/settings.h"
#include "platform/win32/shell/shell.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Registers and removes the program as a handler for picture, movie and album files and for
// folders, in the classes root of the registry and in the desktop's own association lists. The
// exported function at the end drives everything: it merges the extension table with the saved
// settings, registers or unregisters each extension, then handles folders, albums and the desktop
// form. For each extension, ReadShellState takes a snapshot of the existing verbs, and the
// decisions rest on that snapshot while the keys are changed. Another program's open verb, icon
// and shell default are parked under the previous verb, from where RestorePreviousVerb brings them
// back.
constexpr const char* kOwnVerb = "Open with Glimmora";
constexpr const char* kPreviousVerb = "Open with previous application";
constexpr const char* kOwnProgIdPrefix = "Glimmora.File_";
constexpr const char* kAlbumProgId = "Glimmora.Album";
constexpr const char* kBrowseVerb = "Browse with Glimmora";
constexpr const char* kAlbumDesktopId = "glimmora-album";

// An open registry key, closed when it goes.
class Key {
public:
    Key() = default;
    ~Key() { Close(); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // Closes the key held so far, so one object can be opened again for another key.
    LONG Open(HKEY root, LPCTSTR subkey, REGSAM access = KEY_ALL_ACCESS)
    {
        Close();
        return RegOpenKeyEx(root, subkey, 0, access, &m_key);
    }
    LONG Create(HKEY root, LPCTSTR subkey, bool* existed = nullptr)
    {
        Close();
        DWORD disposition = 0;
        const LONG result = RegCreateKeyEx(
            root, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, &disposition);
        // Says that the key was there before, and only after a successful call; a failure reports
        // false.
        if (existed)
            *existed = result == ERROR_SUCCESS && disposition == REG_OPENED_EXISTING_KEY;
        return result;
    }
    void Close()
    {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

bool ContainsNoCase(const CString& text, LPCTSTR needle)
{
    CString lower = text;
    lower.MakeLower();
    CString wanted(needle);
    wanted.MakeLower();
    return lower.Find(wanted) >= 0;
}

// The icon points into this library, under its Windows name or this module's own.
bool IsLibraryIcon(const CString& icon)
{
    return ContainsNoCase(icon, "corvan.dll") || ContainsNoCase(icon, "libcorvan.so");
}

CString StripDot(LPCTSTR extension)
{
    // Both ".jpg" and "jpg" give "jpg"; null gives an empty string, which the callers reject.
    return CString(extension && *extension == '.' ? extension + 1 : extension ? extension : "");
}

CString OwnProgId(const CString& extension)
{
    return CString(kOwnProgIdPrefix) + extension;
}

CString ImageCommand(LPCTSTR programPath)
{
    // The quotes around the path and around %1 keep names with spaces in one argument.
    return CString("\"") + programPath + "\" /nologo /image:\"%1\"";
}

// The verbs of a ProgID's shell key as registration and removal read them.
struct ShellState {
    CString shellDefault;
    bool ownVerb = false;
    bool previous = false;
    CString previousCommand, previousText;
    bool open = false;
    CString openCommand, openText;
    bool openIsOwn = false;
};

void ReadShellState(HKEY shell, ShellState& state)
{
    RegQueryString(shell, nullptr, state.shellDefault);
    CString command;
    // A verb counts as present only if its command can be read; a bare verb key without one is
    // treated as absent.
    state.ownVerb = RegReadString(shell, CString(kOwnVerb) + "\\command", nullptr, command) == 0;
    state.previous
        = ReadShellVerb(shell, kPreviousVerb, state.previousCommand, state.previousText) == 0;
    state.open = ReadShellVerb(shell, "open", state.openCommand, state.openText) == 0;
    // The program is recognised by its file name anywhere in the command, in any case, so an entry
    // from another folder counts as its own too.
    state.openIsOwn = state.open && ContainsNoCase(state.openCommand, "corva.exe");
}

// The moved-aside verb back as "open", with the icon and shell default it took with it.
void RestorePreviousVerb(HKEY progId, HKEY shell)
{
    // The parked icon and shell default are read and removed before the move, since they would
    // otherwise travel along and end up as stray values under "open". The caller must have made
    // sure that "open" is absent or was deleted.
    CString icon;
    RegReadString(shell, kPreviousVerb, "DefaultIcon.Prev", icon);
    if (!icon.IsEmpty()) {
        RegRemoveValue(shell, kPreviousVerb, "DefaultIcon.Prev");
        RegWriteString(progId, "DefaultIcon", nullptr, icon);
    }
    CString value;
    RegReadString(shell, kPreviousVerb, "ShellValue.Prev", value);
    if (!value.IsEmpty()) {
        RegRemoveValue(shell, kPreviousVerb, "ShellValue.Prev");
        RegSetString(shell, nullptr, value);
    } else {
        // No default was parked, so the shell key's own default is cleared; a leftover name there
        // could point to a verb other than the restored one.
        RegRemoveValue(shell, nullptr, nullptr);
    }
    RegMoveKeyTree(shell, kPreviousVerb, shell, "open");
}

// The program's path for the desktop: the host in the programs folder of the library's
// layout (beside the library when built, bin/ when installed).
std::string DesktopProgram(const CString& libraryPath)
{
    const std::string folder(static_cast<LPCTSTR>(libraryPath));
    const size_t slash = folder.find_last_of('/');
    // Without a slash, npos + 1 is 0 and the result is plain "corva"; for a library directly in
    // the root it is "/corva". Other paths go through the install layout, which knows the programs
    // folder.
    if (slash == std::string::npos || slash == 0)
        return folder.substr(0, slash + 1) + "corva";
    return glimmora::InstallLayoutOfFolder(folder.substr(0, slash)).programs + "/corva";
}

struct DesktopChoice {
    CString extension;
    DWORD kind;
    DWORD action;
};

// The desktop form of the registered extensions and of album files.
void InstallDesktopForm(const std::vector<DesktopChoice>& registered, const CString& libraryPath)
{
    using glimmora::shell::DesktopAssociations;
    using glimmora::shell::DesktopMimeType;
    const std::string program = DesktopProgram(libraryPath);
    const std::string desktopId = std::string(kDesktopApplicationId) + ".desktop";
    DesktopAssociations images;
    images.id = kDesktopApplicationId;
    images.name = "Glimmora";
    images.command = { program, "/nologo", "/image:%f" };
    for (const DesktopChoice& choice : registered) {
        const std::string extension(static_cast<LPCTSTR>(choice.extension));
        std::string type = glimmora::shell::ContentTypeOfExtension(extension);
        if (type.empty()) {
            // A type the system does not know becomes one of the program's own.
            type = std::string(choice.kind == 2 ? "video/x-glimmora-" : "image/x-glimmora-")
                + extension;
            CString comment = choice.extension;
            comment.MakeUpper();
            comment += choice.kind == 2 ? " Movie" : " Image";
            // Added before the check for duplicates, as each extension unknown to the system
            // yields a type name of its own.
            images.ownTypes.push_back(
                { type, static_cast<LPCTSTR>(comment), { "*." + extension } });
        }
        // Several extensions can share one content type. The first one met decides whether the
        // program becomes its default; later ones are skipped.
        if (std::find(images.types.begin(), images.types.end(), type) != images.types.end())
            continue;
        images.types.push_back(type);
        const std::vector<std::string> current = glimmora::shell::DefaultApplicationsOf(type);
        // The type is free if it has no default application or if the program already leads the
        // list, so registering again does not give up a place it holds.
        const bool free = current.empty() || current.front() == desktopId;
        // Action 1 claims the type in any case, action 0 only a free one, and action 2 merely
        // lists the program among those able to open it. The msp type is never claimed, as in
        // RegisterExtension.
        if (choice.extension.CompareNoCase("msp") != 0
            && (choice.action == 1 || (choice.action == 0 && free)))
            images.defaults.push_back(type);
    }
    glimmora::shell::InstallDesktopAssociations(images);

    DesktopAssociations albums;
    albums.id = kAlbumDesktopId;
    albums.name = "Glimmora Album";
    albums.command = { program, "/nologo", "/album:%f" };
    albums.ownTypes = { DesktopMimeType { kAlbumMimeType, "Glimmora Album", { "*.kda" } } };
    albums.types = { kAlbumMimeType };
    albums.defaults = { kAlbumMimeType };
    glimmora::shell::InstallDesktopAssociations(albums);
}

void RemoveDesktopForm()
{
    glimmora::shell::RemoveDesktopAssociations(kDesktopApplicationId);
    glimmora::shell::RemoveDesktopAssociations(kAlbumDesktopId);
}

} // namespace

LONG ReadShellVerb(HKEY shellKey, LPCTSTR verb, CString& command, CString& text)
{
    command.Empty();
    text.Empty();
    if (!shellKey)
        return ERROR_INVALID_HANDLE;
    if (!verb || !*verb)
        return ERROR_INVALID_PARAMETER;
    // The command decides the result; the display text is optional, and a missing one is no error.
    const LONG result = RegReadString(shellKey, CString(verb) + "\\command", nullptr, command);
    if (result == 0)
        RegReadString(shellKey, verb, nullptr, text);
    return result;
}

void RemoveLegacyExtensionVerbs(HKEY extensionKey)
{
    CString command;
    // These verbs sit directly under the extension key, without a ProgID. The open command is
    // tried first and the program's own verb only if that cannot be read, so command holds the
    // first one found.
    if (RegReadString(extensionKey, "shell\\open\\command", nullptr, command) != 0
        && RegReadString(
               extensionKey, CString("shell\\") + kOwnVerb + "\\command", nullptr, command)
            != 0)
        return;
    if (ContainsNoCase(command, "corva.exe"))
        RegDeleteKeyTree(extensionKey, "shell");
}

LONG RegisterExtension(LPCTSTR extensionText, DWORD action, const FileTypeSettings* settings,
    LPCTSTR programPath, LPCTSTR libraryPath)
{
    const CString extension = StripDot(extensionText);
    if (extension.IsEmpty() || !programPath || !*programPath || !libraryPath || !*libraryPath)
        return ERROR_INVALID_PARAMETER;
    const CString ownProgId = OwnProgId(extension);
    bool own = true;
    CString progId;
    {
        // The inner block closes the extension key before work on the ProgID starts; only progId
        // and own are carried out of it.
        Key key;
        bool existed = false;
        if (const LONG result = key.Create(HKEY_CLASSES_ROOT, "." + extension, &existed))
            return result;
        if (existed) {
            RegQueryString(key.Get(), nullptr, progId);
            if (progId.IsEmpty()) {
                RemoveLegacyExtensionVerbs(key.Get());
            } else if (progId.CompareNoCase(ownProgId) != 0) {
                RegDeleteKeyTree(HKEY_CLASSES_ROOT, ownProgId); // left over from before
                // The extension belongs to another program's ProgID. That ProgID is kept and the
                // verbs are added to it, and own remembers the difference for the verb's text
                // further down.
                own = false;
            }
        }
        if (progId.IsEmpty()) {
            // Reached for a new extension key as well as for an existing one with no ProgID.
            progId = ownProgId;
            RegSetString(key.Get(), nullptr, progId);
        }
    }

    Key progKey;
    bool progExisted = false;
    if (const LONG result = progKey.Create(HKEY_CLASSES_ROOT, progId, &progExisted))
        return result;
    CString description;
    if (progExisted)
        RegQueryString(progKey.Get(), nullptr, description);
    // A description that is already there is kept. Otherwise the saved one is used, or one built
    // from the extension: "jpg" becomes "JPG Image", and kind 2 gives "Movie".
    if (description.IsEmpty()) {
        if (settings && !settings->description.IsEmpty()) {
            description = settings->description;
        } else {
            description = extension;
            description.MakeUpper();
            description += settings && settings->kind == 2 ? " Movie" : " Image";
        }
        RegSetString(progKey.Get(), nullptr, description);
    }
    CString icon;
    RegReadString(progKey.Get(), "DefaultIcon", nullptr, icon);
    // Only an icon pointing into the library is replaced; one set by another program stays.
    if ((extension.CompareNoCase("ico") == 0 || extension.CompareNoCase("cur") == 0)
        && IsLibraryIcon(icon)) {
        icon = "%1"; // icon files show themselves
        RegWriteString(progKey.Get(), "DefaultIcon", nullptr, icon);
    }

    Key shell;
    bool shellExisted = false;
    if (const LONG result = shell.Create(progKey.Get(), "shell", &shellExisted))
        return result;
    ShellState state;
    // With a new shell key the state keeps its defaults, which read as no verbs at all.
    if (shellExisted)
        ReadShellState(shell.Get(), state);
    bool makeDefault = false, restore = false;
    // An open verb that exists and does not start this program; it alone is worth parking.
    const bool foreignOpen = state.open && !state.openIsOwn;
    switch (action) {
    case 0:
        // Action 0 takes the open verb if no other program has it and the own secondary verb is
        // not there already. If that verb exists, an earlier registration chose the secondary
        // role, and it is kept.
        makeDefault = !foreignOpen && !state.ownVerb;
        restore = !makeDefault;
        break;
    case 1:
        makeDefault = true;
        break;
    case 2:
        restore = true;
        break;
    // Any other action neither takes over nor restores; the program's secondary verb is still
    // written below.
    default:
        break;
    }
    if (extension.CompareNoCase("msp") == 0) {
        // Only ever a secondary verb, with the icon left alone.
        makeDefault = restore = false;
        // Set so that the icon is not written at the end. With restore off, nothing is actually
        // moved back because of it.
        state.previous = true;
        state.openIsOwn = false;
    }
    // True if "open" is missing or the program's own, so it can be removed or replaced without
    // touching another program's entry.
    const bool openMine = !state.open || state.openIsOwn;
    const CString verb = makeDefault ? CString("open") : CString(kOwnVerb);

    // As the default handler the program would otherwise appear twice in the menu, once as "open"
    // and once under its own verb.
    if (makeDefault && state.ownVerb)
        RegDeleteKeyTree(shell.Get(), kOwnVerb);
    // Clears the program's "open" and its icon before the parked verb is put back further down.
    // The order matters: the restore writes the old icon, which a later deletion would remove
    // again. An icon of "%1" is spared.
    if (restore && openMine) {
        RegDeleteKeyTree(shell.Get(), "open");
        if (icon != "%1")
            RegDeleteKeyTree(progKey.Get(), "DefaultIcon");
    }
    if (makeDefault) {
        // A shell default may name some other verb, which would then win over "open".
        if (!state.shellDefault.IsEmpty())
            RegRemoveValue(shell.Get(), nullptr, nullptr);
        if (state.open && !state.openIsOwn) {
            // The move comes first, since it creates the key that the icon and shell default are
            // then stored in. It must also precede the writing of the new command, which would
            // otherwise overwrite the other program's.
            RegMoveKeyTree(shell.Get(), "open", shell.Get(), kPreviousVerb);
            if (!icon.IsEmpty())
                RegWriteString(shell.Get(), kPreviousVerb, "DefaultIcon.Prev", icon);
            if (!state.shellDefault.IsEmpty())
                RegWriteString(shell.Get(), kPreviousVerb, "ShellValue.Prev", state.shellDefault);
        }
    }
    // Needs the "open" key gone, which the deletion above has seen to. With another program's
    // "open" in place the parked verb stays where it is.
    if (restore && state.previous && openMine)
        RestorePreviousVerb(progKey.Get(), shell.Get());

    Key verbKey;
    if (const LONG result = verbKey.Create(shell.Get(), verb))
        return result;
    // Under the program's own ProgID the verb carries its menu text. Under another program's
    // ProgID any text is removed.
    if (own)
        RegSetString(verbKey.Get(), nullptr, kOwnVerb);
    else
        RegRemoveValue(verbKey.Get(), nullptr, nullptr);
    const LONG result
        = RegWriteString(verbKey.Get(), "command", nullptr, ImageCommand(programPath));
    // The library's icon goes in if the program is the default, or if no other program's verb,
    // active or parked, has a claim to the icon. After a restore, previous is still true, so the
    // icon just put back is not overwritten.
    if (result == 0 && (makeDefault || (!state.previous && openMine)) && icon != "%1")
        RegWriteString(progKey.Get(), "DefaultIcon", nullptr, CString(libraryPath) + ",0");
    return result;
}

LONG UnregisterExtension(LPCTSTR extensionText)
{
    const CString extension = StripDot(extensionText);
    if (extension.IsEmpty())
        return ERROR_INVALID_PARAMETER;
    const CString ownProgId = OwnProgId(extension);
    Key key;
    // Even without an extension key the program's ProgID may remain, so it is deleted before the
    // error is returned.
    if (const LONG result = key.Open(HKEY_CLASSES_ROOT, "." + extension)) {
        RegDeleteKeyTree(HKEY_CLASSES_ROOT, ownProgId);
        return result;
    }
    bool deleteOwn = false;
    bool progIdDeleted = false;
    CString progId;
    // No ProgID to walk through: the verbs directly under the extension are cleaned up, and the
    // program's own ProgID goes at the end.
    if (RegQueryString(key.Get(), nullptr, progId) != 0 || progId.IsEmpty()) {
        if (progId.IsEmpty())
            RemoveLegacyExtensionVerbs(key.Get());
        deleteOwn = true;
    } else {
        // The extension now points to another ProgID, so nothing here needs the program's own any
        // more.
        if (progId.CompareNoCase(ownProgId) != 0)
            deleteOwn = true;
        Key progKey;
        if (progKey.Open(HKEY_CLASSES_ROOT, progId) != 0) {
            deleteOwn = true;
        } else {
            Key shell;
            if (shell.Open(progKey.Get(), "shell") == 0) {
                ShellState state;
                ReadShellState(shell.Get(), state);
                // Worked out from the snapshot before any deletion, and still valid afterwards:
                // the only "open" deleted below is the program's own.
                const bool openMine = !state.open || state.openIsOwn;
                if (state.ownVerb)
                    RegDeleteKeyTree(shell.Get(), kOwnVerb);
                if (state.openIsOwn)
                    RegDeleteKeyTree(shell.Get(), "open");
                CString icon;
                RegReadString(progKey.Get(), "DefaultIcon", nullptr, icon);
                // Deleted before the restore, which may write the other program's icon to the same
                // place.
                if (openMine && IsLibraryIcon(icon))
                    RegDeleteKeyTree(progKey.Get(), "DefaultIcon");
                if (state.previous && openMine)
                    RestorePreviousVerb(progKey.Get(), shell.Get());
                // Checked after the restore, because a verb put back as "open" must keep the shell
                // key alive. The handle is closed before the key is deleted, as Windows removes a
                // deleted key only once its last handle is gone.
                const bool emptyShell = RegKeyHasNoSubkeys(shell.Get());
                shell.Close();
                if (emptyShell)
                    RegDeleteKeyTree(progKey.Get(), "shell");
            }
            // A ProgID with subkeys left, such as another program's verbs or icon, is kept, and
            // the extension goes on pointing to it.
            const bool emptyProgId = RegKeyHasNoSubkeys(progKey.Get());
            progKey.Close();
            if (emptyProgId) {
                RegDeleteKeyTree(HKEY_CLASSES_ROOT, progId);
                progIdDeleted = true;
            }
        }
    }
    // The extension would now name a ProgID that no longer exists. Its key is deleted when it has
    // no subkeys; otherwise only the ProgID name is blanked, so the other entries survive.
    if (progIdDeleted) {
        if (RegKeyHasNoSubkeys(key.Get())) {
            key.Close();
            RegDeleteKeyTree(HKEY_CLASSES_ROOT, "." + extension);
        } else {
            RegSetString(key.Get(), nullptr, "");
        }
    }
    if (deleteOwn)
        RegDeleteKeyTree(HKEY_CLASSES_ROOT, ownProgId);
    return 0;
}

LONG QueryExtensionAssociation(ExtensionAssociation* record, LPCTSTR extensionText)
{
    const CString extension = StripDot(extensionText);
    if (!record || extension.IsEmpty())
        return ERROR_INVALID_PARAMETER;
    *record = ExtensionAssociation {};
    Key key;
    // Read access is enough here, so the query also works for users who may not change the classes
    // root.
    if (const LONG result = key.Open(HKEY_CLASSES_ROOT, "." + extension, KEY_READ))
        return result;
    record->extensionKeyExists = 1;
    // From here on 0 is returned even when a later key is missing; the flags in the record tell
    // how far the chain from extension to ProgID to shell could be followed.
    if (RegQueryString(key.Get(), nullptr, record->progId) != 0)
        return 0;
    if (record->progId.IsEmpty()) {
        const bool own = RegReadString(key.Get(), CString("shell\\") + kOwnVerb + "\\command",
                             nullptr, record->ownVerbCommand)
            == 0;
        const bool open
            = RegReadString(key.Get(), "shell\\open\\command", nullptr, record->openCommand) == 0;
        // Without a ProgID, verbs can only sit directly under the extension; either of the two
        // marks the old form.
        record->legacyVerbs = own || open;
        return 0;
    }
    Key progKey;
    if (progKey.Open(HKEY_CLASSES_ROOT, record->progId, KEY_READ) != 0)
        return 0;
    record->progIdKeyExists = 1;
    Key shell;
    if (shell.Open(progKey.Get(), "shell", KEY_READ) == 0) {
        ShellState state;
        ReadShellState(shell.Get(), state);
        record->shellDefault = state.shellDefault;
        record->ownVerbExists = state.ownVerb;
        if (state.ownVerb)
            RegReadString(
                shell.Get(), CString(kOwnVerb) + "\\command", nullptr, record->ownVerbCommand);
        record->previousVerbExists = state.previous;
        record->previousCommand = state.previousCommand;
        record->previousText = state.previousText;
        record->openVerbExists = state.open;
        record->openCommand = state.openCommand;
        record->openText = state.openText;
        // Stricter than the test used for registration: the command must also contain the /image:
        // switch.
        record->openIsOwn = state.open && ContainsNoCase(state.openCommand, "corva.exe")
            && ContainsNoCase(state.openCommand, "/image:");
    }
    RegReadString(progKey.Get(), "DefaultIcon", nullptr, record->defaultIcon);
    return 0;
}

LONG RegisterAlbumFileType(LPCTSTR programPath, LPCTSTR libraryPath)
{
    if (!programPath || !*programPath || !libraryPath || !*libraryPath)
        return ERROR_INVALID_PARAMETER;
    {
        Key key;
        bool existed = false;
        if (const LONG result = key.Create(HKEY_CLASSES_ROOT, ".kda", &existed))
            return result;
        CString value;
        if (existed)
            RegQueryString(key.Get(), nullptr, value);
        if (!value.IsEmpty() && value != kAlbumProgId)
            RegDeleteKeyTree(HKEY_CLASSES_ROOT, value);
        if (value != kAlbumProgId)
            RegSetString(key.Get(), nullptr, kAlbumProgId);
    }
    Key album;
    if (const LONG result = album.Create(HKEY_CLASSES_ROOT, kAlbumProgId))
        return result;
    RegSetString(album.Get(), nullptr, "Glimmora Album");
    // A failure here returns before the icon is written, while the extension and the description
    // set above stay.
    if (const LONG result = RegWriteString(album.Get(), "shell\\open\\command", nullptr,
            CString("\"") + programPath + "\" /nologo /album:\"%1\""))
        return result;
    return RegWriteString(album.Get(), "DefaultIcon", nullptr, CString(libraryPath) + ",6");
}

LONG UnregisterAlbumFileType()
{
    // A key already missing counts as success, so removing twice is no error. Any other failure
    // stops before the ProgID is touched.
    if (const LONG result = RegDeleteKeyTree(HKEY_CLASSES_ROOT, ".kda");
        result != 0 && result != ERROR_FILE_NOT_FOUND)
        return result;
    const LONG result = RegDeleteKeyTree(HKEY_CLASSES_ROOT, kAlbumProgId);
    return result == ERROR_FILE_NOT_FOUND ? 0 : result;
}

LONG RegisterFolderVerbs(LPCTSTR programPath)
{
    if (!programPath || !*programPath)
        return ERROR_INVALID_PARAMETER;
    // Drives and folders share one command, with the folder's path passed in place of %1.
    const CString command = CString("\"") + programPath + "\" /nologo /explorer:\"%1\"";
    for (LPCTSTR root : { "Drive", "Directory" }) {
        const CString subkey = CString(root) + "\\shell\\" + kBrowseVerb + "\\command";
        if (const LONG result = RegWriteString(HKEY_CLASSES_ROOT, subkey, nullptr, command))
            return result;
    }
    return 0;
}

LONG UnregisterFolderVerbs()
{
    for (LPCTSTR root : { "Drive", "Directory" }) {
        const LONG result
            = RegDeleteKeyTree(HKEY_CLASSES_ROOT, CString(root) + "\\shell\\" + kBrowseVerb);
        // A verb that is not there is no failure; the loop moves on to the other root.
        if (result != 0 && result != ERROR_FILE_NOT_FOUND)
            return result;
    }
    return 0;
}

void GetMainProgramPath(LPCTSTR libraryPath, CString& path)
{
    CString folder(libraryPath ? libraryPath : "");
    // Takes the later of the two separators, as a path may mix them: "C:\App/Corvan.dll" gives
    // "C:\App/Corva.exe". Without any separator the result is just "Corva.exe".
    const int slash = std::max(folder.ReverseFind('/'), folder.ReverseFind('\\'));
    path = (slash >= 0 ? folder.Left(slash + 1) : CString()) + "Corva.exe";
    // Installed, the programs are not beside the library but in bin/ of its prefix.
    if (slash > 0) {
        const glimmora::InstallLayout layout
            = glimmora::InstallLayoutOfFolder(static_cast<LPCTSTR>(folder.Left(slash)));
        if (layout.installed)
            path = CString(layout.programs.c_str()) + "/Corva.exe";
    }
}

LONG ReadFileTypeSettings(HKEY key, FileTypeSettings& settings)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    // The single results are not passed on, so 0 only says that the key was valid, not that all
    // values were present.
    RegQueryDword(key, "RegisterAction", &settings.registerAction);
    RegQueryDword(key, "Kind", &settings.kind);
    RegQueryDword(key, "Disabled", &settings.disabled);
    RegQueryString(key, "Type", settings.type);
    RegQueryString(key, "Description", settings.description);
    return 0;
}

LONG WriteFileTypeSettings(HKEY key, const FileTypeSettings& settings)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    // Stops at the first failure and returns its code; values written before it stay.
    LONG result = RegSetDword(key, "RegisterAction", settings.registerAction);
    if (!result)
        result = RegSetDword(key, "Kind", settings.kind);
    if (!result)
        result = RegSetDword(key, "Disabled", settings.disabled);
    if (!result)
        result = RegSetString(key, "Type", settings.type);
    if (!result)
        result = RegSetString(key, "Description", settings.description);
    return result;
}

int LoadFileTypeSettings(HKEY root, LPCTSTR name, FileTypeSettings& settings)
{
    Key key;
    // A missing name or key returns 0 and leaves settings as the caller set them up.
    if (!name || key.Open(root, name, KEY_READ) != 0)
        return 0;
    ReadFileTypeSettings(key.Get(), settings);
    return 1;
}

int SaveFileTypeSettings(HKEY root, LPCTSTR name, const FileTypeSettings& settings)
{
    Key key;
    if (!name || key.Create(root, name) != 0)
        return 0;
    WriteFileTypeSettings(key.Get(), settings);
    return 1;
}

extern "C" int kdxRegisterFileTypes(int mode, LPCTSTR folder)
{
    try {
        DWORD registered = 0;
        // If the value cannot be read, registered keeps its 0 and counts as not registered.
        RegReadDword(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, "Registered", &registered);
        // Mode 1 works only once; mode 0 removes everything, and other modes register again
        // regardless of the mark.
        if (mode == 1 && registered == 1)
            return 0;
        CString libraryPath, programPath;
        if (mode != 0) {
            if (folder && *folder) {
                CString base(folder);
                if (base.Right(1) != "/" && base.Right(1) != "\\")
                    base += "/";
                // The folder given by the caller stands in for the library's real place, and the
                // program's path is derived from it.
                libraryPath = base + "Corvan.dll";
                GetMainProgramPath(libraryPath, programPath);
            } else {
                char module[MAX_PATH] = {};
                // Asks for the module that contains this very function, since the process's main
                // module would be the host program and not the library.
                GetModuleFileName(glimmora::GetModuleOfAddress(
                                      reinterpret_cast<const void*>(&kdxRegisterFileTypes)),
                    module, MAX_PATH);
                libraryPath = module;
                GetMainProgramPath(libraryPath, programPath);
            }
        }
        std::map<CString, FileTypeSettings> saved;
        ReadFileTypeSettingsMap(saved, nullptr);
        std::vector<DesktopChoice> desktop;
        // Handles one extension. Without saved settings the action is 0, which takes the type only
        // if no other program has it.
        auto apply = [&](const CString& extension, const FileTypeSettings* settings, DWORD kind) {
            const DWORD action = settings ? settings->registerAction : 0;
            // Disabled types and action 3 are unregistered even while the others are being
            // registered, so switching a type off takes effect on the next run. They also stay out
            // of the desktop list.
            if (mode == 0 || (settings && (settings->disabled || action == 3))) {
                UnregisterExtension(extension);
                return;
            }
            // Carries the table's kind for an extension without settings, so that its description
            // says "Movie" or "Image" correctly.
            FileTypeSettings fallback;
            fallback.kind = kind;
            RegisterExtension(
                extension, action, settings ? settings : &fallback, programPath, libraryPath);
            desktop.push_back({ extension, settings ? settings->kind : kind, action });
        };
        for (const ExtensionEntry& entry : GetExtensionTable()) {
            CString extension(entry.extension);
            extension.MakeLower();
            // The search uses the lower-case form. The entry is erased only after apply has used
            // it, as the pointer passed leads into the map.
            const auto found = saved.find(extension);
            apply(extension, found != saved.end() ? &found->second : nullptr, entry.kind);
            if (found != saved.end())
                saved.erase(found);
        }
        // What is left are the types the user added.
        for (const auto& [extension, settings] : saved) {
            // Names of 16 characters or more are skipped, both when registering and when removing.
            if (extension.GetLength() >= 16)
                continue;
            apply(extension, &settings, settings.kind);
        }
        if (mode != 0) {
            RegisterFolderVerbs(programPath);
            RegisterAlbumFileType(programPath, libraryPath);
            // Runs after the loop because it needs the complete list of registered extensions.
            InstallDesktopForm(desktop, libraryPath);
        } else {
            UnregisterFolderVerbs();
            UnregisterAlbumFileType();
            RemoveDesktopForm();
        }
        // Written after the associations: if an exception ends the run earlier, the old mark
        // stays, and mode 1 tries again if it was not yet 1.
        RegWriteDword(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, "Registered", mode != 0 ? 1 : 0);
        // Tells the shell that associations have changed, so that it refreshes icons and verbs.
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    } catch (...) {
        // Nothing leaves the export; the associations written so far stay.
    }
    return 0;
}
