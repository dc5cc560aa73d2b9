// core/log_font.cpp
//
// Font descriptions: their registry form, the library's default fonts, and heights measured
// through a font made on the screen.
#include "core/log_font.h"

#include "core/settings.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DWORD kFontSpecBody = sizeof(LOGFONT) + sizeof(DWORD); // 64

// The screen's vertical dots per inch, or 0 when the screen cannot be asked.
int ScreenDpiY()
{
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 0;
    // Read before the context is released, as it cannot be asked afterwards.
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

// The metrics of the font lf describes, made on the screen. FALSE when none can be made.
BOOL MeasureFont(const LOGFONT& lf, TEXTMETRIC* tm)
{
    HFONT font = CreateFontIndirect(&lf);
    if (!font)
        return FALSE;
    BOOL ok = FALSE;
    if (HDC dc = GetDC(nullptr)) {
        // The old font goes back before the context is released, because a font still selected
        // into a context must not be deleted.
        HGDIOBJ old = SelectObject(dc, font);
        ok = GetTextMetrics(dc, tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    DeleteObject(font);
    return ok;
}

} // namespace

// The stored value is a four-byte count followed by the LOGFONT and the colour. E_FAIL means there
// is no value; one of four bytes or fewer gives S_OK and changes nothing.
HRESULT FontSpec::Load(LPCSTR section, LPCSTR valueName)
{
    BYTE* data = nullptr;
    const DWORD size = ReadSettingBinary(section, valueName, &data);
    if (!data)
        return E_FAIL;
    // This test also keeps size - 4 from wrapping around below.
    if (size > 4) {
        DWORD used = 0;
        std::memcpy(&used, data, 4);
        // Never more than the value holds, so a short value cannot read past its end.
        const DWORD count = std::min({ used, kFontSpecBody, size - 4 });
        BYTE body[kFontSpecBody];
        // The body starts as the present font and colour, and the stored bytes are laid over it,
        // so a short value replaces only its beginning. With a count of 64 in a value of 44 bytes,
        // 40 bytes are taken and the rest of the face name and the colour stay.
        std::memcpy(body, &lf, sizeof(LOGFONT));
        std::memcpy(body + sizeof(LOGFONT), &color, sizeof(DWORD));
        std::memcpy(body, data + 4, count);
        std::memcpy(&lf, body, sizeof(LOGFONT));
        std::memcpy(&color, body + sizeof(LOGFONT), sizeof(DWORD));
    }
    // The buffer comes from ReadSettingBinary and is freed here.
    delete[] data;
    return S_OK;
}

void FontSpec::Save(LPCSTR section, LPCSTR valueName) const
{
    BYTE data[4 + kFontSpecBody];
    const DWORD used = kFontSpecBody;
    std::memcpy(data, &used, 4);
    std::memcpy(data + 4, &lf, sizeof(LOGFONT));
    std::memcpy(data + 4 + sizeof(LOGFONT), &color, sizeof(DWORD));
    WriteSettingBinary(section, valueName, data, sizeof(data));
}

void InitDefaultLogFont(LOGFONT* lf)
{
    if (!lf)
        return;
    *lf = LOGFONT {};
    // A negative height asks for the character height, without the internal leading.
    lf->lfHeight = -12;
    lf->lfWeight = FW_NORMAL;
    lf->lfCharSet = DEFAULT_CHARSET;
    lf->lfOutPrecision = OUT_TT_PRECIS;
    lf->lfQuality = 1;
    std::strcpy(lf->lfFaceName, "Arial");
}

void InitGuiLogFont(LOGFONT* lf, LPCSTR face)
{
    if (!lf)
        return;
    *lf = LOGFONT {};
    // The stock font supplies the fields not set below, among them the face name, which stays when
    // face is null.
    GetObject(GetStockObject(ANSI_VAR_FONT), sizeof(LOGFONT), lf);
    lf->lfHeight = -8;
    lf->lfWidth = 0;
    lf->lfWeight = FW_NORMAL;
    lf->lfCharSet = DEFAULT_CHARSET;
    lf->lfOutPrecision = 0;
    lf->lfClipPrecision = 0;
    lf->lfQuality = 0;
    if (face) {
        // strncpy leaves a name that fills the field unterminated, hence the explicit zero after
        // it.
        std::strncpy(lf->lfFaceName, face, LF_FACESIZE - 1);
        lf->lfFaceName[LF_FACESIZE - 1] = '\0';
    }
}

int PointsToPixels(int points)
{
    const int dpi = ScreenDpiY();
    // A point is 1/72 inch: 12 points at 96 dpi are 16 pixels. MulDiv rounds to the nearest and
    // keeps the sign, so negative heights convert as well. Without a screen the number comes back
    // unchanged.
    return dpi > 0 ? MulDiv(points, dpi, 72) : points;
}

int PixelsToPoints(int pixels)
{
    const int dpi = ScreenDpiY();
    return dpi > 0 ? MulDiv(pixels, 72, dpi) : pixels;
}

int GetFontCharHeight(const LOGFONT& lf)
{
    // Zero or a negative height already states the character height, so no font is made.
    if (lf.lfHeight <= 0)
        return -lf.lfHeight;
    TEXTMETRIC tm {};
    if (!MeasureFont(lf, &tm))
        return -lf.lfHeight;
    // A positive height is that of the whole cell, so the internal leading is taken off to get the
    // character height.
    return tm.tmHeight - tm.tmInternalLeading;
}

int GetFontLineHeight(const LOGFONT& lf)
{
    TEXTMETRIC tm {};
    if (!MeasureFont(lf, &tm))
        return -lf.lfHeight;
    return tm.tmHeight + tm.tmExternalLeading;
}

int GetFontLineHeightTwips(const LOGFONT& lf)
{
    int dpi = ScreenDpiY();
    if (dpi <= 0)
        dpi = 96;
    LOGFONT sized = lf;
    // The height is in points here. The font is made twenty times as large, so that rounding to
    // whole pixels costs little: -12 at 96 dpi becomes -320 pixels. If that measures 368 pixels a
    // line, the result is 368 * 72 / 96 = 276, twentieths of a point at the original size.
    sized.lfHeight = MulDiv(lf.lfHeight * 20, dpi, 72);
    TEXTMETRIC tm {};
    if (!MeasureFont(sized, &tm))
        return lf.lfHeight * 20;
    return MulDiv(tm.tmHeight + tm.tmExternalLeading, 72, dpi);
}

namespace {

// Effects without the colour: the colour list and its label are hidden and disabled.
UINT_PTR HideColorHook(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        for (int id : { stc4, cmb4 }) {
            HWND item = ::GetDlgItem(dialog, id);
            ::ShowWindow(item, SW_HIDE);
            ::EnableWindow(item, FALSE);
        }
    }
    // Zero lets the dialog go on with its own handling of the message.
    return 0;
}

} // namespace

int FontSpec::Choose(HWND owner, DWORD flags)
{
    // The dialog works on a copy, so lf and color stay as they were when it is cancelled or fails,
    // which returns 2.
    LOGFONT work = lf;
    if (flags & kChooseFontPoints)
        work.lfHeight = PointsToPixels(lf.lfHeight);
    CHOOSEFONT choose {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.lpLogFont = &work;
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE;
    choose.nSizeMin = 8;
    choose.nSizeMax = 72;
    if (flags & kChooseFontTrueType)
        choose.Flags |= CF_TTONLY;
    if (flags & kChooseFontFixedPitch)
        choose.Flags |= CF_FIXEDPITCHONLY;
    if (flags & (kChooseFontEffects | kChooseFontNoColor)) {
        choose.Flags |= CF_EFFECTS;
        choose.rgbColors = color;
    }
    if ((flags & kChooseFontEffects) && (flags & kChooseFontNoColor)) {
        choose.Flags |= CF_ENABLEHOOK;
        choose.lpfnHook = &HideColorHook;
    }
    if (!::ChooseFont(&choose))
        return 2;
    // Turns the chosen height back into negative points: 16 pixels at 96 dpi become -12. The
    // character height is used so that a positive cell height from the dialog is converted too.
    if (flags & kChooseFontPoints)
        work.lfHeight = -PixelsToPoints(GetFontCharHeight(work));
    lf = work;
    if ((flags & kChooseFontEffects) && !(flags & kChooseFontNoColor))
        color = choose.rgbColors;
    return 1;
}

int FontSpec::ChooseSimple(HWND owner, BOOL effects, BOOL heightInPoints)
{
    return Choose(
        owner, (effects ? kChooseFontEffects : 0) | (heightInPoints ? kChooseFontPoints : 0));
}
