// tests/show/transitions_test.cpp
//
// Transitions: each effect's steps drawn between a red and a blue picture and compared with
// the picture the step should give (with a tolerance), the surfaces' rules, and an installed
// transition (the tests' frei0r wipe) through the same interface. The choice of a show's next
// transition is tested with the player's manager (tests/player/engine).
#include "show/transitions.h"

#include "show/frei0r_plugins.h"
#include "show/slide_surface.h"

#include "platform/ole/hglobal_stream.h"
#include "platform/win32/user/user.h"
#include "property_set/property_set.h"

#include "tests/support/frei0r_test_plugins.h"
#include "tests/support/picture_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace {

constexpr LONG kW = 64, kH = 48;
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// A picture read from a surface, or made by a rule (Width, Height, Pixel as 0x00RRGGBB).
struct Picture {
    LONG w, h;
    std::function<std::uint32_t(int, int)> pixel;
    int Width() const { return w; }
    int Height() const { return h; }
    std::uint32_t Pixel(int x, int y) const { return pixel(x, y); }
};

Picture FromImage(IPlayerImage* image)
{
    HDC dc = nullptr;
    EXPECT_EQ(image->GetDC(&dc), S_OK);
    image->ReleaseDC(dc);
    return Picture { kW, kH, [dc](int x, int y) {
                        const COLORREF c = GetPixel(dc, x, y);
                        return (std::uint32_t(GetRValue(c)) << 16) | (GetGValue(c) << 8)
                            | GetBValue(c);
                    } };
}

void Paint(ITransition* t, DWORD index, COLORREF colour)
{
    ComPtr<IPlayerImage> surface;
    ASSERT_EQ(t->GetSurface(index, surface.GetAddressOf()), S_OK);
    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), S_OK);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all { 0, 0, kW, kH };
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    surface->ReleaseDC(dc);
}

const TransitionInfo& Named(const std::vector<TransitionInfo>& list, const char* name)
{
    auto it = std::find_if(
        list.begin(), list.end(), [&](const TransitionInfo& i) { return i.name == name; });
    EXPECT_NE(it, list.end()) << name;
    return *it;
}

TEST(Transitions, EachEffectsStepsMatchTheirPictures)
{
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    ASSERT_FALSE(list.empty());
    auto inBox = [](int x, int y) {
        return x >= kW / 4 && x < kW * 3 / 4 && y >= kH / 4 && y < kH * 3 / 4;
    };
    struct Case {
        const char* name;
        std::function<std::uint32_t(int, int)> half; // the step at progress 0.5
    };
    const Case cases[] = {
        { "Fade", [](int, int) { return std::uint32_t(0x80007F); } },
        { "Wipe", [](int x, int) { return x < kW / 2 ? kBlue : kRed; } },
        { "Push", [](int x, int) { return x < kW / 2 ? kRed : kBlue; } },
        { "Box out", [&](int x, int y) { return inBox(x, y) ? kBlue : kRed; } },
    };
    for (const Case& c : cases) {
        ComPtr<ITransition> t;
        ASSERT_EQ(CTransitionCatalog::CreateTransition(
                      TransitionEntry { 0, Named(list, c.name).clsid, 0, 32 }, t.GetAddressOf()),
            S_OK)
            << c.name;
        ASSERT_EQ(t->CreateSurface(1, kW, kH), S_OK);
        ASSERT_EQ(t->CreateSurface(2, kW, kH), S_OK);
        Paint(t.Get(), 1, RGB(255, 0, 0));
        Paint(t.Get(), 2, RGB(0, 0, 255));
        ASSERT_EQ(t->Setup(), S_OK);
        ComPtr<IPlayerImage> output;
        ASSERT_EQ(t->GetSurface(3, output.GetAddressOf()), S_OK);
        const Picture shown = FromImage(output.Get());
        const struct {
            float progress;
            std::function<std::uint32_t(int, int)> expected;
        } steps[] = {
            { 0.0f, [](int, int) { return kRed; } },
            { 0.5f, c.half },
            { 1.0f, [](int, int) { return kBlue; } },
        };
        for (const auto& step : steps) {
            ASSERT_EQ(t->SetProgress(step.progress), S_OK);
            ASSERT_EQ(t->Execute(), S_OK);
            EXPECT_LE(
                glimmora::test::DifferentShare(shown, Picture { kW, kH, step.expected }), 0.03)
                << c.name << " at " << step.progress;
        }
        TransitionEntry head;
        CString name;
        DWORD capability = 0;
        ASSERT_EQ(t->GetInfo(&head, &name, &capability), S_OK);
        EXPECT_EQ(name, CString(c.name));
        EXPECT_TRUE(head.clsid == Named(list, c.name).clsid);
        EXPECT_EQ(capability & 4, 4u);
    }
}

