// core/image_file_info.h
//
// CImageFileInfo: the short description of an image file that albums store with each item
// and the image-file layer fills before a load. 31 DWORD words and the 16-bit orientation;
// the word numbers matter because the stream form below and the per-format words are kept
// exactly as older albums wrote them.
//
// Stream form (little-endian; version first):
//   DWORD version
//   words 0..3                       always
//   20 bytes: words 4..8             always (the compression text)
//   words 9, 10, 11, 12, 16..20      always
//   words 14, 15, 21                 version >= 0x10003 (older: word 16 becomes 0, re-read)
//   36 bytes: words 22..30           version >= 0x10005 (older: word 23 is 3 for code 57,
//                                    96 for code 15)
//   WORD orientation                 version >= 0x10009
// Word 13 is never stored.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

class CArchive;

class CImageFileInfo {
public:
    static constexpr DWORD kStreamVersion = 0x10009;

    CImageFileInfo() { Clear(); }

    // Everything 0 except the kit's page word, which is 1.
    void Clear();

    // Reads or writes the stream form; reading throws CArchiveException on short data.
    void Serialize(CArchive& ar);
    // Reads the stream form that follows a version word already read by the caller.
    void SerializeBody(CArchive& ar, DWORD version);

    // The duration (word 21) as "hh:mm:ss" / "mm:ss", or with words
    // ("01 hrs 02 min 05 sec", "01 min 05 sec").
    void GetDurationText(CString& out, BOOL words) const;
    static CString FormatMovieLength(DWORD milliseconds, BOOL words);

    // The compression text of words 4..8, at most 19 characters and its terminator.
    CString GetCompression() const;
    void SetCompression(const char* text);

    DWORD format; // word 0: the kit's format code or one of the program's own
    DWORD width; // word 1
    DWORD height; // word 2
    DWORD bitsPerPixel; // word 3
    char compression[20]; // words 4..8
    DWORD xResolution; // word 9 (dpi; 0 unknown)
    DWORD yResolution; // word 10
    DWORD grayscale; // word 11
    DWORD imageSize; // word 12
    DWORD fromStamp; // word 13, not stored
    DWORD kitValue; // word 14
    DWORD pageCount; // word 15
    DWORD filled; // word 16
    DWORD page; // word 17
    DWORD kitFlagA; // word 18
    DWORD kitFlagB; // word 19
    DWORD flags; // word 20
    DWORD movieLength; // word 21 (milliseconds)
    DWORD correctionMode; // word 22
    DWORD loadResolution; // word 23
    DWORD formatData[7]; // words 24..30, kept and stored unchanged
    WORD orientation; // EXIF orientation 1..8, 0 when the file has none

    // Bits of `flags`.
    static constexpr DWORD kFlagHasStamp = 0x1;
    static constexpr DWORD kFlagAnimated = 0x2;
    static constexpr DWORD kFlagKitValueReset = 0x10000;
    static constexpr DWORD kFlagSizeCorrected = 0x20000;
};
