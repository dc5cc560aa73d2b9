// tests/album/album_import_windows_test.cpp
//
// An album's Import as a person runs it from the album window's File menu: the file chooser
// offers the import filters as its file types, the fields mapping follows, and the records
// arrive in the album. Files made by the export (delimited text and XML) come back field for
// field; damaged and hostile files are refused or read safely, with a message that says so
// and nothing of the album lost. The filter library is found beside the program and
// registered on first use, as in the product.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/export_filter.h"
#include "album/field_mask_set.h"
#include "core/filter_classes.h"
#include "core/settings.h"
#include "core/frame/ui_threads.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_windows.h"
#include "platform/imaging/kit.h"
#include "platform/ole/com_runtime.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/album/fake_album_doc.h"
#include "tests/core/master_test_support.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using album_test::FakeAlbumDoc;
using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTextExport = "{4DBE6001-C6FB-11D4-B14E-00C095EC553B}";
constexpr const char* kXmlExport = "{1AFE1D47-9B50-4920-8299-4F90234729C3}";

// The fields an import fills (the path, the built-in fields it takes, the custom field) but
// "Added at", which an import sets to the time of the import.
// The filter chooser's list, and the box that names the text filter's file in its options
// dialog (the XML filter asks with a file chooser, whose box is edt1).
constexpr int kPluginList = 2255;
constexpr int kTextFile = 117;
constexpr DWORD kComparedFields[] = { 0, 10, 11, 12, 14, 15, 16, 18, 19, 48 };

struct ImageFiles {
    ImageFiles() { LoadImageFileSettings(); }
    ~ImageFiles() { UnloadImageFileSettings(); }
};

struct ComHere {
    ComHere() { initialised = SUCCEEDED(CoInitialize(nullptr)); }
    ~ComHere()
    {
        if (initialised)
            CoUninitialize();
    }
    bool initialised;
};

HWND FirstPane(HWND frame)
{
    HWND pane = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    while (
        HWND inner = pane ? automation::FindWindowByControlId(pane, AFX_IDW_PANE_FIRST) : nullptr)
        pane = inner;
    return pane;
}

int GridRows(HWND frame)
{
    return static_cast<int>(SendMessage(FirstPane(frame), LVM_GETITEMCOUNT, 0, 0));
}

HWND OpenAlbumWindow(MasterOnTestThread& app, const std::string& album, int rows)
{
    const size_t before = app.Frames().size();
    StartAlbumWindow(album.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == before + 1; }))
        return nullptr;
    app.Barrier();
    HWND frame = app.Frames().back();
    app.PumpUntil([&] { return GridRows(frame) == rows; });
    return frame;
}

// The album document of a file, borrowed through the master window on this thread.
CAlbumDoc* OpenDoc(const std::string& path)
{
    CAlbumDoc* doc = NewAlbumDoc();
    doc->SetPathName(path.c_str(), FALSE);
    EXPECT_TRUE(doc->LoadContents()) << path;
    return doc;
}

// Takes the caller's reference to the document.
void CloseDoc(CAlbumDoc* doc)
{
    doc->CloseContents();
    ComPtr<CAlbumDoc>::Adopt(doc).Reset();
}

// An album file whose only custom field is "Place".
void MakeAlbumWithPlace(const std::string& path)
{
    ASSERT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
    CAlbumDoc* doc = OpenDoc(path);
    doc->GetSettings().customFieldNames.RemoveAll();
    doc->GetSettings().customFieldNames.Add("Place");
    doc->GetSettings().settingsChanged = 1;
    doc->SaveDocData();
    CloseDoc(doc);
}

// The field texts of every item of an album file, by item path, as "id=text" lines.
class FieldTexts final : public IFieldDocument {
public:
    explicit FieldTexts(FakeAlbumDoc& doc)
        : m_doc(doc)
    {
    }
    BOOL IsAlbumDocument() const override { return TRUE; }
    const CStringArray& GetCustomFieldNames() const override
    {
        return m_doc.GetDocumentSettings().customFieldNames;
    }
    BOOL GetCategoryName(DWORD id, CString& name) const override
    {
        for (const CString& each : m_doc.GetCategoryNames()) {
            if (m_doc.CategoryId(each) == id) {
                name = each;
                return TRUE;
            }
        }
        return FALSE;
    }

private:
    FakeAlbumDoc& m_doc;
};