// A picture of every colour byte different from its neighbours', so that a pixel taken from
// the wrong place or a channel blended with the wrong weight shows.
std::uint32_t Noise(int seed, int x, int y)
{
    std::uint32_t v = static_cast<std::uint32_t>(seed * 7919 + x * 104729 + y * 1299709);
    v ^= v >> 13;
    v *= 0x5BD1E995u;
    return (v ^ (v >> 15)) & 0xFFFFFFu;
}

// The transition of that name made at w x h with Noise in its two inputs and set up; null
// (with the failure reported) when it cannot be.
ComPtr<ITransition> NoiseTransition(
    const std::vector<TransitionInfo>& list, const char* name, LONG w, LONG h)
{
    ComPtr<ITransition> t;
    if (CTransitionCatalog::CreateTransition(
            TransitionEntry { 0, Named(list, name).clsid, 0, 32 }, t.GetAddressOf())
        != S_OK) {
        ADD_FAILURE() << name << " not made";
        return nullptr;
    }
    for (DWORD index = 1; index <= 2; ++index) {
        ComPtr<IPlayerImage> surface;
        HDC dc = nullptr;
        if (t->CreateSurface(index, w, h) != S_OK
            || t->GetSurface(index, surface.GetAddressOf()) != S_OK
            || surface->GetDC(&dc) != S_OK) {
            ADD_FAILURE() << name << ": input " << index;
            return nullptr;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = Noise(static_cast<int>(index), x, y);
                SetPixel(dc, x, y, RGB(v >> 16, (v >> 8) & 0xFF, v & 0xFF));
            }
        surface->ReleaseDC(dc);
    }
    if (t->Setup() != S_OK) {
        ADD_FAILURE() << name << " not set up";
        return nullptr;
    }
    return t;
}

