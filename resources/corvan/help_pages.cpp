// resources/corvan/help_pages.cpp
//
// The help topics and dialog templates of the library and their pages. Topics come in blocks
// of a hundred, a block to a window kind or family of dialogs (a dialog's own topic ends in
// 00, its controls' context ids follow it), so the topic table holds ranges. The templates
// are found through the tables' own finders; a family's finder names its page, and a table
// that holds dialogs of several families names the others' pages row by row.
#include "resources/corvan/help_pages.h"

#include "resources/corvan/acquisition_dialogs.h"
#include "resources/corvan/album_manager_resources.h"
#include "resources/corvan/batch_dialogs.h"
#include "resources/corvan/contact_sheet_dialogs.h"
#include "resources/corvan/dialog_table.h"
#include "resources/corvan/explorer_dialogs.h"
#include "resources/corvan/file_types_dialogs.h"
#include "resources/corvan/filter_dialogs.h"
#include "resources/corvan/html_gallery_dialogs.h"
#include "resources/corvan/image_file_dialogs.h"
#include "resources/corvan/image_function_dialogs.h"
#include "resources/corvan/item_dialogs.h"
#include "resources/corvan/mosaic_dialog_table.h"
#include "resources/corvan/options_dialogs.h"
#include "resources/corvan/print_dialogs.h"
#include "resources/corvan/search_dialog_table.h"
#include "resources/corvan/shared_dialogs.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "resources/corvan/sound_recorder_dialog.h"

#include <iterator>
#include <map>
#include <mutex>

// The control ids of these two tables' headers clash with the search and options tables'
// (each table names its controls for itself), so only their finders are declared here.
const DLGTEMPLATE* FindAlbumDialog(UINT id);
const DLGTEMPLATE* FindSlideshowSetupDialog(UINT id);

