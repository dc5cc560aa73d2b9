// tests/player/engine/show_database_test.cpp
//
// The show database, its tables and the bounded opening of a show's content, over packages
// written by the slideshow export's writer: every item listed in each storage mode, a player
// copy opened at its offset, and a table of hostile packages each refused with its reason.
#include "player/engine/item_path.h"
#include "player/engine/packaged_show.h"
#include "player/engine/show_listing.h"
#include "player/engine/show_source.h"

#include "slideshow/export/show_export_options.h"
#include "slideshow/export/show_package.h"

#include "platform/ole/ref_counted.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

// Builds real packages from a PackageRecipe and reads them back through the database, its tables,
// LoadShowContent and the show source. WritePackage writes a well-formed three-slide show unless
// the recipe's fields or hooks alter it, and Load takes the path, opens the database and fills a
// ShowContent or a message. A damaged package therefore differs from a good one only in what its
// recipe changes. Two small fake classes, a table and a stream, stand in where a false claim is
// easier to make in memory than in a file.
struct PackageRecipe {
    DWORD mode = kStoreInPackage;
    int slides = 3;
    CString title = "Trip";
    CString author = "Photo Club";
    CString imagesFolder = "pics";
    std::function<void(std::vector<BYTE>&)> general; // changes S_GENERAL's bytes
    std::function<void(int, ShowPackageSlide&)> slide; // changes a slide
    std::function<void(std::vector<BYTE>&)> transitions; // changes S_TRANSITIONS's bytes
    bool music = true;
    bool perItem = false; // slides carry their own settings (F_TRANSITION)
};

// Stored words of a transition list: version, mode, count, then each entry as given.
std::vector<BYTE> Words(std::initializer_list<DWORD> words)
{
    std::vector<BYTE> bytes;
    // The lowest byte goes first: 300, or 0x12C, becomes 2C 01 00 00.
    for (DWORD w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<BYTE>(w >> (8 * i)));
    return bytes;
}

// The hooks change the finished streams and slides just before they are written, so the writer
// stores damaged bytes as they are. The steps run in the writer's order: streams, slides, music,
// Close. The checks are EXPECTs, so a failed step is reported but the path still comes back.
std::string WritePackage(const std::string& name, const PackageRecipe& recipe)
{
    const std::string path = HomePath(name);
    ShowPackageSettings settings;
    settings.storageMode = recipe.mode;
    settings.titleText = recipe.title;
    settings.authorText = recipe.author;
    settings.imagesFolder = recipe.imagesFolder;
    settings.soundsFolder = "sounds";
    // The summary test looks for this year in its text, so the two must change together.
    settings.createdTime = 0x01C7648B00000000ull; // March 2007
    settings.includeThumbnails = TRUE;
    settings.perItemSettings = recipe.perItem ? TRUE : FALSE;
    CSlideShowProfile profile(FALSE);
    std::vector<BYTE> general = BuildShowGeneral(profile, settings, nullptr);
    if (recipe.general)
        recipe.general(general);
    CShowPackageWriter writer;
    EXPECT_EQ(writer.Create(path.c_str()), 0u);
    std::vector<BYTE> transitions = BuildShowTransitions(profile);
    if (recipe.transitions)
        recipe.transitions(transitions);
    EXPECT_EQ(writer.WriteStreams(general, nullptr, transitions), S_OK);
    EXPECT_EQ(writer.BeginSlides(settings), S_OK);
    for (int n = 0; n < recipe.slides; ++n) {
        ShowPackageSlide s;
        // Rooted paths are used only for the links mode; in a package that keeps its pictures
        // inside, such a path is refused as lying outside the show.
        s.path.Format(recipe.mode == kStoreLinks ? "/photos/p%d.jpg" : "p%d.jpg", n);
        s.soundPath = n == 1 ? "s.wav" : "";
        s.hasCaption = TRUE;
        s.caption.Format("Caption %d", n);
        // Size, time, caption and picture bytes all depend on n, so a reader that mixes up records
        // is caught: slide 2 must report 102 bytes.
        s.size = 100u + static_cast<DWORD>(n);
        s.modified = 0x01DA000000000000ull + static_cast<ULONGLONG>(n);
        s.format = 98;
        s.width = 640;
        s.height = 480;
        s.bitsPerPixel = 24;
        s.image = std::vector<BYTE>(300, static_cast<BYTE>(n));
        // Slide 1 alone has a sound, which lets one package show both kinds of slide.
        if (n == 1)
            s.sound = { 'w' };
        // Runs after all the defaults are set, so a hook can override any field of the slide.
        if (recipe.slide)
            recipe.slide(n, s);
        EXPECT_EQ(writer.AddSlide(s), S_OK);
    }
    if (recipe.music)
        EXPECT_EQ(writer.WriteMusic({ { "m.mp3", { 'm' } } }), S_OK);
    writer.Close();
    return path;
}

