// imagefile/format_handlers.h
//
// The formats the program reads itself: fourteen rows of seven operations, consulted in table
// order by the loader and the information reader before, or instead of, the kit. A row that
// accepts a file but whose operation fails lets the next accepting row try. Results are
// component-style: any non-negative value is success.
#pragma once

#include "core/image_file_info.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

class CBaseItem;

inline constexpr HRESULT kHandlerInvalidArg = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT kHandlerFail = static_cast<HRESULT>(0x80004005);

// A kit result code (negative) carried as a handler result, so that a reader's refusal
// reaches the caller as the kit's own error ("Invalid file format" and the others).
inline constexpr HRESULT KitErrorHandlerResult(int kitCode)
{
    return static_cast<HRESULT>(0x80040200u + static_cast<DWORD>(-kitCode));
}
// The kit code inside such a result, or 0 for any other result.
inline constexpr int KitCodeOfHandlerResult(HRESULT result)
{
    const DWORD value = static_cast<DWORD>(result);
    return value > 0x80040200u && value <= 0x80040200u + 0xFFFFu
        ? -static_cast<int>(value - 0x80040200u)
        : 0;
}

// (percent, data) -> non-zero to go on.
using RawProgressFunc = int (*)(int percent, void* data);

struct ImageFormatHandler {
    HRESULT(*loadBitmap)
    (LPCTSTR path, KitBitmap* bitmap, CImageFileInfo* info, RawProgressFunc progress,
        void* progressData, CBaseItem* item);
    HRESULT(*loadDib)
    (LPCTSTR path, HGLOBAL* dib, CImageFileInfo* info, RawProgressFunc progress, void* progressData,
        CBaseItem* item);
    HRESULT (*getInfo)(LPCTSTR path, CImageFileInfo* info);
    BOOL (*accepts)(LPCTSTR path);
    int (*mediaKind)(LPCTSTR path, HANDLE* icon);
    HRESULT(*thumbnailBitmap)
    (LPCTSTR path, KitBitmap* bitmap, RawProgressFunc progress, void* progressData);
    HRESULT(*thumbnailDib)
    (LPCTSTR path, HGLOBAL* dib, RawProgressFunc progress, void* progressData);
    DWORD format; // the program's own format code the row reads (kFormatCrw, ...)
};

// The table in consultation order.
const ImageFormatHandler* GetFormatHandlerTable(int* count);

HRESULT LoadWithFormatHandler(LPCTSTR path, KitBitmap* bitmap, CImageFileInfo* info,
    RawProgressFunc progress, void* progressData, CBaseItem* item);
HRESULT LoadThumbnailWithFormatHandler(
    LPCTSTR path, KitBitmap* bitmap, RawProgressFunc progress, void* progressData);
HRESULT GetInfoWithFormatHandler(LPCTSTR path, CImageFileInfo* info);
int IsFormatHandlerFile(LPCTSTR path);

// The row that reads the own format code (the icon row also reads cursors, the WPG row both
// versions), or null; and the first row whose accept test takes path, or null.
const ImageFormatHandler* FindFormatHandler(DWORD format);
const ImageFormatHandler* FindAcceptingFormatHandler(LPCTSTR path);
// The dispatchers above for one row already decided (a descriptor's): no accept tests.
HRESULT LoadWithHandlerRow(const ImageFormatHandler& row, LPCTSTR path, KitBitmap* bitmap,
    CImageFileInfo* info, RawProgressFunc progress, void* progressData, CBaseItem* item);
HRESULT LoadThumbnailWithHandlerRow(const ImageFormatHandler& row, LPCTSTR path, KitBitmap* bitmap,
    RawProgressFunc progress, void* progressData);
HRESULT GetInfoWithHandlerRow(const ImageFormatHandler& row, LPCTSTR path, CImageFileInfo* info);
int GetCustomMediaKind(LPCTSTR path, HANDLE* icon);
int GetFormatMediaKind(DWORD format);
// 1 when the Canon or Nikon reader told the user that the camera maker's library is missing.
// Their files read through the raw decoder here, which is always present: never, so 0.
int PromptMissingRawModule(HWND owner, LPCTSTR path);

// Accept tests of the rows (extension with its dot, any case; false for a null or empty path).
BOOL IsWpgFile(LPCTSTR path);
BOOL IsIconFile(LPCTSTR path);
BOOL IsTgaFile(LPCTSTR path);
BOOL IsMrwFile(LPCTSTR path);
BOOL IsCrwFile(LPCTSTR path);
// The movie group's extensions, and "avi" while it is a movie type of the file types.
BOOL IsMovieFile(LPCTSTR path);

// The in-memory size of a decoded picture as the own readers describe it: the DIB's pixel
// rows plus its 40-byte header, plus 4 * 2^bits palette bytes when asked.
DWORD OwnReaderImageSize(DWORD bits, DWORD width, DWORD height, BOOL withPalette);

// The fields every own reader describes; the record is marked filled, with kit value 2 and
// one page.
void FillOwnReaderInfo(CImageFileInfo* info, DWORD format, DWORD width, DWORD height, DWORD bits,
    DWORD xResolution, DWORD yResolution, DWORD imageSize);