std::map<std::string, std::string> Fields(const std::string& album)
{
    std::map<std::string, std::string> out;
    FakeAlbumDoc doc(album);
    if (!doc.IsOpen())
        return out;
    FieldTexts names(doc);
    CArray<CImageItem*, CImageItem*> items;
    doc.GetAllItems(items);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        std::string line;
        for (DWORD id : kComparedFields) {
            CString text;
            items[i]->GetFieldText(static_cast<int>(id), text, 0, &names);
            line += std::to_string(id) + "=" + std::string(text) + "\n";
        }
        out[std::string(items[i]->m_path)] = line;
        ComPtr<CImageItem>::Adopt(items[i]).Reset(); // GetAllItems's reference
    }
    return out;
}

// An album of three photos with every field the import fills typed in, exported through the
// real text and XML export filters into csv and xml.
std::string MakeExportedAlbum(const std::string& csv, const std::string& xml)
{
    const std::string photos = HomePath("Photos");
    fs::create_directories(photos);
    CStringArray paths;
    for (int i = 0; i < 3; ++i) {
        KitBitmap bitmap {};
        EXPECT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 32, 24, 24, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, RGB(60 * i, 120, 200));
        // A comma and quotes in a name: the delimited text must keep them apart.
        const std::string path = photos + "/photo, \"" + std::to_string(i) + "\".jpg";
        KitSaveFile(path.c_str(), &bitmap, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr);
        KitFreeBitmap(&bitmap);
        paths.Add(path.c_str());
    }
    const std::string album = HomePath("Albums/Exported.kda");
    fs::create_directories(HomePath("Albums"));
    MakeAlbumWithPlace(album);
    CAlbumDoc* doc = OpenDoc(album);
    EXPECT_TRUE(doc->AddFiles(paths, nullptr));
    FieldMaskSet* masks = nullptr;
    doc->GetFieldMasks(&masks);
    CDWordArray exported;
    for (DWORD id : kComparedFields) {
        exported.Add(id);
        masks->SetExportField(static_cast<int>(id), TRUE);
    }
    masks->SetFieldList(kUseExport, exported, doc);
    const char* texts[][7] = {
        // label, categories, keywords, sound, URL, comments, place
        { "First", "Trip;Family", "sea, beach", "/sounds/a.wav", "https://example.org/a",
            "line one", "Z\xC3\xBCrich" },
        { "Second's, \"quoted\"", "Trip", "Sea", "", "", "", "Oslo" },
        { "", "", "", "", "", "a comment alone", "" },
    };
    DWORD nextId = 1;
    for (const char* category : { "Trip", "Family" }) {
        doc->GetCategoryMap()[category] = reinterpret_cast<void*>(static_cast<UINT_PTR>(nextId++));
        doc->GetCategoryNames().Add(category);
    }
    doc->SetWriteCategories(TRUE);
    doc->SaveDocData();
    CPtrArray items;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        CImageItem* item = doc->FindItem(paths[i]);
        EXPECT_NE(item, nullptr);
        if (!item)
            continue;
        const int ids[] = { 10, 11, 12, 14, 15, 16, 48 };
        for (int f = 0; f < 7; ++f)
            item->SetFieldText(ids[f], texts[i][f]);
        item->ResolveCategoryNames(doc->GetCategoryMap());
        doc->StoreItem(item);
        items.Add(item);
    }
    for (const auto& [classId, file] : { std::pair { kTextExport, csv }, { kXmlExport, xml } }) {
        // Each filter asks for its file: the text filter in its options, the XML filter with
        // a file chooser.
        const int box = classId == kTextExport ? kTextFile : edt1;
        automation::PushDialogResponder([box, file = file](HWND dialog) {
            automation::SetText(::GetDlgItem(dialog, box), file);
            automation::Click(::GetDlgItem(dialog, IDOK));
        });
        CString message;
        EXPECT_EQ(
            ExportItemsThroughFilter(*doc, items, classId, nullptr, TRUE, message), kExportDone)
            << file << ": " << (LPCTSTR)message;
        EXPECT_EQ(automation::ClearDialogResponders(), 0u) << file;
    }
    for (void* item : items) // the list's references
        ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(item)).Reset();
    CloseDoc(doc);
    return album;
}

