// tests/player/saver/screen_saver_test.cpp
//
// The player's screen saver on the headless display: its command line word by word (bad
// words refused with their reason), the program's answers to each mode, the settings dialog
// over "kdplayss.ini" (nothing written without a show, a delay of 0 keeps the stored one,
// sections kept apart by settings id), the host that opens only the program's own show, and
// the saver's window ending on a key, a click or a mouse move but not on a tremor.
#include "player/saver/screen_saver.h"

#include "player/engine/settings_store.h"

#include "tests/support/temp_home.h"

#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using glimmora::test::HomePath;
namespace automation = glimmora::automation;

namespace {

void Pump(CScreenSaver& saver)
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!saver.Dispatch(msg))
            break;
}

TEST(SaverCommandLine, SwitchesWindowsAndBadWords)
{
    struct Case {
        std::vector<std::string> words;
        SaverMode mode;
        unsigned long window;
        const char* error; // a part of the reason; null when the words are good
    };
    const Case cases[] = {
        { {}, SaverMode::Configure, 0, nullptr },
        { { "/s" }, SaverMode::Run, 0, nullptr },
        { { "-S" }, SaverMode::Run, 0, nullptr },
        { { "/c" }, SaverMode::Configure, 0, nullptr },
        { { "/c:4242" }, SaverMode::Configure, 4242, nullptr },
        { { "/C", "77" }, SaverMode::Configure, 77, nullptr },
        { { "/p", "0x3a00007" }, SaverMode::Preview, 0x3a00007, nullptr },
        { { "/p:123" }, SaverMode::Preview, 123, nullptr },
        { { "/p" }, SaverMode::Preview, 0, "needs the id" },
        { { "/p", "window" }, SaverMode::Preview, 0, "is no window id" },
        { { "/p", "0" }, SaverMode::Preview, 0, "is no window id" },
        { { "/p", "99999999999" }, SaverMode::Preview, 0, "is no window id" },
        { { "/p", "12x" }, SaverMode::Preview, 0, "is no window id" },
        { { "/s:5" }, SaverMode::Run, 0, "takes no window" },
        { { "/s", "extra" }, SaverMode::Run, 0, "unexpected \"extra\"" },
        { { "/x" }, SaverMode::Configure, 0, "unknown switch" },
        { { "/save" }, SaverMode::Configure, 0, "unknown switch" },
        { { "show.kds" }, SaverMode::Configure, 0, "is no switch" },
        { { "/" }, SaverMode::Configure, 0, "is no switch" },
        { { "" }, SaverMode::Configure, 0, "is no switch" },
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& w : c.words)
            words += "[" + w + "]";
        SCOPED_TRACE(words);
        const SaverCommandLine line = ParseSaverCommandLine(c.words);
        if (c.error) {
            EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
            continue;
        }
        EXPECT_EQ(line.error, "");
        EXPECT_EQ(line.mode, c.mode);
        EXPECT_EQ(line.window, c.window);
    }
}

// The program's answer to words: its exit code and what it wrote.
struct Answer {
    int code;
    std::string out;
    std::string err;
};
Answer RunSaverMain(const std::vector<std::string>& words)
{
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    Answer answer { SaverMain(words, out, err), {}, {} };
    for (auto [file, text] : { std::pair { out, &answer.out }, std::pair { err, &answer.err } }) {
        std::fflush(file);
        std::rewind(file);
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text->append(buffer, n);
        std::fclose(file);
    }
    return answer;
}

TEST(SaverProgram, EachModeAnswersWithoutADisplay)
{
    Answer a = RunSaverMain({ "/q" });
    EXPECT_EQ(a.code, 1);
    EXPECT_NE(a.err.find("kdplayss: unknown switch \"/q\""), std::string::npos) << a.err;
    EXPECT_NE(a.err.find("usage:"), std::string::npos);

    // The headless display has no other program's window to show a preview in.
    a = RunSaverMain({ "/p", "4242" });
    EXPECT_EQ(a.code, 1);
    EXPECT_NE(a.err.find("there is no window 0x1092 to show the preview in"), std::string::npos)
        << a.err;

    a = RunSaverMain({ "/s" });
    EXPECT_EQ(a.code, 0);
    EXPECT_NE(a.err.find("needs a display"), std::string::npos) << a.err;

    // The settings of a program without a show: nothing to keep, and no file made.
    automation::PushDialogResponder([](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDOK, 0); });
    a = RunSaverMain({ "/c" });
    EXPECT_EQ(a.code, 0);
    EXPECT_NE(access((glimmora::ConfigHome() + "/kdplayss.ini").c_str(), F_OK), 0);
}

