// print/print_images_source.cpp
//
// The image layout: one picture per page (or per frame of a multi-frame file) inside the
// margins or a given rectangle, the file name above it and the chosen data fields below.
// Settings in "PrintImages", or "PrintImages_<section>" for a named section.
#include "print/internal/print_source_base.h"

#include "core/picture_frame.h"
#include "core/settings.h"
#include "imagefile/file_information.h"
#include "platform/win32/user/user.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A null and an empty suffix both give the plain section. LoadSettings and SaveSettings both build
// the name here, so a job reads back the settings it wrote.
CString SectionFor(LPCTSTR suffix)
{
    CString section("PrintImages");
    if (suffix && *suffix) {
        section += "_";
        section += suffix;
    }
    return section;
}

// The ids of the fields to print below each picture.
std::vector<int> PrintedFields(FieldMaskSet* masks, IFieldDocument* document)
{
    std::vector<int> fields;
    if (!masks)
        return fields;
    CDWordArray ids;
    masks->GetFieldList(kUsePrint, ids, document);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        // The array holds DWORDs. The cast back to int restores the sign of negative ids, which
        // BuildPages tests to recognise metadata fields.
        const int id = static_cast<int>(ids.GetAt(i));
        if (masks->IsPrintField(id))
            fields.push_back(id);
    }
    return fields;
}

// Reads the file only when the item has no information yet, so further layouts of the same item
// skip the disk access. BuildPages takes the frame count from the result.
void EnsureFileInfo(CBaseItem* item, LPCTSTR path)
{
    if (item && !item->m_fileInfo.filled)
        GetImageFileInfo(path, &item->m_fileInfo);
}

