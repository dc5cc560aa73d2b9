// slideshow/presentation/slide_painter.cpp
//
// Composing a slide and bringing it on screen with its effect (slide_painter.h).
#include "slideshow/presentation/slide_painter.h"

#include "slideshow/presentation/slideshow_player.h"

#include "slideshow/model/kit_effect_painter.h"
#include "slideshow/model/title_paint.h"

#include "player/engine/transitions.h"

#include "album/item_records.h"
#include "core/options.h"

#include "platform/imaging/kit_paint.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstring>

// ---- CSlideSurface -----------------------------------------------------------------------------

BOOL CSlideSurface::Create(LONG width, LONG height)
{
    if (m_dc && width == m_width && height == m_height)
        return TRUE;
    Free();
    if (width <= 0 || height <= 0)
        return FALSE;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = m_dc ? CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!m_bitmap || !bits) {
        Free();
        return FALSE;
    }
    m_old = SelectObject(m_dc, m_bitmap);
    m_bits = static_cast<DWORD*>(bits);
    m_width = width;
    m_height = height;
    return TRUE;
}

void CSlideSurface::Free()
{
    if (m_dc && m_old)
        SelectObject(m_dc, m_old);
    if (m_bitmap)
        DeleteObject(m_bitmap);
    if (m_dc)
        DeleteDC(m_dc);
    m_dc = nullptr;
    m_bitmap = nullptr;
    m_old = nullptr;
    m_bits = nullptr;
    m_width = m_height = 0;
}

DWORD CSlideSurface::Pixel(LONG x, LONG y) const
{
    if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_bits[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)]
        & 0xFFFFFF;
}

