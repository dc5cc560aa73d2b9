// explorer/file_attributes_dialog.cpp
//
// The file attributes dialog: reading one file's attributes and times into the controls,
// the three-state rules for several files, and applying attributes or times file by file
// with the user deciding after each failure whether the others are tried.
#include "explorer/file_attributes_dialog.h"

#include "album/mosaic_document.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"

#include <functional>
#include <memory>

namespace {

// Shows and changes the attributes and the three times of the files behind a list of items.
// OnInitDialog fills the controls from a single file or leaves the attribute boxes undecided for
// several, and ApplyEnabling keeps the buttons in step with the boxes. OnCommand starts
// ApplyAttributes or ApplyTimes, and each gives ForEachFile the change to make per file, while
// ForEachFile deals with reading, failures and the closing message. The row order modified,
// created, accessed is shared by kRows, m_times and the arrays in ApplyTimes, and must stay the
// same in all of them.
struct TimeRow {
    int box, date, time;
};
// Modified, created, accessed.
const TimeRow kRows[3] = {
    { IDC_ATTRIB_MODIFIED, IDC_ATTRIB_MODIFIED_DATE, IDC_ATTRIB_MODIFIED_TIME },
    { IDC_ATTRIB_CREATED, IDC_ATTRIB_CREATED_DATE, IDC_ATTRIB_CREATED_TIME },
    { IDC_ATTRIB_ACCESSED, IDC_ATTRIB_ACCESSED_DATE, IDC_ATTRIB_ACCESSED_TIME },
};

struct AttributeBox {
    int id;
    DWORD bit;
};
// The attributes the user can set; reading, enabling and applying all walk this table. Compressed
// is left out because SetFileAttributes cannot change it, so its box is for display and stays
// disabled.
const AttributeBox kAttributes[4] = {
    { IDC_ATTRIB_READ_ONLY, FILE_ATTRIBUTE_READONLY },
    { IDC_ATTRIB_HIDDEN, FILE_ATTRIBUTE_HIDDEN },
    { IDC_ATTRIB_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE },
    { IDC_ATTRIB_SYSTEM, FILE_ATTRIBUTE_SYSTEM },
};

void SetPicker(HWND picker, const SYSTEMTIME& st)
{
    DateTime_SetSystemtime(picker, GDT_VALID, &st);
}

BOOL GetPicker(HWND picker, SYSTEMTIME& st)
{
    return DateTime_GetSystemtime(picker, &st) == GDT_VALID;
}

// A file time (UTC) as local time in a SYSTEMTIME; one that cannot be converted is used as it
// is.
SYSTEMTIME LocalOf(const FILETIME& utc)
{
    // The conversion uses the daylight saving setting in force now, not the one at the file's
    // date. ApplyTimes converts back by the same rule, so a time shown and applied unchanged does
    // not shift.
    FILETIME local = utc;
    if (!FileTimeToLocalFileTime(&utc, &local))
        local = utc;
    SYSTEMTIME st {};
    FileTimeToSystemTime(&local, &st);
    return st;
}

} // namespace

// Items and document are kept as pointers and must outlive the dialog. The document may be null;
// item paths are then used as they stand.
CFileAttributesDlg::CFileAttributesDlg(CWnd* parent, CPtrArray* items, CMosaicDoc* document)
    : CDialog(IDD_FILE_ATTRIBUTES, parent)
    , m_pItems(items)
    , m_pDocument(document)
{
}

INT_PTR CFileAttributesDlg::DoModal()
{
    // The template comes from memory and must be set before the base class creates the window.
    InitModalIndirect(FindSearchDialog(IDD_FILE_ATTRIBUTES), m_pParentWnd);
    return CDialog::DoModal();
}

CString CFileAttributesDlg::GetItemFullPath(CBaseItem* item) const
{
    // A null item gives an empty path instead of a failure.
    if (!item)
        return CString();
    CString path;
    if (m_pDocument)
        m_pDocument->ResolveItemPath(path, item->m_path);
    else
        path = item->m_path;
    return path;
}

int CFileAttributesDlg::EnsureItemAvailable(CBaseItem* item)
{
    // 0 means the file can be reached, other values that it cannot; a null item counts as out of
    // reach.
    if (!item)
        return 1;
    CString label;
    item->GetVolumeLabel(label);
    return PromptInsertVolume(
        m_hWnd, GetItemFullPath(item), item->GetVolumeSerial(), label, MB_RETRYCANCEL, 59790);
}

