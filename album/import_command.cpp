// album/import_command.cpp
//
// The import's filter, chosen in the filter chooser, opened on the file it asks for. See
// import_command.h.
#include "album/import_command.h"

#include "album/album_document.h"
#include "album/select_plugin_dlg.h"
#include "core/settings.h"
#include "core/string_resources.h"

namespace {

constexpr UINT kSelectImportFilter = 59777; // "Select import filter"
constexpr UINT kInvalidClassId = 59776;
constexpr const char* kFiltersSection = "Plugins\\ImportFilters";

CString FilterSection(LPCTSTR classId)
{
    return CString(kFiltersSection) + "\\" + classId;
}

} // namespace

BOOL OpenChosenImportFilter(HWND owner, const std::function<BOOL(IImportDataSource&)>& import)
{
    CStringArray classIds;
    GetImportFilterList(classIds);
    CString classId;
    if (!ChooseFilterClassId(
            CWnd::FromHandle(owner), classIds, LoadResString(kSelectImportFilter), classId))
        return FALSE;
    // The filter asks for its own file (and options); declining ends the import silently.
    std::unique_ptr<CImportFilterSource> source;
    LONG result = KDX_RESULT_CANCELLED;
    const int opened = OpenImportFilter(classId, owner, source, &result);
    if (opened == kImportFilterInvalidId) {
        AppMessageBox(owner, LoadResString(kInvalidClassId), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (opened != kImportFilterOpened) {
        if (result != KDX_RESULT_CANCELLED) {
            // The file the filter's dialog was left at is the one it could not open.
            const CString path = ReadSettingString(FilterSection(classId), "LastFile", "");
            AppMessageBox(owner,
                "Cannot open the file \"" + DisplayablePath(path) + "\" for import.",
                MB_OK | MB_ICONEXCLAMATION);
        }
        return FALSE;
    }
    return import(*source);
}
