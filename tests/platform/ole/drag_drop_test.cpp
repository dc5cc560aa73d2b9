// tests/platform/ole/drag_drop_test.cpp
//
// Drags between windows of the process, driven by mouse and key messages posted as the display
// would post them: the target under the pointer hears enter, over, leave and drop with the
// keys held, the effect follows the keys, Escape cancels, a window without a target takes
// nothing. Also the data object over global memory blocks.
#include "platform/ole/drag_drop.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a target heard, one line per call: "enter 8 310,40", "over 0 320,50", "leave",
// "drop 0 320,50".
std::string Line(const char* what, DWORD keys, POINTL pt)
{
    return std::string(what) + " " + std::to_string(keys & ~(MK_LBUTTON | MK_RBUTTON)) + " "
        + std::to_string(pt.x) + "," + std::to_string(pt.y);
}

// The usual negotiation: Ctrl+Shift (or Alt) links, Ctrl copies, Shift moves, else the
// target's own preference; never more than the source allows.
DWORD EffectForKeys(DWORD keys, DWORD allowed, DWORD preferred)
{
    DWORD wanted = preferred;
    if ((keys & MK_CONTROL) && (keys & MK_SHIFT))
        wanted = DROPEFFECT_LINK;
    else if (keys & MK_CONTROL)
        wanted = DROPEFFECT_COPY;
    else if (keys & MK_SHIFT)
        wanted = DROPEFFECT_MOVE;
    return wanted & allowed;
}

class CRecordingTarget final : public CRefCounted<Implements<IDropTarget, IID_IDropTarget>> {
public:
    explicit CRecordingTarget(DWORD preferred)
        : m_preferred(preferred)
    {
    }
    STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override
    {
        threads.push_back(GetCurrentThreadId());
        log.push_back(Line("enter", keys, pt));
        if (onEnter)
            onEnter();
        m_allowed = *effect;
        sawData = data != nullptr;
        *effect = EffectForKeys(keys, m_allowed, m_preferred);
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD keys, POINTL pt, DWORD* effect) override
    {
        threads.push_back(GetCurrentThreadId());
        log.push_back(Line("over", keys, pt));
        *effect = EffectForKeys(keys, m_allowed, m_preferred);
        return S_OK;
    }
    STDMETHODIMP DragLeave() override
    {
        threads.push_back(GetCurrentThreadId());
        log.push_back("leave");
        return S_OK;
    }
    STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override
    {
        threads.push_back(GetCurrentThreadId());
        log.push_back(Line("drop", keys, pt));
        dropped = glimmora::GetGlobalDataCopy(data, CF_TEXT);
        *effect = EffectForKeys(keys, m_allowed, m_preferred);
        return S_OK;
    }

    std::function<void()> onEnter; // runs as the pointer comes in
    std::vector<std::string> log;
    std::vector<DWORD> threads; // the thread of each call
    bool sawData = false;
    HGLOBAL dropped = nullptr;

private:
    DWORD m_preferred;
    DWORD m_allowed = 0;
};

// The usual source: Escape cancels, the button let go drops; the cursor is the loop's.
class CSource final : public CRefCounted<Implements<IDropSource, IID_IDropSource>> {
public:
    STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape)
            return DRAGDROP_S_CANCEL;
        return (keys & (MK_LBUTTON | MK_RBUTTON)) ? S_OK : DRAGDROP_S_DROP;
    }
    STDMETHODIMP GiveFeedback(DWORD effect) override
    {
        feedback.push_back(effect);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
    std::vector<DWORD> feedback;
};

HGLOBAL Text(const char* s)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(s) + 1);
    std::memcpy(GlobalLock(block), s, std::strlen(s) + 1);
    GlobalUnlock(block);
    return block;
}

std::string TextOf(HGLOBAL block)
{
    if (!block)
        return "(none)";
    std::string s(static_cast<const char*>(GlobalLock(block)));
    GlobalUnlock(block);
    return s;
}

// Two windows side by side with targets (the right one through a child without one), a
// third without a target, and the source window the drag starts from.
class DragDropTest : public ::testing::Test {
protected:
    static constexpr int kLeftX = 0, kRightX = 300, kBareX = 600;

