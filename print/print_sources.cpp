// print/print_sources.cpp
//
// What the print sources share: their interface ids, the dialogs installed for them, byte
// settings, item adjustments and the line metrics of the options' font on a page's device.
#include "print/internal/print_source_base.h"

#include "core/picture_frame.h"
#include "core/settings.h"
#include "platform/win32/user/user.h"

#include <cstdio>

#include <mutex>

// Dialog runners sit in a table indexed by kind: one is installed through the setter and looked up
// when a source asks for its dialog, both under the same mutex. The measuring helper turns a
// font's pixel metrics into twips, the unit of page layout. The two sample helpers leave their
// objects selected in the device context they are given, so a caller brackets them with SaveDC and
// RestoreDC.
const IID IID_IPrintImagesSetup
    = { 0xEA472761, 0x323A, 0x11D3, { 0x83, 0x80, 0x00, 0xC0, 0x95, 0xEC, 0x01, 0x32 } };
const IID IID_IPrintThumbnailsSetup
    = { 0xEA472762, 0x323A, 0x11D3, { 0x83, 0x80, 0x00, 0xC0, 0x95, 0xEC, 0x01, 0x32 } };
const IID IID_IPrintPhotosSetup
    = { 0xFE113121, 0x2F0B, 0x11D7, { 0x8B, 0x9D, 0x00, 0x10, 0x4B, 0x7A, 0x6B, 0x43 } };

namespace {

std::mutex g_dialogLock; // guards g_dialogs
PrintDialogRunner g_dialogs[3] = {};

} // namespace

void SetPrintDialogRunner(PrintDialogKind kind, PrintDialogRunner runner)
{
    std::lock_guard<std::mutex> hold(g_dialogLock);
    g_dialogs[static_cast<int>(kind)] = runner;
}

HRESULT RunInstalledPrintDialog(
    PrintDialogKind kind, IPrintJob* job, IUnknown* setup, DWORD* result, LPCTSTR section)
{
    if (!job)
        return E_INVALIDARG;
    PrintDialogRunner runner;
    {
        std::lock_guard<std::mutex> hold(g_dialogLock);
        // The pointer is copied so that the lock is released before the dialog runs; a runner that
        // installed another runner would otherwise lock this non-recursive mutex twice.
        runner = g_dialogs[static_cast<int>(kind)];
    }
    if (runner)
        return runner(job, setup, result, section);
    if (result)
        *result = 1;
    return S_OK;
}

BYTE ReadPrintFlag(LPCTSTR section, LPCTSTR name, BYTE current)
{
    return ReadSettingDword(section, name, current) != 0 ? 1 : 0;
}

const CImageAdjust* ItemAdjustments(CBaseItem* item)
{
    return item ? &item->m_adjust : nullptr;
}

LineMetrics MeasureLines(HDC hdc, const LOGFONT& font)
{
    LineMetrics m;
    m.dpi = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 0;
    if (m.dpi == 0)
        return m;
    // lfHeight is read as points and scaled to device pixels: -10 at 600 dpi gives -83.
    const TEXTMETRIC tm = MeasurePrintFont(hdc, font, MulDiv(font.lfHeight, m.dpi, 72));
    m.linePx = tm.tmHeight + tm.tmExternalLeading;
    // An inch has 1440 twips, so 20 pixels at 96 dpi become 300 twips.
    m.line = MulDiv(m.linePx, 1440, m.dpi);
    m.leading = MulDiv(tm.tmExternalLeading, 1440, m.dpi);
    return m;
}

RECT DrawSamplePage(HDC hdc, const RECT* control, const SIZE* pageSize)
{
    RECT frame = *control;
    InflateRect(&frame, -3, -3);
    RECT sheet {};
    FitRectToFrame(
        &sheet, &frame, pageSize->cx, pageSize->cy, FIT_ENLARGE | FIT_VCENTER | FIT_HCENTER);
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    Rectangle(hdc, sheet.left, sheet.top, sheet.right, sheet.bottom);
    return sheet;
}

HFONT SelectSampleFont(HDC hdc, int* lineHeight)
{
    LOGFONT lf {};
    lf.lfHeight = MulDiv(-4, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    lf.lfWeight = 400;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "Small Fonts");
    HFONT font = CreateFontIndirect(&lf);
    SelectObject(hdc, font);
    TEXTMETRIC tm {};
    GetTextMetrics(hdc, &tm);
    *lineHeight = tm.tmHeight + tm.tmExternalLeading;
    SetBkMode(hdc, TRANSPARENT);
    // The font is still selected here; the caller must deselect it before deleting it.
    return font;
}
