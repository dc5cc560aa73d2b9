// show/transitions.cpp
//
// The player's transitions, drawn between 32-bit memory surfaces, and their catalogue (the
// manager that picks a show's next one is the player program's,
// player/engine/transition_manager.cpp). Each effect draws the whole output for one progress
// value, so a step never depends on the step before it and a view may skip steps when it
// runs late.
//
// An effect is defined by its GDI drawing (copies and a constant-alpha blend). When the three
// surfaces are of one size, as a view's always are, the same pixels are written straight into
// the surfaces' rows instead: a full-screen step through the GDI layer's general copies (a
// sampled block allocated per call, a division per channel) took several frames.
//
// An installed transition (a frei0r plug-in) is the installed-transition object of
// dx_transitions.h behind the player's interface: one piece of code lists, loads and steps
// the plug-ins for the player's shows and the main library's.
#include "show/transitions.h"

#include "show/dx_transitions.h"
#include "show/slide_surface.h"

#include "platform/ole/ref_counted.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/memory_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Draws the step at progress p (0: all of in1, 1: all of in2) into out; all three are
// w x h surfaces.
using EffectDraw = void (*)(HDC out, HDC in1, HDC in2, LONG w, LONG h, float p);

LONG Part(LONG whole, float p)
{
    return static_cast<LONG>(static_cast<float>(whole) * p + 0.5f);
}

void DrawFade(HDC out, HDC in1, HDC in2, LONG w, LONG h, float p)
{
    BitBlt(out, 0, 0, w, h, in1, 0, 0, SRCCOPY);
    const BLENDFUNCTION blend { AC_SRC_OVER, 0, static_cast<BYTE>(Part(255, p)), 0 };
    AlphaBlend(out, 0, 0, w, h, in2, 0, 0, w, h, blend);
}

void DrawWipe(HDC out, HDC in1, HDC in2, LONG w, LONG h, float p)
{
    const LONG edge = Part(w, p);
    BitBlt(out, 0, 0, edge, h, in2, 0, 0, SRCCOPY);
    BitBlt(out, edge, 0, w - edge, h, in1, edge, 0, SRCCOPY);
}

void DrawPush(HDC out, HDC in1, HDC in2, LONG w, LONG h, float p)
{
    const LONG shift = Part(w, p);
    BitBlt(out, 0, 0, w - shift, h, in1, shift, 0, SRCCOPY);
    BitBlt(out, w - shift, 0, shift, h, in2, 0, 0, SRCCOPY);
}

void DrawBox(HDC out, HDC in1, HDC in2, LONG w, LONG h, float p)
{
    BitBlt(out, 0, 0, w, h, in1, 0, 0, SRCCOPY);
    const LONG bw = Part(w, p), bh = Part(h, p);
    const LONG x = (w - bw) / 2, y = (h - bh) / 2;
    BitBlt(out, x, y, bw, bh, in2, x, y, SRCCOPY);
}

// The rows of three pictures of one size: the inputs top-down, w pixels a row, rows adjacent;
// the output's rows outStride pixels apart (w for the output surface, the window's row length
// for a window's pixels, negative for rows kept bottom-up).
struct Rows {
    const std::uint32_t* in1;
    const std::uint32_t* in2;
    std::uint32_t* out;
    LONG w, h;
    std::ptrdiff_t outStride;

    std::uint32_t* Out(LONG y) const { return out + static_cast<std::ptrdiff_t>(y) * outStride; }
};

// The same step as the effect's EffectDraw, written into the rows.
using EffectRows = void (*)(const Rows& rows, float p);

// A GDI copy leaves the fourth byte of what it writes 0.
constexpr std::uint32_t kColourBits = 0x00FFFFFFu;

void CopyColour(std::uint32_t* out, const std::uint32_t* in, LONG n)
{
    for (LONG i = 0; i < n; ++i)
        out[i] = in[i] & kColourBits;
}

// (a * alpha + b * (255 - alpha) + 127) / 255 for each colour byte of n pixels, as the GDI
// layer's constant-alpha blend gives it: x / 255 rounded is (x + 128 + ((x + 128) >> 8)) >> 8
// for every x a blend can reach, so 16 bits a channel hold the whole sum.
void BlendColour(
    std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b, LONG n, unsigned alpha)
{
    LONG i = 0;
#if defined(__SSE2__)
    const __m128i wa = _mm_set1_epi16(static_cast<short>(alpha));
    const __m128i wb = _mm_set1_epi16(static_cast<short>(255 - alpha));
    const __m128i half = _mm_set1_epi16(128);
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_set1_epi32(static_cast<int>(kColourBits));
    auto mix = [&](__m128i pa, __m128i pb) {
        __m128i x
            = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(pa, wa), _mm_mullo_epi16(pb, wb)), half);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = mix(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + i), _mm_and_si128(_mm_packus_epi16(lo, hi), colour));
    }