// Holds the image layout's options between the settings, the dialog and the page builder.
// LoadSettings fills the members, ToDialog and FromDialog pass them through the dialog's record,
// and BuildPages, DrawLayoutSample and CheckMargins read them. An option added here has to appear
// in ResetDefaults, both dialog copies, and both settings methods, or it is lost on one of those
// paths.
class CPrintImagesSource final
    : public CPrintSourceBase<IPrintImagesSetup, IID_IPrintImagesSetup, PrintImageEntry> {
public:
    CPrintImagesSource() { ResetDefaults(); }

    // --- IPrintImagesSetup ---
    HRESULT Init(const CPrintImageArray* entries, IFieldDocument* document, FieldMaskSet* masks,
        BYTE album) override
    {
        return InitEntries(entries, document, masks, album);
    }
    void ResetDefaults() override
    {
        m_options.Reset();
        m_printDataFields = 0;
        m_printFieldNames = 1;
        m_printFileName = 1;
        m_printBorder = 0;
        m_horzAlign = 1;
        m_vertAlign = 1;
        m_printAllPages = 1;
        m_useMargins = 0;
    }
    void ToDialog(PrintImagesDialogData* d) override
    {
        m_options.ToDialog(&d->options);
        d->printDataFields = m_printDataFields;
        d->printFieldNames = m_printFieldNames;
        d->printFileName = m_printFileName;
        d->horzAlign = m_horzAlign;
        d->vertAlign = m_vertAlign;
        d->printBorder = m_printBorder;
        d->printAllPages = m_printAllPages;
        d->useMargins = m_useMargins;
    }
    void FromDialog(const PrintImagesDialogData* d) override
    {
        m_options.FromDialog(&d->options);
        // Flags are reduced to 0 or 1 on the way in. The alignments and UseMargins are stored as
        // given, and the code that reads them has to cope with other values.
        m_printDataFields = d->printDataFields ? 1 : 0;
        m_printFieldNames = d->printFieldNames ? 1 : 0;
        m_printFileName = d->printFileName ? 1 : 0;
        m_horzAlign = d->horzAlign;
        m_vertAlign = d->vertAlign;
        m_printBorder = d->printBorder ? 1 : 0;
        m_printAllPages = d->printAllPages ? 1 : 0;
        m_useMargins = d->useMargins;
    }
    void GetFirstItem(int* count, CString* name) override
    {
        if (count)
            *count = static_cast<int>(m_entries.size());
        if (name)
            *name = m_entries.empty() ? CString() : m_entries.front().item->m_path;
    }

    // --- IPrintSource ---
    HRESULT GetSinglePage(DWORD* single) override
    {
        // Answers 1 only for at most one entry with PrintAllPages off. With it on, a single
        // multi-frame file can still fill several pages, and its frame count is not read here.
        if (!single)
            return E_INVALIDARG;
        *single = m_entries.size() <= 1 && !m_printAllPages ? 1 : 0;
        return S_OK;
    }
    HRESULT RunPrintDialog(IPrintJob* job, DWORD* result, LPCTSTR section) override
    {
        // The dialog kind and the interface pointer belong together: CPrintImagesDlg works on an
        // IPrintImagesSetup.
        return RunInstalledPrintDialog(
            PrintDialogKind::Images, job, static_cast<IPrintImagesSetup*>(this), result, section);
    }
    HRESULT LoadSettings(LPCTSTR suffix) override
    {
        const CString section = SectionFor(suffix);
        m_options.Load(section);
        // Each read passes the current member as the fallback, so the state before loading decides
        // what an absent entry yields; the constructor has already set the defaults.
        m_printDataFields = ReadPrintFlag(section, "PrintDataFields", m_printDataFields);
        m_printFieldNames = ReadPrintFlag(section, "PrintFieldNames", m_printFieldNames);
        m_printFileName = ReadPrintFlag(section, "PrintFileName", m_printFileName);
        m_printBorder = ReadPrintFlag(section, "PrintBorder", m_printBorder);
        m_horzAlign = ReadSettingDword(section, "HorzAlign", m_horzAlign);
        m_vertAlign = ReadSettingDword(section, "VertAlign", m_vertAlign);
        m_printAllPages = ReadPrintFlag(section, "PrintAllPages", m_printAllPages);
        m_useMargins = ReadSettingDword(section, "UseMargins", m_useMargins);
        return S_OK;
    }
    HRESULT SaveSettings(LPCTSTR suffix) override
    {
        const CString section = SectionFor(suffix);
        m_options.Save(section);
        WriteSettingDword(section, "PrintDataFields", m_printDataFields);
        WriteSettingDword(section, "PrintFieldNames", m_printFieldNames);
        WriteSettingDword(section, "PrintFileName", m_printFileName);
        WriteSettingDword(section, "PrintBorder", m_printBorder);
        WriteSettingDword(section, "HorzAlign", m_horzAlign);
        WriteSettingDword(section, "VertAlign", m_vertAlign);
        WriteSettingDword(section, "PrintAllPages", m_printAllPages);
        WriteSettingDword(section, "UseMargins", m_useMargins);
        return S_OK;
    }
    HRESULT BuildPages(
        PrintPageList* pages, PageInfo* page, PrintLayoutCallback callback, void* data) override;
    HRESULT DrawLayoutSample(HDC hdc, const RECT* control, const SIZE* pageSize) override;
    BOOL CheckMargins(CString* message, PageInfo* page) override;

private:
    BYTE m_printDataFields = 0;
    BYTE m_printFieldNames = 1;
    BYTE m_printFileName = 1;
    BYTE m_printBorder = 0;
    // 0 is left, 1 centre, 2 right; PlacesFor turns it into text positions and picture flags.
    DWORD m_horzAlign = 1;
    // 1 centres the picture vertically and 2 puts it at the bottom; other values add no vertical
    // flag.
    DWORD m_vertAlign = 1;
    BYTE m_printAllPages = 1;
    // At 1, the right and bottom margins are read as the width and height of the rectangle,
    // measured from the left and top margins. Otherwise they are distances from the page edges.
    DWORD m_useMargins = 0;
};

// Where the three kinds of text stand and how they align, by HorzAlign.
struct TextPlaces {
    // Horizontal part of the picture's fit flags; the vertical and enlarging flags are ORed in by
    // the callers.
    WORD flags;
    UINT nameAlign;
    LONG nameX;
    UINT fieldNameAlign;
    LONG fieldNameX;
    UINT valueAlign;
    LONG valueX;
};

