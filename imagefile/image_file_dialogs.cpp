// imagefile/image_file_dialogs.cpp
//
// The open image dialog: the panel below the chooser, the preview and information of the
// selected file, and the runner that remembers the folder of the last choice.
#include "imagefile/image_file_dialogs.h"

#include "album/item_records.h"
#include "core/display_texts.h"
#include "core/frame/ui_threads.h"
#include "core/path_functions.h"
#include "core/picture_frame.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "imagefile/bitmap_drawing.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_file_descriptor.h"
#include "imagefile/image_loading.h"
#include "imagefile/kept_metadata.h"
#include "imagefile/kit_results.h"
#include "imagefile/metadata/exif_fields.h"
#include "imagefile/metadata/metadata_reading.h"
#include "imagefile/raw_fax_params.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_file_dialogs.h"

#include <algorithm>
#include <cstring>

namespace {

// Both dialogs keep their settings in this section: EnablePreview and OpenPath for opening,
// SavePath for saving.
constexpr char kImageFileDialogsSection[] = "FileDialog";

// The information fields and the index of their text in FormatImageInfoTexts's list.
struct InfoField {
    WORD id;
    int text;
};
// Each text number indexes the array ShowSelection fills, so it must stay below
// kImageInfoTextCount. The file size is missing here because ShowSelection writes it from the file
// attributes, which it has even when the image can't be read.
constexpr InfoField kInfoFields[] = {
    { IDC_OPEN_IMAGE_SIZE, 2 },
    { IDC_OPEN_COLORS, 5 },
    { IDC_OPEN_FORMAT, 0 },
    { IDC_OPEN_SUBFORMAT, 1 },
    { IDC_OPEN_MEMORY, 7 },
    { IDC_OPEN_PAGES, 8 },
};

} // namespace

// The folder is copied into m_folder because lpstrInitialDir keeps a bare pointer: the string must
// live unchanged until DoModal is done.
COpenImageDlg::COpenImageDlg(CWnd* parent, LPCTSTR name, LPCTSTR folder, LPCTSTR filter)
    : CFileDialog(TRUE, nullptr, name,
        OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLETEMPLATEHANDLE, filter,
        parent)
    , m_folder(folder ? folder : "")
{
    // With OFN_ENABLETEMPLATEHANDLE the chooser takes hInstance as a dialog template in memory,
    // not as a module, hence the casts.
    m_ofn.hInstance = reinterpret_cast<HINSTANCE>(
        const_cast<DLGTEMPLATE*>(FindImageFileDialog(IDD_OPEN_IMAGE_PANEL)));
    if (!m_folder.IsEmpty())
        m_ofn.lpstrInitialDir = m_folder;
    m_ofn.lpstrTitle = "Open image file";
}

COpenImageDlg::~COpenImageDlg() = default;

BOOL COpenImageDlg::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    // The preview box is square.
    HWND box = ::GetDlgItem(m_hWnd, IDC_OPEN_PREVIEW_BOX);
    // The width serves for both sides, so a box of 120 by 90 pixels becomes 120 by 120; SWP_NOMOVE
    // makes the zero position count for nothing.
    RECT r {};
    ::GetWindowRect(box, &r);
    ::SetWindowPos(box, nullptr, 0, 0, r.right - r.left, r.right - r.left,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::CheckDlgButton(m_hWnd, IDC_OPEN_PREVIEW,
        ReadSettingDword(kImageFileDialogsSection, "EnablePreview", 1) ? BST_CHECKED
                                                                       : BST_UNCHECKED);
    return TRUE;
}

// FALSE lets ShowSelection skip the work when the notice comes again for the path it already
// shows.
void COpenImageDlg::OnFileNameChange()
{
    ShowSelection(FALSE);
}

