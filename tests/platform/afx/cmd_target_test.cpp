// tests/platform/afx/cmd_target_test.cpp
//
// Message maps without windows: which row answers a message or a command, most derived table
// first, registered messages through their variable, id ranges, command updates that continue
// routing, and the "is there a handler" question that runs nothing.
#include "platform/afx/cmd_target.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;
UINT g_registered = 0; // set by the test, as the library's static initialisation would

class CBase : public CCmdTarget {
public:
    LRESULT OnUser(WPARAM w, LPARAM l)
    {
        g_calls.push_back("base user " + std::to_string(w) + "," + std::to_string(l));
        return 1;
    }
    LRESULT OnUser1(WPARAM, LPARAM)
    {
        g_calls.push_back("base user1");
        return 11;
    }
    void OnOpen() { g_calls.push_back("base open"); }
    void OnSave() { g_calls.push_back("base save"); }
    void OnUpdateSave(CCmdUI* ui)
    {
        g_calls.push_back("base update save");
        ui->Enable(FALSE);
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBase, CCmdTarget)
ON_MESSAGE(0x0400, OnUser)
ON_MESSAGE(0x0401, OnUser1)
ON_COMMAND(100, OnOpen)
ON_COMMAND(101, OnSave)
ON_UPDATE_COMMAND_UI(101, OnUpdateSave)
END_MESSAGE_MAP()

class CDerived : public CBase {
public:
    LRESULT OnUserAgain(WPARAM, LPARAM)
    {
        g_calls.push_back("derived user");
        return 2;
    }
    LRESULT OnRegistered(WPARAM w, LPARAM)
    {
        g_calls.push_back("derived registered " + std::to_string(w));
        return 3;
    }
    void OnOpen2() { g_calls.push_back("derived open"); }
    void OnRange(UINT id) { g_calls.push_back("derived range " + std::to_string(id)); }
    void OnUpdateRange(CCmdUI* ui)
    {
        g_calls.push_back("derived update range " + std::to_string(ui->m_nID));
        if (ui->m_nID == 202)
            ui->ContinueRouting();
        else
            ui->SetCheck(1);
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerived, CBase)
ON_MESSAGE(0x0400, OnUserAgain)
ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
ON_COMMAND(100, OnOpen2)
ON_COMMAND_RANGE(200, 203, OnRange)
ON_UPDATE_COMMAND_UI_RANGE(200, 203, OnUpdateRange)
END_MESSAGE_MAP()

} // namespace

TEST(MessageMap, MessagesMostDerivedRowFirst)
{
    g_registered = 0xC123;
    CDerived target;
    struct Case {
        UINT message;
        BOOL handled;
        LRESULT result;
        const char* call;
    };
    const Case cases[] = {
        { 0x0400, TRUE, 2, "derived user" }, // overrides the base row
        { 0x0401, TRUE, 11, "base user1" }, // found in the base table
        { 0xC123, TRUE, 3, "derived registered 7" }, // through the variable
        { 0xC124, FALSE, -5, nullptr },
        { 0x0111, FALSE, -5, nullptr }, // WM_COMMAND is never a message row
        { 0x0402, FALSE, -5, nullptr },
    };
    for (const Case& c : cases) {
        g_calls.clear();
        LRESULT r = -5;
        EXPECT_EQ(target.DispatchMessageRow(c.message, 7, 8, &r), c.handled) << c.message;
        EXPECT_EQ(r, c.result) << c.message;
        EXPECT_EQ(
            g_calls, c.call ? std::vector<std::string> { c.call } : std::vector<std::string> {})
            << c.message;
    }
    // A registered message whose variable is not yet set matches nothing, not message 0.
    g_registered = 0;
    EXPECT_FALSE(target.DispatchMessageRow(0, 0, 0, nullptr));
    CBase base;
    g_calls.clear();
    LRESULT r = 0;
    EXPECT_TRUE(base.DispatchMessageRow(0x0400, 1, 2, &r));
    EXPECT_EQ(g_calls, std::vector<std::string> { "base user 1,2" });
}

TEST(MessageMap, CommandsAndRanges)
{
    CDerived target;
    struct Case {
        UINT id;
        BOOL handled;
        const char* call;
    };
    const Case cases[] = {
        { 100, TRUE, "derived open" },
        { 101, TRUE, "base save" },
        { 199, FALSE, nullptr },
        { 200, TRUE, "derived range 200" },
        { 203, TRUE, "derived range 203" },
        { 204, FALSE, nullptr },
    };
    for (const Case& c : cases) {
        g_calls.clear();
        EXPECT_EQ(target.OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), c.handled) << c.id;
        EXPECT_EQ(
            g_calls, c.call ? std::vector<std::string> { c.call } : std::vector<std::string> {})
            << c.id;
    }
    // Asking whether a handler exists runs nothing.
    g_calls.clear();
    int info = 0;
    EXPECT_TRUE(target.OnCmdMsg(100, CN_COMMAND, nullptr, &info));
    EXPECT_FALSE(target.OnCmdMsg(300, CN_COMMAND, nullptr, &info));
    EXPECT_TRUE(g_calls.empty());
}

TEST(MessageMap, CommandUpdates)
{
    CDerived target;
    struct Case {
        UINT id;
        BOOL disableIfNoHandler;
        BOOL handled;
        BOOL enabled;
        int check;
    };
    const Case cases[] = {
        { 101, TRUE, TRUE, FALSE, 0 }, // the base's update disables it
        { 201, TRUE, TRUE, TRUE, 1 },
        { 202, TRUE, FALSE, TRUE, 0 }, // continues routing: not handled, but a command exists
        { 500, TRUE, FALSE, FALSE, 0 }, // no update and no command: disabled
        { 500, FALSE, FALSE, TRUE, 0 },
        { 100, TRUE, FALSE, TRUE, 0 }, // no update, but a command: left enabled
    };
    for (const Case& c : cases) {
        g_calls.clear();
        CCmdUI ui;
        ui.m_nID = c.id;
        EXPECT_EQ(ui.DoUpdate(&target, c.disableIfNoHandler), c.handled) << c.id;
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.id;
        EXPECT_EQ(ui.m_nCheck, c.check) << c.id;
        for (const std::string& call : g_calls)
            EXPECT_EQ(call.find("open"), std::string::npos) << "an update ran a command";
    }
}
