// print/contact_sheet_layout.cpp
//
// The contact sheet settings record, its stored form and the measuring units.
#include "print/contact_sheet_layout.h"

#include "core/volume_functions.h"

#include "batch/resize_params_form.h"

#include <algorithm>

namespace {

// Keeps the settings record of a contact sheet: its defaults, copying, archive form and range
// limits, plus the unit table that turns pixels into inches or centimetres. Constructing a layout
// loads two colour-pair lists from the stored settings and destroying it writes them back, while
// assignment leaves the lists alone. Reading an archive ends in ClampToRanges, so the grid and
// lengths it covers are limited before they are used. The record holds lengths in pixels; the
// measure functions serve display and input.
constexpr DWORD kLayoutVersion = 0x10009;

void SetUpBlock(ContactSheetTextBlock& block, LONG height)
{
    block.style.textStyle = 0;
    block.style.backStyle = 0;
    block.style.hAlignFlags = 0;
    // A negative height asks Windows for a character height instead of a cell height, so -24 means
    // characters 24 units high.
    block.style.font.lf.lfHeight = height;
    block.style.font.lf.lfQuality = 2;
    // One pair in each list makes pair index 0 valid before anything has been loaded.
    AddColorPair(block.backPairs);
    AddColorPair(block.textPairs);
}

void LoadPairs(ColorPairList& pairs, int list, ColorPair fallback)
{
    LoadColorPairs(pairs, list);
    // The list never stays empty, so index 0 can always be looked up. The id is stamped here
    // because the callers pass 0 for it.
    if (pairs.empty()) {
        fallback.dwId = GetTickCount();
        pairs.push_back(fallback);
    }
}

} // namespace

void FreeColorPairs(ColorPairList& list)
{
    // Swapping with an empty temporary releases the storage too; clear() would keep the capacity.
    ColorPairList().swap(list);
}

void AddColorPair(ColorPairList& list)
{
    list.push_back(ColorPair { 0x000000, 0xFFFFFF, GetTickCount(), 1 });
}

void CopyColorPairs(ColorPairList& target, const ColorPairList& source)
{
    // Without this test a self-copy would free the source before it is read.
    if (&target == &source)
        return;
    FreeColorPairs(target);
    target = source;
}

void GetPairColors(const ColorPairList& list, int index, COLORREF* first, COLORREF* second)
{
    // The sign is tested before the cast, since -1 as size_t would become a huge number. Either
    // output pointer may be null.
    const bool inside = index >= 0 && static_cast<size_t>(index) < list.size();
    if (first)
        *first = inside ? list[index].crFirst : 0;
    if (second)
        *second = inside ? list[index].crSecond : 0;
}

void ContactSheetTextBlock::Serialize(CArchive& ar)
{
    if (!ar.IsStoring()) {
        // The lists are not in the archive, so pairs from before the load are dropped; after it
        // each list holds just the default pair added below.
        FreeColorPairs(backPairs);
        FreeColorPairs(textPairs);
    }
    style.Serialize(ar);
    if (!ar.IsStoring()) {
        if (backPairs.empty())
            AddColorPair(backPairs);
        if (textPairs.empty())
            AddColorPair(textPairs);
    }
}

ContactSheetLayout::ContactSheetLayout()
{
    SetUpBlock(header, -24);
    SetUpBlock(footer, -14);
    SetUpBlock(folderName, -20);
    SetUpBlock(thumbText, -12);
    LoadPairs(backPairs, kContactSheetBackPairList, ColorPair { 0x0000FF, 0xFF0000, 0, 1 });
    LoadPairs(textPairs, kContactSheetTextPairList, ColorPair { 0x000000, 0xFFFFFF, 0, 1 });
}

ContactSheetLayout::~ContactSheetLayout()
{
    // Each layout writes its own lists as it goes away, a short-lived copy included. Because
    // assignment skips the lists, these are the ones this instance loaded or edited.
    SaveColorPairs(backPairs, kContactSheetBackPairList);
    SaveColorPairs(textPairs, kContactSheetTextPairList);
    FreeCachedImages();
}

void ContactSheetLayout::FreeCachedImages()
{
    textImageCache.Reset();
    frameImageCache.Reset();
}

int ContactSheetLayout::Capacity() const
{
    // With the defaults this is 8 * 6 = 48 cells; 0 columns and 6 rows count as 1 * 6 = 6, so a
    // division by the result cannot hit zero.
    return std::max(columns, 1) * std::max(rows, 1);
}

