// tests/filters/corvacnv_server_test.cpp
//
// libCorvaCnv.so as another host meets it: registered, its four classes created by class
// identifier, its own dialogs (on the library's own window layer) ending as cancelled when
// nobody answers them, unloaded and unregistered; and a filter class whose library is
// missing. The dialogs driven as a person would are tested in process (filter_dialogs_test).
#include "filters/interface/kdx_filters.h"
#include "platform/ole/com_runtime.h"
#include "platform/win32/registry/registry.h"
#include "tests/filters/filter_test_util.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// Checks an in-process COM server from the outside, through the registry and the COM runtime
// alone. The fixture starts COM and registers the library, so its tests can go straight to the
// keys or create classes. Small helpers build class keys, plant a remembered file and read values
// back as text, with "<no key>" and "<no value>" standing for the two ways a read can miss. The
// last test stays out of the fixture, as it points a class at a library that cannot be found.
std::string ReadText(const std::string& key, const char* name)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "<no key>";
    char buf[1024] = {};
    // One byte less than the zeroed buffer, so a value stored without its terminator still ends in
    // a zero.
    DWORD size = sizeof buf - 1, type = 0;
    const LSTATUS status
        = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
    RegCloseKey(h);
    return status == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

std::string ClassKey(REFCLSID clsid)
{
    // A GUID in braces takes 38 characters and its terminator one more, so 40 is enough.
    char text[40];
    StringFromGUID2(clsid, text, sizeof text);
    return std::string("CLSID\\") + text;
}

// Plants the path a filter would remember from an earlier run, under the current user's key for
// its kind and class. The ASSERT returns from this helper only; the calling test is marked failed
// but goes on.
void SetLastFile(const char* kind, REFCLSID clsid, const std::string& path)
{
    char text[40];
    StringFromGUID2(clsid, text, sizeof text);
    HKEY key = nullptr;
    const std::string section
        = std::string("Software\\Corvan Software\\Glimmora\\Plugins\\") + kind + "\\" + text;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, section.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueEx(key, "LastFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
        static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
}

class CorvaCnvServer : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body. Registering before each test matters
    // because the first test unregisters the library in its own body.
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(glimmora::RegisterServerModule("CorvaCnv", false), S_OK);
    }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(CorvaCnvServer, RegistrationHasTheShapeTheAlbumProgramReads)
{
    struct Class {
        const CLSID* clsid;
        const char* progId;
        const char* description;
    };
    const Class classes[] = {
        { &CLSID_KdxImportTxt, "Glimmora.Import_Txt", "Glimmora Import Text" },
        { &CLSID_KdxExportTxt, "Glimmora.Export_Txt", "Glimmora Export Text" },
        { &CLSID_KdxExportXML, "Glimmora.Export_XML", "Glimmora Export XML" },
        { &CLSID_KdxImportXML, "Glimmora.Import_XML", "Glimmora Import XML" },
    };
    for (const Class& c : classes) {
        SCOPED_TRACE(c.progId);
        const std::string key = ClassKey(*c.clsid);
        EXPECT_EQ(ReadText(key, nullptr), c.description);
        EXPECT_EQ(ReadText(key + "\\InprocServer32", "ThreadingModel"), "Free");
        EXPECT_EQ(ReadText(key + "\\TypeLib", nullptr), "{096395C0-C19B-11D4-B14E-00C095EC553B}");
        EXPECT_EQ(ReadText(key + "\\VersionIndependentProgID", nullptr), c.progId);
        // Only the key's presence counts: a key without a default value reads as "<no value>" and
        // passes.
        EXPECT_NE(ReadText(key + "\\Programmable", nullptr), "<no key>");
        CLSID byName;
        EXPECT_EQ(CLSIDFromProgID(c.progId, &byName), S_OK);
        EXPECT_EQ(byName, *c.clsid);

        // Each answers its main interface and IKdxInfo.
        ComPtr<IKdxInfo> info;
        // The pointer lives for one turn of the loop, so the object is released before the next
        // class; one still held would keep the library loaded at the count below.
        ASSERT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxInfo,
                      reinterpret_cast<void**>(info.GetAddressOf())),
            S_OK);
        BSTR comments = nullptr;
        EXPECT_EQ(info->GetTitleAndComments(nullptr, &comments), S_OK);
        EXPECT_GT(SysStringLen(comments), 0u);
        SysFreeString(comments);
    }
    // A class the library does not hold.
    HKEY key = nullptr;
    // An interface identifier serves as the class here: the key leads COM to the real library,
    // which has no such class.
    const std::string stranger = ClassKey(IID_IKdxRecord) + "\\InprocServer32";
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, stranger.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // Eight characters and the terminator make 9 bytes.
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("CorvaCnv"), 9);
    RegCloseKey(key);
    void* out = nullptr;
    // This code, rather than "class not registered", shows that the library was found and asked.
    EXPECT_EQ(
        CoGetClassObject(IID_IKdxRecord, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &out),
        CLASS_E_CLASSNOTAVAILABLE);

    // Unloads only libraries that no longer hold live objects, so a count of zero also shows that
    // nothing created above leaked.
    CoFreeUnusedLibraries();
    EXPECT_EQ(glimmora::ComRuntimeLoadedModuleCount(), 0u);
    ASSERT_EQ(glimmora::RegisterServerModule("CorvaCnv", true), S_OK);
    for (const Class& c : classes) {
        EXPECT_EQ(ReadText(ClassKey(*c.clsid), nullptr), "<no key>");
        EXPECT_EQ(ReadText(c.progId, nullptr), "<no key>");
    }
    // Unregistering must remove the library's own keys and leave the CLSID parent, which all
    // classes share.
    EXPECT_NE(ReadText("CLSID", nullptr), "<no key>");
}