// The offset goes both to Open and to LoadShowContent, since the container may begin behind other
// bytes. A failed Open is turned into E_FAIL with a message, so callers see one kind of failure
// whichever step refuses the file.
HRESULT Load(const std::string& path, DWORD offset, ShowContent& content, std::string& message)
{
    ComPtr<IShowDatabase> db;
    EXPECT_EQ(CreateShowDatabase(db.GetAddressOf()), S_OK);
    if (FAILED(db->Open(path.c_str(), GENERIC_READ, offset))) {
        message = "cannot open";
        return E_FAIL;
    }
    return LoadShowContent(db.Get(), path.c_str(), offset, content, message);
}

TEST(ShowDatabase, ListsEveryItemInEachStorageMode)
{
    struct Case {
        DWORD mode;
        DWORD inside;
        const char* firstItem; // below the test's home for the folder mode
        const char* sound;
    };
    const Case cases[] = {
        { kStoreInPackage, kInsidePackage, "kdx:db:p0.jpg?", "kdx:db:s.wav?" },
        { kStoreInSubfolders, kInsideFolders, "/pics/p0.jpg", "/sounds/s.wav" },
        { kStoreLinks, kInsideStoredPaths, "/photos/p0.jpg", "s.wav" },
    };
    for (const Case& c : cases) {
        PackageRecipe recipe;
        recipe.mode = c.mode;
        const std::string path = WritePackage("show" + std::to_string(c.mode) + ".kds", recipe);
        ShowContent content;
        std::string message;
        ASSERT_EQ(Load(path, 0, content, message), S_OK) << message;
        EXPECT_EQ(content.settings.inside, c.inside);
        EXPECT_EQ(content.settings.title, CString("Trip"));
        ASSERT_EQ(content.items.size(), 3u);
        std::string first = c.firstItem;
        // The folder mode resolves pictures against the package's own folder, which is known only
        // at run time.
        if (c.mode == kStoreInSubfolders)
            first = glimmora::test::TempHome() + first;
        // rfind with position 0 is a prefix test. In the package mode the record id follows the
        // question mark and is checked further down.
        EXPECT_EQ(std::string(content.items[0].itemPath).rfind(first, 0), 0u)
            << content.items[0].itemPath;
        EXPECT_NE(std::string(content.items[1].soundItemPath).find(c.sound), std::string::npos)
            << content.items[1].soundItemPath;
        EXPECT_TRUE(content.items[0].soundItemPath.IsEmpty());
        for (size_t i = 0; i < content.items.size(); ++i) {
            const EntityInfo& e = content.items[i].entity;
            EXPECT_NE(e.recordId, 0u);
            EXPECT_EQ(e.data.caption, CString("Caption ") + CString(std::to_string(i).c_str()));
            EXPECT_EQ(e.file.size, 100u + i);
            EXPECT_EQ(e.file.modified, 0x01DA000000000000ull + i);
            EXPECT_EQ(e.image.format, 98u);
            EXPECT_EQ(e.image.width, 640u);
            EXPECT_EQ(e.image.bitsPerPixel, 24u);
            if (c.mode == kStoreInPackage) {
                ULONGLONG id = 0;
                // The id in the path's query must be that of the same record, otherwise an item
                // would show another slide's picture.
                ASSERT_TRUE(ParseRecordQuery(content.items[i].itemPath, nullptr, &id));
                EXPECT_EQ(id, e.recordId);
            }
        }
        ASSERT_EQ(content.music.size(), 1u);
        EXPECT_NE(std::string(content.music[0]).find("m.mp3"), std::string::npos);
    }
}

