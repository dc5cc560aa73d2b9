// filters/filter_objects.cpp
//
// The four filter classes and the server around them. A filter asks for a file and options
// and hands back a data source over that file. Until the options dialogs exist, a filter takes
// the options stored in its settings section as chosen, and the file named by the section's
// "LastFile" value, which is where the dialogs leave the path picked last.
#include "filters/corvacnv_server.h"

#include "filters/internal/bstr_text.h"
#include "filters/internal/filter_strings.h"
#include "filters/internal/text_data_source.h"
#include "filters/internal/xml_data_source.h"
#include "filters/interface/kdx_filters.h"
#include "filters/settings.h"
#include "platform/ole/class_factory.h"

namespace corvacnv {

namespace {

constexpr const char* kImportTxtSection
    = "Plugins\\ImportFilters\\{7B499381-C19E-11D4-B14E-00C095EC553B}";
constexpr const char* kExportTxtSection
    = "Plugins\\ExportFilters\\{4DBE6001-C6FB-11D4-B14E-00C095EC553B}";
constexpr const char* kImportXmlSection
    = "Plugins\\ImportFilters\\{1EB1F679-7041-4370-BD86-150C15D39D26}";
constexpr const char* kExportXmlSection
    = "Plugins\\ExportFilters\\{1AFE1D47-9B50-4920-8299-4F90234729C3}";

void SetResult(LONG* plResult, LONG value)
{
    if (plResult)
        *plResult = value;
}

HRESULT TitleAndComments(UINT titleId, UINT commentsId, BSTR* pbstrTitle, BSTR* pbstrComments)
{
    std::string text;
    if (pbstrTitle) {
        text.clear();
        *pbstrTitle = BstrFromUtf8(LoadResourceString(titleId, text));
    }
    if (pbstrComments) {
        text.clear();
        *pbstrComments = BstrFromUtf8(LoadResourceString(commentsId, text));
    }
    return S_OK;
}

// The common shape of the four classes: the main interface and IKdxInfo.
template <class Main, const IID& MainIid, UINT TitleId, UINT CommentsId>
class CFilterBase
    : public CRefCounted<Implements<Main, MainIid>, Implements<IKdxInfo, IID_IKdxInfo>> {
public:
    STDMETHODIMP GetTitleAndComments(BSTR* pbstrTitle, BSTR* pbstrComments) override
    {
        try {
            return TitleAndComments(TitleId, CommentsId, pbstrTitle, pbstrComments);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

protected:
    ~CFilterBase() override = default;
    glimmora::CModuleObject m_alive;
};

class KdxImportTxt final : public CFilterBase<IKdxImport, IID_IKdxImport, IDS_IMPORT_TXT_TITLE,
                               IDS_IMPORT_TXT_COMMENTS> {
public:
    STDMETHODIMP OpenDataSource(HWND, IKdxDataSource** ppIDataSource, LONG* plResult) override
    {
        if (!ppIDataSource)
            return E_INVALIDARG;
        *ppIDataSource = nullptr;
        try {
            m_options = LoadTextOptions(kImportTxtSection);
            SaveTextOptions(kImportTxtSection, m_options);
            if (m_options.path.empty()) {
                SetResult(plResult, KDX_RESULT_FILE);
                return S_OK;
            }
            HANDLE file = CreateFile(m_options.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                SetResult(plResult, KDX_RESULT_FILE);
                return S_OK;
            }
            const HRESULT hr = CTextDataSource::CreateReader(file, m_options, ppIDataSource);
            SetResult(plResult, SUCCEEDED(hr) ? KDX_RESULT_OK : KDX_RESULT_SOURCE);
            return hr;
        } catch (...) {
            SetResult(plResult, KDX_RESULT_SOURCE);
            return E_OUTOFMEMORY;
        }
    }

private:
    TextOptions m_options; // the last options, kept for the object's lifetime
};

class KdxExportTxt final : public CFilterBase<IKdxExport, IID_IKdxExport, IDS_EXPORT_TXT_TITLE,
                               IDS_EXPORT_TXT_COMMENTS> {
public:
    STDMETHODIMP CreateDataSource(
        HWND hWndParent, IKdxDataSource** ppIDataSource, LONG* plResult) override
    {
        if (!ppIDataSource)
            return E_INVALIDARG;
        *ppIDataSource = nullptr;
        try {
            m_options = LoadTextOptions(kExportTxtSection);
            SaveTextOptions(kExportTxtSection, m_options);
            if (m_options.path.empty()) {
                SetResult(plResult, KDX_RESULT_FILE);
                return S_OK;
            }
            if (!EnsureFolderExists(hWndParent, GetFolderOfPath(m_options.path), TRUE, TRUE)) {
                SetResult(plResult, KDX_RESULT_FOLDER);
                return S_OK;
            }
            const HRESULT hr
                = CTextDataSource::CreateWriter(m_options.path, m_options, ppIDataSource);
            if (FAILED(hr)) {
                SetResult(plResult, hr == E_OUTOFMEMORY ? KDX_RESULT_SOURCE : KDX_RESULT_FILE);
                return hr == E_OUTOFMEMORY ? hr : S_OK;
            }
            SetResult(plResult, KDX_RESULT_OK);
            return S_OK;
        } catch (...) {
            SetResult(plResult, KDX_RESULT_SOURCE);
            return E_OUTOFMEMORY;
        }
    }

private:
    TextOptions m_options;
};

// The two XML filters: a data source made by make (the reader or the writer) over the file
// the section's "LastFile" names. No file named is a cancelled file dialog.
HRESULT XmlDataSource(const char* section, HRESULT (*make)(const std::string&, IKdxDataSource**),
    IKdxDataSource** ppIDataSource, LONG* plResult)
{
    if (!ppIDataSource)
        return E_INVALIDARG;
    *ppIDataSource = nullptr;
    try {
        const std::string path = ReadSettingString(section, "LastFile", nullptr);
        if (path.empty())
            return E_INVALIDARG;
        const HRESULT hr = make(path, ppIDataSource);
        if (FAILED(hr)) {
            SetResult(plResult, hr == E_OUTOFMEMORY ? KDX_RESULT_SOURCE : KDX_RESULT_FILE);
            return hr == E_OUTOFMEMORY ? hr : E_FAIL;
        }
        SetResult(plResult, KDX_RESULT_OK);
        return S_OK;
    } catch (...) {
        SetResult(plResult, KDX_RESULT_SOURCE);
        return E_OUTOFMEMORY;
    }
}

class KdxExportXML final : public CFilterBase<IKdxExport, IID_IKdxExport, IDS_EXPORT_XML_TITLE,
                               IDS_EXPORT_XML_COMMENTS> {
public:
    STDMETHODIMP CreateDataSource(HWND, IKdxDataSource** ppIDataSource, LONG* plResult) override
    {
        return XmlDataSource(
            kExportXmlSection, &CXmlDataSource::CreateWriter, ppIDataSource, plResult);
    }
};

class KdxImportXML final : public CFilterBase<IKdxImport, IID_IKdxImport, IDS_IMPORT_XML_TITLE,
                               IDS_IMPORT_XML_COMMENTS> {
public:
    STDMETHODIMP OpenDataSource(HWND, IKdxDataSource** ppIDataSource, LONG* plResult) override
    {
        return XmlDataSource(
            kImportXmlSection, &CXmlDataSource::CreateReader, ppIDataSource, plResult);
    }
};

using glimmora::CClassFactory;
using glimmora::CreateComObject;

const glimmora::ServerClassEntry kClasses[] = {
    { &CLSID_KdxImportTxt, &CreateComObject<CClassFactory<KdxImportTxt>> },
    { &CLSID_KdxExportTxt, &CreateComObject<CClassFactory<KdxExportTxt>> },
    { &CLSID_KdxExportXML, &CreateComObject<CClassFactory<KdxExportXML>> },
    { &CLSID_KdxImportXML, &CreateComObject<CClassFactory<KdxImportXML>> },
};

// class, program identifier (also version-independent), description
const glimmora::ServerClassRegistration kRegistrations[] = {
    { &CLSID_KdxImportTxt, "Glimmora.Import_Txt", nullptr, "Glimmora Import Text", "Free", true,
        &LIBID_CORVACNVLib },
    { &CLSID_KdxExportTxt, "Glimmora.Export_Txt", nullptr, "Glimmora Export Text", "Free", true,
        &LIBID_CORVACNVLib },
    { &CLSID_KdxExportXML, "Glimmora.Export_XML", nullptr, "Glimmora Export XML", "Free", true,
        &LIBID_CORVACNVLib },
    { &CLSID_KdxImportXML, "Glimmora.Import_XML", nullptr, "Glimmora Import XML", "Free", true,
        &LIBID_CORVACNVLib },
};

// The interfaces are custom ones without dispatch, so no binary type library exists; the key
// names the library with its version and help string.
constexpr const char* kTypeLibKey = "TypeLib\\{096395C0-C19B-11D4-B14E-00C095EC553B}";

} // namespace

} // namespace corvacnv

HRESULT CorvaCnvGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return glimmora::ServerGetClassObject(
        corvacnv::kClasses, std::size(corvacnv::kClasses), rclsid, riid, ppv);
}

HRESULT CorvaCnvCanUnloadNow()
{
    return glimmora::ModuleCanUnloadNow();
}

HRESULT CorvaCnvRegisterServer(const std::string& modulePath)
{
    try {
        for (const auto& entry : corvacnv::kRegistrations) {
            const HRESULT hr = glimmora::RegisterServerClass(entry, modulePath);
            if (FAILED(hr)) {
                CorvaCnvUnregisterServer();
                return hr;
            }
        }
        HKEY key = nullptr;
        const std::string version = std::string(corvacnv::kTypeLibKey) + "\\1.0";
        if (RegCreateKeyEx(HKEY_CLASSES_ROOT, version.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                nullptr, &key, nullptr)
            != ERROR_SUCCESS) {
            CorvaCnvUnregisterServer();
            return SELFREG_E_TYPELIB;
        }
        const char help[] = "CorvaCnv 1.0 Type Library";
        RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(help), sizeof help);
        RegCloseKey(key);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CorvaCnvUnregisterServer()
{
    HRESULT result = S_OK;
    for (const auto& entry : corvacnv::kRegistrations) {
        const HRESULT hr = glimmora::UnregisterServerClass(entry);
        if (FAILED(hr))
            result = hr;
    }
    // The version key, then the library's key when nothing else is left below it.
    const std::string version = std::string(corvacnv::kTypeLibKey) + "\\1.0";
    RegDeleteKey(HKEY_CLASSES_ROOT, version.c_str());
    RegDeleteKey(HKEY_CLASSES_ROOT, corvacnv::kTypeLibKey);
    return result;
}
