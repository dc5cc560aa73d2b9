// tests/print/layout_fixtures.cpp
//
// Photo files and items for the layout tests, and pages rendered to look at.
#include "tests/print/layout_fixtures.h"

#include "platform/win32/gdi/surface_dc.h"
#include "print/guarded_spool.h"
#include "tests/support/picture_compare.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

namespace glimmora::test {

// The colours repeat after ten: index 10 gives the colour of index 0. A test that tells photos
// apart by colour can use ten at most, and index must not be negative.
std::uint32_t PhotoColour(int index)
{
    static const std::uint32_t colours[] = { 0xC03020, 0x20A040, 0x2040C0, 0xC0A020, 0x8020A0,
        0x20A0A0, 0x806040, 0x404040, 0xE07090, 0x70E090 };
    return colours[index % 10];
}

// Paths and items are filled in step, and Items and Images rely on the same index in both. File
// names depend only on the index, so a second set in the same home overwrites the first one's
// photos.
PhotoSet::PhotoSet(int count, int w, int h)
{
    for (int i = 0; i < count; ++i) {
        const std::string path = HomePath("photo" + std::to_string(i) + ".png");
        display::Surface s(w, h, PhotoColour(i));
        s.SavePng(path);
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        item->m_path = path.c_str();
        m_paths.push_back(path);
        m_items.push_back(std::move(item));
    }
}

CPrintItemArray PhotoSet::Items(int selectedEvery) const
{
    CPrintItemArray entries;
    for (size_t i = 0; i < m_items.size(); ++i)
        entries.push_back(PrintItemEntry { m_items[i].Get(),
            BYTE(selectedEvery && i % selectedEvery == 0), m_paths[i].c_str(), CString() });
    return entries;
}

CPrintImageArray PhotoSet::Images() const
{
    // Each entry starts with page 0 and no bitmap; a test that needs another value changes its own
    // copy of the array.
    CPrintImageArray entries;
    for (size_t i = 0; i < m_items.size(); ++i)
        entries.push_back(PrintImageEntry { m_items[i].Get(), 0, m_paths[i].c_str(), nullptr });
    return entries;
}

std::shared_ptr<display::Surface> RenderPage(
    const PrintPage& page, LONG widthTwips, LONG heightTwips, int dpi)
{
    // At 36 dpi a Letter sheet of 12240 x 15840 twips becomes 306 x 396 pixels.
    const int w = MulDiv(widthTwips, dpi, 1440);
    const int h = MulDiv(heightTwips, dpi, 1440);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all { 0, 0, w, h };
    // A new bitmap's content is not defined, so it is painted white first; places the page leaves
    // empty then read as paper.
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RenderContext c;
    // dpi over 1440, given for each axis, is the same ratio that sized the bitmap, so page
    // positions in twips land on its pixels.
    c.Init(dc, FALSE, nullptr, dpi, 1440, dpi, 1440, 0, 0, 0, 0, nullptr);
    page.Replay(&c);
    auto drawn = gdi::DCSurface(dc);
    auto copy = std::make_shared<display::Surface>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            copy->SetPixel(x, y, drawn->Pixel(x, y));
    // The pixels have been copied by now, so the result does not depend on the context. The old
    // bitmap goes back in first because GDI does not delete one that is still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return copy;
}

std::uint32_t ColourAt(const display::Surface& s, LONG xTwips, LONG yTwips, int dpi)
{
    // The mask drops the top byte, so the result compares directly with PhotoColour's values.
    return s.Pixel(MulDiv(xTwips, dpi, 1440), MulDiv(yTwips, dpi, 1440)) & 0xFFFFFF;
}

int LineHeightPx(HDC hdc, const LOGFONT& font)
{
    // A point is 1/72 inch, so a height of 12 points on a 300 dpi device is 50 pixels.
    const TEXTMETRIC tm
        = MeasurePrintFont(hdc, font, MulDiv(font.lfHeight, GetDeviceCaps(hdc, LOGPIXELSY), 72));
    return tm.tmHeight + tm.tmExternalLeading;
}

PageInfo LetterPage(BOOL landscape)
{
    return PageInfo { nullptr, 12240, 15840, landscape };
}

PageInfo PdfLetterPage(BOOL landscape)
{
    DEVMODEA mode {};
    mode.dmSize = sizeof mode;
    // dmFields names the members that count; here only the print quality is set.
    mode.dmFields = DM_PRINTQUALITY;
    mode.dmPrintQuality = 300;
    return PageInfo { CreatePrinterDC(spool::kPdfPrinterName, &mode, TRUE), 12240, 15840,
        landscape };
}

std::vector<double> PdfPageDifferences(
    const std::string& pdf, PrintPageList& pages, int dpi, const std::string& prefix)
{
    std::vector<double> shares;
    // A failed run gives an empty list, so callers must check the size before they trust a loop
    // over the shares.
    if (RunTool({ "pdftoppm", "-r", std::to_string(dpi), "-png", pdf, prefix }) != 0)
        return shares;
    for (int p = 0; p < pages.GetCount(); ++p) {
        auto rendered = display::LoadPng(prefix + "-" + std::to_string(p + 1) + ".png");
        auto expected = RenderPage(*pages.GetPage(p), 12240, 15840, dpi);
        // The raster is tested for null before its size is read. The -1.0 cannot be mistaken for a
        // share, which is never negative.
        const bool same = rendered && rendered->Width() == expected->Width()
            && rendered->Height() == expected->Height();
        shares.push_back(same ? DifferentShare(*rendered, *expected) : -1.0);
    }
    return shares;
}

} // namespace glimmora::test
