// tests/filters/corvacnv_server_test.cpp
//
// libCorvaCnv.so as the album program meets it: registered, its four classes created by class
// identifier, driven in the album program's calling order through a text export and import
// and an XML export and import, unloaded and unregistered; and a filter class whose library
// is missing.
#include "filters/interface/kdx_filters.h"
#include "platform/ole/com_runtime.h"
#include "platform/win32/registry/registry.h"
#include "tests/filters/filter_test_util.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

using filters_test::Bstr;
using filters_test::Record;

std::string ReadText(const std::string& key, const char* name)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "<no key>";
    char buf[1024] = {};
    DWORD size = sizeof buf - 1, type = 0;
    const LSTATUS status
        = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
    RegCloseKey(h);
    return status == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

std::string ClassKey(REFCLSID clsid)
{
    char text[40];
    StringFromGUID2(clsid, text, sizeof text);
    return std::string("CLSID\\") + text;
}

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
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(glimmora::RegisterServerModule("CorvaCnv", false), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    // The album program's export: CreateDataSource, Start, the lists, the fields, the records.
    void ExportThrough(
        REFCLSID clsid, const std::vector<std::string>& fields, const std::vector<Record>& records)
    {
        ComPtr<IKdxExport> filter;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxExport,
                      reinterpret_cast<void**>(filter.GetAddressOf())),
            S_OK);
        ComPtr<IKdxDataSource> source;
        LONG result = 1;
        ASSERT_EQ(filter->CreateDataSource(nullptr, source.GetAddressOf(), &result), S_OK);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(source->Start(), S_OK);
        BSTR text = Bstr("Family;Holiday;");
        source->WriteCategories(text);
        SysFreeString(text);
        text = Bstr("Mood;");
        source->WriteCustomFields(text);
        SysFreeString(text);
        for (size_t i = 0; i < fields.size(); ++i) {
            BSTR name = Bstr(fields[i]);
            source->CreateField(static_cast<int>(i), name, fields[i] == "Mood");
            SysFreeString(name);
        }
        for (const Record& values : records) {
            ComPtr<IKdxRecord> record = filters_test::MakeRecord(source.Get(), values);
            ASSERT_EQ(source->SaveRecord(record.Get(), &result), S_OK);
            EXPECT_EQ(result, 0);
        }
        EXPECT_EQ(source->Stop(), S_OK);
        EXPECT_EQ(source->Close(), S_OK);
    }

    filters_test::ReadResult ImportThrough(REFCLSID clsid)
    {
        ComPtr<IKdxImport> filter;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxImport,
                      reinterpret_cast<void**>(filter.GetAddressOf())),
            S_OK);
        ComPtr<IKdxDataSource> source;
        LONG result = 1;
        EXPECT_EQ(filter->OpenDataSource(nullptr, source.GetAddressOf(), &result), S_OK);
        EXPECT_EQ(result, 0);
        if (!source)
            return {};
        EXPECT_EQ(source->Start(), S_OK);
        filters_test::ReadResult read = filters_test::ReadEverything(source.Get());
        EXPECT_EQ(source->Stop(), S_OK);
        return read;
    }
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
        EXPECT_NE(ReadText(key + "\\Programmable", nullptr), "<no key>");
        CLSID byName;
        EXPECT_EQ(CLSIDFromProgID(c.progId, &byName), S_OK);
        EXPECT_EQ(byName, *c.clsid);

        // Each answers its main interface and IKdxInfo.
        ComPtr<IKdxInfo> info;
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
    const std::string stranger = ClassKey(IID_IKdxRecord) + "\\InprocServer32";
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, stranger.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("CorvaCnv"), 9);
    RegCloseKey(key);
    void* out = nullptr;
    EXPECT_EQ(
        CoGetClassObject(IID_IKdxRecord, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &out),
        CLASS_E_CLASSNOTAVAILABLE);

    CoFreeUnusedLibraries();
    EXPECT_EQ(glimmora::ComRuntimeLoadedModuleCount(), 0u);
    ASSERT_EQ(glimmora::RegisterServerModule("CorvaCnv", true), S_OK);
    for (const Class& c : classes) {
        EXPECT_EQ(ReadText(ClassKey(*c.clsid), nullptr), "<no key>");
        EXPECT_EQ(ReadText(c.progId, nullptr), "<no key>");
    }
    EXPECT_NE(ReadText("CLSID", nullptr), "<no key>");
}