DWORD CFileAttributesDlg::ReadAttributes(CBaseItem* item, const CString& path, DWORD& attributes)
{
    // A volume that was not supplied is turned into an ordinary error number, so callers have one
    // value to test: 0 means that attributes holds a valid result.
    if (EnsureItemAvailable(item) != 0)
        return ERROR_FILE_NOT_FOUND;
    attributes = GetFileAttributes(path);
    return attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
}

// ---- opening -----------------------------------------------------------------------------------

BOOL CFileAttributesDlg::ReadOneFile()
{
    auto* item = static_cast<CBaseItem*>(m_pItems->GetAt(0));
    const CString path = GetItemFullPath(item);
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    DWORD error = ReadAttributes(item, path, attributes);
    FILETIME created {}, accessed {}, written {};
    if (!error) {
        // OPEN_EXISTING makes sure that looking at a file never creates one. The share mode of 0
        // makes the open fail while the file is in use elsewhere, and the dialog then does not
        // open.
        HANDLE file = CreateFile(
            path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            error = GetLastError();
        else {
            // GetFileTime returns created, accessed, written, which is not the row order. The
            // error is fetched before CloseHandle can replace it.
            if (!GetFileTime(file, &created, &accessed, &written))
                error = GetLastError();
            CloseHandle(file);
        }
    }
    // Errors from the volume prompt, the attributes, the open and the times all end here with one
    // message, and FALSE tells OnInitDialog to close.
    if (error) {
        CString text;
        AppendErrorMessage(error, nullptr, text);
        AppMessageBox(m_hWnd, text, MB_OK | MB_ICONHAND);
        return FALSE;
    }
    for (const AttributeBox& box : kAttributes)
        ::CheckDlgButton(m_hWnd, box.id, (attributes & box.bit) ? BST_CHECKED : 0);
    ::CheckDlgButton(
        m_hWnd, IDC_ATTRIB_COMPRESSED, (attributes & FILE_ATTRIBUTE_COMPRESSED) ? BST_CHECKED : 0);
    // Here the times are put into row order. They are kept so that clearing a time's box can bring
    // back the file's own value.
    m_times[0] = LocalOf(written);
    m_times[1] = LocalOf(created);
    m_times[2] = LocalOf(accessed);
    for (int row = 0; row < 3; ++row)
        PutTime(row, m_times[row]);
    return TRUE;
}

BOOL CFileAttributesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_pItems || m_pItems->GetSize() == 0) {
        // Ending the dialog during its initialisation closes it before it is shown.
        EndDialog(IDCANCEL);
        return FALSE;
    }
    const BOOL one = m_pItems->GetSize() == 1;
    CString title;
    GetWindowText(title);
    title += " ";
    title += one ? GetItemFullPath(static_cast<CBaseItem*>(m_pItems->GetAt(0)))
                 : CString("<multiple items>");
    SetWindowText(title);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ATTRIB_COMPRESSED), FALSE);
    if (one) {
        if (!ReadOneFile()) {
            EndDialog(IDCANCEL);
            return FALSE;
        }
        // One file's attributes are known: a third, undecided state would only let Apply
        // leave the file as it was.
        for (const AttributeBox& box : kAttributes)
            ::SendDlgItemMessage(m_hWnd, box.id, BM_SETSTYLE, BS_AUTOCHECKBOX, FALSE);
    } else {
        // Undecided means that the attribute is left as it is in each file, so opening the dialog
        // on several files asks for no change.
        for (const AttributeBox& box : kAttributes)
            ::CheckDlgButton(m_hWnd, box.id, BST_INDETERMINATE);
    }
    // Must follow the setting of the boxes, since it reads their states.
    ApplyEnabling();
    return TRUE;
}

void CFileAttributesDlg::PutTime(int row, const SYSTEMTIME& time)
{
    SetPicker(::GetDlgItem(m_hWnd, kRows[row].date), time);
    SetPicker(::GetDlgItem(m_hWnd, kRows[row].time), time);
}

void CFileAttributesDlg::ApplyEnabling()
{
    // One decided box is enough to allow Apply. For a single file that holds from the start; for
    // several files Apply stays disabled until the user sets a box.
    BOOL anySet = FALSE;
    for (const AttributeBox& box : kAttributes)
        anySet = anySet || ::IsDlgButtonChecked(m_hWnd, box.id) != BST_INDETERMINATE;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ATTRIB_APPLY), anySet);
    BOOL anyTime = FALSE;
    for (const TimeRow& row : kRows) {
        // Each pair of pickers follows its own box, while the two time buttons need just one box
        // of the three.
        const BOOL on = ::IsDlgButtonChecked(m_hWnd, row.box) == BST_CHECKED;
        ::EnableWindow(::GetDlgItem(m_hWnd, row.date), on);
        ::EnableWindow(::GetDlgItem(m_hWnd, row.time), on);
        anyTime = anyTime || on;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ATTRIB_CURRENT), anyTime);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ATTRIB_APPLY_TIMES), anyTime);
}