// Runs the settings dialog of settingsId; act fills it before OK.
void RunSetup(ULONGLONG settingsId, const std::function<void(HWND)>& act)
{
    automation::ClearDialogResponders();
    automation::PushDialogResponder([&](HWND dialog) {
        act(dialog);
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(RunSaverSetup(nullptr, settingsId), IDOK);
}

DWORD StoredInt(ULONGLONG id, const char* key, DWORD fallback)
{
    ComPtr<ISettingsStore> store;
    EXPECT_EQ(CreateIniSettingsStore(store.GetAddressOf(), id), S_OK);
    DWORD value = fallback;
    ReadIntSetting(store.Get(), key, fallback, value);
    return value;
}

TEST(SaverSettings, DialogKeepsEachShowsSectionAndRefusesAZeroDelay)
{
    const ULONGLONG first = 0x01D9000000000001ull;
    const ULONGLONG second = 0x01D9000000000002ull;
    // A section never written shows the defaults.
    std::string delay;
    int checked = 0;
    RunSetup(first, [&](HWND dialog) {
        delay = automation::WindowText(GetDlgItem(dialog, IDC_SAVER_DELAY));
        for (int id : { IDC_SAVER_SOUND, IDC_SAVER_CAPTIONS, IDC_SAVER_TRANSITIONS })
            checked += IsDlgButtonChecked(dialog, id) == BST_CHECKED;
        SetDlgItemText(dialog, IDC_SAVER_DELAY, "25");
    });
    EXPECT_EQ(delay, "10");
    EXPECT_EQ(checked, 3);
    EXPECT_EQ(StoredInt(first, "delay", 0), 25u);

    // A delay of 0, no number or one above a day keeps the stored one; the boxes are written as
    // they are.
    for (const char* text : { "0", "", "86401", "4294968" }) {
        RunSetup(first, [&](HWND dialog) {
            EXPECT_EQ(automation::WindowText(GetDlgItem(dialog, IDC_SAVER_DELAY)), "25");
            SetDlgItemText(dialog, IDC_SAVER_DELAY, text);
            for (int id : { IDC_SAVER_SOUND, IDC_SAVER_CAPTIONS, IDC_SAVER_TRANSITIONS })
                CheckDlgButton(dialog, id, BST_UNCHECKED);
        });
        EXPECT_EQ(StoredInt(first, "delay", 0), 25u) << text;
    }
    for (const char* key : { "captions", "sound", "transitions" })
        EXPECT_EQ(StoredInt(first, key, 7), 0u) << key;

    // Another show keeps a section of its own.
    RunSetup(second, [](HWND dialog) { SetDlgItemText(dialog, IDC_SAVER_DELAY, "3"); });
    EXPECT_EQ(StoredInt(second, "delay", 0), 3u);
    EXPECT_EQ(StoredInt(second, "captions", 7), 1u);
    EXPECT_EQ(StoredInt(first, "delay", 0), 25u);
}

TEST(SaverHost, OpensOnlyTheProgramsOwnShowAndKeepsSettingsInTheIniFile)
{
    EXPECT_EQ(CreateScreenSaverHost(nullptr), E_INVALIDARG);
    ComPtr<IShowSource> host;
    ASSERT_EQ(CreateScreenSaverHost(host.GetAddressOf()), S_OK);
    EXPECT_TRUE(host->UsesIniSettings());
    // The test program carries no show: nothing opens, whatever the path.
    EXPECT_EQ(host->Open(HomePath("any.kds").c_str()), E_FAIL);
    EXPECT_FALSE(host->IsOpen());
    CString path;
    host->GetPath(path);
    EXPECT_FALSE(path.IsEmpty());
    ComPtr<IShowDatabase> database;
    EXPECT_EQ(
        host->QueryInterface(IID_IShowDatabase, reinterpret_cast<void**>(database.GetAddressOf())),
        S_OK);
    EXPECT_EQ(GetPackagedShowSettingsId(), 0u);
}

TEST(SaverWindow, EndsOnAKeyAClickOrAMouseMoveButNotOnATremor)
{
    enum class Input { Key, AltKey, Click, RightClick, Move };
    const Input inputs[]
        = { Input::Key, Input::AltKey, Input::Click, Input::RightClick, Input::Move };
    const RECT rect { 0, 0, 320, 240 };
    for (Input input : inputs) {
        SCOPED_TRACE(static_cast<int>(input));
        CScreenSaver saver;
        ASSERT_TRUE(saver.Start(&rect));
        HWND view = saver.View().m_hWnd;
        ASSERT_NE(view, nullptr);
        // The show could not be opened (the program carries none): an empty screen.
        EXPECT_EQ(saver.View().GetPicture(), nullptr);
        Pump(saver);
        ASSERT_TRUE(saver.IsWindow());
        switch (input) {
        case Input::Key:
            automation::PressKey(view, VK_SPACE);
            break;
        case Input::AltKey:
            automation::PressKeys(view, MOD_ALT, VK_TAB);
            break;
        case Input::Click:
            automation::ClickAt(view, 100, 100);
            break;
        case Input::RightClick:
            PostMessage(view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
            break;
        case Input::Move:
            // Where the mouse rests, then a tremor of a few pixels: the saver stays.
            PostMessage(view, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
            PostMessage(view, WM_MOUSEMOVE, 0, MAKELPARAM(103, 98));
            Pump(saver);
            EXPECT_TRUE(saver.IsWindow());
            PostMessage(view, WM_MOUSEMOVE, 0, MAKELPARAM(140, 100));
            break;
        }
        Pump(saver);
        EXPECT_FALSE(saver.IsWindow());
        EXPECT_FALSE(saver.Dispatch(MSG {})); // ended for good
    }
}

} // namespace
