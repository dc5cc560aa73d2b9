// slideshow/model/stored_forms.h
//
// The small stored forms the slideshow records are built of, read and written through the
// framework's archive: exact byte blocks, id-to-value selection maps, the framework's stored
// DWORD and string arrays, and LOGFONT records. Reading never allocates ahead of the data:
// lists grow one element at a time, so a count that claims more than the stream holds ends
// in the archive's end-of-file error after at most the bytes that are there.
//
// StoreToBytes / LoadFromBytes, the framework's pair, run a record's Serialize over a byte
// vector; LoadFromBytes is where the archive's errors are caught for callers that read from
// memory.
#pragma once

#include "platform/afx/archive.h"
#include "platform/afx/cstring.h"
#include "platform/afx/file.h"
#include "platform/win32/gdi/gdi.h"

#include <functional>
#include <map>
#include <vector>

inline constexpr DWORD kSlideshowRecordVersion = 0x10009;

// An id mapped to 1 when it is chosen (checked in its tree); ids not present read as
// checked in the pages, but only those present with 1 are dealt from decks.
using SelectionMap = std::map<DWORD, DWORD>;
using DwordList = std::vector<DWORD>;
using StringList = std::vector<CString>;

namespace slideshow_forms {

// Reads exactly n bytes or raises the archive's end-of-file error.
void ReadExact(CArchive& ar, void* p, UINT n);
void Skip(CArchive& ar, UINT n);
DWORD ReadDword(CArchive& ar);
WORD ReadWord(CArchive& ar);
LONG ReadLong(CArchive& ar);

// DWORD count, then {DWORD id, DWORD value} pairs. Reading replaces the map.
void StoreSelectionMap(CArchive& ar, const SelectionMap& map);
void LoadSelectionMap(CArchive& ar, SelectionMap& map);

// The framework's stored arrays: a count (WORD, or 0xFFFF and a DWORD), then the elements.
// Reading replaces the list.
void StoreDwordList(CArchive& ar, const DwordList& list);
void LoadDwordList(CArchive& ar, DwordList& list);
void StoreStringList(CArchive& ar, const StringList& list);
void LoadStringList(CArchive& ar, StringList& list);

// 60 bytes in the platform's field order. A face name read back is always terminated.
void StoreLogFont(CArchive& ar, const LOGFONT& lf);
void LoadLogFont(CArchive& ar, LOGFONT& lf);

void StoreRect(CArchive& ar, const RECT& rc);
void LoadRect(CArchive& ar, RECT& rc);

using ::LoadFromBytes;
using ::StoreToBytes;

} // namespace slideshow_forms
