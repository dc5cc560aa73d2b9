// tests/core/corva_doc_test.cpp
//
// The base document without windows: shared-document reference counting, the view-hint
// protocol (notify all but the sender, queries, view by kind), and the window layout's
// registry form with its defaults.
#include "core/corva_doc.h"
#include "core/settings.h"
#include "platform/ole/com_ptr.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A view that records the hints it gets and answers kHintQueryPane and kHintQueryViewStyle.
class CHintView : public CView {
public:
    CHintView(DWORD kind, DWORD info)
        : m_kind(kind)
        , m_info(info)
    {
    }
    void OnUpdate(CView*, LPARAM lHint, CObject*) override
    {
        // The hint arrives as a pointer in lHint, so a sender must pass a ViewHint that lives
        // through the call. Its param carries the argument in and the answer out.
        auto* hint = reinterpret_cast<ViewHint*>(lHint);
        // Queries are logged like notices, so a test that compares the whole log has to clear it
        // after asking.
        m_codes.push_back(hint->code);
        if (hint->code == kHintQueryPane)
            hint->param = m_kind;
        else if (hint->code == kHintQueryViewStyle)
            hint->param = m_info;
        else if (hint->code == kHintFrameChrome)
            hint->param += 1; // a query may write its answer
    }
    DWORD m_kind, m_info;
    std::vector<DWORD> m_codes;
};

// A document that reports its deletion.
class CCountedDoc : public CCorvaDoc {
public:
    explicit CCountedDoc(bool* deleted)
        : m_deleted(deleted)
    {
    }
    // Writes through a pointer to the test's local, which is therefore declared before the holder
    // and outlives the document.
    ~CCountedDoc() override { *m_deleted = true; }
    bool* m_deleted;
};

} // namespace

TEST(CorvaDoc, ReferenceCountDeletesAtZero)
{
    bool deleted = false;
    // Adopt takes over the count the creator already has instead of adding one, so the count stays
    // 1.
    auto doc = ComPtr<CCountedDoc>::Adopt(new CCountedDoc(&deleted));
    EXPECT_EQ(doc->GetRefCount(), 1);
    // The counts themselves are checked: one more and back by hand, the creator's through
    // the holder.
    EXPECT_EQ(doc->AddRef(), 2);
    EXPECT_EQ(doc->Release(), 1);
    EXPECT_FALSE(deleted);
    // Reset gives back the last count and returns what is left. From here on only the local flag
    // may be looked at, as the document is gone.
    EXPECT_EQ(doc.Reset(), 0);
    EXPECT_TRUE(deleted);
}

TEST(CorvaDoc, ClosingASharedDocumentReleasesItOnce)
{
    bool deleted = false;
    auto doc = ComPtr<CCountedDoc>::Adopt(new CCountedDoc(&deleted));
    doc->m_bAutoDelete = FALSE; // shared: held by a window and by another user
    doc->AddRef(); // the window's, which closing gives back
    CHintView view(1, 0);
    doc->AddView(&view);
    // The count goes from 2 to 1 here: closing tells the views, then gives back one count. With
    // m_bAutoDelete still set, the framework's close would delete the document under its other
    // user.
    doc->OnCloseDocument();
    // Comparing with a one-element list also shows that closing sends the view nothing else.
    EXPECT_EQ(view.m_codes, std::vector<DWORD> { kHintClosing });
    EXPECT_FALSE(deleted);
    EXPECT_EQ(doc->GetRefCount(), 1);
    doc.Reset();
    EXPECT_TRUE(deleted);
}

