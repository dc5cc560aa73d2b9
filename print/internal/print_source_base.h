// print/internal/print_source_base.h
//
// What the three print sources share: the component shape (setup interface first, then
// IPrintSource), the copied entries with their item references, the document, the field
// masks, the album flag, the PrintOptions and the calls answered alike by all three.
#pragma once

#include "platform/ole/com_ptr.h"
#include "print/print_sources.h"

#include <functional>
#include <memory>
#include <new>

// Runs the dialog installed for kind, or answers 1.
HRESULT RunInstalledPrintDialog(
    PrintDialogKind kind, IPrintJob* job, IUnknown* setup, DWORD* result, LPCTSTR section);

// A byte option as the settings keep it: read with the current value, any non-zero is 1.
BYTE ReadPrintFlag(LPCTSTR section, LPCTSTR name, BYTE current);

// The path an entry prints and its adjustments: the alternative path as it is, else the
// item's file with the item's display adjustments.
const CImageAdjust* ItemAdjustments(CBaseItem* item);

// The line metrics of the options' font on a page's device: device pixels a line, and the
// line and leading in twips; all 0 without a device.
struct LineMetrics {
    int dpi = 0;
    int linePx = 0;
    LONG line = 0;
    LONG leading = 0;
};
LineMetrics MeasureLines(HDC hdc, const LOGFONT& font);

// The dialogs' sketch of a page: a white sheet of the page's proportions in the control
// shrunk by 3 pixels, drawn with the black pen; the sheet's rectangle.
RECT DrawSamplePage(HDC hdc, const RECT* control, const SIZE* pageSize);
// "Small Fonts" at 4 points selected into hdc for the sketches, with a transparent
// background; the font (the caller deletes it after restoring the DC) and its line height.
HFONT SelectSampleFont(HDC hdc, int* lineHeight);

template <class Setup, const IID& SetupIid, class Entry>
class CPrintSourceBase
    : public CRefCounted<Implements<Setup, SetupIid>, Implements<IPrintSource, IID_IPrintSource>> {
public:
    HRESULT GetPageRange(PageRange* range) override
    {
        if (!range)
            return E_INVALIDARG;
        *range = PageRange {};
        return S_OK;
    }
    // Pictures are drawn at the printer's size unless a source keeps previews small.
    HRESULT GetPreviewBitmapLimit(DWORD* use, SIZE*, PageInfo*) override
    {
        if (!use)
            return E_INVALIDARG;
        *use = 0;
        return S_OK;
    }
    BOOL GetPrintToFile(char buffer[260]) override { return m_options.GetPrintToFile(buffer); }
    HRESULT SetPrintToFile(LPCTSTR name) override
    {
        m_options.SetPrintToFile(name);
        return S_OK;
    }
    HRESULT SetDocumentFile(LPCTSTR name) override
    {
        m_options.SetDocumentFile(name);
        return S_OK;
    }
    FieldMaskSet* GetDocument(IFieldDocument** document) override
    {
        if (document)
            *document = m_document;
        return m_masks;
    }

protected:
    // Copies the caller's entries, each holding a reference on its item.
    HRESULT InitEntries(const std::vector<Entry>* entries, IFieldDocument* document,
        FieldMaskSet* masks, BYTE album)
    {
        if (m_initialised)
            return E_FAIL;
        if (!entries)
            return E_INVALIDARG;
        m_entries = *entries;
        m_held.reserve(m_entries.size());
        for (auto& entry : m_entries)
            m_held.emplace_back(entry.item);
        m_document = document;
        m_masks = masks;
        m_album = album ? 1 : 0;
        m_initialised = true;
        return S_OK;
    }

    std::vector<Entry> m_entries;
    std::vector<ComPtr<CBaseItem>> m_held; // a reference to each entry's item
    bool m_initialised = false;
    IFieldDocument* m_document = nullptr;
    FieldMaskSet* m_masks = nullptr;
    BYTE m_album = 0;
    PrintOptions m_options;
};

