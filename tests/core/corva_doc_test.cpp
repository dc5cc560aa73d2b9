// tests/core/corva_doc_test.cpp
//
// The base document without windows: shared-document reference counting, the view-hint
// protocol (notify all but the sender, queries, view by kind), and the window layout's
// registry form with its defaults.
#include "core/corva_doc.h"
#include "core/settings.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A view that records the hints it gets and answers queries 13 and 14.
class CHintView : public CView {
public:
    CHintView(DWORD kind, DWORD info)
        : m_kind(kind)
        , m_info(info)
    {
    }
    void OnUpdate(CView*, LPARAM lHint, CObject*) override
    {
        auto* hint = reinterpret_cast<ViewHint*>(lHint);
        m_codes.push_back(hint->code);
        if (hint->code == kHintQueryViewKind)
            hint->param = m_kind;
        else if (hint->code == kHintQueryViewInfo)
            hint->param = m_info;
        else if (hint->code == kHintEachView)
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
    ~CCountedDoc() override { *m_deleted = true; }
    bool* m_deleted;
};

} // namespace

TEST(CorvaDoc, ReferenceCountDeletesAtZero)
{
    bool deleted = false;
    auto* doc = new CCountedDoc(&deleted);
    EXPECT_EQ(doc->GetRefCount(), 1);
    EXPECT_EQ(doc->AddRef(), 2);
    EXPECT_EQ(doc->Release(), 1);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(doc->Release(), 0);
    EXPECT_TRUE(deleted);
}

TEST(CorvaDoc, ClosingASharedDocumentReleasesItOnce)
{
    bool deleted = false;
    auto* doc = new CCountedDoc(&deleted);
    doc->m_bAutoDelete = FALSE; // shared: held by a window and by another user
    doc->AddRef();
    CHintView view(1, 0);
    doc->AddView(&view);
    doc->OnCloseDocument();
    EXPECT_EQ(view.m_codes, std::vector<DWORD> { kHintClosing });
    EXPECT_FALSE(deleted);
    EXPECT_EQ(doc->GetRefCount(), 1);
    doc->Release();
    EXPECT_TRUE(deleted);
}

TEST(CorvaDoc, HintsAndQueries)
{
    CCorvaDoc* doc = new CCorvaDoc;
    CHintView a(7, 70), b(8, 80), c(8, 81);
    doc->AddView(&a);
    doc->AddView(&b);
    doc->AddView(&c);

    doc->Notify(&b, kHintOpened, 0);
    EXPECT_EQ(a.m_codes, std::vector<DWORD> { kHintOpened });
    EXPECT_TRUE(b.m_codes.empty()); // the sender
    EXPECT_EQ(c.m_codes, std::vector<DWORD> { kHintOpened });

    EXPECT_EQ(doc->QueryView(&a, kHintQueryViewKind, 0), 7u);
    EXPECT_EQ(doc->QueryView(nullptr, kHintQueryViewKind, 0), static_cast<DWORD_PTR>(-1));
    EXPECT_EQ(doc->QueryView(nullptr, 99, 5), static_cast<DWORD_PTR>(-1));
    EXPECT_EQ(doc->QueryView(&a, kHintEachView, 4), 5u);

    DWORD_PTR info = 0;
    EXPECT_EQ(doc->FindViewByKind(8, &info), &b);
    EXPECT_EQ(info, 80u);
    EXPECT_EQ(doc->FindViewByKind(9), nullptr);

    a.m_codes.clear();
    doc->SendHintToEachView(3);
    EXPECT_EQ(a.m_codes, std::vector<DWORD> { kHintEachView });

    doc->RemoveView(&a);
    doc->RemoveView(&b);
    doc->m_bAutoDelete = FALSE;
    doc->RemoveView(&c);
    doc->Release();
}