// Brings the picture, the information fields and the size in line with the chooser's current
// selection. With force it reads again even for an unchanged path, which is needed when the
// preview is switched on after the file was read without its picture.
void COpenImageDlg::ShowSelection(BOOL force)
{
    char path[MAX_PATH] = "";
    // The panel is a child of the chooser, so the CDM_ messages have to go to its parent.
    HWND chooser = ::GetParent(m_hWnd);
    // A negative answer means the chooser has no path to give; the empty string then clears the
    // preview and the fields below.
    if (::SendMessage(chooser, CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path)) < 0)
        path[0] = '\0';
    if (!force && m_previewed == path)
        return;
    // The path is noted before the file is read, so a file that fails is not tried again at each
    // repeated notice.
    m_previewed = path;
    // The old picture goes first: if the new selection is a folder or can't be read, the box must
    // not keep showing the previous file.
    m_preview.Reset();
    const BOOL preview = ::IsDlgButtonChecked(m_hWnd, IDC_OPEN_PREVIEW) == BST_CHECKED;
    CImageFileInfo info;
    BOOL haveInfo = FALSE;
    WIN32_FILE_ATTRIBUTE_DATA attributes {};
    // A folder can be selected too; it counts as no file, and its fields stay empty.
    const BOOL isFile = path[0] && GetFileAttributesEx(path, GetFileExInfoStandard, &attributes)
        && !(attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (isFile) {
        CWaitCursor wait;
        // One decision and one open for the preview and the texts.
        ImageFileDescriptor file;
        DescribeImageFile(path, &file);
        if (preview) {
            // The load fills info as well, so a successful preview needs no separate reading of
            // the information.
            m_preview = LoadImageFileEx(file, &info, TRUE, FALSE, nullptr, nullptr, nullptr, FALSE);
            haveInfo = m_preview && m_preview->Width > 0;
            if (!haveInfo) {
                m_preview.Reset();
                // When the picture can't be loaded, the information alone may still be readable,
                // so the texts get a second chance through the same descriptor.
                haveInfo = GetImageFileInfo(file, &info) >= 1;
            }
        } else {
            haveInfo = GetImageFileInfo(file, &info) >= 1;
        }
    }
    CString texts[kImageInfoTextCount];
    if (haveInfo)
        FormatImageInfoTexts(&info, texts);
    // Fields are written even without information, as empty strings, so that nothing of the
    // previous file remains.
    for (const InfoField& field : kInfoFields)
        ::SetDlgItemText(m_hWnd, field.id, haveInfo ? texts[field.text].GetString() : "");
    // The high half is widened before the shift; a 32-bit value can't be shifted by 32. A high
    // part of 1 and a low part of 0 give 4294967296 bytes. An empty file gives 0 and shows no
    // size.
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
    // Unchecking the box leaves the picture in m_preview and just passes null here, so the state
    // of the box has to be asked at each painting.
    const bool shown = ::IsDlgButtonChecked(m_hWnd, IDC_OPEN_PREVIEW) == BST_CHECKED;
    DrawPreviewOrCross(shown ? m_preview.Get() : nullptr, item.hDC, item.rcItem);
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
    // The parent gets WM_DESTROY while its child controls still exist, so the check box can still
    // be read. The setting is stored however the dialog was closed, by OK or by Cancel.
    case WM_DESTROY:
        WriteSettingDword(kImageFileDialogsSection, "EnablePreview",
            ::IsDlgButtonChecked(m_hWnd, IDC_OPEN_PREVIEW) == BST_CHECKED ? 1 : 0);
        break;
    default:
        break;
    }
    return CFileDialog::WindowProc(message, wParam, lParam);
}

// Returns 1 with the chosen file in path, 0 when cancelled, and -1 for a null path or a dialog
// that did not run properly. On entry path proposes the folder and name; it must be a buffer of at
// least MAX_PATH characters, since the result is written back into it.
int ShowOpenImageDialog(HWND owner, LPTSTR path)
{
    if (!path)
        return -1;
    CString filter;
    BuildOpenFilter(filter);
    CString folder;
    CString name;
    SplitFolderAndFileName(path, folder, name);
    // A folder given by the caller wins; the remembered one fills in when path has none.
    if (folder.IsEmpty())
        folder = ReadSettingString(kImageFileDialogsSection, "OpenPath", "");
    COpenImageDlg dialog(owner ? CWnd::FromHandle(owner) : nullptr, name, folder, filter);
    const INT_PTR answer = dialog.DoModal();
    if (answer == IDCANCEL)
        return 0;
    if (answer != IDOK)
        return -1;
    const CString chosen = dialog.GetPathName();
    // strncpy writes no terminator when the name fills the count, so the last character is set by
    // hand.
    std::strncpy(path, chosen, MAX_PATH - 1);
    path[MAX_PATH - 1] = '\0';
    WriteSettingString(kImageFileDialogsSection, "OpenPath", GetFileFolder(chosen));
    return 1;
}

// ---- the save dialog --------------------------------------------------------------------------

namespace {

constexpr UINT kStringCannotSave = 59532;

// Kept for the next save dialog of the process.
BOOL g_keepDate = FALSE;

// Without a bitmap the option lists are built as for a 24-bit picture.
DWORD BitsOf(const KitBitmap* bitmap)
{
    return bitmap ? static_cast<DWORD>(bitmap->BitsPerPixel) : 24;
}

// The chooser adds the chosen type's extension to a name typed without one: a picture saved
// without it is found by no program, nor by the folder windows, which list pictures by type.
void ShowDefaultExtension(HWND chooser, const CImageSaveOptions& options)
{
    CString extension;
    options.GetDefaultExtension(extension);
    // CDM_SETDEFEXT wants the extension without its period: ".tif" is sent as "tif".
    const char* text = extension.GetString();
    if (*text == '.')
        ++text;
    ::SendMessage(chooser, CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(text));
}

} // namespace