#endif
    for (; i < n; ++i) {
        std::uint32_t v = 0;
        for (int c = 0; c < 24; c += 8) {
            const unsigned x
                = ((a[i] >> c) & 0xFFu) * alpha + ((b[i] >> c) & 0xFFu) * (255 - alpha) + 128;
            v |= ((x + (x >> 8)) >> 8) << c;
        }
        out[i] = v;
    }
}

void RowsFade(const Rows& r, float p)
{
    const unsigned alpha = static_cast<unsigned>(Part(255, p));
    if (r.outStride == r.w) {
        BlendColour(r.out, r.in2, r.in1, r.w * r.h, alpha);
        return;
    }
    for (LONG y = 0; y < r.h; ++y) {
        const size_t row = static_cast<size_t>(y) * r.w;
        BlendColour(r.Out(y), r.in2 + row, r.in1 + row, r.w, alpha);
    }
}

void RowsWipe(const Rows& r, float p)
{
    const LONG edge = Part(r.w, p);
    for (LONG y = 0; y < r.h; ++y) {
        const size_t row = static_cast<size_t>(y) * r.w;
        CopyColour(r.Out(y), r.in2 + row, edge);
        CopyColour(r.Out(y) + edge, r.in1 + row + edge, r.w - edge);
    }
}

void RowsPush(const Rows& r, float p)
{
    const LONG shift = Part(r.w, p);
    for (LONG y = 0; y < r.h; ++y) {
        const size_t row = static_cast<size_t>(y) * r.w;
        CopyColour(r.Out(y), r.in1 + row + shift, r.w - shift);
        CopyColour(r.Out(y) + r.w - shift, r.in2 + row, shift);
    }
}

void RowsBox(const Rows& r, float p)
{
    const LONG bw = Part(r.w, p), bh = Part(r.h, p);
    const LONG x = (r.w - bw) / 2, y0 = (r.h - bh) / 2;
    for (LONG y = 0; y < r.h; ++y) {
        const size_t row = static_cast<size_t>(y) * r.w;
        std::uint32_t* out = r.Out(y);
        if (y < y0 || y >= y0 + bh || bw == 0) {
            CopyColour(out, r.in1 + row, r.w);
            continue;
        }
        CopyColour(out, r.in1 + row, x);
        CopyColour(out + x, r.in2 + row + x, bw);
        CopyColour(out + x + bw, r.in1 + row + x + bw, r.w - x - bw);
    }
}

struct Effect {
    CLSID clsid;
    const char* name;
    EffectDraw draw;
    EffectRows rows;
};

// The class ids are what show packages store: they never change.
const Effect kEffects[] = {
    { { 0x748A3738, 0xAC88, 0x4162, { 0xBF, 0x7D, 0x97, 0xFC, 0x80, 0xBC, 0x0F, 0x77 } }, "Fade",
        DrawFade, RowsFade },
    { { 0x840FF74D, 0x0D0C, 0x47A9, { 0x96, 0x87, 0x89, 0xFB, 0xE3, 0x52, 0x12, 0xF9 } }, "Wipe",
        DrawWipe, RowsWipe },
    { { 0xD9B1672C, 0x7B3E, 0x4C0D, { 0xA3, 0x59, 0x1D, 0x83, 0x7E, 0x90, 0xF4, 0x54 } }, "Push",
        DrawPush, RowsPush },
    { { 0x42784CEE, 0xA9CF, 0x4E13, { 0x83, 0xCF, 0x0D, 0x1D, 0xB5, 0xC4, 0x22, 0xAF } }, "Box out",
        DrawBox, RowsBox },
};

const Effect* FindEffect(const CLSID& clsid)
{
    for (const Effect& e : kEffects)
        if (e.clsid == clsid)
            return &e;
    return nullptr;
}

// Makes surface one of that size, within the sizes the player takes; blank: blackened, else
// left for the caller to draw over whole.
bool MakeTransitionSurface(CSlideSurface& surface, LONG width, LONG height, bool blank = true)
{
    if (width <= 0 || height <= 0 || width > kMaxPlayerImageSide || height > kMaxPlayerImageSide) {
        surface.Free();
        return false;
    }
    if (!surface.Create(width, height))
        return false;
    if (blank)
        PatBlt(surface.GetDC(), 0, 0, width, height, BLACKNESS);
    return true;
}

