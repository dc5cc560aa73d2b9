// filters/filter_objects.cpp
//
// The four filter classes and the server around them. A filter asks for a file and options
// (the text filters' dialog 116, the XML filters' file choosers, all owned by the window the
// album program hands over) and hands back a data source over that file. The file remembered
// in the filter's settings section ("LastFile") is where every dialog starts.
#include "filters/corvacnv_server.h"

#include "filters/interface/kdx_filters.h"
#include "filters/internal/bstr_text.h"
#include "filters/internal/filter_dialogs.h"
#include "filters/internal/filter_strings.h"
#include "filters/internal/text_data_source.h"
#include "filters/internal/xml_data_source.h"
#include "filters/settings.h"
#include "platform/ole/class_factory.h"

namespace corvacnv {

namespace {

// Turns a user's choice of file into a data source, for text and XML, import and export. The
// shared class factory builds a filter from kClasses; its one working method then clears the
// output pointer, shows a dialog, opens or creates the file and reports through both the HRESULT
// and plResult. The text filters each hold their own flow, while the XML filters share
// XmlDataSource and differ in the table they pass to it. The functions at the end publish the
// classes to the running process or write them to the registry.
constexpr const char* kImportTxtSection
    = "Plugins\\ImportFilters\\{7B499381-C19E-11D4-B14E-00C095EC553B}";
// The braces in each of the four section names hold the class identifier of the filter that uses
// the section, so the two must change together.
constexpr const char* kExportTxtSection
    = "Plugins\\ExportFilters\\{4DBE6001-C6FB-11D4-B14E-00C095EC553B}";
constexpr const char* kImportXmlSection
    = "Plugins\\ImportFilters\\{1EB1F679-7041-4370-BD86-150C15D39D26}";
constexpr const char* kExportXmlSection
    = "Plugins\\ExportFilters\\{1AFE1D47-9B50-4920-8299-4F90234729C3}";

// Callers may pass a null plResult, so every result code goes through here.
void SetResult(LONG* plResult, LONG value)
{
    if (plResult)
        *plResult = value;
}

// Either output may be null and is then skipped, so a caller can ask for the title alone. The
// caller frees the strings it gets.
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
    // No C++ exception may cross a COM call, so whatever is thrown below becomes E_OUTOFMEMORY.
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
    // S_OK alone does not mean that there is a data source: a cancelled dialog or a file that
    // won't open also returns S_OK, with *ppIDataSource null and the reason in plResult. A failure
    // HRESULT is left for bad arguments, exceptions and a reader that cannot be made.
    STDMETHODIMP OpenDataSource(
        HWND hWndParent, IKdxDataSource** ppIDataSource, LONG* plResult) override
    {
        if (!ppIDataSource)
            return E_INVALIDARG;
        *ppIDataSource = nullptr;
        try {
            // Each call reads the settings afresh, so values left in m_options by an earlier call
            // never reach the dialog.
            m_options = LoadTextOptions(kImportTxtSection);
            if (!RunTextOptionsDialog(hWndParent, false, kImportTxtSection, m_options)) {
                SetResult(plResult, KDX_RESULT_CANCELLED);
                return S_OK;
            }
            // Saving comes before the file is tried, so options the user accepted are passed on
            // for saving even when the open then fails.
            SaveTextOptions(kImportTxtSection, m_options);
            if (m_options.path.empty()) {
                ShowFilterError(hWndParent, IDS_CANNOT_OPEN_FILE, "", IDS_IMPORT_FROM_TEXT);
                SetResult(plResult, KDX_RESULT_FILE);
                return S_OK;
            }
            // Other programs may read the file while this handle is open but not write to it.
            // OPEN_EXISTING makes a mistyped name fail instead of leaving an empty file behind.
            HANDLE file = CreateFile(m_options.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                ShowFilterError(
                    hWndParent, IDS_CANNOT_OPEN_FILE, m_options.path, IDS_IMPORT_FROM_TEXT);
                SetResult(plResult, KDX_RESULT_FILE);
                return S_OK;
            }
            // A reader that cannot be made is reported without a message box: hr goes back
            // unchanged, with plResult -3.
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
    // Checks in a fixed order: options, path, folder, file. The folder has to exist before the
    // writer is asked to create a file in it. As in the text import, cancelling and file trouble
    // return S_OK with the reason in plResult.
    STDMETHODIMP CreateDataSource(
        HWND hWndParent, IKdxDataSource** ppIDataSource, LONG* plResult) override
    {
        if (!ppIDataSource)
            return E_INVALIDARG;
        *ppIDataSource = nullptr;
        try {
            m_options = LoadTextOptions(kExportTxtSection);
            if (!RunTextOptionsDialog(hWndParent, true, kExportTxtSection, m_options)) {
                SetResult(plResult, KDX_RESULT_CANCELLED);
                return S_OK;
            }
            SaveTextOptions(kExportTxtSection, m_options);
            if (m_options.path.empty()) {
                ShowFilterError(hWndParent, IDS_CANNOT_CREATE_FILE, "", IDS_EXPORT_TO_TEXT);
                SetResult(plResult, KDX_RESULT_FILE);
                return S_OK;
            }
            const std::string folder = GetFolderOfPath(m_options.path);
            bool declined = false;
            // Notes the user's answer as well as returning it, because EnsureFolderExists gives
            // back a single false for both a refusal and a folder that could not be made.
            const auto ask = [&](const std::string& missing) {
                declined = !AskCreateFolder(hWndParent, missing, IDS_EXPORT_TO_TEXT);
                return !declined;
            };
            if (!EnsureFolderExists(hWndParent, folder, TRUE, TRUE, ask)) {
                // A user who has just answered no needs no error message. Both cases still end as
                // KDX_RESULT_FOLDER.
                if (!declined)
                    ShowFilterError(
                        hWndParent, IDS_CANNOT_CREATE_FOLDER, folder, IDS_EXPORT_TO_TEXT);
                SetResult(plResult, KDX_RESULT_FOLDER);
                return S_OK;
            }
            const HRESULT hr
                = CTextDataSource::CreateWriter(m_options.path, m_options, ppIDataSource);
            // Any failure but lack of memory is treated as trouble with the file: it shows the
            // message, sets plResult to -2 and returns S_OK. E_OUTOFMEMORY shows nothing, sets -3
            // and is itself returned.
            if (FAILED(hr)) {
                if (hr != E_OUTOFMEMORY)
                    ShowFilterError(
                        hWndParent, IDS_CANNOT_CREATE_FILE, m_options.path, IDS_EXPORT_TO_TEXT);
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

// The two XML filters: the file chooser (save for the export, open for the import), then a
// data source made by make (the writer or the reader) over the chosen file. A cancelled
// chooser is E_INVALIDARG with plResult untouched.
struct XmlFilterKind {
    const char* section;
    bool save;
    // Receives the chosen path, not an open handle, so a file that cannot be opened shows up as a
    // failed HRESULT from this call.
    HRESULT (*make)(const std::string&, IKdxDataSource**);
    UINT failureText; // 59503 for the export, 59504 for the import
    UINT caption;
};

// Holds the whole flow of both XML filters. Unlike the text filters, it returns a failure HRESULT
// whenever no data source results, so S_OK here always comes with KDX_RESULT_OK.
HRESULT XmlDataSource(
    const XmlFilterKind& kind, HWND owner, IKdxDataSource** ppIDataSource, LONG* plResult)
{
    if (!ppIDataSource)
        return E_INVALIDARG;
    *ppIDataSource = nullptr;
    try {
        std::string path;
        if (!ChooseXmlFile(owner, kind.save, kind.section, path))
            return E_INVALIDARG;
        const HRESULT hr = kind.make(path, ppIDataSource);
        if (FAILED(hr)) {
            if (hr != E_OUTOFMEMORY)
                ShowFilterError(owner, kind.failureText, path, kind.caption);
            SetResult(plResult, hr == E_OUTOFMEMORY ? KDX_RESULT_SOURCE : KDX_RESULT_FILE);
            // Failure codes other than E_OUTOFMEMORY are folded into E_FAIL. If make returns
            // E_ACCESSDENIED, for instance, the user sees the message, plResult becomes -2 and the
            // caller gets E_FAIL.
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
    STDMETHODIMP CreateDataSource(
        HWND hWndParent, IKdxDataSource** ppIDataSource, LONG* plResult) override
    {
        static constexpr XmlFilterKind kExport { kExportXmlSection, true,
            &CXmlDataSource::CreateWriter, IDS_CANNOT_CREATE_FILE, IDS_EXPORT_XML_TITLE };
        return XmlDataSource(kExport, hWndParent, ppIDataSource, plResult);
    }
};

class KdxImportXML final : public CFilterBase<IKdxImport, IID_IKdxImport, IDS_IMPORT_XML_TITLE,
                               IDS_IMPORT_XML_COMMENTS> {
public:
    STDMETHODIMP OpenDataSource(
        HWND hWndParent, IKdxDataSource** ppIDataSource, LONG* plResult) override
    {
        static constexpr XmlFilterKind kImport { kImportXmlSection, false,
            &CXmlDataSource::CreateReader, IDS_CANNOT_OPEN_FILE, IDS_IMPORT_XML_TITLE };
        return XmlDataSource(kImport, hWndParent, ppIDataSource, plResult);
    }
};

using glimmora::CClassFactory;
using glimmora::CreateComObject;

// Read by both the class lookup and the in-process registration. A new filter needs a row here and
// one in kRegistrations, or it can be created but not registered, or the reverse.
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

HRESULT CorvaCnvRegisterClassObjects()
{
    // The static initialiser runs once, even with several threads calling. Its outcome is kept, so
    // a failure is returned again by later calls and not retried.
    static const HRESULT result = [] {
        for (const auto& entry : corvacnv::kClasses) {
            // Drops this function's reference at the end of each pass; the component runtime holds
            // its own once the factory is registered.
            ComPtr<IUnknown> factory;
            HRESULT hr = CorvaCnvGetClassObject(
                *entry.clsid, IID_IUnknown, reinterpret_cast<void**>(factory.GetAddressOf()));
            DWORD cookie = 0;
            if (SUCCEEDED(hr))
                hr = CoRegisterClassObject(
                    *entry.clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }();
    return result;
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
                // Undoes the rows already written, so a failed registration does not leave only
                // some of the filters listed. This clears all four classes, including entries from
                // an earlier successful run.
                CorvaCnvUnregisterServer();
                return hr;
            }
        }
        HKEY key = nullptr;
        const std::string version = std::string(corvacnv::kTypeLibKey) + "\\1.0";
        // Creates the library's key on the way to the version key below it.
        if (RegCreateKeyEx(HKEY_CLASSES_ROOT, version.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                nullptr, &key, nullptr)
            != ERROR_SUCCESS) {
            CorvaCnvUnregisterServer();
            return SELFREG_E_TYPELIB;
        }
        const char help[] = "CorvaCnv 1.0 Type Library";
        // The null name sets the key's default value. sizeof counts the terminating zero, which
        // REG_SZ data must include: 25 characters give 26 bytes.
        RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(help), sizeof help);
        RegCloseKey(key);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Keeps going after a failure so that one bad entry does not leave the others registered. The last
// failure is returned: if the first and third classes fail, the caller sees the third's code.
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
    // The results are ignored because the keys may not exist, as when CorvaCnvRegisterServer backs
    // out before creating them. The version key goes first since RegDeleteKey refuses a key that
    // still has subkeys.
    RegDeleteKey(HKEY_CLASSES_ROOT, version.c_str());
    RegDeleteKey(HKEY_CLASSES_ROOT, corvacnv::kTypeLibKey);
    return result;
}