// Prepares the options before the panel exists; OnInitDialog then shows them. m_choices holds
// pointers to m_options, m_source and m_metadata, members of this same object, so the dialog must
// not be copied or moved while the choices are in use. The list and bitmap are kept as pointers
// and must outlive the dialog.
CSaveImageDlg::CSaveImageDlg(CWnd* parent, LPCTSTR name, LPCTSTR folder, const CString& filter,
    CSaveFormatList* list, KitBitmap* bitmap, DWORD format, LPCTSTR document,
    const FILETIME* fileTime, const SaveImageSource* source)
    : CFileDialog(FALSE, nullptr, name,
        OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLETEMPLATEHANDLE,
        filter, parent)
    , m_options(filter, list)
    , m_bitmap(bitmap)
    , m_initialFormat(format)
    , m_folder(folder ? folder : "")
    , m_document(document ? document : "")
    , m_metadata(document)
{
    // The panel's trackbars and up-downs.
    const INITCOMMONCONTROLSEX classes { sizeof(INITCOMMONCONTROLSEX),
        ICC_BAR_CLASSES | ICC_UPDOWN_CLASS };
    // The window classes must be registered before the panel is created from its template, thus
    // before DoModal.
    InitCommonControlsEx(&classes);
    m_options.SelectFormat(format, BitsOf(bitmap), nullptr);
    m_options.LoadDefaults();
    m_ofn.hInstance = reinterpret_cast<HINSTANCE>(
        const_cast<DLGTEMPLATE*>(FindImageFileDialog(IDD_SAVE_IMAGE_PANEL)));
    if (!m_folder.IsEmpty())
        m_ofn.lpstrInitialDir = m_folder;
    m_ofn.lpstrTitle = "Save image file";
    // The chooser counts filters from 1 and the options count groups from 0: group index 0 is
    // filter 1. OnTypeChange takes the 1 off again.
    m_ofn.nFilterIndex = static_cast<DWORD>(m_options.GetGroupIndex() + 1);
    // A file time with both halves zero counts as no date, in OnInitDialog and in ReadControls.
    if (fileTime)
        m_fileTime = *fileTime;
    if (source) {
        m_source = *source;
        m_haveSource = TRUE;
    }
    m_choices.bitmap = bitmap;
    m_choices.options = &m_options;
    m_choices.value = m_metadata.Records();
    m_choices.source = m_haveSource ? &m_source : nullptr;
    m_choices.kept = &m_metadata;
    // This is the starting resolution; ReadControls replaces it when both fields hold positive
    // numbers.
    if (bitmap)
        m_choices.resolution = SIZE { bitmap->XResolution, bitmap->YResolution };
}

// DoModal deletes the prepared file and empties its path itself; this catches one that is still
// there when the dialog goes away.
CSaveImageDlg::~CSaveImageDlg()
{
    if (!m_preparedFile.IsEmpty())
        DeleteFile(m_preparedFile);
}

// 0 when the caller named no source item. The callers ask for at least 2, so a single page offers
// no "all pages" choice either.
int CSaveImageDlg::SourcePages() const
{
    return m_haveSource && m_source.item ? static_cast<int>(m_source.item->m_fileInfo.pageCount)
                                         : 0;
}

// Sets the controls that don't depend on the format first, then lets Refill do the rest. The
// quality runs from 2 to 255, the same bounds ShowQuality and the edit field clamp to.
BOOL CSaveImageDlg::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    ::SendDlgItemMessage(m_hWnd, IDC_SAVE_QUALITY, TBM_SETRANGEMIN, FALSE, 2);
    ::SendDlgItemMessage(m_hWnd, IDC_SAVE_QUALITY, TBM_SETRANGEMAX, FALSE, 255);
    ::SendDlgItemMessage(m_hWnd, IDC_SAVE_QUALITY, TBM_SETPAGESIZE, 0, 11);
    ::SendDlgItemMessage(m_hWnd, IDC_SAVE_QUALITY_SPIN, UDM_SETRANGE32, 2, 255);
    ::SendDlgItemMessage(m_hWnd, IDC_SAVE_PAGE_SPIN, UDM_SETRANGE32, 1, 9999);
    ::SendDlgItemMessage(m_hWnd, IDC_SAVE_PAGE_SPIN, UDM_SETPOS32, 0, 1);
    ::SetDlgItemInt(m_hWnd, IDC_SAVE_PAGE_NUMBER, 1, FALSE);
    ::CheckRadioButton(m_hWnd, IDC_SAVE_OVERWRITE, IDC_SAVE_REPLACE, IDC_SAVE_OVERWRITE);
    ::CheckRadioButton(m_hWnd, IDC_SAVE_NO_ROTATION, IDC_SAVE_ROTATE_180, IDC_SAVE_NO_ROTATION);
    const int pages = SourcePages();
    if (pages >= 2) {
        CString text;
        text.Format("Save all pages (%d)", pages);
        ::SetDlgItemText(m_hWnd, IDC_SAVE_ALL_PAGES, text);
    }
    ::CheckDlgButton(m_hWnd, IDC_SAVE_ALL_PAGES, pages >= 2 ? BST_CHECKED : BST_UNCHECKED);
    ::SetDlgItemInt(
        m_hWnd, IDC_SAVE_RESOLUTION_X, UINT(std::max<LONG>(m_choices.resolution.cx, 0)), FALSE);
    ::SetDlgItemInt(
        m_hWnd, IDC_SAVE_RESOLUTION_Y, UINT(std::max<LONG>(m_choices.resolution.cy, 0)), FALSE);
    // Without a date the box is shown unchecked and disabled, but g_keepDate is not touched, so
    // the choice is back at the next save of a dated file.
    const BOOL dated = m_fileTime.dwLowDateTime || m_fileTime.dwHighDateTime;
    ::CheckDlgButton(m_hWnd, IDC_SAVE_KEEP_DATE, g_keepDate && dated ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SAVE_KEEP_DATE), dated);
    Refill();
    // The type-change notice comes when the user picks another type, so the extension of the first
    // type has to be set here.
    ShowDefaultExtension(::GetParent(m_hWnd), m_options);
    return TRUE;
}