// SetInputImage of every transition: input index made at the image's size, and the image
// drawn into it 1:1 through the input's own drawable image.
HRESULT DrawTransitionInput(ITransition& transition, DWORD index, IPlayerImage* image)
{
    if (!image || (index != 1 && index != 2))
        return E_INVALIDARG;
    EntityImageInfo info;
    if (!image->GetInfo(&info))
        return E_FAIL;
    const LONG w = static_cast<LONG>(info.width), h = static_cast<LONG>(info.height);
    HRESULT hr = transition.CreateSurface(index, w, h);
    ComPtr<IPlayerImage> input;
    if (SUCCEEDED(hr))
        hr = transition.GetSurface(index, input.GetAddressOf());
    HDC dc = nullptr;
    if (SUCCEEDED(hr))
        hr = input->GetDC(&dc);
    if (FAILED(hr))
        return hr;
    const BOOL drawn = image->DrawStretched(dc, 0, 0, w, h, 0, 0, w, h);
    input->ReleaseDC(dc);
    return drawn ? S_OK : E_FAIL;
}

class CTransition final : public CRefCounted<Implements<ITransition>> {
public:
    explicit CTransition(const Effect& effect)
        : m_effect(effect)
    {
    }

    STDMETHODIMP SetInputImage(DWORD index, IPlayerImage* image) override
    {
        return DrawTransitionInput(*this, index, image);
    }

    STDMETHODIMP CreateSurface(DWORD index, LONG width, LONG height) override
    {
        if (index != 1 && index != 2)
            return E_INVALIDARG;
        return MakeTransitionSurface(m_surfaces[index - 1], width, height) ? S_OK : E_FAIL;
    }

    STDMETHODIMP CreateSurfaceToDraw(DWORD index, LONG width, LONG height) override
    {
        if (index != 1 && index != 2)
            return E_INVALIDARG;
        return MakeTransitionSurface(m_surfaces[index - 1], width, height, false) ? S_OK : E_FAIL;
    }

    STDMETHODIMP ExchangeInput(DWORD index, CSlideSurface& picture) override
    {
        if (index != 1 && index != 2)
            return E_INVALIDARG;
        CSlideSurface& input = m_surfaces[index - 1];
        if (!input.IsValid() || !picture.IsValid() || picture.Width() != input.Width()
            || picture.Height() != input.Height())
            return E_FAIL;
        input.Swap(picture);
        return S_OK;
    }

    STDMETHODIMP Setup() override
    {
        if (!m_surfaces[0].IsValid() || !m_surfaces[1].IsValid())
            return E_FAIL;
        const SIZE a = m_surfaces[0].Size(), b = m_surfaces[1].Size();
        if (!MakeTransitionSurface(m_surfaces[2], std::max(a.cx, b.cx), std::max(a.cy, b.cy)))
            return E_FAIL;
        m_setupSizes[0] = a;
        m_setupSizes[1] = b;
        return S_OK;
    }

    // The steps read the inputs' pixels as they are: nothing to read ahead.
    STDMETHODIMP ReadInput(DWORD index) override
    {
        if (index != 1 && index != 2)
            return E_INVALIDARG;
        const SIZE size = m_surfaces[index - 1].Size();
        const SIZE set = m_setupSizes[index - 1];
        return m_surfaces[2].IsValid() && m_surfaces[index - 1].IsValid() && size.cx == set.cx
                && size.cy == set.cy
            ? S_OK
            : E_FAIL;
    }

    STDMETHODIMP SetProgress(float progress) override
    {
        m_progress = std::clamp(progress, 0.0f, 1.0f);
        return S_OK;
    }

    STDMETHODIMP Execute() override
    {
        if (!m_surfaces[2].IsValid())
            return E_FAIL;
        const SIZE size = m_surfaces[2].Size();
        if (OneSize()) {
            m_effect.rows(Rows { m_surfaces[0].Bits(), m_surfaces[1].Bits(), m_surfaces[2].Bits(),
                              size.cx, size.cy, size.cx },
                m_progress);
            return S_OK;
        }
        m_effect.draw(m_surfaces[2].GetDC(), m_surfaces[0].GetDC(), m_surfaces[1].GetDC(), size.cx,
            size.cy, m_progress);
        return S_OK;
    }

    STDMETHODIMP ExecuteInto(HDC dc, int x, int y) override
    {
        if (!m_surfaces[2].IsValid())
            return E_FAIL;
        if (!OneSize())
            return S_FALSE;
        const SIZE size = m_surfaces[2].Size();
        glimmora::gdi::DCPixels pixels;
        if (!pixels.Lock(dc, RECT { x, y, x + size.cx, y + size.cy }))
            return S_FALSE;
        m_effect.rows(Rows { m_surfaces[0].Bits(), m_surfaces[1].Bits(), pixels.Row(0), size.cx,
                          size.cy, pixels.Stride() },
            m_progress);
        return S_OK;
    }

