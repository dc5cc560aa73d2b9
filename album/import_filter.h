// album/import_filter.h
//
// The import filter components as the album's import meets them: the filters of the
// settings' import list with their titles (for the filter chooser), and a filter created by
// class identifier whose data source is read through IImportDataSource. The component is
// created in process through the component runtime, which finds its library by the class's
// registration; nothing here knows one filter from another.
#pragma once

#include "album/maintenance/album_restore.h"
#include "filters/interface/kdx_filters.h"
#include "platform/ole/com_runtime.h"
#include "platform/ole/guid.h"

#include <memory>
#include <vector>

// The class ids of a filter list section: its subkeys, with the built-in filters added (and
// their subkeys made) while the list holds fewer than two.
void ListFilterClassIds(
    LPCTSTR section, const char* const* builtIns, int builtInCount, CStringArray& classIds);

// A filter object of the class, created in process. The program's own text and XML filters
// are known built in: when their classes are not registered yet, the filter library beside
// the program registers them (as an installation would have) and the creation is tried again.
HRESULT CreateFilterInstance(REFCLSID clsid, REFIID iid, void** out);

// A filter object of the class id text, created in process for interface T. invalidId is set
// when the text is not a class id.
template <class T> HRESULT CreateFilterObject(LPCTSTR classId, ComPtr<T>& out, BOOL* invalidId)
{
    CLSID clsid {};
    if (!classId || FAILED(CLSIDFromString(classId, &clsid))) {
        if (invalidId)
            *invalidId = TRUE;
        return CO_E_CLASSSTRING;
    }
    return CreateFilterInstance(
        clsid, *kInterfaceId<T>, reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
}

// A filter of an import or export list: its class id in registry form and the texts it gives
// for the chooser.
struct ImportFilterEntry {
    CString classId;
    CString title;
    CString comments;
};

// The filters of "Plugins\ImportFilters" (GetImportFilterList) that can be created, in list
// order; one that cannot be created or gives no texts is left out.
void ListImportFilters(std::vector<ImportFilterEntry>& out);
// The same for any list of filters' class ids, in its order.
void ListFilterEntries(const CStringArray& classIds, std::vector<ImportFilterEntry>& out);

// An import filter's data source, read record by record. Holds the filter object as well, so
// both are released together; Stop is left to the import run.
class CImportFilterSource final : public IImportDataSource {
public:
    CImportFilterSource(ComPtr<IKdxImport> filter, ComPtr<IKdxDataSource> source);
    CImportFilterSource(const CImportFilterSource&) = delete;
    CImportFilterSource& operator=(const CImportFilterSource&) = delete;
    ~CImportFilterSource();

    BOOL Start() override;
    void Stop() override;
    BOOL GetCategories(CString& text) override;
    BOOL GetFieldCount(LONG& count) override;
    BOOL GetFieldName(int index, CString& name) override;
    BOOL GetNextRecord() override;
    BOOL GetFieldValue(int index, CString& value) override;
    BOOL ReadFailed() override { return m_readFailed; }

private:
    ComPtr<IKdxImport> m_filter;
    ComPtr<IKdxDataSource> m_source;
    ComPtr<IKdxRecord> m_record; // the current record, none before the first and after the last
    BOOL m_readFailed = FALSE; // the filter failed on a record, as distinct from the end
};

enum ImportFilterOpen {
    kImportFilterOpened = 1,
    kImportFilterDeclined = 0, // not created, or its own dialog was cancelled or failed
    kImportFilterInvalidId = -1, // the text is not a class id
};

// Creates the import filter of the class id text and has it open its data source (its own
// file and options dialogs, owned by owner). On kImportFilterOpened, out holds the source;
// filterResult, when given, receives what the filter answered (KDX_RESULT_CANCELLED when it
// was not created).
int OpenImportFilter(LPCTSTR classId, HWND owner, std::unique_ptr<CImportFilterSource>& out,
    LONG* filterResult = nullptr);
