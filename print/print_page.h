// print/print_page.h
//
// Pages as recorded drawing commands. A print source lays out each page once into a
// PrintPage in page units (twips from the paper's top-left corner, font heights in points,
// pen widths in device pixels); the framework replays it onto a printer or a preview window
// at any scale through a RenderContext. Recording drops a state change that repeats the
// current state, so a page holds one command per real change.
#pragma once

#include "album/item_records.h"
#include "platform/imaging/kit.h"
#include "platform/win32/gdi/gdi.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct RenderContext;

// The state kinds a page and a context track, as bits.
constexpr DWORD PPS_TEXTCOLOR = 1;
constexpr DWORD PPS_TEXTALIGN = 2;
constexpr DWORD PPS_FONT = 4;
constexpr DWORD PPS_PEN = 8;
constexpr DWORD PPS_BRUSH = 16;

// What a page holds, as its layout placed it (page units): the texts with the alignment in
// force, the pictures with their frames. For the print dialogs' summaries and for checks.
struct PageText {
    int x;
    int y;
    UINT align;
    std::string text;
};
struct PagePicture {
    RECT frame;
    WORD flags;
    std::string path; // empty for a bitmap
    DWORD imagePage;
};
struct PageContents {
    std::vector<PageText> texts;
    std::vector<PagePicture> pictures;
    std::vector<RECT> rectangles;
    int lines = 0;
};

class RenderCommand {
public:
    virtual ~RenderCommand() = default;
    virtual int Apply(RenderContext& context) = 0;
    virtual void Describe(PageContents&) const { }
};

// Where the pictures of image file commands come from during a replay. get returns a bitmap
// or null; after each use touch (when present) and then free are called with it.
struct BitmapProvider {
    KitBitmap* (*get)(LPCTSTR path, void* data, const CImageAdjust* adjust, CBaseItem* item,
        DWORD imagePage, const DWORD fitOptions[2], const RECT* frame);
    void (*free)(KitBitmap* bitmap, void* data);
    void (*touch)(KitBitmap* bitmap, void* data);
    void* data;
};

// The state of one replay: where page units go on the device, and what the replay changed
// on the DC so that Restore can put it back.
struct RenderContext {
    HDC hdc = nullptr;
    BYTE printing = 0;
    RECT clip {}; // empty: none
    int scaleXNum = 1;
    int scaleXDen = 1;
    int scaleYNum = 1;
    int scaleYDen = 1;
    int originX = 0; // page units
    int originY = 0;
    int offsetX = 0; // device units
    int offsetY = 0;
    HWND owner = nullptr;
    DWORD status = 0; // 2: stop
    BitmapProvider provider {};
    DWORD saved = 0; // PPS_* bits changed on the DC
    COLORREF savedTextColor = 0;
    UINT savedTextAlign = 0;
    HFONT savedFont = nullptr;
    HPEN savedPen = nullptr;
    HBRUSH savedBrush = nullptr;
    // The objects this replay made and has selected now.
    HFONT createdFont = nullptr;
    HPEN createdPen = nullptr;
    HBRUSH createdBrush = nullptr;

    void Init(HDC dc, BOOL isPrinting, const RECT* clipRect, int sxNum, int sxDen, int syNum,
        int syDen, int orgX, int orgY, int offX, int offY, HWND ownerWindow);
    // Printing: page units are twips, the scale the device's pixels an inch over 1440.
    void InitForPrinting(HDC dc, HWND ownerWindow);
    POINT Map(LONG x, LONG y) const;
    RECT MapRect(const RECT& r) const;
    // Puts back what the replay changed and deletes the objects it made.
    void Restore();
};

// The default provider: pictures loaded from their files, freed after use.
BitmapProvider DefaultBitmapProvider();

class PrintPage {
public:
    PrintPage() = default;
    PrintPage(const PrintPage&) = delete;
    PrintPage& operator=(const PrintPage&) = delete;

    void SetTextColor(COLORREF color);
    void SetTextAlign(UINT align);
    void SelectFont(const LOGFONT* font); // lfHeight in points
    void SelectPen(const LOGPEN* pen);
    void SelectPen(UINT style, int width, COLORREF color);
    void SelectBrush(const LOGBRUSH* brush);
    void SelectHollowBrush();

    // length -1: the whole text; nothing for a null text or a length of 0.
    void AddText(int x, int y, LPCTSTR text, int length);
    void AddLine(int x1, int y1, int x2, int y2);
    void AddRectangle(const RECT* rect);
    // imagePage: the 1-based page of a multi-page file (0 also means the first).
    void AddImageFile(LPCTSTR path, const CImageAdjust* adjust, const RECT* frame, WORD flags,
        DWORD pictureMethod, BYTE useItem, CBaseItem* item, DWORD imagePage, BYTE noPrompt,
        const DWORD* fitOptions);
    // The bitmap stays the caller's until the pages are cleared.
    void AddBitmap(KitBitmap* bitmap, const RECT* frame, WORD flags, DWORD pictureMethod);