// With L = 1440, R = 10800 and quarter = 3780, centring puts the file name around 6120, ends field
// names at 3780 and starts the values there, so the two columns meet at one line. DrawLayoutSample
// passes a third of the width instead of a quarter.
TextPlaces PlacesFor(DWORD horzAlign, LONG L, LONG R, LONG quarter)
{
    switch (horzAlign) {
    case 0:
        return { 0, TA_LEFT, L, TA_LEFT, L, TA_LEFT, quarter };
    case 1:
        return { 1, TA_CENTER, (L + R) / 2, TA_RIGHT, quarter, TA_LEFT, quarter };
    case 2:
        return { 2, TA_RIGHT, R, TA_RIGHT, quarter, TA_RIGHT, R };
    default:
        return { 0, TA_LEFT, 0, TA_LEFT, 0, TA_LEFT, 0 };
    }
}

HRESULT CPrintImagesSource::BuildPages(
    PrintPageList* pages, PageInfo* page, PrintLayoutCallback callback, void* data)
{
    if (!pages || !page)
        return E_INVALIDARG;
    // All layout is in twips. The page record keeps its portrait size, so landscape swaps the two
    // sides here.
    const LONG W = page->landscape ? page->height : page->width;
    const LONG H = page->landscape ? page->width : page->height;
    const std::vector<int> fields
        = m_printDataFields ? PrintedFields(m_masks, m_document) : std::vector<int> {};
    const int n = static_cast<int>(fields.size());
    // The font is measured only if some text will be printed, since measuring needs the printer's
    // context.
    LineMetrics metrics;
    if (m_printFileName || n > 0)
        metrics = MeasureLines(page->hdc, m_options.m_font.font);
    const LONG line = metrics.line;
    const LONG L = m_options.m_marginLeft;
    const LONG T = m_options.m_marginTop;
    const LONG R = m_useMargins == 1 ? L + m_options.m_marginRight : W - m_options.m_marginRight;
    const LONG B = m_useMargins == 1 ? T + m_options.m_marginBottom : H - m_options.m_marginBottom;
    const LONG top = m_printFileName ? T + line : T;
    const LONG quarter = L + (R - L) / 4;
    LONG fieldsTop = B;
    LONG bottom = B;
    if (n > 0) {
        // Places the field block so that its last line ends at B. For B = 14400, a line of 240
        // twips or 100 pixels at 600 dpi and three fields, the top is 14400 - 240 - 480 = 13680.
        // The pixel offset is scaled in one go, so rounding does not add up from line to line, and
        // a zero dpi never reaches MulDiv.
        fieldsTop
            = B - line - (metrics.dpi ? MulDiv((n - 1) * metrics.linePx, 1440, metrics.dpi) : 0);
        // Keeps at least a quarter of the height for the picture however many fields are chosen.
        // Fields pushed past B by this are dropped in the loop below.
        fieldsTop = std::max(fieldsTop, top + (B - top) / 4);
        bottom = fieldsTop;
    }
    const RECT frame { L, top, R, bottom };
    RECT picture = frame;
    // The picture is inset by one twip on each side so that it stays within the frame drawn around
    // it.
    if (m_printBorder)
        picture = RECT { L + 1, top + 1, R - 1, bottom - 1 };
    TextPlaces places = PlacesFor(m_horzAlign, L, R, quarter);
    WORD flags = places.flags;
    if (m_vertAlign == 1)
        flags |= FIT_VCENTER;
    else if (m_vertAlign == 2)
        flags |= FIT_BOTTOM;
    // Only a rectangle given by its dimensions asks for small pictures to be enlarged to fill it.
    if (m_useMargins == 1)
        flags |= FIT_ENLARGE;

    // -1 tells the callback that the total is unknown: with all frames printed, the count depends
    // on files that are opened one by one in the loop. A single entry gets its real total once its
    // frames are known.
    int total = m_printAllPages ? -1 : static_cast<int>(m_entries.size());
    for (const PrintImageEntry& entry : m_entries) {
        // The file is opened only when its frame count or its fields are needed. Bitmap entries
        // skip this, but they still need an item, because the name and the field values come from
        // it.
        if (!entry.bitmap && (n > 0 || m_printAllPages))
            EnsureFileInfo(entry.item, entry.item->m_path);
        // The lower bound of 1 still gives a page to a file whose information reports no frames.
        const int frames = entry.bitmap ? 1 : std::max<int>(1, entry.item->m_fileInfo.pageCount);
        // Without PrintAllPages only the entry's own page is printed; a page number of 0 or less
        // counts as 1.
        const int firstPage = m_printAllPages ? 1 : std::max(1, entry.page);
        const int lastPage = m_printAllPages ? frames : firstPage;
        for (int framePage = firstPage; framePage <= lastPage; ++framePage) {
            if (m_printAllPages && m_entries.size() == 1)
                total = frames;
            // Asked before the page is added, so a refusal leaves only finished pages in the list.
            // The result is still S_OK; the caller knows of the stop from its own callback.
            if (callback && !callback(this, pages, data, total, nullptr))
                return S_OK;
            PrintPage* current = pages->AddPage();
            // The engine replays each page with a fresh RenderContext, so colour and font are
            // recorded on every page that has text.
            if (m_printFileName || n > 0) {
                current->SetTextColor(m_options.m_font.color);
                current->SelectFont(&m_options.m_font.font);
            }
            if (m_printFileName) {
                CString name = entry.item->m_path;
                // The second of five frames gets " (frame 2/5)" after its path.
                if (m_printAllPages && frames > 1)
                    name.AppendFormat(" (frame %d/%d)", framePage, frames);
                current->SetTextAlign(places.nameAlign);
                current->AddText(places.nameX, T, name, -1);
            }
            if (entry.bitmap) {
                current->AddBitmap(entry.bitmap, &picture, flags, m_options.m_pictureMethod);
            } else {
                // An entry with its own path is drawn from that file without the item's
                // adjustments; otherwise the item's file is drawn with them. The printed name is
                // the item's path in both cases.
                const bool own = !entry.path.IsEmpty();
                current->AddImageFile(own ? entry.path : entry.item->m_path,
                    own ? nullptr : ItemAdjustments(entry.item), &picture, flags,
                    m_options.m_pictureMethod, m_album, entry.item, static_cast<DWORD>(framePage),
                    0, nullptr);
            }
            if (m_printBorder) {
                // The frame comes after the picture, and the hollow brush keeps the rectangle from
                // painting over it.
                current->SelectHollowBrush();
                current->SelectPen(PS_SOLID, 0, RGB(0, 0, 0));
                current->AddRectangle(&frame);
            }
            for (int i = 0; i < n; ++i) {
                const LONG y
                    = fieldsTop + (metrics.dpi ? MulDiv(i * metrics.linePx, 1440, metrics.dpi) : 0);
                // Later lines lie lower still, so the first one that would cross B ends the loop.
                if (y + line > B)
                    break;
                if (m_printFieldNames) {
                    CString name;
                    GetFieldName(fields[i], m_document, name);
                    name += ": ";
                    current->SetTextAlign(places.fieldNameAlign);
                    current->AddText(places.fieldNameX, y, name, -1);
                }
                CString value;
                // Metadata fields (negative ids) only once the item's metadata was read.
                if (fields[i] >= 0 || entry.item->m_metadataRead)
                    entry.item->GetFieldText(fields[i], value, 1, m_document);
                current->SetTextAlign(places.valueAlign);
                current->AddText(m_printFieldNames ? places.valueX : L, y, value, -1);
            }
            // Set last, when every drawing step of the page has been recorded.
            current->m_complete = 1;
        }
    }
    return S_OK;
}