void ContactSheetLayout::ClampToRanges()
{
    constexpr int kLongest = 32767; // no page side is longer
    columns = std::clamp(columns, 1, 999);
    rows = std::clamp(rows, 1, 999);
    thumbTextLines = std::clamp(thumbTextLines, 1, 100);
    // These lengths have no meaning below zero, so their range starts at 0.
    for (int* length : { &marginLeft, &marginTop, &marginRight, &marginBottom, &spacingX, &spacingY,
             &frameWidth, &borderWidth, &innerWidth, &outerWidth })
        *length = std::clamp(*length, 0, kLongest);
    for (ContactSheetTextBlock* block : { &header, &footer, &folderName, &thumbText }) {
        // Shadow offsets and font heights may be negative, so their range is symmetric around 0.
        block->style.shadowX = std::clamp<LONG>(block->style.shadowX, -kLongest, kLongest);
        block->style.shadowY = std::clamp<LONG>(block->style.shadowY, -kLongest, kLongest);
        block->style.font.lf.lfHeight
            = std::clamp<LONG>(block->style.font.lf.lfHeight, -kLongest, kLongest);
    }
}

ContactSheetLayout& ContactSheetLayout::operator=(const ContactSheetLayout& s)
{
    if (this == &s)
        return *this;
    // Copied field by field because the lists, preview and caches must stay with the target. A new
    // setting needs a line here as well as in both branches of Serialize.
    destFolder = s.destFolder;
    existingFiles = s.existingFiles;
    filePrefix = s.filePrefix;
    pageWidth = s.pageWidth;
    pageHeight = s.pageHeight;
    unit = s.unit;
    pageSizeChoice = s.pageSizeChoice;
    firstPageOnly = s.firstPageOnly;
    imageMapName = s.imageMapName;
    imageMap = s.imageMap;
    marginLeft = s.marginLeft;
    marginTop = s.marginTop;
    marginRight = s.marginRight;
    marginBottom = s.marginBottom;
    columns = s.columns;
    rows = s.rows;
    spacingX = s.spacingX;
    spacingY = s.spacingY;
    thumbParams = s.thumbParams;
    drawLines = s.drawLines;
    lineColor = s.lineColor;
    frame = s.frame;
    backKind = s.backKind;
    backColor = s.backColor;
    backSteps = s.backSteps;
    backStyle = s.backStyle;
    backPair = s.backPair;
    backImage = s.backImage;
    frameKind = s.frameKind;
    frameColor = s.frameColor;
    frameSteps = s.frameSteps;
    frameStyle = s.frameStyle;
    framePair = s.framePair;
    frameImage = s.frameImage;
    frameWidth = s.frameWidth;
    border = s.border;
    outerShadow = s.outerShadow;
    outerHighlight = s.outerHighlight;
    innerShadow = s.innerShadow;
    innerHighlight = s.innerHighlight;
    innerStyle = s.innerStyle;
    outerStyle = s.outerStyle;
    innerWidth = s.innerWidth;
    outerWidth = s.outerWidth;
    // Only the style goes over. A pair index copied with it is then looked up in the target's own
    // lists.
    header.style = s.header.style;
    footer.style = s.footer.style;
    folderName.style = s.folderName.style;
    thumbText.style = s.thumbText.style;
    headerTemplate = s.headerTemplate;
    footerTemplate = s.footerTemplate;
    showHeader = s.showHeader;
    showFooter = s.showFooter;
    groupByFolder = s.groupByFolder;
    showThumbText = s.showThumbText;
    thumbTextPos = s.thumbTextPos;
    thumbTextLines = s.thumbTextLines;
    thumbTextTemplate = s.thumbTextTemplate;
    borderWidth = s.borderWidth;
    borderColor = s.borderColor;
    equalSize = s.equalSize;
    textWithin = s.textWithin;
    expandPages = s.expandPages;
    showFirstPage = s.showFirstPage;
    openImageMap = s.openImageMap;
    printSheets = s.printSheets;
    return *this;
}

