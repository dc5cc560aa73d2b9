// print/contact_sheet_render.cpp
//
// Contact sheet pages drawn into a memory DC and taken back as a kit bitmap.
#include "print/contact_sheet_render.h"

#include "album/item_records.h"
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "core/corva_doc.h"
#include "core/internet/internet_access.h"
#include "core/path_functions.h"
#include "core/picture_frame.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "platform/imaging/kit_effects.h"
#include "platform/imaging/kit_paint.h"
#include "platform/ole/com_ptr.h"
#include "print/internal/decimal_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace {

// Placeholder heading for a page that has no real folder to name, which is a preview or a page
// whose cell list is empty.
constexpr LPCTSTR kFolderNameText = "Folder name";
constexpr LPCTSTR kProcessingText = "Processing ";
constexpr DWORD kExpandFlags = 0x10;

// Fills r with one colour and does nothing for an empty or inverted rectangle, so callers may pass
// areas that margins, frames or text have used up.
void FillSolid(HDC dc, const RECT& r, COLORREF colour)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    // The brush must be out of the DC before it is deleted, because GDI does not free an object
    // that is still selected.
    SelectObject(dc, old);
    DeleteObject(brush);
}

// Converts in place and returns the same pointer, so ownership stays with the caller. Null passes
// straight through, which lets a failed load be handed in unchecked.
KitBitmap* To24Bits(KitBitmap* bitmap)
{
    if (bitmap && bitmap->BitsPerPixel != 24)
        KitColorResBitmap(bitmap, bitmap, 24, KIT_CRF_BYTE_ORDER_BGR, nullptr, 0);
    return bitmap;
}

// Paints a background of kind 1 (image: stretched when larger than the area both ways, else
// tiled from the top left) or 2 (gradient) over area. An image that cannot be had leaves the
// area black. The image is kept in *cache when a cache is given.
void PaintBackground(HDC dc, const RECT& area, LPCTSTR path, DWORD kind, int style, COLORREF first,
    COLORREF second, int steps, KitBitmap** cache)
{
    if (kind == 0 || area.right <= area.left || area.bottom <= area.top)
        return;
    if (kind == 2) {
        KitGradientFill(dc, &area, style, first, second, steps);
        return;
    }
    KitBitmapPtr loaded; // the image when no cache keeps it
    // A filled cache wins over path: once *cache holds an image, the path is not looked at again.
    // One cache must therefore serve one image setting only, and has to be emptied before that
    // setting changes; RenderContactSheetPage does so by freeing the layout's cached images before
    // it returns.
    KitBitmap* image = cache ? *cache : nullptr;
    if (!image && path && *path) {
        loaded = LoadImageFile(path, nullptr);
        image = To24Bits(loaded.Get());
        // Detach hands ownership to the cache while image still points at the same bitmap for the
        // painting below. After a failed load the cache stays null, so the next call tries the
        // file again.
        if (cache)
            *cache = loaded.Detach(); // the cache's holder frees it
    }
    if (!image || image->Width <= 0 || image->Height <= 0) {
        FillSolid(dc, area, 0x000000);
        return;
    }
    const LONG w = area.right - area.left;
    const LONG h = area.bottom - area.top;
    // Both sides must exceed the area for the image to be scaled. A 300x50 image on a 200x100 area
    // fails on height, so it is tiled: two rows, at 0 and 50 from the top, each cut to 200 wide.
    if (image->Width > w && image->Height > h) {
        KitPaintDC(dc, image, nullptr, nullptr, &area, nullptr, SRCCOPY);
    } else {
        for (LONG y = area.top; y < area.bottom; y += image->Height)
            for (LONG x = area.left; x < area.right; x += image->Width) {
                // The last tile of a row or column is cut to what is left of the area, with source
                // and destination kept the same size so nothing is scaled. An area 250 wide and an
                // image 100 wide give tiles of 100, 100 and 50.
                const LONG cw = std::min<LONG>(image->Width, area.right - x);
                const LONG ch = std::min<LONG>(image->Height, area.bottom - y);
                const RECT src { 0, 0, cw, ch };
                const RECT dst { x, y, x + cw, y + ch };
                KitPaintDC(dc, image, &src, nullptr, &dst, nullptr, SRCCOPY);
            }
    }
}

