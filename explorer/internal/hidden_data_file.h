// explorer/internal/hidden_data_file.h
//
// The small files of the search windows in the Data folder ("srcparam.sav", "finddata.sav"):
// each is read and written through an archive, kept hidden and system, and replaced whole (a
// new file beside it renamed over it), so a failed write leaves the former content. Reading
// is quiet: a missing file reads nothing, a damaged one what came before the damage.
#pragma once

#include "platform/afx/archive.h"

#include <functional>

// Reads the file of that name in the Data folder; FALSE when it could not be opened or the
// reader met damage (what it read stays read).
BOOL ReadHiddenDataFile(LPCTSTR name, const std::function<void(CArchive&)>& read);
// Writes it whole; FALSE when nothing was replaced.
BOOL WriteHiddenDataFile(LPCTSTR name, const std::function<void(CArchive&)>& write);