    void SetUp() override
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "GlimmoraDragTest";
        RegisterClass(&wc);
        source = Make(kLeftX, nullptr);
        right = Make(kRightX, nullptr);
        child = CreateWindowEx(0, "GlimmoraDragTest", "", WS_CHILD | WS_VISIBLE, 50, 50, 60, 60,
            right, nullptr, nullptr, nullptr);
        bare = Make(kBareX, nullptr);
        ASSERT_TRUE(source && right && child && bare);
        sourceTarget = MakeComObject<CRecordingTarget>(DROPEFFECT_MOVE);
        rightTarget = MakeComObject<CRecordingTarget>(DROPEFFECT_MOVE);
        ASSERT_EQ(RegisterDragDrop(source, sourceTarget.Get()), S_OK);
        ASSERT_EQ(RegisterDragDrop(right, rightTarget.Get()), S_OK);
        data = glimmora::CreateDataObject();
        ASSERT_EQ(glimmora::SetGlobalData(data.Get(), CF_TEXT, Text("beach.jpg")), S_OK);
    }
    void TearDown() override
    {
        RevokeDragDrop(source);
        RevokeDragDrop(right);
        if (rightTarget->dropped)
            GlobalFree(rightTarget->dropped);
        for (HWND h : { bare, right, source })
            DestroyWindow(h);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }

    static HWND Make(int x, HWND parent)
    {
        return CreateWindowEx(0, "GlimmoraDragTest", "", WS_POPUP | WS_VISIBLE, x, 0, 200, 200,
            parent, nullptr, nullptr, nullptr);
    }

    // Posts a mouse message to the source window at a screen point, as the display does
    // while the button that began the drag is held.
    void Mouse(UINT message, int screenX, int screenY, DWORD keys)
    {
        POINT p { screenX, screenY };
        ScreenToClient(source, &p);
        PostMessage(source, message, keys, MAKELPARAM(p.x, p.y));
    }

    HRESULT Drag(DWORD ok, DWORD* effect)
    {
        return DoDragDrop(data.Get(), dropSource.Get(), ok, effect);
    }

    HWND source = nullptr, right = nullptr, child = nullptr, bare = nullptr;
    ComPtr<CRecordingTarget> sourceTarget, rightTarget;
    ComPtr<CSource> dropSource = MakeComObject<CSource>();
    ComPtr<IDataObject> data;
};

TEST_F(DragDropTest, TheKeysHeldAtTheDropGiveTheEffect)
{
    constexpr DWORD kAll = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    struct Case {
        const char* what;
        DWORD keys;
        DWORD ok;
        DWORD expected;
    };
    const Case kCases[] = {
        { "no key: the target's preference", 0, kAll, DROPEFFECT_MOVE },
        { "Ctrl copies", MK_CONTROL, kAll, DROPEFFECT_COPY },
        { "Shift moves", MK_SHIFT, kAll, DROPEFFECT_MOVE },
        { "Ctrl+Shift links", MK_CONTROL | MK_SHIFT, kAll, DROPEFFECT_LINK },
        { "a move the source does not allow", MK_SHIFT, DROPEFFECT_COPY, DROPEFFECT_NONE },
        { "a link the source does not allow", MK_CONTROL | MK_SHIFT,
            DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_NONE },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        rightTarget->log.clear();
        if (rightTarget->dropped)
            GlobalFree(std::exchange(rightTarget->dropped, nullptr));
        Mouse(WM_MOUSEMOVE, kRightX + 20, 30, MK_LBUTTON | c.keys);
        Mouse(WM_MOUSEMOVE, kRightX + 25, 35, MK_LBUTTON | c.keys);
        Mouse(WM_LBUTTONUP, kRightX + 25, 35, c.keys);
        DWORD effect = 0xDEAD;
        EXPECT_EQ(Drag(c.ok, &effect), DRAGDROP_S_DROP);
        EXPECT_EQ(effect, c.expected);
        EXPECT_EQ(effect & ~c.ok, 0u);
        const std::string keys = std::to_string(c.keys);
        const std::string last
            = c.expected ? "drop " + keys + " " + std::to_string(kRightX + 25) + ",35" : "leave";
        ASSERT_GE(rightTarget->log.size(), 3u);
        EXPECT_EQ(
            rightTarget->log.front(), "enter " + keys + " " + std::to_string(kRightX + 20) + ",30");
        EXPECT_EQ(rightTarget->log[1], "over " + keys + " " + std::to_string(kRightX + 25) + ",35");
        EXPECT_EQ(rightTarget->log.back(), last);
        EXPECT_EQ(TextOf(rightTarget->dropped), c.expected ? "beach.jpg" : "(none)");
    }
    EXPECT_TRUE(rightTarget->sawData);
}