// Answers the import's two questions: in the filter chooser the filter whose title holds
// kind (the titles offered kept in titles), then the filter's own dialog with path.
std::vector<automation::DialogResponder> ChooseFile(
    const std::string& kind, const std::string& path, std::vector<std::string>* titles = nullptr)
{
    return {
        [=](HWND chooser) {
            HWND list = ::GetDlgItem(chooser, kPluginList);
            const std::vector<std::string> offered = automation::ListItems(list);
            if (titles)
                *titles = offered;
            for (size_t i = 0; i < offered.size(); ++i)
                if (offered[i].find(kind) != std::string::npos)
                    automation::Select(list, static_cast<int>(i));
            automation::Click(::GetDlgItem(chooser, IDOK));
        },
        [=](HWND dialog) {
            automation::SetText(::GetDlgItem(dialog, kind == "Text" ? kTextFile : edt1), path);
            automation::Click(::GetDlgItem(dialog, IDOK));
        },
    };
}

// "Import..." of the File menu on frame with the filter and its file answered by choose, the
// fields mapping taken as offered when mapped; the one message shown at the end.
std::string RunImport(MasterOnTestThread& app, HWND frame,
    std::vector<automation::DialogResponder> choose, bool mapped)
{
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDOK);
    for (automation::DialogResponder& answer : choose)
        automation::PushDialogResponder(std::move(answer));
    if (mapped)
        automation::PushDialogResponder(
            [](HWND dialog) { ::SendMessage(dialog, WM_COMMAND, IDOK, 0); });
    // The item of the File menu, updated and chosen as a click does.
    EXPECT_TRUE(automation::ChooseMenuCommand(frame, kCommandImport));
    EXPECT_TRUE(app.PumpUntil([] { return !automation::ShownMessageBoxes().empty(); }));
    app.Barrier();
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    automation::ClearDialogResponders();
    const auto shown = automation::ShownMessageBoxes();
    return shown.empty() ? std::string() : shown.back().text;
}

bool IsUtf8(const std::string& text)
{
    const std::u16string wide = glimmora::os::WideFromUtf8(text);
    return glimmora::os::Utf8FromWide(wide) == text;
}

} // namespace

TEST(AlbumImportWindows, FilesMadeByTheExportComeBackFieldForField)
{
    RegisterMosaicWindowKinds();
    // The filters run in this process, as the program offers them, so their dialogs are
    // answered here.
    OfferFilterClasses();
    ImageFiles imageFiles;
    MasterOnTestThread app;
    ComHere com;
    const std::string csv = HomePath("Exports/album.csv");
    const std::string xml = HomePath("Exports/album.xml");
    const std::string source = MakeExportedAlbum(csv, xml);
    const auto typed = Fields(source);
    ASSERT_EQ(typed.size(), 3u);
    ASSERT_TRUE(fs::exists(csv));
    ASSERT_TRUE(fs::exists(xml));

    struct Case {
        const char* kind; // the file type chosen
        std::string file;
    };
    const Case cases[] = { { "Text", csv }, { "XML", xml } };
    auto targetOf
        = [](const Case& c) { return HomePath(std::string("Albums/From ") + c.kind + ".kda"); };
    // Made before the first window: the program ends with its last window.
    for (const Case& c : cases)
        MakeAlbumWithPlace(targetOf(c));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const HWND frame = OpenAlbumWindow(app, targetOf(c), 0);
        ASSERT_TRUE(frame);
        std::vector<std::string> titles;
        EXPECT_EQ(RunImport(app, frame, ChooseFile(c.kind, c.file, &titles), true),
            "Operation complete.");
        // Both filters are offered.
        ASSERT_EQ(titles.size(), 2u);
        EXPECT_NE(titles[0].find("Text"), std::string::npos);
        EXPECT_NE(titles[1].find("XML"), std::string::npos);
        EXPECT_TRUE(app.PumpUntil([&] { return GridRows(frame) == 3; }));
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    for (const Case& c : cases) {
        EXPECT_EQ(Fields(targetOf(c)), typed) << c.kind;
        // The album's keyword index followed the records that came and was kept with the
        // album: every word, case kept.
        FakeAlbumDoc doc(targetOf(c));
        ASSERT_TRUE(doc.IsOpen());
        CMapStringToPtr keywords;
        doc.GetAlbumStorage()->LoadKeywords(keywords);
        std::set<std::string> words;
        for (POSITION pos = keywords.GetStartPosition(); pos;) {
            CString word;
            void* value = nullptr;
            keywords.GetNextAssoc(pos, word, value);
            words.insert(std::string(word));
        }
        EXPECT_EQ(words, (std::set<std::string> { "Sea", "beach", "sea" })) << c.kind;
    }
}