// Fills the lists from the general to the particular, since a choice further up can change what is
// offered below: subformat, then depth, palette and dithering. Call it after each change of format
// or subformat; the quality and page controls follow the format as well.
void CSaveImageDlg::Refill()
{
    const DWORD bits = BitsOf(m_bitmap);
    m_options.FillSubformatCombo(::GetDlgItem(m_hWnd, IDC_SAVE_SUBFORMAT));
    m_options.FillColorDepthCombo(::GetDlgItem(m_hWnd, IDC_SAVE_DEPTH), bits, TRUE);
    m_options.FillPaletteCombo(::GetDlgItem(m_hWnd, IDC_SAVE_PALETTE), bits);
    m_options.FillDitheringCombo(::GetDlgItem(m_hWnd, IDC_SAVE_DITHERING), bits);
    ShowQuality();
    ApplyControlRules();
}

void CSaveImageDlg::ShowQuality()
{
    const BOOL quality = m_options.m_codeRow && (m_options.m_codeRow->flags & kFormatHasQuality);
    for (WORD id : { IDC_SAVE_QUALITY, IDC_SAVE_QUALITY_EDIT, IDC_SAVE_QUALITY_SPIN })
        ::EnableWindow(::GetDlgItem(m_hWnd, id), quality);
    // The clamp is for the display; m_qFactor itself stays as it is. A factor of 0 shows as 2.
    const int q = std::clamp<int>(m_options.m_qFactor, 2, 255);
    ::SendDlgItemMessage(m_hWnd, IDC_SAVE_QUALITY, TBM_SETPOS, TRUE, q);
    ::SendDlgItemMessage(m_hWnd, IDC_SAVE_QUALITY_SPIN, UDM_SETPOS32, 0, q);
    ::SetDlgItemInt(m_hWnd, IDC_SAVE_QUALITY_EDIT, static_cast<UINT>(q), FALSE);
    ShowWrittenQuality(quality);
}

// The factor is no quality a person knows (2 is the best, 255 the smallest file): beside it
// stands the JPEG quality it writes, as a photo program counts it.
void CSaveImageDlg::ShowWrittenQuality(BOOL quality)
{
    // For a format without quality the text stays empty, which wipes the number left by the
    // previous format.
    CString text;
    if (quality)
        text.Format("quality %d", KitQualityOfFactor(std::clamp<int>(m_options.m_qFactor, 2, 255)));
    ::SetDlgItemText(m_hWnd, IDC_SAVE_QUALITY_SHOWN, text);
}

// Enables the page controls the current format allows and sets the chooser's flags to match. It
// runs after a change of format and after each click on a placement button, since the page number
// belongs to insert and replace alone.
void CSaveImageDlg::ApplyControlRules()
{
    const DWORD flags = m_options.m_codeRow ? m_options.m_codeRow->flags : 0;
    const BOOL multi = (flags & kFormatMultiPage) != 0;
    // Both bits: pages can only be appended.
    const BOOL appendOnly = multi && (flags & kFormatFixedPages);
    auto enable = [&](WORD id, BOOL on) { ::EnableWindow(::GetDlgItem(m_hWnd, id), on); };
    auto checked = [&](WORD id) { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; };
    enable(IDC_SAVE_OVERWRITE, multi);
    enable(IDC_SAVE_APPEND, multi);
    enable(IDC_SAVE_INSERT, multi && !appendOnly);
    enable(IDC_SAVE_REPLACE, multi && !appendOnly);
    // A disabled button would stay checked, so a selected insert or replace moves to append, the
    // nearest thing the format can do.
    if (appendOnly && (checked(IDC_SAVE_INSERT) || checked(IDC_SAVE_REPLACE)))
        ::CheckRadioButton(m_hWnd, IDC_SAVE_OVERWRITE, IDC_SAVE_REPLACE, IDC_SAVE_APPEND);
    const BOOL numbered
        = multi && !appendOnly && (checked(IDC_SAVE_INSERT) || checked(IDC_SAVE_REPLACE));
    enable(IDC_SAVE_PAGE_NUMBER, numbered);
    enable(IDC_SAVE_PAGE_SPIN, numbered);
    enable(IDC_SAVE_ALL_PAGES, multi && SourcePages() >= 2);
    // Pages placed into a file need the file; a new file asks before replacing one.
    if (multi && !checked(IDC_SAVE_OVERWRITE)) {
        m_ofn.Flags |= OFN_FILEMUSTEXIST;
        m_ofn.Flags &= ~static_cast<DWORD>(OFN_OVERWRITEPROMPT);
    } else {
        m_ofn.Flags |= OFN_OVERWRITEPROMPT;
        m_ofn.Flags &= ~static_cast<DWORD>(OFN_FILEMUSTEXIST);
    }
}

