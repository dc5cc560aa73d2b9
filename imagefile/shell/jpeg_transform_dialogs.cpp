// imagefile/shell/jpeg_transform_dialogs.cpp
//
// The preview of dialog 642 works on a copy of the picture already resampled to the box, so
// a click on a radio button only turns a small bitmap. The file itself is turned by the JPEG
// library on its coefficients (jpeg_transform.cpp); the dialogs only choose.
#include "imagefile/shell/jpeg_transform_dialogs.h"

#include "core/picture_frame.h"
#include "core/string_resources.h"
#include "imagefile/bitmap_drawing.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_loading.h"
#include "platform/afx/cmd_target.h"
#include "platform/imaging/kit_jpeg_transform.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/item_dialogs.h"

namespace {

// Lets the user choose a lossless JPEG transformation, previews it and applies it to the file.
// TransformJpegFileWithDialog runs the whole command: it checks the file, loads the picture for
// CJpegTransformDlg, asks through CJpegCropDlg when edge pixels are at stake, then calls
// TransformJpegFileInPlace. Each dialog procedure finds its data through a pointer stored in
// DWLP_USER at WM_INITDIALOG. In the transform dialog m_fitted is the unturned source and
// m_preview is rebuilt from it after each click. The file is not written until the questions are
// answered.
constexpr UINT kStringReadOnly = 60016; // "The file is read only. Continue anyway?"
constexpr UINT kStringCannotTransform = 59858;

void ShowTransformFailure(HWND owner, HRESULT hr)
{
    CString text = LoadResString(kStringCannotTransform);
    text += "\n";
    AppendErrorMessage(static_cast<DWORD>(hr), nullptr, text);
    AppMessageBox(owner, text, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

// ---- CJpegTransformDlg -------------------------------------------------------------------------

CJpegTransformDlg::CJpegTransformDlg(HWND owner, const KitBitmap* bitmap)
    : m_owner(owner)
    , m_bitmap(bitmap)
{
}

CJpegTransformDlg::~CJpegTransformDlg() = default;

INT_PTR CJpegTransformDlg::DoModal()
{
    // Blocks until the dialog ends, and the bitmap given to the constructor must live that long.
    // m_code and m_grayscale hold the user's choice only when the result is IDOK; a dialog that
    // cannot be created gives -1.
    return DialogBoxIndirectParam(nullptr, FindItemDialog(IDD_JPEG_TRANSFORM), m_owner,
        &CJpegTransformDlg::DialogProc, reinterpret_cast<LPARAM>(this));
}

KitBitmapPtr CJpegTransformDlg::TransformedCopy(const KitBitmap* bitmap, int code, BOOL grayscale)
{
    // Works on a copy, so the source can serve for the next choice.
    KitBitmapPtr copy = CopyBitmap(bitmap);
    if (!copy)
        return nullptr;
    if (grayscale)
        KitGrayscaleBitmap(copy.Get());
    switch (code) {
    case KDX_JPEG_FLIP_HORIZONTAL:
        KitReverseBitmap(copy.Get());
        break;
    case KDX_JPEG_FLIP_VERTICAL:
        KitFlipBitmap(copy.Get());
        break;
    case KDX_JPEG_TRANSPOSE: // across the main diagonal
        // A quarter turn to the left followed by a top-to-bottom flip swaps rows and columns: the
        // top right pixel goes to the top left, then to the bottom left, where a transposition
        // puts it.
        RotateBitmapDegrees(copy.Get(), -90);
        KitFlipBitmap(copy.Get());
        break;
    case KDX_JPEG_TRANSVERSE: // across the other diagonal
        // The same with a turn to the right: the top left pixel goes to the top right, then to the
        // bottom right.
        RotateBitmapDegrees(copy.Get(), 90);
        KitFlipBitmap(copy.Get());
        break;
    case KDX_JPEG_ROTATE_90:
        RotateBitmapDegrees(copy.Get(), 90);
        break;
    case KDX_JPEG_ROTATE_180:
        RotateBitmapDegrees(copy.Get(), 180);
        break;
    case KDX_JPEG_ROTATE_270:
        // 270 degrees is given as -90, the same pairing that CodeForAngle uses for files.
        RotateBitmapDegrees(copy.Get(), -90);
        break;
    default:
        break;
    }
    return copy;
}

int CJpegTransformDlg::SelectedCode(HWND dialog) const
{
    // The position in kJpegTransformIds is the transformation code, so that table must stay in the
    // order of the KDX_JPEG codes and hold eight entries.
    for (int code = 0; code < 8; ++code)
        if (::IsDlgButtonChecked(dialog, kJpegTransformIds[code]) == BST_CHECKED)
            return code;
    return 0;
}

BOOL CJpegTransformDlg::OnInitDialog(HWND dialog)
{
    RECT box {};
    ::GetClientRect(::GetDlgItem(dialog, IDC_JPEG_PREVIEW), &box);
    if (m_bitmap && m_bitmap->Width > 0 && m_bitmap->Height > 0) {
        // If no usable rectangle comes out below, the copy stays at full size and WM_DRAWITEM fits
        // it while drawing.
        m_fitted = CopyBitmap(m_bitmap);
        RECT fitted {};
        if (m_fitted
            && FitRectToFrame(
                   &fitted, &box, m_bitmap->Width, m_bitmap->Height, FIT_HCENTER | FIT_VCENTER)
                == 1
            && fitted.right > fitted.left && fitted.bottom > fitted.top)
            KitSizeBitmap(m_fitted.Get(), fitted.right - fitted.left, fitted.bottom - fitted.top,
                KIT_SIZE_RESAMPLE);
    }
    ::CheckDlgButton(dialog, IDC_JPEG_NONE, BST_CHECKED);
    // A picture of 256 colours or fewer has nothing to turn grey.
    ::EnableWindow(
        ::GetDlgItem(dialog, IDC_JPEG_GRAYSCALE), m_bitmap && m_bitmap->BitsPerPixel > 8);
    // Comes after the button has been checked, because the preview is built from the state of the
    // controls.
    RebuildPreview(dialog);
    return TRUE;
}

void CJpegTransformDlg::RebuildPreview(HWND dialog)
{
    // Frees the old preview before the new copy is made, so the two do not occupy memory together.
    m_preview.Reset();
    // Starts from m_fitted each time, so choices do not add up: clicking the 90 degree turn and
    // then the 180 degree one shows 180 degrees, not 270.
    m_preview = TransformedCopy(m_fitted.Get(), SelectedCode(dialog),
        ::IsDlgButtonChecked(dialog, IDC_JPEG_GRAYSCALE) == BST_CHECKED);
    ::InvalidateRect(::GetDlgItem(dialog, IDC_JPEG_PREVIEW), nullptr, FALSE);
}

INT_PTR CALLBACK CJpegTransformDlg::DialogProc(
    HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer. Windows sends some messages, such as
    // WM_SETFONT, before that, hence the tests of self below.
    auto* self = reinterpret_cast<CJpegTransformDlg*>(::GetWindowLongPtr(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        self = reinterpret_cast<CJpegTransformDlg*>(lParam);
        ::SetWindowLongPtr(dialog, DWLP_USER, lParam);
        return self->OnInitDialog(dialog);
    case WM_COMMAND: {
        if (!self)
            return FALSE;
        const WORD id = LOWORD(wParam);
        if (id == IDOK) {
            // The controls are read here, while the dialog still exists; after DoModal returns
            // only the members are left.
            self->m_code = self->SelectedCode(dialog);
            self->m_grayscale = ::IsDlgButtonChecked(dialog, IDC_JPEG_GRAYSCALE) == BST_CHECKED;
            ::EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            ::EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        // Radio buttons and the grayscale box alike report BN_CLICKED, so one branch refreshes the
        // preview for all of them.
        if (HIWORD(wParam) == BN_CLICKED) {
            self->RebuildPreview(dialog);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!self || !item || item->CtlID != IDC_JPEG_PREVIEW)
            return FALSE;
        // Falls back to the unturned picture when the turned copy could not be made.
        const KitBitmap* shown = self->m_preview ? self->m_preview.Get() : self->m_fitted.Get();
        // With no picture, or when drawing fails, the box is filled with the dialog's face colour,
        // as the invalidation does not erase it.
        if (!shown
            || DrawBitmapFitted(shown, item->hDC, &item->rcItem, nullptr, FIT_HCENTER | FIT_VCENTER,
                   GetSysColorBrush(COLOR_BTNFACE))
                != 1)
            ::FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// ---- CJpegCropDlg ------------------------------------------------------------------------------

namespace {

// Lives on the stack of CJpegCropDlg::DoModal and is reached by pointer from the dialog procedure,
// which works because the dialog is modal. titleText is borrowed from the dialog object.
struct CropRun {
    const CString* titleText;
    BOOL allowRecompress;
    JpegCropChoice choice;
};

} // namespace

CJpegCropDlg::CJpegCropDlg(HWND owner, LPCTSTR titleText, BOOL allowRecompress)
    : m_owner(owner)
    , m_titleText(titleText ? titleText : "")
    , m_allowRecompress(allowRecompress)
{
}

JpegCropChoice CJpegCropDlg::DoModal()
{
    CropRun run { &m_titleText, m_allowRecompress, JpegCropChoice::Cancel };
    const INT_PTR result = DialogBoxIndirectParam(nullptr, FindItemDialog(IDD_JPEG_CROP), m_owner,
        &CJpegCropDlg::DialogProc, reinterpret_cast<LPARAM>(&run));
    // Closing, cancelling or failing to create the dialog all end as Cancel, whatever choice
    // holds.
    return result == IDOK ? run.choice : JpegCropChoice::Cancel;
}

INT_PTR CALLBACK CJpegCropDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* run = reinterpret_cast<CropRun*>(::GetWindowLongPtr(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        run = reinterpret_cast<CropRun*>(lParam);
        ::SetWindowLongPtr(dialog, DWLP_USER, lParam);
        ::SendDlgItemMessage(dialog, IDC_CROP_ICON, STM_SETICON,
            reinterpret_cast<WPARAM>(::LoadIcon(nullptr, IDI_WARNING)), 0);
        if (!run->allowRecompress) {
            ::EnableWindow(::GetDlgItem(dialog, IDC_CROP_RECOMPRESS), FALSE);
            ::EnableWindow(::GetDlgItem(dialog, IDC_CROP_RECOMPRESS_TEXT), FALSE);
        }
        if (!run->titleText->IsEmpty()) {
            // The caption comes from the dialog template, up to 255 characters, and the title text
            // is added after a space. An empty text leaves the caption as it is.
            char caption[256] = {};
            ::GetWindowText(dialog, caption, sizeof caption);
            CString title = caption;
            title += " ";
            title += *run->titleText;
            ::SetWindowText(dialog, title);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (!run)
            return FALSE;
        // Each choice button closes the dialog at once. They all end it with IDOK, and run->choice
        // tells DoModal which one it was.
        switch (LOWORD(wParam)) {
        case IDC_CROP_NO:
            run->choice = JpegCropChoice::DoNotCrop;
            break;
        case IDC_CROP_YES:
            run->choice = JpegCropChoice::Crop;
            break;
        case IDC_CROP_RECOMPRESS:
            // Repeats the limit set at initialisation, so a command for the disabled button leaves
            // the dialog open and the choice unchanged.
            if (!run->allowRecompress)
                return TRUE;
            run->choice = JpegCropChoice::Recompress;
            break;
        case IDCANCEL:
            ::EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
        ::EndDialog(dialog, IDOK);
        return TRUE;
    default:
        return FALSE;
    }
}

// Has the signature of JpegCropChooser, so it can be installed with SetJpegCropChooser. The path
// serves only as title text.
JpegCropChoice AskJpegCrop(HWND owner, LPCTSTR path, BOOL allowRecompress)
{
    CJpegCropDlg dialog(owner, path, allowRecompress);
    return dialog.DoModal();
}

// ---- the command -------------------------------------------------------------------------------

HRESULT TransformJpegFileWithDialog(HWND owner, LPCTSTR path)
{
    if (!path || !*path)
        return E_INVALIDARG;
    CImageFileInfo info;
    if (GetImageFileInfo(path, &info) < 1)
        return E_FAIL;
    DWORD kind = 0;
    const HRESULT check = CheckJpegTransformInPlace(&info, &kind);
    if (check != 0)
        return check;
    // The check also gives 0 for lossless formats such as can be saved in their depth, which the
    // JPEG library cannot transform.
    if (kind != kFormatKindJpeg)
        return 1;
    const DWORD attributes = GetFileAttributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)
        && AppMessageBox(owner, LoadResString(kStringReadOnly), MB_YESNO | MB_ICONEXCLAMATION)
            != IDYES)
        return 1;
    KitBitmapPtr bitmap
        = LoadImageFileEx(path, &info, TRUE, FALSE, nullptr, nullptr, nullptr, FALSE);
    if (!bitmap) {
        ShowTransformFailure(owner, E_FAIL);
        return E_FAIL;
    }
    CJpegTransformDlg dialog(owner, bitmap.Get());
    const INT_PTR answer = dialog.DoModal();
    // Frees the full-size picture before the file is worked on. The dialog object still points at
    // it, so only m_code and m_grayscale may be used from here on.
    bitmap.Reset();
    // Grayscale without a turn is still a change; only both missing counts as nothing to do.
    if (answer != IDOK || (dialog.m_code == KDX_JPEG_NONE && !dialog.m_grayscale))
        return 1;
    BOOL trim = FALSE;
    if (kdxJpegMayImageBeTrimmed(path, dialog.m_code) == 0) {
        // Recompression is not offered because this command has no such path, so the default
        // branch stands for Cancel.
        switch (AskJpegCrop(owner, path, FALSE)) {
        case JpegCropChoice::Crop:
            trim = TRUE;
            break;
        case JpegCropChoice::DoNotCrop:
            break;
        default:
            return 1;
        }
    }
    HRESULT hr;
    {
        // The inner block ends the wait cursor before an error message can appear.
        CWaitCursor wait;
        hr = TransformJpegFileInPlace(owner, path, dialog.m_code, dialog.m_grayscale, trim);
    }
    if (FAILED(hr)) {
        ShowTransformFailure(owner, hr);
        return hr;
    }
    return S_OK;
}
