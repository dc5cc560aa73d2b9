// explorer/file_conflict_dialog.cpp
//
// The conflict and read-only confirmation dialogs of file copy and move.
#include "explorer/file_conflict_dialog.h"

#include "core/dialogs/text_template_dialog.h"
#include "core/display_texts.h"
#include "core/file_functions.h"
#include "core/file_operations.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"

namespace {

// Passed to PerformFileOperationOne by CFileConflictDlg::DeleteFile, for the source and for the
// target alike.
constexpr UINT kDeleteOperation = 3; // the shell's delete (to the trash as the options say)
const char* const kReadOnlyMessage = "File '%1' is read only.\nWould you like to overwrite?";

// The file's size and write time, or nothing when it cannot be opened.
BOOL FileFacts(LPCTSTR path, ULONGLONG& size, FILETIME& written)
{
    // Both outputs are written only on success, so a caller that ignores FALSE keeps its own
    // starting values. Directory data is enough here; the file itself is not opened.
    WIN32_FIND_DATA data {};
    if (!FindFileData(path, &data))
        return FALSE;
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. A high half of 1 and a low half of 5 give 4294967301 bytes.
    size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    written = data.ftLastWriteTime;
    return TRUE;
}

// Compares what the picture headers told. Two files that both could not be read as pictures count
// as equal here, which leaves the decision to the size and content checks in CompareTheFiles; when
// only one could be read they differ.
BOOL SameImageInformation(const CImageFileInfo& a, BOOL aRead, const CImageFileInfo& b, BOOL bRead)
{
    if (!aRead && !bRead)
        return TRUE;
    if (aRead != bRead)
        return FALSE;
    return a.format == b.format && a.width == b.width && a.height == b.height
        && a.bitsPerPixel == b.bitsPerPixel && a.imageSize == b.imageSize
        && a.GetCompression() == b.GetCompression() && a.xResolution == b.xResolution
        && a.yResolution == b.yResolution;
}

void DrawPreviewItem(const DRAWITEMSTRUCT& draw, const CPicturePreview& preview)
{
    preview.Draw(draw.hDC, draw.rcItem);
}

} // namespace

BOOL ClearReadOnlyAttribute(HWND owner, LPCTSTR path, DWORD attributes)
{
    // Each pass tries the change again, so the loop ends on success, on an error other than write
    // protection, or when the user declines Retry.
    for (;;) {
        if (SetFileAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY))
            return TRUE;
        // The error is taken at once, before another system call can replace it.
        const DWORD error = GetLastError();
        CString text;
        AppendErrorMessage(error, nullptr, text);
        if (error != ERROR_WRITE_PROTECT) {
            AppMessageBox(owner, text, MB_OK | MB_ICONHAND);
            return FALSE;
        }
        if (AppMessageBox(owner, text, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY)
            return FALSE;
    }
}

// ---- the conflict dialog -----------------------------------------------------------------------

CFileConflictDlg::CFileConflictDlg(CWnd* parent)
    : CDialog(IDD_FILE_CONFLICT, parent)
    , m_template(g_RenameTemplate.IsEmpty() ? CString(kDefaultRenameTemplate) : g_RenameTemplate)
{
}

// The template comes from the dialog table in memory, not from a resource of the module, so it has
// to be set before the base class runs the modal loop.
INT_PTR CFileConflictDlg::DoModal()
{
    InitModalIndirect(FindSearchDialog(IDD_FILE_CONFLICT), m_pParentWnd);
    return CDialog::DoModal();
}

// Loads both pictures anew at the current box size and fit setting. It runs at start, after a
// deletion and when the fit box is toggled, so it has to cope with either file being gone.
void CFileConflictDlg::LoadPreviews()
{
    const int ids[2] = { IDC_CONFLICT_SOURCE_PREVIEW, IDC_CONFLICT_TARGET_PREVIEW };
    const CString paths[2] = { m_source, m_target };
    const BOOL gone[2] = { m_sourceGone, m_targetGone };
    for (int i = 0; i < 2; ++i) {
        HWND box = ::GetDlgItem(m_hWnd, ids[i]);
        RECT r {};
        ::GetClientRect(box, &r);
        // A client rectangle starts at 0,0, so right and bottom are its width and height; a box of
        // 200 by 150 asks for a picture of 198 by 148. A deleted or unreadable file clears the
        // preview, so no earlier picture stays on show.
        if (gone[i] || !m_previews[i].Load(paths[i], 1, r.right - 2, r.bottom - 2, m_fit))
            m_previews[i].Clear();
        ::InvalidateRect(box, nullptr, TRUE);
    }
}