    // 0 without a context or DC; else 1.
    int Replay(RenderContext* context) const;

    int GetCommandCount() const { return static_cast<int>(m_commands.size()); }
    PageContents Describe() const;
    DWORD m_complete = 0;

private:
    void Add(std::unique_ptr<RenderCommand> command) { m_commands.push_back(std::move(command)); }

    std::vector<std::unique_ptr<RenderCommand>> m_commands;
    DWORD m_state = 0; // PPS_* bits recorded so far
    COLORREF m_textColor = 0;
    UINT m_textAlign = 0;
    LOGFONT m_font {};
    LOGPEN m_pen {};
    LOGBRUSH m_brush {};
};

// The preview's pictures of the last pages shown, at most four pages, the most recently used
// first. Each page keeps its pictures by lower-cased path and image page.
class PreviewBitmapCache {
public:
    static constexpr size_t kMaxPages = 4;
    PreviewBitmapCache() = default;
    PreviewBitmapCache(const PreviewBitmapCache&) = delete;
    PreviewBitmapCache& operator=(const PreviewBitmapCache&) = delete;
    ~PreviewBitmapCache() { Clear(); }

    // The picture of path on page (loaded when missing), shrunk to limit when one is given.
    KitBitmap* Get(LPCTSTR path, const PrintPage* page, const CImageAdjust* adjust, CBaseItem* item,
        const SIZE* limit, DWORD imagePage, const DWORD fitOptions[2], const RECT* frame);
    // Moves the page's entry to the front.
    void Touch(const PrintPage* page);
    void Clear();
    bool Holds(const PrintPage* page) const;

private:
    struct Entry {
        const PrintPage* page;
        std::map<std::string, std::vector<KitBitmapPtr>> bitmaps; // PageBitmapMap
    };
    static void FreeEntry(Entry& entry);
    std::list<Entry> m_entries;
};

class PrintPageList {
public:
    PrintPageList() = default;
    PrintPageList(const PrintPageList&) = delete;
    PrintPageList& operator=(const PrintPageList&) = delete;

    void Add(std::unique_ptr<PrintPage> page) { m_pages.push_back(std::move(page)); }
    // Appends an empty page for a source to lay out, and answers it.
    PrintPage* AddPage()
    {
        m_pages.push_back(std::make_unique<PrintPage>());
        return m_pages.back().get();
    }
    int GetCount() const { return static_cast<int>(m_pages.size()); }
    PrintPage* GetPage(int index) const
    {
        return index >= 0 && index < GetCount() ? m_pages[index].get() : nullptr;
    }
    // The pages, less the last one while it is still being laid out.
    int GetCompleteCount() const;
    void Clear();
    PreviewBitmapCache& Cache() { return m_cache; }

private:
    std::vector<std::unique_ptr<PrintPage>> m_pages;
    PreviewBitmapCache m_cache;
};

// Draws a picture into frame (device units) on a printer DC, sized as 96-dpi pixels unless
// flags scale it (0x1000, 0x2000), by picture method 0 to 3. Without a bitmap the missing
// picture mark. 1 when drawn; 0 for nothing to draw; -1 for no bitmap; -2 for bad arguments.
int DrawBitmapToPrinter(
    KitBitmap* bitmap, HDC hdc, const RECT* frame, WORD flags, DWORD pictureMethod, LPCTSTR path);
// The same for a preview window at the context's scale, within clip when it is not empty.
int DrawBitmapToScreen(KitBitmap* bitmap, HDC hdc, const RECT* frame, const RECT* clip, WORD flags,
    int sxNum, int sxDen, int syNum, int syDen, LPCTSTR path);
// The mark of a picture that could not be had: the frame crossed in red.
void DrawMissingImage(HDC hdc, const RECT* frame);
// A picture loaded as a page prints it: the page of the file, the adjustments and the fit
// options applied; null when it cannot be read. Free it with FreeBitmap: this is the default
// provider's get, and FreeBitmap its free.
KitBitmap* LoadPrintBitmap(LPCTSTR path, void* data, const CImageAdjust* adjust, CBaseItem* item,
    DWORD imagePage, const DWORD fitOptions[2], const RECT* frame);
// The fit options on a loaded picture for a frame of fw x fh: auto-rotate, crop-to-fill.
void ApplyFitOptions(KitBitmap* bitmap, const DWORD fitOptions[2], LONG fw, LONG fh);
