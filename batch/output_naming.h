// batch/output_naming.h
//
// The naming rules of the steps that write files: a new file name by prefix and suffix,
// renumbering or a wildcard find-and-replace (OutputNameRule), a name placed in the run's
// destination folder (optionally keeping the source folders below a root), a page number
// added to the name of a page of a multi-page file, and an extension replaced.
#pragma once

#include "platform/afx/archive.h"
#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

class CParamBag;

struct OutputNameRule {
    DWORD mode = 0; // 0 prefix/suffix, 1 renumbering, 2 find and replace
    CString prefix;
    CString suffix;
    CString root;
    DWORD numberLength = 4;
    DWORD zeroes = 0;
    DWORD numberFirst = 0;
    DWORD startNumber = 1;
    CString findMask;
    CString replaceMask;
    DWORD spareValue = 0;
    CString spareText;

    void Serialize(CArchive& ar);
};

// Changes a file name (no folder) by the rule; the part from the first dot on is kept.
// TRUE when a name was produced. The running number is the bag's "Increment".
BOOL ApplyOutputNameRule(CString& name, const OutputNameRule& rule, const CParamBag* bag);
// Where a file of that name goes in the run's destination folder; path untouched without
// "DestFolder". Folders kept below the destination are created.
void PlaceInDestFolder(LPCTSTR name, const CParamBag* bag, CString& path);
// "scan.tif", page 3 of 12 -> "scan(03).tif".
void AppendPageSuffix(CString& path, DWORD page, DWORD pageCount);
// Cuts the file name's extension (from its last dot on) and appends "." + extension.
void ChangeFileExtension(CString& path, LPCTSTR extension);