// Fills the size and properties labels of one side. The two lookups are independent: a file that
// is no readable picture still shows its size and date, with "Unknown" as its properties.
void CFileConflictDlg::ShowFileTexts(BOOL source)
{
    const CString& path = source ? m_source : m_target;
    ULONGLONG size = 0;
    FILETIME written {};
    CString facts;
    if (FileFacts(path, size, written))
        facts = FormatSizeText(size, TRUE) + " " + FormatFileDateTime(written, FALSE);
    SetDlgItemText(source ? IDC_CONFLICT_SOURCE_SIZE : IDC_CONFLICT_TARGET_SIZE, facts);
    CImageFileInfo info {};
    CString properties = "Unknown";
    if (GetImageFileInfo(path, &info) > 0) {
        const FormatCodeRow* code = FindFormatCodeRow(info.format);
        // Two table lookups lead from the format code to its group and then to the group's long
        // name. Either may find nothing, and the name may be null; the dimensions are shown in
        // each case.
        const FormatGroupRow* group = code ? FindFormatGroupRow(code->group) : nullptr;
        properties.Format("%lu x %lu %s", static_cast<unsigned long>(info.width),
            static_cast<unsigned long>(info.height),
            group && group->longName ? group->longName : "Unknown");
    }
    SetDlgItemText(
        source ? IDC_CONFLICT_SOURCE_PROPERTIES : IDC_CONFLICT_TARGET_PROPERTIES, properties);
}

// Settles the "newer" labels by blanking the ones that do not apply, so the text of the newer side
// is left as it was. If the facts of either file cannot be read, both labels stay untouched.
void CFileConflictDlg::CompareTheFiles()
{
    ULONGLONG sizes[2] {};
    FILETIME times[2] {};
    if (!FileFacts(m_source, sizes[0], times[0]) || !FileFacts(m_target, sizes[1], times[1]))
        return;
    // A negative order means the source was written first: with a source of 10:00 and a target of
    // 11:00 the source label is blanked and the target keeps its text.
    const LONG order = CompareFileTime(&times[0], &times[1]);
    if (order < 0)
        SetDlgItemText(IDC_CONFLICT_SOURCE_NEWER, "");
    else if (order > 0)
        SetDlgItemText(IDC_CONFLICT_TARGET_NEWER, "");
    else {
        // Equal times make neither file newer, so both labels are emptied first and filled again
        // only if the files prove identical.
        SetDlgItemText(IDC_CONFLICT_SOURCE_NEWER, "");
        SetDlgItemText(IDC_CONFLICT_TARGET_NEWER, "");
        CImageFileInfo a {}, b {};
        const BOOL aRead = GetImageFileInfo(m_source, &a) > 0;
        const BOOL bRead = GetImageFileInfo(m_target, &b) > 0;
        // The checks run from cheap to costly: CompareFiles is called only when the sizes and the
        // picture data already agree.
        if (sizes[0] == sizes[1] && SameImageInformation(a, aRead, b, bRead)
            && CompareFiles(m_source, m_target, static_cast<LONGLONG>(sizes[0]),
                static_cast<LONGLONG>(sizes[1]))) {
            // Set before the labels change, because WindowProc picks their colour from this flag
            // when they are painted.
            m_identical = TRUE;
            SetDlgItemText(IDC_CONFLICT_SOURCE_NEWER, "Identical");
            SetDlgItemText(IDC_CONFLICT_TARGET_NEWER, "Identical");
        }
    }
}

