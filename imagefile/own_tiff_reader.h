// imagefile/own_tiff_reader.h
//
// The test that sends 16-bit grayscale TIFF files to the program's own TIFF reader: the kit
// reads their tags for the calling thread's page.
#pragma once

#include "platform/win32/kernel/kernel.h"

// TRUE for 16-bit grayscale TIFF files (one sample, or grey and alpha) of codes 3 and 96.
BOOL NeedsOwnTiffReader(LPCTSTR path, DWORD format, DWORD bits);
BOOL NeedsOwnTiffReaderPage(LPCTSTR path, DWORD format, DWORD bits, int page);