TEST(CorvaDoc, HintsAndQueries)
{
    const auto doc = ComPtr<CCorvaDoc>::Adopt(new CCorvaDoc);
    // b and c share kind 8 but differ in info, so the search by kind below can show which of the
    // two it picked.
    CHintView a(7, 70), b(8, 80), c(8, 81);
    doc->AddView(&a);
    doc->AddView(&b);
    doc->AddView(&c);

    doc->Notify(&b, kHintReloadFinished, 0);
    EXPECT_EQ(a.m_codes, std::vector<DWORD> { kHintReloadFinished });
    EXPECT_TRUE(b.m_codes.empty()); // the sender
    EXPECT_EQ(c.m_codes, std::vector<DWORD> { kHintReloadFinished });

    EXPECT_EQ(doc->QueryView(&a, kHintQueryPane, 0), 7u);
    // Without a target view the answer is -1 and not the param passed in, as the 5 in the next
    // line shows.
    EXPECT_EQ(doc->QueryView(nullptr, kHintQueryPane, 0), static_cast<DWORD_PTR>(-1));
    EXPECT_EQ(doc->QueryView(nullptr, 99, 5), static_cast<DWORD_PTR>(-1));
    // The 4 goes out in the hint, OnUpdate adds 1 to it, and the query returns the changed param,
    // 5.
    EXPECT_EQ(doc->QueryView(&a, kHintFrameChrome, 4), 5u);

    DWORD_PTR info = 0;
    // The view added first wins. The 80 is b's m_info, which it gives out only in answer to
    // kHintQueryViewStyle.
    EXPECT_EQ(doc->FindViewByKind(8, &info), &b);
    EXPECT_EQ(info, 80u);
    EXPECT_EQ(doc->FindViewByKind(9), nullptr);

    // Drops the codes left by the reload notice and the queries above, so that only the next
    // call's hint is compared.
    a.m_codes.clear();
    doc->SendHintToEachView(3);
    EXPECT_EQ(a.m_codes, std::vector<DWORD> { kHintFrameChrome });

    doc->RemoveView(&a);
    doc->RemoveView(&b);
    // Must come before the last view goes: the framework closes an auto-delete document once its
    // view list is empty, while the holder here still has its count.
    doc->m_bAutoDelete = FALSE;
    doc->RemoveView(&c);
}

TEST(CorvaDoc, WindowPosTable)
{
    struct Case {
        const char* text;
        UINT flags, show;
        LONG minX, minY, left, top, right, bottom;
    };
    const LONG D = CW_USEDEFAULT;
    // The text holds ten numbers: flags, show command, minimum x and y, two that are not checked
    // here, then left, top, right, bottom. Flags and minimum are kept from a shorter text, but the
    // show command and the rectangle need all ten: "1:2:3" gives flags 1 and minX 3, yet show 8
    // and not 2. An eleventh number is ignored.
    const Case cases[] = {
        { "1:2:3", 1, 8, 3, 0, D, D, D, D },
        { "0:3:1:2:3:4:10:20:300:400", 0, 3, 1, 2, 10, 20, 300, 400 },
        { "", 0, 8, 0, 0, D, D, D, D },
        { "garbage", 0, 8, 0, 0, D, D, D, D },
        { "2:1:0:0:0:0:5:6:7", 2, 8, 0, 0, D, D, D, D },
        { "0:3:1:2:3:4:10:20:300:400:99", 0, 3, 1, 2, 10, 20, 300, 400 },
    };
    for (const Case& c : cases) {
        WriteSettingString("Album", "WindowPos", c.text);
        // A new document for each case, so a field the text leaves out cannot keep the previous
        // case's value.
        CCorvaDoc doc;
        doc.LoadWindowLayout("Album");
        const WindowPlacementRecord& wp = doc.m_layout.placement;
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wp.flags, c.flags);
        EXPECT_EQ(wp.showCmd, c.show);
        EXPECT_EQ(wp.minX, c.minX);
        EXPECT_EQ(wp.minY, c.minY);
        EXPECT_EQ(wp.normal[0], c.left);
        EXPECT_EQ(wp.normal[1], c.top);
        EXPECT_EQ(wp.normal[2], c.right);
        EXPECT_EQ(wp.normal[3], c.bottom);
    }
}

