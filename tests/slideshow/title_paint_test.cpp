// tests/slideshow/title_paint_test.cpp
//
// The slide title: its choices deal every checked variant once a round and give the plain
// style when none is checked, and pick the picture behind the letters; its text comes from
// the block or a field; and its painting writes the text in the text colour, or fills the
// letters with the gradient chosen.
#include "slideshow/model/title_paint.h"

#include "core/color_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Cycles through 0..32767 in steps that reach every index of a small deck.
RandomSource Stepping()
{
    // The counter sits behind a shared_ptr, so copies of the returned function carry on one
    // sequence instead of starting again. 9001 is odd and 32768 is a power of two, so the steps
    // pass through all 32768 values before one repeats: 9001, 18002, 27003, then 36004 - 32768 =
    // 3236.
    auto next = std::make_shared<int>(0);
    return [next] { return (*next = (*next + 9001) % 32768); };
}

// A 32-bit white surface of w x h with its DC.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    DWORD* bits = nullptr;
    LONG w, h;
    Canvas(LONG width, LONG height)
        : w(width)
        , h(height)
    {
        BITMAPINFO info {};
        // The negative height makes the rows run from the top down. At 32 bits a pixel the rows
        // have no padding, so the surface is one run of w * h DWORDs, which the fill and Painted
        // rely on.
        info.bmiHeader = { sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
        void* pixels = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        // The DC's first bitmap is kept because a bitmap has to be selected out of its DC before
        // it can be deleted.
        old = SelectObject(dc, bitmap);
        bits = static_cast<DWORD*>(pixels);
        std::fill(bits, bits + w * h, 0x00FFFFFFu);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Pixels (0x00RRGGBB) that are not the white it started with.
    std::vector<DWORD> Painted() const
    {
        std::vector<DWORD> out;
        // The top byte is masked off on both sides, as GDI drawing may change it without changing
        // the colour. The order here is the reverse of a COLORREF: text drawn with RGB(255, 0, 0),
        // which is 0x000000FF, is found as 0x00FF0000.
        for (LONG i = 0; i < w * h; ++i)
            if ((bits[i] & 0x00FFFFFF) != 0x00FFFFFF)
                out.push_back(bits[i] & 0x00FFFFFF);
        return out;
    }
};

} // namespace

TEST(SlideTitle, EachCheckedStyleAndBackgroundComesOnceARound)
{
    CTextBlock title;
    // The second number says whether a variant is checked. Style 7 and background 2 have 0 and
    // must not turn up, which leaves rounds of three styles and two backgrounds.
    title.textStyleChoices = { { 1, 1 }, { 5, 1 }, { 7, 0 }, { 9, 1 } };
    title.backChoices = { { 0, 1 }, { 1, 1 }, { 2, 0 } };
    const RandomSource random = Stepping();
    for (int round = 0; round < 2; ++round) {
        std::multiset<DWORD> styles, backs;
        for (int slide = 0; slide < 3; ++slide) {
            title.ChooseNext(random);
            styles.insert(title.textStyle);
            // Two backgrounds make a round, so the third slide already draws from the next one and
            // is not counted.
            if (slide < 2)
                backs.insert(title.backStyle);
        }
        EXPECT_EQ(styles, (std::multiset<DWORD> { 1, 5, 9 })) << "round " << round;
        EXPECT_EQ(backs, (std::multiset<DWORD> { 0, 1 })) << "round " << round;
        // Drops what the third slide left of its background round. Otherwise the two slides
        // counted next could come from two different deals and show the same background twice.
        title.backDeck.clear();
    }
}

TEST(SlideTitle, NothingCheckedGivesThePlainStyleAndTheDealtPairColours)
{
    ColorPairList* texts = GetColorPairList(5);
    ASSERT_NE(texts, nullptr);
    // The list is edited in place through the pointer, so a copy is kept and put back after the
    // loop. The loop uses EXPECT checks, which do not return early and so cannot skip that.
    const ColorPairList saved = *texts;
    texts->push_back(ColorPair { RGB(1, 2, 3), RGB(4, 5, 6), 77, 1 });
    struct Case {
        const char* what;
        DwordList pairIds;
        COLORREF text, border;
    };
    // The defaults are COLORREFs, 0x00BBGGRR: 0x0000FF is red text and 0xFF0000 a blue border.
    const Case kCases[] = { { "a pair of the list", { 77 }, RGB(1, 2, 3), RGB(4, 5, 6) },
        { "no such pair: the default", { 78 }, 0x0000FF, 0xFF0000 } };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CTextBlock title;
        // Starts from a style other than 0, so the 0 expected below must have been written by
        // ChooseNext.
        title.textStyle = 7;
        title.textPairIds = c.pairIds;
        title.ChooseNext();
        EXPECT_EQ(title.textStyle, 0u) << "no style checked";
        EXPECT_TRUE(title.stylesExhausted);
        EXPECT_EQ(title.textColor, c.text);
        EXPECT_EQ(title.borderColor, c.border);
    }
    *texts = saved;
}