TEST_F(CorvaCnvServer, TextAndXmlRoundTripsInTheAlbumProgramsOrder)
{
    const std::vector<std::string> fields = { "Title", "Mood", "categories" };
    const std::vector<Record> records = {
        { { 0, "First, \"quoted\"" }, { 1, "calm" }, { 2, "Family" } },
        { { 0, "Second\r\nline" }, { 2, "Family;Holiday" } },
    };
    const std::string text = glimmora::test::HomePath("out/sub/export.csv");
    SetLastFile("ExportFilters", CLSID_KdxExportTxt, text);
    SetLastFile("ImportFilters", CLSID_KdxImportTxt, text);
    ExportThrough(CLSID_KdxExportTxt, fields, records);
    const filters_test::ReadResult fromText = ImportThrough(CLSID_KdxImportTxt);
    EXPECT_EQ(fromText.names, fields);
    // The text format has no place for an empty column's absence: it reads back as "".
    EXPECT_EQ(fromText.records,
        (std::vector<Record> {
            records[0], { { 0, "Second\r\nline" }, { 1, "" }, { 2, "Family;Holiday" } } }));

    const std::string xml = glimmora::test::HomePath("export.xml");
    SetLastFile("ExportFilters", CLSID_KdxExportXML, xml);
    SetLastFile("ImportFilters", CLSID_KdxImportXML, xml);
    ExportThrough(CLSID_KdxExportXML, fields, records);
    const filters_test::ReadResult fromXml = ImportThrough(CLSID_KdxImportXML);
    EXPECT_EQ(fromXml.names, (std::vector<std::string> { "title", "mood", "categories" }));
    EXPECT_EQ(fromXml.records, records);
}

TEST_F(CorvaCnvServer, FiltersReportTheirResults)
{
    // No file chosen: the text import says -2 and S_OK; the XML import answers as a cancelled
    // file dialog; a file that is not there gives -2 with E_FAIL.
    ComPtr<IKdxImport> text;
    ASSERT_EQ(CoCreateInstance(CLSID_KdxImportTxt, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxImport,
                  reinterpret_cast<void**>(text.GetAddressOf())),
        S_OK);
    ComPtr<IKdxDataSource> source;
    LONG result = 1;
    EXPECT_EQ(text->OpenDataSource(nullptr, nullptr, &result), E_INVALIDARG);
    EXPECT_EQ(text->OpenDataSource(nullptr, source.GetAddressOf(), &result), S_OK);
    EXPECT_EQ(result, -2);
    SetLastFile("ImportFilters", CLSID_KdxImportTxt, glimmora::test::HomePath("missing.txt"));
    EXPECT_EQ(text->OpenDataSource(nullptr, source.GetAddressOf(), &result), S_OK);
    EXPECT_EQ(result, -2);
    EXPECT_FALSE(source);

    ComPtr<IKdxImport> xml;
    ASSERT_EQ(CoCreateInstance(CLSID_KdxImportXML, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxImport,
                  reinterpret_cast<void**>(xml.GetAddressOf())),
        S_OK);
    result = 7;
    EXPECT_EQ(xml->OpenDataSource(nullptr, source.GetAddressOf(), &result), E_INVALIDARG);
    EXPECT_EQ(result, 7);
    SetLastFile("ImportFilters", CLSID_KdxImportXML, glimmora::test::HomePath("missing.xml"));
    EXPECT_EQ(xml->OpenDataSource(nullptr, source.GetAddressOf(), &result), E_FAIL);
    EXPECT_EQ(result, -2);

    // An export folder that cannot be made (a file stands in its way): -5.
    glimmora::test::WriteFileBytes(glimmora::test::HomePath("blocker"), "x");
    SetLastFile("ExportFilters", CLSID_KdxExportTxt, glimmora::test::HomePath("blocker/sub/x.txt"));
    ComPtr<IKdxExport> exporter;
    ASSERT_EQ(CoCreateInstance(CLSID_KdxExportTxt, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxExport,
                  reinterpret_cast<void**>(exporter.GetAddressOf())),
        S_OK);
    EXPECT_EQ(exporter->CreateDataSource(nullptr, source.GetAddressOf(), &result), S_OK);
    EXPECT_EQ(result, -5);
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
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        CoCreateInstance(CLSID_KdxImportTxt, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxImport, &out),
        HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(out, nullptr);
    CoUninitialize();
}

} // namespace
