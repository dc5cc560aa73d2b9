// album/import_command.h
//
// How the album's "Import..." reaches an import filter when nothing else was installed: the
// person picks the filter and its file, the file is left where the filter looks for it, and
// the filter's data source is opened and handed to the album's import. The filters' own
// chooser and options dialogs, once they exist, take the place of ChooseImportFile.
#pragma once

#include "album/album_restore.h"
#include "album/import_filter.h"

#include <functional>
#include <vector>

// The filter and the file of one import.
struct ImportChoice {
    CString classId;
    CString path;
};

// The files each filter reads, as a file chooser's pattern: "*.csv;*.txt" for the text
// filter, "*.xml" for the XML filter, "*.*" for any other.
CString ImportFilePattern(LPCTSTR classId);

// One file chooser asks both: its file types are the filters (title and the files each
// reads), the type chosen is the filter. FALSE when cancelled or no filter is offered.
BOOL ChooseImportFile(
    HWND owner, const std::vector<ImportFilterEntry>& filters, ImportChoice& choice);

// The opener of the album's import: the choice above, then the chosen filter's data source
// given to import. A filter that cannot open the file is told ("Cannot open the file ...");
// an invalid class id too. FALSE when nothing was imported.
BOOL OpenChosenImportFilter(HWND owner, const std::function<BOOL(IImportDataSource&)>& import);