TEST(Transitions, StepsAreTheInputsCopiedAndBlendedExactly)
{
    // An odd width, so that rows end between whole groups of pixels.
    constexpr LONG w = 67, h = 21;
    auto part = [](LONG whole, float p) { return static_cast<LONG>(whole * p + 0.5f); };
    auto in1 = [](int x, int y) { return Noise(1, x, y); };
    auto in2 = [](int x, int y) { return Noise(2, x, y); };
    struct Case {
        const char* name;
        std::function<std::uint32_t(int, int, float)> expected;
    };
    const Case cases[] = {
        { "Fade",
            [&](int x, int y, float p) {
                const unsigned a = static_cast<unsigned>(part(255, p));
                std::uint32_t v = 0;
                for (int c = 0; c < 24; c += 8)
                    v |= ((((in2(x, y) >> c) & 0xFF) * a + ((in1(x, y) >> c) & 0xFF) * (255 - a)
                              + 127)
                             / 255)
                        << c;
                return v;
            } },
        { "Wipe", [&](int x, int y, float p) { return x < part(w, p) ? in2(x, y) : in1(x, y); } },
        { "Push",
            [&](int x, int y, float p) {
                const LONG shift = part(w, p);
                return x < w - shift ? in1(x + shift, y) : in2(x - (w - shift), y);
            } },
        { "Box out",
            [&](int x, int y, float p) {
                const LONG bw = part(w, p), bh = part(h, p);
                const LONG left = (w - bw) / 2, top = (h - bh) / 2;
                const bool inside = x >= left && x < left + bw && y >= top && y < top + bh;
                return inside ? in2(x, y) : in1(x, y);
            } },
    };
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    for (const Case& c : cases) {
        ComPtr<ITransition> t = NoiseTransition(list, c.name, w, h);
        ASSERT_NE(t, nullptr);
        ComPtr<IPlayerImage> output;
        ASSERT_EQ(t->GetSurface(3, output.GetAddressOf()), S_OK);
        HDC dc = nullptr;
        ASSERT_EQ(output->GetDC(&dc), S_OK);
        output->ReleaseDC(dc);
        for (float p : { 0.0f, 0.3f, 0.5f, 0.77f, 1.0f }) {
            ASSERT_EQ(t->SetProgress(p), S_OK);
            ASSERT_EQ(t->Execute(), S_OK);
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const COLORREF got = GetPixel(dc, x, y);
                    const std::uint32_t v = (std::uint32_t(GetRValue(got)) << 16)
                        | (GetGValue(got) << 8) | GetBValue(got);
                    wrong += v != c.expected(x, y, p);
                }
            EXPECT_EQ(wrong, 0) << c.name << " at " << p;
        }
    }
}

// What a view shows of a step (DrawTransitionStep onto its window) is the step's output pixel
// for pixel, whether the step was written straight into the window's pixels or drawn there
// from the output: for each of the player's own transitions and an installed one, at a place
// inside a window larger than the step (rows of the window's length), into a memory DC, and
// where a clip keeps part of the place out of reach (drawn then through the output).
TEST(Transitions, AStepDrawnOnAWindowIsTheStepsOutputPixelForPixel)
{
    glimmora::test::ScopedFrei0rPath plugins(glimmora::test::Frei0rTestPluginFolder());
    // Odd sizes: rows end between whole groups of pixels, and the plug-in works padded.
    constexpr LONG w = 67, h = 21;
    constexpr int kLeft = 5, kTop = 7;
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "GlimmoraStepTarget";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, "GlimmoraStepTarget", "", WS_POPUP | WS_VISIBLE, 0, 0, 90, 40,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, 90, 40);
    HGDIOBJ old = SelectObject(memory, bitmap);
    constexpr COLORREF kAround = RGB(1, 2, 3);

    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    for (const char* name : { "Fade", "Wipe", "Push", "Box out", "test wipe" }) {
        ComPtr<ITransition> t = NoiseTransition(list, name, w, h);
        ASSERT_NE(t, nullptr);
        ComPtr<IPlayerImage> output;
        ASSERT_EQ(t->GetSurface(3, output.GetAddressOf()), S_OK);
        HDC out = nullptr;
        ASSERT_EQ(output->GetDC(&out), S_OK);
        output->ReleaseDC(out);
        struct Target {
            const char* what;
            bool window;
            bool clipped;
        };
        for (const Target& target : { Target { "window", true, false },
                 Target { "memory", false, false }, Target { "clipped window", true, true } }) {
            for (float p : { 0.0f, 0.3f, 0.77f, 1.0f }) {
                SCOPED_TRACE(std::string(name) + ", " + target.what + " at " + std::to_string(p));
                HDC dc = target.window ? GetDC(window) : memory;
                HBRUSH around = CreateSolidBrush(kAround);
                const RECT all { 0, 0, 90, 40 };
                FillRect(dc, &all, around);
                DeleteObject(around);
                if (target.clipped)
                    IntersectClipRect(dc, 0, 0, kLeft + w - 3, 40);
                ASSERT_EQ(t->SetProgress(p), S_OK);
                // Straight where the whole place can be written, else not at all.
                EXPECT_EQ(t->ExecuteInto(dc, kLeft, kTop), target.clipped ? S_FALSE : S_OK);
                const RECT place { kLeft, kTop, kLeft + w, kTop + h };
                ASSERT_EQ(DrawTransitionStep(*t.Get(), *output.Get(), dc, place), S_OK);
                // The output as the step makes it there.
                ASSERT_EQ(t->Execute(), S_OK);
                if (target.clipped)
                    SelectClipRgn(dc, nullptr);
                int wrong = 0, outside = 0;
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 90; ++x) {
                        const bool in = x >= kLeft && x < kLeft + w && y >= kTop && y < kTop + h;
                        const bool reached = in && (!target.clipped || x < kLeft + w - 3);
                        const COLORREF got = GetPixel(dc, x, y);
                        if (reached)
                            wrong += got != GetPixel(out, x - kLeft, y - kTop);
                        else
                            outside += got != kAround;
                    }
                EXPECT_EQ(wrong, 0);
                EXPECT_EQ(outside, 0) << "drawn beyond its place";
                if (target.window)
                    ReleaseDC(window, dc);
            }
        }
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    DestroyWindow(window);
}