TEST_F(CorvaCnvServer, TheLibrarysOwnDialogsNobodyAnswersCancelAndWriteNothing)
{
    // Loaded by a host, the library shows its dialogs on its own window layer; headless and
    // unanswered they end as cancelled, whatever file the settings remember.
    const std::string text = glimmora::test::HomePath("export.csv");
    const std::string xml = glimmora::test::HomePath("export.xml");
    SetLastFile("ExportFilters", CLSID_KdxExportTxt, text);
    SetLastFile("ExportFilters", CLSID_KdxExportXML, xml);
    SetLastFile("ImportFilters", CLSID_KdxImportXML, xml);
    ComPtr<IKdxDataSource> source;
    LONG result = 1;

    ComPtr<IKdxExport> exporter;
    ASSERT_EQ(CoCreateInstance(CLSID_KdxExportTxt, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxExport,
                  reinterpret_cast<void**>(exporter.GetAddressOf())),
        S_OK);
    // Without a place for the data source the call is refused; the next one differs only in that
    // argument.
    EXPECT_EQ(exporter->CreateDataSource(nullptr, nullptr, &result), E_INVALIDARG);
    EXPECT_EQ(exporter->CreateDataSource(nullptr, source.GetAddressOf(), &result), S_OK);
    // Cancelling is not an error: the call returns S_OK, and -1 in the result tells it apart. The
    // starting 1 shows that the value was written.
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(source);

    // Releases the text exporter before the same pointer receives the XML one.
    ASSERT_EQ(CoCreateInstance(CLSID_KdxExportXML, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxExport,
                  reinterpret_cast<void**>(exporter.ReleaseAndGetAddressOf())),
        S_OK);
    // An arbitrary mark: still 7 afterwards, it shows that a refused call leaves the result alone.
    result = 7;
    EXPECT_EQ(exporter->CreateDataSource(nullptr, source.GetAddressOf(), &result), E_INVALIDARG);
    EXPECT_EQ(result, 7);

    ComPtr<IKdxImport> importer;
    ASSERT_EQ(CoCreateInstance(CLSID_KdxImportXML, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxImport,
                  reinterpret_cast<void**>(importer.GetAddressOf())),
        S_OK);
    EXPECT_EQ(importer->OpenDataSource(nullptr, source.GetAddressOf(), &result), E_INVALIDARG);
    EXPECT_FALSE(source);
    // Invalid attributes mean that no file exists at the remembered path.
    EXPECT_EQ(GetFileAttributes(text.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributes(xml.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(CorvaCnvMissing, AFilterWhoseLibraryIsMissingGivesTheLoadError)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT,
                  (ClassKey(CLSID_KdxImportTxt) + "\\InprocServer32").c_str(), 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("CorvaCnvGone"), 13);
    RegCloseKey(key);
    // Starts as a non-null value, so the null check at the end proves that the failed call cleared
    // it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        CoCreateInstance(CLSID_KdxImportTxt, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxImport, &out),
        HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(out, nullptr);
    CoUninitialize();
}

} // namespace