    STDMETHODIMP GetSurface(DWORD index, IPlayerImage** image) override
    {
        if (!image)
            return E_INVALIDARG;
        if (index < 1 || index > 3 || !m_surfaces[index - 1].IsValid())
            return E_FAIL;
        return CreateSurfaceImage(
            m_surfaces[index - 1].GetDC(), m_surfaces[index - 1].Size(), image);
    }

    STDMETHODIMP GetInfo(TransitionEntry* head, CString* name, DWORD* capability) override
    {
        if (head) {
            head->kind = 0;
            head->clsid = m_effect.clsid;
        }
        if (name)
            *name = m_effect.name;
        if (capability)
            *capability |= 4;
        return S_OK;
    }

private:
    // The inputs are of the output's size: the step is written row by row.
    bool OneSize() const
    {
        const SIZE size = m_surfaces[2].Size();
        const SIZE a = m_surfaces[0].Size(), b = m_surfaces[1].Size();
        return a.cx == size.cx && a.cy == size.cy && b.cx == size.cx && b.cy == size.cy;
    }

    const Effect& m_effect;
    CSlideSurface m_surfaces[3]; // inputs 1 and 2, output 3
    SIZE m_setupSizes[2] {}; // the inputs' sizes at the last Setup
    float m_progress = 0.0f;
};

// A transition installed on the machine, seen as one of the player's. Its surfaces are the
// installed transition's: an image handed out holds its surface's view, so a surface lives as
// long as the image even when its slot is made again, and a slot no image holds any more can
// be used again when it is made at the same size. A step gives the plug-in its progress in
// 255ths, as every installed transition is stepped.
class CInstalledTransition final : public CRefCounted<Implements<ITransition>> {
public:
    explicit CInstalledTransition(ComPtr<IDxTransition> transition)
        : m_transition(std::move(transition))
    {
    }

    STDMETHODIMP SetInputImage(DWORD index, IPlayerImage* image) override
    {
        return DrawTransitionInput(*this, index, image);
    }

    STDMETHODIMP CreateSurface(DWORD index, LONG width, LONG height) override
    {
        if (index != 1 && index != 2)
            return E_INVALIDARG;
        if (width > kMaxPlayerImageSide || height > kMaxPlayerImageSide)
            return E_FAIL;
        return m_transition->CreateSurface(index, width, height);
    }

    STDMETHODIMP CreateSurfaceToDraw(DWORD index, LONG width, LONG height) override
    {
        if (index != 1 && index != 2)
            return E_INVALIDARG;
        if (width > kMaxPlayerImageSide || height > kMaxPlayerImageSide)
            return E_FAIL;
        return m_transition->CreateSurfaceToDraw(index, width, height);
    }

    STDMETHODIMP ExchangeInput(DWORD index, CSlideSurface& picture) override
    {
        return m_transition->ExchangeInput(index, picture);
    }

    STDMETHODIMP Setup() override { return m_transition->Setup(); }

    STDMETHODIMP ReadInput(DWORD index) override { return m_transition->ReadInput(index); }

    STDMETHODIMP SetProgress(float progress) override
    {
        m_progress = std::clamp(progress, 0.0f, 1.0f);
        return S_OK;
    }

    STDMETHODIMP Execute() override { return m_transition->Step(Progress()); }

    STDMETHODIMP ExecuteInto(HDC dc, int x, int y) override
    {
        SIZE size {};
        ComPtr<CDxSurface> output;
        if (FAILED(m_transition->GetSurface(3, output.GetAddressOf()))
            || FAILED(output->GetSize(&size)))
            return E_FAIL;
        glimmora::gdi::DCPixels pixels;
        if (!pixels.Lock(dc, RECT { x, y, x + size.cx, y + size.cy }))
            return S_FALSE;
        return m_transition->StepInto(Progress(), pixels.Row(0), pixels.Stride());
    }

    STDMETHODIMP GetSurface(DWORD index, IPlayerImage** image) override
    {
        if (!image)
            return E_INVALIDARG;
        HDC dc = nullptr;
        SIZE size {};
        ComPtr<CDxSurface> view;
        if (index < 1 || index > 3 || FAILED(View(index, &dc, &size, view)))
            return E_FAIL;
        return CreateSurfaceImage(dc, size, image, view.Get());
    }