TEST(AlbumImportWindows, DamagedAndHostileFilesAreRefusedOrReadSafely)
{
    RegisterMosaicWindowKinds();
    OfferFilterClasses();
    ImageFiles imageFiles;
    MasterOnTestThread app;
    const std::string album = HomePath("Albums/Kept.kda");
    fs::create_directories(HomePath("Albums"));
    MakeAlbumWithPlace(album);
    {
        FakeAlbumDoc doc(album);
        doc.AddItem(
            "/photos/kept.jpg", [](CImageItem& item) { item.m_fields.thumbLabel = "kept"; });
    }

    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<kdxdataset><r><Name>&lol9;</Name></r></kdxdataset>\n";
    const std::string secret = HomePath("secret.txt");
    WriteFileBytes(secret, "TOP SECRET");
    // Elements nested far deeper than any dataset: read without recursion, and with no field
    // named "Name" nothing becomes an item.
    std::string deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<a>";
    deep += "/photos/deep.jpg";
    for (int i = 0; i < 50000; ++i)
        deep += "</a>";

    const std::string refused
        = "The file cannot be imported: it is damaged or is not a file of the chosen kind.\n"
          "Nothing was changed in the album.";
    const std::string cutShort = "The import stopped at a record that cannot be read (the file "
                                 "is damaged or a line is too long).\nThe records before it were "
                                 "imported.";
    struct Case {
        const char* what;
        const char* kind;
        const char* name;
        std::string bytes;
        bool mapped; // the fields mapping comes up: the file was read
        std::string message;
        std::vector<std::string> added; // the paths the album gains
    };
    const Case cases[] = {
        { "rows with too few and too many columns", "Text", "columns.csv",
            "Name,Thumb label,Keywords\r\n/photos/short.jpg,Short\r\n"
            "/photos/long.jpg,Long,k,extra,more\r\n",
            true, "Operation complete.", { "/photos/short.jpg", "/photos/long.jpg" } },
        { "bytes that are not UTF-8", "Text", "latin.csv",
            "Name,Thumb label\r\n/photos/caf\xE9.jpg,caf\xE9 \xFF\xFE\r\n", true,
            "Operation complete.", {} },
        { "a field of 1 MB", "Text", "huge.csv",
            "Name,Thumb label\r\n/photos/before.jpg,before\r\n/photos/huge.jpg,"
                + std::string(1 << 20, 'x') + "\r\n/photos/after.jpg,after\r\n",
            true, cutShort, { "/photos/before.jpg" } },
        { "billion laughs", "XML", "laughs.xml", laughs, false, refused, {} },
        { "an external entity", "XML", "external.xml",
            "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret
                + "\">]><kdxdataset><r><Name>&x;</Name></r></kdxdataset>",
            false, refused, {} },
        { "deep nesting", "XML", "deep.xml", deep, true, "Operation complete.", {} },
    };

    fs::create_directories(HomePath("Bad"));
    const HWND frame = OpenAlbumWindow(app, album, 1);
    ASSERT_TRUE(frame);
    int rows = 1;
    std::set<std::string> expected = { "/photos/kept.jpg" };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = HomePath(std::string("Bad/") + c.name);
        WriteFileBytes(file, c.bytes);
        EXPECT_EQ(RunImport(app, frame, ChooseFile(c.kind, file), c.mapped), c.message);
        for (const std::string& path : c.added)
            expected.insert(path);
        if (std::string(c.what) == "bytes that are not UTF-8")
            ++rows; // checked below by its text
        rows += static_cast<int>(c.added.size());
        EXPECT_TRUE(app.PumpUntil([&] { return GridRows(frame) == rows; })) << GridRows(frame);
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());

    FakeAlbumDoc doc(album);
    CArray<CImageItem*, CImageItem*> items;
    doc.GetAllItems(items);
    std::set<std::string> paths;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        const std::string path = std::string(items[i]->m_path);
        const std::string label = std::string(items[i]->m_fields.thumbLabel);
        // Every text the album keeps is UTF-8, whatever bytes the file held.
        EXPECT_TRUE(IsUtf8(path)) << path;
        EXPECT_TRUE(IsUtf8(label)) << label;
        EXPECT_EQ(label.find("SECRET"), std::string::npos);
        EXPECT_EQ(label.find("lollol"), std::string::npos);
        if (path.rfind("/photos/caf", 0) == 0)
            EXPECT_EQ(label.rfind("caf", 0), 0u) << label;
        else
            paths.insert(path);
        ComPtr<CImageItem>::Adopt(items[i]).Reset(); // GetAllItems's reference
    }
    EXPECT_EQ(paths, expected);
    CImageItem* kept = doc.Item("/photos/kept.jpg");
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept->m_fields.thumbLabel, "kept");
    CImageItem* shortRow = doc.Item("/photos/short.jpg");
    ASSERT_NE(shortRow, nullptr);
    EXPECT_STREQ(shortRow->m_fields.thumbLabel, "Short");
    EXPECT_STREQ(shortRow->m_fields.keywords, "");
    CImageItem* longRow = doc.Item("/photos/long.jpg");
    ASSERT_NE(longRow, nullptr);
    EXPECT_STREQ(longRow->m_fields.keywords, "k");
}

