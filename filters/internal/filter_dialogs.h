// filters/internal/filter_dialogs.h
//
// What the filters ask the person before they open a file: the text filters' options dialog
// (116: the file, the delimiter, the first-row option and the qualifier), the XML filters'
// file choosers, and the filters' messages. Every dialog starts from what the filter's
// settings section remembers ("LastFile" and the list of files used before) and stores the
// chosen path back, so the remembered file is a default and never the only way.
#pragma once

#include "filters/internal/text_data_source.h"

#include <string>

namespace corvacnv {

// Dialog 116, owned by owner, in import or export mode, on options (whose path is the
// remembered file). True on OK with the options as chosen; the list of files used before
// ("RUFiles") and "LastFile" of section are then stored. In export mode an existing file is
// taken only when the person agreed to replace it.
bool RunTextOptionsDialog(HWND owner, bool exportMode, const char* section, TextOptions& options);

// The XML filters' file chooser: the save chooser (asking before it replaces a file) or the
// open chooser (the file must exist), starting at the section's "LastFile". True with the
// chosen path, which is stored as "LastFile"; false when cancelled.
bool ChooseXmlFile(HWND owner, bool save, const char* section, std::string& path);

// A message of the library's string table with "%1" replaced by argument, under the caption
// of captionId, with an error icon.
void ShowFilterError(HWND owner, UINT textId, const std::string& argument, UINT captionId);

// The question before a missing folder of the export's path is made (59501, Yes and No).
bool AskCreateFolder(HWND owner, const std::string& folder, UINT captionId);

} // namespace corvacnv
