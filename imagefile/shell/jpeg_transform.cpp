// imagefile/shell/jpeg_transform.cpp
//
// File rotation and the lossless JPEG transformations. The file is replaced only after the
// whole new one exists: the lossless path writes a temporary name beside it ("photo001.jpg_")
// and swaps it in, the recompressing path goes through SaveImageFile, which does the same.
#include "imagefile/shell/jpeg_transform.h"

#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_loading.h"
#include "imagefile/image_saving.h"
#include "imagefile/metadata/exif_reader.h"
#include "imagefile/metadata/exif_writer.h"
#include "imagefile/metadata/metadata_reading.h"
#include "platform/imaging/kit_jpeg_transform.h"
#include "platform/win32/user/user.h"

#include <atomic>

namespace {

// Turns image files in place, by an angle, by their EXIF orientation or by a transformation code.
// RotateImageFile and AutoRotateJpegFile first pass the file's record through CheckInPlace, then
// send JPEG files to TransformThroughTemporary; RotateImageFile sends the rest, and JPEG files
// that cannot or should not be turned losslessly, to RotateByRecompression. Both take the old
// write time before the change and put it back after success. Result 1 means the file was left
// alone without an error, so callers must tell it from 0. The one shared state is the crop
// chooser, which has to be installed before a crop question can be answered.
constexpr WORD kJpegTransformTagOrientation = 274;

std::atomic<JpegCropChooser> g_cropChooser { nullptr };

JpegCropChoice AskCrop(HWND owner, LPCTSTR path, BOOL allowRecompress)
{
    // Loaded once, so the null test and the call use the same pointer even when SetJpegCropChooser
    // swaps it in between.
    JpegCropChooser chooser = g_cropChooser.load();
    return chooser ? chooser(owner, path, allowRecompress) : JpegCropChoice::Cancel;
}

HRESULT CheckInPlace(const CImageFileInfo* info, DWORD* kind, bool recompressLossy)
{
    if (!info)
        return E_INVALIDARG;
    const FormatCodeRow* row = FindFormatCodeRow(info->format);
    // Stored before the page and depth tests, so a caller learns the kind even when the answer is
    // 1.
    if (kind)
        *kind = row ? row->kind : kFormatKindNotWritable;
    // Several pages are refused because the recompressing path loads and saves a single bitmap.
    if (!row || info->pageCount > 1)
        return 1;
    switch (row->kind) {
    case kFormatKindJpeg:
        return 0;
    case kFormatKindLossy:
        if (!recompressLossy)
            return 1;
        // A lossy format that may be recompressed must still pass the depth test below.
        [[fallthrough]];
    case kFormatKindLossless:
        return row->CanSaveDepth(info->bitsPerPixel) ? 0 : 1;
    default:
        return 1;
    }
}

// The file's last-write time, kept across the change when "KeepModifiedTime" is on.
class ModifiedTimeKeeper {
public:
    // Has to be built before the file is replaced, since it reads the time here. It keeps only the
    // pointer, so path must outlive the object.
    explicit ModifiedTimeKeeper(LPCTSTR path)
        : m_path(path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        // When the attributes cannot be read m_keep stays false, so Restore does not write the
        // zero time.
        m_keep = ReadSettingDword("Image", "KeepModifiedTime", 1) != 0
            && GetFileAttributesEx(path, GetFileExInfoStandard, &data);
        m_time = data.ftLastWriteTime;
    }
    void Restore() const
    {
        if (!m_keep)
            return;
        // Share mode 0 makes the open fail while another handle is in use; the file then simply
        // keeps its new time.
        HANDLE file = CreateFile(
            m_path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        SetFileTime(file, nullptr, nullptr, &m_time);
        CloseHandle(file);
    }

private:
    LPCTSTR m_path;
    bool m_keep = false;
    FILETIME m_time = {};
};

// Lossless transform of path through a temporary file beside it, then the swap.
HRESULT TransformThroughTemporary(HWND owner, LPCTSTR path, int code, BOOL grayscale, BOOL trim)
{
    // The temporary lies in the same folder because ReplaceFile needs both files on one volume.
    CString temporary(path);
    if (!MakeUniqueFileName(temporary))
        return E_FAIL;
    temporary += "_"; // photo.jpg becomes photo001.jpg_
    HRESULT hr = kdxJpegTransform(owner, code, 2, grayscale, trim, path, temporary);
    if (FAILED(hr)) {
        DeleteFile(temporary);
        return hr;
    }
    // Every value below 2 reads as upright: 0 says the picture was turned to match.
    if (ReadSettingDword("General", "KeepOrientationTag", 0) == 0)
        WriteExifShortTag(temporary, kJpegTransformTagOrientation, 0, kExifTargetIfd0, TRUE);
    // The tag is reset before this swap, so the turned pixels and their new tag appear under the
    // real name together.
    if (!ReplaceFile(path, temporary, nullptr, 0, nullptr, nullptr)) {
        // Read before DeleteFile, which can overwrite the last error. A code of 0 would convert to
        // S_OK and report success, hence the E_FAIL.
        const DWORD error = GetLastError();
        DeleteFile(temporary);
        return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    return S_OK;
}

// A turn by -90 is the same as one by 270. Angles other than the three listed give KDX_JPEG_NONE,
// so callers must keep to those.
int CodeForAngle(int angle)
{
    switch (angle) {
    case -90:
        return KDX_JPEG_ROTATE_270;
    case 90:
        return KDX_JPEG_ROTATE_90;
    case 180:
        return KDX_JPEG_ROTATE_180;
    default:
        return KDX_JPEG_NONE;
    }
}

// Decodes, turns and saves the file again in its own format with its metadata.
HRESULT RotateByRecompression(
    HWND owner, LPCTSTR path, int angle, const CImageFileInfo& info, DWORD kind)
{
    // Lossless kinds skip the question. A JPEG gets here only when the user chose recompression or
    // the library reported the turn as not lossless.
    if ((kind == kFormatKindLossy || kind == kFormatKindJpeg)
        && AppMessageBox(owner, LoadResString(59849), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return 1;
    // Stored order: the metadata written back keeps its orientation tag, so the pixels must not
    // be turned by it first.
    CImageFileInfo loadInfo = info;
    KitBitmapPtr bitmap
        = LoadImageFileEx(path, &loadInfo, FALSE, FALSE, nullptr, nullptr, nullptr, TRUE);
    if (!bitmap)
        return E_FAIL;
    // Stays a failure unless both the turn and the save succeed.
    HRESULT hr = E_FAIL;
    if (RotateBitmapDegrees(bitmap.Get(), angle) == KIT_SUCCESS) {
        CImageSaveOptions options;
        options.SelectFormat(info.format, info.bitsPerPixel, nullptr);
        CMetaTagList metadata;
        // Must come before SaveImageFile, which writes over the same path and would take the old
        // metadata with it.
        ReadImageMetadataEx(path, info.format, metadata, TRUE, FALSE);
        if (SaveImageFile(
                path, bitmap.Get(), &options, nullptr, &metadata, nullptr, nullptr, nullptr)
            > 0)
            hr = S_OK;
    }
    return hr;
}

void ShowFailure(HWND owner, UINT message, HRESULT hr)
{
    CString text = LoadResString(message);
    text += "\n";
    AppendErrorMessage(static_cast<DWORD>(hr), nullptr, text);
    AppMessageBox(owner, text, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

// Result 0 does not prove a JPEG: a lossless format of a writable depth gives 0 too, so compare
// kind before using the JPEG library.
HRESULT CheckJpegTransformInPlace(const CImageFileInfo* info, DWORD* kind)
{
    return CheckInPlace(info, kind, false);
}

HRESULT CheckRotateInPlace(const CImageFileInfo* info, DWORD* kind)
{
    return CheckInPlace(info, kind, true);
}

BOOL IsExifRotated(LPCTSTR path)
{
    WORD orientation = 0;
    // A missing or unreadable tag counts as upright, as do the values 0 and 1.
    if (!path || FAILED(ReadExifOrientation(path, &orientation)) || orientation <= 1)
        return FALSE;
    // HEIF and AVIF pictures load upright by the container's own rotation: the EXIF tag they
    // carry beside it turns nothing.
    KitFileInfo kit = {};
    return !(KitFileInformation(path, &kit, nullptr) == KIT_SUCCESS
        && (kit.Format == KIT_FMT_HEIF || kit.Format == KIT_FMT_AVIF));
}

int JpegCodeForOrientation(int orientation)
{
    // Indexed by the EXIF value: 6 gives KDX_JPEG_ROTATE_90 and 8 gives KDX_JPEG_ROTATE_270, while
    // 0 and 1 need no turn.
    static const int kCodes[9]
        = { 0, 0, KDX_JPEG_FLIP_HORIZONTAL, KDX_JPEG_ROTATE_180, KDX_JPEG_FLIP_VERTICAL,
              KDX_JPEG_TRANSPOSE, KDX_JPEG_ROTATE_90, KDX_JPEG_TRANSVERSE, KDX_JPEG_ROTATE_270 };
    return orientation >= 0 && orientation <= 8 ? kCodes[orientation] : 0;
}

HRESULT TransformJpegFileInPlace(HWND owner, LPCTSTR path, int code, BOOL grayscale, BOOL trim)
{
    // Only the path and the code range are tested here; whether the file is a JPEG that can be
    // written back is for the caller to check first.
    if (!path || !*path || code < KDX_JPEG_NONE || code > KDX_JPEG_ROTATE_270)
        return E_INVALIDARG;
    return TransformThroughTemporary(owner, path, code, grayscale, trim);
}

JpegCropChooser SetJpegCropChooser(JpegCropChooser chooser)
{
    // The exchange hands back the old chooser in one step, so a caller can reinstall it later.
    // Passing null returns AskCrop to answering Cancel.
    return g_cropChooser.exchange(chooser);
}

HRESULT AutoRotateJpegFile(HWND owner, LPCTSTR path, const CImageFileInfo* info)
{
    if (!path || !*path || !info)
        return E_INVALIDARG;
    DWORD kind = 0;
    HRESULT hr = CheckRotateInPlace(info, &kind);
    if (hr != 0)
        return hr;
    // The check also lets through formats that need recompression; the automatic turn leaves those
    // alone.
    if (kind != kFormatKindJpeg)
        return 1;
    WORD orientation = 0;
    hr = ReadExifOrientation(path, &orientation);
    if (FAILED(hr))
        return hr;
    const int code = JpegCodeForOrientation(orientation);
    if (code == KDX_JPEG_NONE)
        return 1;
    ModifiedTimeKeeper time(path);
    // Trims without asking: with 16-pixel blocks, a mirrored picture 1003 pixels wide would keep
    // 992.
    hr = TransformThroughTemporary(owner, path, code, FALSE, TRUE);
    if (SUCCEEDED(hr))
        time.Restore();
    return hr;
}

HRESULT RotateImageFile(HWND owner, LPCTSTR path, int angle, CImageFileInfo* info)
{
    if (!path || !*path)
        return E_INVALIDARG;
    CImageFileInfo local;
    // An unfilled record is ignored and the file read instead. Working on a copy leaves the
    // caller's record unchanged.
    if (info && info->filled)
        local = *info;
    else if (GetImageFileInfo(path, &local) < 1) {
        ShowFailure(owner, 59857, E_FAIL);
        return E_FAIL;
    }
    DWORD kind = 0;
    HRESULT hr = CheckRotateInPlace(&local, &kind);
    if (hr != 0)
        return hr;
    const DWORD attributes = GetFileAttributes(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a failed query would
    // look like a read-only file.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)
        && AppMessageBox(owner, LoadResString(60016), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return 1;
    ModifiedTimeKeeper time(path);

    bool recompress = kind != kFormatKindJpeg;
    if (!recompress) {
        const int code = CodeForAngle(angle);
        BOOL trim = FALSE;
        // Only the result 0 raises the question; otherwise trim stays FALSE and the lossless turn
        // goes ahead.
        if (kdxJpegMayImageBeTrimmed(path, code) == 0) {
            switch (AskCrop(owner, path, TRUE)) {
            case JpegCropChoice::Cancel:
                return 1;
            case JpegCropChoice::Crop:
                trim = TRUE;
                break;
            case JpegCropChoice::Recompress:
                recompress = true;
                break;
            case JpegCropChoice::DoNotCrop:
                break;
            }
        }
        if (!recompress) {
            hr = TransformThroughTemporary(owner, path, code, FALSE, trim);
            // This failure is not shown: the recompression below replaces hr with its own result.
            recompress = hr == KDX_JPEG_E_NOT_LOSSLESS;
        }
    }
    if (recompress)
        hr = RotateByRecompression(owner, path, angle, local, kind);
    // Tests for exactly S_OK because 1 means the user declined; then neither the time is touched
    // nor a message shown.
    if (hr == S_OK)
        time.Restore();
    else if (FAILED(hr))
        ShowFailure(owner, 59857, hr);
    return hr;
}
