// imagefile/save_preview_dialog.cpp
//
// SaveWithChoices and the save preview dialog (template 353).
#include "imagefile/save_preview_dialog.h"

#include "core/display_texts.h"
#include "core/registered_messages.h"
#include "core/string_resources.h"
#include "imagefile/bitmap_drawing.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_file_dialogs.h"

namespace {

// Carries out the save that a set of choices describes, and lets the user see its outcome first.
// The dialog opens with Save disabled; its first paint shows a waiting text and posts the internal
// message, whose handler writes the temporary file, loads it back and redraws the box. Saving runs
// through the same SaveWithChoices as a real save, so the preview shows what the options actually
// produce. The flags m_preparing and m_fileMade steer both the painting and whether IDOK is
// accepted.
constexpr WPARAM kPrepare = 1; // the internal message's job: write and read back the file

const RotateFlipOptions* TransformOf(const SaveImageChoices& c)
{
    const RotateFlipOptions& r = c.rotateFlip;
    // Null stands for no transform. Otherwise the pointer leads into the caller's record, which
    // must outlive the save.
    return r.rotation || r.flip || r.mirror ? &r : nullptr;
}

} // namespace

int SaveWithChoices(LPCTSTR path, const SaveImageChoices& c)
{
    // Both sides must be positive; a size such as 300 by 0 counts as no resolution.
    const SIZE* resolution = c.resolution.cx > 0 && c.resolution.cy > 0 ? &c.resolution : nullptr;
    int result = 0;
    const KeptSaveScope kept(c.kept, c.placement.mode == kPlaceNewFile);
    if (c.saveAllPages && c.source)
        result = SaveImagePagesSafely(path, c.bitmap, c.options, TransformOf(c), c.value,
            &c.placement, c.source, resolution, c.keepDate);
    else
        result = SaveImageFile(path, c.bitmap, c.options, TransformOf(c), c.value, &c.placement,
            resolution, c.keepDate);
    // Metadata is put in only after a successful save and only into a new file, not when pages are
    // placed into an existing one.
    if (result >= 1 && c.kept && c.placement.mode == kPlaceNewFile)
        c.kept->KeepIn(path);
    return result;
}

CSavePreviewDlg::CSavePreviewDlg(CWnd* parent, const SaveImageChoices& choices, BOOL nameUsable)
    : m_choices(choices)
    , m_options(*choices.options, FALSE)
    , m_nameUsable(nameUsable)
{
    // The copied record still points at the caller's options; from here on the preview works with
    // its own copy.
    m_choices.options = &m_options;
    CString extension;
    m_options.GetDefaultExtension(extension);
    m_temporary = MakeTemporarySavePath(extension);
    InitModalIndirect(FindImageFileDialog(IDD_SAVE_PREVIEW), parent);
}

CSavePreviewDlg::~CSavePreviewDlg() = default;

BOOL CSavePreviewDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    return TRUE; // the work starts at the first paint, once the box says it is coming
}

void CSavePreviewDlg::Prepare()
{
    // A repeated message must not write the file a second time.
    if (!m_preparing)
        return;
    {
        CWaitCursor wait;
        // A file of its own: placing pages into the target needs the target, and the caller
        // takes this file as the saved one only for a new file.
        SaveImageChoices choices = m_choices;
        choices.placement = PagePlacement { kPlaceNewFile, 1 };
        m_fileMade = SaveWithChoices(m_temporary, choices) >= 1;
        if (m_fileMade) {
            CImageFileInfo info;
            m_preview = LoadImageFileEx(
                m_temporary, &info, FALSE, TRUE, nullptr, nullptr, nullptr, FALSE);
        } else {
            // Removes whatever a failed save may have left behind.
            DeleteFile(m_temporary);
        }
    }
    m_preparing = FALSE;
    WIN32_FILE_ATTRIBUTE_DATA attributes {};
    if (m_fileMade && GetFileAttributesEx(m_temporary, GetFileExInfoStandard, &attributes)) {
        // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes. The cast
        // comes before the shift, as a DWORD cannot be shifted by 32.
        const ULONGLONG size
            = (static_cast<ULONGLONG>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
        ::SetDlgItemText(m_hWnd, IDC_PREVIEW_FILE_SIZE, FormatSizeText(size, TRUE));
    }
    if (m_fileMade && m_nameUsable) {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), TRUE);
        ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
    }
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_PREVIEW_BOX), nullptr, FALSE);
}

void CSavePreviewDlg::PaintPreview(const DRAWITEMSTRUCT& item)
{
    ::FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if (m_preparing) {
        RECT text = item.rcItem;
        const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
        DrawText(item.hDC, "Preparing preview, please wait...", -1, &text,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SetBkMode(item.hDC, oldMode);
        // Posted once and not called directly, so this paint finishes and the text is visible
        // before the long work blocks the thread.
        if (m_firstPaint) {
            m_firstPaint = FALSE;
            ::PostMessage(m_hWnd, CORVA_MSG_INTERNAL, kPrepare, 0);
        }
        return;
    }
    DrawPreviewOrCross(m_preview.Get(), item.hDC, item.rcItem);
}

void CSavePreviewDlg::OnCancel()
{
    // Closed without Save: the file goes.
    DeleteFile(m_temporary);
    CDialog::OnCancel();
}

LRESULT CSavePreviewDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CORVA_MSG_INTERNAL && wParam == kPrepare) {
        Prepare();
        return 0;
    }
    switch (message) {
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlID == IDC_PREVIEW_BOX) {
            PaintPreview(*item);
            return TRUE;
        }
        break;
    }
    case WM_COMMAND:
        // Guards the command itself, in addition to the disabled button.
        if (LOWORD(wParam) == IDOK && !(m_fileMade && m_nameUsable))
            return 0; // nothing to take as the saved file
        if (LOWORD(wParam) == IDOK)
            m_saved = TRUE;
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
