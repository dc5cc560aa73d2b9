// print/print_thumbnails_source.cpp
//
// The thumbnail layout: many images a page, as a grid of thumbnails with their names under
// them ("Thumbnails") or as a list with the chosen data fields beside each image ("Data
// list"), with a header and a footer of three templates each. Settings always in
// "PrintMosaic".
#include "print/internal/print_source_base.h"

#include "core/picture_frame.h"
#include "core/settings.h"
#include "imagefile/file_information.h"
#include "platform/win32/user/user.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <new>

namespace {

// ComputeLayout turns margins, font metrics, style and the row and column settings into one cell
// geometry in twips, and BuildPages applies it to the cells that WalkCells visits, adding images,
// borders, names, fields, header and footer to the pages. The preview limit reuses the same
// calculation, so it agrees with the printed image boxes. The dialog and settings methods move the
// same members in and out, and a change takes effect at the next layout. Init has to run before
// pages are built, because it receives the entries and fills the default templates.
constexpr const char* kPrintThumbnailsSourceSection = "PrintMosaic";
// Automatic cell size and the gaps between cells, in twips: 2160 is 1.5 inches and 144 is a tenth
// of an inch.
constexpr LONG kCellW0 = 2160;
constexpr LONG kCellH0 = 2160;
constexpr LONG kHGap = 144;
constexpr LONG kVGap = 144;

// The order must match m_templates: indexes 0 to 2 are the header and 3 to 5 the footer, each
// left, centre, right.
const char* const kTemplateNames[6]
    = { "HeaderLeft", "HeaderCenter", "HeaderRight", "FooterLeft", "FooterCenter", "FooterRight" };

// Geometry in twips, filled by ComputeLayout. A cell holds the image box plus its name line or
// field text.
struct ThumbnailLayout {
    // The printable rectangle less the header and footer bands; the cells are placed in here.
    RECT area;
    LONG cellW = 0;
    LONG cellH = 0;
    LONG cols = 1;
    LONG rows = 1;
    // What is left over after the columns and their gaps; BuildPages spreads it between the
    // columns so that the last one ends at the right edge.
    LONG spareW = 0;
    LONG spareH = 0;
    LONG boxW = 0;
    LONG boxH = 0;
    bool hasText = false;
    bool nameUnder = false;
    RECT printable;
    LineMetrics metrics;
    // Field ids in printing order, gathered for style 1 only.
    std::vector<int> fields;
};

// The values of the special fields a header or footer may name.
using TemplateValues = std::map<std::string, std::string>;

// Replaces each <Field name> the values know; other placeholders are left as they are but
// <Folder name>, the folder of the item's file. The result is trimmed.
std::string ExpandTemplate(const CString& text, const TemplateValues& values, CBaseItem* item)
{
    // One pass over the input: "Page <Page number> of <Total pages>" becomes "Page 3 of 12".
    // Inserted values are not scanned again, so a title that contains angle brackets is printed as
    // it is.
    std::string in = static_cast<LPCTSTR>(text);
    std::string out;
    size_t at = 0;
    while (at < in.size()) {
        const size_t open = in.find('<', at);
        const size_t close = open == std::string::npos ? open : in.find('>', open);
        // Reached both when no '<' remains and when one is never closed; the rest of the text is
        // copied verbatim.
        if (close == std::string::npos) {
            out += in.substr(at);
            break;
        }
        out += in.substr(at, open - at);
        // The name runs from the first '<' to the next '>', so "a <b <Time>" yields the unknown
        // name "b <Time" and stays unchanged.
        const std::string name = in.substr(open + 1, close - open - 1);
        auto it = values.find(name);
        if (it != values.end()) {
            out += it->second;
        } else if (name == "Folder name" && item) {
            // "trips/lake/a.jpg" gives "trips/lake"; a path without a slash gives an empty folder.
            std::string path = static_cast<LPCTSTR>(item->m_path);
            const size_t slash = path.find_last_of('/');
            out += slash == std::string::npos ? std::string() : path.substr(0, slash);
        } else {
            out += in.substr(open, close - open + 1);
        }
        at = close + 1;
    }
    const size_t first = out.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

std::string FileNameOf(CBaseItem* item)
{
    std::string path = static_cast<LPCTSTR>(item->m_path);
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class CPrintThumbnailsSource final
    : public CPrintItemSourceBase<IPrintThumbnailsSetup, IID_IPrintThumbnailsSetup> {
public:
    CPrintThumbnailsSource() { ResetDefaults(); }

    // --- IPrintThumbnailsSetup ---
    HRESULT Init(const CPrintItemArray* entries, IFieldDocument* document, FieldMaskSet* masks,
        BYTE album, LPCTSTR title) override
    {
        // The templates are filled after the base has been given the album, because two of the
        // defaults depend on m_album.
        const HRESULT hr = CPrintItemSourceBase::Init(entries, document, masks, album, title);
        if (SUCCEEDED(hr))
            DefaultTemplates();
        return hr;
    }
    // Leaves the six templates alone; those are reset by Init or by LoadSettings.
    void ResetDefaults() override
    {
        m_options.Reset();
        m_style = 0;
        m_rows = 0;
        m_columns = 0;
        m_printFieldNames = m_printFileName = m_printBorder = m_printHeader = m_printFooter = 1;
        m_range = PageRange {};
    }
    void ToDialog(PrintThumbnailsDialogData* d) override
    {
        m_options.ToDialog(&d->options);
        d->style = m_style;
        d->printFieldNames = m_printFieldNames;
        d->printFileName = m_printFileName;
        d->printBorder = m_printBorder;
        d->printHeader = m_printHeader;
        d->printFooter = m_printFooter;
        for (int i = 0; i < 3; ++i) {
            d->header[i] = m_templates[i];
            d->footer[i] = m_templates[3 + i];
        }
        d->rowsIndex = static_cast<int>(m_rows);
        d->columnsIndex = static_cast<int>(m_columns);
        d->rangeMode = m_range.mode;
        d->from.Empty();
        d->to.Empty();
        // In the other range modes the boxes stay blank, and FromDialog then reads them back as 0.
        if (m_range.mode == 1) {
            d->from.Format("%lu", static_cast<unsigned long>(m_range.first));
            d->to.Format("%lu", static_cast<unsigned long>(m_range.last));
        }
    }
    void FromDialog(const PrintThumbnailsDialogData* d) override
    {
        m_options.FromDialog(&d->options);
        m_style = d->style;
        m_printFieldNames = d->printFieldNames ? 1 : 0;
        m_printFileName = d->printFileName ? 1 : 0;
        m_printBorder = d->printBorder ? 1 : 0;
        m_printHeader = d->printHeader ? 1 : 0;
        m_printFooter = d->printFooter ? 1 : 0;
        for (int i = 0; i < 3; ++i) {
            m_templates[i] = d->header[i];
            m_templates[3 + i] = d->footer[i];
        }
        m_rows = static_cast<DWORD>(d->rowsIndex);
        m_columns = static_cast<DWORD>(d->columnsIndex);
        m_range.mode = d->rangeMode;
        // atoi gives 0 for a blank box, and 0 means no limit at that end: BuildPages and
        // CheckMargins both skip a zero bound.
        m_range.first = static_cast<DWORD>(std::atoi(d->from));
        m_range.last = static_cast<DWORD>(std::atoi(d->to));
    }

    // --- IPrintSource ---
    HRESULT GetPreviewBitmapLimit(DWORD* use, SIZE* size, PageInfo* page) override
    {
        if (!use)
            return E_INVALIDARG;
        *use = 1;
        if (size) {
            // The limit is the image box of the current layout in twips, not the whole cell.
            // Without a page, or when the margins leave no room, a small fixed size is answered
            // instead of an error.
            ThumbnailLayout layout;
            if (page && SUCCEEDED(ComputeLayout(*page, &layout)))
                *size = SIZE { layout.boxW, layout.boxH };
            else
                *size = SIZE { 144, 144 };
        }
        return S_OK;
    }
    HRESULT RunPrintDialog(IPrintJob* job, DWORD* result, LPCTSTR section) override
    {
        // The runner is promised the setup interface, so the cast names that base explicitly
        // before it is converted to IUnknown.
        return RunInstalledPrintDialog(PrintDialogKind::Thumbnails, job,
            static_cast<IPrintThumbnailsSetup*>(this), result, section);
    }
    // The section argument is ignored in favour of the fixed one. Current members serve as the
    // defaults, so a missing value changes nothing. The page range in m_range is neither loaded
    // nor saved.
    HRESULT LoadSettings(LPCTSTR) override
    {
        m_options.Load(kPrintThumbnailsSourceSection);
        m_style = ReadSettingDword(kPrintThumbnailsSourceSection, "Style", m_style);
        m_printFieldNames
            = ReadPrintFlag(kPrintThumbnailsSourceSection, "PrintFieldNames", m_printFieldNames);
        m_printFileName
            = ReadPrintFlag(kPrintThumbnailsSourceSection, "PrintFileName", m_printFileName);
        m_printBorder = ReadPrintFlag(kPrintThumbnailsSourceSection, "PrintBorder", m_printBorder);
        m_printHeader = ReadPrintFlag(kPrintThumbnailsSourceSection, "PrintHeader", m_printHeader);
        m_printFooter = ReadPrintFlag(kPrintThumbnailsSourceSection, "PrintFooter", m_printFooter);
        // Stored templates count only once this flag is set; until then the built-in texts apply.
        // With the flag set, a blank template is a valid choice and prints nothing.
        if (ReadSettingDword(kPrintThumbnailsSourceSection, "CustomHeaderFooter", 0) != 0) {
            for (int i = 0; i < 6; ++i)
                ReadSettingString(
                    kPrintThumbnailsSourceSection, kTemplateNames[i], "", m_templates[i]);
        } else {
            DefaultTemplates();
        }
        m_rows = ReadSettingDword(kPrintThumbnailsSourceSection, "Rows", m_rows);
        m_columns = ReadSettingDword(kPrintThumbnailsSourceSection, "Columns", m_columns);
        return S_OK;
    }
    HRESULT SaveSettings(LPCTSTR) override
    {
        m_options.Save(kPrintThumbnailsSourceSection);
        WriteSettingDword(kPrintThumbnailsSourceSection, "Style", m_style);
        WriteSettingDword(kPrintThumbnailsSourceSection, "PrintFieldNames", m_printFieldNames);
        WriteSettingDword(kPrintThumbnailsSourceSection, "PrintFileName", m_printFileName);
        WriteSettingDword(kPrintThumbnailsSourceSection, "PrintBorder", m_printBorder);
        WriteSettingDword(kPrintThumbnailsSourceSection, "PrintHeader", m_printHeader);
        WriteSettingDword(kPrintThumbnailsSourceSection, "PrintFooter", m_printFooter);
        // Written together with the templates so that the next LoadSettings reads them back, even
        // when they equal the defaults.
        WriteSettingDword(kPrintThumbnailsSourceSection, "CustomHeaderFooter", 1);
        for (int i = 0; i < 6; ++i)
            WriteSettingString(kPrintThumbnailsSourceSection, kTemplateNames[i], m_templates[i]);
        WriteSettingDword(kPrintThumbnailsSourceSection, "Rows", m_rows);
        WriteSettingDword(kPrintThumbnailsSourceSection, "Columns", m_columns);
        return S_OK;
    }
    HRESULT GetPageRange(PageRange* range) override
    {
        if (!range)
            return E_INVALIDARG;
        *range = m_range;
        return S_OK;
    }
    HRESULT BuildPages(
        PrintPageList* pages, PageInfo* page, PrintLayoutCallback callback, void* data) override;
    HRESULT DrawLayoutSample(HDC hdc, const RECT* control, const SIZE* pageSize) override;
    BOOL CheckMargins(CString* message, PageInfo* page) override;

    HRESULT ComputeLayout(const PageInfo& page, ThumbnailLayout* layout) const;

private:
    void DefaultTemplates()
    {
        m_templates[0] = m_album ? "Album" : "Mosaic";
        m_templates[1] = "";
        m_templates[2] = "Page <Page number> of <Total pages>";
        m_templates[3] = m_album ? "<Album name>" : "<Folder name>";
        m_templates[4] = "";
        m_templates[5] = "<Long date> <Time>";
    }
    // 0 is the thumbnail grid; ComputeLayout lays out other values as a list with one image a row.
    DWORD m_style = 0;
    BYTE m_printFieldNames = 1;
    BYTE m_printFileName = 1;
    BYTE m_printBorder = 1;
    BYTE m_printHeader = 1;
    BYTE m_printFooter = 1;
    // Mode 1 uses first and last as page numbers; mode 2 is passed to GridOf as a flag.
    PageRange m_range {};
    // 0 lets ComputeLayout choose the number from the cell size; the same holds for m_columns.
    DWORD m_rows = 0;
    DWORD m_columns = 0;
    CString m_templates[6];
};

// Works out how many cells fit and how large they are, without touching the source, so that the
// preview limit and BuildPages can both call it. Fails when the margins and text bands leave no
// area.
HRESULT CPrintThumbnailsSource::ComputeLayout(const PageInfo& page, ThumbnailLayout* L) const
{
    if (!L)
        return E_INVALIDARG;
    *L = ThumbnailLayout {};
    // The masks may be null, which simply leaves the list without fields. An id must also pass
    // IsPrintField to be printed.
    if (m_style == 1 && m_masks) {
        CDWordArray ids;
        m_masks->GetFieldList(kUsePrint, ids, m_document);
        for (INT_PTR i = 0; i < ids.GetSize(); ++i)
            if (m_masks->IsPrintField(static_cast<int>(ids.GetAt(i))))
                L->fields.push_back(static_cast<int>(ids.GetAt(i)));
    }
    const LONG n = static_cast<LONG>(L->fields.size());
    // The page size is held for portrait, so width and height trade places for landscape.
    const LONG W = page.landscape ? page.height : page.width;
    const LONG H = page.landscape ? page.width : page.height;
    L->hasText = m_printFileName || m_printHeader || m_printFooter || n > 0;
    if (L->hasText)
        L->metrics = MeasureLines(page.hdc, m_options.m_font.font);
    const LONG line = L->metrics.line;
    L->printable = RECT { m_options.m_marginLeft, m_options.m_marginTop,
        W - m_options.m_marginRight, H - m_options.m_marginBottom };
    L->area = L->printable;
    // The band is one text line plus leading, where BuildPages draws the rule, and then a gap that
    // keeps the first row off it. The footer mirrors this from the bottom.
    if (m_printHeader)
        L->area.top += kVGap + line + L->metrics.leading;
    if (m_printFooter)
        L->area.bottom -= kVGap + line + L->metrics.leading;
    if (L->area.right <= L->area.left || L->area.bottom <= L->area.top)
        return E_INVALIDARG;
    const LONG areaW = L->area.right - L->area.left;
    const LONG areaH = L->area.bottom - L->area.top;
    L->nameUnder = m_printFileName && m_style == 0;
    // Rows and Columns are 0 (automatic) or 1 to 16; an edited section's larger values are
    // held to the dialog's range.
    const LONG rowsSet = static_cast<LONG>(std::min<DWORD>(m_rows, 16));
    const LONG colsSet = static_cast<LONG>(std::min<DWORD>(m_columns, 16));
    // Counts rows of a given height. One gap is added to the area because n rows have only n - 1
    // gaps: an area of 14400 with cells of 2160 gives 14544 / 2304 = 6 rows and 720 to spare. If
    // not even one cell fits, a single cell shrinks to the area.
    auto fitRows = [&](LONG cellH) {
        L->cellH = cellH;
        if (areaH < cellH) {
            L->rows = 1;
            L->cellH = areaH;
            L->spareH = 0;
        } else {
            L->rows = (areaH + kVGap) / (cellH + kVGap);
            L->spareH = areaH + kVGap - L->rows * (cellH + kVGap);
        }
    };
    auto fitCols = [&](LONG cellW) {
        L->cellW = cellW;
        if (areaW < cellW) {
            L->cols = 1;
            L->cellW = areaW;
            L->spareW = 0;
        } else {
            L->cols = (areaW + kHGap) / (cellW + kHGap);
            L->spareW = areaW + kHGap - L->cols * (cellW + kHGap);
        }
    };
    if (rowsSet) {
        L->rows = rowsSet;
        // A fixed row count divides the area instead: 5 rows in 14400 give 14544 / 5 - 144 = 2764
        // each, and the 4 twips lost to rounding become the spare.
        L->cellH = (areaH + kVGap) / L->rows - kVGap;
        L->spareH = areaH + kVGap - L->rows * (L->cellH + kVGap);
        L->boxH = L->nameUnder ? std::max<LONG>(0, L->cellH - line) : L->cellH;
    }
    if (m_style == 0) {
        if (colsSet) {
            L->cols = colsSet;
            L->cellW = (areaW + kHGap) / L->cols - kHGap;
            L->spareW = areaW + kHGap - L->cols * (L->cellW + kHGap);
        }
        // With only the rows fixed, the cell height is reused as the wanted width: cells 2764 high
        // in a width of 10800 give 10944 / 2908 = 3 columns.
        if (rowsSet && !colsSet)
            fitCols(L->cellH);
        if (!rowsSet) {
            // With automatic rows the image box is kept square: the height follows the fixed
            // column width, or the standard size, and the name line is added on top. A width of
            // 2160 and a line of 240 ask for 2400.
            LONG cellH = kCellH0;
            if (!colsSet)
                fitCols(kCellW0);
            else
                cellH = L->cellW;
            if (L->nameUnder)
                cellH += line;
            fitRows(cellH);
            // If the cell was shrunk to less than a text line, the box gets height 0 rather than a
            // negative one.
            L->boxH = L->nameUnder ? (L->cellH <= line ? 0 : L->cellH - line) : L->cellH;
        }
        L->boxW = L->cellW;
    } else {
        L->cols = 1;
        L->cellW = areaW;
        L->spareW = 0;
        if (rowsSet) {
            L->boxH = L->cellH;
            // The image is square but takes at most half the width, so the fields keep the other
            // half.
            L->boxW = L->boxH <= areaW / 2 ? L->boxH : areaW / 2;
        } else {
            LONG cellH = kCellH0;
            if (n > 0 && L->metrics.dpi) {
                // Height of n field lines, computed as BuildPages places them: 12 lines of 20
                // pixels at 96 dpi need 3300 + 300 = 3600 twips, which then replaces the standard
                // 2160. It is capped at the area height.
                const LONG block = std::min<LONG>(
                    MulDiv((n - 1) * L->metrics.linePx, 1440, L->metrics.dpi) + line, areaH);
                cellH = std::max(cellH, block);
            }
            fitRows(cellH);
            L->boxH = L->cellH;
            L->boxW = kCellW0 <= areaW / 2 ? kCellW0 : areaW / 2;
        }
    }
    return S_OK;
}

HRESULT CPrintThumbnailsSource::BuildPages(
    PrintPageList* pages, PageInfo* page, PrintLayoutCallback callback, void* data)
{
    if (!pages || !page)
        return E_INVALIDARG;
    ThumbnailLayout L;
    const HRESULT hr = ComputeLayout(*page, &L);
    if (FAILED(hr))
        return hr;
    // GridOf combines the cells per page with the entries to print; its page count feeds the
    // "Total pages" placeholder.
    const CellGrid grid = GridOf(m_range.mode == 2, L.cols, L.rows);
    if (grid.perPage <= 0)
        return E_INVALIDARG;
    const int count = grid.count;
    const int pageCount = grid.pageCount;
    int limit = pageCount;
    // Only the end of the range shortens the work: with last = 5 of 12 pages, building stops after
    // page 5, while "Total pages" still says 12. Pages before first are built as well, and
    // GetPageRange reports where the range begins.
    if (m_range.mode == 1 && m_range.last != 0 && static_cast<int>(m_range.last) < pageCount)
        limit = static_cast<int>(m_range.last);

    TemplateValues values;
    if (m_printHeader || m_printFooter) {
        char text[64];
        // The clock is read once, so the header and footer show the same time on each page of the
        // job.
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        std::strftime(text, sizeof text, "%X", &local);
        values["Time"] = text;
        std::strftime(text, sizeof text, "%x", &local);
        values["Date"] = text;
        std::strftime(text, sizeof text, "%A, %B %d, %Y", &local);
        values["Long date"] = text;
        if (m_album)
            values["Album name"] = static_cast<LPCTSTR>(m_title);
        values["Total pages"] = std::to_string(pageCount);
        values["Total images"] = std::to_string(count);
    }
    const RECT& P = L.printable;
    const LONG line = L.metrics.line;
    const LONG leading = L.metrics.leading;
    // Prints three templates starting at index first: 0 for the header, 3 for the footer. It
    // changes the page's text alignment, which is why the name and field code below sets its own
    // before adding text.
    auto addBand = [&](PrintPage* current, int first, LONG y, CBaseItem* item) {
        const LONG xs[3] = { P.left, (P.left + P.right) / 2, P.right };
        const UINT aligns[3] = { TA_LEFT, TA_CENTER, TA_RIGHT };
        for (int i = 0; i < 3; ++i) {
            const std::string text = ExpandTemplate(m_templates[first + i], values, item);
            current->SetTextAlign(aligns[i]);
            current->AddText(xs[i], y, text.c_str(), -1);
        }
    };

    return WalkCells(grid, limit, pages, callback, data, [&](const Cell& cell) {
        const PrintItemEntry& entry = cell.entry;
        PrintPage* current = cell.page;
        // The first cell of a page sets up the pen, brush, colour and font that its later cells
        // rely on. The placeholder values must be updated before addBand expands the header, so
        // the header's image index is that of the page's first image.
        if (cell.index == 0) {
            values["Page number"] = std::to_string(cell.pageIndex + 1);
            values["Image index"] = std::to_string(cell.number);
            // Borders are added after the images, so a filling brush would cover them.
            current->SelectHollowBrush();
            current->SelectPen(PS_SOLID, 0, RGB(0, 0, 0));
            if (L.hasText) {
                current->SetTextColor(m_options.m_font.color);
                current->SelectFont(&m_options.m_font.font);
            }
            if (m_printHeader) {
                addBand(current, 0, P.top, entry.item);
                current->AddLine(P.left, P.top + line + leading, P.right, P.top + line + leading);
            }
        }
        LONG x = L.area.left + cell.column * (L.cellW + kHGap);
        // Spreads the spare width evenly: 4 columns of 2160 in 10800 leave 1728, so each column
        // moves 576 further than the one before and the last ends exactly at the right edge. A
        // single column is skipped, as the divisor would be 0.
        if (L.cols != 1)
            x += MulDiv(L.spareW, cell.column, L.cols - 1);
        LONG y = L.area.top + cell.row * (L.cellH + kVGap);
        if (L.rows != 1)
            y += MulDiv(L.spareH, cell.row, L.rows - 1);
        const RECT box { x, y, x + L.boxW, y + L.boxH };
        const bool alternative = !entry.altPath.IsEmpty();
        // Adjustments belong to the entry's own file, so the alternative file is printed without
        // them. The item is still passed along in both cases.
        current->AddImageFile(alternative ? entry.altPath : entry.path,
            alternative ? nullptr : ItemAdjustments(entry.item), &box, FIT_HCENTER | FIT_VCENTER,
            m_options.m_pictureMethod, m_album, entry.item, 0, 1, nullptr);
        if (m_printBorder)
            current->AddRectangle(&box);
        if (L.nameUnder) {
            const std::string name = FileNameOf(entry.item);
            current->SetTextAlign(TA_CENTER);
            // The name starts where the box ends; ComputeLayout has kept a line free for it inside
            // the cell.
            current->AddText(x + L.boxW / 2, y + L.boxH, name.c_str(), -1);
        }
        if (!L.fields.empty()) {
            // File information is read on first need and stored in the item, so later layouts find
            // it filled.
            if (!entry.item->m_fileInfo.filled)
                GetImageFileInfo(entry.path, &entry.item->m_fileInfo);
            const LONG fx = x + L.boxW + kHGap;
            for (size_t i = 0; i < L.fields.size(); ++i) {
                const LONG fy = y
                    + (L.metrics.dpi
                            ? MulDiv(static_cast<int>(i) * L.metrics.linePx, 1440, L.metrics.dpi)
                            : 0);
                // A line that would cross the cell's bottom ends the list, since the following
                // ones lie lower still. This happens with fixed rows or when the block was capped
                // at the area height.
                if (fy + line > y + L.cellH)
                    break;
                CString value;
                // Negative ids are fetched only when the item's metadata has been read. Otherwise
                // the value stays empty, though its field name is still printed when names are on.
                if (L.fields[i] >= 0 || entry.item->m_metadataRead)
                    entry.item->GetFieldText(L.fields[i], value, 1, m_document);
                if (m_printFieldNames) {
                    CString name;
                    GetFieldName(L.fields[i], m_document, name);
                    name += ": ";
                    current->SetTextAlign(TA_LEFT);
                    current->AddText(fx, fy, name, -1);
                    current->SetTextAlign(TA_RIGHT);
                    current->AddText(P.right, fy, value, -1);
                } else {
                    current->SetTextAlign(TA_LEFT);
                    current->AddText(fx, fy, value, -1);
                }
            }
        }
        // The footer waits for the last cell of the page, which on the final page may come before
        // the grid is full. Its image index is therefore that of the page's last image.
        if (cell.index == cell.onPage - 1 && m_printFooter) {
            values["Image index"] = std::to_string(cell.number);
            const LONG ruleY = P.bottom - line - leading;
            current->AddLine(P.left, ruleY, P.right, ruleY);
            addBand(current, 3, P.bottom - line, entry.item);
            if (callback) {
                // The callback is given the strip from the footer rule to the bottom margin, in
                // twips.
                const RECT band { P.left, ruleY, P.right, P.bottom };
                callback(this, pages, data, pageCount, &band);
            }
        }
        // WalkCells gets the whole cell, including the name or fields, not just the image box.
        return RECT { x, y, x + L.cellW, y + L.cellH };
    });
}

// Checks run from cheap to costly and stop at the first failure. The message is optional and is
// left empty by these checks when they pass.
BOOL CPrintThumbnailsSource::CheckMargins(CString* message, PageInfo* page)
{
    if (message)
        message->Empty();
    if (m_range.mode == 1 && m_range.first != 0 && m_range.last != 0
        && m_range.first > m_range.last) {
        if (message)
            message->Format("Page range is incorrect, Page From (%d) is greater than Page To (%d).",
                static_cast<int>(m_range.first), static_cast<int>(m_range.last));
        return FALSE;
    }
    if (!m_options.CheckMargins(message, page, FALSE))
        return FALSE;
    // Counts the header, the footer and one name line; the fields of a list are not counted,
    // because BuildPages cuts those off at the cell.
    const int lines = (m_printHeader ? 1 : 0) + (m_printFooter ? 1 : 0)
        + (m_printFileName && m_style == 0 ? 1 : 0);
    if (lines == 0 || !page)
        return TRUE;
    const LONG line = PrintFontLineHeightTwips(&m_options.m_font.font);
    const LONG height = page->landscape ? page->width : page->height;
    // Text and margins may take up to 99 percent of the height: on a page 15840 high the limit is
    // 15682 twips.
    if (m_options.m_marginTop + m_options.m_marginBottom + lines * line > MulDiv(height, 99, 100)) {
        if (message)
            *message = "Sum of top, bottom margins and text lines height exceeds page height.";
        return FALSE;
    }
    return TRUE;
}

HRESULT CPrintThumbnailsSource::DrawLayoutSample(HDC hdc, const RECT* control, const SIZE* pageSize)
{
    if (!hdc || !control || !pageSize)
        return E_INVALIDARG;
    const int saved = SaveDC(hdc);
    const RECT sheet = DrawSamplePage(hdc, control, pageSize);
    int lineH = 0;
    HFONT font = SelectSampleFont(hdc, &lineH);
    // Must follow DrawSamplePage, which selects a white brush for the sheet; the sample images are
    // filled grey.
    SelectObject(hdc, GetStockObject(GRAY_BRUSH));
    RECT a = sheet;
    InflateRect(&a, -6, -6);
    LONG top = a.top;
    LONG bottom = a.bottom;
    auto text = [&](UINT align, LONG x, LONG y, const char* s) {
        SetTextAlign(hdc, align);
        TextOut(hdc, x, y, s, static_cast<int>(std::strlen(s)));
    };
    auto rule = [&](LONG y) {
        MoveToEx(hdc, a.left, y, nullptr);
        LineTo(hdc, a.right, y);
    };
    if (m_printHeader) {
        text(TA_LEFT, a.left, a.top, m_album ? "Album" : "Thumbnails");
        text(TA_RIGHT, a.right, a.top, "Page");
        rule(a.top + lineH + 1);
        top = a.top + lineH + 3;
    }
    if (m_printFooter) {
        text(TA_LEFT, a.left, a.bottom - lineH, "Name");
        text(TA_RIGHT, a.right, a.bottom - lineH, "Date");
        rule(a.bottom - lineH - 1);
        bottom = a.bottom - lineH - 2;
    }
    // Side of the square images in pixels. Four text lines are reserved whether or not they are
    // switched on, so the images keep their size as options change: 120 by 160 pixels with lines
    // of 10 gives min(59, 57) = 57.
    const LONG s = std::min((a.right - a.left - 1) / 2, (a.bottom - 4 * lineH - a.top - 6) / 2);
    char label[16];
    if (m_style == 0) {
        // The second row and column are placed back from the far edges, so the sample fills the
        // sheet whatever the rounding of s.
        const LONG rowsY[2] = { top, bottom - (m_printFileName ? s + lineH : s) };
        const LONG colsX[2] = { a.left, a.right - s };
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                Rectangle(hdc, colsX[c], rowsY[r], colsX[c] + s, rowsY[r] + s);
                if (m_printFileName) {
                    std::snprintf(label, sizeof label, "file%d", r * 2 + c + 1);
                    text(TA_CENTER, colsX[c] + s / 2, rowsY[r] + s, label);
                }
            }
    } else {
        // Three text lines can be taller than a small image, so the second row starts high enough
        // for whichever is larger.
        const LONG rowsY[2] = { top, bottom - std::max<LONG>(s, 3 * lineH) };
        for (LONG y : rowsY) {
            Rectangle(hdc, a.left, y, a.left + s, y + s);
            for (int i = 0; i < 3; ++i) {
                if (m_printFieldNames) {
                    std::snprintf(label, sizeof label, "f%d", i + 1);
                    text(TA_LEFT, a.left + s + 2, y + i * lineH, label);
                    std::snprintf(label, sizeof label, "dat%d", i + 1);
                    text(TA_RIGHT, a.right, y + i * lineH, label);
                } else {
                    std::snprintf(label, sizeof label, "dat%d", i + 1);
                    text(TA_LEFT, a.left + s + 2, y + i * lineH, label);
                }
            }
        }
    }
    // Restoring the context deselects the font; only then can DeleteObject free it.
    RestoreDC(hdc, saved);
    DeleteObject(font);
    return S_OK;
}

} // namespace

HRESULT CreatePrintThumbnailsSource(IPrintThumbnailsSetup** out)
{
    return CreateSource<CPrintThumbnailsSource>(out);
}

HRESULT StartPrintThumbnailsJob(HWND parent, const CPrintItemArray* entries,
    IFieldDocument* document, FieldMaskSet* masks, BYTE album, LPCTSTR title, IPrintJob** job)
{
    // The out pointer is cleared before the arguments are checked, so a rejected call leaves null
    // rather than an old job. A null document or mask set is not rejected here.
    if (job)
        *job = nullptr;
    if (!job || !entries)
        return E_INVALIDARG;
    return StartPrintJob<IPrintThumbnailsSetup>(
        parent, job, nullptr, CreatePrintThumbnailsSource, [&](IPrintThumbnailsSetup* setup) {
            return setup->Init(entries, document, masks, album, title);
        });
}
