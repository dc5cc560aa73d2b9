// imagefile/formats/movie_file.cpp
//
// Movie description and frames over MCI. MovieDevice owns one open device and closes it
// whatever path the caller leaves by; the frame is drawn by the device into a memory DC's
// bitmap and turned into a kit bitmap from there.
#include "imagefile/formats/movie_file.h"

#include "core/options.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/format_tables.h"
#include "platform/imaging/kit_effects.h"
#include "platform/media/media.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

#include <cstring>

namespace {

// Describes movies and takes single frames from them through MCI commands sent to one open device.
// The free functions create a MovieDevice on the stack, test IsOpen and then ask it for size and
// length. For a picture they seek, let FrameBitmap have the device draw into a screen-compatible
// bitmap, and convert that to a kit bitmap or a clipboard DIB. Commands are sent with MCI_WAIT, so
// each has finished before its parameter block on the stack goes away. Device state carries over
// between calls: LengthMs sets the time format, and DrawFrame shows the position of the last seek.
class MovieDevice {
public:
    // A missing path or a failed open leaves m_id at 0, which IsOpen reports and the destructor
    // skips. mciSendCommand returns 0 for success.
    explicit MovieDevice(LPCTSTR path)
    {
        MCI_OPEN_PARMS open {};
        open.lpstrElementName = path;
        if (path && *path
            && mciSendCommand(
                   0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open))
                == 0)
            m_id = open.wDeviceID;
    }
    ~MovieDevice()
    {
        if (m_id) {
            MCI_GENERIC_PARMS close {};
            mciSendCommand(m_id, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
        }
    }
    // A copy would hold the same device number and close it a second time.
    MovieDevice(const MovieDevice&) = delete;
    MovieDevice& operator=(const MovieDevice&) = delete;

    bool IsOpen() const { return m_id != 0; }
    MCIDEVICEID Id() const { return m_id; }

    bool SourceSize(LONG& width, LONG& height) const
    {
        MCI_DGV_RECT_PARMS where {};
        if (mciSendCommand(m_id, MCI_WHERE, MCI_DGV_WHERE_SOURCE | MCI_WAIT,
                reinterpret_cast<DWORD_PTR>(&where))
            != 0)
            return false;
        // MCI rectangles carry width and height in right and bottom, so nothing is subtracted. The
        // outputs are written only on success.
        width = where.rc.right;
        height = where.rc.bottom;
        return true;
    }
    bool LengthMs(DWORD& length) const
    {
        // The length is reported in the device's current time format, so milliseconds are chosen
        // first. The setting stays with the device and also governs later seeks.
        MCI_SET_PARMS set {};
        set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
        if (mciSendCommand(
                m_id, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&set))
            != 0)
            return false;
        MCI_STATUS_PARMS status {};
        status.dwItem = MCI_STATUS_LENGTH;
        if (mciSendCommand(
                m_id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&status))
            != 0)
            return false;
        length = static_cast<DWORD>(status.dwReturn);
        return true;
    }
    bool SeekTo(DWORD ms) const
    {
        MCI_SEEK_PARMS seek {};
        // dwTo is read in the device's current time format.
        seek.dwTo = ms;
        return mciSendCommand(m_id, MCI_SEEK, MCI_TO | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&seek))
            == 0;
    }
    bool DrawFrame(HDC dc, LONG width, LONG height) const
    {
        MCI_DGV_UPDATE_PARMS update {};
        update.hDC = dc;
        update.rc = RECT { 0, 0, width, height };
        return mciSendCommand(m_id, MCI_UPDATE, MCI_DGV_UPDATE_HDC | MCI_DGV_RECT | MCI_WAIT,
                   reinterpret_cast<DWORD_PTR>(&update))
            == 0;
    }

private:
    MCIDEVICEID m_id = 0;
};

// The position in milliseconds: seconds truncated, or the default for the movie's length.
DWORD FramePosition(double seconds, DWORD length)
{
    // The upper bound keeps the cast within a DWORD; larger values, zero, negatives and NaN all
    // fall through to the default place. 2.5 seconds gives 2500.
    if (seconds > 0 && seconds * 1000 < 4294967295.0)
        return static_cast<DWORD>(seconds * 1000);
    return DefaultMovieFramePosition(length);
}

