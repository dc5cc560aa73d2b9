// imagefile/file_information.h
//
// Fills CImageFileInfo, the short description of an image file, through the own readers or
// the kit; keeps the per-format load settings of section "Image"; corrects the size of images
// with non-square pixels; tells when a cached description no longer matches the settings; and
// turns a description into the texts of the properties and preview panes.
#pragma once

#include "core/image_file_info.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"

struct ImageFileDescriptor;

// --- Reading -----------------------------------------------------------------------------------
// ReadImageFileInfo with flag 1; above 0 is success.
int GetImageFileInfo(LPCTSTR path, CImageFileInfo* info);
// The same for a file decided before (DescribeImageFile, image_file_descriptor.h), read through
// the descriptor's open file: nothing is decided or opened again. When the decided reader fails
// and the kit reads the file instead, the descriptor says so afterwards (ImageReader::Kit).
int GetImageFileInfo(ImageFileDescriptor& file, CImageFileInfo* info);
// The kit's result code: 1 success, -2 null record, -1 album file or failed own reader, -9 no
// reader. A failed read leaves a cleared record.
int ReadImageFileInfo(LPCTSTR path, CImageFileInfo* info, DWORD flag);
int ReadImageFileInfoPage(LPCTSTR path, CImageFileInfo* info, DWORD flag, int page);
// From the kit's description; null clears the record and gives -2.
int ConvertKitFileInfo(const KitFileInfo* kit, CImageFileInfo* info);
BOOL IsKitInfoGrayscale(const KitFileInfo& kit);

// TRUE when the record was read under other settings than the present ones.
BOOL IsFileInfoOutdated(const CImageFileInfo* info);

// --- Non-square pixels -------------------------------------------------------------------------
void ApplyResolutionCorrection(CImageFileInfo* info);
BOOL CorrectAspectSize(
    DWORD mode, DWORD width, DWORD height, LONG xdpi, LONG ydpi, DWORD* outWidth, DWORD* outHeight);

// --- Load settings of section "Image" ------------------------------------------------------
DWORD GetWpgResolution();
void SetWpgResolution(DWORD dpi);
DWORD GetWmfResolution();
void SetWmfResolution(DWORD dpi);
DWORD GetPcdResolution();
void SetPcdResolution(DWORD index);
DWORD GetResolutionCorrection();

// Photo CD sizes: index 0..5 -> 64 x 96 .. 2048 x 3072.
struct PcdSize {
    DWORD width;
    DWORD height;
    const char* text;
};
const PcdSize* GetPcdSizeTable(int* count);
// The index of the size (width, height), or -1.
int FindPcdSizeIndex(DWORD width, DWORD height);
// The thread's kit load resolution from a record, before a load: the metafile resolution of
// formats 15 and 64, the Photo CD size of format 57 (kit_page.h; the caller sets them back).
void ApplyWmfLoadResolution(const CImageFileInfo* info);
void ApplyPcdLoadResolution(const CImageFileInfo* info);
// The index to load from the sizes a file holds (available[i] non-zero): the wanted one, else
// the nearest in the preferred direction, then the other; 3 when none is available.
int PickPcdResolution(const BOOL available[6], int wanted, BOOL preferUp);

// --- Texts -------------------------------------------------------------------------------------
inline constexpr int kImageInfoTextCount = 10;
// Fills texts[0..9] (format, sub-format, dimensions, width, height, colour depth, resolution,
// memory size, pages, movie length); 1, or -2 for a null argument.
int FormatImageInfoTexts(const CImageFileInfo* info, CString* texts);
void FormatColorDepthText(CString& text, DWORD bits, BOOL gray);
