// imagefile/file_types_dialogs.cpp
//
// The file types list and the add or edit dialog, the file-type set they edit, and the step
// that writes the set back into the registry once the list ends with OK.
#include "imagefile/file_types_dialogs.h"

#include "core/frame/master_frame.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "imagefile/shell/file_associations.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/file_types_dialogs.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Descriptions of the types the operating system owns; a default association is never taken
// from them.
constexpr SystemFileType kSystemFileTypes[] = {
    { "386", "Windows virtual device driver" },
    { "3GR", "Screen grabber for MS-DOS applications" },
    { "3IN", "Setup information" },
    { "ACM", "Audio compression manager driver" },
    { "ADF", "Administrator configuration file" },
    { "ASP", "Active server page" },
    { "BAT", "MS-DOS batch file" },
    { "BFC", "Briefcase" },
    { "CHM", "Compiled HTML help file" },
    { "CLASS", "Java class file" },
    { "CNT", "Help contents file" },
    { "COM", "MS-DOS application" },
    { "CPI", "Code page information" },
    { "CPL", "Control panel extension" },
    { "DLL", "Application extension" },
    { "DOC", "Document" },
    { "DOS", "MS-DOS file" },
    { "DRV", "Device driver" },
    { "EXE", "Application" },
    { "FND", "Saved search" },
    { "FON", "Font file" },
    { "FOT", "TrueType font resource" },
    { "GR3", "Screen grabber for MS-DOS applications" },
    { "GRP", "Program group" },
    { "HLP", "Help file" },
    { "HT", "HyperTerminal file" },
    { "HTM", "HTML document" },
    { "HTML", "HTML document" },
    { "ICM", "Image colour management profile" },
    { "IDF", "MIDI instrument definition" },
    { "INF", "Setup information" },
    { "INI", "Configuration settings" },
    { "KBD", "Keyboard layout" },
    { "LGO", "Logo file" },
    { "LIB", "Library" },
    { "LNK", "Shortcut" },
    { "MCI", "Media control interface file" },
    { "MDB", "Database" },
    { "MIF", "Management information format" },
    { "MMF", "Mail message file" },
    { "MPD", "Mini-port driver" },
    { "MSG", "Mail message" },
    { "MSN", "Network shortcut" },
    { "NLS", "National language support file" },
    { "OCX", "ActiveX control" },
    { "PAB", "Personal address book" },
    { "PDR", "Port driver" },
    { "PF", "Prefetch file" },
    { "KDA", "Glimmora album" },
    { "PIF", "Shortcut to MS-DOS program" },
    { "PPD", "PostScript printer description" },
    { "PST", "Personal folders" },
    { "PWL", "Password list" },
    { "QIC", "Backup file" },
    { "REC", "Recorder macro" },
    { "REG", "Registration entries" },
    { "RTF", "Rich text document" },
    { "SCR", "Screen saver" },
    { "SET", "File set" },
    { "SHB", "Shortcut into a document" },
    { "SHS", "Scrap object" },
    { "SPD", "PostScript printer description" },
    { "SWP", "Swap file" },
    { "SYM", "Symbol file" },
    { "SYS", "System file" },
    { "TRN", "Translation file" },
    { "TSP", "Telephony service provider" },
    { "TTF", "TrueType font file" },
    { "TXT", "Text document" },
    { "VBX", "Visual control" },
    { "VER", "Version file" },
    { "VXD", "Virtual device driver" },
    { "WPC", "Word processor converter" },
    { "WRI", "Write document" },
    { "XLS", "Spreadsheet" },
};

// The group of AVI movies: the only predefined group whose entries may change "Treat as".
constexpr DWORD kAviGroup = 31;
// Longest extension or type name the edit dialog lets in, in characters. BuildFileTypeSet skips
// saved extensions of 16 or more, so the two limits must move together: a longer name typed here
// would be saved and then ignored at the next load.
constexpr int kExtensionLimit = 15;

// Gives the form used to look entries up in the set, so that "JPG" and "jpg" meet in one entry.
// The text itself is left as it was typed.
CString Lowered(const CString& text)
{
    CString copy(text);
    copy.MakeLower();
    return copy;
}

CString Uppered(const CString& text)
{
    CString copy(text);
    copy.MakeUpper();
    return copy;
}

// Fills a pattern that must hold exactly two %s, in the order of the arguments. The LPCTSTR
// parameters turn a CString into a plain pointer before it reaches the variable arguments of
// CString::Format, where no conversion would take place.
CString Format(LPCTSTR pattern, LPCTSTR first, LPCTSTR second)
{
    CString text;
    text.Format(pattern, first, second);
    return text;
}