// Only these text kinds pass their shadow offsets on to the drawing call; for the others
// DrawTextBlock passes 0.
bool IsShadowTextKind(DWORD kind)
{
    return kind == 5 || kind == 6 || kind == 7;
}

// The room a shadow needs beside the text, whichever side it falls on. An offset of -3 gives 3,
// and text style 7 doubles it to 6.
int ShadowExtent(const CTextBlock& block, bool horizontal)
{
    const LONG offset = horizontal ? block.shadowX : block.shadowY;
    const int extent = static_cast<int>(offset < 0 ? -offset : offset);
    return block.textStyle == 7 ? 2 * extent : extent;
}

// Alignment 1 is centre and 2 is right; any other value falls back to left, which is 0 in the
// DrawText flags.
UINT AlignmentFormat(DWORD alignment)
{
    return alignment == 1 ? DT_CENTER : alignment == 2 ? DT_RIGHT : 0;
}

// The word-wrapped rectangle of text in area, grown by the extra extents and aligned.
RECT MeasureText(HDC dc, LPCTSTR text, const RECT& area, int extraW, int extraH, DWORD alignment)
{
    RECT r = area;
    // The extra width is taken off before measuring so that the text wraps early enough to leave
    // room for its shadow, then added back to the result below.
    r.right -= extraW;
    r.bottom = r.top;
    // With DT_CALCRECT nothing is drawn: DrawText sets the height to the wrapped text and narrows
    // the width to the longest line, or widens it if a single word does not fit.
    DrawText(dc, text, -1, &r,
        DT_CALCRECT | DT_WORDBREAK | DT_EXTERNALLEADING | DT_NOPREFIX | AlignmentFormat(alignment));
    r.right += extraW;
    r.bottom += extraH;
    const LONG width = r.right - r.left;
    // The measured rectangle starts at the left edge of area, so it has to be moved for the other
    // alignments. With an area from 0 to 200 and a width of 100, centring gives 50 to 150 and
    // right alignment gives 100 to 200.
    if (alignment == 1) {
        r.left = area.left + ((area.right - area.left) - width) / 2;
        r.right = r.left + width;
    } else if (alignment == 2) {
        r.left = area.right - width;
        r.right = area.right;
    }
    return r;
}

