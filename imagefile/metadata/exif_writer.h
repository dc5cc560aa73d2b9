// imagefile/metadata/exif_writer.h
//
// The EXIF tag writer: changes tags of the TIFF structure of a JPEG file (its "Exif" APP1
// segment) or of a TIFF file. A change is made in place when every tag fits the space the
// file already has for it; otherwise the structure is rebuilt in memory around the blocks
// that must not move (UNDEFINED values of 5 or more bytes, such as maker notes, whose
// insides point at their own position) and laid out anew. Either way the new file is
// written beside the old one and renamed over it, so a failed write leaves the old file
// exactly as it was; a call that fails has changed nothing.
//
// Error words (set only on failure): -1 the file is read-only; -2 no TIFF structure, or one
// too damaged to rewrite safely; -3 the rebuilt Exif segment would not fit 65,535 bytes (or
// a rebuilt TIFF file found no room); -4 (removal) the JPEG has no Exif segment; otherwise
// the system error of the failed open or write.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <string>
#include <vector>

// IFD kinds a change can target.
inline constexpr int kExifTargetIfd0 = 0;
inline constexpr int kExifTargetExifIfd = -4;

struct ExifTagValue {
    WORD tag = 0;
    WORD type = 0; // 2 ASCII, 3 SHORT, 4 LONG
    DWORD count = 0; // ASCII: the text's length without its terminator
    DWORD value = 0; // SHORT and LONG
    std::string text; // ASCII
};
using ExifTagList = std::vector<ExifTagValue>;

ExifTagValue SetShortTagValue(WORD tag, WORD value);
ExifTagValue SetLongTagValue(WORD tag, DWORD value);
ExifTagValue SetAsciiTagValue(WORD tag, const char* text);

// 0 (S_OK) or E_FAIL. A target Exif IFD that the file lacks is created.
HRESULT WriteExifTags(LPCSTR path, const ExifTagList& tags, int ifdKind, BOOL rebuildAllowed,
    int* errorWord = nullptr);
// Removes the first entry of each tag in the target IFD; a tag that is not there changes
// nothing but the layout.
HRESULT RemoveExifTags(
    LPCSTR path, const std::vector<WORD>& tags, int ifdKind, int* errorWord = nullptr);
HRESULT WriteExifShortTag(
    LPCSTR path, WORD tag, WORD value, int ifdKind, BOOL rebuildAllowed, int* errorWord = nullptr);