namespace {

constexpr const char* kAlbums = "albums.htm";
constexpr const char* kBatch = "batch.htm";
constexpr const char* kChanger = "changer.htm";
constexpr const char* kCompanions = "companions.htm";
constexpr const char* kData = "data.htm";
constexpr const char* kExplorer = "explorer.htm";
constexpr const char* kFunctions = "functions.htm";
constexpr const char* kGrid = "grid.htm";
constexpr const char* kImage = "image.htm";
constexpr const char* kKeyboard = "keyboard.htm";
constexpr const char* kOptions = "options.htm";
constexpr const char* kPrint = "print.htm";
constexpr const char* kSearch = "search.htm";
constexpr const char* kSlideshow = "slideshow.htm";
constexpr const char* kStart = "start.htm";

const char* const kPages[]
    = { kHelpContentsPage, kStart, kKeyboard, kExplorer, kGrid, kAlbums, kImage, kFunctions,
          kSearch, kData, kBatch, kPrint, kSlideshow, kChanger, kCompanions, kOptions };

struct TopicRange {
    DWORD first;
    DWORD last;
    const char* page;
};

// first, last, page; in ascending order, none overlapping
const TopicRange kTopics[] = {
    { 100, 103, kHelpContentsPage }, // the window kinds' own topic when they have none
    { 104, 104, kKeyboard }, { 107, 107, kStart }, // "How To"
    { 300, 499, kAlbums }, // the album window, the album manager
    { 500, 599, kData }, // the data window
    { 600, 699, kExplorer }, { 700, 799, kImage }, { 800, 899, kGrid }, // a folder's window
    { 900, 999, kSearch }, { 1000, 1099, kImage }, // the magnifier
    { 1100, 1199, kSlideshow }, // full screen
    { 1500, 1599, kCompanions }, // the album screen saver's settings
    { 2000, 2299, kAlbums }, // album setup
    { 2400, 2499, kSlideshow }, // music of a show
    { 2600, 2799, kAlbums }, // albums made from folders, folders to scan
    { 3000, 3299, kGrid }, // Customize, rename, panes
    { 3400, 3499, kAlbums }, // custom field names
    { 3500, 3599, kGrid }, // item properties
    { 3900, 3999, kImage }, // the effects sheet
    { 4000, 4199, kGrid }, // fields shown, item properties
    { 4300, 4399, kImage }, // opening a picture
    { 4400, 4699, kPrint }, { 4700, 4899, kImage }, // saving a picture
    { 4900, 4999, kAlbums }, // Add Files from a folder
    { 5300, 5399, kAlbums }, // the scanner
    { 6000, 6299, kAlbums }, // the new album wizard
    { 6300, 6399, kPrint }, // photo layouts
    { 6400, 6499, kGrid }, // tiling a window beside another
    { 6600, 6699, kAlbums }, // changing the path of pictures
    { 6900, 6999, kGrid }, // a movie's properties
    { 7100, 7399, kBatch }, { 7400, 7499, kGrid }, // thumbnail appearance
    { 7500, 7799, kBatch }, { 7800, 8199, kSlideshow }, // slideshow setup
    { 8900, 9599, kBatch }, { 9600, 9699, kSlideshow }, // an item's effects
    { 10400, 10499, kHelpContentsPage }, // the update check
    { 10600, 10699, kExplorer }, // shell commands
    { 11000, 11999, kPrint }, // HTML galleries
    { 12300, 12399, kSlideshow }, // an item's slideshow setup
    { 12500, 12599, kBatch }, // scanning in a scenario
    { 13300, 13499, kAlbums }, // export and import filters
    { 20000, 24099, kFunctions }, // image functions and the histogram
    { 25000, 25099, kChanger }, { 25200, 25299, kGrid }, // thumbnail size
    { 25600, 25699, kAlbums }, // disconnecting albums
    { 25800, 26199, kPrint }, // contact sheets
    { 26300, 26399, kOptions }, // text templates
    { 26400, 26499, kPrint }, // contact sheets' actions
    { 26500, 26599, kImage }, // lossless JPEG transforms
    { 26600, 26699, kFunctions }, // stamp
    { 26700, 26799, kImage }, // the colour picker
    { 26900, 27099, kFunctions }, // frames
    { 27100, 27199, kBatch }, // multi-page output
    { 27200, 27299, kOptions }, // file types
    { 27300, 27399, kImage }, // JPEG crop
    { 27500, 27599, kGrid }, // saved orders
    { 27600, 27699, kBatch }, // a scenario's slideshow effects
    { 27700, 27899, kSearch }, { 28000, 28099, kAlbums }, // initial values
    { 28300, 28399, kAlbums }, // the parking window
    { 28600, 28799, kAlbums }, // synchronisation
    { 28900, 28999, kBatch }, // external commands
    { 29000, 29099, kAlbums }, // cameras
    { 29100, 29199, kImage }, // the EXIF editor
};

using Finder = const DLGTEMPLATE* (*)(UINT id);

struct Family {
    Finder find;
    const char* page;
};

// The table of each family of dialogs and its page.
const Family kFamilies[] = {
    { FindAcquisitionDialog, kAlbums },
    { FindAlbumDialog, kAlbums },
    { FindAlbumManagerDialog, kAlbums },
    { FindBatchDialog, kBatch },
    { FindContactSheetDialog, kPrint },
    { FindCorvanDialog, kHelpContentsPage },
    { FindExplorerDialog, kExplorer },
    { FindFileTypesDialog, kOptions },
    { FindFilterDialog, kAlbums },
    { FindHtmlGalleryDialog, kPrint },
    { FindImageFileDialog, kImage },
    { FindImageFunctionDialog, kFunctions },
    { FindItemDialog, kGrid },
    { FindMosaicDialog, kGrid },
    { FindOptionsDialog, kOptions },
    { FindPrintDialog, kPrint },
    { FindSearchDialog, kSearch },
    { FindSharedDialog, kHelpContentsPage },
    { FindSlideshowPageDialog, kSlideshow },
    { FindSlideshowSetupDialog, kSlideshow },
    { FindSoundRecorderDialog, kData },
};

struct TemplatePage {
    Finder find;
    UINT id;
    const char* page; // null: the window that opened it answers
};

// Templates kept in the table of another family; table, id, page
const TemplatePage kTemplatePages[] = {
    { FindCorvanDialog, IDD_PRESENT_PAD, kSlideshow },
    { FindCorvanDialog, IDD_SHOW_TITLE, kSlideshow },
    { FindCorvanDialog, IDD_SHOW_SLIDES, kSlideshow },
    { FindCorvanDialog, IDD_SHOW_OUTPUT, kSlideshow },
    { FindCorvanDialog, IDD_SHOW_PLAYER_MISSING, kSlideshow },
    { FindCorvanDialog, IDD_RENAME_FILE, kGrid },
    { FindCorvanDialog, IDD_ENTER_NAME, nullptr }, // a name another dialog asks for
    { FindCorvanDialog, IDD_PROCESSING, nullptr }, // the progress of another window's work
    { FindCorvanDialog, IDD_SCANNING, kAlbums },
    { FindCorvanDialog, IDD_COLOR_PAIR_LIST, kOptions },
    { FindCorvanDialog, IDD_NEW_COLOR_PAIR, kOptions },
    { FindSearchDialog, IDD_FILE_ATTRIBUTES, kExplorer },
    { FindSearchDialog, IDD_FILE_PROGRESS, kExplorer },
    { FindSearchDialog, IDD_FILE_CONFLICT, kExplorer },
    { FindSearchDialog, IDD_READ_ONLY_CONFIRM, kExplorer },
    { FindSearchDialog, IDD_DATA_ENTRY_VIEW, kData },
    { FindSearchDialog, IDD_ENTRY_FORM, kData },
    { FindSearchDialog, IDD_CATEGORIES_PANEL, kData },
    { FindSearchDialog, IDD_CUSTOMIZE_ENTRY, kData },
    { FindSharedDialog, IDD_SHELL_COMMANDS, kExplorer },
    { FindSharedDialog, IDD_SCAN_FOLDER, kAlbums },
    { FindSharedDialog, IDD_CHANGE_PATH, kAlbums },
    { FindSharedDialog, IDD_INITIAL_VALUES, kAlbums },
    { FindOptionsDialog, IDD_COLOR_PICKER, kImage },
    { FindImageFileDialog, IDD_CRW_SETTINGS, kOptions },
    { FindItemDialog, IDD_JPEG_TRANSFORM, kImage },
    { FindItemDialog, IDD_JPEG_CROP, kImage },
    { FindMosaicDialog, IDD_NAME_CHOOSER, kAlbums },
};

// Template ids are resource ids: below 0x8000 but for the few made from another's id.
constexpr UINT kLastTemplateId = 0xFFFF;

const char* PageOfFamilyMember(const Family& family, UINT id)
{
    for (const TemplatePage& row : kTemplatePages)
        if (row.find == family.find && row.id == id)
            return row.page;
    return family.page;
}

struct TemplateEntry {
    UINT id;
    const char* page;
};

// Every template by its address, made on the first question (a pass over every id of every
// table, some milliseconds).
const std::map<LPCDLGTEMPLATE, TemplateEntry>& TemplatesByAddress()
{
    static std::map<LPCDLGTEMPLATE, TemplateEntry> byAddress;
    static std::once_flag once;
    std::call_once(once, [] {
        ForEachLibraryDialog(
            [](UINT id, LPCDLGTEMPLATE dialogTemplate, const char* page, void* context) {
                static_cast<std::map<LPCDLGTEMPLATE, TemplateEntry>*>(context)->emplace(
                    dialogTemplate, TemplateEntry { id, page });
            },
            &byAddress);
    });
    return byAddress;
}

} // namespace

const char* HelpPageForTopic(DWORD topic)
{
    for (const TopicRange& range : kTopics)
        if (topic >= range.first && topic <= range.last)
            return range.page;
    return nullptr;
}

const char* HelpPageForTemplate(UINT templateId)
{
    for (const Family& family : kFamilies)
        if (family.find(templateId))
            return PageOfFamilyMember(family, templateId);
    return nullptr;
}

const char* HelpPageForTemplate(LPCDLGTEMPLATE dialogTemplate)
{
    if (!dialogTemplate)
        return nullptr;
    const auto& byAddress = TemplatesByAddress();
    auto found = byAddress.find(dialogTemplate);
    return found == byAddress.end() ? nullptr : found->second.page;
}

void ForEachLibraryDialog(HelpTemplateVisitor visit, void* context)
{
    for (const Family& family : kFamilies)
        for (UINT id = 1; id <= kLastTemplateId; ++id)
            if (LPCDLGTEMPLATE dialogTemplate = family.find(id))
                visit(id, dialogTemplate, PageOfFamilyMember(family, id), context);
}

const char* const* ListHelpPages(size_t* count)
{
    *count = std::size(kPages);
    return kPages;
}