// Draws text in block at position (0 top, 1 bottom, 2 right, 3 left) of *area, lines lines
// high (-1: as high as the text); unless wholeArea, *area shrinks by what the text took.
void DrawTextBlock(HDC dc, const CString& text, ContactSheetTextBlock& block, RECT* area,
    DWORD position, int lines, BOOL wholeArea, KitBitmap** cache)
{
    CTextBlock& style = block.style;
    const int dx = IsShadowTextKind(style.textStyle) ? static_cast<int>(style.shadowX) : 0;
    const int dy = IsShadowTextKind(style.textStyle) ? static_cast<int>(style.shadowY) : 0;
    const int extraW = ShadowExtent(style, true);
    const int extraH = ShadowExtent(style, false);
    // This writes to the block in the layout itself, so the changed quality stays there after the
    // drawing.
    style.font.lf.lfQuality = 2;
    HFONT font = CreateFontIndirect(&style.font.lf);
    if (!font)
        return;
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT r = *area;
    // Side text gets two thirds of the width and leaves one third for the rest. In an area from 0
    // to 300, position 2 puts the text in 100 to 300 and position 3 in 0 to 200. It is not
    // measured, so without a line count it takes the full height.
    const LONG third = (area->right - area->left) / 3;
    if (position == 2)
        r.left += third;
    else if (position == 3)
        r.right -= third;
    else
        r = MeasureText(dc, text, *area, extraW, extraH, style.hAlignFlags);
    if (lines != -1) {
        TEXTMETRIC tm {};
        GetTextMetrics(dc, &tm);
        // A fixed line count replaces the measured height, so every caption takes the same room
        // whatever its length. Three lines of height 16 with leading 2 and a shadow extent of 4
        // give 48 + 4 + 4 = 56.
        r.bottom = r.top + lines * tm.tmHeight + (lines - 1) * tm.tmExternalLeading + extraH;
    }
    DWORD flags = KIT_TEXT_WORDBREAK | (style.textStyle & KIT_TEXT_KIND_MASK);
    if (wholeArea) {
        r = *area;
        flags |= KIT_TEXT_WHOLE_AREA | KIT_TEXT_CENTER;
    } else {
        if (style.hAlignFlags == 1)
            flags |= KIT_TEXT_CENTER;
        else if (style.hAlignFlags == 2)
            flags |= KIT_TEXT_RIGHT;
        // Text at the bottom keeps its height and is moved down to end at the bottom edge of area.
        if (position == 1) {
            const LONG height = r.bottom - r.top;
            r.bottom = area->bottom;
            r.top = r.bottom - height;
        }
    }
    // The background covers just the text's rectangle and must be painted before the text. Its
    // gradient colours come from the block's own pair list, which PrepareText has filled from the
    // layout.
    if (style.backStyle != 0) {
        COLORREF first = 0, second = 0;
        GetPairColors(block.textPairs, static_cast<int>(style.gradientPairIndex), &first, &second);
        PaintBackground(dc, r, style.imagePath, style.backStyle, static_cast<int>(style.gradientId),
            first, second, static_cast<int>(style.stepsFrom), cache);
    }
    KitDrawEffectText(dc, text, &r, flags, dx, dy, style.textColor, style.shadowColor,
        style.borderColor, font, nullptr);
    // What remains of the area starts one pixel beyond the text. Successive calls on the same
    // rectangle therefore stack: the header, folder heading and footer each take their share of
    // the content, and a caption takes its share of the cell.
    if (!wholeArea) {
        if (position == 1)
            area->bottom = r.top - 1;
        else if (position == 2)
            area->right = r.left - 1;
        else if (position == 3)
            area->left = r.right + 1;
        else
            area->top = r.bottom + 1;
    }
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

// Border, bevels and frame of a cell; *cell becomes the picture area inside them.
void PaintCellFrame(HDC dc, RECT* cell, ContactSheetLayout& layout)
{
    COLORREF first = 0, second = 0;
    GetPairColors(layout.backPairs, layout.framePair, &first, &second);
    DWORD flags = KIT_FRAME_NARROW;
    const bool bevels = layout.border != FALSE;
    if (bevels && layout.innerStyle == 2)
        flags |= KIT_FRAME_INNER_RAISED;
    if (bevels && layout.outerStyle == 2)
        flags |= KIT_FRAME_OUTER_RAISED;
    // A bevel has a width only when borders are on and its style is 1 or 2; style 2 also sets the
    // raised flag above. Any other style gives width 0.
    const int inner
        = bevels && (layout.innerStyle == 1 || layout.innerStyle == 2) ? layout.innerWidth : 0;
    const int outer
        = bevels && (layout.outerStyle == 1 || layout.outerStyle == 2) ? layout.outerWidth : 0;
    KitDraw3DFrame(dc, cell, flags, layout.borderWidth, layout.borderColor, inner,
        layout.innerShadow, layout.innerHighlight, outer, layout.outerShadow,
        layout.outerHighlight);
    if (!layout.frame)
        return;
    // The frame is painted as a filled rectangle over the whole remaining cell, and the picture
    // drawn later covers its middle. That is why the cell is made smaller only afterwards: a frame
    // width of 10 turns 200x150 into 180x130.
    if (layout.frameKind == 0)
        FillSolid(dc, *cell, layout.frameColor);
    else
        PaintBackground(dc, *cell, layout.frameImage, layout.frameKind, layout.frameStyle, first,
            second, layout.frameSteps, layout.frameImageCache.GetAddressOf());
    cell->left += layout.frameWidth;
    cell->top += layout.frameWidth;
    cell->right -= layout.frameWidth;
    cell->bottom -= layout.frameWidth;
}

// A horizontal separator line across the content at y.
void DrawLine(HDC dc, const RECT& content, LONG y, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, content.left, y, nullptr);
    LineTo(dc, content.right, y);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The text the block draws: the pair lists of the layout, and '&' shown as itself.
// The longest text a block draws. A caption shows at most 100 lines of a cell, so this is
// far more than any page can show; a template or field that expands to megabytes would
// otherwise keep the word wrapping busy for many minutes a cell.
constexpr int kLongestText = 8192;

CString LimitText(const CString& text)
{
    return text.GetLength() > kLongestText ? text.Left(kLongestText) : text;
}

// Copies the layout's colour pairs into the block as a side effect. It is called while the
// arguments of DrawTextBlock are built, and the block is passed there by reference, so the drawing
// sees the fresh pairs.
CString PrepareText(ContactSheetLayout& layout, ContactSheetTextBlock& block, const CString& text)
{
    CopyColorPairs(block.backPairs, layout.backPairs);
    CopyColorPairs(block.textPairs, layout.textPairs);
    // The effect text draws without mnemonic prefixes, so an '&' the user typed is shown as
    // it is, with no doubling needed.
    return LimitText(text);
}

} // namespace

