// imagefile/image_saving.h
//
// Every image file the program writes goes through SaveImageFile: the caller describes the
// target with CImageSaveOptions (format, depth, palette, dithering, quality, progressive
// passes, stamp); the saver reduces the colours, turns or flips, fits icons, cursors and
// MacPaint pictures to their fixed sizes, sets the resolution, prepares the comments and has
// the kit write the file. A new file is written beside the target and renamed over it, so a
// failed save never leaves a half-written file where a good one was. Also here: the pages of
// multi-page files (delete, move, append, insert, replace) and the plain BMP writer.
#pragma once

#include "imagefile/bitmap_helpers.h"
#include "imagefile/format_tables.h"
#include "platform/afx/archive.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"

class CMetaTagList;

// --- Choices of the save options ---------------------------------------------------------------

inline constexpr WORD kPaletteBlackAndWhite = 4104;
inline constexpr WORD kPaletteOptimized = 2;
inline constexpr WORD kPaletteFixed = 1;
inline constexpr WORD kPaletteNetscape = 4;
inline constexpr WORD kPaletteGrayScale = 8;

struct SaveChoiceRow {
    int id;
    DWORD kitFlags;
    const char* text;
};

// Palette types, dithering choices (ids with bit 15 are the two halftones), the kit's quality
// presets (id = preset, kitFlags unused) and progressive passes (id = passes).
const SaveChoiceRow* GetPaletteTypeTable(int* count);
const SaveChoiceRow* GetDitheringTable(int* count);
const SaveChoiceRow* GetQualityPresetTable(int* count);
const SaveChoiceRow* GetProgressivePassesTable(int* count);
const SaveChoiceRow* FindSaveChoice(const SaveChoiceRow* table, int count, int id);

// --- The save options --------------------------------------------------------------------------

class CImageSaveOptions {
public:
    static constexpr DWORD kVersion = 0x10009;

    explicit CImageSaveOptions(BOOL multiPageOnly = FALSE);
    // Uses the caller's list (which must outlive the options).
    CImageSaveOptions(const CString& filter, CSaveFormatList* list);
    CImageSaveOptions(const CImageSaveOptions& other, BOOL multiPageOnly);
    CImageSaveOptions(const CImageSaveOptions&) = delete;
    CImageSaveOptions& operator=(const CImageSaveOptions&) = delete;

    void Reset(); // the fields, not the list
    void LoadDefaults(); // section "FileDialog", the current values as defaults
    void StoreDefaults() const;
    // DWORD version, then the fields; reads versions from before the kit preset (0x10006).
    void Serialize(CArchive& ar);
    void CopyFrom(const CImageSaveOptions& other); // fields only

    // Picks the row of code (0: the list's first group) and the smallest savable depth of at
    // least wanted; lossy (when asked) says whether that depth loses colours.
    void SelectFormat(DWORD code, DWORD wanted, BOOL* lossy);
    void SelectGroupIndex(int index, BOOL keepCode);
    void SelectFormatCode(DWORD code);
    void GetDefaultExtension(CString& text) const;
    int GetGroupIndex() const;
    BOOL IsGrayOnlyAtEightBits() const;

    CSaveFormatList* GetFormatList() const { return m_list; }

    // Fillers of the save dialog's controls (each clears its combo first; item data carry the
    // ids); they take the chosen value back into the fields.
    void FillSubformatCombo(HWND combo);
    void FillColorDepthCombo(HWND combo, DWORD wanted, BOOL grayAllowed);
    void FillPaletteCombo(HWND combo, DWORD imageDepth);
    void FillDitheringCombo(HWND combo, DWORD imageDepth);
    void InitQualityPresetCombo(HWND combo);
    void InitPassesCombo(HWND combo);
    void InitStampCheck(HWND check) const;

    WORD m_group = 0xFFFF; // format group id, 0xFFFF none
    DWORD m_format = 0; // format code
    WORD m_bitsPerPixel = 24;
    WORD m_paletteType = kPaletteOptimized;
    WORD m_dithering = 0;
    WORD m_qFactor = 10; // for rows with kFormatHasQuality
    DWORD m_useKitQFactor = 0;
    LONG m_kitQFactor = -1;
    LONG m_progressive = 0;
    DWORD m_saveWithStamp = 0;
    const FormatCodeRow* m_codeRow = nullptr;
    CString m_filter;

private:
    void SelectRowOfGroup(const FormatCodeRow* row, DWORD groupId);

    CSaveFormatList* m_list = nullptr; // m_ownList or the caller's
    CSaveFormatList m_ownList;
};

// The fillers of the colour-depth image function: enabled when depth is at most 8 (dithering
// also not at 8 with the GrayScale palette); the value in/out is selected, else the first.
void FillPaletteCombo(HWND combo, DWORD depth, WORD* paletteType);
void FillDitheringCombo(HWND combo, DWORD depth, WORD paletteType, WORD* dithering);
void FillQualityPresetCombo(HWND combo);
void FillPassesCombo(HWND combo);

// --- Saving ------------------------------------------------------------------------------------

inline constexpr int kPlaceNewFile = 0;
inline constexpr int kPlaceAppend = 1;
inline constexpr int kPlaceInsert = 2;
inline constexpr int kPlaceReplace = 3;

struct PagePlacement {
    int mode; // kPlace*
    int page; // 1-based (0 counts as 1)
};

// 1 success; -2 missing path, bitmap or options; -16 the file could not be created; -64 any
// other failure. The bitmap comes back unchanged (its resolution is set back after the save).
// metadata: the source's records, written as the format's comments and its orientation tag;
// resolution: dots per inch to store; fileTime: the written file's last-write time.
int SaveImageFile(LPCTSTR path, KitBitmap* bitmap, const CImageSaveOptions* options,
    const RotateFlipOptions* rotateFlip, const CMetaTagList* metadata,
    const PagePlacement* placement, const SIZE* resolution, const FILETIME* fileTime);
// Uncompressed BMP: 1, -2, -16 or -64.
int SaveBitmapAsBmp(KitBitmap* bitmap, LPCTSTR path);
// MSP header checksum: 0 already right, 1 repaired, -1 read or write error.
int FixMspChecksum(LPCTSTR path);

// --- Pages of multi-page files -----------------------------------------------------------------
// Pages are 1-based (0 counts as 1). The Can forms answer TRUE or FALSE; the others return
// SaveImageFile's results.
BOOL CanDeleteImagePage(LPCTSTR path, int page);
int DeleteImagePage(LPCTSTR path, int page);
BOOL CanMoveImagePage(LPCTSTR path, int page, BOOL forward);
int MoveImagePage(LPCTSTR path, int page, BOOL forward);
BOOL CanAppendImagePages(LPCTSTR path);
BOOL CanInsertImagePages(LPCTSTR path, int page);
BOOL CanReplaceImagePages(LPCTSTR path, int page);
// sourcePage -1: every page of the source; sourceInfo: its page-1 description, or null.
int AppendImagePages(
    LPCTSTR path, LPCTSTR sourcePath, int sourcePage, const CImageFileInfo* sourceInfo);
int InsertImagePages(
    LPCTSTR path, int page, LPCTSTR sourcePath, int sourcePage, const CImageFileInfo* sourceInfo);
int ReplaceImagePages(
    LPCTSTR path, int page, LPCTSTR sourcePath, int sourcePage, const CImageFileInfo* sourceInfo);