BOOL CSlideSurface::CopyToKit(KitBitmap* bitmap) const
{
    if (!m_bits || !bitmap)
        return FALSE;
    if (KitCreateBitmap(bitmap, KIT_MEMORY_CONVENTIONAL, m_width, m_height, 24, KIT_ORDER_BGR,
            nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return FALSE;
    for (LONG y = 0; y < m_height; ++y) {
        const DWORD* from = m_bits + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        BYTE* to
            = bitmap->Data + static_cast<size_t>(y) * static_cast<size_t>(bitmap->BytesPerLine);
        for (LONG x = 0; x < m_width; ++x) {
            to[3 * x] = static_cast<BYTE>(from[x]);
            to[3 * x + 1] = static_cast<BYTE>(from[x] >> 8);
            to[3 * x + 2] = static_cast<BYTE>(from[x] >> 16);
        }
    }
    return TRUE;
}

void CSlideSurface::Swap(CSlideSurface& other)
{
    std::swap(m_dc, other.m_dc);
    std::swap(m_bitmap, other.m_bitmap);
    std::swap(m_old, other.m_old);
    std::swap(m_bits, other.m_bits);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
}

namespace {

// The effect painter of one slide: the kit's effects paint the composed slide onto the
// screen; a plug-in transition goes from the picture on screen to the composed slide through
// the player program's transitions.
class CPresentEffectPainter : public IEffectPainter {
public:
    CPresentEffectPainter(HDC dc, const CSlideSurface& from, const CSlideSurface& to,
        const KitBitmap* toKit, int& steps)
        : m_dc(dc)
        , m_from(from)
        , m_to(to)
        , m_kit(dc, toKit)
        , m_steps(steps)
    {
    }

    int PaintKitPass(const KitEffectPass& pass, const EffectStatus& status) override
    {
        ++m_steps;
        return m_kit.PaintKitPass(pass, status);
    }

    BOOL PrepareTransform(const EffectKey& key, DWORD direction, IStream*) override
    {
        if (key.kind != kEffectKindTransform || key.IsNumeric())
            return FALSE;
        const TransitionEntry entry { 0, key.setting.GetClsid(), direction, 32 };
        if (FAILED(CTransitionCatalog::CreateTransition(entry, m_transition.GetAddressOf())))
            return FALSE;
        const LONG w = m_to.Width(), h = m_to.Height();
        if (FAILED(m_transition->CreateSurface(1, w, h))
            || FAILED(m_transition->CreateSurface(2, w, h)))
            return FALSE;
        // Input 1 is where a forward transition starts.
        const CSlideSurface* pictures[2] = { &m_from, &m_to };
        for (DWORD index = 1; index <= 2; ++index) {
            const CSlideSurface* picture = pictures[(index == 1) == (direction == 0) ? 0 : 1];
            ComPtr<IPlayerImage> surface;
            HDC dc = nullptr;
            if (FAILED(m_transition->GetSurface(index, surface.GetAddressOf()))
                || FAILED(surface->GetDC(&dc)))
                return FALSE;
            if (picture->IsValid())
                BitBlt(dc, 0, 0, w, h, picture->GetDC(), 0, 0, SRCCOPY);
            else
                PatBlt(dc, 0, 0, w, h, BLACKNESS);
            surface->ReleaseDC(dc);
        }
        return SUCCEEDED(m_transition->Setup())
            && SUCCEEDED(m_transition->GetSurface(3, m_output.GetAddressOf()));
    }

    BOOL DrawTransformStep(DWORD progress, const RECT& dest) override
    {
        if (!m_transition || !m_output)
            return FALSE;
        if (FAILED(m_transition->SetProgress(static_cast<float>(progress) / 255.0f))
            || FAILED(m_transition->Execute()))
            return FALSE;
        const LONG w = dest.right - dest.left, h = dest.bottom - dest.top;
        m_output->DrawStretched(m_dc, dest.left, dest.top, w, h, 0, 0, m_to.Width(), m_to.Height());
        ++m_steps;
        return TRUE;
    }

    void ReleaseTransform() override
    {
        m_output = nullptr;
        m_transition = nullptr;
    }

    void Wait(DWORD milliseconds) override { Sleep(milliseconds); }

private:
    HDC m_dc;
    const CSlideSurface& m_from;
    const CSlideSurface& m_to;
    CKitEffectPainter m_kit;
    int& m_steps;
    ComPtr<ITransition> m_transition;
    ComPtr<IPlayerImage> m_output;
};

// The picture's size fitted into the area, centred both ways, never enlarged.
RECT FitRect(LONG width, LONG height, const RECT& area)
{
    const LONG aw = area.right - area.left, ah = area.bottom - area.top;
    LONG w = width, h = height;
    if (w > aw || h > ah) {
        if (static_cast<LONGLONG>(w) * ah > static_cast<LONGLONG>(h) * aw) {
            h = static_cast<LONG>(static_cast<LONGLONG>(h) * aw / std::max<LONG>(w, 1));
            w = aw;
        } else {
            w = static_cast<LONG>(static_cast<LONGLONG>(w) * ah / std::max<LONG>(h, 1));
            h = ah;
        }
    }
    const LONG x = area.left + (aw - w) / 2, y = area.top + (ah - h) / 2;
    return RECT { x, y, x + std::max<LONG>(w, 1), y + std::max<LONG>(h, 1) };
}

HFONT MakeFont(const LOGFONT& from, LONG slideHeight, int divisor)
{
    LOGFONT lf = from;
    if (lf.lfHeight == 0)
        lf.lfHeight = -std::max<LONG>(12, slideHeight / divisor);
    if (!lf.lfFaceName[0])
        std::strcpy(lf.lfFaceName, "Sans");
    return CreateFontIndirect(&lf);
}

} // namespace

// ---- CSlidePainter -----------------------------------------------------------------------------

void CSlidePainter::Compose(CSlideSurface& surface, LONG width, LONG height)
{
    if (!surface.Create(width, height))
        return;
    HDC dc = surface.GetDC();
    const CSlideShowProfile& profile = m_player.GetProfile();
    const RECT slide { 0, 0, width, height };
    HBRUSH background = CreateSolidBrush(m_player.GetSlideBackground());
    FillRect(dc, &slide, background);
    DeleteObject(background);
    if (const KitBitmap* bitmap = m_player.GetBitmap()) {
        const RECT image = FitRect(bitmap->Width, bitmap->Height, slide);
        const RECT source { 0, 0, bitmap->Width, bitmap->Height };
        KitPaintDC(dc, bitmap, &source, nullptr, &image, nullptr, SRCCOPY);
        // The title is part of the slide: it comes on with the picture's effect.
        const CTextBlock* title = m_player.GetSlideTitle();
        if (profile.settings.showTitle && title)
            PaintTitle(dc, *title, slide, &image, m_player.GetTitleText());
    }
    DrawCaptions(dc, slide);
    if (m_player.FileInfoOn())
        DrawFileInfo(dc, slide);
}

BOOL CSlidePainter::PaintSlide(HDC dc, const RECT& rect, const EffectStatus& status)
{
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    m_stepsDrawn = 0;
    m_lastKind = 0;
    if (width <= 0 || height <= 0)
        return FALSE;
    Compose(m_next, width, height);
    if (!m_next.IsValid())
        return FALSE;
    if (!m_current.IsValid() && m_current.Create(width, height)) {
        HBRUSH background = CreateSolidBrush(m_player.GetProfile().backgroundColor);
        const RECT all { 0, 0, width, height };
        FillRect(m_current.GetDC(), &all, background);
        DeleteObject(background);
    }
    const CSlideShowProfile& profile = m_player.GetProfile();
    // An item that switches its effect off is shown plainly.
    const CEffectSet* slideEffect = m_player.GetSlideEffect();
    const CEffectSet& effect = slideEffect ? *slideEffect : profile.settings.imageEffect;
    int result = 0;
    const KitBitmap* bitmap = m_player.GetBitmap();
    const BOOL effects = profile.settings.showEffects && slideEffect && m_player.IsSlideshow()
        && bitmap && bitmap->Width >= 6 && bitmap->Height >= 6;
    if (effects && !(effect.key.kind == kEffectKindKit && effect.key.GetCode() == kEffectNormal)) {
        KitBitmap composed {};
        const BOOL kit = effect.key.kind == kEffectKindKit && m_next.CopyToKit(&composed);
        CPresentEffectPainter painter(
            dc, m_current, m_next, kit ? &composed : nullptr, m_stepsDrawn);
        if (effect.key.kind == kEffectKindTransform || kit) {
            m_lastKind = effect.key.kind;
            result = effect.Paint(painter, SIZE { width, height }, rect, status);
        }
        KitFreeBitmap(&composed);
    }
    // Interrupted, failed or plain: the slide is completed at once.
    if (result != 1)
        BitBlt(dc, rect.left, rect.top, width, height, m_next.GetDC(), 0, 0, SRCCOPY);
    m_current.Swap(m_next);
    return result == 1;
}

void CSlidePainter::PaintPlain(HDC dc, const RECT& rect)
{
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (m_current.IsValid() && m_current.Width() == width && m_current.Height() == height) {
        BitBlt(dc, rect.left, rect.top, width, height, m_current.GetDC(), 0, 0, SRCCOPY);
        return;
    }
    if (m_player.GetBitmap()) {
        Compose(m_current, width, height);
        if (m_current.IsValid()) {
            BitBlt(dc, rect.left, rect.top, width, height, m_current.GetDC(), 0, 0, SRCCOPY);
            return;
        }
    }
    HBRUSH background = CreateSolidBrush(m_player.GetProfile().backgroundColor);
    FillRect(dc, &rect, background);
    DeleteObject(background);
}

void CSlidePainter::DrawCaptions(HDC dc, const RECT& slide)
{
    const CSlideShowSettings& s = m_player.GetProfile().settings;
    if (!m_player.CaptionsOn() || !s.showCaptions)
        return;
    const CString text = m_player.GetCaptionText();
    if (text.IsEmpty())
        return; // not even the background
    RECT area = s.GetCaptionRect(slide);
    HFONT font = MakeFont(s.captionFont.lf, slide.bottom - slide.top, 24);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const COLORREF oldColor = SetTextColor(dc, s.captionTextColor);
    UINT flags = DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS;
    flags |= s.captionHAlign == 1 ? DT_CENTER : s.captionHAlign == 2 ? DT_RIGHT : DT_LEFT;
    RECT measured = area;
    DrawText(dc, text, -1, &measured, flags | DT_CALCRECT);
    const LONG textHeight = measured.bottom - measured.top;
    const LONG areaHeight = area.bottom - area.top;
    if (s.captionVAlign != 0 && textHeight < areaHeight) {
        const LONG top = s.captionVAlign == 1 ? area.top + (areaHeight - textHeight) / 2
                                              : area.bottom - textHeight;
        area.top = top;
        area.bottom = top + textHeight;
    }
    int oldMode = SetBkMode(dc, TRANSPARENT);
    if (s.captionBackground && s.captionBackAlpha >= 255) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, s.captionBackColor);
    } else if (s.captionBackAlpha < 255) {
        // A translucent box under the text, two pixels wider than the text.
        const LONG textWidth = measured.right - measured.left;
        LONG left = area.left;
        if (s.captionHAlign == 1)
            left = area.left + ((area.right - area.left) - textWidth) / 2;
        else if (s.captionHAlign == 2)
            left = area.right - textWidth;
        const RECT box { left - 2, area.top, left + textWidth + 2, area.top + textHeight };
        CSlideSurface fill;
        if (fill.Create(box.right - box.left, box.bottom - box.top)) {
            HBRUSH brush = CreateSolidBrush(s.captionBackground ? s.captionBackColor : 0);
            const RECT all { 0, 0, fill.Width(), fill.Height() };
            FillRect(fill.GetDC(), &all, brush);
            DeleteObject(brush);
            const BLENDFUNCTION blend { AC_SRC_OVER, 0,
                static_cast<BYTE>(std::min<DWORD>(g_RealCaptionsTransparency, 255)), 0 };
            AlphaBlend(dc, box.left, box.top, fill.Width(), fill.Height(), fill.GetDC(), 0, 0,
                fill.Width(), fill.Height(), blend);
        }
    }
    DrawText(dc, text, -1, &area, flags);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

void CSlidePainter::DrawFileInfo(HDC dc, const RECT& slide)
{
    const CString text = m_player.GetInfoText();
    if (text.IsEmpty())
        return;
    LOGFONT lf {};
    HFONT font = MakeFont(lf, slide.bottom - slide.top, 40);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT area { slide.left + 10, slide.top + 8, slide.right - 10, slide.bottom };
    // A dark outline keeps the line readable on light and dark pictures alike.
    SetTextColor(dc, RGB(0, 0, 0));
    RECT shadow = area;
    OffsetRect(&shadow, 1, 1);
    DrawText(dc, text, -1, &shadow, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE);
    const COLORREF oldColor = SetTextColor(dc, RGB(255, 255, 255));
    DrawText(dc, text, -1, &area, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}
