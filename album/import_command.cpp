// album/import_command.cpp
//
// The import's filter and file, chosen with the file chooser, and the filter opened on that
// file. See import_command.h.
#include "album/import_command.h"

#include "album/album_document.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/afx/common_dialogs.h"

namespace {

constexpr UINT kImportData = 59781; // "Import data"
constexpr UINT kInvalidClassId = 59776;
constexpr const char* kFiltersSection = "Plugins\\ImportFilters";

CString FilterSection(LPCTSTR classId)
{
    return CString(kFiltersSection) + "\\" + classId;
}

} // namespace

CString ImportFilePattern(LPCTSTR classId)
{
    CLSID clsid {};
    if (classId && SUCCEEDED(CLSIDFromString(classId, &clsid))) {
        if (IsEqualGUID(clsid, CLSID_KdxImportTxt))
            return "*.csv;*.txt";
        if (IsEqualGUID(clsid, CLSID_KdxImportXML))
            return "*.xml";
    }
    return "*.*";
}

BOOL ChooseImportFile(
    HWND owner, const std::vector<ImportFilterEntry>& filters, ImportChoice& choice)
{
    if (filters.empty())
        return FALSE;
    // "title (pattern)|pattern|" per filter; the chooser starts at the file the first filter
    // read last.
    CString types;
    for (const ImportFilterEntry& filter : filters) {
        const CString pattern = ImportFilePattern(filter.classId);
        types += filter.title + " (" + pattern + ")|" + pattern + "|";
    }
    types += "|";
    const CString last = ReadSettingString(FilterSection(filters[0].classId), "LastFile", "");
    CFileDialog dialog(TRUE, nullptr, last.IsEmpty() ? nullptr : last.GetString(),
        OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, types, CWnd::FromHandle(owner));
    const CString title = LoadResString(kImportData);
    dialog.m_ofn.lpstrTitle = title;
    dialog.m_ofn.nFilterIndex = 1;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    DWORD index = dialog.m_ofn.nFilterIndex;
    if (index < 1 || index > filters.size())
        index = 1;
    choice.classId = filters[index - 1].classId;
    choice.path = dialog.GetPathName();
    return !choice.path.IsEmpty();
}

BOOL OpenChosenImportFilter(HWND owner, const std::function<BOOL(IImportDataSource&)>& import)
{
    std::vector<ImportFilterEntry> filters;
    ListImportFilters(filters);
    ImportChoice choice;
    if (!ChooseImportFile(owner, filters, choice))
        return FALSE;
    // The filter reads the file its own dialog leaves in its section.
    WriteSettingString(FilterSection(choice.classId), "LastFile", choice.path);
    std::unique_ptr<CImportFilterSource> source;
    LONG result = KDX_RESULT_CANCELLED;
    const int opened = OpenImportFilter(choice.classId, owner, source, &result);
    if (opened == kImportFilterInvalidId) {
        AppMessageBox(owner, LoadResString(kInvalidClassId), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (opened != kImportFilterOpened) {
        if (result != KDX_RESULT_CANCELLED)
            AppMessageBox(owner,
                "Cannot open the file \"" + DisplayablePath(choice.path) + "\" for import.",
                MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return import(*source);
}