// Fills the controls from the members the caller set beforehand. m_source, m_target and m_move
// must therefore be in place before DoModal.
BOOL CFileConflictDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Has to come before LoadPreviews, which scales the pictures by m_fit.
    m_fit = g_FinInBoxCollision;
    ::CheckDlgButton(m_hWnd, IDC_CONFLICT_FIT, m_fit ? BST_CHECKED : 0);
    ::CheckDlgButton(
        m_hWnd, IDC_CONFLICT_SYNC, ReadSettingDword("General", "SyncBoxes", 1) ? BST_CHECKED : 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CONFLICT_SYNC), !m_fit);
    LoadPreviews();
    SetDlgItemText(IDC_CONFLICT_NAME, GetFileName(m_source));
    SetDlgItemText(IDC_CONFLICT_FROM, GetFileFolder(m_source));
    SetDlgItemText(IDC_CONFLICT_TO, GetFileFolder(m_target));
    ShowFileTexts(TRUE);
    ShowFileTexts(FALSE);
    CompareTheFiles();
    // Read-only state: a source whose folder takes no writes cannot be deleted here.
    const DWORD sourceAttributes = GetFileAttributes(m_source);
    // A volume whose flags cannot be read counts as writable, so the delete button is disabled
    // only on a definite read-only answer.
    DWORD volumeFlags = 0;
    const BOOL sourceWritable = !GetVolumeInformation(GetPathRoot(m_source), nullptr, 0, nullptr,
                                    nullptr, &volumeFlags, nullptr, 0)
        || !(volumeFlags & FILE_READ_ONLY_VOLUME);
    if (!sourceWritable) {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CONFLICT_SOURCE_DELETE), FALSE);
        SetDlgItemText(IDC_CONFLICT_SOURCE_READ_ONLY, "Drive read only");
    } else if (sourceAttributes == INVALID_FILE_ATTRIBUTES
        || !(sourceAttributes & FILE_ATTRIBUTE_READONLY)) {
        // The read-only labels work like the "newer" ones: their text is removed when it does not
        // apply, and a file whose attributes cannot be read is treated as not read-only.
        SetDlgItemText(IDC_CONFLICT_SOURCE_READ_ONLY, "");
    }
    const DWORD targetAttributes = GetFileAttributes(m_target);
    if (targetAttributes == INVALID_FILE_ATTRIBUTES
        || !(targetAttributes & FILE_ATTRIBUTE_READONLY))
        SetDlgItemText(IDC_CONFLICT_TARGET_READ_ONLY, "");
    SetDlgItemText(IDC_CONFLICT_RENAME_EDIT, GetFileName(m_source));
    SetDlgItemText(IDC_CONFLICT_TEMPLATE, m_template);
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_CONFLICT_SKIP));
    // FALSE tells the dialog manager that the focus was set here; TRUE would move it from Skip to
    // the first control.
    return FALSE;
}

// Records the answer first and then decides whether the dialog may close. A writable or absent
// target closes it at once; a read-only one needs either an earlier "all" choice or the
// confirmation, and loses its attribute before the dialog ends with IDOK.
void CFileConflictDlg::Overwrite(BOOL all)
{
    m_answer = kCollisionOverwrite;
    m_all = all;
    const DWORD attributes = GetFileAttributes(m_target);
    // An absent target arrives here too, after the user deleted it in this dialog; nothing is left
    // to confirm then.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) {
        EndDialog(IDOK);
        return;
    }
    if (m_overwriteAllReadOnly && !m_skipAllReadOnly) {
        // If the attribute cannot be removed the dialog ends with IDCANCEL, which is not an answer
        // for this file but the end of the conflict dialog as a whole.
        EndDialog(ClearReadOnlyAttribute(m_hWnd, m_target, attributes) ? IDOK : IDCANCEL);
        return;
    }
    CReadOnlyConfirmDlg confirm(m_target, this);
    if (confirm.DoModal() == IDCANCEL)
        return; // the conflict stays open
    // "All" and "Skip all" set their flag and then fall through to the single-file handling. The
    // flags stay in the members, where the caller can read them and pass them to the next
    // conflict.
    switch (confirm.m_answer) {
    case ReadOnlyAnswer::All:
        m_overwriteAllReadOnly = TRUE;
        [[fallthrough]];
    case ReadOnlyAnswer::Overwrite:
        EndDialog(ClearReadOnlyAttribute(m_hWnd, m_target, attributes) ? IDOK : IDCANCEL);
        return;
    case ReadOnlyAnswer::SkipAll:
        m_skipAllReadOnly = TRUE;
        [[fallthrough]];
    default:
        // Replaces the overwrite answer recorded at the top. IDOK is still right, since skipping
        // is a valid answer; m_all keeps the value the button gave it.
        m_answer = kCollisionSkip;
        EndDialog(IDOK);
        return;
    }
}