// Gaps lie only between cells, so there is one fewer than there are columns or rows. A content
// width of 1001 with 3 columns and spacing 20 gives (1001 - 40) / 3 = 320, and the odd pixel stays
// unused at the right. Zero columns or rows count as 1, and a negative size becomes 0, which the
// renderer takes as no room for cells.
SIZE ComputeCellSize(const RECT& content, const ContactSheetLayout& layout)
{
    const int columns = std::max(layout.columns, 1);
    const int rows = std::max(layout.rows, 1);
    const LONG w = (content.right - content.left) - (columns - 1) * layout.spacingX;
    const LONG h = (content.bottom - content.top) - (rows - 1) * layout.spacingY;
    return SIZE { std::max<LONG>(w / columns, 0), std::max<LONG>(h / rows, 0) };
}

// An item takes one cell, or one for each of its pages when pages are expanded. An item reporting
// no pages still takes one cell, so it is not lost from the sheet.
int ContactSheetCellsOf(const CBatchItem* item, const ContactSheetLayout& layout)
{
    if (!item)
        return 0;
    return layout.expandPages ? std::max(item->GetPageCount(), 1) : 1;
}

CString ContactSheetFolderOf(const CBatchItem* item)
{
    return item ? GetFileFolder(item->GetCurrentFile(0)) : CString();
}

// Cells are summed up and rounded up to full pages. With grouping by folder each change of folder
// closes the page: with 12 cells a page, 13 cells of one folder and 5 of the next give 2 + 1 = 3
// pages, although 18 cells would fit on 2.
int CountContactSheetPages(const CPtrArray* items, const ContactSheetLayout* layout)
{
    if (!items || !layout || items->GetSize() == 0)
        return 0;
    const long capacity = layout->Capacity();
    long pages = 0;
    long cells = 0;
    CString folder;
    for (INT_PTR i = 0; i < items->GetSize(); ++i) {
        const auto* item = static_cast<const CBatchItem*>(items->GetAt(i));
        if (!item)
            continue;
        if (layout->groupByFolder) {
            const CString itemFolder = ContactSheetFolderOf(item);
            // Only neighbouring items are compared, ignoring case, so a folder that comes back
            // later in the list starts a new group. The test on cells keeps the first item from
            // closing an empty group.
            if (cells > 0 && itemFolder.CompareNoCase(folder) != 0) {
                pages += (cells + capacity - 1) / capacity;
                cells = 0;
            }
            folder = itemFolder;
        }
        cells += ContactSheetCellsOf(item, *layout);
    }
    pages += (cells + capacity - 1) / capacity;
    return static_cast<int>(pages);
}