TEST(ShowDatabase, SlidesWithoutCaptionOrSoundAreListed)
{
    // The writer stores no caption value for a slide without one.
    PackageRecipe recipe;
    // Slide 1 is the one that carries a sound by default, so clearing it covers both missing
    // fields at once. Its neighbours keep their captions.
    recipe.slide = [](int n, ShowPackageSlide& s) {
        if (n != 1)
            return;
        s.hasCaption = FALSE;
        s.caption.Empty();
        s.soundPath.Empty();
        s.sound.clear();
    };
    const std::string path = WritePackage("plain.kds", recipe);
    ShowContent content;
    std::string message;
    ASSERT_EQ(Load(path, 0, content, message), S_OK) << message;
    ASSERT_EQ(content.items.size(), 3u);
    EXPECT_TRUE(content.items[1].entity.data.caption.IsEmpty());
    EXPECT_EQ(content.items[1].entity.image.width, 640u) << "the fields after it are read";
    EXPECT_TRUE(content.items[1].soundItemPath.IsEmpty());
}

TEST(ShowDatabase, TablesMoveSeekCloneAndRefuseWhatIsNotThere)
{
    const std::string path = WritePackage("show.kds", {});
    ComPtr<IShowDatabase> db;
    ASSERT_EQ(CreateShowDatabase(db.GetAddressOf()), S_OK);
    ComPtr<IShowTable> table;
    EXPECT_EQ(db->OpenTable("T_ENTITY", table.GetAddressOf()), E_FAIL) << "closed";
    EXPECT_EQ(db->Open(nullptr, GENERIC_READ, 0), E_INVALIDARG);
    EXPECT_EQ(db->Open(HomePath("none.kds").c_str(), GENERIC_READ, 0), E_FAIL);
    ASSERT_EQ(db->Open(path.c_str(), GENERIC_READ, 0), S_OK);
    EXPECT_EQ(db->Open(path.c_str(), GENERIC_READ, 0), E_FAIL) << "open already";
    EXPECT_EQ(db->Reserved(0), E_NOTIMPL);
    EXPECT_EQ(db->QueryInterface(IID_IShowDatabase, nullptr), E_INVALIDARG);
    // Starts as a non-null pointer, so the check below proves that a refused interface sets the
    // output to null.
    void* other = &other;
    EXPECT_EQ(db->QueryInterface(IID_IShowTable, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_TRUE(FAILED(db->OpenTable("T_NONE", table.GetAddressOf())));
    ASSERT_EQ(db->OpenTable("t_entity", table.GetAddressOf()), S_OK) << "names ignore case";
    EXPECT_EQ(table->GetCount(), 3u);

    EntityInfo first;
    // A newly opened table stands on its first record, so this id can be used for the seek back.
    ASSERT_EQ(table->ReadEntity(&first), S_OK);
    DWORD moved = 0;
    // Two steps from position 0 reach the last of the three records.
    EXPECT_EQ(table->Move(2, &moved), S_OK);
    EXPECT_EQ(moved, 2u);
    EXPECT_EQ(table->GetPosition(), 2u);
    EXPECT_EQ(table->Seek(0), E_INVALIDARG);
    // Seek returns TRUE or FALSE in an HRESULT. FALSE equals S_OK and TRUE equals S_FALSE, so
    // SUCCEEDED would take a miss for a hit; compare with the two values instead.
    EXPECT_EQ(table->Seek(0xDEADBEEFull), FALSE);
    EXPECT_EQ(table->GetPosition(), 2u) << "a missed seek stays put";
    EXPECT_EQ(table->Seek(first.recordId), TRUE);
    ULONGLONG id = 0;
    ASSERT_EQ(table->GetRecordId(&id), S_OK);
    EXPECT_EQ(id, first.recordId);

    ComPtr<IShowTable> clone;
    ASSERT_EQ(table->Clone(clone.GetAddressOf()), S_OK);
    EXPECT_EQ(clone->GetCount(), 3u);
    EXPECT_EQ(table->Clone(nullptr), E_INVALIDARG);

    PropertyValue value;
    EXPECT_TRUE(FAILED(table->GetValue("F_NONE", &value)));
    EXPECT_EQ(value.kind, PVK_EMPTY) << "a failed read leaves the value as it was";
    ASSERT_EQ(table->GetValue("F_IMAGE", &value), S_OK);
    EXPECT_EQ(value.kind, PVK_UNKNOWN) << "a stream comes out as a reference";
    std::vector<BYTE> bytes;
    std::string message;
    // For a stream, extra holds the length it claims. The third argument is the most that may be
    // read, here 1 MB.
    ASSERT_TRUE(ReadStreamBytes(value.unknown, value.extra, 1u << 20, bytes, message)) << message;
    EXPECT_EQ(bytes.size(), 300u);
    // Close may be repeated, and it succeeds while the table, its clone and the stream reference
    // are still held.
    EXPECT_EQ(db->Close(), S_OK);
    EXPECT_EQ(db->Close(), S_OK);
}

TEST(ShowDatabase, PlayerCopyOpensAtItsOffset)
{
    const std::string package = WritePackage("show.kds", {});
    std::string program(5000, 'P');
    // The eight bytes must not include a zero: this replace takes a C string, and an early end
    // would make the program shorter than the 5000 bytes expected below.
    program.replace(700, 8, "\xC7\x92\xE5\xB5\xED\x07\x1A\xF3");
    // The 16 bytes straight after the mark, 700 + 8 = 708, are built by count because a literal of
    // zeros would read as an empty string.
    program.replace(708, 16, std::string(16, '\0'));
    WriteFileBytes(HomePath("kdplayer"), program);
    const std::string copy = HomePath("show-player");
    ASSERT_TRUE(MakePlayerCopy(HomePath("kdplayer").c_str(), package.c_str(), copy.c_str(), 9));
    const PackagedShowInfo info = ReadPackagedShowRecord(copy.c_str());
    ASSERT_EQ(info.state, PackagedShowState::Packaged) << info.message;
    // The package follows the program's 5000 bytes, so the container starts at offset 5000.
    EXPECT_EQ(info.containerOffset, 5000u);
    EXPECT_EQ(info.settingsId, 9u);
    ShowContent content;
    std::string message;
    ASSERT_EQ(Load(copy, info.containerOffset, content, message), S_OK) << message;
    EXPECT_EQ(content.items.size(), 3u);
    EXPECT_NE(Load(copy, 0, content, message), S_OK) << "the program's bytes are no container";
}

// Each case starts from a sound recipe and spoils one thing, so the reason found in the message
// belongs to that change. The table is filled by adding a case and then altering cases.back(), so
// the alterations must come before the next push_back.
TEST(ShowDatabase, HostilePackagesAreRefusedWithTheirReason)
{
    const auto cutGeneral = [](std::vector<BYTE>& g) { g.resize(g.size() / 2); };
    // The first name entry's length (behind magic, version and an empty id section).
    const auto longName = [](std::vector<BYTE>& g) {
        ASSERT_GT(g.size(), 20u);
        // Stored lowest byte first, the length reads 0x7FFFFFF0. Adding even a position of 20 to
        // it passes the largest signed 32-bit number, so a bounds check has to compare with the
        // bytes left and not with a sum.
        g[16] = 0xF0;
        g[17] = 0xFF;
        g[18] = 0xFF;
        g[19] = 0x7F;
    };
    const auto wrongMagic = [](std::vector<BYTE>& g) { g[0] = 'X'; };
    // Changes slide 2, the last one, so good slides stand ahead of the bad path. The hook keeps
    // the pointer itself, which is why it is given literals.
    const auto slidePath = [](const char* p) {
        return [p](int n, ShowPackageSlide& s) {
            if (n == 2)
                s.path = p;
        };
    };
    struct Case {
        const char* what;
        PackageRecipe recipe;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({ "settings cut short", {}, "general settings are damaged" });
    cases.back().recipe.general = cutGeneral;
    cases.push_back({ "a name length past the data", {}, "general settings are damaged" });
    cases.back().recipe.general = longName;
    cases.push_back({ "settings of another form", {}, "general settings are damaged" });
    cases.back().recipe.general = wrongMagic;
    cases.push_back({ "a parent folder in a slide path", {}, "outside the show" });
    cases.back().recipe.slide = slidePath("../../etc/passwd");
    cases.push_back({ "an absolute slide path", {}, "outside the show" });
    cases.back().recipe.slide = slidePath("/etc/passwd");
    cases.push_back({ "a drive-rooted slide path", {}, "outside the show" });
    cases.back().recipe.slide = slidePath("C:\\Windows\\win.ini");
    cases.push_back({ "a parent folder in a beside-the-show path", {}, "outside the show" });
    cases.back().recipe.mode = kStoreInSubfolders;
    // One step into pics, one back and one more up ends above the show. Backslashes have to count
    // as separators for this to be noticed.
    cases.back().recipe.slide = slidePath("pics\\..\\..\\x.jpg");
    cases.push_back({ "a pictures folder above the show", {}, "folder lies outside" });
    cases.back().recipe.mode = kStoreInSubfolders;
    // The slide names stay harmless here, so it is the folder setting itself that must be checked.
    cases.back().recipe.imagesFolder = "../..";
    cases.push_back({ "a sound climbing out", {}, "sound outside the show" });
    cases.back().recipe.slide = [](int n, ShowPackageSlide& s) {
        if (n == 1)
            s.soundPath = "../s.wav";
    };
    cases.push_back({ "no slides", {}, "no slides" });
    cases.back().recipe.slides = 0;
    cases.push_back({ "a transition list claiming many entries", {}, "transition list" });
    cases.back().recipe.transitions = [](std::vector<BYTE>& t) {
        // The count claims 268435456 entries while only three words follow. It has to be held
        // against the data before anything is reserved for it.
        t = Words({ 1, 1, 0x10000000, 0, 1, 2 });
    };
    cases.push_back({ "a transition entry cut short", {}, "transition list" });
    cases.back().recipe.transitions = [](std::vector<BYTE>& t) {
        // One entry is announced, but the data ends inside its class id, after two of the four
        // words.
        t = Words({ 1, 1, 1, 0, 0x11111111, 0x2222 });
    };
    cases.push_back({ "a transition flagging parameters it lacks", {}, "transition list" });
    cases.back().recipe.transitions = [](std::vector<BYTE>& t) {
        // The entry has all ten words. Its last one is 1, where the readable lists in this test
        // program have 0, and announces parameters that the data does not contain.
        t = Words({ 1, 1, 1, 0, 1, 2, 3, 4, 5, 8, 0, 0, 1 });
    };
    cases.push_back({ "a slide transition larger than any", {}, "damaged transition" });
    // Slides carry their own transition only with this set; the bytes are then one more than the
    // limit allows.
    cases.back().recipe.perItem = true;
    cases.back().recipe.slide = [](int n, ShowPackageSlide& s) {
        if (n == 0)
            s.transition.assign(kMaxItemTransitionBytes + 1, 0);
    };

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string path = WritePackage("hostile" + std::to_string(i) + ".kds", c.recipe);
        ShowContent content;
        std::string message;
        EXPECT_EQ(Load(path, 0, content, message), E_FAIL) << c.what;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
        // A refusal must leave no slides behind, even when earlier ones in the package were good.
        EXPECT_TRUE(content.items.empty()) << c.what << ": nothing half-filled";
    }

    // Bytes that are no storage file, and a package cut short, never open into content.
    const std::string good = ReadFileBytes(WritePackage("good.kds", {}));
    // Plain filler, half a package and its first 64 bytes. These may fail in Open or later, so the
    // test asks only for E_FAIL and some message.
    for (const std::string& bytes :
        { std::string(5000, 'x'), good.substr(0, good.size() / 2), good.substr(0, 64) }) {
        const std::string path = HomePath("damaged.kds");
        WriteFileBytes(path, bytes);
        ShowContent content;
        std::string message;
        EXPECT_EQ(Load(path, 0, content, message), E_FAIL) << bytes.size();
        EXPECT_FALSE(message.empty());
    }
}

TEST(ShowDatabase, TransitionListsAndSlideTransitionsAreRead)
{
    PackageRecipe recipe;
    // Mode 0 (random); three entries: a transform at key 5, a numbered effect at key 9, and a
    // second transform at key 5 again, which goes behind under key 10.
    recipe.transitions = [](std::vector<BYTE>& t) {
        // Behind version, mode and count, a transform entry has ten words: kind 0, four words of
        // class id, key, steps, a zero, direction and a final zero. The numbered effect has kind 1
        // and seven words.
        t = Words({ 1, 0, 3, /**/ 0, 0xA, 0, 0, 0, 5, 8, 0, 1, 0, /**/ 1, 77, 9, 4, 0, 0, 0,
            /**/ 0, 0xB, 0, 0, 0, 5, 300, 0, 2, 0 });
    };
    recipe.perItem = true;
    recipe.slide = [](int n, ShowPackageSlide& s) {
        // A slide's own transition is a single bare entry without the version, mode and count of a
        // list.
        if (n == 1)
            s.transition = Words({ 0, 0xC, 0, 0, 0, 1, 64, 0, 1, 0 });
    };
    ShowContent content;
    std::string message;
    ASSERT_EQ(Load(WritePackage("transitions.kds", recipe), 0, content, message), S_OK) << message;
    EXPECT_EQ(content.transitionOrder, static_cast<DWORD>(kOrderRandom));
    // Three entries give two results: the numbered effect at key 9 is left out, and the transforms
    // come in the order of their keys, 5 and then 10.
    ASSERT_EQ(content.transitions.size(), 2u);
    EXPECT_EQ(content.transitions[0].clsid.Data1, 0xAu);
    EXPECT_EQ(content.transitions[0].speed, 32u); // 256 / 8
    EXPECT_EQ(content.transitions[0].direction, 1u);
    EXPECT_EQ(content.transitions[1].clsid.Data1, 0xBu);
    EXPECT_EQ(content.transitions[1].speed, 32u); // 300 steps: left as it was
    ASSERT_EQ(content.items.size(), 3u);
    EXPECT_TRUE(content.items[0].transition.empty());
    const std::vector<BYTE>& own = content.items[1].transition;
    const BYTE* p = own.data();
    TransitionEntry entry;
    DWORD key = 0;
    // The call moves p past what it has read. The last check finds p at the end, so all 40 bytes
    // were used.
    ASSERT_TRUE(ReadTransitionEntry(p, own.data() + own.size(), entry, key));
    EXPECT_EQ(entry.clsid.Data1, 0xCu);
    // 64 steps give 256 / 64 = 4.
    EXPECT_EQ(entry.speed, 4u);
    EXPECT_EQ(p, own.data() + own.size());
}

// A table that claims records it does not have.
class CClaimingTable final : public CRefCounted<Implements<IShowTable, IID_IShowTable>> {
public:
    explicit CClaimingTable(DWORD count)
        : m_count(count)
    {
    }
    // Reports that it moved by 0 records, which is how a cursor tells a walk that there is no next
    // one, whatever GetCount claims.
    STDMETHODIMP Move(LONG, DWORD* moved) override
    {
        if (moved)
            *moved = 0;
        return S_FALSE;
    }
    // Succeeds so that a walk can begin and reach its first record.
    STDMETHODIMP MoveFirst() override { return S_OK; }
    STDMETHODIMP MoveLast() override { return S_OK; }
    STDMETHODIMP Seek(ULONGLONG) override { return FALSE; }
    STDMETHODIMP_(DWORD) GetCount() override { return m_count; }
    STDMETHODIMP_(DWORD) GetPosition() override { return 0; }
    STDMETHODIMP Clone(IShowTable**) override { return E_NOTIMPL; }
    STDMETHODIMP GetRecordId(ULONGLONG*) override { return E_FAIL; }
    STDMETHODIMP GetValue(LPCSTR, PropertyValue*) override { return E_FAIL; }
    STDMETHODIMP ReadEntity(EntityInfo*) override { return S_OK; }

private:
    DWORD m_count;
};

TEST(ShowDatabase, CountsBeyondTheContainerAreRefusedBeforeReading)
{
    // Each count exceeds the 65536 bytes of the container given below, so there cannot be that
    // many records. The first two would also turn negative in a signed 32-bit integer and slip
    // past a signed comparison.
    for (DWORD count : { 0xFFFFFFFFu, 3000000000u, 1000000u }) {
        ComPtr<IShowTable> table;
        // Attach takes over the new object's reference without adding another.
        table.Attach(new CClaimingTable(count));
        int visits = 0;
        std::string message;
        EXPECT_EQ(WalkTable(
                      table.Get(), 64 * 1024,
                      [&](IShowTable*) {
                          ++visits;
                          return S_OK;
                      },
                      message),
            E_FAIL);
        EXPECT_EQ(visits, 0) << count;
        EXPECT_NE(message.find("more than its"), std::string::npos) << message;
    }
    ComPtr<IShowTable> table;
    // Five records are plausible for 65536 bytes, so this walk does begin. The first record is
    // visited, then Move reports no progress.
    table.Attach(new CClaimingTable(5));
    int visits = 0;
    std::string message;
    EXPECT_EQ(WalkTable(
                  table.Get(), 64 * 1024,
                  [&](IShowTable*) {
                      ++visits;
                      return S_OK;
                  },
                  message),
        E_FAIL);
    EXPECT_EQ(visits, 1) << "a cursor that stops short ends the walk";
    EXPECT_NE(message.find("ends after 1 of the 5"), std::string::npos) << message;
}

// A stream that never ends.
class CEndlessStream final : public CRefCounted<Implements<IPageStream, IID_IPageStream>> {
public:
    STDMETHODIMP Read(void* buffer, DWORD count, DWORD* read) override
    {
        // Fills whatever is asked for and reports success, so a reader that waits for the end of
        // the stream would never stop.
        std::memset(buffer, 'x', count);
        if (read)
            *read = count;
        return S_OK;
    }
    STDMETHODIMP Write(const void*, DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Seek(LONG, DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit() override { return E_NOTIMPL; }
};

TEST(ShowDatabase, StreamsAreReadOnlyUpToWhatTheContainerHolds)
{
    ComPtr<IPageStream> endless;
    endless.Attach(new CEndlessStream());
    std::vector<BYTE> bytes;
    std::string message;
    // The claimed length, about 4 billion bytes, is refused against the limit of 100000.
    EXPECT_FALSE(ReadStreamBytes(endless.Get(), 0xFFFFFFF0u, 100000, bytes, message));
    EXPECT_NE(message.find("claims"), std::string::npos) << message;
    // This claim of 10 bytes is within the limit, but the stream goes on beyond it. Nothing of
    // what was read is handed out.
    EXPECT_FALSE(ReadStreamBytes(endless.Get(), 10, 100000, bytes, message));
    EXPECT_NE(message.find("runs past"), std::string::npos) << message;
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(ReadStreamBytes(nullptr, 0, 100, bytes, message));
}

TEST(ShowSource, OpensClosesAndSummarisesAShow)
{
    const std::string path = WritePackage("show.kds", {});
    ComPtr<IShowSource> source;
    ASSERT_EQ(CreateShowSource(source.GetAddressOf()), S_OK);
    EXPECT_EQ(CreateShowSource(nullptr), E_INVALIDARG);
    // Setting a path opens nothing and needs no such file. Open below uses its own argument, which
    // then replaces this path, and a null argument does not fall back on it.
    EXPECT_EQ(source->SetPath("elsewhere.kds"), S_OK);
    EXPECT_EQ(source->Open(nullptr), E_INVALIDARG);
    ASSERT_EQ(source->Open(path.c_str()), S_OK);
    EXPECT_EQ(source->Open(path.c_str()), E_FAIL) << "open already";
    EXPECT_TRUE(source->IsOpen());
    CString shown;
    source->GetPath(shown);
    EXPECT_EQ(std::string(shown), path);
    ComPtr<IShowDatabase> db;
    // The source hands out its database through QueryInterface. The reference is still held during
    // Close, yet the source counts as closed afterwards.
    EXPECT_EQ(
        source->QueryInterface(IID_IShowDatabase, reinterpret_cast<void**>(db.GetAddressOf())),
        S_OK);
    source->Close();
    EXPECT_FALSE(source->IsOpen());
    source->GetPath(shown);
    EXPECT_TRUE(shown.IsEmpty()) << "an unpackaged source forgets its path on Close";
    EXPECT_FALSE(source->UsesIniSettings());

    CString line("unchanged");
    ASSERT_EQ(GetShowSummary(path.c_str(), line), S_OK);
    // Only the beginning and the year are fixed; the wording of the day and time between them is
    // left open.
    EXPECT_EQ(std::string(line).rfind("Trip [Created by Photo Club at ", 0), 0u) << line;
    EXPECT_NE(std::string(line).find("2007]"), std::string::npos) << line;

    PackageRecipe anonymous;
    anonymous.title = "";
    anonymous.author = "";
    ASSERT_EQ(GetShowSummary(WritePackage("anon.kds", anonymous).c_str(), line), S_OK);
    EXPECT_EQ(std::string(line).rfind("<Unknown> [Created at ", 0), 0u) << line;

    line = "unchanged";
    EXPECT_TRUE(FAILED(GetShowSummary(HomePath("none.kds").c_str(), line)));
    // A failed summary leaves the caller's text as it was.
    EXPECT_EQ(line, CString("unchanged"));
    EXPECT_EQ(GetShowSummary(nullptr, line), E_INVALIDARG);
}

} // namespace