// Gathers the panel's state into m_choices. It runs in OnFileNameOK and ShowPreview, while the
// controls still exist; DoModal saves from m_choices after the chooser has closed.
void CSaveImageDlg::ReadControls()
{
    const DWORD flags = m_options.m_codeRow ? m_options.m_codeRow->flags : 0;
    const BOOL multi = (flags & kFormatMultiPage) != 0;
    const BOOL appendOnly = multi && (flags & kFormatFixedPages);
    auto checked = [&](WORD id) { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; };
    // The placement buttons keep their check when a single-page format disables them, so the mode
    // read here counts only if multi is set; otherwise it becomes a new file below.
    int mode = kPlaceNewFile;
    if (checked(IDC_SAVE_APPEND))
        mode = kPlaceAppend;
    else if (checked(IDC_SAVE_INSERT))
        mode = kPlaceInsert;
    else if (checked(IDC_SAVE_REPLACE))
        mode = kPlaceReplace;
    if (appendOnly && (mode == kPlaceInsert || mode == kPlaceReplace))
        mode = kPlaceAppend;
    BOOL ok = FALSE;
    // An empty or unreadable number gives page 1; 0 is raised to 1 and 12000 is lowered to 9999.
    const UINT page = ::GetDlgItemInt(m_hWnd, IDC_SAVE_PAGE_NUMBER, &ok, FALSE);
    m_choices.placement = PagePlacement { multi ? mode : kPlaceNewFile,
        ok ? static_cast<int>(std::clamp<UINT>(page, 1, 9999)) : 1 };
    m_choices.saveAllPages = multi && SourcePages() >= 2 && checked(IDC_SAVE_ALL_PAGES);
    m_choices.rotateFlip = RotateFlipOptions {};
    // The rotation is the distance of the checked button from IDC_SAVE_NO_ROTATION, so the four
    // button ids must be consecutive and in the order of the rotation values.
    for (int i = 0; i < 4; ++i)
        if (checked(static_cast<WORD>(IDC_SAVE_NO_ROTATION + i)))
            m_choices.rotateFlip.rotation = i;
    m_choices.rotateFlip.flip = checked(IDC_SAVE_FLIP_VERTICAL);
    m_choices.rotateFlip.mirror = checked(IDC_SAVE_FLIP_HORIZONTAL);
    BOOL okX = FALSE, okY = FALSE;
    const UINT x = ::GetDlgItemInt(m_hWnd, IDC_SAVE_RESOLUTION_X, &okX, FALSE);
    const UINT y = ::GetDlgItemInt(m_hWnd, IDC_SAVE_RESOLUTION_Y, &okY, FALSE);
    // Both numbers must be usable, else the earlier resolution stays; half a pair is not taken
    // over.
    if (okX && okY && x > 0 && y > 0)
        m_choices.resolution = SIZE { static_cast<LONG>(x), static_cast<LONG>(y) };
    const BOOL dated = m_fileTime.dwLowDateTime || m_fileTime.dwHighDateTime;
    // The pointer leads to the dialog's own copy of the time and is valid as long as the dialog
    // is.
    m_choices.keepDate = g_keepDate && dated ? &m_fileTime : nullptr;
}

// Carries a new type from the chooser into the options, the panel and the typed name. The options
// must change first: Refill and the default extension both read them.
void CSaveImageDlg::OnTypeChange()
{
    m_options.SelectGroupIndex(static_cast<int>(m_ofn.nFilterIndex) - 1, TRUE);
    Refill();
    // The typed name takes the new type's extension (a pattern stays as it is).
    char spec[MAX_PATH] = "";
    HWND chooser = ::GetParent(m_hWnd);
    ::SendMessage(chooser, CDM_GETSPEC, sizeof spec, reinterpret_cast<LPARAM>(spec));
    ShowDefaultExtension(chooser, m_options);
    CString extension;
    m_options.GetDefaultExtension(extension);
    // An empty name, a pattern such as "*.bmp" and a type without a default extension leave the
    // edit field alone.
    if (spec[0] && spec[0] != '*' && !extension.IsEmpty()) {
        CString name = spec;
        SetFileExtension(name, extension);
        ::SendMessage(
            chooser, CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(name.GetString()));
    }
}

