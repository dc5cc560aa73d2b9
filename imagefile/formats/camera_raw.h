// imagefile/formats/camera_raw.h
//
// Camera raw files through LibRaw: the SRF, CR2 and RAF rows of the format handler table, and
// the CRW and NEF rows, whose camera makers' own libraries have no Linux form, so those files
// take the raw decoder's path that the makers' readers fall back to. Every load gives a 24-bit
// bottom-up DIB in global memory (the caller owns it); thumbnails come from the file's
// embedded JPEG preview, else from a half-size decode. A CRW picture is developed with its
// item's own development settings, else the global defaults (core/crw_develop_settings.h). The
// decoder options are the dcraw command-line words of "CommandLineOptions" (section
// General\RAWLoadParam, default "-q 3").
//
// Results are component-style (S_OK, E_INVALIDARG, E_OUTOFMEMORY); a file the decoder
// refuses or cannot read answers a kit result code wrapped by KitErrorHandlerResult
// (format_handlers.h), so the information reader reports it as the kit's own error.
#pragma once

#include "core/image_file_info.h"
#include "imagefile/format_handlers.h"
#include "platform/win32/kernel/kernel.h"

// Maker names as the table knows them; the decoder's maker must be the same camera maker.
inline constexpr const char* kRawMakerCanon = "Canon";
inline constexpr const char* kRawMakerNikon = "NIKON";
inline constexpr const char* kRawMakerSony = "SONY";
inline constexpr const char* kRawMakerFuji = "FUJIFILM";

BOOL IsSrfFile(LPCTSTR path);
BOOL IsCr2File(LPCTSTR path);
BOOL IsRafFile(LPCTSTR path);

// Fills the record (format code, the decoded size, 24 bits, 72 dpi) when the decoder knows the
// file and its maker is `maker`.
HRESULT IdentifyRawFile(LPCTSTR path, CImageFileInfo* info, DWORD format, LPCSTR maker);
class CrwDevelopSettings;

// The picture (thumbnail FALSE) or a quick one (the embedded preview, else half size). The
// picture is developed with settings where given (a Canon picture's development settings, as
// far as the decoder has them: see camera_raw.cpp).
HRESULT LoadRawFileDib(LPCTSTR path, HGLOBAL* out, CImageFileInfo* info, RawProgressFunc progress,
    void* progressData, DWORD format, LPCSTR maker, BOOL thumbnail,
    const CrwDevelopSettings* settings = nullptr);
// The embedded JPEG preview as a DIB; FALSE when the file has none.
BOOL ExtractRawPreviewDib(LPCTSTR path, HGLOBAL* out);

// The rows' operations.
HRESULT GetSrfFileInfo(LPCTSTR path, CImageFileInfo* info);
HRESULT GetCr2FileInfo(LPCTSTR path, CImageFileInfo* info);
HRESULT GetRafFileInfo(LPCTSTR path, CImageFileInfo* info);
HRESULT GetCrwFileInfoWithDecoder(LPCTSTR path, CImageFileInfo* info);
HRESULT GetNikonFileInfoWithDecoder(LPCTSTR path, CImageFileInfo* info);
HRESULT LoadSrfFile(LPCTSTR path, HGLOBAL* out, CImageFileInfo* info, RawProgressFunc progress,
    void* progressData, CBaseItem* item);
HRESULT LoadCr2File(LPCTSTR path, HGLOBAL* out, CImageFileInfo* info, RawProgressFunc progress,
    void* progressData, CBaseItem* item);
HRESULT LoadRafFile(LPCTSTR path, HGLOBAL* out, CImageFileInfo* info, RawProgressFunc progress,
    void* progressData, CBaseItem* item);
HRESULT LoadCrwFileWithDecoder(LPCTSTR path, HGLOBAL* out, CImageFileInfo* info,
    RawProgressFunc progress, void* progressData, CBaseItem* item);
HRESULT LoadNikonFileWithDecoder(LPCTSTR path, HGLOBAL* out, CImageFileInfo* info,
    RawProgressFunc progress, void* progressData, CBaseItem* item);
HRESULT LoadSrfThumbnail(LPCTSTR path, HGLOBAL* out, RawProgressFunc progress, void* data);
HRESULT LoadCr2Thumbnail(LPCTSTR path, HGLOBAL* out, RawProgressFunc progress, void* data);
HRESULT LoadCrwThumbnailWithDecoder(
    LPCTSTR path, HGLOBAL* out, RawProgressFunc progress, void* data);
HRESULT LoadNikonThumbnailWithDecoder(
    LPCTSTR path, HGLOBAL* out, RawProgressFunc progress, void* data);
// The RAF's embedded preview straight into a bitmap.
HRESULT LoadRafPreview(LPCTSTR path, KitBitmap* bitmap, RawProgressFunc progress, void* data);
