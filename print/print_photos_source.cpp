// print/print_photos_source.cpp
//
// The photo layout: photographs in a fixed grid of equal cells, by default 2 x 2 on the whole
// sheet, no text, each picture turned to its cell's orientation and (by default) cropped to
// fill it. Settings in the section "PrintPhotos" whatever the job is given.
#include "print/internal/print_source_base.h"

#include "core/picture_frame.h"
#include "core/settings.h"
#include "platform/win32/user/user.h"

#include <cmath>
#include <new>

namespace {

// Places each picture of the job in one cell of a uniform grid and records it as an image command
// on the page that holds the cell. ResetDefaults, LoadSettings and FromDialog fill the same option
// members, which BuildPages and DrawLayoutSample read later, so options must be set before either
// runs. BuildPages has ComputeLayout turn paper size and options into cell geometry, then
// WalkCells calls back for each cell. DrawLayoutSample draws only a rough picture of the grid and
// does not use ComputeLayout.
constexpr const char* kSection = "PrintPhotos";

// Lengths here are in twips. A pitch runs from the start of one cell to the start of the next, so
// it is the cell size plus one gap.
struct PhotoLayout {
    RECT area;
    LONG columns;
    LONG rows;
    LONG columnPitch;
    LONG rowPitch;
    LONG cellWidth;
    LONG cellHeight;
    RECT printable;
};

class CPrintPhotosSource final
    : public CPrintItemSourceBase<IPrintPhotosSetup, IID_IPrintPhotosSetup> {
public:
    CPrintPhotosSource() { ResetDefaults(); }

    // --- IPrintPhotosSetup ---
    void ResetDefaults() override
    {
        m_options.Reset();
        m_marginHorizontal = 0;
        m_marginVertical = 0;
        m_rows = 2;
        m_columns = 2;
        m_cropToFit = 1;
        m_selectedOnly = 0;
        m_borderless = 1;
    }
    void ToDialog(PrintPhotosDialogData* d) override
    {
        m_options.ToDialog(&d->options);
        d->cropToFit = m_cropToFit;
        d->selectedOnly = m_selectedOnly;
        d->borderless = m_borderless;
        // The dialog counts from zero: 2 rows become index 1, and FromDialog adds the 1 back.
        d->rowsIndex = static_cast<int>(m_rows) - 1;
        d->columnsIndex = static_cast<int>(m_columns) - 1;
        // Gaps are kept in twips and shown in inches, 1440 to the inch: 360 becomes 0.25.
        d->marginHorizontal = m_marginHorizontal / 1440.0;
        d->marginVertical = m_marginVertical / 1440.0;
    }
    void FromDialog(const PrintPhotosDialogData* d) override
    {
        m_options.FromDialog(&d->options);
        m_cropToFit = d->cropToFit ? 1 : 0;
        m_selectedOnly = d->selectedOnly ? 1 : 0;
        m_borderless = d->borderless ? 1 : 0;
        // An index of -1 gives 0 here, which the layout and the sample both raise to 1.
        m_rows = static_cast<DWORD>(d->rowsIndex + 1);
        m_columns = static_cast<DWORD>(d->columnsIndex + 1);
        m_marginHorizontal = static_cast<DWORD>(InchesToTwips(d->marginHorizontal));
        m_marginVertical = static_cast<DWORD>(InchesToTwips(d->marginVertical));
    }

    // --- IPrintSource ---
    HRESULT RunPrintDialog(IPrintJob* job, DWORD* result, LPCTSTR section) override
    {
        return RunInstalledPrintDialog(
            PrintDialogKind::Photos, job, static_cast<IPrintPhotosSetup*>(this), result, section);
    }
    HRESULT LoadSettings(LPCTSTR) override
    {
        m_options.Load(kSection);
        // Each read passes the member's present value along, so defaults must be in place before
        // loading.
        m_cropToFit = ReadPrintFlag(kSection, "CropToFit", m_cropToFit);
        m_selectedOnly = ReadPrintFlag(kSection, "SelectedOnly", m_selectedOnly);
        m_borderless = ReadPrintFlag(kSection, "Borderless", m_borderless);
        m_rows = ReadSettingDword(kSection, "Rows", m_rows);
        m_columns = ReadSettingDword(kSection, "Columns", m_columns);
        m_marginHorizontal = ReadSettingDword(kSection, "MarginHorizontal", m_marginHorizontal);
        m_marginVertical = ReadSettingDword(kSection, "MarginVertical", m_marginVertical);
        return S_OK;
    }
    HRESULT SaveSettings(LPCTSTR) override
    {
        m_options.Save(kSection);
        WriteSettingDword(kSection, "CropToFit", m_cropToFit);
        WriteSettingDword(kSection, "SelectedOnly", m_selectedOnly);
        WriteSettingDword(kSection, "Borderless", m_borderless);
        WriteSettingDword(kSection, "Rows", m_rows);
        WriteSettingDword(kSection, "Columns", m_columns);
        WriteSettingDword(kSection, "MarginHorizontal", m_marginHorizontal);
        WriteSettingDword(kSection, "MarginVertical", m_marginVertical);
        return S_OK;
    }
    HRESULT BuildPages(
        PrintPageList* pages, PageInfo* page, PrintLayoutCallback callback, void* data) override;
    HRESULT DrawLayoutSample(HDC hdc, const RECT* control, const SIZE* pageSize) override;
    BOOL CheckMargins(CString* message, PageInfo* page) override
    {
        // Emptied first, so text from an earlier check cannot remain.
        if (message)
            message->Empty();
        return m_options.CheckMargins(message, page, FALSE);
    }

    HRESULT ComputeLayout(const PageInfo& page, PhotoLayout* layout) const;

private:
    // These two are the gaps between cells; the margins at the paper's edge are in m_options.
    DWORD m_marginHorizontal = 0;
    DWORD m_marginVertical = 0;
    DWORD m_rows = 2;
    DWORD m_columns = 2;
    BYTE m_cropToFit = 1;
    BYTE m_selectedOnly = 0;
    BYTE m_borderless = 1;
};

// Fails with E_INVALIDARG, leaving layout untouched, when margins and gaps use up the sheet.
HRESULT CPrintPhotosSource::ComputeLayout(const PageInfo& page, PhotoLayout* layout) const
{
    // Landscape swaps the sides: 12240 x 15840 paper is laid out as 15840 wide and 12240 high.
    const LONG W = page.landscape ? page.height : page.width;
    const LONG H = page.landscape ? page.width : page.height;
    LONG hgap = 0;
    LONG vgap = 0;
    RECT area { 0, 0, W, H };
    // A borderless job ignores both edge margins and gaps, though their values stay stored.
    if (!m_borderless) {
        area = RECT { m_options.m_marginLeft, m_options.m_marginTop, W - m_options.m_marginRight,
            H - m_options.m_marginBottom };
        hgap = static_cast<LONG>(m_marginHorizontal);
        vgap = static_cast<LONG>(m_marginVertical);
    }
    // Rows and columns come from the dialog as 1 to 8; an edited section's 0 counts as 1.
    const LONG cols = std::max<LONG>(1, static_cast<LONG>(std::min<DWORD>(m_columns, 64)));
    // The cap is applied while the value is still unsigned, so a huge setting becomes 64 and not a
    // negative LONG.
    const LONG rows = std::max<LONG>(1, static_cast<LONG>(std::min<DWORD>(m_rows, 64)));
    const LONG areaW = area.right - area.left;
    const LONG areaH = area.bottom - area.top;
    // There is one gap fewer than cells: with 3 columns and gaps of 360, an area 720 wide or less
    // is refused.
    if (areaW <= 0 || areaH <= 0 || areaW <= (cols - 1) * hgap || areaH <= (rows - 1) * vgap)
        return E_INVALIDARG;
    layout->area = area;
    layout->printable = area;
    layout->columns = cols;
    layout->rows = rows;
    // Adding one gap to the area lets it divide into whole pitches. For 12240 wide, 2 columns and
    // a gap of 240, the pitch is 6240 and the cell 6000; 6000 + 240 + 6000 fills the width.
    // Division rounds down, so a few twips may stay unused at the right or bottom.
    layout->columnPitch = (areaW + hgap) / cols;
    layout->rowPitch = (areaH + vgap) / rows;
    layout->cellWidth = layout->columnPitch - hgap;
    layout->cellHeight = layout->rowPitch - vgap;
    return S_OK;
}

HRESULT CPrintPhotosSource::BuildPages(
    PrintPageList* pages, PageInfo* page, PrintLayoutCallback callback, void* data)
{
    if (!pages || !page)
        return E_INVALIDARG;
    PhotoLayout layout {};
    const HRESULT hr = ComputeLayout(*page, &layout);
    if (FAILED(hr))
        return hr;
    const CellGrid grid = GridOf(m_selectedOnly != 0, layout.columns, layout.rows);
    return WalkCells(grid, grid.pageCount, pages, callback, data, [&](const Cell& cell) {
        const LONG x = layout.area.left + cell.column * layout.columnPitch;
        const LONG y = layout.area.top + cell.row * layout.rowPitch;
        const RECT box { x, y, x + layout.cellWidth, y + layout.cellHeight };
        // Auto-rotate is requested for each picture; crop-to-fill follows the user's option.
        const DWORD fit[2] = { 1, m_cropToFit };
        const PrintItemEntry& entry = cell.entry;
        // An alternative file replaces the item's own path and goes without adjustments; those are
        // passed only with the original path.
        const bool alternative = !entry.altPath.IsEmpty();
        cell.page->AddImageFile(alternative ? entry.altPath : entry.path,
            alternative ? nullptr : ItemAdjustments(entry.item), &box,
            FIT_ENLARGE | FIT_VCENTER | FIT_HCENTER, m_options.m_pictureMethod, m_album, entry.item,
            0, 0, fit);
        return box;
    });
}

HRESULT CPrintPhotosSource::DrawLayoutSample(HDC hdc, const RECT* control, const SIZE* pageSize)
{
    if (!hdc || !control || !pageSize)
        return E_INVALIDARG;
    // The saved state brings back the caller's brush at the end; the gray one is a stock object
    // and needs no deleting.
    const int saved = SaveDC(hdc);
    const RECT sheet = DrawSamplePage(hdc, control, pageSize);
    RECT area = sheet;
    // A fixed inset of 4 stands for the margins, which are not drawn to scale; gaps between cells
    // are left out.
    if (!m_borderless)
        InflateRect(&area, -4, -4);
    const int cols = static_cast<int>(std::max<DWORD>(1, m_columns));
    const int rows = static_cast<int>(std::max<DWORD>(1, m_rows));
    SelectObject(hdc, GetStockObject(GRAY_BRUSH));
    const LONG w = area.right - area.left;
    const LONG h = area.bottom - area.top;
    // Both edges are computed from the full size, so neighbours share an edge and rounding does
    // not add up: 100 across 3 columns gives edges at 0, 33, 67 and 100.
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i)
            Rectangle(hdc, area.left + MulDiv(w, i, cols), area.top + MulDiv(h, j, rows),
                area.left + MulDiv(w, i + 1, cols), area.top + MulDiv(h, j + 1, rows));
    RestoreDC(hdc, saved);
    return S_OK;
}

} // namespace

HRESULT CreatePrintPhotosSource(IPrintPhotosSetup** out)
{
    return CreateSource<CPrintPhotosSource>(out);
}

HRESULT StartPrintPhotosJob(HWND parent, const CPrintItemArray* entries, IFieldDocument* document,
    FieldMaskSet* masks, BYTE album, LPCTSTR title, IPrintJob** job)
{
    // Cleared before the argument check, so a caller that passes no entries still gets a null job
    // back.
    if (job)
        *job = nullptr;
    if (!job || !entries)
        return E_INVALIDARG;
    return StartPrintJob<IPrintPhotosSetup>(
        parent, job, nullptr, CreatePrintPhotosSource, [&](IPrintPhotosSetup* setup) {
            // Init hands the new source its entries, and its result is returned to StartPrintJob.
            return setup->Init(entries, document, masks, album, title);
        });
}
