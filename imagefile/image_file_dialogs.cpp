// imagefile/image_file_dialogs.cpp
//
// The open image dialog: the panel below the chooser, the preview and information of the
// selected file, and the runner that remembers the folder of the last choice.
#include "imagefile/image_file_dialogs.h"

#include "core/display_texts.h"
#include "core/path_functions.h"
#include "core/picture_frame.h"
#include "core/settings.h"
#include "imagefile/bitmap_drawing.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_loading.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_file_dialogs.h"

#include <cstring>

namespace {

constexpr char kSection[] = "FileDialog";

// The information fields and the index of their text in FormatImageInfoTexts's list.
struct InfoField {
    WORD id;
    int text;
};
constexpr InfoField kInfoFields[] = {
    { IDC_OPEN_IMAGE_SIZE, 2 },
    { IDC_OPEN_COLORS, 5 },
    { IDC_OPEN_FORMAT, 0 },
    { IDC_OPEN_SUBFORMAT, 1 },
    { IDC_OPEN_MEMORY, 7 },
    { IDC_OPEN_PAGES, 8 },
};

} // namespace

COpenImageDlg::COpenImageDlg(CWnd* parent, LPCTSTR name, LPCTSTR folder, LPCTSTR filter)
    : CFileDialog(TRUE, nullptr, name,
        OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLETEMPLATEHANDLE, filter,
        parent)
    , m_folder(folder ? folder : "")
{
    m_ofn.hInstance = reinterpret_cast<HINSTANCE>(
        const_cast<DLGTEMPLATE*>(FindImageFileDialog(IDD_OPEN_IMAGE_PANEL)));
    if (!m_folder.IsEmpty())
        m_ofn.lpstrInitialDir = m_folder;
    m_ofn.lpstrTitle = "Open image file";
}

COpenImageDlg::~COpenImageDlg()
{
    FreeBitmap(m_preview);
}

BOOL COpenImageDlg::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    // The preview box is square.
    HWND box = ::GetDlgItem(m_hWnd, IDC_OPEN_PREVIEW_BOX);
    RECT r {};
    ::GetWindowRect(box, &r);
    ::SetWindowPos(box, nullptr, 0, 0, r.right - r.left, r.right - r.left,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::CheckDlgButton(m_hWnd, IDC_OPEN_PREVIEW,
        ReadSettingDword(kSection, "EnablePreview", 1) ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void COpenImageDlg::OnFileNameChange()
{
    ShowSelection(FALSE);
}

void COpenImageDlg::ShowSelection(BOOL force)
{
    char path[MAX_PATH] = "";
    HWND chooser = ::GetParent(m_hWnd);
    if (::SendMessage(chooser, CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path)) < 0)
        path[0] = '\0';
    if (!force && m_previewed == path)
        return;
    m_previewed = path;
    FreeBitmap(m_preview);
    m_preview = nullptr;
    const BOOL preview = ::IsDlgButtonChecked(m_hWnd, IDC_OPEN_PREVIEW) == BST_CHECKED;
    CImageFileInfo info;
    BOOL haveInfo = FALSE;
    WIN32_FILE_ATTRIBUTE_DATA attributes {};
    const BOOL isFile = path[0] && GetFileAttributesEx(path, GetFileExInfoStandard, &attributes)
        && !(attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (isFile) {
        CWaitCursor wait;
        if (preview) {
            m_preview = LoadImageFileEx(path, &info, TRUE, FALSE, nullptr, nullptr, nullptr, FALSE);
            haveInfo = m_preview && m_preview->Width > 0;
            if (!haveInfo) {
                FreeBitmap(m_preview);
                m_preview = nullptr;
                haveInfo = GetImageFileInfo(path, &info) >= 1;
            }
        } else {
            haveInfo = GetImageFileInfo(path, &info) >= 1;
        }
    }
    CString texts[kImageInfoTextCount];
    if (haveInfo)
        FormatImageInfoTexts(&info, texts);
    for (const InfoField& field : kInfoFields)
        ::SetDlgItemText(m_hWnd, field.id, haveInfo ? texts[field.text].GetString() : "");
    const ULONGLONG size = isFile
        ? (static_cast<ULONGLONG>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow
        : 0;
    ::SetDlgItemText(
        m_hWnd, IDC_OPEN_FILE_SIZE, size ? FormatSizeText(size, TRUE).GetString() : "");
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_OPEN_PREVIEW_BOX), nullptr, FALSE);
}

void COpenImageDlg::PaintPreview(const DRAWITEMSTRUCT& item)
{
    ::FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if (m_preview && ::IsDlgButtonChecked(m_hWnd, IDC_OPEN_PREVIEW) == BST_CHECKED) {
        DrawBitmapInRect(m_preview, item.hDC, &item.rcItem, nullptr, FIT_HCENTER | FIT_VCENTER);
        return;
    }
    // Nothing to show: a cross over the box.
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(item.hDC, pen);
    MoveToEx(item.hDC, item.rcItem.left, item.rcItem.top, nullptr);
    LineTo(item.hDC, item.rcItem.right, item.rcItem.bottom);
    MoveToEx(item.hDC, item.rcItem.right - 1, item.rcItem.top, nullptr);
    LineTo(item.hDC, item.rcItem.left - 1, item.rcItem.bottom);
    SelectObject(item.hDC, old);
    DeleteObject(pen);
}

LRESULT COpenImageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlID == IDC_OPEN_PREVIEW_BOX) {
            PaintPreview(*item);
            return TRUE;
        }
        break;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_OPEN_PREVIEW && HIWORD(wParam) == BN_CLICKED) {
            // On: read the file again with its picture; off: the information stays.
            if (::IsDlgButtonChecked(m_hWnd, IDC_OPEN_PREVIEW) == BST_CHECKED)
                ShowSelection(TRUE);
            else
                ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_OPEN_PREVIEW_BOX), nullptr, FALSE);
            return 0;
        }
        break;
    case WM_DESTROY:
        WriteSettingDword(kSection, "EnablePreview",
            ::IsDlgButtonChecked(m_hWnd, IDC_OPEN_PREVIEW) == BST_CHECKED ? 1 : 0);
        break;
    default:
        break;
    }
    return CFileDialog::WindowProc(message, wParam, lParam);
}

int ShowOpenImageDialog(HWND owner, LPTSTR path)
{
    if (!path)
        return -1;
    CString filter;
    BuildOpenFilter(filter);
    CString folder;
    CString name;
    SplitFolderAndFileName(path, folder, name);
    if (folder.IsEmpty())
        folder = ReadSettingString(kSection, "OpenPath", "");
    COpenImageDlg dialog(owner ? CWnd::FromHandle(owner) : nullptr, name, folder, filter);
    const INT_PTR answer = dialog.DoModal();
    if (answer == IDCANCEL)
        return 0;
    if (answer != IDOK)
        return -1;
    const CString chosen = dialog.GetPathName();
    std::strncpy(path, chosen, MAX_PATH - 1);
    path[MAX_PATH - 1] = '\0';
    WriteSettingString(kSection, "OpenPath", GetFileFolder(chosen));
    return 1;
}
