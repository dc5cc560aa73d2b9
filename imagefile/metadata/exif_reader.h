// imagefile/metadata/exif_reader.h
//
// The EXIF file reader: finds the TIFF structure of a JPEG ("Exif" APP1 segment) or a TIFF
// file, walks IFD0 and its sub-IFDs, and either fills a CMetaTagList (one record per known
// field, maker notes handed to the decoders) or copies the value of one tag.
//
// The files are outside data: every value is checked against the file's size before a byte
// is allocated or read, every IFD offset is visited once, and sub-IFDs nest at most
// kMaxExifIfdDepth deep, so a damaged or hostile file ends in an error or a shorter list,
// never a loop, a wild read or a huge allocation.
//
// Numbers reach the records in host order, unit by unit (SHORTs, LONGs and both halves of
// rationals), whatever the file's byte order; byte strings (ASCII, UNDEFINED, BYTE) keep
// their stored order. The records are therefore made with the Motorola flag off.
#pragma once

#include "imagefile/metadata/exif_fields.h"
#include "platform/win32/kernel/kernel.h"

#include <set>

inline constexpr int kMaxExifIfdDepth = 4;
inline constexpr int kMaxExifIfdCount = 64;

// The file at its start: "II"/"MM" gives base 0; a JPEG is scanned for the "Exif" APP1
// segment (base = the TIFF header) and left positioned right after its length field.
// E_FAIL and *errorWord = -2 when there is none. *end (optional) receives the file offset
// where the structure's data ends: the end of the segment, or of the file.
HRESULT FindTiffHeader(
    HANDLE file, DWORD* base, int* errorWord = nullptr, ULONGLONG* end = nullptr);

struct ExifIfdEntry {
    WORD tag;
    WORD type;
    DWORD count;
    DWORD value; // host order
    BYTE field[4]; // the value field as stored
};

class ExifIfdReader {
public:
    // end: where the structure's data ends in the file (0: the end of the file); nothing
    // beyond it is read.
    void Attach(HANDLE file, DWORD base, CMetaTagList* list, ULONGLONG end = 0);

    // Reads the header and IFD0's entry count; with headerOnly stops there (the file is then
    // at IFD0's first entry). Otherwise walks IFD0 (and the chain up to lastIfd) with its
    // sub-IFDs. A wanted tag's value is copied into buffer when it fits bufferSize. 0, or E_FAIL.
    HRESULT Walk(BOOL headerOnly, WORD* firstCount, WORD wantedTag, BYTE* buffer, DWORD bufferSize,
        int lastIfd);

    BOOL ReadValueAt(const ExifIfdEntry& entry, BYTE* buffer, DWORD size);
    WORD ReadEntryCount();

    BOOL IsMotorola() const { return m_motorola; }

private:
    int WalkIfd(WORD count, WORD wantedTag, BYTE* buffer, DWORD bufferSize, BOOL inSub, int lastIfd,
        int chainIndex, int depth);
    int ProcessEntry(const ExifIfdEntry& e, WORD wantedTag, BYTE* buffer, DWORD bufferSize,
        int lastIfd, int chainIndex, int depth);
    bool SeekTo(ULONGLONG offset);
    ULONGLONG Tell();
    bool ReadExact(void* data, DWORD size);
    WORD To16(const BYTE* b) const;
    DWORD To32(const BYTE* b) const;
    // The value of an entry in host order, when its size fits the file; false to skip it.
    bool LoadValue(const ExifIfdEntry& e, std::vector<BYTE>& value, bool terminate);

    HANDLE m_file = nullptr;
    DWORD m_base = 0;
    BOOL m_motorola = FALSE;
    CMetaTagList* m_list = nullptr;
    ULONGLONG m_fileSize = 0;
    std::set<ULONGLONG> m_visited;
};

// Host-order units of a value stored in the given byte order.
void NormalizeTiffUnits(BYTE* bytes, DWORD size, DWORD type, BOOL motorola);

// Every known field of a file's EXIF/TIFF structure; E_FAIL without one.
HRESULT ReadExifMetadata(LPCSTR path, CMetaTagList& list);
// The value of one tag of IFD0 or its sub-IFDs; buffer is left alone when the tag is absent
// or its value does not fit bufferSize.
HRESULT ReadExifTag(LPCSTR path, WORD tag, BYTE* buffer, DWORD bufferSize);
HRESULT ReadExifOrientation(LPCSTR path, WORD* orientation);

// Minolta first, then Canon; TRUE when one accepted the note.
BOOL DecodeMakerNoteFromFile(
    HANDLE file, const BYTE* note, DWORD size, BOOL motorola, CMetaTagList* list, DWORD base);