    STDMETHODIMP GetInfo(TransitionEntry* head, CString* name, DWORD* capability) override
    {
        TransitionSetting record;
        CString text;
        DWORD installed = 0;
        const HRESULT hr = m_transition->GetInfo(&record, &text, &installed);
        if (FAILED(hr))
            return hr;
        if (head) {
            head->kind = 0;
            head->clsid = record.GetClsid();
        }
        if (name)
            *name = text;
        // The player shows no parameters: the show plays the plug-in as its settings say.
        if (capability)
            *capability |= 4;
        return S_OK;
    }

private:
    // The plug-in is stepped in 255ths.
    BYTE Progress() const { return static_cast<BYTE>(std::lround(m_progress * 255.0f)); }

    // The drawing context, size and view of surface index.
    HRESULT View(DWORD index, HDC* dc, SIZE* size, ComPtr<CDxSurface>& view)
    {
        HRESULT hr = m_transition->GetSurface(index, view.GetAddressOf());
        if (SUCCEEDED(hr))
            hr = view->GetSize(size);
        // The context belongs to the surface, not to the lock: it stays valid unlocked.
        if (SUCCEEDED(hr))
            hr = view->GetDC(dc);
        if (FAILED(hr))
            return hr;
        view->ReleaseDC();
        return S_OK;
    }

    ComPtr<IDxTransition> m_transition;
    float m_progress = 0.0f;
};

// The catalogue of the transitions installed on the machine; empty when it cannot be made.
ComPtr<CDxTransitionCatalog> InstalledTransitionCatalog()
{
    ComPtr<CDxEffectProvider> provider;
    ComPtr<CDxTransitionCatalog> catalog;
    if (FAILED(CreateDxEffectProvider(provider.GetAddressOf()))
        || FAILED(provider->CreateCatalog(kEffectKindTransform, catalog.GetAddressOf())))
        return nullptr;
    return catalog;
}

} // namespace

HRESULT DrawTransitionStep(ITransition& transition, IPlayerImage& output, HDC dc, const RECT& rect)
{
    EntityImageInfo info;
    if (!output.GetInfo(&info))
        return E_FAIL;
    const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
    const LONG sw = static_cast<LONG>(info.width), sh = static_cast<LONG>(info.height);
    if (w == sw && h == sh) {
        const HRESULT hr = transition.ExecuteInto(dc, rect.left, rect.top);
        if (hr != S_FALSE)
            return hr;
    }
    const HRESULT hr = transition.Execute();
    if (FAILED(hr))
        return hr;
    return output.DrawStretched(dc, rect.left, rect.top, w, h, 0, 0, sw, sh) ? S_OK : E_FAIL;
}

void CTransitionCatalog::Enumerate(std::vector<TransitionInfo>& list)
{
    for (const Effect& e : kEffects)
        list.push_back(TransitionInfo { 0, e.clsid, e.name, false });
    ComPtr<CDxTransitionCatalog> installed = InstalledTransitionCatalog();
    std::vector<TransitionSetting> records;
    if (!installed || FAILED(installed->Enumerate(0, &records)))
        return;
    for (const TransitionSetting& record : records) {
        ComPtr<IDxTransition> transition;
        CString name;
        if (SUCCEEDED(installed->CreateTransition(&record, transition.GetAddressOf()))
            && SUCCEEDED(transition->GetInfo(nullptr, &name, nullptr)))
            list.push_back(TransitionInfo { 0, record.GetClsid(), name, true });
    }
}

HRESULT CTransitionCatalog::CreateTransition(const TransitionEntry& entry, ITransition** transition,
    IStream* settings, CDxTransitionCatalog* installed)
{
    if (!transition || entry.kind != 0)
        return E_INVALIDARG;
    if (const Effect* effect = FindEffect(entry.clsid))
        return NewObject<CTransition>(transition, *effect);
    *transition = nullptr;
    ComPtr<CDxTransitionCatalog> catalog
        = installed ? ComPtr<CDxTransitionCatalog>(installed) : InstalledTransitionCatalog();
    if (!catalog)
        return E_FAIL;
    TransitionSetting record;
    record.SetClsid(entry.clsid);
    ComPtr<IDxTransition> made;
    const HRESULT hr = catalog->CreateTransition(&record, made.GetAddressOf());
    if (FAILED(hr))
        return hr;
    if (settings)
        if (ComPtr<IDxTransitionSettings> parameters
            = made.As<IDxTransitionSettings>(IID_IDxTransitionSettings))
            parameters->LoadSettings(settings);
    return NewObject<CInstalledTransition>(transition, std::move(made));
}