// TRUE refuses the name and keeps the chooser open, FALSE lets it close. m_nameAccepted carries
// the same answer to ShowPreview, which presses the OK button itself and has to know the outcome.
BOOL CSaveImageDlg::OnFileNameOK()
{
    // Cleared first, so that each early return below counts as a refusal.
    m_nameAccepted = FALSE;
    // Another window showing the target would show a file that changed under it.
    char path[MAX_PATH] = "";
    ::SendMessage(
        ::GetParent(m_hWnd), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
    // The document being saved may itself be open, so its own name is let through; the comparison
    // ignores case.
    if (m_document.CompareNoCase(path) != 0 && IsDocumentOpen(kOpenKindImage, path)) {
        AppMessageBox(m_hWnd,
            "Cannot save because the file with the specified name is already opened in "
            "another window.\r\nPlease specify different file name or close the file before "
            "saving.",
            MB_OK | MB_ICONEXCLAMATION);
        return TRUE;
    }
    ReadControls();
    const int mode = m_choices.placement.mode;
    if (mode != kPlaceNewFile) {
        if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
            AppMessageBox(m_hWnd,
                CString(path) + "\nFile not found.\nCheck the file name and try again.",
                MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
        }
        // Pages go only into a file of the same kind (plain and JPEG-compressed TIFF match).
        CImageFileInfo info;
        // A target whose information can't be read gets no row and is treated like one of another
        // format: the user is asked whether to overwrite it.
        const FormatCodeRow* row
            = GetImageFileInfo(path, &info) >= 1 ? FindFormatCodeRow(info.format) : nullptr;
        if (row)
            m_existingPages = static_cast<int>(info.pageCount);
        const DWORD mine = m_options.m_group;
        const BOOL same = row
            && (row->group == mine || (row->group == 6 && mine == 7)
                || (row->group == 7 && mine == 6));
        if (!same) {
            // Indexed by the placement mode, so append, insert and replace must be 1, 2 and 3. The
            // empty entry belongs to a new file, which doesn't get here.
            static const char* const kDoing[]
                = { "", "append page to", "insert page into", "replace page in" };
            CString question;
            question.Format("%s already exists.\r\nCannot %s this file due to format "
                            "difference.\r\nDo you want to overwrite it?",
                path, kDoing[mode]);
            // ApplyControlRules took the chooser's overwrite prompt away for these modes, so this
            // question takes its place. No is the default button and leads back to the chooser.
            if (AppMessageBox(m_hWnd, question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
                != IDYES)
                return TRUE;
            // Only the stored choice changes, not the buttons. ReadControls must therefore not run
            // again between here and the save, or the mode would be back to placing pages.
            m_choices.placement = PagePlacement { kPlaceNewFile, 1 };
        }
    }
    m_nameAccepted = TRUE;
    return FALSE;
}

// Shows the picture as it would be saved and, on Save, tries to close the chooser with the file
// already made. That file ends in one of two ways: kept in m_preparedFile for DoModal, or deleted
// here.
void CSaveImageDlg::ShowPreview()
{
    ReadControls();
    char spec[MAX_PATH] = "";
    HWND chooser = ::GetParent(m_hWnd);
    ::SendMessage(chooser, CDM_GETSPEC, sizeof spec, reinterpret_cast<LPARAM>(spec));
    const BOOL nameUsable = spec[0] && spec[0] != '*';
    CSavePreviewDlg preview(this, m_choices, nameUsable);
    const INT_PTR answer = preview.DoModal();
    const CString made = preview.GetTemporaryPath();
    if (answer != IDOK) {
        DeleteFile(made); // closed without Save: already gone, made sure
        return;
    }
    // Save: the chooser's own OK checks the name; when it takes it, the file made is the one
    // saved.
    m_nameAccepted = FALSE;
    ::SendMessage(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
        reinterpret_cast<LPARAM>(::GetDlgItem(chooser, IDOK)));
    // SendMessage returns after OnFileNameOK has run, so both values are its answer. Closing the
    // chooser waits until this handler returns, so m_preparedFile is set before DoModal looks at
    // it. For pages placed into an existing file the made file is dropped, and DoModal saves
    // through SaveWithChoices.
    if (m_nameAccepted && m_choices.placement.mode == kPlaceNewFile) {
        if (!m_preparedFile.IsEmpty())
            DeleteFile(m_preparedFile);
        m_preparedFile = made;
    } else {
        DeleteFile(made);
    }
}

LRESULT CSaveImageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
        HWND combo = reinterpret_cast<HWND>(lParam);
        const LRESULT selection = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
        // With nothing selected CB_GETCURSEL gives a negative index, and the value becomes 0
        // instead of the data of a missing item.
        const LRESULT data = selection < 0 ? 0 : ::SendMessage(combo, CB_GETITEMDATA, selection, 0);
        const DWORD bits = BitsOf(m_bitmap);
        switch (LOWORD(wParam)) {
        case IDC_SAVE_SUBFORMAT:
            m_options.SelectFormatCode(static_cast<DWORD>(data));
            Refill();
            return 0;
        // The depth list itself is not filled again, just the two that depend on it; a palette
        // choice likewise refills the dithering alone.
        case IDC_SAVE_DEPTH:
            m_options.m_bitsPerPixel = static_cast<WORD>(data);
            m_options.FillPaletteCombo(::GetDlgItem(m_hWnd, IDC_SAVE_PALETTE), bits);
            m_options.FillDitheringCombo(::GetDlgItem(m_hWnd, IDC_SAVE_DITHERING), bits);
            return 0;
        case IDC_SAVE_PALETTE:
            m_options.m_paletteType = static_cast<WORD>(data);
            m_options.FillDitheringCombo(::GetDlgItem(m_hWnd, IDC_SAVE_DITHERING), bits);
            return 0;
        case IDC_SAVE_DITHERING:
            m_options.m_dithering = static_cast<WORD>(data);
            return 0;
        default:
            break;
        }
    }
    // Other controls can send WM_HSCROLL too, so the sender's handle is compared with the
    // trackbar's.
    if (message == WM_HSCROLL
        && reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, IDC_SAVE_QUALITY)) {
        m_options.m_qFactor
            = static_cast<WORD>(::SendDlgItemMessage(m_hWnd, IDC_SAVE_QUALITY, TBM_GETPOS, 0, 0));
        ::SendDlgItemMessage(m_hWnd, IDC_SAVE_QUALITY_SPIN, UDM_SETPOS32, 0, m_options.m_qFactor);
        ShowWrittenQuality(TRUE);
        return 0;
    }
    // The number is taken when the field loses the focus, not at each key: the "1" typed first for
    // 120 would be raised to 2 at once.
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_SAVE_QUALITY_EDIT
        && HIWORD(wParam) == EN_KILLFOCUS) {
        BOOL ok = FALSE;
        const UINT typed = ::GetDlgItemInt(m_hWnd, IDC_SAVE_QUALITY_EDIT, &ok, FALSE);
        // The clamp comes before the narrowing to WORD: 70000 becomes 255, while cut to 16 bits
        // first it would be 4464. Text that is no number gives 2.
        m_options.m_qFactor = static_cast<WORD>(std::clamp<UINT>(ok ? typed : 2, 2, 255));
        ShowQuality();
        return 0;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_SAVE_RESET:
            m_options.Reset();
            m_options.SelectFormat(m_initialFormat, BitsOf(m_bitmap), nullptr);
            ::CheckRadioButton(
                m_hWnd, IDC_SAVE_NO_ROTATION, IDC_SAVE_ROTATE_180, IDC_SAVE_NO_ROTATION);
            ::CheckDlgButton(m_hWnd, IDC_SAVE_FLIP_VERTICAL, BST_UNCHECKED);
            ::CheckDlgButton(m_hWnd, IDC_SAVE_FLIP_HORIZONTAL, BST_UNCHECKED);
            // The fields go back to the bitmap's resolution, and ReadControls takes it from there;
            // negative values show as 0.
            if (m_bitmap) {
                ::SetDlgItemInt(m_hWnd, IDC_SAVE_RESOLUTION_X,
                    UINT(std::max<LONG>(m_bitmap->XResolution, 0)), FALSE);
                ::SetDlgItemInt(m_hWnd, IDC_SAVE_RESOLUTION_Y,
                    UINT(std::max<LONG>(m_bitmap->YResolution, 0)), FALSE);
            }
            Refill();
            return 0;
        case IDC_SAVE_KEEP_DATE:
            g_keepDate = ::IsDlgButtonChecked(m_hWnd, IDC_SAVE_KEEP_DATE) == BST_CHECKED;
            return 0;
        // A click on a placement button changes which page controls apply and whether the file
        // must exist.
        case IDC_SAVE_OVERWRITE:
        case IDC_SAVE_APPEND:
        case IDC_SAVE_INSERT:
        case IDC_SAVE_REPLACE:
            ApplyControlRules();
            return 0;
        case IDC_SAVE_PREVIEW:
            ShowPreview();
            return 0;
        default:
            break;
        }
    }
    return CFileDialog::WindowProc(message, wParam, lParam);
}