// ---- applying ----------------------------------------------------------------------------------

BOOL CFileAttributesDlg::ReportFailure(const CString& path, DWORD error, BOOL last)
{
    CString text = path + "\n";
    AppendErrorMessage(error, nullptr, text);
    // After the last file there is nothing to continue with, so the error is shown without a
    // question. FALSE therefore means stop, whether the user said No or the files ran out.
    if (last) {
        AppMessageBox(m_hWnd, text, MB_OK | MB_ICONHAND);
        return FALSE;
    }
    text += "\nContinue?";
    return AppMessageBox(m_hWnd, text, MB_YESNO | MB_ICONHAND) == IDYES;
}

BOOL CFileAttributesDlg::ForEachFile(
    const std::function<DWORD(const CString& path, DWORD attributes, BOOL& changed)>& change,
    LPCTSTR success, LPCTSTR unchanged)
{
    CWaitCursor wait;
    // Once a file fails this stays FALSE. If the second of three files fails and the user
    // continues, the third is still changed, but no success message follows and the result is
    // FALSE.
    BOOL allDone = TRUE;
    BOOL anyChanged = FALSE;
    const INT_PTR count = m_pItems->GetSize();
    for (INT_PTR i = 0; i < count; ++i) {
        auto* item = static_cast<CBaseItem*>(m_pItems->GetAt(i));
        const CString path = GetItemFullPath(item);
        DWORD attributes = INVALID_FILE_ATTRIBUTES;
        // Attributes are read afresh for each file, so a change starts from what the file has now
        // and not from what the dialog showed.
        DWORD error = ReadAttributes(item, path, attributes);
        BOOL changed = FALSE;
        if (!error)
            error = change(path, attributes, changed);
        anyChanged = anyChanged || (!error && changed);
        if (error) {
            allDone = FALSE;
            // Stopping does not undo anything: the files already handled keep their changes.
            if (!ReportFailure(path, error, i == count - 1))
                return FALSE;
        }
    }
    // Files that already had what was asked for took nothing: saying they were changed would
    // hide that the boxes did not say what the user meant.
    if (allDone)
        AppMessageBox(m_hWnd, anyChanged ? success : unchanged, MB_OK | MB_ICONINFORMATION);
    return allDone;
}

BOOL CFileAttributesDlg::ApplyAttributes()
{
    // Undecided boxes count as not clear, so this holds only if the user wants all four attributes
    // off.
    BOOL allClear = TRUE;
    for (const AttributeBox& box : kAttributes)
        allClear = allClear && ::IsDlgButtonChecked(m_hWnd, box.id) == BST_UNCHECKED;
    return ForEachFile(
        [&](const CString& path, const DWORD before, BOOL& changed) -> DWORD {
            // Starting from the file's own bits lets undecided boxes keep theirs. A file with
            // read-only and archive (0x21), with hidden checked, read-only cleared and the rest
            // undecided, becomes 0x23 and then 0x22.
            DWORD attributes = before;
            for (const AttributeBox& box : kAttributes) {
                const UINT state = ::IsDlgButtonChecked(m_hWnd, box.id);
                if (state == BST_CHECKED)
                    attributes |= box.bit;
                else if (state == BST_UNCHECKED)
                    attributes &= ~box.bit;
            }
            // FILE_ATTRIBUTE_NORMAL is valid only by itself, so it replaces the whole value
            // instead of being added: 0x21 becomes 0x80.
            if (allClear)
                attributes = FILE_ATTRIBUTE_NORMAL;
            if (!SetFileAttributes(path, attributes))
                return GetLastError();
            // Hidden and system cannot be written here, so what the file holds now is the
            // measure of what changed.
            changed = GetFileAttributes(path) != before;
            return 0;
        },
        "File attributes were changed successfully.", "No file attributes were changed.");
}

