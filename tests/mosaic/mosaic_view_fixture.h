// tests/mosaic/mosaic_view_fixture.h
//
// A folder mosaic document of numbered items shown by a thumbnail grid in a frame, with a
// second view that records the hints the grid sends, and the message pumping and clicks the
// view tests share.
#pragma once

#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_view.h"

#include "platform/afx/frame_wnd.h"
#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/build_folders.h"
#include "tests/support/picture_compare.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace mosaic_test {

namespace automation = glimmora::automation;

using glimmora::test::PumpUntil;

// Serves the test thread's queue for ms, whatever comes.
inline void Pump(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

// Whether input posted to the test thread (keys, characters, the mouse) still waits in its
// queue. A message taken from the queue has been handled by the time this looks again.
inline bool InputWaiting()
{
    const std::pair<UINT, UINT> ranges[]
        = { { WM_KEYFIRST, WM_KEYLAST }, { WM_MOUSEFIRST, WM_MOUSELAST } };
    for (const auto& [first, last] : ranges) {
        MSG m;
        if (PeekMessage(&m, nullptr, first, last, PM_NOREMOVE) && m.message != WM_QUIT)
            return true;
    }
    return false;
}

// Serves the test thread's queue until the input posted to it has been handled, and what
// that input posted in turn has run; on a busy machine a fixed time may pass before the pump
// takes the first of it.
inline bool HandleInput(const std::function<bool()>& alsoDone = [] { return true; })
{
    const bool held = PumpUntil([&] { return !InputWaiting() && alsoDone(); });
    glimmora::test::DispatchQueued();
    return held;
}

// The window, saved as the screen shows it, looks as the expectation kept as
// tests/data/<name>: at most 1% of its pixels differ. GLIMMORA_KEEP_EXPECTED=<folder> first
// saves the picture there under that name: how an expectation is made again, once a person
// has looked at it.
inline void ExpectLooksAsKept(HWND window, const std::string& name)
{
    const std::string shot = glimmora::test::HomePath(name);
    ASSERT_TRUE(automation::SaveWindowPng(window, shot));
    auto picture = glimmora::display::LoadPng(shot);
    ASSERT_NE(picture, nullptr);
    if (const char* keep = std::getenv("GLIMMORA_KEEP_EXPECTED"))
        picture->SavePng(std::string(keep) + "/" + name);
    auto expected = glimmora::display::LoadPng(glimmora::test::TestDataFolder() + "/" + name);
    ASSERT_NE(expected, nullptr) << "tests/data/" << name << " is missing";
    ASSERT_EQ(picture->Width(), expected->Width()) << name;
    ASSERT_EQ(picture->Height(), expected->Height()) << name;
    EXPECT_LT(glimmora::test::DifferentShare(*picture, *expected), 0.01) << name;
}

// A solid thumbnail of the given colour, w x h pixels.
// Whether the worker gave the item its thumbnail yet (read under the item's lock).
inline bool HasPicture(CImageItem* item)
{
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    return item->GetThumbnailBitmap() != nullptr;
}

inline KitBitmap* SolidBitmap(LONG w, LONG h, COLORREF color)
{
    auto* bitmap = new KitBitmap {};
    if (KitCreateBitmap(
            bitmap, KIT_MEMORY_CONVENTIONAL, w, h, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS) {
        delete bitmap;
        return nullptr;
    }
    KitFillBitmap(bitmap, color);
    return bitmap;
}

// The colours of the numbered items' pictures.
inline constexpr COLORREF kItemColours[] = { RGB(200, 40, 40), RGB(40, 160, 60), RGB(40, 80, 200),
    RGB(230, 190, 40), RGB(150, 60, 170), RGB(40, 170, 170), RGB(240, 130, 40), RGB(120, 120, 120),
    RGB(90, 50, 20), RGB(250, 160, 190), RGB(20, 20, 90), RGB(160, 200, 90) };

// A view beside the grid that records the hints the grid sends its document's other views.
class CHintLog : public CView {
public:
    void OnUpdate(CView*, LPARAM lHint, CObject*) override
    {
        const auto* hint = reinterpret_cast<const ViewHint*>(lHint);
        if (!hint)
            return;
        codes.push_back(hint->code);
        if (onHint)
            onHint(hint->code);
        if (hint->code == kHintSelectionReport) {
            const auto* report = reinterpret_cast<const SelectionReport*>(hint->param);
            lastSelection.clear();
            for (INT_PTR i = 0; i < report->items.GetSize(); ++i)
                lastSelection.push_back(static_cast<CImageItem*>(report->items[i]));
            lastFocus = report->focused;
        }
    }
    int Count(DWORD code) const
    {
        int n = 0;
        for (DWORD c : codes)
            n += c == code;
        return n;
    }
    std::vector<DWORD> codes;
    std::function<void(DWORD code)> onHint; // called as each hint arrives
    std::vector<CImageItem*> lastSelection;
    CImageItem* lastFocus = nullptr;
};

class MosaicViewTest : public ::testing::Test {
protected:
    void TearDown() override { Close(); }

    // A folder mosaic with count items named "picture NN.jpg", each in custom-order position
    // count - index (so the custom order reverses the names).
    // The decoding workers of the view's thumbnail worker (0: one per processor) and the log
    // of what it did, taken by the next OpenView before the first fill.
    int decodeWorkers = 0;
    CMosaicBaseView::WorkLog* workLog = nullptr;

    void MakeDocument(int count)
    {
        doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
        doc->GetSettings().sizeCX = 80;
        doc->GetSettings().sizeCY = 80;
        for (int i = 0; i < count; ++i) {
            const auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
            char name[64];
            std::snprintf(name, sizeof name, "picture %03d.jpg", i);
            item->m_path = name;
            item->m_orderPosition = static_cast<DWORD>(count - i);
            doc->MapItem(item.Get());
        }
    }

    // Each numbered item's picture made already, in its own colour: landscape, portrait or
    // square by its number; item 6 bookmarked.
    void GiveThumbnails()
    {
        CPtrArray items;
        doc->GetAllItems(items);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            // GetAllItems's reference
            const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
            const int n = atoi(item->m_path.GetString() + 8);
            const LONG w = n % 3 == 1 ? 60 : 80, h = n % 3 == 0 ? 60 : 80;
            item->SetThumbnailBitmap(SolidBitmap(w, h, kItemColours[n % 12]));
            item->m_bookmark = n == 6;
        }
    }

    // The grid in a frame of the given size, filled as after the document loaded.
    void OpenView(int cx, int cy, CRuntimeClass* viewClass = RUNTIME_CLASS(CMosaic))
    {
        frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = viewClass;
        context.m_pCurrentDoc = doc.Get();
        const RECT at { 0, 0, cx, cy };
        ASSERT_TRUE(frame->Create(nullptr, "Mosaic", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at, nullptr,
            nullptr, 0, &context));
        CWnd* pane = CWnd::FromHandlePermanent(GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST));
        list = dynamic_cast<CMosaicBaseView*>(pane);
        view = dynamic_cast<CMosaic*>(pane);
        ASSERT_NE(list, nullptr);
        frame->SetActiveView(list);
        list->SetThumbnailWorkers(decodeWorkers);
        list->SetWorkLog(workLog);
        log = new CHintLog;
        doc->AddView(log);
        // As a frame's pane layout does it: the pane bit, the initial update, the first fill.
        doc->Notify(nullptr, kHintSetPane, 1);
        list->OnInitialUpdate();
        doc->Notify(nullptr, kHintReloadFinished, 0);
        Pump(20);
    }

    void Close()
    {
        if (list)
            doc->Notify(nullptr, kHintStopViewWork, 0);
        if (frame)
            frame->DestroyWindow();
        frame = nullptr;
        view = nullptr;
        list = nullptr;
        if (log) {
            doc->RemoveView(log);
            delete log;
            log = nullptr;
        }
        doc.Reset();
        Pump(10);
    }

    // The part of the client area the cells take (without the list's scroll bars).
    void ListArea(RECT* area)
    {
        ASSERT_TRUE(list->SendMessage(LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(area)));
    }

    POINT CentreOf(int index)
    {
        RECT r {};
        EXPECT_TRUE(list->GetItemRect(index, &r));
        return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }

    void ClickWith(int index, WPARAM keys)
    {
        const POINT p = CentreOf(index);
        PostMessage(list->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(p.x, p.y));
        PostMessage(list->m_hWnd, WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
        ASSERT_TRUE(HandleInput());
    }

    std::vector<int> Selected()
    {
        std::vector<int> out(static_cast<size_t>(list->GetItemCount()));
        out.resize(
            static_cast<size_t>(list->GetSelectedItems(static_cast<int>(out.size()), out.data())));
        return out;
    }

    CString NameAt(int index)
    {
        CImageItem* item = list->GetItemData(index);
        return item ? item->m_path : CString();
    }

    ComPtr<CMosaicDoc> doc;
    CFrameWnd* frame = nullptr;
    CMosaic* view = nullptr; // the grid, when the view is one
    CMosaicBaseView* list = nullptr; // the view of whatever kind
    CHintLog* log = nullptr;
};

} // namespace mosaic_test