TEST(Transitions, InputsOfDifferentSizesStillDraw)
{
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    ComPtr<ITransition> t;
    ASSERT_EQ(CTransitionCatalog::CreateTransition(
                  TransitionEntry { 0, Named(list, "Wipe").clsid, 0, 32 }, t.GetAddressOf()),
        S_OK);
    ASSERT_EQ(t->CreateSurface(1, 30, 20), S_OK);
    ASSERT_EQ(t->CreateSurface(2, 20, 30), S_OK);
    Paint(t.Get(), 1, RGB(255, 0, 0));
    Paint(t.Get(), 2, RGB(0, 0, 255));
    ASSERT_EQ(t->Setup(), S_OK);
    ComPtr<IPlayerImage> output;
    ASSERT_EQ(t->GetSurface(3, output.GetAddressOf()), S_OK);
    HDC dc = nullptr;
    ASSERT_EQ(output->GetDC(&dc), S_OK);
    output->ReleaseDC(dc);
    ASSERT_EQ(t->SetProgress(0.0f), S_OK);
    ASSERT_EQ(t->Execute(), S_OK);
    EXPECT_EQ(GetPixel(dc, 25, 5), RGB(255, 0, 0));
    ASSERT_EQ(t->SetProgress(1.0f), S_OK);
    ASSERT_EQ(t->Execute(), S_OK);
    EXPECT_EQ(GetPixel(dc, 5, 25), RGB(0, 0, 255));
}

TEST(Transitions, SurfacesAndCreationRules)
{
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    ComPtr<ITransition> t;
    EXPECT_EQ(CTransitionCatalog::CreateTransition(
                  TransitionEntry { 1, list[0].clsid, 0, 32 }, t.GetAddressOf()),
        E_INVALIDARG);
    EXPECT_EQ(CTransitionCatalog::CreateTransition(
                  TransitionEntry { 0, CLSID {}, 0, 32 }, t.GetAddressOf()),
        E_FAIL);
    ASSERT_EQ(CTransitionCatalog::CreateTransition(
                  TransitionEntry { 0, list[0].clsid, 0, 32 }, t.GetAddressOf()),
        S_OK);
    EXPECT_EQ(t->Setup(), E_FAIL);
    EXPECT_EQ(t->CreateSurface(3, kW, kH), E_INVALIDARG);
    ComPtr<IPlayerImage> image;
    EXPECT_EQ(t->GetSurface(1, image.GetAddressOf()), E_FAIL);
    EXPECT_EQ(t->CreateSurface(1, 100000, 10), E_FAIL);

    // An input made from a picture takes the picture's size; the output the larger of both.
    ComPtr<IPlayerImage> picture;
    ASSERT_EQ(CreateDibImage(nullptr, EntityImageInfo { 0, 30, 20, 24, 0 }, picture.GetAddressOf()),
        S_OK);
    ASSERT_EQ(t->SetInputImage(1, picture.Get()), S_OK);
    ASSERT_EQ(t->CreateSurface(2, 10, 40), S_OK);
    ASSERT_EQ(t->Setup(), S_OK);
    ASSERT_EQ(t->GetSurface(3, image.GetAddressOf()), S_OK);
    EntityImageInfo info;
    ASSERT_TRUE(image->GetInfo(&info));
    EXPECT_EQ(info.width, 30u);
    EXPECT_EQ(info.height, 40u);
    EXPECT_EQ(t->SetInputImage(3, picture.Get()), E_INVALIDARG);
}

