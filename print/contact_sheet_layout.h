// print/contact_sheet_layout.h
//
// ContactSheetLayout: every setting of a contact sheet (page size, margins, grid, picture
// resizing, background, cell frame and bevels, header, footer, folder heading and captions,
// what to do with the pages once made) with its archive form, the colour-pair list routines
// its text blocks and gradients draw from, and the measuring units the settings pages show
// lengths in. Lengths are whole pixels of the page bitmap.
#pragma once

#include "core/color_pairs.h"
#include "imagefile/resize_and_border.h"
#include "platform/afx/archive.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"
#include "slideshow/model/slideshow_profile.h"

// --- Colour-pair lists ---------------------------------------------------------------------
void FreeColorPairs(ColorPairList& list);
// Appends {black, white, tick count, 1}.
void AddColorPair(ColorPairList& list);
void CopyColorPairs(ColorPairList& target, const ColorPairList& source);
// The two colours of list[index]; black and black for an index outside the list.
void GetPairColors(const ColorPairList& list, int index, COLORREF* first, COLORREF* second);

// The stored lists the layout's gradients and text blocks choose from.
inline constexpr int kContactSheetBackPairList = 7;
inline constexpr int kContactSheetTextPairList = 8;

// --- Text blocks ---------------------------------------------------------------------------
// The shared text-block record (style, font, background) with the two colour-pair lists it
// draws from: backPairs for its background gradient, textPairs for its text colours. The
// lists are not part of the block's archive form.
struct ContactSheetTextBlock {
    CTextBlock style;
    ColorPairList backPairs;
    ColorPairList textPairs;

    // The block's stored form; on reading, a list left empty gets one default pair.
    void Serialize(CArchive& ar);
};

// --- The layout ----------------------------------------------------------------------------
class ContactSheetLayout {
public:
    ContactSheetLayout(); // loads the two stored pair lists
    ~ContactSheetLayout(); // writes the two pair lists back
    ContactSheetLayout(const ContactSheetLayout&) = delete;
    // Copies the settings; not the pair lists, the preview or the caches.
    ContactSheetLayout& operator=(const ContactSheetLayout& source);

    void Serialize(CArchive& ar);
    void FreeCachedImages();
    // Columns and rows of at least 1 (a damaged archive may hold 0 or less).
    int Capacity() const;
    // Brings the grid, margins, gaps, widths and caption lines into the ranges the settings
    // pages allow, so that no length of a damaged block can overflow the page arithmetic.
    void ClampToRanges();

    CString destFolder;
    DWORD existingFiles = 0; // 0 warn and keep, 1 overwrite, 2 new name
    CString filePrefix;
    int pageWidth = 640;
    int pageHeight = 480;
    DWORD unit = 0;
    DWORD pageSizeChoice = 0;
    BOOL firstPageOnly = FALSE;
    CString imageMapName;
    BOOL imageMap = FALSE;
    int marginLeft = 6;
    int marginTop = 6;
    int marginRight = 6;
    int marginBottom = 6;
    int columns = 8;
    int rows = 6;
    int spacingX = 10;
    int spacingY = 10;
    ResizeParams thumbParams;
    BOOL drawLines = FALSE;
    COLORREF lineColor = 0x000000;
    ColorPairList backPairs;
    ColorPairList textPairs;
    BOOL frame = FALSE;
    DWORD backKind = 0; // 0 colour, 1 image, 2 gradient
    COLORREF backColor = 0xFFFFFF;
    int backSteps = 255;
    int backStyle = 1000;
    int backPair = 0;
    CString backImage;
    DWORD frameKind = 0;
    COLORREF frameColor = 0x000000;
    int frameSteps = 255;
    int frameStyle = 1000;
    int framePair = 0;
    CString frameImage;
    int frameWidth = 0;
    BOOL border = FALSE;
    COLORREF outerShadow = 0x000000;
    COLORREF outerHighlight = 0xFFFFFF;
    COLORREF innerShadow = 0x000000;
    COLORREF innerHighlight = 0xFFFFFF;
    DWORD innerStyle = 0; // 0 none, 1 inset, 2 raised
    DWORD outerStyle = 0;
    int innerWidth = 2;
    int outerWidth = 2;
    ContactSheetTextBlock header;
    ContactSheetTextBlock footer;
    ContactSheetTextBlock folderName;
    ContactSheetTextBlock thumbText;
    CString headerTemplate;
    CString footerTemplate;
    BOOL showHeader = FALSE;
    BOOL showFooter = FALSE;
    BOOL groupByFolder = FALSE;
    BOOL showThumbText = FALSE;
    DWORD thumbTextPos = 1; // 0 top, 1 bottom, 2 right, 3 left
    int thumbTextLines = 10;
    CString thumbTextTemplate;
    int borderWidth = 1;
    COLORREF borderColor = 0xFFFFFF;
    BOOL equalSize = TRUE;
    BOOL textWithin = FALSE;
    BOOL expandPages = TRUE;
    BOOL showFirstPage = TRUE;
    BOOL openImageMap = TRUE;
    BOOL printSheets = FALSE;
    // In memory only.
    KitBitmapPtr preview;
    BOOL sourceIsAlbum = FALSE;
    CString currentFolder;
    KitBitmapPtr textImageCache; // filled through GetAddressOf by the painters
    KitBitmapPtr frameImageCache;
};

// A destination folder whose write bits are all off (or on a read-only mount): the pages
// would fail one by one, so the run and the output page refuse it at once.
BOOL IsReadOnlyFolder(LPCTSTR folder);
CString ReadOnlyFolderMessage(LPCTSTR folder);

// --- Measuring units: 0 pixels, 1 inches, 2 centimetres (96 pixels an inch) ---------------
double ConvertMeasure(DWORD from, DWORD to, double value, BOOL round);
double GetMeasureStep(DWORD unit);
int GetMeasureDecimals(DWORD unit);
// The suffix text shown after a length (" pix", "\"", " cm"), empty for another unit.
LPCTSTR GetMeasureSuffix(DWORD unit);
LPCTSTR GetMeasureName(DWORD unit);