TEST(CorvaDoc, WindowPosTable)
{
    struct Case {
        const char* text;
        UINT flags, show;
        LONG minX, minY, left, top, right, bottom;
    };
    const LONG D = CW_USEDEFAULT;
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
        CCorvaDoc doc;
        doc.LoadWindowLayout("Album");
        const WINDOWPLACEMENT& wp = doc.m_layout.m_placement;
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wp.flags, c.flags);
        EXPECT_EQ(wp.showCmd, c.show);
        EXPECT_EQ(wp.ptMinPosition.x, c.minX);
        EXPECT_EQ(wp.ptMinPosition.y, c.minY);
        EXPECT_EQ(wp.rcNormalPosition.left, c.left);
        EXPECT_EQ(wp.rcNormalPosition.top, c.top);
        EXPECT_EQ(wp.rcNormalPosition.right, c.right);
        EXPECT_EQ(wp.rcNormalPosition.bottom, c.bottom);
    }
}

TEST(CorvaDoc, LayoutDefaultsAndRoundTrip)
{
    CCorvaDoc fresh;
    fresh.LoadWindowLayout("Mosaic");
    const CWindowLayout& d = fresh.m_layout;
    EXPECT_EQ(d.m_layoutWin, 0u);
    EXPECT_EQ(d.m_splitters[0], 0xFFFFFFFFu);
    EXPECT_EQ(d.m_splitters[5], 0xFFFFFFFFu);
    EXPECT_EQ(d.m_alwaysOnTop, 0u);
    EXPECT_EQ(d.m_syncSelection, 1u);
    EXPECT_EQ(d.m_showThumbName[3], 1u);
    EXPECT_EQ(d.m_showThumbNumber[0], 0u);
    EXPECT_EQ(d.m_thumbStyle[2], 5u);
    EXPECT_EQ(d.m_drawGrid[1], 0u);
    EXPECT_EQ(d.m_showStates[0], 1u);
    EXPECT_TRUE(d.m_dockState.IsEmpty());

    CCorvaDoc doc;
    CWindowLayout& l = doc.m_layout;
    l.m_placement.flags = 2;
    l.m_placement.showCmd = 3;
    l.m_placement.rcNormalPosition = { 1, 2, 3, 4 };
    l.m_layoutWin = 9;
    l.m_splitters[2] = 120;
    l.m_layoutMosaic = 4;
    l.m_alwaysOnTop = 1;
    l.m_syncSelection = 0;
    l.m_showThumbName[1] = 0;
    l.m_viewStyle[3] = 6;
    l.m_thumbStyle[0] = 2;
    l.m_drawGrid[3] = 1;
    l.m_dockState.Add(0xAB);
    l.m_dockState.Add(0xCD);
    doc.SaveWindowLayout("Mosaic");

    EXPECT_EQ(ReadSettingString("Mosaic", "WindowPos", ""), CString("2:3:0:0:0:0:1:2:3:4"));
    EXPECT_EQ(ReadSettingDword("Mosaic", "LayoutMosaic", 0), 4u);
    EXPECT_EQ(ReadSettingDword("Mosaic", "ViewStyle4", 0), 6u);
    BYTE* dock = nullptr;
    EXPECT_EQ(ReadSettingBinary("Docks", "Mosaic", &dock), 2u);
    delete[] dock;

    CCorvaDoc back;
    back.m_layout.m_layoutMosaic = 77; // read by each kind's own loader, not here
    back.LoadWindowLayout("Mosaic");
    const CWindowLayout& r = back.m_layout;
    EXPECT_EQ(r.m_placement.flags, 2u);
    EXPECT_EQ(r.m_placement.showCmd, 3u);
    EXPECT_EQ(r.m_placement.rcNormalPosition.right, 3);
    EXPECT_EQ(r.m_layoutWin, 9u);
    EXPECT_EQ(r.m_splitters[2], 120u);
    EXPECT_EQ(r.m_layoutMosaic, 77u);
    EXPECT_EQ(r.m_alwaysOnTop, 1u);
    EXPECT_EQ(r.m_syncSelection, 0u);
    EXPECT_EQ(r.m_showThumbName[1], 0u);
    EXPECT_EQ(r.m_viewStyle[3], 0u);
    EXPECT_EQ(r.m_thumbStyle[0], 2u);
    EXPECT_EQ(r.m_drawGrid[3], 1u);
    ASSERT_EQ(r.m_dockState.GetSize(), 2);
    EXPECT_EQ(r.m_dockState[1], 0xCD);
    EXPECT_EQ(back.GetViewStyle(0), 0u);
    EXPECT_EQ(back.GetViewStyle(5), 0u);
}