// Deletes one of the two files while the dialog stays open, then brings the controls in line with
// what is left. Any result but 1 from the operation counts as not deleted.
void CFileConflictDlg::DeleteFile(BOOL source)
{
    const CString& path = source ? m_source : m_target;
    if (PerformFileOperationOne(m_hWnd, kDeleteOperation, path, nullptr, nullptr, 0) != 1)
        return; // the dialog stays as it was
    if (source) {
        // Without a source, this file can no longer be overwritten or renamed, so those controls
        // go dead. The "newer" labels of both sides are emptied because there is nothing left to
        // compare.
        m_sourceGone = TRUE;
        for (int id : { IDC_CONFLICT_SOURCE_DELETE, IDC_CONFLICT_RENAME, IDC_CONFLICT_RENAME_TO,
                 IDC_CONFLICT_RENAME_EDIT, IDC_CONFLICT_OVERWRITE })
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
        for (int id : { IDC_CONFLICT_SOURCE_SIZE, IDC_CONFLICT_SOURCE_PROPERTIES,
                 IDC_CONFLICT_SOURCE_READ_ONLY, IDC_CONFLICT_SOURCE_NEWER,
                 IDC_CONFLICT_TARGET_NEWER })
            SetDlgItemText(id, "");
    } else {
        m_targetGone = TRUE;
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CONFLICT_TARGET_DELETE), FALSE);
        for (int id :
            { IDC_CONFLICT_TARGET_SIZE, IDC_CONFLICT_TARGET_PROPERTIES, IDC_CONFLICT_SOURCE_NEWER,
                IDC_CONFLICT_TARGET_READ_ONLY, IDC_CONFLICT_TARGET_NEWER })
            SetDlgItemText(id, "");
        // With the target gone nothing is overwritten any more, so the button names the plain
        // operation. Its command is unchanged and still answers kCollisionOverwrite.
        SetDlgItemText(IDC_CONFLICT_OVERWRITE, m_move ? "Move" : "Copy");
    }
    LoadPreviews();
}

BOOL CFileConflictDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Other notifications, such as changes in the edit fields, go to the base class.
    if (HIWORD(wParam) != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_CONFLICT_OVERWRITE:
        Overwrite(FALSE);
        return TRUE;
    case IDC_CONFLICT_OVERWRITE_ALL:
        Overwrite(TRUE);
        return TRUE;
    case IDC_CONFLICT_SKIP:
    case IDC_CONFLICT_SKIP_ALL:
        m_answer = kCollisionSkip;
        // The two skip buttons differ only in whether later collisions are settled the same way.
        m_all = LOWORD(wParam) == IDC_CONFLICT_SKIP_ALL;
        EndDialog(IDOK);
        return TRUE;
    case IDC_CONFLICT_RENAME: {
        CString name;
        GetDlgItemText(IDC_CONFLICT_RENAME_EDIT, name);
        // The typed name is taken relative to the target's folder, not the source's, as that is
        // where the file will arrive.
        const CString path = CombinePath(GetFileFolder(m_target), name);
        // An empty name or one already in use keeps the dialog open for another try.
        if (name.IsEmpty() || GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) {
            const char* inserts[] = { path };
            AppMessageBox(m_hWnd,
                FormatMessageText("Cannot rename file '%1'.\nFile already exists. Please, "
                                  "specify a different file name.",
                    inserts, 1),
                MB_OK | MB_ICONHAND);
            return TRUE;
        }
        m_answer = kCollisionRename;
        m_all = FALSE;
        m_newPath = path;
        EndDialog(IDOK);
        return TRUE;
    }
    case IDC_CONFLICT_CHANGE: {
        // The copy-name template is checked before it is taken.
        CChangeTemplateDlg change(this);
        change.m_template = m_template;
        if (change.DoModal() == IDOK) {
            // Only the dialog's own copy changes here; the process-wide template is left alone
            // until "Rename all" is chosen.
            m_template = change.m_template;
            SetDlgItemText(IDC_CONFLICT_TEMPLATE, m_template);
        }
        return TRUE;
    }
    case IDC_CONFLICT_RENAME_ALL:
        m_answer = kCollisionRename;
        m_all = TRUE;
        // The template is read from the control and stored process-wide, because
        // FindFreeTemplateName builds the later names from g_RenameTemplate. m_newPath stays as it
        // was, since no single path fits every file.
        GetDlgItemText(IDC_CONFLICT_TEMPLATE, m_template);
        g_RenameTemplate = m_template;
        EndDialog(IDOK);
        return TRUE;
    case IDC_CONFLICT_SOURCE_DELETE:
        DeleteFile(TRUE);
        return TRUE;
    case IDC_CONFLICT_TARGET_DELETE:
        DeleteFile(FALSE);
        return TRUE;
    case IDC_CONFLICT_FIT:
        m_fit = ::IsDlgButtonChecked(m_hWnd, IDC_CONFLICT_FIT) == BST_CHECKED;
        // Kept process-wide, so the next conflict dialog starts with the same choice.
        g_FinInBoxCollision = m_fit;
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CONFLICT_SYNC), !m_fit);
        LoadPreviews();
        return TRUE;
    case IDC_CONFLICT_SYNC:
        WriteSettingDword("General", "SyncBoxes",
            ::IsDlgButtonChecked(m_hWnd, IDC_CONFLICT_SYNC) == BST_CHECKED ? 1 : 0);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// Paints the owner-drawn previews and the arrow, and colours the status labels; other messages,
