// imagefile/formats/mrw_reader.h
//
// Minolta MRW raw files read and developed by the program: the block structure (MRM, PRD,
// WBG, RIF, TTW), 12-bit sensor samples turned into an 8-bit mosaic with white balance, a
// tone curve, brightness and contrast, the missing colours interpolated ("fine", "quick" or
// "none"), and the centred picture area written into a 24-bit DIB. The TTW block's TIFF
// structure gives the metadata and the black-and-white flag.
//
// File layout (big-endian): "\0MRM" and its length L (the samples start at L + 8); "\0PRD",
// its length, an 8-digit model code, sensor height and width, picture height and width, data
// size, pixel size; then either TTW, WBG, RIF or WBG, RIF, TTW. Samples form a Bayer mosaic
// (even rows red, green; odd rows green, blue), 16 bits each or packed 12-bit by model.
#pragma once

#include "album/item_records.h"
#include "imagefile/format_handlers.h"
#include "imagefile/metadata/exif_fields.h"
#include "platform/win32/kernel/kernel.h"

// Interpolation modes of MrwSettings.
inline constexpr DWORD kMrwInterpolateFine = 0;
inline constexpr DWORD kMrwInterpolateQuick = 1;
inline constexpr DWORD kMrwInterpolateNone = 2;

// The developed picture as a bottom-up 24-bit DIB at 150 dpi; colour FALSE gives grey pixels.
// The progress function hears -1 now and then and answers 0 to stop. S_OK, E_INVALIDARG,
// E_OUTOFMEMORY or E_FAIL (a file that cannot be read, an unknown model, samples missing from
// the file, a stopped load).
HRESULT LoadMrwFile(LPCTSTR path, HGLOBAL* dib, const MrwSettings* settings, BOOL colour,
    RawProgressFunc progress, void* progressData);
// values: picture width, height, 24, 150, 150, black-and-white flag.
HRESULT ReadMrwFileInfo(LPCTSTR path, DWORD values[6]);
// The TTW block's tags into list.
HRESULT ReadMrwMetadata(LPCTSTR path, CMetaTagList* list);
// Always E_NOTIMPL: the loader then takes the companion thumbnail file.
HRESULT LoadMrwThumbnail(LPCTSTR path, HGLOBAL* dib, RawProgressFunc progress, void* progressData);
// Green channels 1.0; red and blue of presets 1 to 4; 1.0 otherwise.
double GetMrwPresetWbGain(int channel, int preset);