TEST(SlideTitle, TheTextComesFromTheBlockOrTheField)
{
    CTextBlock title;
    title.text = "Harbour";
    const CString field = "Lisbon";
    // A field text is handed in here too, but the block's own text is used until textSource is 1.
    EXPECT_EQ(TitleText(title, &field), "Harbour");
    title.textSource = 1;
    title.fieldId = 4;
    EXPECT_EQ(TitleText(title, &field), "Lisbon");
    EXPECT_EQ(TitleText(title, nullptr), "Sample") << "no item";
    // A negative fieldId gives the placeholder even though a field text is passed.
    title.fieldId = -1;
    EXPECT_EQ(TitleText(title, &field), "Sample") << "no field named";
}

TEST(SlideTitle, TheLettersTakeTheTextColourOrTheGradient)
{
    struct Case {
        const char* what;
        DWORD back;
    };
    const Case kCases[] = { { "solid", 0 }, { "gradient", 2 } };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CTextBlock title;
        title.textStyle = 0;
        title.backStyle = c.back;
        // The colours are chosen to be told apart by the red channel. Red text blended into white
        // at its edges keeps red at 255, while the gradient from blue to green has no red, so the
        // count for the other kind can be exactly 0.
        title.textColor = RGB(255, 0, 0);
        title.gradientId = 1001; // left to right
        title.gradientColor1 = RGB(0, 0, 255);
        title.gradientColor2 = RGB(0, 255, 0);
        title.stepsFrom = 64;
        title.font.lf.lfHeight = -40;
        title.font.lf.lfWeight = FW_BOLD;
        Canvas canvas(240, 80);
        const RECT all { 0, 0, canvas.w, canvas.h };
        ASSERT_TRUE(PaintTitle(canvas.dc, title, all, nullptr, "HHHHHH"));
        const std::vector<DWORD> painted = canvas.Painted();
        // Makes sure that letters were drawn at all; on an empty canvas the checks for 0 below
        // would pass.
        ASSERT_GT(painted.size(), 200u);
        const auto red = std::count(painted.begin(), painted.end(), 0x00FF0000u);
        const auto gradient = std::count_if(painted.begin(), painted.end(),
            [](DWORD p) { return (p & 0x00FF0000) == 0 && (p & 0x0000FFFF) != 0; });
        if (c.back == 0) {
            EXPECT_GT(red, 100);
            EXPECT_EQ(gradient, 0);
        } else {
            EXPECT_EQ(red, 0) << "the face is the gradient's";
            EXPECT_GT(gradient, 100);
        }
    }
}

TEST(SlideTitle, TheTextTakesItsShareOfTheAreaInTheMiddle)
{
    CTextBlock title;
    // The share applies to each side, not to the surface: half of 200 x 100 is 100 x 50. The
    // margins are (200 - 100) / 2 = 50 and (100 - 50) / 2 = 25.
    title.occupyPercent = 50;
    const RECT r = TitleTextRect(title, RECT { 0, 0, 200, 100 });
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 25);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.bottom, 75);
}

// The picture behind the letters: the file itself, one of a folder's pictures, or none for a
// folder without pictures.
TEST(SlideTitle, TheBackgroundPictureIsTheFileOrOneOfTheFolders)
{
    const std::string folder = testing::TempDir() + "title_pictures";
    // Pictures left by an earlier run would join the choice, so the folder starts empty.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/empty");
    // The capitals in b.PNG check that the ending is matched in either case, and notes.txt must be
    // passed over. The files hold a single letter, so the choice cannot depend on their being
    // readable pictures.
    for (const char* name : { "a.jpg", "b.PNG", "notes.txt" })
        std::ofstream(folder + "/" + name) << "x";
    struct Case {
        const char* what;
        DWORD source;
        std::string path;
        std::set<std::string> allowed;
    };
    // Source 1 takes the path as it is and source 2 picks from the folder. The check is that the
    // pick is among the allowed ones, not that both pictures get a turn.
    const Case kCases[] = {
        { "a file", 1, folder + "/a.jpg", { folder + "/a.jpg" } },
        { "a folder", 2, folder, { folder + "/a.jpg", folder + "/b.PNG" } },
        { "a folder without pictures", 2, folder + "/empty", { "" } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CTextBlock title;
        title.textStyleChoices = { { 0, 1 } };
        title.backChoices = { { 1, 1 } };
        title.imageSource = c.source;
        title.imagePath = c.path.c_str();
        for (int slide = 0; slide < 4; ++slide) {
            // A new source is made for each slide, so the first number it gives is 9001 every
            // time.
            title.ChooseNext(Stepping());
            EXPECT_EQ(title.backStyle, 1u);
            EXPECT_EQ(c.allowed.count(std::string(title.currentImage)), 1u)
                << title.currentImage.GetString();
        }
    }
    std::filesystem::remove_all(folder);
}
