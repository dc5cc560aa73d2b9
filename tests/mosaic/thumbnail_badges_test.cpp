// tests/mosaic/thumbnail_badges_test.cpp
//
// The small pictures a grid cell carries for its item's state, seen in the painted window:
// each state's badge stands at its place in the cell's box, and a cell without the state has
// none there; a cut item's picture is half covered by the background.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "platform/display/surface.h"
#include "platform/win32/user/automation.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace mosaic_test;

namespace {

// An album as far as the cells care: its picture item gets the cover badge.
bool ThumbnailBadgesNear(std::uint32_t pixel, COLORREF colour)
{
    const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
              b = static_cast<int>(pixel & 0xFF);
    return std::abs(r - GetRValue(colour)) < 30 && std::abs(g - GetGValue(colour)) < 30
        && std::abs(b - GetBValue(colour)) < 30;
}

class CAlbumLikeDoc : public CMosaicDoc {
public:
    BOOL IsAlbum() override { return TRUE; }
};

class ThumbnailBadgesTest : public MosaicViewTest {
protected:
    // The view's painted picture.
    std::shared_ptr<glimmora::display::Surface> Shot()
    {
        InvalidateRect(list->m_hWnd, nullptr, TRUE);
        UpdateWindow(list->m_hWnd);
        const std::string path = glimmora::test::HomePath("badges.png");
        if (!automation::SaveWindowPng(list->m_hWnd, path))
            return nullptr;
        return glimmora::display::LoadPng(path);
    }
    // Pixels near colour in r (client coordinates of the view).
    int Count(const glimmora::display::Surface& shot, RECT r, COLORREF colour)
    {
        POINT origin {};
        ClientToScreen(list->m_hWnd, &origin);
        RECT window {};
        GetWindowRect(list->m_hWnd, &window);
        OffsetRect(&r, origin.x - window.left, origin.y - window.top);
        int n = 0;
        for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, shot.Height()); ++y)
            for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, shot.Width()); ++x)
                n += ThumbnailBadgesNear(shot.Pixel(x, y), colour);
        return n;
    }
};

TEST_F(ThumbnailBadgesTest, EachStateDrawsItsBadgeAtItsPlace)
{
    doc = ComPtr<CMosaicDoc>::Adopt(new CAlbumLikeDoc);
    doc->GetSettings().sizeCX = 80;
    doc->GetSettings().sizeCY = 80;
    constexpr int kItems = 8;
    std::vector<CImageItem*> items;
    for (int i = 0; i < kItems; ++i) {
        const auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        char name[64];
        std::snprintf(name, sizeof name, "/photos/picture %03d.jpg", i);
        item->m_path = name;
        item->m_id = static_cast<DWORD>(100 + i);
        item->m_orderPosition = static_cast<DWORD>(i + 1);
        doc->MapItem(item.Get());
        items.push_back(item.Get()); // the document's from here on
    }
    // Thumbnails 80 x 60 in the items' colours, item 0 plain.
    for (int i = 0; i < kItems; ++i)
        items[static_cast<size_t>(i)]->SetThumbnailBitmap(SolidBitmap(80, 60, kItemColours[i]));
    items[1]->m_adjust.m_nBrightness = 20;
    items[2]->m_fields.sound = "/photos/picture 002.wav";
    items[3]->m_fileInfo.filled = 1;
    items[3]->m_fileInfo.format = 10;
    items[3]->m_fileInfo.pageCount = 3;
    items[4]->m_fileInfo.filled = 1;
    items[4]->m_fileInfo.format = 0; // no picture format knows the file
    items[5]->m_cutMark = 1;
    doc->GetSettings().pictureItem = items[6]->m_id;
    OpenView(900, 500);
    ASSERT_NE(view, nullptr);
    auto shot = Shot();
    ASSERT_NE(shot, nullptr);

    const int inset = view->m_nStateInset;
    struct Badge {
        const char* what;
        int item;
        COLORREF colour;
        std::function<RECT(const RECT& box)> place;
        int least; // pixels of the colour the badge shows at least
    };
    const Badge kBadges[] = {
        { "adjusted", 1, CThumbnailView::kAdjustedDark,
            [&](const RECT& b) {
                return RECT { b.right - inset - 21, b.top + inset + 2, b.right - inset - 11,
                    b.top + inset + 12 };
            },
            20 },
        { "sound", 2, CThumbnailView::kSoundBlue,
            [&](const RECT& b) {
                return RECT { b.right - inset - 31, b.top + inset + 2, b.right - inset - 21,
                    b.top + inset + 12 };
            },
            12 },
        { "pages", 3, CThumbnailView::kPagesYellow,
            [&](const RECT& b) {
                const LONG y = b.bottom - view->m_cyText;
                return RECT { b.right - inset - 12, y, b.right - inset + 1, y + 13 };
            },
            20 },
        { "not an image", 4, CThumbnailView::kNotImageSheet,
            [&](const RECT& b) {
                return RECT { b.left, b.top, b.right, b.bottom };
            },
            60 },
        { "cover", 6, CThumbnailView::kCoverSky,
            [&](const RECT& b) {
                return RECT { b.right - inset - 42, b.top + inset + 2, b.right - inset - 32,
                    b.top + inset + 12 };
            },
            20 },
    };
    const RECT plainBox = view->GetItemBox(view->FindItemIndex(items[0]));
    for (const Badge& badge : kBadges) {
        SCOPED_TRACE(badge.what);
        const int row = view->FindItemIndex(items[static_cast<size_t>(badge.item)]);
        ASSERT_GE(row, 0);
        const RECT box = view->GetItemBox(row);
        EXPECT_GE(Count(*shot, badge.place(box), badge.colour), badge.least);
        // The plain item has nothing of it at the same place.
        EXPECT_EQ(Count(*shot, badge.place(plainBox), badge.colour), 0);
    }

    // The cut item: its picture half its own colour, half the background.
    const RECT cutBox = view->GetItemBox(view->FindItemIndex(items[5]));
    // The middle of the picture (80 x 60 in a square box, under the number).
    const RECT plainPicture { plainBox.left + 20, plainBox.top + 40, plainBox.right - 20,
        plainBox.bottom - 35 };
    const RECT cutPicture { cutBox.left + 20, cutBox.top + 40, cutBox.right - 20,
        cutBox.bottom - 35 };
    const int area = (cutPicture.right - cutPicture.left) * (cutPicture.bottom - cutPicture.top);
    const int own = Count(*shot, cutPicture, kItemColours[5]);
    const int background = Count(*shot, cutPicture, view->m_clrBk);
    EXPECT_GT(own, area / 3);
    EXPECT_GT(background, area / 3);
    EXPECT_LT(Count(*shot, plainPicture, view->m_clrBk), area / 10) << "the plain one is whole";

    // Cleared, the cut mark goes.
    view->ClearCutMarks();
    shot = Shot();
    ASSERT_NE(shot, nullptr);
    EXPECT_LT(Count(*shot, cutPicture, view->m_clrBk), area / 10);
}

} // namespace