// An installed transition (the tests' frei0r wipe) is listed after the player's own and
// plays through the player's interface: its steps give the plug-in the progress in 255ths,
// and saved settings reach it (a "reverse" wipe comes in from the right).
TEST(Transitions, AnInstalledTransitionPlaysThroughThePlayersInterface)
{
    glimmora::test::ScopedFrei0rPath plugins(glimmora::test::Frei0rTestPluginFolder());
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    const TransitionInfo& wipe = Named(list, "test wipe");
    EXPECT_TRUE(wipe.installed);
    EXPECT_TRUE(wipe.clsid == Frei0rPluginId("test wipe"));
    EXPECT_FALSE(Named(list, "Fade").installed);
    EXPECT_LT(&Named(list, "Box out"), &wipe) << "the player's own come first";

    ComPtr<IStream> reverse;
    ComPtr<IPropertySet> set;
    ASSERT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    set->SetBoolByName("reverse", TRUE);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, reverse.GetAddressOf()), S_OK);
    ASSERT_EQ(set->Save(reverse.Get()), S_OK);

    struct Case {
        const char* what;
        IStream* settings;
        bool fromTheRight;
    };
    const Case cases[] = { { "defaults", nullptr, false }, { "reversed", reverse.Get(), true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.settings) {
            LARGE_INTEGER zero {};
            ASSERT_EQ(c.settings->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
        }
        ComPtr<ITransition> t;
        ASSERT_EQ(CTransitionCatalog::CreateTransition(
                      TransitionEntry { 0, wipe.clsid, 0, 32 }, t.GetAddressOf(), c.settings),
            S_OK);
        TransitionEntry head;
        CString name;
        DWORD capability = 0;
        ASSERT_EQ(t->GetInfo(&head, &name, &capability), S_OK);
        EXPECT_TRUE(head.clsid == wipe.clsid);
        EXPECT_EQ(name, "test wipe");
        EXPECT_EQ(capability, 4u);

        ASSERT_EQ(t->CreateSurface(1, kW, kH), S_OK);
        ASSERT_EQ(t->CreateSurface(2, kW, kH), S_OK);
        Paint(t.Get(), 1, RGB(255, 0, 0));
        Paint(t.Get(), 2, RGB(0, 0, 255));
        ASSERT_EQ(t->Setup(), S_OK);
        ComPtr<IPlayerImage> output;
        ASSERT_EQ(t->GetSurface(3, output.GetAddressOf()), S_OK);
        EntityImageInfo info;
        ASSERT_TRUE(output->GetInfo(&info));
        EXPECT_EQ(info.width, static_cast<DWORD>(kW));
        for (float p : { 0.0f, 0.5f, 1.0f }) {
            ASSERT_EQ(t->SetProgress(p), S_OK);
            ASSERT_EQ(t->Execute(), S_OK);
            const Picture step = FromImage(output.Get());
            // The wipe writes the progress it was given into its first pixel.
            const double given = static_cast<double>(step.Pixel(0, 0)) / 0xFFFFFF;
            EXPECT_EQ(std::lround(given * 255), std::lround(p * 255)) << p;
            const int left = kW / 4, right = kW * 3 / 4;
            const bool leftIsNew = p == 1.0f || (p == 0.5f && !c.fromTheRight);
            const bool rightIsNew = p == 1.0f || (p == 0.5f && c.fromTheRight);
            EXPECT_EQ(step.Pixel(left, kH / 2), leftIsNew ? kBlue : kRed) << p;
            EXPECT_EQ(step.Pixel(right, kH / 2), rightIsNew ? kBlue : kRed) << p;
        }
    }
}

} // namespace

