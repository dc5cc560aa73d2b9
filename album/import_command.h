// album/import_command.h
//
// How the album's "Import..." reaches an import filter when nothing else was installed: the
// person picks the filter in the filter chooser, the filter asks for its file with its own
// dialog, and its data source is handed to the album's import.
#pragma once

#include "album/import_filter.h"
#include "album/maintenance/album_restore.h"

#include <functional>

// The opener of the album's import: the filter chosen, then its data source given to import.
// A filter that cannot open its file is told ("Cannot open the file ..."); an invalid class
// id too. FALSE when nothing was imported or the person cancelled.
BOOL OpenChosenImportFilter(HWND owner, const std::function<BOOL(IImportDataSource&)>& import);
