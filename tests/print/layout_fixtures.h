// tests/print/layout_fixtures.h
//
// What the layout tests print: photos made as PNG files of one colour each, items for them,
// and pages replayed onto a memory bitmap at a given resolution to see where things went.
#pragma once

#include "print/print_sources.h"

#include "platform/display/surface.h"
#include "platform/ole/com_ptr.h"

#include <memory>
#include <string>
#include <vector>

namespace glimmora::test {

// Distinct colours for photos, 0x00RRGGBB.
std::uint32_t PhotoColour(int index);

// count photos of w x h pixels in the test's home, each of PhotoColour(i), with items;
// the entries hold no references of their own (the fixture keeps the items).
class PhotoSet {
public:
    PhotoSet(int count, int w, int h);
    CPrintItemArray Items(int selectedEvery = 0) const; // selected: every n-th (0: none)
    CPrintImageArray Images() const;
    const std::string& Path(int i) const { return m_paths[i]; }

private:
    std::vector<std::string> m_paths;
    std::vector<ComPtr<CBaseItem>> m_items;
};

// The page replayed onto a white bitmap of the sheet at dpi (portrait sizes given in twips).
std::shared_ptr<display::Surface> RenderPage(
    const PrintPage& page, LONG widthTwips, LONG heightTwips, int dpi);

// The PDF file's pages rastered by pdftoppm at dpi (as prefix-N.png files) beside the laid-out
// pages replayed at the same dpi on a Letter portrait sheet: per page the share of pixels that
// differ (DifferentShare), or -1 where a raster is missing or of another size.
std::vector<double> PdfPageDifferences(
    const std::string& pdf, PrintPageList& pages, int dpi, const std::string& prefix);

// The colour at a point given in twips of a page rendered at dpi.
std::uint32_t ColourAt(const display::Surface& s, LONG xTwips, LONG yTwips, int dpi);

// The line height in device pixels of a font (height in points) on a device.
int LineHeightPx(HDC hdc, const LOGFONT& font);

// A page of the PDF printer: Letter portrait, 0.5-inch margins unless changed.
PageInfo LetterPage(BOOL landscape = FALSE);
// The same with an information context of the PDF printer at 300 dpi (the caller deletes it).
PageInfo PdfLetterPage(BOOL landscape = FALSE);

} // namespace glimmora::test