namespace {

// Surface index of t as a picture's pixels, 0x00RRGGBB.
std::vector<std::uint32_t> Pixels(ITransition* t, DWORD index)
{
    ComPtr<IPlayerImage> image;
    std::vector<std::uint32_t> pixels;
    if (FAILED(t->GetSurface(index, image.GetAddressOf())))
        return pixels;
    const Picture picture = FromImage(image.Get());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            pixels.push_back(picture.Pixel(x, y));
    return pixels;
}

} // namespace

// An input made to be drawn over is not blackened (one kept at its size keeps its pixels); an
// input drawn anew after Setup and read alone (ReadInput) gives every step a Setup after
// drawing both gives, for the player's transitions and an installed one; ReadInput refuses
// before Setup and for an input made at another size since, and an installed transition does
// not step from an input made and not read.
TEST(Transitions, AnInputDrawnAnewAfterSetupAndReadAloneStepsAsAfterAWholeSetup)
{
    glimmora::test::ScopedFrei0rPath plugins(glimmora::test::Frei0rTestPluginFolder());
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    for (const char* name : { "Fade", "Wipe", "Push", "Box out", "test wipe" }) {
        SCOPED_TRACE(name);
        const TransitionInfo& info = Named(list, name);
        const auto make = [&] {
            ComPtr<ITransition> t;
            EXPECT_EQ(CTransitionCatalog::CreateTransition(
                          TransitionEntry { 0, info.clsid, 0, 32 }, t.GetAddressOf()),
                S_OK);
            return t;
        };
        ComPtr<ITransition> whole = make(), prepared = make();
        ASSERT_TRUE(whole && prepared);
        ASSERT_EQ(whole->CreateSurface(1, kW, kH), S_OK);
        ASSERT_EQ(whole->CreateSurface(2, kW, kH), S_OK);
        Paint(whole.Get(), 1, RGB(255, 0, 0));
        Paint(whole.Get(), 2, RGB(0, 0, 255));
        ASSERT_EQ(whole->Setup(), S_OK);

        EXPECT_EQ(prepared->ReadInput(1), E_FAIL) << "nothing set up yet";
        ASSERT_EQ(prepared->CreateSurfaceToDraw(1, kW, kH), S_OK);
        Paint(prepared.Get(), 1, RGB(255, 0, 0));
        ASSERT_EQ(prepared->CreateSurfaceToDraw(1, kW, kH), S_OK);
        EXPECT_EQ(Pixels(prepared.Get(), 1), std::vector<std::uint32_t>(kW * kH, kRed))
            << "kept at its size, not blackened";
        ASSERT_EQ(prepared->CreateSurface(2, kW, kH), S_OK);
        ASSERT_EQ(prepared->Setup(), S_OK);
        // The next slide, as a change draws it.
        ASSERT_EQ(prepared->CreateSurfaceToDraw(2, kW, kH), S_OK);
        Paint(prepared.Get(), 2, RGB(0, 0, 255));
        if (info.installed) {
            ASSERT_EQ(prepared->SetProgress(0.5f), S_OK);
            EXPECT_TRUE(FAILED(prepared->Execute())) << "input 2 made and not read";
        }
        ASSERT_EQ(prepared->ReadInput(2), S_OK);
        for (float p : { 0.0f, 0.3f, 0.5f, 1.0f }) {
            ASSERT_EQ(whole->SetProgress(p), S_OK);
            ASSERT_EQ(prepared->SetProgress(p), S_OK);
            ASSERT_EQ(whole->Execute(), S_OK);
            ASSERT_EQ(prepared->Execute(), S_OK);
            EXPECT_EQ(Pixels(prepared.Get(), 3), Pixels(whole.Get(), 3)) << p;
        }
        ASSERT_EQ(prepared->CreateSurfaceToDraw(1, kW / 2, kH), S_OK);
        EXPECT_EQ(prepared->ReadInput(1), E_FAIL) << "made at another size since";
        EXPECT_EQ(prepared->ReadInput(3), E_INVALIDARG);
    }
}