TEST(CorvaDoc, LayoutDefaultsAndRoundTrip)
{
    CCorvaDoc fresh;
    // Has to run before the save below, because the defaults show only while nothing is stored for
    // "Mosaic".
    fresh.LoadWindowLayout("Mosaic");
    const CWindowLayout& d = fresh.m_layout;
    EXPECT_EQ(d.layoutWin, 0u);
    EXPECT_EQ(static_cast<DWORD>(d.splitter[0]), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<DWORD>(d.splitter[5]), 0xFFFFFFFFu);
    EXPECT_EQ(d.alwaysOnTop, 0u);
    EXPECT_EQ(d.syncSelection, 1u);
    EXPECT_EQ(d.panes[3].showThumbName, 1u);
    EXPECT_EQ(d.panes[0].showThumbNumber, 0u);
    EXPECT_EQ(d.panes[2].thumbStyle, 5u);
    EXPECT_EQ(d.panes[1].drawGrid, 0u);
    EXPECT_EQ(d.panes[0].showStates, 1u);
    EXPECT_TRUE(d.dockState.IsEmpty());

    CCorvaDoc doc;
    // The values set here differ from the defaults checked above, for instance thumbStyle 2
    // against 5, so a load that fell back to defaults would be noticed.
    CWindowLayout& l = doc.m_layout;
    l.placement.flags = 2;
    l.placement.showCmd = 3;
    l.placement.normal[0] = 1;
    l.placement.normal[1] = 2;
    l.placement.normal[2] = 3;
    l.placement.normal[3] = 4;
    l.layoutWin = 9;
    l.splitter[2] = 120;
    l.layoutMosaic = 4;
    l.alwaysOnTop = 1;
    l.syncSelection = 0;
    l.panes[1].showThumbName = 0;
    l.panes[3].viewStyle = 6;
    l.panes[0].thumbStyle = 2;
    l.panes[3].drawGrid = 1;
    l.dockState.Add(0xAB);
    l.dockState.Add(0xCD);
    doc.SaveWindowLayout("Mosaic");

    EXPECT_EQ(ReadSettingString("Mosaic", "WindowPos", ""), CString("2:3:0:0:0:0:1:2:3:4"));
    EXPECT_EQ(ReadSettingDword("Mosaic", "LayoutMosaic", 0), 4u);
    // Value names count panes from 1, so panes[3] is stored as "ViewStyle4".
    EXPECT_EQ(ReadSettingDword("Mosaic", "ViewStyle4", 0), 6u);
    BYTE* dock = nullptr;
    // The dock state lies in a section of its own, under the layout's name. The reader allocates
    // the buffer and the caller frees it with delete[].
    EXPECT_EQ(ReadSettingBinary("Docks", "Mosaic", &dock), 2u);
    delete[] dock;

    CCorvaDoc back;
    back.m_layout.layoutMosaic = 77; // read by each kind's own loader, not here
    back.LoadWindowLayout("Mosaic");
    const CWindowLayout& r = back.m_layout;
    EXPECT_EQ(r.placement.flags, 2u);
    EXPECT_EQ(r.placement.showCmd, 3u);
    EXPECT_EQ(r.placement.normal[2], 3);
    EXPECT_EQ(r.layoutWin, 9u);
    EXPECT_EQ(static_cast<DWORD>(r.splitter[2]), 120u);
    EXPECT_EQ(r.layoutMosaic, 77u);
    EXPECT_EQ(r.alwaysOnTop, 1u);
    EXPECT_EQ(r.syncSelection, 0u);
    EXPECT_EQ(r.panes[1].showThumbName, 0u);
    // The 6 was saved but is not read back here: like layoutMosaic, the view style is left as it
    // was by this load.
    EXPECT_EQ(r.panes[3].viewStyle, 0u);
    EXPECT_EQ(r.panes[0].thumbStyle, 2u);
    EXPECT_EQ(r.panes[3].drawGrid, 1u);
    ASSERT_EQ(r.dockState.GetSize(), 2);
    EXPECT_EQ(r.dockState[1], 0xCD);
    EXPECT_EQ(back.GetViewStyle(0), 0u);
    EXPECT_EQ(back.GetViewStyle(5), 0u);
}

TEST(CorvaDoc, ViewStyleByPaneBit)
{
    CCorvaDoc doc;
    // Styles 10 to 13 are distinct and not zero, so a 0 below can only mean that no pane was
    // named.
    for (DWORD i = 0; i < 4; ++i)
        doc.m_layout.panes[i].viewStyle = 10 + i;
    // Set to a value of its own to show that none of the pane bits tried reaches the docked pane.
    doc.m_layout.dockedPane.viewStyle = 20;
    // Pane bits 1, 2, 4, 8 name panes 1 to 4; any other value (a pane number, a mix of bits)
    // names no pane.
    const struct {
        DWORD paneBit;
        DWORD style;
    } cases[] = { { 1, 10 }, { 2, 11 }, { 4, 12 }, { 8, 13 }, { 0, 0 }, { 3, 0 }, { 5, 0 },
        { 16, 0 }, { 0xFFFFFFFF, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(doc.GetViewStyle(c.paneBit), c.style) << c.paneBit;
}
