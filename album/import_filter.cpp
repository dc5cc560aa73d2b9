// album/import_filter.cpp
//
// The import filter components behind IImportDataSource: creation by class id, the chooser's
// list and the data source's texts (BSTRs, UTF-16) turned into the album's UTF-8 strings.
#include "album/import_filter.h"

#include "core/settings.h"

#include <string_view>

namespace {

// Takes over a BSTR the component allocated: its text, and the string freed.
CString TakeText(BSTR text)
{
    CString out;
    if (text)
        out = glimmora::os::Utf8FromWide(std::u16string_view(text, SysStringLen(text))).c_str();
    SysFreeString(text);
    return out;
}

bool IsBuiltInFilter(REFCLSID clsid)
{
    for (const CLSID* known :
        { &CLSID_KdxImportTxt, &CLSID_KdxImportXML, &CLSID_KdxExportTxt, &CLSID_KdxExportXML })
        if (IsEqualGUID(clsid, *known))
            return true;
    return false;
}

} // namespace

HRESULT CreateFilterInstance(REFCLSID clsid, REFIID iid, void** out)
{
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);
    if (hr != REGDB_E_CLASSNOTREG || !IsBuiltInFilter(clsid))
        return hr;
    if (FAILED(glimmora::RegisterServerModule("CorvaCnv", false)))
        return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);
}

void ListFilterClassIds(
    LPCTSTR section, const char* const* builtIns, int builtInCount, CStringArray& classIds)
{
    ListSettingsSubkeys(section, classIds);
    for (int i = 0; i < builtInCount; ++i) {
        if (classIds.GetSize() > 1)
            break;
        bool listed = false;
        for (const CString& id : classIds)
            listed = listed || id.CompareNoCase(builtIns[i]) == 0;
        if (listed)
            continue;
        if (HKEY key = OpenSettingsKey(CString(section) + "\\" + builtIns[i]))
            RegCloseKey(key);
        classIds.Add(builtIns[i]);
    }
}

void ListFilterEntries(const CStringArray& classIds, std::vector<ImportFilterEntry>& out)
{
    out.clear();
    for (const CString& classId : classIds) {
        ComPtr<IKdxInfo> info;
        if (FAILED(CreateFilterObject(classId, info, nullptr)) || !info)
            continue;
        BSTR title = nullptr;
        BSTR comments = nullptr;
        if (FAILED(info->GetTitleAndComments(&title, &comments))) {
            SysFreeString(title);
            SysFreeString(comments);
            continue;
        }
        out.push_back({ classId, TakeText(title), TakeText(comments) });
    }
}

void ListImportFilters(std::vector<ImportFilterEntry>& out)
{
    CStringArray classIds;
    GetImportFilterList(classIds);
    ListFilterEntries(classIds, out);
}

CImportFilterSource::CImportFilterSource(ComPtr<IKdxImport> filter, ComPtr<IKdxDataSource> source)
    : m_filter(std::move(filter))
    , m_source(std::move(source))
{
}

// The record and the source go before the filter that made them.
CImportFilterSource::~CImportFilterSource()
{
    m_record.Reset();
    m_source.Reset();
    m_filter.Reset();
}

BOOL CImportFilterSource::Start()
{
    return m_source && SUCCEEDED(m_source->Start());
}

void CImportFilterSource::Stop()
{
    m_record.Reset();
    if (m_source)
        m_source->Stop();
}

BOOL CImportFilterSource::GetCategories(CString& text)
{
    BSTR list = nullptr;
    if (!m_source || FAILED(m_source->GetCategories(&list))) {
        SysFreeString(list);
        return FALSE;
    }
    text = TakeText(list);
    return TRUE;
}

BOOL CImportFilterSource::GetFieldCount(LONG& count)
{
    count = 0;
    if (!m_source || FAILED(m_source->GetFieldCount(&count)) || count < 0) {
        count = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL CImportFilterSource::GetFieldName(int index, CString& name)
{
    BSTR text = nullptr;
    if (!m_source || FAILED(m_source->GetFieldName(index, &text))) {
        SysFreeString(text);
        return FALSE;
    }
    name = TakeText(text); // a null text is an empty name
    return TRUE;
}

BOOL CImportFilterSource::GetNextRecord()
{
    m_record.Reset();
    if (!m_source)
        return FALSE;
    const HRESULT hr = m_source->GetNextRecord(m_record.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        // The end of the records is a null record or E_FAIL (the XML filter's answer after
        // the last one). Any other failure is a record the filter could not read (a damaged
        // file, a line beyond its limit): it ends the records too, but must not pass for the
        // end of the file.
        if (hr != E_FAIL)
            m_readFailed = TRUE;
        m_record.Reset();
    }
    return m_record ? TRUE : FALSE;
}

BOOL CImportFilterSource::GetFieldValue(int index, CString& value)
{
    BSTR text = nullptr;
    if (!m_record || FAILED(m_record->GetFieldValue(index, &text))) {
        SysFreeString(text);
        return FALSE;
    }
    value = TakeText(text);
    return TRUE;
}

int OpenImportFilter(
    LPCTSTR classId, HWND owner, std::unique_ptr<CImportFilterSource>& out, LONG* filterResult)
{
    out.reset();
    if (filterResult)
        *filterResult = KDX_RESULT_CANCELLED;
    BOOL invalidId = FALSE;
    ComPtr<IKdxImport> filter;
    if (FAILED(CreateFilterObject(classId, filter, &invalidId)) || !filter)
        return invalidId ? kImportFilterInvalidId : kImportFilterDeclined;
    ComPtr<IKdxDataSource> source;
    LONG result = KDX_RESULT_CANCELLED;
    const HRESULT hr = filter->OpenDataSource(owner, source.GetAddressOf(), &result);
    if (filterResult)
        *filterResult = result;
    if (FAILED(hr) || result != KDX_RESULT_OK || !source) {
        // A filter that failed without saying why could not read its file.
        if (filterResult && FAILED(hr) && result == KDX_RESULT_OK)
            *filterResult = KDX_RESULT_FILE;
        return kImportFilterDeclined;
    }
    out = std::make_unique<CImportFilterSource>(std::move(filter), std::move(source));
    return kImportFilterOpened;
}