// The movie's current frame in a new device bitmap of width x height, or null.
HBITMAP FrameBitmap(const MovieDevice& device, HDC screen, LONG width, LONG height)
{
    HDC memory = CreateCompatibleDC(screen);
    if (!memory)
        return nullptr;
    // Made to match the screen, not the memory DC: a new memory DC holds a monochrome bitmap, and
    // one made to match it would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    bool drawn = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        drawn = device.DrawFrame(memory, width, height);
        // The bitmap has to be out of the DC before it can be deleted below or used by the caller,
        // who owns it and must call DeleteObject.
        SelectObject(memory, old);
    }
    DeleteDC(memory);
    if (!drawn && bitmap) {
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
    return bitmap;
}

// Past this a frame is not taken: a damaged movie could claim any size.
constexpr LONG kMaxFrameSide = 16384;

} // namespace

// info is cleared before the path is checked, so it holds no old values after a failure. Once the
// device opens, the result is S_OK even if it gives no size or length; those fields then stay as
// Clear left them.
HRESULT ReadMovieInfo(LPCTSTR path, CImageFileInfo* info)
{
    if (!info)
        return E_INVALIDARG;
    info->Clear();
    if (!path || !*path)
        return E_INVALIDARG;
    auto describe = [info] {
        info->format = kFormatMovie;
        info->kitValue = 2;
        info->filled = 1;
    };
    // With movies disabled the file is still reported as a movie, but no device is opened, so size
    // and length stay unset.
    if (g_DisableMovies) {
        describe();
        return S_OK;
    }
    MovieDevice device(path);
    if (!device.IsOpen())
        return E_FAIL;
    describe();
    LONG width = 0, height = 0;
    if (device.SourceSize(width, height) && width > 0 && height > 0) {
        info->width = static_cast<DWORD>(width);
        info->height = static_cast<DWORD>(height);
    }
    DWORD length = 0;
    if (device.LengthMs(length))
        info->movieLength = length;
    return S_OK;
}

// The two outputs are independent and either may be null. The product text needs an open device
// and is skipped when movies are disabled; the type name comes from the shell alone.
BOOL GetMovieFileInfo(LPCTSTR path, CString* typeName, CString* information)
{
    BOOL filled = FALSE;
    if (typeName) {
        // The structure starts zeroed, so a failed query gives an empty name and not stray
        // characters.
        SHFILEINFO file {};
        SHGetFileInfo(path, 0, &file, sizeof file, SHGFI_TYPENAME);
        *typeName = file.szTypeName;
        filled = TRUE;
    }
    if (information && !g_DisableMovies) {
        MovieDevice device(path);
        if (device.IsOpen()) {
            // The result of the query is not tested: the zeroed buffer yields an empty text if the
            // device has no answer.
            char text[512] = {};
            MCI_INFO_PARMS parms { 0, text, sizeof text };
            mciSendCommand(device.Id(), MCI_INFO, MCI_INFO_PRODUCT | MCI_WAIT,
                reinterpret_cast<DWORD_PTR>(&parms));
            *information = text;
            filled = TRUE;
        }
    }
    return filled;
}

// A place a little way into the movie, never past its end. The bands meet without a jump: 1999
// gives 999, 2000 to 15000 give 1000, 30000 gives 2000, 75000 gives 5000, and longer movies stay
// at 5000. Length 0 gives 0.
DWORD DefaultMovieFramePosition(DWORD length)
{
    if (length < 2000)
        return length / 2;
    if (length <= 15000)
        return 1000;
    if (length <= 75000)
        return length / 15;
    return 5000;
}

