// filters/filter_strings.cpp
//
// The string table of the filter library.
#include "filters/internal/filter_strings.h"

namespace corvacnv {

namespace {

// Maps numeric string identifiers to the English texts the filters show, such as titles,
// descriptions, dialog filters and error messages. Each entry pairs an identifier with a literal,
// and FindString searches the table from the top. Placeholders such as '%1' and '%lu' are stored
// as they stand, so whoever shows a text has to fill them in.
struct StringEntry {
    UINT id;
    const char* text;
};

// id, text
const StringEntry kStrings[] = {
    { IDS_TEXT_FILE_FILTER,
        "Text files (*.txt)|*.txt|Comma separated valuse (*.csv)|*.csv|Tab delimited values "
        "(*.tab)|*.tab|All files (*.*)|*.*||" },
    { IDS_NONE, "None" },
    { IDS_FIELD_NAME, "Field%lu" },
    { IDS_IMPORT_TXT_TITLE, "Text file import" },
    { IDS_IMPORT_TXT_COMMENTS,
        "Imports data from text file. Using delimiter characters do define values of the "
        "fields. The first line in the file may contain list of field names." },
    { IDS_EXPORT_TXT_TITLE, "Export to text file" },
    { IDS_EXPORT_TXT_COMMENTS,
        "Exports data to text file. Use delimiter characters to define values of the fields. "
        "The first line in the file may contain list of field names." },
    { IDS_IMPORT_FROM_TEXT, "Import from text file" },
    { IDS_EXPORT_TO_TEXT, "Export to text file" },
    { IDS_BROWSE, "Browse" },
    { IDS_OTHER_DELIMITER_MISSING,
        "You have selected 'Other' delimiter, but the symbol to use is not specified!" },
    { IDS_CREATE_FOLDER_QUESTION, "The folder '%1' does not exist!\nWould you like to create it?" },
    { IDS_CANNOT_CREATE_FOLDER, "Cannot create the folder '%1'! " },
    { IDS_CANNOT_CREATE_FILE, "Cannot create file '%1'!" },
    { IDS_CANNOT_OPEN_FILE, "Cannot open file '%1'!" },
    { IDS_EXPORT_XML_TITLE, "Export to XML file" },
    { IDS_EXPORT_XML_COMMENTS, "Exports data to XML file." },
    { IDS_IMPORT_XML_TITLE, "XML file import" },
    { IDS_IMPORT_XML_COMMENTS, "Import data from XML files" },
    { IDS_REPLACE_FILE, "The file '%1' already exists.\nDo you want to replace it?" },
};

} // namespace

// Returns null for an identifier that is not in the table, so the result needs a check before use.
// The text is a literal that lives as long as the library stays loaded and must not be freed.
const char* FindString(UINT id)
{
    for (const StringEntry& entry : kStrings) {
        // The first match wins, so a second row with the same identifier would never be reached.
        // Row order does not matter otherwise.
        if (entry.id == id)
            return entry.text;
    }
    return nullptr;
}

} // namespace corvacnv