void ContactSheetLayout::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The archive has no field names, so the order is the format: each read below must match
        // its write here in place and type, or everything after it shifts.
        ar << kLayoutVersion << destFolder << existingFiles << filePrefix;
        ar << pageWidth << pageHeight << unit << imageMapName;
        ar << firstPageOnly << imageMap << pageSizeChoice;
        ar << marginLeft << marginTop << marginRight << marginBottom << columns << rows << spacingX
           << spacingY;
        ar << drawLines << lineColor << frame << backKind << backImage;
        ar << backColor << backSteps << backStyle << backPair << frameKind << frameImage;
        ar << frameColor << frameSteps << frameStyle << framePair << frameWidth;
    } else {
        DWORD version = 0;
        ar >> version >> destFolder >> existingFiles >> filePrefix;
        ar >> pageWidth >> pageHeight >> unit >> imageMapName;
        ar >> firstPageOnly >> imageMap >> pageSizeChoice;
        ar >> marginLeft >> marginTop >> marginRight >> marginBottom >> columns >> rows >> spacingX
            >> spacingY;
        ar >> drawLines >> lineColor >> frame >> backKind >> backImage;
        ar >> backColor >> backSteps >> backStyle >> backPair >> frameKind >> frameImage;
        ar >> frameColor >> frameSteps >> frameStyle >> framePair >> frameWidth;
    }
    // The blocks choose reading or writing themselves, so one call serves both directions. Their
    // place between the two groups of fields is part of the format.
    header.Serialize(ar);
    footer.Serialize(ar);
    folderName.Serialize(ar);
    thumbText.Serialize(ar);
    if (ar.IsStoring()) {
        ar << showHeader << showFooter << groupByFolder << showThumbText << thumbTextPos;
        ar << headerTemplate << footerTemplate;
    } else {
        ar >> showHeader >> showFooter >> groupByFolder >> showThumbText >> thumbTextPos;
        ar >> headerTemplate >> footerTemplate;
    }
    SerializeResizeParams(ar, thumbParams);
    if (ar.IsStoring()) {
        ar << thumbTextTemplate << thumbTextLines;
        ar << border << outerShadow << outerHighlight << innerShadow << innerHighlight << innerStyle
           << outerStyle << innerWidth << outerWidth;
        ar << borderWidth << borderColor << equalSize << textWithin << expandPages << showFirstPage
           << openImageMap << printSheets;
    } else {
        ar >> thumbTextTemplate >> thumbTextLines;
        ar >> border >> outerShadow >> outerHighlight >> innerShadow >> innerHighlight >> innerStyle
            >> outerStyle >> innerWidth >> outerWidth;
        ar >> borderWidth >> borderColor >> equalSize >> textWithin >> expandPages >> showFirstPage
            >> openImageMap >> printSheets;
        // A damaged block must not give a grid without cells or lengths that overflow: the
        // settings pages never store such values.
        ClampToRanges();
    }
}

double ConvertMeasure(DWORD from, DWORD to, double value, BOOL round)
{
    static const double factors[3][3] = {
        { 1.0, 0.010416666666666666, 0.026458333333333337 },
        { 96.0, 1.0, 2.54 },
        { 37.79527559055118, 0.39370078740157477, 1.0 },
    };
    // An unknown unit returns the value as it came, without the rounding half.
    if (from > 2 || to > 2)
        return value;
    // The row is the unit converted from and the column the unit converted to: 2 inches to pixels
    // is 2 * factors[1][0] = 192.
    const double result = value * factors[from][to];
    // Only the half is added; the caller's cast to int completes the rounding. 10 cm gives 377.95,
    // then 378.45, which truncates to 378. This works for values of 0 and above.
    return round ? result + 0.5 : result;
}

double GetMeasureStep(DWORD unit)
{
    // The steps match GetMeasureDecimals, so one click on a spin control always changes the last
    // digit shown.
    return unit == 1 ? 0.01 : unit == 2 ? 0.1 : 1.0;
}

int GetMeasureDecimals(DWORD unit)
{
    return unit == 1 ? 2 : unit == 2 ? 1 : 0;
}

LPCTSTR GetMeasureSuffix(DWORD unit)
{
    switch (unit) {
    case 0:
        return " pix";
    case 1:
        return "\"";
    case 2:
        return " cm";
    default:
        return "";
    }
}

LPCTSTR GetMeasureName(DWORD unit)
{
    // The unit list on the output page is filled from these in the order 0 to 2, so a row number
    // there is the unit number.
    switch (unit) {
    case 0:
        return "Pixels";
    case 1:
        return "Inches";
    case 2:
        return "Centimeteres";
    default:
        return "";
    }
}

BOOL IsReadOnlyFolder(LPCTSTR folder)
{
    // No folder counts as writable here; an empty destination has to be caught by the caller.
    if (!folder || !*folder)
        return FALSE;
    BOOL readOnly = FALSE;
    // The flag starts as FALSE, so a folder whose properties cannot be read is not reported as
    // read-only unless the call sets it.
    GetPathProperties(folder, &readOnly, nullptr, nullptr, nullptr, nullptr, nullptr);
    return readOnly;
}

CString ReadOnlyFolderMessage(LPCTSTR folder)
{
    CString text;
    // A null folder is shown as empty text, since a null argument for %s is undefined.
    text.Format("The folder \"%s\" is read-only: the Contact Sheet pages cannot be written "
                "there.\nPlease, specify another destination folder.",
        folder ? folder : "");
    return text;
}