namespace {

// The frame of an open movie at seconds (0: the default place for its length) as a kit
// bitmap at the movie's size, or null; the movie's size and length come out on the way.
KitBitmapPtr GrabFrame(
    const MovieDevice& device, double seconds, LONG& width, LONG& height, DWORD& length)
{
    // The order matters: LengthMs also switches the device to milliseconds, which the seek below
    // relies on. The side limit is checked before any bitmap of that size is created.
    if (!device.IsOpen() || !device.SourceSize(width, height) || !device.LengthMs(length)
        || width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide)
        return KitBitmapPtr();
    if (!device.SeekTo(FramePosition(seconds, length)))
        return KitBitmapPtr();
    HDC screen = GetDC(nullptr);
    HBITMAP frame = FrameBitmap(device, screen, width, height);
    KitBitmapPtr bitmap;
    if (frame) {
        bitmap = KitBitmapPtr::New();
        if (KitChangeFromDDB(screen, bitmap.Get(), frame, nullptr) != KIT_SUCCESS)
            bitmap.Reset();
        // The device bitmap is deleted whether or not the conversion worked.
        DeleteObject(frame);
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

} // namespace

// sizeMode 1 halves the frame and 2 doubles it; other values keep the movie's size. Null means no
// path, movies disabled or no frame.
KitBitmapPtr ExtractMovieFrame(LPCTSTR path, int sizeMode, double seconds)
{
    if (!path || !*path || g_DisableMovies)
        return nullptr;
    MovieDevice device(path);
    LONG width = 0, height = 0;
    DWORD length = 0;
    KitBitmapPtr bitmap = GrabFrame(device, seconds, width, height, length);
    if (bitmap && (sizeMode == 1 || sizeMode == 2)) {
        // Halving rounds down: 321 x 241 becomes 160 x 120. A side of 1 would become 0, and the
        // frame is then left at full size.
        const LONG w = sizeMode == 1 ? width / 2 : width * 2;
        const LONG h = sizeMode == 1 ? height / 2 : height * 2;
        if (w > 0 && h > 0)
            KitSizeBitmap(bitmap.Get(), w, h, KIT_SIZE_NORMAL);
    }
    return bitmap;
}

// A null result does not mean info is empty: once the device has opened, or when movies are
// disabled, the format is set even though no frame comes back.
KitBitmapPtr LoadMovieThumbnail(LPCTSTR path, CImageFileInfo* info, DWORD positionMs)
{
    if (info)
        info->Clear();
    if (!path || !*path)
        return nullptr;
    auto describe = [info] {
        if (!info)
            return;
        info->format = kFormatMovie;
        info->kitValue = 2;
        info->filled = 1;
    };
    if (g_DisableMovies) {
        describe();
        return nullptr;
    }
    MovieDevice device(path);
    if (!device.IsOpen())
        return nullptr;
    describe();
    LONG width = 0, height = 0;
    DWORD length = 0;
    // Described first: a movie without a frame to give (no pictures, a seek that fails) still
    // has its size or length.
    if (info && device.SourceSize(width, height) && width > 0 && height > 0) {
        info->width = static_cast<DWORD>(width);
        info->height = static_cast<DWORD>(height);
    }
    if (info && device.LengthMs(length))
        info->movieLength = length;
    // GrabFrame asks for size and length again, so it works without info too. Position 1500 goes
    // in as 1.5 seconds; 0 selects the default place for the length.
    return GrabFrame(device, positionMs / 1000.0, width, height, length);
}

BOOL CopyMovieFrameToClipboard(LPCTSTR path, double seconds)
{
    if (!path || !*path)
        return FALSE;
    MovieDevice device(path);
    LONG width = 0, height = 0;
    if (!device.IsOpen() || !device.SourceSize(width, height) || width <= 0 || height <= 0
        || width > kMaxFrameSide || height > kMaxFrameSide)
        return FALSE;
    // The length passed is 0, so a time of 0 or less leads to position 0 and not to the default
    // place used for thumbnails.
    if (!device.SeekTo(FramePosition(seconds > 0 ? seconds : 0, 0)))
        return FALSE;
    HDC screen = GetDC(nullptr);
    HBITMAP frame = FrameBitmap(device, screen, width, height);
    // The clipboard holds memory blocks: the frame goes there as a packed DIB.
    HGLOBAL dib = nullptr;
    if (frame) {
        KitScopedBitmap bitmap;
        if (KitChangeFromDDB(screen, &bitmap, frame, nullptr) == KIT_SUCCESS)
            dib = KitConvertToDIB(&bitmap);
        DeleteObject(frame);
    }
    ReleaseDC(nullptr, screen);
    if (!dib)
        return FALSE;
    BOOL taken = FALSE;
    if (OpenClipboard(nullptr)) {
        // After a successful SetClipboardData the system owns the block, so it is freed here only
        // if the clipboard could not be opened or refused it.
        taken = SetClipboardData(CF_DIB, dib) != nullptr;
        CloseClipboard();
    }
    if (!taken)
        GlobalFree(dib);
    return taken;
}
