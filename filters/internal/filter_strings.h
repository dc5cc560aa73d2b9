// filters/internal/filter_strings.h
//
// The string table of the filter library, by the ids its messages and titles use.
#pragma once

#include "platform/win32/kernel/kernel.h"

namespace corvacnv {

// The text of a string id, or null when the library has none.
const char* FindString(UINT id);

enum : UINT {
    IDS_TEXT_FILE_FILTER = 102,
    IDS_NONE = 103,
    IDS_FIELD_NAME = 104, // "Field%lu"
    IDS_IMPORT_TXT_TITLE = 105,
    IDS_IMPORT_TXT_COMMENTS = 106,
    IDS_EXPORT_TXT_TITLE = 108,
    IDS_EXPORT_TXT_COMMENTS = 109,
    IDS_IMPORT_FROM_TEXT = 112,
    IDS_EXPORT_TO_TEXT = 113,
    IDS_BROWSE = 114,
    IDS_OTHER_DELIMITER_MISSING = 115,
    IDS_CREATE_FOLDER_QUESTION = 59501,
    IDS_CANNOT_CREATE_FOLDER = 59502,
    IDS_CANNOT_CREATE_FILE = 59503,
    IDS_CANNOT_OPEN_FILE = 59504,
    IDS_EXPORT_XML_TITLE = 59505,
    IDS_EXPORT_XML_COMMENTS = 59506,
    IDS_IMPORT_XML_TITLE = 59507,
    IDS_IMPORT_XML_COMMENTS = 59508,
    IDS_REPLACE_FILE = 59509, // asked before an export replaces the file offered by default
};

} // namespace corvacnv