// and other controls, go to the base class.
LRESULT CFileConflictDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DRAWITEM) {
        const auto& draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (wParam == IDC_CONFLICT_SOURCE_PREVIEW || wParam == IDC_CONFLICT_TARGET_PREVIEW) {
            DrawPreviewItem(draw, m_previews[wParam == IDC_CONFLICT_SOURCE_PREVIEW ? 0 : 1]);
            return TRUE;
        }
        if (wParam == IDC_CONFLICT_ARROW) {
            // An arrow from the source to the target; a move draws it solid, a copy hollow.
            ::FillRect(draw.hDC, &draw.rcItem, GetSysColorBrush(COLOR_BTNFACE));
            const RECT& r = draw.rcItem;
            const LONG mid = (r.top + r.bottom) / 2;
            // The colour tells the operations apart: red for a move, green for a copy.
            HBRUSH brush = CreateSolidBrush(m_move ? RGB(200, 40, 40) : RGB(40, 120, 40));
            const RECT shaft { r.left + 2, mid - 2, r.right - 7, mid + 2 };
            ::FillRect(draw.hDC, &shaft, brush);
            // The head is made of six columns one pixel wide, each two pixels shorter than the one
            // before. With mid at 20 the first spans 14 to 27, 13 pixels, and the last 19 to 22, 3
            // pixels.
            for (LONG i = 0; i < 6; ++i) {
                const RECT head { r.right - 8 + i, mid - 6 + i, r.right - 7 + i, mid + 7 - i };
                ::FillRect(draw.hDC, &head, brush);
            }
            DeleteObject(brush);
            return TRUE;
        }
    }
    if (message == WM_CTLCOLORSTATIC) {
        // For this message lParam holds the label's window and wParam its device context. The
        // returned brush fills the background; system colour brushes belong to the system and must
        // not be deleted.
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        auto* dc = reinterpret_cast<HDC>(wParam);
        if (id == IDC_CONFLICT_SOURCE_READ_ONLY || id == IDC_CONFLICT_TARGET_READ_ONLY) {
            ::SetTextColor(dc, RGB(200, 0, 0));
            ::SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        if (id == IDC_CONFLICT_SOURCE_NEWER || id == IDC_CONFLICT_TARGET_NEWER) {
            ::SetTextColor(dc, m_identical ? RGB(0, 140, 0) : RGB(200, 0, 0));
            ::SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the read-only confirmation ----------------------------------------------------------------

CReadOnlyConfirmDlg::CReadOnlyConfirmDlg(LPCTSTR path, CWnd* parent)
    : CDialog(IDD_READ_ONLY_CONFIRM, parent)
    , m_path(path ? path : "")
{
}

INT_PTR CReadOnlyConfirmDlg::DoModal()
{
    InitModalIndirect(FindSearchDialog(IDD_READ_ONLY_CONFIRM), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CReadOnlyConfirmDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND box = ::GetDlgItem(m_hWnd, IDC_CONFLICT_SOURCE_PREVIEW);
    RECT r {};
    ::GetClientRect(box, &r);
    // The result is not needed: the question can be answered without a picture. The picture is
    // fitted to the box whatever the fit setting of the conflict dialog.
    m_preview.Load(m_path, 1, r.right - 2, r.bottom - 2, TRUE);
    const char* inserts[] = { m_path };
    SetDlgItemText(IDC_CONFIRM_TEXT, FormatMessageText(kReadOnlyMessage, inserts, 1));
    return TRUE;
}

// All four buttons end with IDOK, so DoModal tells only whether there was an answer and m_answer
// tells which. Closing the dialog another way goes through the base class and, as IDCANCEL, sends
// CFileConflictDlg::Overwrite back to the open conflict.
BOOL CReadOnlyConfirmDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDOK:
            m_answer = ReadOnlyAnswer::Overwrite;
            EndDialog(IDOK);
            return TRUE;
        case IDC_CONFIRM_ALL:
            m_answer = ReadOnlyAnswer::All;
            EndDialog(IDOK);
            return TRUE;
        case IDC_CONFLICT_SKIP:
            m_answer = ReadOnlyAnswer::Skip;
            EndDialog(IDOK);
            return TRUE;
        case IDC_CONFLICT_SKIP_ALL:
            m_answer = ReadOnlyAnswer::SkipAll;
            EndDialog(IDOK);
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CReadOnlyConfirmDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // This dialog uses the same control number for its only preview as the conflict dialog does
    // for the source.
    if (message == WM_DRAWITEM && wParam == IDC_CONFLICT_SOURCE_PREVIEW) {
        DrawPreviewItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), m_preview);
        return TRUE;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
