// resources/corvan/filter_dialogs.cpp
//
// The filter chooser and the export preferences, in dialog units with the library's 8-point
// sans font.
#include "resources/corvan/filter_dialogs.h"

#include "resources/corvan/internal/dialog_styles.h"

#include <iterator>

namespace {

using namespace corvan_dialog_styles;

// Holds the filter chooser and the export preferences as constant dialog tables and finds them by
// id. Each template refers to its item array, and kDialogs ties the templates to their ids for
// FindFilterDialog. All of it is static, so the pointers handed out never expire.
constexpr WORD kStatic = 0xFFFF;

template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    return static_cast<WORD>(N);
}

// LBS_NOTIFY makes the list tell the dialog about selection changes, without which code could not
// keep the comments box in step. There is no LBS_SORT, so rows added at the end keep that order.
const DLGITEMTEMPLATE kSelectPluginItems[] = {
    { "Static", "&Filters:", kStatic, kVisible, 0, 7, 7, 200, 8 },
    { "ListBox", "", IDC_PLUGIN_LIST, kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 18, 226,
        62 },
    { "Static", "", IDC_PLUGIN_COMMENTS, kVisible | SS_SUNKEN, 0, 7, 86, 226, 36 },
    { "Button", "OK", IDOK, kDefPush, 0, 123, 130, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 181, 130, 52, 14 },
};
const DLGTEMPLATE kSelectPlugin = { kModal, 0, "Select plugin", 8, "MS Sans Serif", 0, 0, 240, 151,
    kSelectPluginItems, Count(kSelectPluginItems) };

const DLGITEMTEMPLATE kExportPrefsItems[] = {
    { "Button", "&Selected items only", IDC_EXPORT_SELECTED_ONLY, kCheck, 0, 7, 9, 150, 10 },
    { "Button", "&File name contains full path", IDC_EXPORT_FULL_PATH, kCheck, 0, 7, 24, 150, 10 },
    { "Button", "&Data fields...", IDC_EXPORT_DATA_FIELDS, kPush, 0, 165, 7, 62, 14 },
    { "Button", "OK", IDOK, kDefPush, 0, 117, 44, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 175, 44, 52, 14 },
};
const DLGTEMPLATE kExportPrefs = { kModal, 0, "Export data preferences", 8, "MS Sans Serif", 0, 0,
    234, 65, kExportPrefsItems, Count(kExportPrefsItems) };

struct Row {
    UINT id;
    const DLGTEMPLATE* dialog;
};

const Row kDialogs[] = {
    { IDD_SELECT_PLUGIN, &kSelectPlugin },
    { IDD_EXPORT_PREFS, &kExportPrefs },
};

} // namespace

// Compares the id with both rows and returns null when neither matches.
const DLGTEMPLATE* FindFilterDialog(UINT id)
{
    for (const Row& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    return nullptr;
}