// Makes the link relative to the map's folder, with forward slashes and escaped bytes. For the
// folder C:\out, the picture C:\out\pics\a b.jpg becomes pics/a%20b.jpg.
CString MakeImageMapLink(LPCTSTR mapFolder, LPCTSTR picture)
{
    namespace fs = std::filesystem;
    if (!picture || !*picture)
        return CString();
    std::error_code error;
    const fs::path target = fs::absolute(fs::path(picture), error).lexically_normal();
    const fs::path base
        = fs::absolute(fs::path(mapFolder ? mapFolder : ""), error).lexically_normal();
    fs::path relative = error ? fs::path() : target.lexically_relative(base);
    // No relative path exists between different drives, for example; the link is then the bare
    // file name.
    if (relative.empty())
        relative = target.filename();
    // A browser reads the link as a URL: every byte but the unreserved ones and the
    // separators is escaped, so that spaces, "#", "?", "%" and quotes reach the file as named.
    const std::string text = relative.generic_string();
    CString link;
    // The byte must be unsigned: std::isalnum is undefined for negative values, and a
    // sign-extended byte would print more than two hex digits.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            link += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminating null.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            link += escaped;
        }
    }
    return link;
}

namespace {

// A file name as the text of an attribute.
CString HtmlAttributeText(const CString& text)
{
    // Allows six characters for each one of the text, the length of &quot;, plus the terminating
    // null.
    std::vector<char> escaped(static_cast<size_t>(text.GetLength()) * 6 + 1);
    HtmlEscape(text, escaped.data());
    return CString(escaped.data());
}

} // namespace

// Appends the markup to *out without clearing it. The image's usemap and the map's name are built
// from the same file name, since the browser pairs them by it. Without a mapFolder the links are
// written as they were given.
BOOL BuildImageMap(LPCTSTR imageName, const CStringArray* links, const ContactSheetRectList* rects,
    CString* out, LPCTSTR mapFolder)
{
    if (!imageName || !links || !rects || !out)
        return FALSE;
    const CString name = GetFileName(imageName, TRUE);
    *out += CString("<img src=\"") + imageName + "\" border=\"0\" usemap=\"#" + name + "\">\r\n";
    *out += CString("<map name=\"") + name + "\">\r\n";
    // Rectangle i belongs to link i, as RenderContactSheetPage adds them, and the shorter list
    // ends the loop.
    for (size_t i = 0; i < rects->size() && static_cast<INT_PTR>(i) < links->GetSize(); ++i) {
        const RECT& r = (*rects)[i];
        CString coords;
        coords.Format("%lu,%lu,%lu,%lu", static_cast<unsigned long>(r.left),
            static_cast<unsigned long>(r.top), static_cast<unsigned long>(r.right),
            static_cast<unsigned long>(r.bottom));
        const CString& link = links->GetAt(static_cast<INT_PTR>(i));
        const CString href = mapFolder ? MakeImageMapLink(mapFolder, link) : link;
        *out += CString("<area href=\"") + href + "\" shape=\"rect\" coords=\"" + coords
            + "\" alt=\"" + HtmlAttributeText(GetFileName(link)) + "\">\r\n";
    }
    *out += "</map>";
    return TRUE;
}