BOOL CFileAttributesDlg::ApplyTimes()
{
    // The times are worked out once before the loop, so every file gets exactly the same ones.
    FILETIME built[3] {};
    BOOL use[3] {};
    BOOL any = FALSE;
    for (int row = 0; row < 3; ++row) {
        use[row] = ::IsDlgButtonChecked(m_hWnd, kRows[row].box) == BST_CHECKED;
        if (!use[row])
            continue;
        any = TRUE;
        SYSTEMTIME date {}, time {};
        GetPicker(::GetDlgItem(m_hWnd, kRows[row].date), date);
        GetPicker(::GetDlgItem(m_hWnd, kRows[row].time), time);
        // The day comes from one picker and the time of day from the other. The pickers show whole
        // seconds, so the milliseconds are set to 0 rather than left at a value the user cannot
        // see.
        SYSTEMTIME when = date;
        when.wHour = time.wHour;
        when.wMinute = time.wMinute;
        when.wSecond = time.wSecond;
        when.wMilliseconds = 0;
        FILETIME local {};
        SystemTimeToFileTime(&when, &local);
        // The pickers show local time and files store UTC, so this turns back what LocalOf did.
        LocalFileTimeToFileTime(&local, &built[row]);
    }
    // Without a checked row there is nothing to write, and the files are not touched.
    if (!any)
        return FALSE;
    return ForEachFile(
        [&](const CString& path, DWORD attributes, BOOL& changed) -> DWORD {
            DWORD error = 0;
            // The old times are not compared, so each file written without an error counts as
            // changed.
            changed = TRUE;
            // A read-only file is writable for the change and read-only again afterwards.
            const BOOL readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
            // A read-only file cannot be opened for writing, so the bit has to go before
            // CreateFile.
            if (readOnly && !SetFileAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY))
                return GetLastError();
            HANDLE file = CreateFile(
                path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                error = GetLastError();
            } else {
                // SetFileTime expects created, accessed, written, which are rows 1, 2 and 0. A
                // null pointer leaves that time of the file as it is.
                if (!SetFileTime(file, use[1] ? &built[1] : nullptr, use[2] ? &built[2] : nullptr,
                        use[0] ? &built[0] : nullptr))
                    error = GetLastError();
                CloseHandle(file);
            }
            // The old attributes are put back even if writing the times failed. An error from this
            // step is reported only when there is no earlier one, so the first cause is kept.
            if (readOnly && !SetFileAttributes(path, attributes) && !error)
                error = GetLastError();
            return error;
        },
        "File date/time were changed successfully.", "File date/time were changed successfully.");
}

BOOL CFileAttributesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (id) {
        case IDC_ATTRIB_APPLY:
            ApplyAttributes();
            return TRUE;
        case IDC_ATTRIB_APPLY_TIMES:
            ApplyTimes();
            return TRUE;
        case IDC_ATTRIB_CURRENT: {
            SYSTEMTIME now {};
            // The pickers work in local time, so no conversion is needed. This only fills the
            // checked rows; the files change when the times are applied.
            GetLocalTime(&now);
            for (int row = 0; row < 3; ++row)
                if (::IsDlgButtonChecked(m_hWnd, kRows[row].box) == BST_CHECKED)
                    PutTime(row, now);
            return TRUE;
        }
        default:
            break;
        }
        for (const AttributeBox& box : kAttributes)
            if (id == box.id) {
                // Each click on a box can change whether any is still decided, so the buttons are
                // brought up to date at once.
                ApplyEnabling();
                return TRUE;
            }
        for (int row = 0; row < 3; ++row)
            if (id == kRows[row].box) {
                // One file: a time let go shows the file's own time again.
                if (::IsDlgButtonChecked(m_hWnd, id) != BST_CHECKED && m_pItems->GetSize() == 1)
                    PutTime(row, m_times[row]);
                // Runs after the file's own time is back in the pickers, which are then disabled
                // along with their box.
                ApplyEnabling();
                return TRUE;
            }
    }
    // Clicks on other controls, such as OK and Cancel, and notices other than clicks are left to
    // the base class.
    return CDialog::OnCommand(wParam, lParam);
}

void ShowFileAttributesDialog(HWND parent, CPtrArray* items, CMosaicDoc* document)
{
    // With no parent or no items nothing is shown, and the caller is not told.
    if (!parent || !items || items->GetSize() == 0)
        return;
    auto dialog = std::make_unique<CFileAttributesDlg>(CWnd::FromHandle(parent), items, document);
    // The result is not needed because changes are made by the Apply buttons while the dialog is
    // open; closing it neither adds to them nor undoes them.
    dialog->DoModal();
}
