// tests/corvan/dialogs_desktop_test.cpp
//
// The product's dialogs and question boxes on a person's desktop (Xvfb with openbox, xdotool as
// the mouse and keys), read back from what the window manager made of them: the buttons their
// frames offer. Every wait is bounded.
#include "platform/win32/comctl/comctl.h"

#include "tests/corvan/product_on_desktop.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// After the test framework, whose names X's macros would otherwise replace.
#include "tests/support/desktop_frames.h"

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

bool Holds(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

class DialogsOnDesktopTest : public ::testing::Test {
protected:
    static constexpr int kPhotos = 3;

    void SetUp() override
    {
        if (!Desk().Running())
            GTEST_SKIP() << Desk().Why();
        m_folder = fs::canonical(HomePath("")).string() + "/Photos";
        MakePhotos(m_folder, kPhotos, 320, 240);
    }
    // The product started on the folder, its explorer on the screen.
    void Start()
    {
        m_product = std::make_unique<Product>("corva -nologo \"" + m_folder + "\"");
        m_explorerXid = OnScreen("Glimmora Explorer");
        ASSERT_NE(m_explorerXid, 0u);
        ASSERT_TRUE(
            WaitUntil([&] { return (m_frame = ShownWindowTitled("Glimmora Explorer")) != nullptr; },
                kWaitLimit));
    }
    // Keys typed one after another, each after the menu the one before opened.
    void Keys(const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys)
            ASSERT_TRUE(Desk().Key(key));
    }

    std::string m_folder;
    std::unique_ptr<Product> m_product;
    unsigned long m_explorerXid = 0;
    HWND m_frame = nullptr;
};

} // namespace

// Dialogs opened from the explorer's menus, each with its caption's close button only: the
// window manager offers neither minimising nor maximising them, in its frame or its actions.
TEST_F(DialogsOnDesktopTest, ModalDialogsOfferNeitherMinimiseNorMaximise)
{
    struct Case {
        std::vector<std::string> keys;
        const char* title;
    };
    const Case cases[] = {
        { { "alt+h", "a" }, "About Glimmora" }, // Help > About Glimmora
        { { "alt+t", "p" }, "Preferences" }, // Tools > Preferences
    };
    Start();
    DesktopFrames frames(Desk().Name());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Keys(c.keys);
        const unsigned long xid = OnScreen(c.title);
        ASSERT_NE(xid, 0u) << "the menu opened no dialog";
        std::vector<std::string> actions;
        ASSERT_TRUE(WaitUntil(
            [&] {
                actions = frames.AtomNames(xid, "_NET_WM_ALLOWED_ACTIONS");
                return Holds(actions, "_NET_WM_ACTION_CLOSE");
            },
            kWaitLimit));
        EXPECT_FALSE(Holds(actions, "_NET_WM_ACTION_MINIMIZE"));
        EXPECT_FALSE(Holds(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
        EXPECT_FALSE(Holds(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));
        EXPECT_TRUE(
            Holds(frames.AtomNames(xid, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG"));
        EXPECT_EQ(frames.TransientFor(xid), m_explorerXid);
        ASSERT_TRUE(Desk().Key("Escape"));
        ASSERT_TRUE(WaitUntil([&] { return ShownWindowTitled(c.title) == nullptr; }, kWaitLimit));
    }
    // The explorer itself keeps its buttons.
    const auto own = frames.AtomNames(m_explorerXid, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_TRUE(Holds(own, "_NET_WM_ACTION_MINIMIZE"));
    EXPECT_TRUE(Holds(own, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
}