// Null cells ask for a preview with placeholder boxes instead of pictures. The layout is changed
// on the way: its ranges are clamped, and its thumbnail size and block colours are overwritten.
// rects and links are appended to, and *outcome is written only on a stop or an error, so the
// caller must set its starting value.
HRESULT RenderContactSheetPage(KitBitmap* page, const ContactSheetCellList* cells, int firstIndex,
    ContactSheetLayout* layout, CCorvaDoc* document, TemplateValueList* values,
    ContactSheetRectList* rects, CStringArray* links, ProgressCallback callback,
    ProgressContext* context, DWORD, int* outcome, CParamBag* bag)
{
    (void)document;
    if (!page || !layout)
        return E_INVALIDARG;
    if (layout->pageWidth <= 0 || layout->pageHeight <= 0
        || !KitIsSizeAllowed(layout->pageWidth, layout->pageHeight, 24)) {
        layout->FreeCachedImages();
        return E_INVALIDARG;
    }
    layout->ClampToRanges();
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        layout->FreeCachedImages();
        return S_OK;
    }
    HBITMAP surface = CreateCompatibleBitmap(dc, layout->pageWidth, layout->pageHeight);
    if (!surface) {
        DeleteDC(dc);
        layout->FreeCachedImages();
        return E_OUTOFMEMORY;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, surface);
    const bool preview = cells == nullptr;
    HRESULT result = S_OK;

    // Background.
    const RECT whole { 0, 0, layout->pageWidth, layout->pageHeight };
    if (layout->backKind == 0) {
        FillSolid(dc, whole, layout->backColor);
    } else {
        COLORREF first = 0, second = 0;
        GetPairColors(layout->backPairs, layout->backPair, &first, &second);
        // No cache is needed here, as the page background is painted once per call.
        PaintBackground(dc, whole, layout->backImage, layout->backKind, layout->backStyle, first,
            second, layout->backSteps, nullptr);
    }
    RECT content { layout->marginLeft, layout->marginTop, layout->pageWidth - layout->marginRight,
        layout->pageHeight - layout->marginBottom };

    ComPtr<ITextTemplate> engine;
    CreateTextTemplateEngine(engine.GetAddressOf());
    bool textCut = false; // the log tells of a cut text once a page
    // Header, footer and captions all pass through here. They share values, and the header and
    // footer are expanded before the cell loop sets its per-image entries, so they see those
    // entries as the caller left them.
    auto expand = [&](const CString& templ, const ITemplateFieldSource* fields) {
        CString out;
        // The template is cut before it is expanded, and what it expands to after.
        if (engine)
            engine->Expand(0, fields, values, LimitText(templ), &out);
        else
            out = templ;
        if (out.GetLength() > kLongestText) {
            out = LimitText(out);
            if (context && context->processor && !textCut) {
                context->processor->WriteLog(
                    "Warning: a text longer than 8192 characters was cut to fit the page.\r\n",
                    TRUE);
                textCut = true;
            }
        }
        (void)kExpandFlags;
        return out;
    };

    // Header, folder heading and footer.
    if (layout->showHeader && !layout->headerTemplate.IsEmpty() && engine) {
        // From here to the footer, each part drawn shrinks content, and the grid is laid out in
        // what is left. The order therefore matters: the folder heading comes below the header,
        // and the cell size may be computed only after the footer.
        const CString text = expand(layout->headerTemplate, nullptr);
        if (!text.IsEmpty()) {
            DrawTextBlock(dc, PrepareText(*layout, layout->header, text), layout->header, &content,
                0, -1, FALSE, nullptr);
            if (layout->drawLines) {
                DrawLine(dc, content, content.top, layout->lineColor);
                // The separator gets the grid's vertical spacing below it, so that the next part
                // does not touch the line.
                content.top += layout->spacingY;
            }
        }
    }
    if (layout->groupByFolder && !layout->sourceIsAlbum) {
        const CString text
            = !preview && !cells->empty() ? layout->currentFolder : CString(kFolderNameText);
        DrawTextBlock(dc, PrepareText(*layout, layout->folderName, text), layout->folderName,
            &content, 0, -1, FALSE, nullptr);
        if (layout->drawLines) {
            DrawLine(dc, content, content.top, layout->lineColor);
            content.top += layout->spacingY;
        }
    }
    if (layout->showFooter && !layout->footerTemplate.IsEmpty() && engine) {
        const CString text = expand(layout->footerTemplate, nullptr);
        if (!text.IsEmpty()) {
            DrawTextBlock(dc, PrepareText(*layout, layout->footer, text), layout->footer, &content,
                1, -1, FALSE, nullptr);
            if (layout->drawLines) {
                DrawLine(dc, content, content.bottom, layout->lineColor);
                content.bottom -= layout->spacingY;
            }
        }
    }

    // The grid.
    const SIZE cellSize = ComputeCellSize(content, *layout);
    const int columns = std::max(layout->columns, 1);
    const int rows = std::max(layout->rows, 1);
    bool stopped = false;
    for (int row = 0; row < rows && !stopped; ++row) {
        for (int column = 0; column < columns && !stopped; ++column) {
            // Cells are filled row by row: with 4 columns, row 2 and column 1 give index 9.
            const int k = row * columns + column;
            if (cellSize.cx <= 0 || cellSize.cy <= 0)
                break; // margins and spacing leave no room: the cells stay empty
            RECT cell { content.left + column * (cellSize.cx + layout->spacingX),
                content.top + row * (cellSize.cy + layout->spacingY), 0, 0 };
            cell.right = cell.left + cellSize.cx;
            cell.bottom = cell.top + cellSize.cy;
            CBatchItem* item = nullptr;
            int itemPage = 0;
            // The last page may have fewer cells than the grid; the positions beyond the list keep
            // no item and are skipped below.
            if (!preview && static_cast<size_t>(k) < cells->size()) {
                item = (*cells)[k].item;
                itemPage = (*cells)[k].page;
            }
            if (!preview && !item)
                continue;
            CString currentFile;
            if (item) {
                currentFile = item->GetCurrentFile(itemPage);
                const CString text = CString(kProcessingText) + currentFile + "\r\n";
                if (callback && context) {
                    context->code = 2;
                    context->text = text;
                    // A return of -1 from the callback stops the run. The break leaves only the
                    // inner loop, so stopped is needed to end the outer one as well.
                    if (callback(0, 0, context) == -1) {
                        if (outcome)
                            *outcome = kOutcomeStopped;
                        stopped = true;
                        break;
                    }
                }
                if (context && context->processor)
                    context->processor->WriteLog(text, 1);
                if (values) {
                    // These values have to be set before the caption is expanded. The numbers
                    // shown count from 1: with firstIndex 12, the first cell of the page is image
                    // 13.
                    SetTemplateValue(*values, kTemplateImageIndex, DecimalText(firstIndex + k + 1));
                    SetTemplateValue(*values, kTemplateImagePage,
                        item->GetPageCount() > 1 ? DecimalText(itemPage + 1) : CString("1"));
                    SetTemplateValue(
                        *values, kTemplateTotalImagePages, DecimalText(item->GetPageCount()));
                }
            }
            auto caption = [&]() {
                // A preview has no file to take fields from, so it shows the template text itself.
                if (preview || !engine)
                    return layout->thumbTextTemplate;
                CFileTemplateFields fields(currentFile);
                return expand(layout->thumbTextTemplate, &fields);
            };
            // A caption outside the picture is drawn first and cuts its share off the cell;
            // fitting, frame and picture then use only the rest.
            if (layout->showThumbText && !layout->textWithin)
                DrawTextBlock(dc, PrepareText(*layout, layout->thumbText, caption()),
                    layout->thumbText, &cell, layout->thumbTextPos, layout->thumbTextLines, FALSE,
                    layout->textImageCache.GetAddressOf());

            // The picture: the item's working bitmap of this page, else the page loaded,
            // else the stored thumbnail.
            KitBitmapPtr working; // lent by the item, given back below
            KitBitmapPtr picture;
            if (item) {
                if (item->GetBitmap(itemPage)) {
                    // The picture is resized and bordered below, so this is done on a copy and the
                    // item's own bitmap stays at full size. The original goes back to the item at
                    // the end of the loop body; an early exit added between the two would leave
                    // the item without it.
                    working = item->TakeBitmap();
                    picture = CopyBitmap(working.Get());
                } else {
                    int status = 0;
                    CString readError;
                    if (item->LoadPageBitmap(itemPage, bag, &status, &readError))
                        picture = item->TakeBitmap(); // the page is ours now
                    // A picture that cannot be read is named in the run's log.
                    if (!readError.IsEmpty() && context && context->processor)
                        context->processor->WriteLog(readError, FALSE);
                    // Status 2 ends the page like a stop from the callback. No working bitmap is
                    // held in this branch, so leaving here takes nothing from the item.
                    if (status == 2) {
                        if (outcome)
                            *outcome = kOutcomeStopped;
                        stopped = true;
                        break;
                    }
                    // An error is recorded but does not end the page: the cell falls back to the
                    // stored thumbnail, and later cells are still drawn.
                    if (status == kOutcomeError && outcome)
                        *outcome = kOutcomeError;
                    if (!picture) {
                        auto* record = dynamic_cast<CImageItem*>(item->GetItemRecord());
                        if (record && record->GetThumbnailBitmap())
                            picture = CopyBitmap(record->GetThumbnailBitmap());
                    }
                }
                To24Bits(picture.Get());
            }
            // Unless all cells are to look the same size, the cell shrinks to the picture's
            // proportions before the frame is painted, so border and frame sit close around the
            // picture. A preview has no picture and keeps the full cell.
            if (picture && !layout->equalSize) {
                RECT fitted {};
                FitRectToFrame(
                    &fitted, &cell, picture->Width, picture->Height, FIT_HCENTER | FIT_VCENTER);
                cell = fitted;
            }
            if ((layout->frame || layout->border) && (preview || item))
                PaintCellFrame(dc, &cell, *layout);
            // A caption within the picture area is drawn after the frame, because PaintCellFrame
            // fills the cell and would cover it.
            if (layout->showThumbText && layout->textWithin) {
                DrawTextBlock(dc, PrepareText(*layout, layout->thumbText, caption()),
                    layout->thumbText, &cell, layout->thumbTextPos, layout->thumbTextLines, FALSE,
                    layout->textImageCache.GetAddressOf());
                // Side text gets an extra gap of one frame width between itself and the picture.
                if (layout->thumbTextPos == 3)
                    cell.left += layout->frameWidth;
                else if (layout->thumbTextPos == 2)
                    cell.right -= layout->frameWidth;
            }
            if (preview) {
                HPEN pen = CreatePen(PS_SOLID, 1, 0x000000);
                HBRUSH brush = CreateSolidBrush(0x808080);
                HGDIOBJ oldPen = SelectObject(dc, pen);
                HGDIOBJ oldBrush = SelectObject(dc, brush);
                Rectangle(dc, cell.left, cell.top, cell.right, cell.bottom);
                SelectObject(dc, oldPen);
                SelectObject(dc, oldBrush);
                DeleteObject(pen);
                DeleteObject(brush);
            } else if (picture && cell.right > cell.left && cell.bottom > cell.top) {
                RECT fitted {};
                FitRectToFrame(
                    &fitted, &cell, picture->Width, picture->Height, FIT_HCENTER | FIT_VCENTER);
                // The layout's thumbnail parameters double as working storage: width and height
                // are set anew for each picture, and hold the last one's size after the page is
                // done.
                layout->thumbParams.width = static_cast<DWORD>(fitted.right - fitted.left);
                layout->thumbParams.height = static_cast<DWORD>(fitted.bottom - fitted.top);
                layout->thumbParams.keepAspect = 1;
                if (layout->thumbParams.width > 0 && layout->thumbParams.height > 0) {
                    ResizeBitmapToFit(picture.Get(), layout->thumbParams);
                    // The border is applied after the resize, so its width counts in pixels of the
                    // sheet and is not scaled with the picture.
                    Apply3DBorder(picture.Get(), layout->thumbParams, FALSE);
                    KitPaintDC(dc, picture.Get(), nullptr, nullptr, &fitted, nullptr, SRCCOPY);
                    // Rectangle and link are added together and only for a picture that was drawn,
                    // which keeps the two lists in step for BuildImageMap. A cell without a
                    // picture adds neither.
                    if (rects)
                        rects->push_back(fitted);
                    if (links)
                        links->Add(currentFile);
                }
            }
            if (item && working)
                item->SetBitmap(std::move(working), itemPage);
        }
    }
    if (stopped)
        result = E_FAIL;
    // The old contents of page are released and replaced even after a stop, so the caller then
    // gets the partly drawn sheet together with E_FAIL.
    KitFreeBitmap(page);
    // A failed conversion does not replace the E_FAIL of a stop, since the code changes only while
    // result is still a success.
    if (KitChangeFromDDB(dc, page, surface, nullptr) != KIT_SUCCESS && SUCCEEDED(result))
        result = E_OUTOFMEMORY;
    // The surface is taken out of the DC before it is deleted, and only after its pixels have been
    // copied to page.
    SelectObject(dc, oldBitmap);
    DeleteObject(surface);
    DeleteDC(dc);
    layout->FreeCachedImages();
    return result;
}