// Draws a small imitation of the page without opening any file: a grey square stands for the
// picture, and there are three made-up fields whatever the user chose. The sheet is inset by a
// fixed 6 units, so the stored margins do not show here.
HRESULT CPrintImagesSource::DrawLayoutSample(HDC hdc, const RECT* control, const SIZE* pageSize)
{
    if (!hdc || !control || !pageSize)
        return E_INVALIDARG;
    const int saved = SaveDC(hdc);
    const RECT sheet = DrawSamplePage(hdc, control, pageSize);
    RECT area = sheet;
    InflateRect(&area, -6, -6);
    // This is left + width / 3: from 10 to 100 it gives (100 + 20) / 3 = 40.
    const LONG third = (area.right + 2 * area.left) / 3;
    const TextPlaces places = PlacesFor(m_horzAlign, area.left, area.right, third);
    HFONT font = nullptr;
    int lineH = 0;
    if (m_printFileName || m_printDataFields)
        font = SelectSampleFont(hdc, &lineH);
    if (m_printFileName) {
        SetTextAlign(hdc, places.nameAlign);
        TextOut(hdc, places.nameX, area.top, "filename", 8);
        area.top += lineH;
    }
    if (m_printDataFields) {
        // Space for the three lines is taken off the bottom first, so the text starts at the new
        // area.bottom and the square is fitted above it.
        area.bottom -= 3 * lineH;
        for (int i = 0; i < 3; ++i) {
            const int y = area.bottom + i * lineH;
            char text[16];
            if (m_printFieldNames) {
                std::snprintf(text, sizeof text, "fld%d: ", i + 1);
                SetTextAlign(hdc, places.fieldNameAlign);
                TextOut(hdc, places.fieldNameX, y, text, static_cast<int>(std::strlen(text)));
            }
            std::snprintf(text, sizeof text, "data%d", i + 1);
            SetTextAlign(hdc, places.valueAlign);
            TextOut(hdc, m_printFieldNames ? places.valueX : area.left, y, text,
                static_cast<int>(std::strlen(text)));
        }
    }
    // The square is 12 units smaller than the shorter side of what is left, so the alignment stays
    // visible. Nothing is drawn when the text leaves no room.
    const LONG side = std::min(area.right - area.left, area.bottom - area.top) - 12;
    if (side > 0) {
        WORD flags = places.flags;
        if (m_vertAlign == 1)
            flags |= FIT_VCENTER;
        else if (m_vertAlign == 2)
            flags |= FIT_BOTTOM;
        RECT square {};
        FitRectToFrame(&square, &area, side, side, flags);
        FillRect(hdc, &square, reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    }
    if (m_printBorder) {
        SelectObject(hdc, GetStockObject(NULL_BRUSH));
        Rectangle(hdc, area.left, area.top, area.right, area.bottom);
    }
    // Restoring the context deselects the font, which GDI requires before the font is deleted.
    RestoreDC(hdc, saved);
    if (font)
        DeleteObject(font);
    return S_OK;
}

BOOL CPrintImagesSource::CheckMargins(CString* message, PageInfo* page)
{
    if (message)
        message->Empty();
    if (!m_options.CheckMargins(message, page, m_useMargins == 1))
        return FALSE;
    // The extra test applies only to real margins and a printed file name. Data fields are not
    // counted, because BuildPages limits their block itself.
    if (!m_printFileName || !page || m_useMargins == 1)
        return TRUE;
    const LONG line = PrintFontLineHeightTwips(&m_options.m_font.font);
    const LONG height = page->landscape ? page->width : page->height;
    // The margins and the name line may take up to 99% of the height. Letter's 15840 twips give a
    // limit of 15682, so two margins of 1440 and a line of 240, 3120 in all, pass.
    if (m_options.m_marginTop + m_options.m_marginBottom + line > MulDiv(height, 99, 100)) {
        if (message)
            *message = "Sum of top, bottom margins and filename line height exceeds page height.";
        return FALSE;
    }
    return TRUE;
}

} // namespace

HRESULT CreatePrintImagesSource(IPrintImagesSetup** out)
{
    return CreateSource<CPrintImagesSource>(out);
}

HRESULT StartPrintImagesJob(HWND parent, const CPrintImageArray* entries, IFieldDocument* document,
    FieldMaskSet* masks, BYTE album, LPCTSTR section, IPrintJob** job)
{
    if (job)
        *job = nullptr;
    // The output was cleared first, so a caller that passes no entries finds a null job.
    if (!job || !entries)
        return E_INVALIDARG;
    // The lambda captures the arguments by reference, so it must be called before this function
    // returns.
    return StartPrintJob<IPrintImagesSetup>(parent, job, section, CreatePrintImagesSource,
        [&](IPrintImagesSetup* setup) { return setup->Init(entries, document, masks, album); });
}
