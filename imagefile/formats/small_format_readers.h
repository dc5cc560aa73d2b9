// imagefile/formats/small_format_readers.h
//
// Four small formats the program reads itself, each a row of the format handler table: Windows
// clipboard files (".clp", the first CF_DIB entry), Minolta MDC camera pictures (".mdc",
// 768 x 494, colour planes interleaved by lines), binary portable pixmaps and greymaps
// (".ppm", ".pgm": "P6" and "P5") and ECC files (".ecc": a PNG stream behind an "ECCH" header,
// or a plain PNG). The first three load into packed DIBs in global memory that the caller
// owns; the ECC reader loads into a kit bitmap.
//
// Results are HRESULTs: S_OK; E_INVALIDARG for a missing path or out pointer; E_FAIL for a
// file that cannot be opened, read or recognised (also for a stated size the file cannot
// hold, checked before anything is allocated for it, and for a load the progress function
// stopped); E_OUTOFMEMORY. On failure no memory is handed out.
#pragma once

#include "core/image_file_info.h"
#include "imagefile/format_handlers.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

HRESULT LoadClipboardFile(LPCTSTR path, HGLOBAL* dib);
// Writes only the fields it knows (format 8202, size, depth, resolution, imageSize, kitValue,
// pageCount, filled).
HRESULT ReadClipboardInfo(LPCTSTR path, CImageFileInfo* info);

HRESULT LoadMdcImage(LPCTSTR path, HGLOBAL* dib, RawProgressFunc progress, void* progressData);
HRESULT ReadMdcInfo(LPCTSTR path, CImageFileInfo* info);

HRESULT LoadPnmImage(LPCTSTR path, HGLOBAL* dib, RawProgressFunc progress, void* progressData);
HRESULT ReadPnmInfo(LPCTSTR path, CImageFileInfo* info);

HRESULT LoadEccImage(LPCTSTR path, KitBitmap* bitmap);
HRESULT ReadEccInfo(LPCTSTR path, CImageFileInfo* info);