// The list view keeps a check box as a state image index in bits 12 to 15: image 1 is empty
// (0x1000), image 2 is ticked (0x2000). The mask limits the change to those bits, so selection and
// focus stay. The change makes the list send LVN_ITEMCHANGED, which OnNotify takes for a click
// unless m_filling is set.
void SetCheck(HWND list, int row, BOOL checked)
{
    LVITEM item {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

BOOL GetCheck(HWND list, int row)
{
    const UINT state = static_cast<UINT>(
        SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
    // The reverse of SetCheck: 0x2000 >> 12 is 2, ticked; 0x1000 gives 1, and a row without a
    // state image gives 0, both read as not ticked.
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void SetCellText(HWND list, int row, int column, LPCTSTR text)
{
    LVITEM item {};
    item.iSubItem = column;
    // The structure wants a writable pointer because it also serves for reading text back; setting
    // a text only reads from it.
    item.pszText = const_cast<LPSTR>(text);
    SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void InsertColumn(HWND list, int column, LPCTSTR title, int width)
{
    LVCOLUMN info {};
    info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    info.cx = width;
    info.pszText = const_cast<LPSTR>(title);
    info.iSubItem = column;
    SendMessage(
        list, LVM_INSERTCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
}

// Whether the program holds the extension now, and whether as its default application.
void ReadAssociation(const CString& extension, FileTypeEntry& entry)
{
    ExtensionAssociation association;
    QueryExtensionAssociation(&association, extension);
    // Opening by default counts as associated even without an own verb. This sets up the rule the
    // dialogs keep: openByDefault is set only together with associated.
    entry.associated = association.ownVerbExists || association.openIsOwn;
    entry.openByDefault = association.openIsOwn;
}

} // namespace

// Compares without regard to case, since the table is in capitals while users type either. The
// result points into the static table and must not be freed; null means a null argument or an
// extension that is not in the table.
const SystemFileType* FindSystemFileType(LPCTSTR extension)
{
    if (!extension)
        return nullptr;
    for (const SystemFileType& row : kSystemFileTypes)
        if (strcasecmp(row.extension, extension) == 0)
            return &row;
    return nullptr;
}

// Builds the set from two sources: the program's own extension table, overlaid with the saved
// settings, then the saved extensions the table doesn't hold. The association flags come from the
// present registration through ReadAssociation, not from the saved settings. Earlier entries are
// destroyed first, so no pointer to them may be kept across a call.
void BuildFileTypeSet(FileTypeSet& set)
{
    std::map<CString, FileTypeSettings> saved;
    DWORD scanAll = 0;
    ReadFileTypeSettingsMap(saved, &scanAll);
    set.entries.clear();
    set.scanAllExtensions = scanAll;

    for (const ExtensionEntry& row : GetExtensionTable()) {
        const CString extension = Lowered(row.extension);
        auto entry = std::make_unique<FileTypeEntry>();
        ReadAssociation(extension, *entry);
        // Marks a row of the built-in table. Such an entry can't be removed in the list, and the
        // edit dialog locks its type and description.
        entry->predefined = 1;
        entry->extension = extension;
        entry->kind = row.kind;
        entry->type = row.typeName;
        entry->description = row.group ? row.group->longName : "";
        // A row without a group gets the largest DWORD as its group, which cannot equal kAviGroup,
        // so its "Treat as" stays locked in the edit dialog.
        entry->group = row.group ? row.group->id : static_cast<DWORD>(-1);
        const auto found = saved.find(extension);
        if (found != saved.end()) {
            // Kind and the disabled flag are taken from the saved settings whatever they hold, but
            // an empty saved type or description doesn't wipe out the built-in text.
            entry->kind = found->second.kind;
            entry->disabled = found->second.disabled != 0;
            if (!found->second.type.IsEmpty())
                entry->type = found->second.type;
            if (!found->second.description.IsEmpty())
                entry->description = found->second.description;
            // Taking the used record out leaves only the extensions unknown to the table for the
            // second loop. Without this, that loop would replace the predefined entry with one
            // that is not marked as predefined.
            saved.erase(found);
        }
        set.entries[extension] = std::move(entry);
    }
    // What is left was added by the user. The empty name is skipped, and so is one of 16 or more
    // characters, which is beyond what the edit dialog accepts. The predefined mark is not set
    // here, so these entries can be removed.
    for (const auto& [extension, settings] : saved) {
        if (extension.IsEmpty() || extension.GetLength() >= 16)
            continue;
        auto entry = std::make_unique<FileTypeEntry>();
        ReadAssociation(extension, *entry);
        entry->extension = extension;
        entry->kind = settings.kind;
        entry->disabled = settings.disabled != 0;
        entry->type = settings.type;
        entry->description = settings.description;
        set.entries[extension] = std::move(entry);
    }
}

// Carries the edited set into the registry and the desktop's default list. Changed entries are
// registered or unregistered and saved; extensions listed in "before" but no longer in the set are
// unregistered and their keys deleted. The desktop is told once at the end, after both loops have
// gathered their content types.
void ApplyFileTypeSet(
    const FileTypeSet& set, const std::vector<CString>& before, LPCTSTR libraryPath)
{
    HKEY key = nullptr;
    // Opens the key or creates it on first use. If that fails, the function ends before anything
    // has been registered or released, so no association changes without its saved settings.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
            nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    CString programPath;
    GetMainProgramPath(libraryPath, programPath);
    // The desktop opens files by the person's own default list, not by our registry: a type
    // the program is asked to open by default is put there too, and taken out of it again.
    std::vector<std::string> desktopDefaults, desktopReleased;
    const auto desktopChoice = [&](const CString& extension, bool openByDefault) {
        const std::string type
            = glimmora::shell::ContentTypeOfExtension(static_cast<LPCTSTR>(extension));
        // An extension with no known content type can't be expressed in the desktop's list and is
        // passed over; its registration goes on all the same.
        if (!type.empty())
            (openByDefault ? desktopDefaults : desktopReleased).push_back(type);
    };
    for (const auto& [extension, entry] : set.entries) {
        // Untouched entries are left alone, so an association that another program has taken over
        // in the meantime isn't claimed back merely by pressing OK.
        if (!entry->changed)
            continue;
        // Only an enabled, associated entry that opens by default claims its content type. Every
        // other changed entry offers the type for release, which the check after the loops may
        // still take back.
        desktopChoice(extension, !entry->disabled && entry->associated && entry->openByDefault);
        FileTypeSettings settings;
        settings.kind = entry->kind;
        settings.disabled = entry->disabled;
        settings.type = entry->type;
        settings.description = entry->description;
        // Disabled wins over the other flags: the extension is unregistered even if it is still
        // marked as associated. The action saved with the settings is 0 for disabled, 1 for the
        // default application, 2 for associated only and 3 for not associated.
        if (entry->disabled) {
            UnregisterExtension(extension);
            settings.registerAction = 0;
        } else if (entry->associated || entry->openByDefault) {
            settings.registerAction = entry->openByDefault ? 1 : 2;
            RegisterExtension(
                extension, settings.registerAction, &settings, programPath, libraryPath);
        } else {
            UnregisterExtension(extension);
            settings.registerAction = 3;
        }
        // Saved last, so that the record holds the registerAction chosen just above.
        SaveFileTypeSettings(key, extension, settings);
    }
    // Removal leaves no entry behind to carry a changed flag, so removed extensions are found by
    // comparing with the list taken before editing. One that was removed and then added again is
    // in the set and has already been handled by the first loop.
    for (const CString& extension : before) {
        if (set.entries.count(extension))
            continue;
        desktopChoice(extension, false);
        UnregisterExtension(extension);
        RegDeleteKeyTree(key, extension);
    }
    RegWriteDword(key, nullptr, "ScanAllExtensions", set.scanAllExtensions);
    RegCloseKey(key);
    // Two extensions of one type (jpg, jpeg): the type stays the program's while either
    // is still opened by default.
    if (!desktopReleased.empty())
        for (const auto& [extension, entry] : set.entries)
            if (!entry->disabled && entry->associated && entry->openByDefault) {
                // Looks at all entries, not only the changed ones. For example, jpg stays the
                // default while jpeg is unticked: jpeg put image/jpeg on the release list, and
                // jpg, though unchanged, takes it off again.
                const std::string type
                    = glimmora::shell::ContentTypeOfExtension(static_cast<LPCTSTR>(extension));
                desktopReleased.erase(
                    std::remove(desktopReleased.begin(), desktopReleased.end(), type),
                    desktopReleased.end());
            }
    glimmora::shell::SetUserDefaultApplications(
        std::string(kDesktopApplicationId) + ".desktop", desktopDefaults, desktopReleased);
}

// Runs the whole edit: build the set, show the list, and write back only on OK. The dialogs work
// on the local set alone, so any other result drops it and leaves the registry as it was.
INT_PTR EditFileTypes(CWnd* parent)
{
    FileTypeSet set;
    BuildFileTypeSet(set);
    // The names must be noted before the dialog runs, since OnRemove erases entries from the set
    // and ApplyFileTypeSet can then find them only through this list.
    std::vector<CString> before;
    for (const auto& [extension, entry] : set.entries)
        before.push_back(extension);
    CFileTypesDlg dialog(parent, &set);
    const INT_PTR result = dialog.DoModal();
    if (result != IDOK)
        return result;
    const HCURSOR cursor = parent ? SetCursor(LoadCursor(nullptr, IDC_WAIT)) : nullptr;
    // Asks for the module that contains this very function, which is the right path for the
    // registration even when the code sits in a library and not in the main executable.
    char library[MAX_PATH] = {};
    GetModuleFileName(glimmora::GetModuleOfAddress(reinterpret_cast<const void*>(&EditFileTypes)),
        library, MAX_PATH);
    ApplyFileTypeSet(set, before, library);
    // Must follow the write, so that the table is rebuilt before the broadcast and the shell
    // notice announce the change.
    RebuildFileTypeTable();
    auto* record = new BroadcastRecord;
    // A posted record belongs to the broadcast from here on; only when posting fails does it
    // remain ours to delete.
    if (!PostBroadcast(kBroadcastFormatsChanged, parent ? parent->m_hWnd : nullptr, record))
        delete record;
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    if (parent)
        SetCursor(cursor);
    return result;
}

// --- The list ----------------------------------------------------------------------------------

CFileTypesDlg::CFileTypesDlg(CWnd* parent, FileTypeSet* set)
    : m_set(set)
{
    m_pParentWnd = parent;
}

// The bold font is made in OnInitDialog and stays null if the list's font couldn't be read or
// copied.
CFileTypesDlg::~CFileTypesDlg()
{
    if (m_boldFont)
        DeleteObject(m_boldFont);
}

INT_PTR CFileTypesDlg::DoModal()
{
    InitModalIndirect(FindFileTypesDialog(IDD_FILE_TYPES), m_pParentWnd);
    return CDialog::DoModal();
}

HWND CFileTypesDlg::List() const
{
    return ::GetDlgItem(m_hWnd, IDC_FILE_TYPES_LIST);
}

// A search from -1 starts at the first row. With nothing selected the answer is -1, which EntryOf
// turns into null, so callers need only test the entry.
int CFileTypesDlg::SelectedRow() const
{
    return static_cast<int>(
        ::SendMessage(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Each row carries a plain pointer to its entry as item data. The set owns the entry, so a row
// must be gone, or be given up, before its entry is destroyed.
FileTypeEntry* CFileTypesDlg::EntryOf(int row) const
{
    if (row < 0)
        return nullptr;
    LVITEM item {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!::SendMessage(List(), LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<FileTypeEntry*>(item.lParam);
}

// Asks for a place at the end, then goes on with the index the list returns, since a sorting list
// may put the row elsewhere. The entry must already be owned by something that outlives the row.
int CFileTypesDlg::InsertRow(FileTypeEntry* entry)
{
    LVITEM item {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(::SendMessage(List(), LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(entry->extension));
    item.lParam = reinterpret_cast<LPARAM>(entry);
    const int row = static_cast<int>(
        ::SendMessage(List(), LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    if (row >= 0)
        ShowRow(row, *entry);
    return row;
}

void CFileTypesDlg::ShowRow(int row, const FileTypeEntry& entry)
{
    HWND list = List();
    // Kind 2 alone means a movie; any other value is shown as an image.
    SetCellText(list, row, 1, entry.kind == 2 ? "Movie" : "Image");
    SetCellText(list, row, 2, entry.description);
    SetCheck(list, row, entry.associated);
    ::SendMessage(list, LVM_REDRAWITEMS, static_cast<WPARAM>(row), row);
}

BOOL CFileTypesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND list = List();
    // Inserting rows and setting their check boxes sends the same notifications as a click. The
    // flag makes OnNotify ignore them; without it, opening the dialog would mark entries as
    // changed, and OK would register them all anew.
    m_filling = TRUE;
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    RECT client {};
    ::GetClientRect(list, &client);
    // Leaves room for the vertical scroll bar so that the columns fit beside it. The last column
    // takes the rounding remainder: a width of 301 gives 100, 50 and 151.
    const int width = client.right - client.left - GetSystemMetrics(SM_CXVSCROLL);
    InsertColumn(list, 0, "Extension", width / 3);
    InsertColumn(list, 1, "Treat as", width / 6);
    InsertColumn(list, 2, "Description", width - width / 3 - width / 6);
    for (const auto& [extension, entry] : m_set->entries)
        InsertRow(entry.get());
    CheckDlgButton(IDC_FILE_TYPES_SCAN_ALL, m_set->scanAllExtensions ? BST_CHECKED : BST_UNCHECKED);
    m_filling = FALSE;

    // The bold font is a copy of the list's own font with only the weight changed, so that size
    // and face match. If this fails, m_boldFont stays null and OnCustomDraw draws default types in
    // the normal font.
    LOGFONT face {};
    if (HFONT font = reinterpret_cast<HFONT>(::SendMessage(list, WM_GETFONT, 0, 0));
        font && GetObject(font, sizeof(face), &face)) {
        face.lfWeight = FW_BOLD;
        m_boldFont = CreateFontIndirect(&face);
    }
    UpdateButtons();
    return TRUE;
}

// Editing needs a selected row; removing also needs an entry that is not predefined. Called
// whenever the selection or the rows may have changed.
void CFileTypesDlg::UpdateButtons()
{
    const FileTypeEntry* entry = EntryOf(SelectedRow());
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILE_TYPES_EDIT), entry != nullptr);
    ::EnableWindow(
        ::GetDlgItem(m_hWnd, IDC_FILE_TYPES_REMOVE), entry != nullptr && !entry->predefined);
}

void CFileTypesDlg::OnOK()
{
    // The check box is read only here, so leaving with Cancel doesn't touch the set.
    m_set->scanAllExtensions = IsDlgButtonChecked(IDC_FILE_TYPES_SCAN_ALL) == BST_CHECKED;
    CDialog::OnOK();
}

BOOL CFileTypesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_FILE_TYPES_ADD:
            OnAdd();
            return TRUE;
        case IDC_FILE_TYPES_EDIT:
            OnEdit();
            return TRUE;
        case IDC_FILE_TYPES_REMOVE:
            OnRemove();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CFileTypesDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom != IDC_FILE_TYPES_LIST)
        return CDialog::OnNotify(wParam, lParam, pResult);
    switch (header->code) {
    case LVN_ITEMCHANGED: {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (m_filling)
            break;
        // A row also reports selection and focus through this notification. The exclusive or keeps
        // only the bits that differ: ticking gives 0x1000 ^ 0x2000 = 0x3000, inside the state
        // image mask, while a mere selection gives 0 there and must not mark the entry as changed.
        if ((change->uChanged & LVIF_STATE)
            && ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK)) {
            if (FileTypeEntry* entry = EntryOf(change->iItem)) {
                entry->associated = GetCheck(List(), change->iItem) ? 1 : 0;
                // A type that is no longer associated can't be the default either. Ticking the box
                // again brings back the association but not the default, which has to be chosen in
                // the edit dialog.
                if (!entry->associated)
                    entry->openByDefault = 0;
                entry->changed = 1;
                ::SendMessage(
                    List(), LVM_REDRAWITEMS, static_cast<WPARAM>(change->iItem), change->iItem);
            }
        }
        // Reached for plain selection changes too, which is how the buttons follow the selected
        // row.
        UpdateButtons();
        break;
    }
    case NM_DBLCLK:
        OnEdit();
        break;
    case NM_CUSTOMDRAW:
        *pResult = OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        return TRUE;
    default:
        break;
    }
    *pResult = 0;
    return TRUE;
}

// Works in stages: the answer to the first stage asks for a call per row, and a row's answer asks
// for a call after painting only if its font was replaced. Disabled types are drawn grey and
// default types bold; a row can be both.
LRESULT CFileTypesDlg::OnCustomDraw(NMLVCUSTOMDRAW* draw)
{
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
        const auto* entry = reinterpret_cast<const FileTypeEntry*>(draw->nmcd.lItemlParam);
        if (!entry)
            return CDRF_DODEFAULT;
        LRESULT answer = CDRF_DODEFAULT;
        if (entry->disabled) {
            draw->clrText = GetSysColor(COLOR_GRAYTEXT);
            answer |= CDRF_NEWFONT;
        }
        if (entry->associated && entry->openByDefault && m_boldFont) {
            // The device context serves the following rows too, so the former font is kept and put
            // back once this row is painted. Without the post-paint request the bold font would
            // stay selected.
            m_savedFont = SelectObject(draw->nmcd.hdc, m_boldFont);
            answer |= CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT;
        }
        return answer;
    }
    case CDDS_ITEMPOSTPAINT:
        if (m_savedFont) {
            SelectObject(draw->nmcd.hdc, m_savedFont);
            m_savedFont = nullptr;
        }
        return CDRF_DODEFAULT;
    default:
        return CDRF_DODEFAULT;
    }
}

void CFileTypesDlg::OnAdd()
{
    auto entry = std::make_unique<FileTypeEntry>();
    CEditFileTypeDlg dialog(this, m_set, TRUE);
    if (dialog.DoModal() != IDOK)
        return;
    // CopyTo leaves the extension out, because it is fixed once an entry exists; a new entry must
    // take it here.
    entry->extension = dialog.m_extension;
    dialog.CopyTo(*entry);

    const CString key = Lowered(entry->extension);
    // A row still showing an entry stored under the same key goes with it.
    if (auto old = m_set->entries.find(key); old != m_set->entries.end()) {
        // Has to come before the new entry is stored: the assignment destroys the old one, and its
        // row would be left with a dangling pointer. The row is found by that pointer, not by its
        // text.
        LVFINDINFO find {};
        find.flags = LVFI_PARAM;
        find.lParam = reinterpret_cast<LPARAM>(old->second.get());
        const int row = static_cast<int>(::SendMessage(
            List(), LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
        if (row >= 0)
            ::SendMessage(List(), LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    }
    // The map takes over ownership in the next step and empties the unique_ptr, so the address
    // needed for the row is taken first.
    FileTypeEntry* shown = entry.get();
    m_set->entries[key] = std::move(entry);
    const int row = InsertRow(shown);
    if (row >= 0) {
        LVITEM select {};
        // The mask names only selection and focus, so the check box bits of the row are not
        // disturbed.
        select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        select.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessage(
            List(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&select));
        ::SendMessage(List(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    }
    UpdateButtons();
}

// Serves both the button and a double click. It works on the selected row, and does nothing when
// there is none, as after a double click on empty space.
void CFileTypesDlg::OnEdit()
{
    const int row = SelectedRow();
    FileTypeEntry* entry = EntryOf(row);
    if (!entry)
        return;
    CEditFileTypeDlg dialog(this, m_set, FALSE);
    // The dialog works on copies of the fields, so Cancel leaves the entry untouched. After OK the
    // entry is updated in place: its address and its key stay the same, and the row's pointer
    // remains good.
    dialog.m_extension = entry->extension;
    dialog.m_treatAs = entry->kind == 2 ? 1 : 0;
    dialog.m_description = entry->description;
    dialog.m_type = entry->type;
    dialog.m_associated = entry->associated;
    dialog.m_openByDefault = entry->openByDefault;
    dialog.m_disabled = entry->disabled;
    dialog.m_predefined = entry->predefined;
    dialog.m_group = entry->group;
    if (dialog.DoModal() != IDOK)
        return;
    dialog.CopyTo(*entry);
    m_filling = TRUE; // the check box set here is the entry's own value
    ShowRow(row, *entry);
    m_filling = FALSE;
}

void CFileTypesDlg::OnRemove()
{
    const int row = SelectedRow();
    const FileTypeEntry* entry = EntryOf(row);
    // The button is disabled for predefined entries, but the rule is checked here as well.
    // Dropping one would not last anyway, since BuildFileTypeSet creates it again from the
    // built-in table.
    if (!entry || entry->predefined)
        return;
    CString question;
    question.Format(
        "Do you really want to delete file type \"%s\"?", static_cast<LPCTSTR>(entry->extension));
    if (AppMessageBox(m_hWnd, question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // The order matters: the key is copied while the entry still exists, then the row that points
    // to the entry goes, and only then is the entry destroyed. The registry is not touched until
    // ApplyFileTypeSet finds the name missing.
    const CString key = Lowered(entry->extension);
    ::SendMessage(List(), LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    m_set->entries.erase(key);
    UpdateButtons();
}

// --- Adding or editing one extension -------------------------------------------------------

CEditFileTypeDlg::CEditFileTypeDlg(CWnd* parent, FileTypeSet* set, BOOL isNew)
    : m_set(set)
    , m_isNew(isNew)
{
    m_pParentWnd = parent;
}

// Writes the choices of a dialog closed with OK into an entry and marks it for ApplyFileTypeSet,
// even if nothing differs. The combo box index 1 becomes kind 2 and anything else kind 0.
// Extension, predefined mark and group are not written.
void CEditFileTypeDlg::CopyTo(FileTypeEntry& entry) const
{
    entry.kind = m_treatAs == 1 ? 2 : 0;
    entry.description = m_description;
    entry.type = m_type;
    entry.associated = m_associated ? 1 : 0;
    entry.openByDefault = m_openByDefault ? 1 : 0;
    entry.disabled = m_disabled ? 1 : 0;
    entry.changed = 1;
}

INT_PTR CEditFileTypeDlg::DoModal()
{
    InitModalIndirect(FindFileTypesDialog(IDD_EDIT_FILE_TYPE), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CEditFileTypeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND treatAs = ::GetDlgItem(m_hWnd, IDC_FILE_TYPE_TREAT_AS);
    ::SendMessage(treatAs, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Image"));
    ::SendMessage(treatAs, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Movie"));
    ::SendMessage(treatAs, CB_SETCURSEL, static_cast<WPARAM>(m_treatAs == 1 ? 1 : 0), 0);

    HWND extension = ::GetDlgItem(m_hWnd, IDC_FILE_TYPE_EXTENSION);
    HWND type = ::GetDlgItem(m_hWnd, IDC_FILE_TYPE_TYPE);
    ::SendMessage(extension, EM_LIMITTEXT, kExtensionLimit, 0);
    ::SendMessage(type, CB_LIMITTEXT, kExtensionLimit, 0);
    // One item per type name; where several entries share it, a predefined one speaks for it.
    std::map<CString, const FileTypeEntry*> types;
    // The lowered name is the key, so types differing only in case share one item. If a user's
    // entry comes first and a predefined one of the same type follows, the predefined one takes
    // its place; between two of equal standing the first stays.
    for (const auto& [key, entry] : m_set->entries) {
        if (entry->type.IsEmpty())
            continue;
        const FileTypeEntry*& slot = types[Lowered(entry->type)];
        if (!slot || (!slot->predefined && entry->predefined))
            slot = entry.get();
    }
    for (const auto& [name, entry] : types) {
        // The entry is attached at the index the combo box returns, which need not be the order of
        // adding if the box sorts. OnTypeChosen reads this pointer; it holds because the set
        // doesn't change while this modal dialog is open.
        const int item = static_cast<int>(::SendMessage(
            type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(entry->type))));
        ::SendMessage(
            type, CB_SETITEMDATA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(entry));
    }

    ::SetWindowText(extension, m_extension);
    ::SetWindowText(type, m_type);
    SetDlgItemText(IDC_FILE_TYPE_DESCRIPTION, m_description);
    CheckDlgButton(IDC_FILE_TYPE_ASSOCIATE, m_associated ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_FILE_TYPE_DEFAULT, m_openByDefault ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_FILE_TYPE_DISABLED, m_disabled ? BST_CHECKED : BST_UNCHECKED);

    if (m_isNew)
        SetWindowText("Add file type");
    else
        ::SendMessage(extension, EM_SETREADONLY, TRUE, 0);
    // Type and description of a built-in entry are fixed, and so is "Treat as", except in the AVI
    // group. Association, default and disabled remain open to the user.
    if (m_predefined) {
        ::EnableWindow(type, FALSE);
        SendDlgItemMessage(IDC_FILE_TYPE_DESCRIPTION, EM_SETREADONLY, TRUE, 0);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_FILE_TYPE_PREDEFINED), SW_SHOW);
        if (m_group != kAviGroup)
            ::EnableWindow(treatAs, FALSE);
    }
    ShowDefaultChoice();
    return TRUE;
}

// Keeps the two check boxes consistent: without an association the default mark is cleared and its
// box locked. Runs once at the start and after every click on the association box.
void CEditFileTypeDlg::ShowDefaultChoice()
{
    const BOOL associated = IsDlgButtonChecked(IDC_FILE_TYPE_ASSOCIATE) == BST_CHECKED;
    if (!associated)
        CheckDlgButton(IDC_FILE_TYPE_DEFAULT, BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILE_TYPE_DEFAULT), associated);
}

// Lets a chosen type fill in the rest of the form. A description already typed is kept, while
// "Treat as" always follows the type. Text typed into the box that matches no item gives a
// negative index and changes nothing.
void CEditFileTypeDlg::OnTypeChosen()
{
    HWND type = ::GetDlgItem(m_hWnd, IDC_FILE_TYPE_TYPE);
    const LRESULT item = ::SendMessage(type, CB_GETCURSEL, 0, 0);
    if (item < 0)
        return;
    const auto* entry = reinterpret_cast<const FileTypeEntry*>(
        ::SendMessage(type, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
    if (!entry)
        return;
    CString description;
    GetDlgItemText(IDC_FILE_TYPE_DESCRIPTION, description);
    if (description.IsEmpty())
        SetDlgItemText(IDC_FILE_TYPE_DESCRIPTION, entry->description);
    SendDlgItemMessage(
        IDC_FILE_TYPE_TREAT_AS, CB_SETCURSEL, static_cast<WPARAM>(entry->kind == 2 ? 1 : 0), 0);
}

BOOL CEditFileTypeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_FILE_TYPE_ASSOCIATE && HIWORD(wParam) == BN_CLICKED) {
        ShowDefaultChoice();
        return TRUE;
    }
    if (LOWORD(wParam) == IDC_FILE_TYPE_TYPE && HIWORD(wParam) == CBN_SELCHANGE) {
        OnTypeChosen();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Returns the reason for refusal, or an empty string when the input may be accepted. Besides
// checking, it stores the extension in m_extension, and for a new type shows the cleaned form in
// the field, so OnOK must call it before using that member.
CString CEditFileTypeDlg::Validate()
{
    GetDlgItemText(IDC_FILE_TYPE_EXTENSION, m_extension);
    // An edited entry has a read-only extension and skips everything below; the duplicate check
    // would otherwise find the entry itself and refuse it.
    if (!m_isNew)
        return CString();
    // The set holds extensions without the dot, so ".abc" becomes "abc". Trimming comes before the
    // empty test, so that a lone "." is refused as empty.
    m_extension.TrimLeft('.');
    m_extension.TrimRight();
    SetDlgItemText(IDC_FILE_TYPE_EXTENSION, m_extension);
    if (m_extension.IsEmpty())
        return "Extension is empty";
    if (auto found = m_set->entries.find(Lowered(m_extension)); found != m_set->entries.end())
        return Format("Extension %s is already registered (description: %s).", m_extension,
            found->second->description);
    if (const SystemFileType* system = FindSystemFileType(m_extension)) {
        // A system type may be added, just not as the default. The early return also skips the
        // symbol test, which is no loss: the name matched a table row, and those hold only letters
        // and digits.
        if (IsDlgButtonChecked(IDC_FILE_TYPE_DEFAULT) != BST_CHECKED)
            return CString();
        return Format("Cannot set default association for extension %s because it is one of "
                      "the system types (description: %s).",
            m_extension, system->description);
    }
    // These characters can't be part of an extension in a file name or pattern, and the backslash
    // would also split the name into two levels when it is used as a registry key.
    for (const char symbol : { '.', '*', ':', '|', '?', '<', '>', '\\', '/', '"', '\t' }) {
        if (m_extension.Find(symbol) >= 0) {
            CString text;
            text.Format("Extension %s contains illegal symbol: %c",
                static_cast<LPCTSTR>(m_extension), symbol);
            return text;
        }
    }
    return CString();
}

// Takes the fields over only once the input has passed. A refusal leaves the dialog open with the
// focus on the extension, so the other fields keep what was typed.
void CEditFileTypeDlg::OnOK()
{
    const CString refusal = Validate();
    if (!refusal.IsEmpty()) {
        AppMessageBox(m_hWnd, refusal, MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_FILE_TYPE_EXTENSION));
        return;
    }
    GetDlgItemText(IDC_FILE_TYPE_TYPE, m_type);
    GetDlgItemText(IDC_FILE_TYPE_DESCRIPTION, m_description);
    m_treatAs = SendDlgItemMessage(IDC_FILE_TYPE_TREAT_AS, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
    m_associated = IsDlgButtonChecked(IDC_FILE_TYPE_ASSOCIATE) == BST_CHECKED;
    // Tied to the association once more, so that the entry can't leave the dialog as default
    // without being associated.
    m_openByDefault = m_associated && IsDlgButtonChecked(IDC_FILE_TYPE_DEFAULT) == BST_CHECKED;
    m_disabled = IsDlgButtonChecked(IDC_FILE_TYPE_DISABLED) == BST_CHECKED;
    // The type is filled in before the description because the latter falls back on it: extension
    // "abc" with both fields empty gives type "ABC" and description "ABC", while a typed type
    // "Foo" gives the description "FOO".
    if (m_type.IsEmpty())
        m_type = Uppered(m_extension);
    if (m_description.IsEmpty())
        m_description = Uppered(m_type);
    EndDialog(IDOK);
}