// The drag holds the mouse for the window it started in, so that moves over other top-level
// windows still reach the loop; the capture goes when the drag ends.
TEST_F(DragDropTest, TheDragHoldsTheMouseUntilItEnds)
{
    SetFocus(source);
    ASSERT_EQ(GetCapture(), nullptr);
    HWND held = nullptr;
    rightTarget->onEnter = [&] { held = GetCapture(); };
    Mouse(WM_MOUSEMOVE, kRightX + 20, 30, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, kRightX + 20, 30, 0);
    DWORD effect = 0;
    EXPECT_EQ(Drag(DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(held, source);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DragDropTest, AKeyPressedWhileThePointerRestsChangesTheEffect)
{
    Mouse(WM_MOUSEMOVE, kRightX + 20, 30, MK_LBUTTON);
    PostMessage(source, WM_KEYDOWN, VK_CONTROL, 0);
    Mouse(WM_LBUTTONUP, kRightX + 20, 30, MK_CONTROL);
    PostMessage(source, WM_KEYUP, VK_CONTROL, 0); // after the drop: the window's again
    DWORD effect = 0;
    EXPECT_EQ(Drag(DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    ASSERT_GE(rightTarget->log.size(), 2u);
    EXPECT_EQ(rightTarget->log[1], "over 8 320,30");
    EXPECT_EQ(rightTarget->log.back(), "drop 8 320,30");
    // The source heard the answer each time: move, then copy.
    EXPECT_EQ(dropSource->feedback,
        (std::vector<DWORD> { DROPEFFECT_MOVE, DROPEFFECT_COPY, DROPEFFECT_COPY }));
}

TEST_F(DragDropTest, EscapeCancelsAndTheTargetHearsItLeft)
{
    Mouse(WM_MOUSEMOVE, kRightX + 20, 30, MK_LBUTTON);
    PostMessage(source, WM_KEYDOWN, VK_ESCAPE, 0);
    Mouse(WM_LBUTTONUP, kRightX + 20, 30, 0); // left for the window: the drag is over
    DWORD effect = 0xDEAD;
    EXPECT_EQ(Drag(DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(rightTarget->log, (std::vector<std::string> { "enter 0 320,30", "leave" }));
    MSG m;
    EXPECT_TRUE(PeekMessage(&m, source, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE));
}

TEST_F(DragDropTest, LeavingATargetAndDroppingWhereNoneIsTakesNothing)
{
    // Over the child of the right window (the target is its parent's), then over the window
    // without a target, where the button is let go.
    Mouse(WM_MOUSEMOVE, kRightX + 60, 60, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, kBareX + 10, 10, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, kBareX + 10, 10, 0);
    DWORD effect = 0xDEAD;
    EXPECT_EQ(Drag(DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(rightTarget->log, (std::vector<std::string> { "enter 0 360,60", "leave" }));
    EXPECT_TRUE(sourceTarget->log.empty());
    EXPECT_EQ(dropSource->feedback.back(), DROPEFFECT_NONE);
}

TEST_F(DragDropTest, PassingFromOneTargetToTheOtherLeavesTheFirst)
{
    Mouse(WM_MOUSEMOVE, kLeftX + 10, 10, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, kRightX + 10, 10, MK_LBUTTON | MK_CONTROL);
    Mouse(WM_LBUTTONUP, kRightX + 10, 10, MK_CONTROL);
    DWORD effect = 0;
    EXPECT_EQ(Drag(DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(sourceTarget->log, (std::vector<std::string> { "enter 0 10,10", "leave" }));
    EXPECT_EQ(rightTarget->log,
        (std::vector<std::string> { "enter 8 310,10", "over 8 310,10", "drop 8 310,10" }));
}

TEST_F(DragDropTest, ATargetOfAnotherThreadIsCalledOnItsOwnThread)
{
    // The other thread's window, with its target, beyond the bare one; it serves its queue
    // until it is told to end.
    constexpr int kFarX = 900;
    auto far = MakeComObject<CRecordingTarget>(DROPEFFECT_COPY);
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD farThread = 0;
    HWND farWindow = nullptr;
    std::thread other([&] {
        farThread = GetCurrentThreadId();
        farWindow = Make(kFarX, nullptr);
        RegisterDragDrop(farWindow, far.Get());
        SetEvent(ready);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0))
            DispatchMessage(&m);
        RevokeDragDrop(farWindow);
        DestroyWindow(farWindow);
    });
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    CloseHandle(ready);

    Mouse(WM_MOUSEMOVE, kFarX + 20, 20, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, kFarX + 20, 20, 0);
    DWORD effect = 0;
    EXPECT_EQ(Drag(DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    PostThreadMessage(farThread, WM_QUIT, 0, 0);
    other.join();
    ASSERT_FALSE(far->log.empty());
    EXPECT_EQ(far->log.back(), "drop 0 920,20");
    EXPECT_EQ(TextOf(far->dropped), "beach.jpg");
    GlobalFree(far->dropped);
    for (DWORD t : far->threads)
        EXPECT_EQ(t, farThread);
}

TEST_F(DragDropTest, RegistrationIsOncePerWindow)
{
    EXPECT_EQ(RegisterDragDrop(right, rightTarget.Get()), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(RegisterDragDrop(bare, nullptr), E_INVALIDARG);
    EXPECT_EQ(RevokeDragDrop(bare), DRAGDROP_E_NOTREGISTERED);
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(data.Get(), dropSource.Get(), DROPEFFECT_NONE, &effect), E_INVALIDARG);
    EXPECT_EQ(DoDragDrop(nullptr, dropSource.Get(), DROPEFFECT_COPY, &effect), E_INVALIDARG);
}

TEST(DataObjectTest, HoldsBlocksByFormatAndHandsOutCopies)
{
    ComPtr<IDataObject> data = glimmora::CreateDataObject();
    ASSERT_TRUE(data);
    const CLIPFORMAT custom = static_cast<CLIPFORMAT>(RegisterClipboardFormat("GlimmoraDragTest"));
    ASSERT_EQ(glimmora::SetGlobalData(data.Get(), CF_TEXT, Text("first")), S_OK);
    ASSERT_EQ(glimmora::SetGlobalData(data.Get(), custom, Text("mine")), S_OK);
    ASSERT_EQ(glimmora::SetGlobalData(data.Get(), CF_TEXT, Text("second")), S_OK);

    FORMATETC f { CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    EXPECT_EQ(data->QueryGetData(&f), S_OK);
    f.cfFormat = CF_HDROP;
    EXPECT_EQ(data->QueryGetData(&f), DV_E_FORMATETC);
    EXPECT_EQ(glimmora::GetGlobalDataCopy(data.Get(), CF_HDROP), nullptr);

    HGLOBAL a = glimmora::GetGlobalDataCopy(data.Get(), CF_TEXT);
    HGLOBAL b = glimmora::GetGlobalDataCopy(data.Get(), CF_TEXT);
    EXPECT_NE(a, b);
    EXPECT_EQ(TextOf(a), "second");
    EXPECT_EQ(TextOf(b), "second");
    GlobalFree(a);
    GlobalFree(b);
    HGLOBAL c = glimmora::GetGlobalDataCopy(data.Get(), custom);
    EXPECT_EQ(TextOf(c), "mine");
    GlobalFree(c);

    // Media other than global memory are refused.
    f.cfFormat = CF_TEXT;
    f.tymed = 0x8; // a stream
    STGMEDIUM medium {};
    EXPECT_EQ(data->GetData(&f, &medium), DV_E_TYMED);
    EXPECT_EQ(medium.hGlobal, nullptr);
}

} // namespace
