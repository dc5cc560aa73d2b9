// imagefile/kit_guards.h
//
// The small services put around kit calls: the page a thread's kit calls read (the kit takes
// it per call, so each thread keeps its own), loads that never let an exception out, the raw
// fax parameter cache, the FlashPix lock, the kit's error texts, and the test that sends
// 16-bit grayscale TIFF files to the program's own TIFF reader.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

// The program's own result codes, in the kit's numbering.
inline constexpr int kResultMissingArguments = -2;
inline constexpr int kResultNoReader = -9;
inline constexpr int kResultLoaderArguments = -13;
inline constexpr int kResultCannotCreate = -16;
inline constexpr int kResultSaveFailed = -64;
inline constexpr int kResultException = -8191;

// --- The kit page of the calling thread ------------------------------------------------------
// 1-based; 0 counts as the first page. Every function that changes it for a call sets it back
// afterwards, also on failure: KitPageScope does so.
int GetKitPage();
void SetKitPage(int page);

class KitPageScope {
public:
    explicit KitPageScope(int page)
        : m_saved(GetKitPage())
    {
        SetKitPage(page);
    }
    ~KitPageScope() { SetKitPage(m_saved); }
    KitPageScope(const KitPageScope&) = delete;
    KitPageScope& operator=(const KitPageScope&) = delete;

private:
    int m_saved;
};

// The kit's load options for the calling thread's page.
KitLoadOptions CurrentKitLoadOptions();

// --- Guarded kit calls -------------------------------------------------------------------------
// The kit's result, or -8191 when the call threw.
int GuardedLoadFile(LPCTSTR path, KitBitmap* bitmap, int bits, int order, DWORD flags,
    KitLoadCallback callback, void* callbackData, const KitLoadOptions* options = nullptr);
int GuardedLoadFilePlain(LPCTSTR path, KitBitmap* bitmap, int bits, int order);
int GuardedLoadMemory(const BYTE* buffer, KitBitmap* bitmap, int bits, int order, DWORD flags,
    KitLoadCallback callback, void* callbackData, size_t length);
int GuardedLoadFileAtOffset(HANDLE file, LONGLONG offset, DWORD length, KitBitmap* bitmap, int bits,
    int order, DWORD flags, KitLoadCallback callback, void* callbackData);

// --- Raw fax parameters ------------------------------------------------------------------------
// What the kit needs to read a headerless CCITT file (codes 66, 67, 68).
struct RawFaxParams {
    DWORD words[8]; // format, width, height, 1, x resolution, y resolution, 0, 1
};

HRESULT RememberRawFaxParams(LPCTSTR path, DWORD format, const KitBitmap* bitmap);
HRESULT RenameRawFaxParams(LPCTSTR oldPath, LPCTSTR newPath);
HRESULT SetRawFaxLoadPath(LPCTSTR path);
// The kit's question for the calling thread's current path; always 1 (words untouched when
// nothing is remembered).
int SupplyRawFaxParams(void* kitArgument, RawFaxParams* out);

// --- FlashPix lock -----------------------------------------------------------------------------
BOOL IsFlashPixCode(DWORD code); // 80..83
int EnterFlashPixLock(DWORD code); // 1 when it acted
int LeaveFlashPixLock(DWORD code);
BOOL IsFpxFile(LPCTSTR path);

// --- Error texts and TIFF routing --------------------------------------------------------------
// 1 when the code has a text; else 0 with "Unknown error".
int GetKitErrorText(int code, CString& text);
// TRUE for 16-bit grayscale TIFF files (one sample, or grey and alpha) of codes 3 and 96.
BOOL NeedsOwnTiffReader(LPCTSTR path, DWORD format, DWORD bits);
BOOL NeedsOwnTiffReaderPage(LPCTSTR path, DWORD format, DWORD bits, int page);

// Case-insensitive comparison of the path's extension (with its dot) with `extension`.
BOOL HasExtension(LPCTSTR path, LPCTSTR extension);