// Runs the chooser and then does the saving itself, so IDOK means that the file was written. A
// failed save is reported here and returned as IDCANCEL, so callers show no second message.
INT_PTR CSaveImageDlg::DoModal()
{
    const INT_PTR answer = CFileDialog::DoModal();
    if (answer != IDOK) {
        if (!m_preparedFile.IsEmpty())
            DeleteFile(m_preparedFile);
        m_preparedFile.Empty();
        return answer;
    }
    // The options are stored before the save and are therefore remembered even if it fails.
    m_options.StoreDefaults();
    CWaitCursor wait;
    const CString path = GetPathName();
    int result = 0;
    if (!m_preparedFile.IsEmpty()) {
        // The file the preview showed is the saved one.
        result = CopyFile(m_preparedFile, path, FALSE) ? 1 : kResultSaveFailed;
        // This needs both names, so it comes after the copy has succeeded and before the prepared
        // file is deleted.
        if (result == 1 && m_options.m_format >= 66 && m_options.m_format <= 68)
            RenameRawFaxParams(m_preparedFile, path);
        DeleteFile(m_preparedFile);
        m_preparedFile.Empty();
    } else {
        // The parent is painted now, since the save can take a while and the closed chooser would
        // leave its mark on the window until then.
        if (m_pParentWnd && m_pParentWnd->m_hWnd)
            ::UpdateWindow(m_pParentWnd->m_hWnd);
        result = SaveWithChoices(path, m_choices);
    }
    if (result < 1) {
        HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
        AppMessageBox(owner, FormatResString(kStringCannotSave, path), MB_OK | MB_ICONEXCLAMATION);
        return IDCANCEL;
    }
    return IDOK;
}

