// tests/slideshow/changer/changer_exports_test.cpp
//
// The main library's exports for the changer programs, called as the tray program and the
// album producer call them: the next picture of the current profile in the album's order and
// the refusals, a picture as an uncompressed BMP, and an engine's options and events saved
// into the changer's files and loaded back.
#include "album/album_storage.h"
#include "album/document_helpers.h"
#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/settings.h"
#include "slideshow/changer/changer_exports.h"
#include "slideshow/changer/wpc_document.h"
#include "tests/support/gif_writer.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>

using glimmora::test::HomePath;

namespace {

std::string Text(BSTR text)
{
    return text ? std::string(TextFromWide(text)) : std::string("<null>");
}

BSTR Bstr(const std::string& text)
{
    const std::u16string wide = WideFromText(text.c_str());
    return SysAllocString(reinterpret_cast<const OLECHAR*>(wide.c_str()));
}

// The current profile: a.gif, b.gif (with a sound), c.gif, shown by name.
void MakeProfile()
{
    const CString path = WpcProfilePath("Trips");
    ASSERT_TRUE(CreateAlbumFile(nullptr, path));
    auto* album = new CAlbumStorage;
    ASSERT_TRUE(album->Open(path, TRUE, FALSE, FALSE));
    CDWordArray ids;
    for (const char* name : { "a.gif", "b.gif", "c.gif" }) {
        auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
        item->m_path = CString(HomePath(name).c_str());
        if (std::string(name) == "b.gif")
            item->m_fields.sound = "/music/b.wav";
        ASSERT_TRUE(album->StoreItem(item.Get()));
        ids.Add(item->m_id);
    }
    ASSERT_TRUE(album->SaveItemIds(ids));
    DocumentSettings settings(1);
    settings.lastSortKey = kSortName; // the album shows its pictures by name
    EXPECT_TRUE(album->SaveSettings(settings));
    CString ignored;
    album->Release(ignored);
    WriteSettingString(kChangerSection, "CurWPCFile", path);
}

} // namespace