// The sources of thumbnail and photo pages: their entries can be selected and the caller
// names the collection.
template <class Setup, const IID& SetupIid>
class CPrintItemSourceBase : public CPrintSourceBase<Setup, SetupIid, PrintItemEntry> {
public:
    HRESULT Init(const CPrintItemArray* entries, IFieldDocument* document, FieldMaskSet* masks,
        BYTE album, LPCTSTR title) override
    {
        const HRESULT hr = this->InitEntries(entries, document, masks, album);
        if (SUCCEEDED(hr) && title)
            m_title = title;
        return hr;
    }
    void GetInfo(int* count, int* selected, BYTE* album, CString* title) override
    {
        if (count)
            *count = static_cast<int>(this->m_entries.size());
        if (selected)
            *selected = CountSelected();
        if (album)
            *album = this->m_album;
        if (title)
            *title = m_title;
    }
    // A grid of cells always takes more than one page's worth of choices.
    HRESULT GetSinglePage(DWORD* single) override
    {
        if (!single)
            return E_INVALIDARG;
        *single = 0;
        return S_OK;
    }

protected:
    int CountSelected() const
    {
        int n = 0;
        for (const auto& e : this->m_entries)
            n += e.selected ? 1 : 0;
        return n;
    }

    // The grid the printed entries fill, page after page.
    struct CellGrid {
        bool selectedOnly = false; // only the selected entries print
        LONG columns = 1; // cells a row
        int perPage = 0; // cells a page
        int count = 0; // entries that print
        int pageCount = 0; // pages they fill, the last one perhaps not full
    };
    CellGrid GridOf(bool selectedOnly, LONG columns, LONG rows) const
    {
        CellGrid grid;
        grid.selectedOnly = selectedOnly;
        grid.columns = columns;
        grid.perPage = static_cast<int>(columns * rows);
        grid.count = selectedOnly ? CountSelected() : static_cast<int>(this->m_entries.size());
        if (grid.perPage > 0)
            grid.pageCount = (grid.count + grid.perPage - 1) / grid.perPage;
        return grid;
    }

    // One cell as WalkCells hands it to the layout.
    struct Cell {
        PrintPage* page; // made just before its first cell is placed
        int pageIndex; // from 0
        int index; // among the page's cells, from 0
        int onPage; // cells on this page
        int number; // among the printed entries, from 1
        LONG column; // from 0, left to right
        LONG row; // from 0, top down
        const PrintItemEntry& entry; // what the cell shows
    };

    // Lays the printed entries out on the first `limit` pages of the grid, row by row. Before
    // each cell the callback may end the run (the pages made so far stay, and the answer is
    // still S_OK); after each page it hears the last cell placed, and the page is complete.
    // place draws one cell and answers the rectangle it took.
    HRESULT WalkCells(const CellGrid& grid, int limit, PrintPageList* pages,
        PrintLayoutCallback callback, void* data, const std::function<RECT(const Cell&)>& place)
    {
        IPrintSource* self = this;
        const int rest = grid.perPage > 0 ? grid.count % grid.perPage : 0;
        size_t next = 0;
        RECT last {};
        bool placed = false;
        for (int p = 0; p < limit; ++p) {
            const int onPage = p < grid.pageCount - 1 || rest == 0 ? grid.perPage : rest;
            PrintPage* current = nullptr;
            LONG column = 0;
            LONG row = 0;
            for (int k = 0; k < onPage; ++k) {
                if (callback
                    && !callback(self, pages, data, grid.pageCount, placed ? &last : nullptr))
                    return S_OK;
                while (grid.selectedOnly && !this->m_entries[next].selected)
                    ++next;
                const PrintItemEntry& entry = this->m_entries[next++];
                if (k == 0)
                    current = pages->AddPage();
                last = place(
                    Cell { current, p, k, onPage, p * grid.perPage + k + 1, column, row, entry });
                placed = true;
                if (++column == grid.columns) {
                    column = 0;
                    ++row;
                }
            }
            if (callback)
                callback(self, pages, data, grid.pageCount, &last);
            current->m_complete = 1;
        }
        return S_OK;
    }

    CString m_title;
};

// Creates a source with the count of 1 its creator holds.
template <class Source, class Setup> HRESULT CreateSource(Setup** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) Source();
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The three start functions share their steps; make creates and initialises the source.
template <class Setup>
HRESULT StartPrintJob(HWND parent, IPrintJob** out, LPCTSTR section, HRESULT (*create)(Setup**),
    const std::function<HRESULT(Setup*)>& init)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    ComPtr<IPrintJob> job;
    HRESULT hr = CreatePrintJob(job.GetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPtr<Setup> setup;
    hr = create(setup.GetAddressOf());
    if (FAILED(hr))
        return hr;
    hr = init(setup.Get());
    ComPtr<IPrintSource> source;
    if (SUCCEEDED(hr))
        hr = setup.As(IID_IPrintSource, &source);
    if (FAILED(hr))
        return hr;
    hr = job->Start(parent, source.Get(), section);
    if (FAILED(hr))
        return hr;
    *out = job.Detach();
    return hr;
}