// A slide exchanged into an input (a change lends its composed slide instead of copying it)
// gives every step the same slide drawn there gives, for the player's transitions and an
// installed one; the slide meanwhile holds what the input held, and exchanged back it has its
// own pixels again. An input of another size, or one not made, is not exchanged.
TEST(Transitions, ASlideExchangedIntoAnInputStepsAsTheSameSlideDrawnThere)
{
    glimmora::test::ScopedFrei0rPath plugins(glimmora::test::Frei0rTestPluginFolder());
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    for (const char* name : { "Fade", "Wipe", "Push", "Box out", "test wipe" }) {
        SCOPED_TRACE(name);
        ComPtr<ITransition> drawn = NoiseTransition(list, name, kW, kH);
        ComPtr<ITransition> exchanged = NoiseTransition(list, name, kW, kH);
        ASSERT_TRUE(drawn && exchanged);
        CSlideSurface slide;
        ASSERT_TRUE(slide.Create(kW, kH));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                slide.Bits()[y * kW + x] = Noise(5, x, y);
        const std::vector<std::uint32_t> own(slide.Bits(), slide.Bits() + kW * kH);
        {
            ComPtr<IPlayerImage> input;
            HDC dc = nullptr;
            ASSERT_EQ(drawn->GetSurface(2, input.GetAddressOf()), S_OK);
            ASSERT_EQ(input->GetDC(&dc), S_OK);
            BitBlt(dc, 0, 0, kW, kH, slide.GetDC(), 0, 0, SRCCOPY);
            input->ReleaseDC(dc);
        }
        ASSERT_EQ(drawn->ReadInput(2), S_OK);
        const std::vector<std::uint32_t> held = Pixels(exchanged.Get(), 2);
        ASSERT_EQ(exchanged->ExchangeInput(2, slide), S_OK);
        EXPECT_TRUE(std::equal(held.begin(), held.end(), slide.Bits()))
            << "the slide holds what the input held";
        ASSERT_EQ(exchanged->ReadInput(2), S_OK);
        for (float p : { 0.0f, 0.3f, 0.5f, 1.0f }) {
            ASSERT_EQ(drawn->SetProgress(p), S_OK);
            ASSERT_EQ(exchanged->SetProgress(p), S_OK);
            ASSERT_EQ(drawn->Execute(), S_OK);
            ASSERT_EQ(exchanged->Execute(), S_OK);
            EXPECT_EQ(Pixels(exchanged.Get(), 3), Pixels(drawn.Get(), 3)) << p;
        }
        ASSERT_EQ(exchanged->ExchangeInput(2, slide), S_OK);
        EXPECT_TRUE(std::equal(own.begin(), own.end(), slide.Bits())) << "its own pixels back";

        CSlideSurface other;
        ASSERT_TRUE(other.Create(kW, kH + 1));
        EXPECT_EQ(exchanged->ExchangeInput(1, other), E_FAIL) << "another size";
        EXPECT_EQ(exchanged->ExchangeInput(0, slide), E_INVALIDARG);
        ComPtr<ITransition> bare;
        ASSERT_EQ(CTransitionCatalog::CreateTransition(
                      TransitionEntry { 0, Named(list, name).clsid, 0, 32 }, bare.GetAddressOf()),
            S_OK);
        EXPECT_EQ(bare->ExchangeInput(1, slide), E_FAIL) << "no input made";
        EXPECT_TRUE(std::equal(own.begin(), own.end(), slide.Bits()));
    }
}