TEST(AlbumImportWindows, CancellingTheChooserOrTheFiltersDialogLeavesTheAlbumAlone)
{
    RegisterMosaicWindowKinds();
    OfferFilterClasses();
    ImageFiles imageFiles;
    MasterOnTestThread app;
    const std::string album = HomePath("Albums/Alone.kda");
    fs::create_directories(HomePath("Albums"));
    MakeAlbumWithPlace(album);
    const std::string csv = HomePath("two.csv");
    WriteFileBytes(csv, "Name,Thumb label\r\n/photos/one.jpg,One\r\n");
    const HWND frame = OpenAlbumWindow(app, album, 0);
    ASSERT_TRUE(frame);
    for (const char* kind : { "Text", "XML" })
        for (size_t cancelled = 0; cancelled < 2; ++cancelled) {
            SCOPED_TRACE(std::string(kind) + (cancelled ? ": its dialog" : ": the chooser"));
            std::vector<automation::DialogResponder> answers = ChooseFile(kind, csv);
            std::atomic<bool> asked { false };
            answers[cancelled] = [&](HWND dialog) {
                asked = true;
                automation::Click(::GetDlgItem(dialog, IDCANCEL));
            };
            answers.resize(cancelled + 1);
            automation::ClearShownMessageBoxes();
            for (automation::DialogResponder& answer : answers)
                automation::PushDialogResponder(std::move(answer));
            ASSERT_TRUE(automation::ChooseMenuPath(frame, { "File", "Import..." }));
            // Asked, and the dialog gone: the window takes input again only once the dialog
            // that the answer cancelled has ended, after the answer returned.
            const bool wasAsked
                = app.PumpUntil([&] { return asked.load() && ::IsWindowEnabled(frame); });
            app.Barrier();
            // Cleared before anything can end the test: a responder left queued would run
            // later on this scope's variables.
            EXPECT_EQ(automation::ClearDialogResponders(), 0u);
            ASSERT_TRUE(wasAsked);
            EXPECT_TRUE(automation::ShownMessageBoxes().empty());
            EXPECT_TRUE(::IsWindowEnabled(frame));
            EXPECT_EQ(GridRows(frame), 0);
        }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(AlbumImportWindows, AWindowClosedDuringAnImportClosesOnceTheImportIsDone)
{
    RegisterMosaicWindowKinds();
    OfferFilterClasses();
    ImageFiles imageFiles;
    MasterOnTestThread app;
    const std::string album = HomePath("Albums/Closing.kda");
    fs::create_directories(HomePath("Albums"));
    MakeAlbumWithPlace(album);
    const std::string csv = HomePath("two.csv");
    WriteFileBytes(csv, "Name,Thumb label\r\n/photos/one.jpg,One\r\n/photos/two.jpg,Two\r\n");
    const HWND frame = OpenAlbumWindow(app, album, 0);
    ASSERT_TRUE(frame);

    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDOK);
    for (automation::DialogResponder& answer : ChooseFile("Text", csv))
        automation::PushDialogResponder(std::move(answer));
    // The window is asked to close while the import has it (as the program's end asks every
    // window): the close waits for the run, which pumps the window's messages meanwhile.
    automation::PushDialogResponder([frame](HWND mapping) {
        ::PostMessage(frame, WM_CLOSE, 0, 0);
        ::SendMessage(mapping, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(frame, kCommandImport));
    EXPECT_TRUE(app.PumpUntil([&] { return !::IsWindow(frame); }));
    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(automation::ShownMessageBoxes()[0].text, "Operation complete.");
    // The last window gone, the program has ended.
    FakeAlbumDoc doc(album);
    EXPECT_EQ(doc.ItemCount(), 2u);
    ASSERT_NE(doc.Item("/photos/two.jpg"), nullptr);
    EXPECT_STREQ(doc.Item("/photos/two.jpg")->m_fields.thumbLabel, "Two");
}