TEST(ChangerExports, GetFromAlbumWalksTheAlbumAndRefusesWhatItCannotAnswer)
{
    ChangerAlbumRequest none {};
    WriteSettingString(kChangerSection, "CurWPCFile", "");
    EXPECT_EQ(kdxChangerGetFromAlbum(&none), E_FAIL) << "no current profile";
    EXPECT_EQ(kdxChangerGetFromAlbum(nullptr), E_INVALIDARG);
    MakeProfile();

    struct Case {
        const char* what;
        DWORD mode;
        std::string url;
        HRESULT result;
        std::string image; // the file name expected, when the call succeeds
    };
    const Case cases[] = {
        { "first without a url", 0, "", S_OK, "a.gif" },
        { "next after a", 0, HomePath("a.gif"), S_OK, "b.gif" },
        { "after the last comes the first", 0, HomePath("c.gif"), S_OK, "a.gif" },
        { "a picture not in the album: the first", 0, HomePath("zz.gif"), S_OK, "a.gif" },
        { "the named picture", 1, HomePath("b.gif"), S_OK, "b.gif" },
        { "named but not in the album", 1, HomePath("zz.gif"), E_FAIL, "" },
        { "named without a url", 1, "", E_FAIL, "" },
        { "an unknown mode", 2, HomePath("a.gif"), E_FAIL, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChangerAlbumRequest request {};
        request.mode = c.mode;
        request.url = c.url.empty() ? nullptr : Bstr(c.url);
        EXPECT_EQ(kdxChangerGetFromAlbum(&request), c.result);
        if (SUCCEEDED(c.result)) {
            EXPECT_EQ(Text(request.imagePath), HomePath(c.image));
            EXPECT_EQ(Text(request.musicPath), c.image == "b.gif" ? "/music/b.wav" : "");
        } else {
            EXPECT_EQ(request.imagePath, nullptr) << "the outputs are left as they were";
        }
        SysFreeString(request.url);
        SysFreeString(request.imagePath);
        SysFreeString(request.musicPath);
    }
}

TEST(ChangerExports, ToBmpWritesAnUncompressedBitmapOrRefuses)
{
    glimmora::test::GifSpec gif;
    gif.width = 4;
    gif.height = 4;
    gif.globalTable = { 0, 0, 0, 255, 255, 255 };
    gif.frames = { glimmora::test::MakeGifFrame(0, 0, 4, 4, 2) };
    glimmora::test::WriteFileBytes(HomePath("p.gif"), glimmora::test::WriteGif(gif));
    glimmora::test::WriteFileBytes(HomePath("bad.gif"), "GIF89a but no picture");
    BSTR source = Bstr(HomePath("p.gif"));
    BSTR bad = Bstr(HomePath("bad.gif"));
    BSTR target = Bstr(HomePath("out.bmp"));
    EXPECT_EQ(kdxChangerToBMP(source, target), S_OK);
    const std::string bytes = glimmora::test::ReadFileBytes(HomePath("out.bmp"));
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(bytes[30], 0);
    EXPECT_EQ(kdxChangerToBMP(bad, target), E_FAIL);
    EXPECT_EQ(kdxChangerToBMP(nullptr, target), E_INVALIDARG);
    EXPECT_EQ(kdxChangerToBMP(source, nullptr), E_INVALIDARG);
    SysFreeString(source);
    SysFreeString(bad);
    SysFreeString(target);
}

TEST(ChangerExports, StorageSavesAnEnginesOptionsAndEventsAndLoadsThemBack)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Started at logon below: the desktop's autostart entry goes to a config folder of the test's.
    struct ConfigHome {
        ConfigHome()
        {
            setenv("XDG_CONFIG_HOME", glimmora::test::HomePath("xdg-config").c_str(), 1);
        }
        ~ConfigHome() { unsetenv("XDG_CONFIG_HOME"); }
    } configHome;
    RegisterChangerWindowKind(); // the engine's class, offered in this process
    ComPtr<IKdxChanger> engine;
    ASSERT_EQ(CoCreateInstance(CLSID_KdxChanger, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxChanger,
                  reinterpret_cast<void**>(engine.GetAddressOf())),
        S_OK);
    EXPECT_EQ(kdxChangerStorage(1, nullptr), E_INVALIDARG);
    ComPtr<IStream> notAnEngine;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, notAnEngine.GetAddressOf()), S_OK);
    EXPECT_EQ(kdxChangerStorage(1, notAnEngine.Get()), E_NOINTERFACE);

    // No profile yet: loading makes "Default" and gives the default events.
    ASSERT_EQ(engine->Action(0), S_OK);
    EXPECT_EQ(kdxChangerStorage(1, engine.Get()), S_OK);
    EXPECT_NE(GetFileAttributes(WpcProfilePath("Default")), INVALID_FILE_ATTRIBUTES);

    // Tiled, started at logon: saved, cleared, loaded back.
    SKdxChangerOptions options {};
    ASSERT_EQ(engine->GetOptions(&options), S_OK);
    options.dwTile = 1;
    options.dwOptions = 1;
    ASSERT_EQ(engine->SetOptions(&options), S_OK);
    SysFreeString(options.bstrWallpaper);
    SysFreeString(options.bstrPattern);
    EXPECT_EQ(kdxChangerStorage(0, engine.Get()), S_OK);
    SKdxChangerOptions cleared {};
    ASSERT_EQ(engine->SetOptions(&cleared), S_OK);
    EXPECT_EQ(kdxChangerStorage(1, engine.Get()), S_OK);
    SKdxChangerOptions loaded {};
    ASSERT_EQ(engine->GetOptions(&loaded), S_OK);
    EXPECT_EQ(loaded.dwTile, 1u);
    EXPECT_EQ(loaded.dwOptions, 1u);
    SysFreeString(loaded.bstrWallpaper);
    SysFreeString(loaded.bstrPattern);

    // The profile's file kept the engine's state.
    auto file
        = ComPtr<IStorage>::Adopt(OpenStorageFileEx(WpcProfilePath("Default"), STG_MODE_READONLY));
    ASSERT_TRUE(file);
    auto state = ComPtr<IStream>::Adopt(
        OpenStorageStreamEx(file.Get(), "ChangerEngine", STG_MODE_READONLY));
    EXPECT_TRUE(state);
    state.Reset();
    file.Reset();
    engine->Action(1);
    engine.Reset();
    CoUninitialize();
}
