// tests/imageedit/stamp_frame_test.cpp
//
// The stamp and frame functions and their renderers: where a stamp lands for each placement,
// pictures and texts stamped covering, blended, turned and with a transparent colour; frames
// generated (sizes, band, gradient) and cut from a frame picture (stretched and tiled, the
// tiled layout pixel by pixel along an edge, the pieces cut once); the stored markers.
#include "imageedit/frame_renderer.h"
#include "imageedit/stamp_frame_functions.h"
#include "imageedit/stamp_renderer.h"
#include "tests/imageedit/function_test_util.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace function_test;

namespace {

// Runs the stamp function (1600) and the frame function (1610) on small plain bitmaps and compares
// the result with pixels worked out by hand. The stamp tests pack a StampPlacement into a
// parameter block, apply the function and take the bounds of whatever differs from the untouched
// background. The frame tests go either through the function or straight to RenderFrame with a
// FrameSpec, which keeps the cut pieces of its frame picture between renders and counts the cuts.
// Backgrounds of one colour and frame pictures coded by position make a misplaced pixel show up as
// a wrong colour.
constexpr COLORREF kStampFrameGrey = RGB(128, 128, 128);
constexpr COLORREF kRed = RGB(255, 0, 0);

using StampFrame = FilesTest;

// The placement travels as the raw bytes of the structure, so the block must be exactly as long as
// the structure.
std::vector<BYTE> PlacementBytes(const StampPlacement& p)
{
    std::vector<BYTE> bytes(sizeof p);
    std::memcpy(bytes.data(), &p, sizeof p);
    return bytes;
}

DWORD Align(WORD horizontal, WORD vertical)
{
    // The horizontal choice sits in the low word and the vertical one in the high word; swapping
    // them would still compile and give another valid placement.
    return DWORD(horizontal) | DWORD(vertical) << 16;
}

// --- Placement ----------------------------------------------------------------------------------

TEST(StampPlacement, TheStampRectangleOfEachAlignment)
{
    struct Case {
        const char* what;
        StampPlacement p;
        LONG w, h; // the stamp's own size
        RECT want;
    };
    // One margin serves all four sides. The x and y values matter only to the absolute cases, so
    // the others leave them at 0.
    auto placed = [](DWORD alignment, LONG margin, LONG x = 0, LONG y = 0) {
        StampPlacement p;
        p.alignment = alignment;
        p.left = p.top = p.right = p.bottom = margin;
        p.x = x;
        p.y = y;
        return p;
    };
    // The placement carries a size of its own, 7 by 3, which must win over the 10 by 4 handed in
    // with the case.
    StampPlacement sized = placed(Align(STAMP_LEFT, STAMP_TOP), 0);
    sized.width = 7;
    sized.height = 3;
    const Case cases[] = {
        { "top left inside the margins", placed(Align(STAMP_LEFT, STAMP_TOP), 5), 10, 4,
            { 5, 5, 15, 9 } },
        { "bottom right", placed(Align(STAMP_RIGHT, STAMP_BOTTOM), 5), 10, 4, { 85, 51, 95, 55 } },
        { "centred", placed(Align(STAMP_CENTER, STAMP_CENTER), 0), 10, 4, { 45, 28, 55, 32 } },
        { "absolute", placed(Align(STAMP_ABSOLUTE, STAMP_ABSOLUTE), 5, 30, 40), 10, 4,
            { 30, 40, 40, 44 } },
        { "an absolute vertical makes both absolute",
            placed(Align(STAMP_RIGHT, STAMP_ABSOLUTE), 5, 30, 40), 10, 4, { 30, 40, 40, 44 } },
        { "a size of its own", sized, 10, 4, { 0, 0, 7, 3 } },
        // Larger than the area: it keeps its size and starts where a shrunk stamp would.
        { "too wide, right", placed(Align(STAMP_RIGHT, STAMP_TOP), 10), 100, 20,
            { 10, 10, 110, 30 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The area is 100 by 60. For bottom right with a margin of 5 the stamp ends at 100 - 5 =
        // 95 and 60 - 5 = 55, so a 10 by 4 stamp starts at 85, 51. Centred, it starts at (100 -
        // 10) / 2 = 45 and (60 - 4) / 2 = 28.
        const RECT r = ComputeStampRect(0, 0, 100, 60, c.w, c.h, &c.p);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
}

// --- Picture stamps -----------------------------------------------------------------------------

TEST_F(StampFrame, PictureStampsCoverBlendTurnAndKeepTheirTransparentColour)
{
    Bitmap stamp(4, 2, 24, kRed);
    stamp.Put(0, 0, RGB(0, 255, 0)); // the transparent colour of one case
    const std::string path = Write(stamp, "stamp.png");
    struct Case {
        const char* what;
        DWORD blend;
        LONG rotation;
        COLORREF transparent;
        RECT at; // where the stamp lands
        COLORREF red; // what a red stamp pixel becomes on the grey
    };
    // With a margin of 1 on a 20 by 10 picture the stamp ends at 19, 9. The 4 by 2 stamp therefore
    // starts at 15, 7, and turned by 90 degrees it is 2 by 4 and starts at 17, 5. Blending
    // averages red with the grey: (255 + 128) / 2 gives 191 and (0 + 128) / 2 gives 64.
    const Case cases[] = {
        { "covering", 0, 0, STAMP_NO_COLOR, { 15, 7, 19, 9 }, kRed },
        { "blended", STAMP_BLEND_HALF, 0, STAMP_NO_COLOR, { 15, 7, 19, 9 }, RGB(191, 64, 64) },
        { "turned", 0, 90, STAMP_NO_COLOR, { 17, 5, 19, 9 }, kRed },
        { "transparent green", 0, 0, RGB(0, 255, 0), { 15, 7, 19, 9 }, kRed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StampPlacement p;
        p.alignment = Align(STAMP_RIGHT, STAMP_BOTTOM);
        p.right = p.bottom = 1;
        p.blend = c.blend;
        p.rotation = c.rotation;
        std::vector<BYTE> picture(kStampPictureBlockSize, 0);
        // The transparent colour lies at byte 4 of the picture block; the rest of the block stays
        // zero.
        std::memcpy(&picture[4], &c.transparent, 4);
        auto f = Make(1600,
            { Bool(PID_STAMP_IS_TEXT, false), Text(PID_STAMP_PATH, path),
                Block(PID_STAMP_PICTURE, picture), Block(PID_STAMP_PLACEMENT, PlacementBytes(p)) });
        Bitmap bm(20, 10, 24, kStampFrameGrey);
        ASSERT_EQ(ApplyTo(f.Get(), bm), S_OK);
        // The bounds come out full even with the transparent corner, because the other red pixels
        // of the top row and the left column still reach both edges.
        const RECT changed = ChangedBounds(Bitmap(20, 10, 24, kStampFrameGrey), bm);
        EXPECT_EQ(changed.left, c.at.left);
        EXPECT_EQ(changed.top, c.at.top);
        EXPECT_EQ(changed.right, c.at.right);
        EXPECT_EQ(changed.bottom, c.at.bottom);
        // The bottom right pixel is red in every case: the green one starts at the top left, and a
        // quarter turn takes it to another corner but not to this one.
        EXPECT_EQ(bm.At(c.at.right - 1, c.at.bottom - 1), c.red);
        if (c.transparent != STAMP_NO_COLOR)
            EXPECT_EQ(bm.At(15, 7), kStampFrameGrey); // where the stamp is green
    }
}

TEST_F(StampFrame, APictureStampWithoutAPictureChangesNothing)
{
    struct Case {
        const char* what;
        std::string path;
        HRESULT want;
    };
    // Having no path counts as nothing to do and gives S_FALSE, whereas a path that cannot be
    // loaded is a failure. Both must leave the pixels alone.
    const Case cases[] = {
        { "no path", "", S_FALSE },
        { "a missing file", m_folder + "/missing.png", E_FAIL },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap bm(8, 8);
        const Bitmap before = bm;
        auto f = Make(1600, { Bool(PID_STAMP_IS_TEXT, false), Text(PID_STAMP_PATH, c.path) });
        EXPECT_EQ(ApplyTo(f.Get(), bm), c.want);
        EXPECT_TRUE(bm.Same(before));
    }
}

// --- Text stamps --------------------------------------------------------------------------------

Bitmap TextStamped(
    const std::string& templ, DWORD blend = 0, LONG rotation = 0, CParamBag* bag = nullptr)
{
    StampPlacement p;
    p.alignment = Align(STAMP_CENTER, STAMP_CENTER);
    p.blend = blend;
    p.rotation = rotation;
    // The text flag is not set here, while the picture tests set it to false; a stamp is therefore
    // a text unless told otherwise.
    auto f = Make(
        1600, { Text(PID_STAMP_TEMPLATE, templ), Block(PID_STAMP_PLACEMENT, PlacementBytes(p)) });
    Bitmap bm(60, 40, 24, RGB(255, 255, 255));
    // Execute is called directly so that a parameter bag can be passed along. An empty template
    // has nothing to draw and must answer S_FALSE.
    EXPECT_EQ(
        f->Execute(&bm.b, nullptr, nullptr, nullptr, bag, nullptr), templ.empty() ? S_FALSE : S_OK);
    return bm;
}

TEST(TextStamp, DrawsTheTemplateInPlaceAndBlendsOnlyTheLetters)
{
    const Bitmap white(60, 40, 24, RGB(255, 255, 255));
    const Bitmap text = TextStamped("HH");
    const RECT r = ChangedBounds(white, text);
    // Makes sure that something was drawn before its middle is measured.
    ASSERT_LT(r.left, r.right);
    // The middle of the 60 by 40 picture is 30, 20. The tolerance is there because letters need
    // not fill their text box evenly.
    EXPECT_NEAR((r.left + r.right) / 2.0, 30.0, 2.0);
    EXPECT_NEAR((r.top + r.bottom) / 2.0, 20.0, 3.0);
    // Blended: every changed pixel is where the text is, at half strength.
    const Bitmap blended = TextStamped("HH", STAMP_BLEND_HALF);
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 60; ++x) {
            if (blended.At(x, y) == white.At(x, y))
                continue;
            // A pixel changed by the blended text must also be changed by the covering text; a
            // blend of the whole text box would fail here. Half strength over white cannot go
            // below (255 + 0) / 2 = 127, whatever the text colour.
            EXPECT_NE(text.At(x, y), white.At(x, y)) << x << "," << y;
            EXPECT_GE(GetRValue(blended.At(x, y)), 127) << x << "," << y;
        }
    // Turned a quarter: the text runs down the picture.
    const RECT turned = ChangedBounds(white, TextStamped("HHHH", 0, 90));
    // Four letters side by side are wider than they are high, so after a quarter turn the height
    // must be the larger side.
    EXPECT_GT(turned.bottom - turned.top, turned.right - turned.left);
    // Nothing to draw.
    EXPECT_TRUE(TextStamped("").Same(white));
}

BOOL SeventhImage(CParamBag*, CBatchItem*, StampRunInfo* info)
{
    // Reports 7 whatever bag or item it is given, a number that cannot be confused with the 0 used
    // when there is no run.
    info->increment = 7;
    return TRUE;
}

TEST(TextStamp, TheImageIndexIsTheRunsNumberOrNoughtInTheEditor)
{
    // Without a bag the field is drawn as 0, so the picture must equal that of the literal text
    // X0.
    EXPECT_TRUE(TextStamped("X<Image index>").Same(TextStamped("X0")));
    SetStampRunReader(SeventhImage);
    // SeventhImage does not look at the bag, so the address of an int serves as a bag that is
    // merely not null.
    int bag = 0;
    EXPECT_TRUE(TextStamped("X<Image index>", 0, 0, reinterpret_cast<CParamBag*>(&bag))
                    .Same(TextStamped("X7")));
    // The reader is still installed here, so the 0 comes from the missing bag and not from a
    // missing reader.
    EXPECT_TRUE(TextStamped("X<Image index>").Same(TextStamped("X0"))); // still no bag
    // The reader outlasts the single call that uses it, so it is taken out again before other
    // tests run.
    SetStampRunReader(nullptr);
}

// --- Generated frames -----------------------------------------------------------------------

TEST(GeneratedFrame, TheMarginIsTheBandAndTheBevels)
{
    struct Case {
        const char* what;
        std::vector<Param> params;
        LONG width, height;
    };
    // The default band adds 10 on each side, which makes 100 by 80 into 120 by 100. The two bevels
    // together add another 10 a side, giving 140 by 120. With a band of 0 and no bevels the size
    // does not change.
    const Case cases[] = {
        { "nothing", { { PID_FRAME_BAND_WIDTH, 0 } }, 100, 80 },
        { "band and bevels",
            { { PID_FRAME_OUTER_STYLE, FRAME_STYLE_INSET },
                { PID_FRAME_INNER_STYLE, FRAME_STYLE_RAISED } },
            140, 120 },
        { "band alone", {}, 120, 100 },
    };
    Bitmap picture(100, 80, 24, RGB(10, 20, 30));
    // One odd pixel in the corner shows where the picture ends up inside the frame; a plain
    // picture would hide a shift by one.
    picture.Put(0, 0, RGB(1, 2, 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap bm = picture;
        ASSERT_EQ(ApplyTo(Make(1610, c.params).Get(), bm), S_OK);
        EXPECT_EQ(bm.b.Width, c.width);
        EXPECT_EQ(bm.b.Height, c.height);
        // The margin is the same on all sides, so half the added width is also the offset of the
        // picture's first row. For 140 it is 20, and the far corner is then looked for at 119, 99.
        const LONG m = (c.width - 100) / 2;
        EXPECT_EQ(bm.At(m, m), RGB(1, 2, 3));
        EXPECT_EQ(bm.At(m + 99, m + 79), RGB(10, 20, 30));
        // The sample is taken halfway across the margin: column 10 of 20 with bevels, column 5 of
        // 10 with the band alone. Without a margin there is no band to look at.
        if (m >= 10) // the band's colour between the bevels
            EXPECT_EQ(bm.At(m - (m == 20 ? 10 : 5), 60), RGB(0xC0, 0xC0, 0xC0));
    }
}

TEST(GeneratedFrame, AGradientWithAPairPastTheListRunsFromRedToBlue)
{
    Bitmap bm(20, 20);
    // Pair index 1000 lies past the list, and the function must still succeed with a usable pair
    // of colours, here red to blue from top to bottom.
    ASSERT_EQ(
        ApplyTo(
            Make(1610, { { PID_FRAME_FILL, FRAME_FILL_GRADIENT }, { PID_FRAME_PAIR_INDEX, 1000 } })
                .Get(),
            bm),
        S_OK);
    ASSERT_EQ(bm.b.Width, 40);
    EXPECT_EQ(bm.At(20, 0), kRed);
    const COLORREF last = bm.At(20, 39);
    // The last row is only required to be close to blue, since a gradient drawn in steps need not
    // reach its end colour exactly.
    EXPECT_GT(GetBValue(last), 200);
    EXPECT_LT(GetRValue(last), 30);
}

TEST(GeneratedFrame, AnIndexedPictureKeepsItsDepth)
{
    Bitmap bm(20, 16, 8, kStampFrameGrey);
    // The 8 bit picture grows by the default band of 10 a side, from 20 to 40, without being
    // turned into true colour.
    ASSERT_EQ(ApplyTo(Make(1610).Get(), bm), S_OK);
    EXPECT_EQ(bm.b.BitsPerPixel, 8);
    EXPECT_EQ(bm.b.Width, 40);
}

// --- Image frames -------------------------------------------------------------------------------

// A 30 x 30 frame picture whose colour tells the position: red is x * 8, green y * 8.
Bitmap FramePicture()
{
    Bitmap bm(30, 30);
    // The largest value is 29 * 8 = 232, which still fits a colour byte, so no two pixels of the
    // picture are alike.
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 30; ++x)
            bm.Put(x, y, RGB(x * 8, y * 8, 77));
    return bm;
}

void SetImageFrame(FrameSpec& spec, const std::string& path, BOOL stretch)
{
    spec.kind = FRAME_IMAGE;
    // Only the pointer is stored, so the caller's path string must live as long as the spec is
    // used for rendering.
    spec.frameImage = path.c_str();
    spec.inner = RECT { 10, 10, 20, 20 }; // working rectangle 9..21
    spec.stretch = stretch;
    spec.leftMarkers = spec.topMarkers = spec.rightMarkers = spec.bottomMarkers = { 12, 18 };
    // Forgets pieces from an earlier setup, since they would not match the new picture, rectangle
    // or markers.
    spec.ClearCache();
}

TEST_F(StampFrame, ATiledFrameRepeatsItsSlicesAroundTheSegments)
{
    const std::string path = Write(FramePicture(), "frame.png");
    FrameSpec spec;
    SetImageFrame(spec, path, FALSE);
    // The picture as large as the inner area: the frame picture comes back unchanged.
    Bitmap same(12, 12, 24, RGB(0, 0, 255));
    ASSERT_TRUE(RenderFrame(&same.b, &spec, FALSE));
    ASSERT_EQ(same.b.Width, 30);
    const Bitmap frame = FramePicture();
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 30; ++x) {
            const bool picture = x >= 9 && x < 21 && y >= 9 && y < 21;
            EXPECT_EQ(same.At(x, y), picture ? RGB(0, 0, 255) : frame.At(x, y)) << x << "," << y;
        }
    // Twice as wide: along the top row the gaps are filled with the slices at the markers
    // (frame columns 12 and 18) on both sides of the segment between them.
    Bitmap wide(24, 12, 24, RGB(0, 0, 255));
    ASSERT_TRUE(RenderFrame(&wide.b, &spec, FALSE));
    ASSERT_EQ(wide.b.Width, 42);
    // Maps a column of the wide result to the frame column it must come from. The two ends take 12
    // columns each and the segment 7, which leaves 42 - 31 = 11 to fill: 5 with column 12 before
    // the segment and 6 with column 18 after it.
    auto source = [](LONG x) -> LONG {
        if (x < 12)
            return x; // the corner
        if (x < 17)
            return 12; // slice 0: up to the first marker, then half the gap
        if (x < 24)
            return x - 5; // the segment, columns 12..18
        if (x < 30)
            return 18; // slice 1: the rest of the gap, then up to the corner
        return x - 12; // the corner, columns 18..29
    };
    // The frame's colours depend on the column, so a slice taken from a neighbouring column or a
    // gap split differently fails at the exact x.
    for (LONG x = 0; x < 42; ++x)
        EXPECT_EQ(wide.At(x, 0), frame.At(source(x), 0)) << x;
    EXPECT_EQ(spec.cuts, 1); // both renders used the same pieces
}

TEST_F(StampFrame, AStretchedFrameResamplesItsEdges)
{
    // Resampling a single colour gives that colour again, so each frame pixel can be checked
    // exactly, without knowing how the edges are interpolated.
    Bitmap plain(30, 30, 24, RGB(200, 100, 50));
    const std::string path = Write(plain, "plain.png");
    FrameSpec spec;
    SetImageFrame(spec, path, TRUE);
    // Wider than the 12 by 12 working area and also lower, so the top and bottom edges are
    // stretched while the side edges are shrunk.
    Bitmap first(50, 7, 24, RGB(0, 0, 255));
    ASSERT_TRUE(RenderFrame(&first.b, &spec, FALSE));
    EXPECT_EQ(first.b.Width, 50 + 18);
    EXPECT_EQ(first.b.Height, 7 + 18);
    for (LONG y = 0; y < first.b.Height; ++y)
        for (LONG x = 0; x < first.b.Width; ++x) {
            // The picture starts behind 9 pixels of frame and keeps its size: columns 9 to 58 and
            // rows 9 to 15.
            const bool picture = x >= 9 && x < 59 && y >= 9 && y < 16;
            EXPECT_EQ(first.At(x, y), picture ? RGB(0, 0, 255) : RGB(200, 100, 50))
                << x << "," << y;
        }
    Bitmap second(50, 7, 24, RGB(0, 0, 255));
    ASSERT_TRUE(RenderFrame(&second.b, &spec, FALSE));
    // The second render works from the pieces kept by the first, which must not have been altered
    // by being stretched.
    EXPECT_TRUE(second.Same(first));
    EXPECT_EQ(spec.cuts, 1);
}

TEST_F(StampFrame, AnImageFrameThatCannotBeCutChangesNothing)
{
    const std::string path = Write(FramePicture(), "refused.png");
    struct Case {
        const char* what;
        std::function<void(FrameSpec&)> damage;
    };
    const Case cases[] = {
        { "no markers on an edge", [](FrameSpec& s) { s.bottomMarkers.clear(); } },
        { "a missing picture",
            [&](FrameSpec& s) { s.frameImage = (m_folder + "/gone.png").c_str(); } },
        { "an inner rectangle at the edge", [](FrameSpec& s) { s.inner.left = 0; } },
        { "an unknown kind", [](FrameSpec& s) { s.kind = 7; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh, complete spec and spoils one thing in it, so a refusal
        // can be traced to that one change.
        FrameSpec spec;
        SetImageFrame(spec, path, FALSE);
        c.damage(spec);
        Bitmap bm(12, 12);
        const Bitmap before = bm;
        // The refusal must come before the bitmap is resized or drawn on, as the comparison below
        // covers the picture as a whole.
        EXPECT_FALSE(RenderFrame(&bm.b, &spec, FALSE));
        EXPECT_TRUE(bm.Same(before));
    }
    // Through the function: a failure, and the picture as it was.
    Bitmap bm(12, 12);
    const Bitmap before = bm;
    EXPECT_EQ(ApplyTo(Make(1610,
                          { { PID_FRAME_KIND, FRAME_IMAGE },
                              Text(PID_FRAME_IMAGE, m_folder + "/gone.png") })
                          .Get(),
                  bm),
        E_FAIL);
    EXPECT_TRUE(bm.Same(before));
}

TEST(FrameFunction, StoredMarkersComeBackInTheirOrder)
{
    // Three little-endian numbers of four bytes: 5, 1 and 9. They are out of order on purpose, so
    // that sorting them on the way would show.
    const std::vector<BYTE> block = { 5, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0 };
    auto f = Make(1610,
        { { PID_FRAME_LEFT_COUNT + 1, 3 }, Block(PID_FRAME_LEFT_MARKERS + 1, block),
            // a count past its block takes what the block holds
            { PID_FRAME_LEFT_COUNT, 1000 }, Block(PID_FRAME_LEFT_MARKERS, { 4, 0, 0, 0 }) });
    ComPtr<IStream> stream = property_set_test::NewStream();
    ASSERT_EQ(f->SaveToStream(stream.Get()), S_OK);
    LARGE_INTEGER zero {};
    // Saving leaves the stream behind the last byte written; without going back to the start, Load
    // would find no data.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ComPtr<IPropertySet> set = property_set_test::NewSet();
    // The saved form is read as a plain property set, so the fields themselves are checked and not
    // the function's own way of loading them.
    ASSERT_EQ(set->Load(stream.Get()), S_OK);
    EXPECT_EQ(set->GetUInt32ById(PID_FRAME_LEFT_COUNT + 1), 3u);
    BYTE top[12] = {};
    ASSERT_TRUE(set->GetBinaryById(PID_FRAME_LEFT_MARKERS + 1, top, sizeof top));
    EXPECT_EQ(std::vector<BYTE>(top, top + 12), block);
    // The block for this edge holds 4 bytes, which is one marker, so the stated 1000 is saved as
    // 1.
    EXPECT_EQ(set->GetUInt32ById(PID_FRAME_LEFT_COUNT), 1u);
}

} // namespace
