// core/file_rename_journal.h
//
// The record of the files and folders the program itself moved or renamed, so that album items
// follow them. Every place that moves a picture (the explorer's file operation, its folder tree,
// Rename Files, the shell's operation when no engine is installed) calls RecordFileRename once
// the file is in its new place. That does two things:
//
//   - appends a line to the rename journal, "renames.txt" in the Data folder, which an album
//     closed at the time replays when it is next opened (albums are above this layer; they
//     read the journal, this layer never reads an album);
//   - broadcasts kBroadcastFileRenamed, so the album windows open now follow at once.
//
// Journal lines: "<number>\t<old path>\t<new path>\n", numbers rising by one. A backslash, tab
// or line end inside a path is written as "\\", "\t", "\n". Which number each album has seen is
// kept beside it in "renames.seen": "<number>\t<album path>\n". Entries every listed album has
// seen are dropped; the journal also never keeps more than kRenameJournalLimit entries (the
// oldest go first: an album closed through that many renames finds the rest with Detect Broken
// Links). Both files are changed under one named mutex and replaced whole through a temporary
// file beside them, so a reader never sees half a line.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

#include <vector>

inline constexpr DWORD kRenameJournalLimit = 2000;

struct FileRenameEntry {
    DWORD number = 0;
    CString oldPath;
    CString newPath;
};

// Records that oldPath (a file or folder) now lives at newPath. Empty or equal paths record
// nothing. The broadcast goes even when the journal cannot be written.
void RecordFileRename(LPCTSTR oldPath, LPCTSTR newPath);

// The entries numbered above `after`, oldest first; FALSE (and nothing) when the journal
// cannot be read. A missing journal is an empty one.
BOOL ReadFileRenames(DWORD after, std::vector<FileRenameEntry>& out);

// The last entry number the album has applied; 0 when it never applied one.
DWORD GetSeenFileRename(LPCTSTR albumPath);
// Notes that the album has applied every entry up to number, then drops the journal's entries
// that every album of the album list has applied.
void SetSeenFileRename(LPCTSTR albumPath, DWORD number);

// Where path lies after oldPath moved to newPath: newPath for oldPath itself, the same place
// below newPath for a path below oldPath; "" when the move does not touch path.
CString PathAfterRename(LPCTSTR path, LPCTSTR oldPath, LPCTSTR newPath);