int ShowSaveImageDialog(HWND owner, LPTSTR path, KitBitmap* bitmap, DWORD format,
    BOOL useSavedFolder, const FILETIME* fileTime)
{
    return ShowSaveImageDialogEx(owner, path, bitmap, format, useSavedFolder, fileTime, nullptr);
}

// Returns 1 with the saved name in path, 0 when cancelled or when the save failed and was
// reported, -2 for a null bitmap, and -1 for a null path, an empty format list or a dialog
// failure. As in ShowOpenImageDialog, path must hold MAX_PATH characters.
int ShowSaveImageDialogEx(HWND owner, LPTSTR path, KitBitmap* bitmap, DWORD format,
    BOOL useSavedFolder, const FILETIME* fileTime, const SaveImageSource* source)
{
    if (!bitmap)
        return -2;
    if (!path)
        return -1;
    CString filter;
    CSaveFormatList list;
    BuildSaveFormatList(filter, list, FALSE, nullptr);
    if (list.GetCount() == 0) {
        AppMessageBox(owner, "Cannot save the image file.\nNo filter modules found.",
            MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    CString folder;
    CString name;
    SplitFolderAndFileName(path, folder, name);
    // A copy taken before path receives the new name; the dialog uses it to recognize the
    // document's own file.
    const CString document = path;
    // With useSavedFolder the remembered folder replaces the one in path, but if nothing is
    // remembered yet the folder in path still serves.
    if (folder.IsEmpty() || useSavedFolder) {
        const CString saved = ReadSettingString(kImageFileDialogsSection, "SavePath", "");
        if (!saved.IsEmpty())
            folder = saved;
    }
    CSaveImageDlg dialog(owner ? CWnd::FromHandle(owner) : nullptr, name, folder, filter, &list,
        bitmap, format, document, fileTime, source);
    const INT_PTR answer = dialog.DoModal();
    if (answer == IDCANCEL)
        return 0;
    if (answer != IDOK)
        return -1;
    const CString saved = dialog.GetPathName();
    std::strncpy(path, saved, MAX_PATH - 1);
    path[MAX_PATH - 1] = '\0';
    WriteSettingString(kImageFileDialogsSection, "SavePath", GetFileFolder(saved));
    return 1;
}

// Loads one page of the item's file and offers it in the save dialog. Returns -2 when the item is
// null, has no path or can't be loaded, else the result of ShowSaveImageDialogEx.
int SaveItemPictureAs(HWND owner, CBaseItem* item, DWORD page)
{
    if (!item || item->m_path.IsEmpty())
        return -2;
    const CString path = item->m_path;
    KitBitmapPtr bitmap = LoadImageFilePage(path, static_cast<int>(page), item);
    if (!bitmap)
        return -2;
    CImageFileInfo info;
    // Format codes from 8192 up, like a file whose information can't be read, are passed as 0
    // instead of as the starting format.
    const DWORD format = GetImageFileInfo(path, &info) > 0 && info.format < 8192
        ? static_cast<DWORD>(info.format)
        : 0;
    char buffer[MAX_PATH] = {};
    // The buffer starts zeroed and its last character is never written, so the name is terminated
    // even when it is cut.
    std::strncpy(buffer, path, sizeof buffer - 1);
    // The source lets the dialog offer all pages of the item's file, while the bitmap holds just
    // the one loaded above. The bitmap stays owned here and lives until the modal dialog has
    // returned.
    SaveImageSource source;
    source.item = item;
    source.page = static_cast<int>(page);
    source.path = path;
    return ShowSaveImageDialogEx(
        owner, buffer, bitmap.Get(), format, TRUE, &item->m_fileTime, &source);
}
