// resources/corvan/help_texts.cpp
//
// The pop-up texts of the controls of the library's dialogs: by the context help id a control
// carries, else by its dialog's template and its control id. A control without a text here is
// described by its tool tip or its label (core does that).
#include "resources/corvan/help_texts.h"

#include "resources/corvan/internal/help_text_tables.h"

#include "resources/corvan/album_manager_resources.h"
#include "resources/corvan/batch_dialogs.h"
#include "resources/corvan/contact_sheet_dialogs.h"
#include "resources/corvan/dialog_table.h"
#include "resources/corvan/filter_dialogs.h"
#include "resources/corvan/html_gallery_dialogs.h"
#include "resources/corvan/image_file_dialogs.h"
#include "resources/corvan/image_function_dialogs.h"
#include "resources/corvan/mosaic_dialog_table.h"
#include "resources/corvan/options_dialogs.h"
#include "resources/corvan/print_dialogs.h"
#include "resources/corvan/search_dialog_table.h"
#include "resources/corvan/shared_dialogs.h"
#include "resources/corvan/slideshow_page_dialogs.h"

// The control ids of these two tables' headers clash with the options table's, and the texts
// name controls by number, so only their finders are declared here.
const DLGTEMPLATE* FindAlbumDialog(UINT id);
const DLGTEMPLATE* FindSlideshowSetupDialog(UINT id);

namespace {

struct HelpText {
    DWORD id;
    const char* text;
};

// context id, text; by dialog
const HelpText kTexts[] = {
    // Album setup: General
    { 2201, "The album file: where this album is kept. It cannot be changed here." },
    { 2202, "The name the album goes by in the album manager, the Run menu and quick access." },
    { 2203,
        "The folder that pictures dropped onto this album are copied into. Left empty, the "
        "folder of the album file is used." },
    { 2204, "Chooses the folder for pictures dropped onto the album." },
    { 2205,
        "When checked, files dropped into the album are given a new category named after the "
        "folder they came from." },
    { 2206,
        "When checked, the thumbnails are kept inside the album file: the album opens at once "
        "and shows its pictures even when their disc or folder is out of reach, and the file "
        "grows by some kilobytes a picture." },
    // Album setup: Categories
    { 2001, "The categories of this album. Click a selected name to rename it." },
    { 2002, "Adds a category to the album." },
    { 2003, "Deletes the selected category. The pictures stay in the album." },
    // Album setup: Custom fields
    { 2101,
        "The album's own fields, kept for every picture beside the built-in ones (title, "
        "comments, keywords ...). Click a selected name to rename it." },
    { 2102, "Adds a custom field." },
    { 2103, "Deletes the selected field together with its values in every picture." },
    { 2104, "Moves the selected field up the list." },
    { 2105, "Moves the selected field down the list." },
    { 2106, "Replaces the list with a set of field names saved earlier." },
    { 2107, "Saves these field names by a name of your choice, to give them to other albums." },
    // Create albums from a folder tree
    { 2601, "The folder whose subfolders become albums." },
    { 2602, "When checked, the folders below each album's folder add their pictures too." },
    { 2603, "The custom fields every new album starts with." },
    { 2604, "When checked, the new album files are put into the folder below." },
    { 2605, "Chooses a folder." },
    { 2606,
        "Which files are taken: patterns such as *.jpg;*.png. Left empty, every picture "
        "Glimmora reads." },
    // Search for albums: where to start
    { 2701, "The folder where the search for album files starts." },
    { 2702, "Chooses the folder to search." },
    { 2703, "When checked, the folders below it are searched too." },
    // Rename
    { 3101, "The new name of the file, with its extension." },
    // Saving: the preview
    { 4801, "How the picture will look once saved with these settings." },
    { 4802, "How large the file will be." },
    { 4803, "Saves the picture with these settings." },
    // Add files from a folder
    { 4901, "The folder whose pictures are added." },
    { 4902, "Chooses the folder to add." },
    { 4903, "When checked, the pictures of the folders below it are added too." },
    { 4904, "When checked, each folder below it becomes a category of its pictures." },
    // New album wizard: custom fields
    { 6001,
        "The fields the new album keeps for every picture beside the built-in ones. Click a "
        "selected name to rename it." },
    { 6002, "Adds a custom field." },
    { 6003, "Deletes the selected field." },
    { 6004, "Replaces the list with a set of field names saved earlier." },
    { 6005, "Saves these field names by a name of your choice, for later albums." },
    // New album wizard: general
    { 6101,
        "The folder that pictures dropped onto the album are copied into. Left empty, the "
        "folder of the album file is used." },
    { 6102, "A folder whose pictures the new album starts with. Left empty, it starts empty." },
    { 6103, "When checked, the pictures of the folders below it are added too." },
    { 6104, "When checked, each folder below it becomes a category of its pictures." },
    // New album wizard: the album file
    { 6201, "The name of the new album; its file takes the same name." },
    { 6202, "The folder the album file is made in." },
    // Tile with another window
    { 6401, "The windows on the desktop. Pick the one to share the screen with." },
    { 6402, "The side of the screen this window takes; the window you picked takes the rest." },
    // Change the path of pictures
    { 6601, "Where the pictures' paths start now: the folder or mount point they were on." },
    { 6602, "Where they start from now on." },
    { 6603, "Chooses a folder." },
    // Batch: destination folder
    { 7101,
        "The folder the processed pictures are saved into. The list holds the last ten folders "
        "used." },
    // Batch and saving: the file format
    { 7701, "The file format the pictures are saved in." },
    { 4701, "The kind of file within the format, such as its compression." },
    { 4702,
        "How many colours the saved picture has, in bits a pixel. Fewer bits make a smaller "
        "file." },
    { 4703,
        "Which colours a picture of 256 colours or fewer is given: the picture's own best colours "
        "or a fixed set." },
    { 4704,
        "How the colours the palette lacks are made: by mixing dots of nearby colours, or by the "
        "nearest colour alone." },
    { 4705,
        "How strongly the picture is compressed, from 2 to 255: a low number keeps the best "
        "quality and makes a large file, a high number a small file of lower quality." },
    { 4706, "When checked, the compression is set by a quality level from the list beside it." },
    { 4707,
        "How many passes a progressive JPEG file is built of: it shows roughly at once and "
        "sharpens pass by pass. None saves a plain JPEG file." },
    { 4708,
        "When checked, a small picture of the picture is kept inside the file, for quick "
        "previews." },
    // Batch: scanner options
    { 7604,
        "Opens the scanner's further settings: which scanner, and the area, resolution, colours, "
        "brightness and contrast of the scan." },
    // Batch: thumbnail size
    { 7202, "When checked, the pictures keep their proportions inside the width and height." },
    { 7203, "The whole picture fits inside the width and height." },
    { 7204,
        "When checked, the room the picture leaves inside the width and height is filled with "
        "the colour beside it, so every result has the same size." },
    { 7205, "The picture takes the given width; its height follows from its proportions." },
    { 7206, "The picture takes the given height; its width follows from its proportions." },
    { 7207, "The size of the results in pixels." },
    { 7208,
        "When checked, pictures smaller than the width and height are enlarged to it; otherwise "
        "they keep their size." },
    { 7209, "When checked, the pictures are resized smoothly, which takes longer." },
    { 7211, "Chooses the border and the light and shadow of the thumbnails." },
};

// A dialog's template by its table and id.
using TemplateFinder = const DLGTEMPLATE* (*)(UINT id);

struct ControlText {
    TemplateFinder find;
    UINT templateId;
    int control;
    const char* text;
};

// The controls that carry no context id: dialog template, control id, text; by dialog.
const ControlText kControlTexts[] = {
    // Slideshow setup
    { FindSlideshowSetupDialog, 544, 1825,
        "The pages of the slideshow's settings. A page comes and goes with its check box on the "
        "General page." },
    { FindSlideshowSetupDialog, 544, 148,
        "Shows the effect or style chosen on the page showing. Click it to stop a long effect." },
    { FindSlideshowSetupDialog, 544, 1827,
        "Plays the chosen effect or style once in the preview beside it." },
    { FindSlideshowSetupDialog, 544, 1837,
        "Keeps these settings and starts the slideshow at once." },
    { FindSlideshowSetupDialog, 544, 57670,
        "Opens the help page of the slideshow settings in your web browser." },
    // Slideshow setup: General
    { FindSlideshowSetupDialog, 546, 1041,
        "How many seconds each picture stays on the screen before the next one comes, from 1 to "
        "999." },
    { FindSlideshowSetupDialog, 546, 2057,
        "When checked, the next picture comes only when you ask for it (a key, a click or the "
        "control pad), and the delay is not used." },
    { FindSlideshowSetupDialog, 546, 1191,
        "When checked, the pictures come in an order of chance; otherwise in the order of the "
        "album or folder." },
    { FindSlideshowSetupDialog, 546, 1470,
        "When checked, the slideshow starts again from the first picture after the last one, until "
        "you stop it." },
    { FindSlideshowSetupDialog, 546, 2820,
        "When checked, the last picture stays on the screen when the slideshow ends, until you "
        "close it. Not available while the slideshow loops." },
    { FindSlideshowSetupDialog, 546, 2821,
        "When checked, the mouse pointer is hidden while the slideshow runs." },
    { FindSlideshowSetupDialog, 546, 1015,
        "When checked, the music files of the Music page play while the slideshow runs." },
    { FindSlideshowSetupDialog, 546, 1086,
        "When checked, the sound attached to a picture plays when the picture is shown." },
    { FindSlideshowSetupDialog, 546, 2822,
        "When checked, a picture with an attached sound stays until its sound has ended, even past "
        "its delay." },
    { FindSlideshowSetupDialog, 546, 1068,
        "When checked, a small pad with buttons to go back, pause, go on and stop is shown during "
        "the slideshow." },
    { FindSlideshowSetupDialog, 546, 1414, "Puts the control pad at the top of the screen." },
    { FindSlideshowSetupDialog, 546, 1417, "Puts the control pad at the bottom of the screen." },
    { FindSlideshowSetupDialog, 546, 2634,
        "When checked, the control pad is half transparent, so the picture shows through it." },
    { FindSlideshowSetupDialog, 546, 1836,
        "How many pictures share the screen at a time: one, or a grid of two to nine frames." },
    { FindSlideshowSetupDialog, 546, 2818,
        "When checked, each new picture goes into a frame chosen by chance rather than the next "
        "frame." },
    { FindSlideshowSetupDialog, 546, 2177,
        "With several frames, the frames are filled one after another, one picture at each step." },
    { FindSlideshowSetupDialog, 546, 2178,
        "With several frames, all frames change together at each step." },
    { FindSlideshowSetupDialog, 546, 2819,
        "When checked, each picture is placed at a spot of chance within its frame." },
    { FindSlideshowSetupDialog, 546, 1845,
        "When checked, pictures smaller than the screen are enlarged to fill it, up to the "
        "percentage beside it." },
    { FindSlideshowSetupDialog, 546, 2323,
        "The most a small picture is enlarged, in percent of its own size (100 to 1000)." },
    { FindSlideshowSetupDialog, 546, 1042,
        "When checked, the name and details of each picture are shown over it." },
    { FindSlideshowSetupDialog, 546, 1835,
        "When checked, a caption made from the picture's fields is shown; the Captions page sets "
        "its text and look." },
    { FindSlideshowSetupDialog, 546, 1832,
        "When checked, a coloured fill is painted between two pictures; the Transitions page sets "
        "how it looks." },
    { FindSlideshowSetupDialog, 546, 1831,
        "When checked, each picture comes onto the screen with an effect such as a wipe or a fade; "
        "the Effects page chooses them." },
    { FindSlideshowSetupDialog, 546, 1833,
        "When checked, each picture is shown inside a shape with a border and background; the "
        "Shapes page chooses them." },
    { FindSlideshowSetupDialog, 546, 1834,
        "When checked, a title page opens the slideshow; the Title page sets its text and style." },
    { FindSlideshowSetupDialog, 546, 1982,
        "When checked, the screen round the pictures is filled with the colour or texture below; "
        "otherwise it stays black." },
    { FindSlideshowSetupDialog, 546, 2705,
        "Fills the background with one colour, chosen with the button beside it." },
    { FindSlideshowSetupDialog, 546, 1244, "Chooses the background colour." },
    { FindSlideshowSetupDialog, 546, 2708,
        "Fills the background with a picture repeated over the screen, chosen in the box beside "
        "it." },
    { FindSlideshowSetupDialog, 546, 2379,
        "The picture file used as background texture; the list holds the last ten used." },
    { FindSlideshowSetupDialog, 546, 1014, "Chooses a picture file to use as background texture." },
    { FindSlideshowSetupDialog, 546, 1187,
        "The set of saved slideshow settings in use. Choosing another one loads its settings into "
        "every page." },
    { FindSlideshowSetupDialog, 546, 1972,
        "Makes a new profile with these settings under a name you type." },
    { FindSlideshowSetupDialog, 546, 1252,
        "Saves the settings of every page into the chosen profile." },
    { FindSlideshowSetupDialog, 546, 1973,
        "Deletes the chosen profile. The default profiles cannot be deleted." },
    // Slideshow setup: Music
    { FindSlideshowSetupDialog, 550, 1080,
        "The music files played during the slideshow, from top to bottom." },
    { FindSlideshowSetupDialog, 550, 1014, "Adds music files to the end of the list." },
    { FindSlideshowSetupDialog, 550, 1015,
        "Plays the selected music file, to hear it before the show." },
    { FindSlideshowSetupDialog, 550, 1084,
        "Moves the selected file one place earlier in the list." },
    { FindSlideshowSetupDialog, 550, 1085, "Moves the selected file one place later in the list." },
    { FindSlideshowSetupDialog, 550, 1027,
        "Takes the selected file out of the list. The file itself stays on the disc." },
    // Slideshow setup: Captions
    { FindSlideshowSetupDialog, 554, 2532,
        "Edits the caption's text: words of your own and fields of the picture, such as its name "
        "or date, filled in for each picture." },
    { FindSlideshowSetupDialog, 554, 1885, "Chooses the typeface, size and style of the caption." },
    { FindSlideshowSetupDialog, 554, 1523, "Chooses the colour of the caption's letters." },
    { FindSlideshowSetupDialog, 554, 2649,
        "When checked, the caption is drawn on a band of the colour beside it." },
    { FindSlideshowSetupDialog, 554, 1524, "Chooses the colour of the band behind the caption." },
    { FindSlideshowSetupDialog, 554, 2742,
        "When checked, the band behind the caption is half transparent, so the picture shows "
        "through it." },
    { FindSlideshowSetupDialog, 554, 1886,
        "Where the caption goes across the screen: left, centre or right." },
    { FindSlideshowSetupDialog, 554, 1887,
        "Where the caption goes down the screen: top, middle or bottom." },
    { FindSlideshowSetupDialog, 554, 1846,
        "Shows where the caption goes on the screen. Drag the rectangle or its handles to move or "
        "size the caption." },
    { FindSlideshowSetupDialog, 554, 1882,
        "The left edge of the caption's rectangle, in percent of the screen's width." },
    { FindSlideshowSetupDialog, 554, 1883,
        "The top edge of the caption's rectangle, in percent of the screen's height." },
    { FindSlideshowSetupDialog, 554, 1505,
        "The width of the caption's rectangle, in percent of the screen's width." },
    { FindSlideshowSetupDialog, 554, 1506,
        "The height of the caption's rectangle, in percent of the screen's height." },
    // Slideshow: one item's settings
    { FindSlideshowSetupDialog, 688, 2100,
        "When checked, this picture uses the delay, zoom and background below instead of those of "
        "the whole slideshow." },
    { FindSlideshowSetupDialog, 688, 2560, "How many seconds this picture stays on the screen." },
    { FindSlideshowSetupDialog, 688, 2323,
        "How much this picture is enlarged, in percent of its own size." },
    { FindSlideshowSetupDialog, 688, 2710,
        "When checked, the screen round this picture is filled with the colour or texture below." },
    { FindSlideshowSetupDialog, 688, 2705,
        "Fills this picture's background with one colour, chosen with the button beside it." },
    { FindSlideshowSetupDialog, 688, 1244, "Chooses the background colour of this picture." },
    { FindSlideshowSetupDialog, 688, 2708,
        "Fills this picture's background with a picture repeated over the screen." },
    { FindSlideshowSetupDialog, 688, 2379,
        "The picture file used as this picture's background texture." },
    { FindSlideshowSetupDialog, 688, 1014, "Chooses a picture file to use as background texture." },
    // Slideshow creator: Music and sounds
    { FindSlideshowSetupDialog, 713, 2662,
        "When checked, the music files of the list play while the slideshow runs." },
    { FindSlideshowSetupDialog, 713, 2663,
        "When checked, the sound attached to a picture plays when the picture is shown." },
    { FindSlideshowSetupDialog, 713, 1080,
        "The music files played during the slideshow, from top to bottom." },
    { FindSlideshowSetupDialog, 713, 1014, "Adds music files to the end of the list." },
    { FindSlideshowSetupDialog, 713, 1015,
        "Plays the selected music file, to hear it before the show." },
    { FindSlideshowSetupDialog, 713, 1084,
        "Moves the selected file one place earlier in the list." },
    { FindSlideshowSetupDialog, 713, 1085, "Moves the selected file one place later in the list." },
    { FindSlideshowSetupDialog, 713, 1027,
        "Takes the selected file out of the list. The file itself stays on the disc." },
    // Slideshow creator: Captions
    { FindSlideshowSetupDialog, 714, 2664,
        "When checked, each slide of the slideshow carries a caption made from the picture's "
        "fields." },
    { FindSlideshowSetupDialog, 714, 2532,
        "Edits the caption's text: words of your own and fields of the picture, filled in for each "
        "picture." },
    { FindSlideshowSetupDialog, 714, 1885, "Chooses the typeface, size and style of the caption." },
    { FindSlideshowSetupDialog, 714, 1523, "Chooses the colour of the caption's letters." },
    { FindSlideshowSetupDialog, 714, 2649,
        "When checked, the caption is drawn on a band of the colour beside it." },
    { FindSlideshowSetupDialog, 714, 1524, "Chooses the colour of the band behind the caption." },
    { FindSlideshowSetupDialog, 714, 2742,
        "When checked, the band behind the caption is half transparent, so the picture shows "
        "through it." },
    { FindSlideshowSetupDialog, 714, 2744,
        "When checked, the caption is written over the picture; otherwise beside it, where it "
        "hides nothing." },
    { FindSlideshowSetupDialog, 714, 2675, "Puts the caption at the top of the slide." },
    { FindSlideshowSetupDialog, 714, 2676, "Puts the caption at the bottom of the slide." },
    // Slideshow setup: Effects
    { FindSlideshowPageDialog, 545, 1829,
        "The effects a picture may come onto the screen with. Checked effects take part; the "
        "selected one is shown in the preview and set below." },
    { FindSlideshowPageDialog, 545, 1839, "Checks every effect of the list." },
    { FindSlideshowPageDialog, 545, 1407, "Clears every effect of the list." },
    { FindSlideshowPageDialog, 545, 1045,
        "The size of the steps of the selected effect: a small grain gives a smooth effect, a "
        "large one a coarse, quicker one." },
    { FindSlideshowPageDialog, 545, 1245,
        "Gives the selected effect its own starting settings back." },
    { FindSlideshowPageDialog, 545, 1228,
        "The pause between two steps of the selected effect, in milliseconds: a longer pause makes "
        "the effect slower." },
    { FindSlideshowPageDialog, 545, 1238,
        "The width of the line drawn at the moving edge of the effect, in pixels; 0 draws none." },
    { FindSlideshowPageDialog, 545, 1243,
        "Chooses the colour of the line at the moving edge of the effect." },
    { FindSlideshowPageDialog, 545, 1403,
        "How many times the selected effect sweeps over the picture." },
    { FindSlideshowPageDialog, 545, 2379, "The direction the selected effect moves in." },
    { FindSlideshowPageDialog, 545, 2628, "Opens further settings of the selected effect." },
    { FindSlideshowPageDialog, 545, 2629,
        "When checked, the effect covers the whole frame; otherwise only the picture inside it." },
    { FindSlideshowPageDialog, 545, 2065,
        "Each picture takes one of the checked effects by chance." },
    { FindSlideshowPageDialog, 545, 2066,
        "The pictures take the checked effects in turn, from top to bottom." },
    // Slideshow setup: Transitions
    { FindSlideshowPageDialog, 547, 1829,
        "The effects the fill between two pictures is painted with. Checked effects take part; the "
        "selected one is set below." },
    { FindSlideshowPageDialog, 547, 1248, "Checks every effect of the list." },
    { FindSlideshowPageDialog, 547, 1249, "Clears every effect of the list." },
    { FindSlideshowPageDialog, 547, 2065,
        "Each transition takes one of the checked effects by chance." },
    { FindSlideshowPageDialog, 547, 2066,
        "The transitions take the checked effects in turn, from top to bottom." },
    { FindSlideshowPageDialog, 547, 1045,
        "The size of the steps of the selected effect: a small grain gives a smooth effect, a "
        "large one a coarse, quicker one." },
    { FindSlideshowPageDialog, 547, 1228,
        "The pause between two steps of the selected effect, in milliseconds: a longer pause makes "
        "the effect slower." },
    { FindSlideshowPageDialog, 547, 1238,
        "The width of the line drawn at the moving edge of the effect, in pixels; 0 draws none." },
    { FindSlideshowPageDialog, 547, 1243,
        "Chooses the colour of the line at the moving edge of the effect." },
    { FindSlideshowPageDialog, 547, 1403,
        "How many times the selected effect sweeps over the screen." },
    { FindSlideshowPageDialog, 547, 2379, "The direction the selected effect moves in." },
    { FindSlideshowPageDialog, 547, 1245,
        "Gives the selected effect its own starting settings back." },
    { FindSlideshowPageDialog, 547, 2628, "Opens further settings of the selected effect." },
    { FindSlideshowPageDialog, 547, 1979,
        "When checked, the fill may also be one of the gradients of the list below it." },
    { FindSlideshowPageDialog, 547, 1909,
        "The gradients the fill may take. Checked gradients take part." },
    { FindSlideshowPageDialog, 547, 1252, "Checks every gradient of the list." },
    { FindSlideshowPageDialog, 547, 1253, "Clears every gradient of the list." },
    { FindSlideshowPageDialog, 547, 2069,
        "Each transition takes one of the checked gradients by chance." },
    { FindSlideshowPageDialog, 547, 2070, "The transitions take the checked gradients in turn." },
    { FindSlideshowPageDialog, 547, 1978,
        "When checked, each fill takes a number of colour steps by chance between the two numbers "
        "beside it." },
    { FindSlideshowPageDialog, 547, 1976,
        "How many colour steps the fill has between its two colours: more steps give a smoother "
        "fill." },
    { FindSlideshowPageDialog, 547, 2060,
        "The most colour steps a fill takes when the steps are chosen by chance." },
    { FindSlideshowPageDialog, 547, 1908,
        "The patterns the fill may be painted in. Checked patterns take part." },
    { FindSlideshowPageDialog, 547, 1250, "Checks every pattern of the list." },
    { FindSlideshowPageDialog, 547, 1251, "Clears every pattern of the list." },
    { FindSlideshowPageDialog, 547, 2067,
        "Each transition takes one of the checked patterns by chance." },
    { FindSlideshowPageDialog, 547, 2068, "The transitions take the checked patterns in turn." },
    { FindSlideshowPageDialog, 547, 1970,
        "The pairs of colours the fill runs between. Click it to choose which pairs take part." },
    { FindSlideshowPageDialog, 547, 2071,
        "Each transition takes one of the chosen colour pairs by chance." },
    { FindSlideshowPageDialog, 547, 2072, "The transitions take the chosen colour pairs in turn." },
    // Scan folder for images
    { FindSharedDialog, 290, 2847,
        "When checked, the pictures this scan adds to the album are bookmarked, so you find them "
        "again at once." },
    { FindSharedDialog, 290, 2730,
        "Edits the keywords, categories and field values that the pictures added by this scan "
        "receive." },
    { FindSharedDialog, 290, 1, "Scans the folder and adds its pictures to the album." },
    // Album setup: General
    { FindAlbumDialog, 239, 2323,
        "The folder that sounds you record for this album's pictures are saved into." },
    { FindAlbumDialog, 239, 1015, "Chooses the folder for recorded sounds." },
    { FindAlbumDialog, 239, 2636,
        "Sorting by name uses the file names; the labels of the pictures play no part." },
    { FindAlbumDialog, 239, 2637,
        "Sorting by name uses a picture's label where it has one, in place of its file name." },
    { FindAlbumDialog, 239, 2638,
        "Sorting by name puts the pictures that have a label together, apart from the others." },
    // Album setup: Synchronize
    { FindAlbumDialog, 758, 2701,
        "The folders the album is kept in step with. Only checked folders take part; their new "
        "pictures are added to the album." },
    { FindAlbumDialog, 758, 1017, "Adds a folder to the list." },
    { FindAlbumDialog, 758, 1027,
        "Takes the selected folder out of the list. The folder and the pictures already in the "
        "album stay." },
    { FindAlbumDialog, 758, 2112,
        "Which files are taken: patterns such as *.jpg;*.png. Left empty, every picture Glimmora "
        "reads." },
    { FindAlbumDialog, 758, 2730,
        "Edits the keywords, categories and field values that items added by synchronisation "
        "receive." },
    { FindAlbumDialog, 758, 2856,
        "When checked, album items whose file has gone from the folders are marked as broken "
        "links." },
    { FindAlbumDialog, 758, 2847,
        "When checked, the pictures added by synchronisation are bookmarked, so you find them "
        "again at once." },
    { FindAlbumDialog, 758, 2857,
        "When checked, the folders below the listed folders are kept in step too." },
    { FindAlbumDialog, 758, 2851,
        "When checked, the album is synchronised each time it is opened." },
    { FindAlbumDialog, 758, 2862,
        "When checked, the folders are watched while the album is open, and a change is taken in "
        "as soon as it happens." },
    { FindAlbumDialog, 758, 2863,
        "When checked, the album is synchronised again and again while it is open, after the "
        "number of minutes beside it." },
    { FindAlbumDialog, 758, 2853,
        "How many minutes pass between two synchronisations, from 1 to 1000." },
    // Synchronize (the album manager's dialog)
    { FindAlbumDialog, 759, 2701,
        "The folders the album is kept in step with. Only checked folders take part; their new "
        "pictures are added to the album." },
    { FindAlbumDialog, 759, 2112,
        "Which files are taken: patterns such as *.jpg;*.png. Left empty, every picture Glimmora "
        "reads." },
    { FindAlbumDialog, 759, 2730,
        "Edits the keywords, categories and field values that items added by synchronisation "
        "receive." },
    { FindAlbumDialog, 759, 2856,
        "When checked, album items whose file has gone from the folders are marked as broken "
        "links." },
    { FindAlbumDialog, 759, 2847,
        "When checked, the pictures added by synchronisation are bookmarked, so you find them "
        "again at once." },
    { FindAlbumDialog, 759, 2857,
        "When checked, the folders below the listed folders are kept in step too." },
    { FindAlbumDialog, 759, 1, "Synchronises the album with the checked folders now." },
    // New album wizard: custom fields
    { FindAlbumDialog, 288, 2730,
        "Edits the keywords, categories and field values that the pictures of the first scan "
        "receive." },
    // Options: General
    { FindOptionsDialog, 334, 1356,
        "When checked, the folder window opens on the folder you last visited, not on the start "
        "folder." },
    { FindOptionsDialog, 334, 1282,
        "When checked, the first file of a folder is selected as soon as the folder opens." },
    { FindOptionsDialog, 334, 1347,
        "When checked, the menus show small pictures beside their commands. It takes effect when "
        "every Glimmora window has been closed." },
    { FindOptionsDialog, 334, 1357,
        "When checked, the Glimmora logo is shown while the program starts." },
    { FindOptionsDialog, 334, 1453,
        "When checked, the mouse wheel moves the picture or the list; otherwise it goes to the "
        "next or previous picture." },
    { FindOptionsDialog, 334, 2741,
        "When checked, the lists of recently used files in the menus show the whole path of each "
        "file, not only its name." },
    { FindOptionsDialog, 334, 1261,
        "Marks the list of recently opened albums to be cleared by Clear." },
    { FindOptionsDialog, 334, 1262,
        "Marks the list of recently opened pictures to be cleared by Clear." },
    { FindOptionsDialog, 334, 1263,
        "Marks the list of recently visited folders to be cleared by Clear." },
    { FindOptionsDialog, 334, 1266,
        "Marks the list of recent target folders of Copy To and Move To to be cleared by Clear." },
    { FindOptionsDialog, 334, 1264,
        "Empties the recently used lists checked beside it, after asking you." },
    { FindOptionsDialog, 334, 1362,
        "What a double click on an item of a list does: open it, show it full screen, edit it, and "
        "so on." },
    { FindOptionsDialog, 334, 1352, "What a double click on a picture in the image window does." },
    { FindOptionsDialog, 334, 1351,
        "What a double click on a picture in a frame of its own does." },
    { FindOptionsDialog, 334, 2168,
        "Opens your favourite folders to rename, reorder or delete them." },
    { FindOptionsDialog, 334, 2142,
        "Opens the list of programs you can run on a file from the Shell commands menu, to add, "
        "change or remove them." },
    // Options: File operations
    { FindOptionsDialog, 641, 2301,
        "When checked, deleted files go to the wastebasket, from where you can get them back; "
        "otherwise they are removed for good." },
    { FindOptionsDialog, 641, 2302,
        "When checked, files are deleted, copied and moved without asking you first." },
    { FindOptionsDialog, 641, 2303,
        "When a copied or moved file meets a file of the same name, the old file is replaced." },
    { FindOptionsDialog, 641, 2304,
        "When a copied or moved file meets a file of the same name, that file is left out and the "
        "old one stays." },
    { FindOptionsDialog, 641, 2305,
        "When a copied or moved file meets a file of the same name, the new file takes a new name "
        "made by the template below." },
    { FindOptionsDialog, 641, 2306,
        "When a copied or moved file meets a file of the same name, you are asked what to do each "
        "time." },
    { FindOptionsDialog, 641, 2755,
        "The template new names are made by when a file is renamed to avoid a name already in "
        "use." },
    { FindOptionsDialog, 641, 2767, "Edits the template of new names." },
    { FindOptionsDialog, 641, 2409,
        "When checked, hidden folders are shown in the folder tree and the lists." },
    { FindOptionsDialog, 641, 2784,
        "When checked, a picture you save keeps the modified date it had, rather than taking "
        "today's." },
    // Options: Thumbnails
    { FindOptionsDialog, 228, 1057,
        "When checked, the thumbnails of each folder are kept on the disc, so the folder opens "
        "quickly next time." },
    { FindOptionsDialog, 228, 1018,
        "Removes kept thumbnails of folders that no longer exist and damaged thumbnail files, to "
        "free disc space." },
    { FindOptionsDialog, 228, 1465,
        "When checked, thumbnails are made smoother, which takes a little longer." },
    { FindOptionsDialog, 228, 2874,
        "When checked, a thumbnail stored inside a picture file (as cameras store them) is used, "
        "which is much quicker than reading the whole picture." },
    { FindOptionsDialog, 228, 2878,
        "When checked, the thumbnails of pictures in folders are taken from and kept in the "
        "desktop's shared thumbnail cache, which file managers and other viewers use too. "
        "Albums keep their own thumbnails." },
    { FindOptionsDialog, 228, 1371,
        "When checked, resting the pointer on a thumbnail shows a tip with the details the "
        "template below gives." },
    { FindOptionsDialog, 228, 2755,
        "The template of the thumbnails' tips: fields such as <Name> or <Size> are filled in for "
        "each picture." },
    { FindOptionsDialog, 228, 2753, "Edits the template of the thumbnails' tips." },
    { FindOptionsDialog, 228, 2754,
        "Gives the tips their first template back: name, dimensions, colours, size, format and "
        "comments." },
    // Options: Image
    { FindOptionsDialog, 392, 1349,
        "When checked, a picture is drawn bit by bit as it is read, rather than all at once when "
        "it is read." },
    { FindOptionsDialog, 392, 1350,
        "When checked, a progressive picture is shown roughly at once and sharpens as it is "
        "read." },
    { FindOptionsDialog, 392, 2141,
        "How a picture is sized when it opens: to fit the window, at its actual size, to the "
        "window's width or height, or as the last picture." },
    { FindOptionsDialog, 392, 2130,
        "When checked, the fit modes shrink large pictures but never enlarge small ones." },
    { FindOptionsDialog, 392, 2167,
        "When checked, every picture opens in the display mode used last, except pictures shown in "
        "frames." },
    { FindOptionsDialog, 392, 1353,
        "When checked, all pictures open in one image window, each replacing the one before." },
    { FindOptionsDialog, 392, 1348,
        "When checked, animated pictures start to play as soon as they open." },
    { FindOptionsDialog, 392, 1367,
        "When checked, pictures are not kept in memory after you leave them, which saves memory "
        "but makes going back slower." },
    { FindOptionsDialog, 392, 2177,
        "When checked, the image window keeps its size as you go from picture to picture." },
    { FindOptionsDialog, 392, 2505,
        "When checked, a JPEG picture turned or cropped without loss keeps its modified date." },
    { FindOptionsDialog, 392, 2511,
        "When checked, the editor's tools start with their default settings each time, not with "
        "the settings used last." },
    { FindOptionsDialog, 392, 2800,
        "When checked, enlarged or shrunk pictures are drawn smoother, which takes longer." },
    { FindOptionsDialog, 392, 2903,
        "When checked, a picture is shown turned the way its camera recorded, as its orientation "
        "tag says." },
    { FindOptionsDialog, 392, 2951,
        "When checked, the orientation tag is kept when a picture is saved, rather than reset." },
    // Options: Full screen
    { FindOptionsDialog, 633, 1836,
        "How many pictures share the screen in full screen view: one, or a grid of two to nine "
        "frames." },
    { FindOptionsDialog, 633, 1523,
        "Chooses the colour of the frame round the selected picture when several share the "
        "screen." },
    { FindOptionsDialog, 633, 1068,
        "When checked, a small toolbar to go back, go on and close is shown in full screen view." },
    { FindOptionsDialog, 633, 1414, "Puts the toolbar at the top of the screen." },
    { FindOptionsDialog, 633, 1417, "Puts the toolbar at the bottom of the screen." },
    { FindOptionsDialog, 633, 2591,
        "When checked, the toolbar is always shown; otherwise only while the pointer is near it." },
    { FindOptionsDialog, 633, 2634,
        "When checked, the toolbar is half transparent, so the picture shows through it." },
    { FindOptionsDialog, 633, 1042,
        "When checked, the name and details of the picture are shown over it." },
    { FindOptionsDialog, 633, 2278,
        "When checked, the right mouse button opens a menu of commands; otherwise it goes to the "
        "previous picture." },
    { FindOptionsDialog, 633, 2817,
        "When checked, each page of a picture file with several pages is shown as a picture of its "
        "own." },
    { FindOptionsDialog, 633, 2877,
        "When checked, a double click with the left mouse button leaves full screen view." },
    { FindOptionsDialog, 633, 2705,
        "Fills the screen round the picture with one colour, chosen with the button beside it." },
    { FindOptionsDialog, 633, 2708,
        "Fills the screen round the picture with a picture repeated over it, chosen in the box "
        "beside it." },
    { FindOptionsDialog, 633, 1244, "Chooses the background colour." },
    { FindOptionsDialog, 633, 2379,
        "The picture file used as background texture; the list holds the last ten used." },
    { FindOptionsDialog, 633, 1014, "Chooses a picture file to use as background texture." },
    { FindOptionsDialog, 633, 2760,
        "When checked, enlarged or shrunk pictures are drawn smoother in full screen view, which "
        "takes longer." },
    // Batch: destination folder
    { FindBatchDialog, 447, 2277,
        "When checked, the results keep the folders below the first folder, made again below the "
        "destination folder. Only with Include subfolders." },
    { FindBatchDialog, 447, 1646,
        "When a result would replace a file already there, you are told and the file is left "
        "alone." },
    { FindBatchDialog, 447, 1647,
        "When a result has the name of a file already there, that file is replaced." },
    { FindBatchDialog, 447, 1648,
        "When a result has the name of a file already there, the result is saved under a new "
        "name." },
    { FindBatchDialog, 447, 2847,
        "When checked, the pictures added to the album are bookmarked, so you find them again at "
        "once." },
    { FindBatchDialog, 447, 2730,
        "Edits the keywords, categories and field values that the pictures added to the album "
        "receive." },
    // Batch: save format
    { FindBatchDialog, 448, 2531,
        "When checked, all results go into one file of several pages, where the format allows "
        "it." },
    // Batch: general
    { FindBatchDialog, 536, 1271,
        "Processes every picture of the folder or album the scenario starts from." },
    { FindBatchDialog, 536, 1270, "Processes only the pictures the view's filter shows." },
    { FindBatchDialog, 536, 1200, "Processes only the pictures selected in the view." },
    { FindBatchDialog, 536, 1141,
        "When checked, the pictures of the folders below the folder are processed too." },
    { FindBatchDialog, 536, 2759,
        "Which files are processed: patterns such as *.jpg;*.png. Left empty, every picture "
        "Glimmora reads." },
    { FindBatchDialog, 536, 1484,
        "When checked, what the scenario does to each file, and what went wrong, is written to the "
        "file named below." },
    { FindBatchDialog, 536, 1485, "The file the log is written to." },
    { FindBatchDialog, 536, 1136, "Chooses the file the log is written to." },
    { FindBatchDialog, 536, 1187,
        "The set of saved settings of the scenario's steps in use. Choosing another one loads its "
        "settings." },
    { FindBatchDialog, 536, 1017,
        "Makes a new profile with these settings under a name you type." },
    { FindBatchDialog, 536, 1252, "Saves the settings of every step into the chosen profile." },
    { FindBatchDialog, 536, 1018, "Deletes the chosen profile." },
    { FindBatchDialog, 536, 2106,
        "When checked, the wizard starts with the scenario and profile you used last." },
    // Batch: output file name
    { FindBatchDialog, 535, 1782,
        "Makes each new name from the old one with words added before it, after it or both." },
    { FindBatchDialog, 535, 1783,
        "Gives the files new names made of a fixed part and a number counting up." },
    { FindBatchDialog, 535, 1784,
        "Makes each new name from the old one with a part of it replaced." },
    { FindBatchDialog, 535, 1803, "A file name to try the rule on. Left empty, FILENAME is used." },
    { FindBatchDialog, 535, 1804, "The name the rule makes of the sample name above." },
    { FindBatchDialog, 535, 1802,
        "Applies the rule to the sample name and shows the result below it." },
    { FindBatchDialog, 538, 1497,
        "The words put before each file name. A name cannot hold \\ / : * ? \" < > or |." },
    { FindBatchDialog, 538, 1517, "The words put after each file name, before its extension." },
    { FindBatchDialog, 539, 1791, "The fixed part every new name starts with." },
    { FindBatchDialog, 539, 1793, "How many digits the number has, with zeroes in front." },
    { FindBatchDialog, 539, 1806,
        "When checked, the numbers are filled with zeroes in front to the length beside it, so the "
        "names sort in order." },
    { FindBatchDialog, 539, 1659,
        "When checked, the number comes before the fixed part of the name instead of after it." },
    { FindBatchDialog, 539, 1807,
        "The number the first file takes; each next file takes one more." },
    { FindBatchDialog, 540, 1798,
        "The part of the name to replace; * stands for any letters and ? for any one letter." },
    { FindBatchDialog, 540, 1800, "What the found part is replaced with." },
    { FindBatchDialog, 540, 1801,
        "Puts today's date into the replacement, written as year, month and day." },
    // Batch: file operation
    { FindBatchDialog, 543, 1820,
        "The results are saved as new files; the pictures you started from stay as they were." },
    { FindBatchDialog, 543, 1821,
        "The results are saved as new files and the pictures you started from are deleted." },
    { FindBatchDialog, 543, 1819,
        "The results replace the pictures you started from, in their own files." },
    // Batch: thumbnail export
    { FindBatchDialog, 534, 1502,
        "Uses the thumbnails Glimmora already keeps, which is quick. Their borders and shadows are "
        "not drawn." },
    { FindBatchDialog, 534, 1504,
        "Makes each thumbnail anew from its picture, with the size and look set on the next "
        "pages." },
    // Batch: scanner options
    { FindBatchDialog, 537, 2162,
        "When checked, the scanner's own window opens to set the scan, where the scanner offers "
        "one." },
    { FindBatchDialog, 537, 2166,
        "When checked, the scanner shows how far the scan has come, where it can." },
    { FindBatchDialog, 537, 2163,
        "When checked, the picture comes from the scanner in one piece through memory, which some "
        "scanners need." },
    { FindBatchDialog, 537, 2164,
        "When checked, the scanner stays ready after a scan, so the next scan starts sooner." },
    { FindBatchDialog, 537, 2165,
        "When checked, the scanner's driver stays loaded between scans." },
    // Batch: multi-page output
    { FindBatchDialog, 672, 1382, "The file of several pages the pictures are put into." },
    { FindBatchDialog, 672, 1014, "Chooses the file the pages go into." },
    { FindBatchDialog, 672, 1647,
        "When the file exists, its pages are removed and the new pages take their place." },
    { FindBatchDialog, 672, 2528, "When the file exists, the new pages are added after its own." },
    { FindBatchDialog, 672, 2529,
        "When the file exists, nothing is written and the scenario stops." },
    // Batch: external command
    { FindBatchDialog, 764, 2875, "The program or command file run for each picture." },
    { FindBatchDialog, 764, 1014, "Chooses the program or command file to run." },
    { FindBatchDialog, 764, 2652,
        "How the program is told the picture to read: the words put before the file name on its "
        "command line." },
    { FindBatchDialog, 764, 2653,
        "How the program is told the file to write: the words put before the output file name on "
        "its command line." },
    { FindBatchDialog, 764, 2876,
        "How the program is told which page of a picture of several pages to use." },
    // Saving a picture: the options beside the file list
    { FindImageFileDialog, 343, 1285,
        "The kind of file within the format, such as its compression." },
    { FindImageFileDialog, 343, 1286,
        "How many colours the saved picture has, in bits a pixel. Fewer bits make a smaller "
        "file." },
    { FindImageFileDialog, 343, 1292,
        "Which colours a picture of 256 colours or fewer is given: the picture's own best colours "
        "or a fixed set." },
    { FindImageFileDialog, 343, 1294,
        "How the colours the palette lacks are made: by mixing dots of nearby colours, or by the "
        "nearest colour alone." },
    { FindImageFileDialog, 343, 1287,
        "How strongly the picture is compressed: to the left the best quality and a large file, to "
        "the right a small file of lower quality." },
    { FindImageFileDialog, 343, 1045,
        "The compression as a number from 2 to 255: a low number keeps the best quality, a high "
        "number makes the smallest file." },
    { FindImageFileDialog, 343, 2784,
        "When checked, the saved file keeps the modified date of the picture you opened, rather "
        "than taking today's." },
    { FindImageFileDialog, 343, 99, "Sets every option of the format back to its default." },
    { FindImageFileDialog, 343, 2496,
        "Replaces the whole file, with all its pages, by this picture." },
    { FindImageFileDialog, 343, 2497,
        "Adds the picture as a new page after the last page of the file." },
    { FindImageFileDialog, 343, 2498,
        "Adds the picture as a new page before the page numbered beside it." },
    { FindImageFileDialog, 343, 2499, "Puts the picture in place of the page numbered beside it." },
    { FindImageFileDialog, 343, 2323,
        "The page of the file the picture is put before or in place of, counting from 1." },
    { FindImageFileDialog, 343, 2495,
        "When checked, every page of the picture you opened is saved, not only the one showing." },
    { FindImageFileDialog, 343, 1552, "Saves the picture the way it is shown." },
    { FindImageFileDialog, 343, 1553, "Saves the picture turned a quarter turn to the right." },
    { FindImageFileDialog, 343, 1554, "Saves the picture turned a quarter turn to the left." },
    { FindImageFileDialog, 343, 1555, "Saves the picture turned upside down." },
    { FindImageFileDialog, 343, 1556,
        "When checked, the picture is saved mirrored top to bottom." },
    { FindImageFileDialog, 343, 1557,
        "When checked, the picture is saved mirrored left to right." },
    { FindImageFileDialog, 343, 1594,
        "The resolution stored in the file across, in dots per inch: how large the picture "
        "prints." },
    { FindImageFileDialog, 343, 1595, "The resolution stored in the file down, in dots per inch." },
    { FindImageFileDialog, 343, 148,
        "Shows how the picture will look saved with these options, and how large the file will "
        "be." },
    // Saving a picture: the preview
    { FindImageFileDialog, 353, 148, "How the picture will look once saved with these settings." },
    { FindImageFileDialog, 353, IDOK, "Saves the picture with these settings." },
    { FindImageFileDialog, 353, IDCANCEL,
        "Closes the preview and goes back to the choice of file and options." },
    // Contact sheet: output
    { FindContactSheetDialog, 643, 1495,
        "The folder the contact sheet pages are saved into. The list holds the folders used "
        "last." },
    { FindContactSheetDialog, 643, 1014, "Chooses the folder the pages are saved into." },
    { FindContactSheetDialog, 643, 1646,
        "When a page would replace a file already there, you are told and the file is left "
        "alone." },
    { FindContactSheetDialog, 643, 1647,
        "When a page has the name of a file already there, that file is replaced." },
    { FindContactSheetDialog, 643, 1648,
        "When a page has the name of a file already there, the page is saved under a new name." },
    { FindContactSheetDialog, 643, 2323,
        "The start of the pages' file names; each page adds its number." },
    { FindContactSheetDialog, 643, 2324,
        "When checked, only the first page is made, to see how the sheet looks." },
    { FindContactSheetDialog, 643, 2403,
        "The unit the page's width and height are given in: pixels, inches or centimetres." },
    { FindContactSheetDialog, 643, 2325, "Makes pages of 640 by 480 pixels." },
    { FindContactSheetDialog, 643, 2326, "Makes pages of 800 by 600 pixels." },
    { FindContactSheetDialog, 643, 2327, "Makes pages of 1024 by 768 pixels." },
    { FindContactSheetDialog, 643, 2328, "Makes pages the size of the printer's paper." },
    { FindContactSheetDialog, 643, 2329, "Makes pages of the width and height you give below." },
    { FindContactSheetDialog, 643, 2401,
        "Chooses the printer and paper whose size the pages take." },
    { FindContactSheetDialog, 643, 1505, "The width of each page." },
    { FindContactSheetDialog, 643, 1506, "The height of each page." },
    { FindContactSheetDialog, 643, 2400,
        "When checked, a web page is made beside the sheets in which a click on a thumbnail opens "
        "its picture." },
    { FindContactSheetDialog, 643, 2443,
        "The file name of the web page with the map of the thumbnails." },
    { FindContactSheetDialog, 643, 2444,
        "When checked, each page of a picture file with several pages gets a thumbnail of its "
        "own." },
    // Contact sheet: background
    { FindContactSheetDialog, 644, 2376,
        "What the page is filled with: a colour, a picture, or a gradient." },
    { FindContactSheetDialog, 644, 1523, "Chooses the colour of the page." },
    { FindContactSheetDialog, 644, 2027, "Chooses the colours and style of the page's gradient." },
    { FindContactSheetDialog, 644, 2332,
        "The picture the page is filled with. The list holds the pictures used last." },
    { FindContactSheetDialog, 644, 1014, "Chooses the picture the page is filled with." },
    { FindContactSheetDialog, 644, 2355,
        "When checked, each thumbnail sits on a frame of its own, filled as chosen below." },
    { FindContactSheetDialog, 644, 1505, "How far the frame reaches beyond the thumbnail." },
    { FindContactSheetDialog, 644, 2378,
        "What the frames are filled with: a colour, a picture, or a gradient." },
    { FindContactSheetDialog, 644, 1524, "Chooses the colour of the frames." },
    { FindContactSheetDialog, 644, 2028, "Chooses the colours and style of the frames' gradient." },
    { FindContactSheetDialog, 644, 2334,
        "The picture the frames are filled with. The list holds the pictures used last." },
    { FindContactSheetDialog, 644, 1015, "Chooses the picture the frames are filled with." },
    { FindContactSheetDialog, 644, 2450,
        "When checked, every frame has the same size, however the thumbnails are shaped." },
    { FindContactSheetDialog, 644, 2451,
        "When checked, the thumbnail's text is written inside its frame." },
    { FindContactSheetDialog, 644, 2418,
        "When checked, each thumbnail gets a raised or sunken border." },
    { FindContactSheetDialog, 644, 2419,
        "Chooses the look of the thumbnails' border: its light, shadow and style." },
    { FindContactSheetDialog, 644, 1989, "The width of the thumbnails' border." },
    { FindContactSheetDialog, 644, 1988, "Chooses the colour of the thumbnails' border." },
    // Contact sheet: text
    { FindContactSheetDialog, 645, 2349,
        "When checked, every page has a line of text at its top." },
    { FindContactSheetDialog, 645, 2384,
        "Where the header goes across the page: left, centre or right." },
    { FindContactSheetDialog, 645, 2357, "Chooses the typeface, colour and look of the header." },
    { FindContactSheetDialog, 645, 2383,
        "Edits the header's text: words of your own and fields such as the page number." },
    { FindContactSheetDialog, 645, 2350,
        "When checked, every page has a line of text at its bottom." },
    { FindContactSheetDialog, 645, 2385,
        "Where the footer goes across the page: left, centre or right." },
    { FindContactSheetDialog, 645, 2371, "Chooses the typeface, colour and look of the footer." },
    { FindContactSheetDialog, 645, 2382,
        "Edits the footer's text: words of your own and fields such as the page number." },
    { FindContactSheetDialog, 645, 2351,
        "When checked, the thumbnails are grouped by folder, each group under its folder's name." },
    { FindContactSheetDialog, 645, 2386,
        "Where the folder name goes across the page: left, centre or right." },
    { FindContactSheetDialog, 645, 2356,
        "Chooses the typeface, colour and look of the folder names." },
    { FindContactSheetDialog, 645, 2353,
        "When checked, each thumbnail has a text made from its picture's fields." },
    { FindContactSheetDialog, 645, 2387,
        "How the thumbnails' text is aligned: left, centre or right." },
    { FindContactSheetDialog, 645, 2388,
        "Where the text goes beside its thumbnail: above, below, right or left." },
    { FindContactSheetDialog, 645, 2323,
        "How many lines of text each thumbnail has room for, from 1 to 100." },
    { FindContactSheetDialog, 645, 2365,
        "Chooses the typeface, colour and look of the thumbnails' text." },
    { FindContactSheetDialog, 645, 1475,
        "Edits the thumbnails' text: words of your own and fields of the picture, such as its name "
        "or date." },
    // Contact sheet: layout
    { FindContactSheetDialog, 646, 2333, "How many thumbnails go across each page." },
    { FindContactSheetDialog, 646, 2337, "How many rows of thumbnails go down each page." },
    { FindContactSheetDialog, 646, 2340, "The room left free at the left edge of the page." },
    { FindContactSheetDialog, 646, 2342, "The room left free at the top of the page." },
    { FindContactSheetDialog, 646, 2345, "The room left free at the right edge of the page." },
    { FindContactSheetDialog, 646, 2347, "The room left free at the bottom of the page." },
    { FindContactSheetDialog, 646, 2389, "The room between two thumbnails side by side." },
    { FindContactSheetDialog, 646, 2391, "The room between two rows of thumbnails." },
    { FindContactSheetDialog, 646, 2377,
        "When checked, lines of the colour beside it are drawn between the thumbnails." },
    { FindContactSheetDialog, 646, 1525,
        "Chooses the colour of the lines between the thumbnails." },
    { FindContactSheetDialog, 646, 2402,
        "Chooses the border and the light and shadow of the thumbnails." },
    // Contact sheet: when done
    { FindContactSheetDialog, 656, 2447,
        "When checked, the first page made is opened when all pages are done." },
    { FindContactSheetDialog, 656, 2448,
        "When checked, the web page with the map of the thumbnails opens in your web browser when "
        "all pages are done." },
    { FindContactSheetDialog, 656, 2449,
        "When checked, the pages are printed when they are all done." },
    // HTML gallery: kind
    { FindHtmlGalleryDialog, 518, 1627,
        "Makes pages of thumbnail tables, each thumbnail linked to its picture." },
    { FindHtmlGalleryDialog, 518, 1628,
        "Makes a page of two frames: the thumbnails in one, the chosen picture in the other." },
    { FindHtmlGalleryDialog, 518, 1629,
        "Makes a slideshow page that shows the pictures one after another." },
    // HTML gallery: output
    { FindHtmlGalleryDialog, 522, 1635,
        "When checked, the pages are written into the folder below; otherwise into the folder of "
        "the pictures." },
    { FindHtmlGalleryDialog, 522, 1632,
        "The folder the web pages are written into. The list holds the folders used last." },
    { FindHtmlGalleryDialog, 522, 1639, "Chooses the folder the web pages are written into." },
    { FindHtmlGalleryDialog, 522, 1633,
        "The folder, below the output folder, the pictures are copied into." },
    { FindHtmlGalleryDialog, 522, 1637,
        "The folder, below the output folder, the thumbnails are written into." },
    { FindHtmlGalleryDialog, 522, 1636,
        "When checked, the pictures and thumbnails go into one and the same folder." },
    { FindHtmlGalleryDialog, 522, 2094,
        "When a file would replace a file already there, you are told and the file is left "
        "alone." },
    { FindHtmlGalleryDialog, 522, 2095,
        "When a file has the name of a file already there, that file is replaced." },
    { FindHtmlGalleryDialog, 522, 2096,
        "When a file has the name of a file already there, it is written under a new name." },
    // HTML gallery: pages
    { FindHtmlGalleryDialog, 523, 1656,
        "The start of the pages' file names; each page adds its number." },
    { FindHtmlGalleryDialog, 523, 1657, "The extension of the pages' files, such as htm or html." },
    { FindHtmlGalleryDialog, 523, 1651,
        "Where the content goes across each page: left, centre or right." },
    { FindHtmlGalleryDialog, 523, 1658,
        "Where the links to the next and previous pages go: at the top, at the bottom, both, or "
        "nowhere." },
    { FindHtmlGalleryDialog, 523, 1652, "The title a web browser shows for the pages." },
    { FindHtmlGalleryDialog, 523, 1653, "The text at the top of every page." },
    { FindHtmlGalleryDialog, 523, 1654,
        "A text put in the pages that the web browser does not show." },
    { FindHtmlGalleryDialog, 523, 1655, "The text at the bottom of every page." },
    { FindHtmlGalleryDialog, 523, 2118,
        "The character set the pages are written in, so that letters of every language show "
        "rightly." },
    { FindHtmlGalleryDialog, 523, 1659,
        "When checked, the first page opens in your web browser once the pages are made." },
    { FindHtmlGalleryDialog, 523, 2119,
        "Opens further settings: colours, fonts, background and links of the pages." },
    // HTML gallery: table
    { FindHtmlGalleryDialog, 526, 1687, "How many rows of thumbnails each page has." },
    { FindHtmlGalleryDialog, 526, 1689, "How many thumbnails go across each row." },
    { FindHtmlGalleryDialog, 526, 1691,
        "The width of the table's border in pixels; 0 draws none." },
    { FindHtmlGalleryDialog, 526, 1697,
        "When checked, each cell keeps the room given beside it between its edge and its "
        "thumbnail." },
    { FindHtmlGalleryDialog, 526, 1693,
        "The room in pixels between a cell's edge and its thumbnail." },
    { FindHtmlGalleryDialog, 526, 1698,
        "When checked, the cells keep the room given beside it between each other." },
    { FindHtmlGalleryDialog, 526, 1695, "The room in pixels between two cells." },
    { FindHtmlGalleryDialog, 526, 2594,
        "The text under each thumbnail: words of your own and fields of the picture, such as its "
        "name or size." },
    { FindHtmlGalleryDialog, 526, 1699,
        "Puts a field of the picture into the text at the cursor." },
    { FindHtmlGalleryDialog, 526, 1685,
        "The width of the border round each thumbnail in pixels; 0 draws none." },
    { FindHtmlGalleryDialog, 526, 1659, "When checked, a click on a thumbnail opens its picture." },
    // HTML gallery: slideshow
    { FindHtmlGalleryDialog, 532, 1659,
        "When checked, the next picture comes by itself after the number of seconds beside it." },
    { FindHtmlGalleryDialog, 532, 1773,
        "How many seconds each picture stays before the next one comes." },
    { FindHtmlGalleryDialog, 532, 1753,
        "When checked, the slideshow starts again from the first picture after the last one." },
    { FindHtmlGalleryDialog, 532, 1755,
        "When checked, every picture is shown at the width beside it." },
    { FindHtmlGalleryDialog, 532, 1756, "The width every picture is shown at, in pixels." },
    { FindHtmlGalleryDialog, 532, 1758,
        "When checked, every picture is shown at the height beside it." },
    { FindHtmlGalleryDialog, 532, 1759, "The height every picture is shown at, in pixels." },
    { FindHtmlGalleryDialog, 532, 1754, "Opens further settings of the slideshow page." },
    { FindHtmlGalleryDialog, 532, 1774,
        "When checked, the pictures change with a transition effect, in the web browsers that can "
        "show it." },
    { FindHtmlGalleryDialog, 532, 1761, "The effect one picture changes into the next with." },
    { FindHtmlGalleryDialog, 532, 1762, "The way the chosen effect moves." },
    { FindHtmlGalleryDialog, 532, 1763,
        "How long the change from one picture to the next takes, in seconds." },
    { FindHtmlGalleryDialog, 532, 1765,
        "When checked, the row of links gets a button to pause the slideshow and go on with it." },
    { FindHtmlGalleryDialog, 532, 1766, "The picture of the pause button." },
    { FindHtmlGalleryDialog, 532, 1767, "Chooses the picture of the pause button." },
    { FindHtmlGalleryDialog, 532, 1768,
        "The picture of the button that goes on with the slideshow." },
    { FindHtmlGalleryDialog, 532, 1769,
        "Chooses the picture of the button that goes on with the slideshow." },
    { FindHtmlGalleryDialog, 532, 1770, "A sound file played while the slideshow page is open." },
    { FindHtmlGalleryDialog, 532, 1771, "Chooses the sound file played with the slideshow." },
    // Album setup: Categories (also the new album wizard's page)
    { FindAlbumDialog, 240, 1018,
        "Copies the names of all categories, one a line, to paste them into another album or a "
        "text." },
    { FindAlbumDialog, 240, 1019,
        "Adds the category names copied from another album or a text, one a line, leaving out "
        "names the album has." },
    { FindAlbumDialog, 240, 1084, "Moves the selected category up the list." },
    { FindAlbumDialog, 240, 1085, "Moves the selected category down the list." },
    { FindAlbumDialog, 743, 1018,
        "Copies the names of all categories, one a line, to paste them into another album or a "
        "text." },
    { FindAlbumDialog, 743, 1019,
        "Adds the category names copied from another album or a text, one a line, leaving out "
        "names the list has." },
    { FindAlbumDialog, 743, 1084, "Moves the selected category up the list." },
    { FindAlbumDialog, 743, 1085, "Moves the selected category down the list." },
    // Album setup: Custom fields (also the new album wizard's page)
    { FindAlbumDialog, 241, 1084, "Moves the selected field up the list." },
    { FindAlbumDialog, 241, 1085, "Moves the selected field down the list." },
    { FindAlbumDialog, 288, 1084, "Moves the selected field up the list." },
    { FindAlbumDialog, 288, 1085, "Moves the selected field down the list." },
    // New album wizard: general
    { FindAlbumDialog, 286, 2323,
        "The folder that sounds you record for the album's pictures are saved into." },
    { FindAlbumDialog, 286, 1015, "Chooses the folder for recorded sounds." },
    // Backup album
    { FindAlbumDialog, 616, 1174,
        "The file the backup is written to. The list holds the backup files used last." },
    { FindAlbumDialog, 616, 1014, "Chooses the file the backup is written to." },
    { FindAlbumDialog, 616, 2210,
        "When checked, only the items selected in the album are backed up." },
    { FindAlbumDialog, 616, 2212,
        "When checked, the picture files themselves are put into the backup, not only the album's "
        "data about them." },
    { FindAlbumDialog, 616, 2211,
        "When checked, the thumbnails are put into the backup, so a restored album shows them at "
        "once." },
    { FindAlbumDialog, 616, 2214, "When checked, the album's categories are put into the backup." },
    { FindAlbumDialog, 616, 2286,
        "When checked, the sound files attached to the items are put into the backup." },
    // Prepare album for a CD
    { FindAlbumDialog, 622, 1174,
        "The folder the album and its files are gathered in, ready to be written to a disc." },
    { FindAlbumDialog, 622, 1014, "Chooses the folder the package is made in." },
    { FindAlbumDialog, 622, 2210,
        "When checked, only the items selected in the album go into the package." },
    { FindAlbumDialog, 622, 2211,
        "When checked, the thumbnails go into the package, so the album shows them at once from "
        "the disc." },
    { FindAlbumDialog, 622, 2212,
        "When checked, the picture files are copied into the package beside the album." },
    { FindAlbumDialog, 622, 2214, "When checked, the album's categories go into the package." },
    { FindAlbumDialog, 622, 2286,
        "When checked, the sound files attached to the items are copied into the package." },
    { FindAlbumDialog, 622, 2245,
        "The folder that pictures of the same name as one already copied go into, so that none is "
        "lost." },
    { FindAlbumDialog, 622, 2288,
        "The folder that sound files of the same name as one already copied go into, so that none "
        "is lost." },
    // Album restore
    { FindAlbumDialog, 617, 1174, "The backup file the album is restored from." },
    { FindAlbumDialog, 617, 1014, "Chooses the backup file to restore from." },
    { FindAlbumDialog, 617, 2219,
        "When checked, the items' field values (titles, comments, keywords ...) are restored." },
    { FindAlbumDialog, 617, 2211, "When checked, the thumbnails kept in the backup are restored." },
    { FindAlbumDialog, 617, 2214, "When checked, the categories kept in the backup are restored." },
    { FindAlbumDialog, 617, 2212,
        "When checked, the picture files kept in the backup are restored into the folder below." },
    { FindAlbumDialog, 617, 2286,
        "When checked, the sound files kept in the backup are restored into the folder below." },
    { FindAlbumDialog, 617, 2240, "The folder the restored picture files are put into." },
    { FindAlbumDialog, 617, 1136, "Chooses the folder the restored pictures are put into." },
    { FindAlbumDialog, 617, 2245,
        "The folder that restored pictures of the same name as one already there go into, so that "
        "none is lost." },
    { FindAlbumDialog, 617, 2290, "The folder the restored sound files are put into." },
    { FindAlbumDialog, 617, 2291, "Chooses the folder the restored sound files are put into." },
    { FindAlbumDialog, 617, 2292,
        "The folder that restored sound files of the same name as one already there go into." },
    // Merge album
    { FindAlbumDialog, 624, 2283,
        "Takes the items from an album of the album manager's list below." },
    { FindAlbumDialog, 624, 2284, "Takes the items from an album file you name below." },
    { FindAlbumDialog, 624, 2285,
        "The albums of the album manager. The selected one is merged into this album." },
    { FindAlbumDialog, 624, 1174, "The album file merged into this album." },
    { FindAlbumDialog, 624, 1014, "Chooses the album file to merge." },
    { FindAlbumDialog, 624, 2253, "When checked, the other album's categories are merged too." },
    { FindAlbumDialog, 624, 2211,
        "When checked, the other album's thumbnails are taken along, so its items show at once." },
    // Data conflict
    { FindAlbumDialog, 621, 2226, "The value the field has in this album now." },
    { FindAlbumDialog, 621, 2227, "The value the data being brought in has for the field." },
    { FindAlbumDialog, 621, 1804,
        "The value the field will keep. You may edit it or take one of the two values above." },
    { FindAlbumDialog, 621, 2229, "Takes the album's current value as the value to keep." },
    { FindAlbumDialog, 621, 2230, "Takes the value being brought in as the value to keep." },
    { FindAlbumDialog, 621, 2231, "Asks you again at each next conflict." },
    { FindAlbumDialog, 621, 1647,
        "At the next conflicts the new data replaces the album's without asking." },
    { FindAlbumDialog, 621, 2233,
        "At the next conflicts the album keeps its own data without asking." },
    { FindAlbumDialog, 621, 2234, "Keeps the album's current value for this field and goes on." },
    { FindAlbumDialog, 621, IDOK, "Saves the value to keep into the field and goes on." },
    // Fields mapping
    { FindAlbumDialog, 618, 2220,
        "The album's fields, each with the field of the other file its values come from. A field "
        "without one is left as it is." },
    { FindAlbumDialog, 618, 2221,
        "The fields of the other file. Select one and a field of the album to link them." },
    { FindAlbumDialog, 618, 2222,
        "Links the selected album field to the selected field of the other file." },
    { FindAlbumDialog, 618, 1027, "Takes away the link of the selected album field." },
    { FindAlbumDialog, 618, 2224, "Takes away every link." },
    { FindAlbumDialog, 618, 2225,
        "Links each album field to the field of the other file that has the same name." },
    { FindAlbumDialog, 618, 1014, "Loads links saved earlier." },
    { FindAlbumDialog, 618, 1252, "Saves these links to a file, to use them again." },
    // Options: Captions
    { FindOptionsDialog, 706, 2631,
        "When checked, the image window shows a caption made from the picture's fields over the "
        "picture." },
    { FindOptionsDialog, 706, 2632,
        "Sets the text, font, colours and place of the image window's caption." },
    { FindOptionsDialog, 706, 2633,
        "When checked, full screen view shows a caption made from the picture's fields over the "
        "picture." },
    { FindOptionsDialog, 706, 2634,
        "Sets the text, font, colours and place of the full screen caption." },
    // Options: Movie
    { FindOptionsDialog, 463, 1569,
        "When checked, movie files are not played; they show as files without a picture." },
    { FindOptionsDialog, 463, 1570, "When checked, a movie starts to play as soon as it opens." },
    { FindOptionsDialog, 463, 1571, "When checked, a movie goes back to its start when it ends." },
    { FindOptionsDialog, 463, 1572,
        "When checked, a panel below the movie shows its name, length and other details." },
    { FindOptionsDialog, 463, 1573,
        "When checked, a line below the movie shows whether it plays, pauses or loads." },
    { FindOptionsDialog, 463, 1574, "When checked, movies play without sound." },
    { FindOptionsDialog, 463, 1579, "When checked, movies are played in full screen view too." },
    { FindOptionsDialog, 463, 1581,
        "When checked, the play, pause and stop buttons are shown with a movie in full screen "
        "view." },
    { FindOptionsDialog, 463, 1575, "What playing movies needs, and where to get it." },
    { FindOptionsDialog, 463, 1568,
        "Checks that movies can be played here and shows the version of the movie player." },
    // Options: Resolutions
    { FindOptionsDialog, 623, 2247,
        "The size Photo CD pictures are opened at: larger sizes show more detail and take longer "
        "to open." },
    { FindOptionsDialog, 623, 2249,
        "Where the chosen Photo CD size is missing, the next larger size is opened." },
    { FindOptionsDialog, 623, 2250,
        "Where the chosen Photo CD size is missing, the next smaller size is opened." },
    { FindOptionsDialog, 623, 2251,
        "How many dots an inch of a WMF drawing takes when it is shown: more dots draw it "
        "larger." },
    { FindOptionsDialog, 623, 1456, "Sets the WMF resolution back to 96 dots per inch." },
    { FindOptionsDialog, 623, 2252,
        "How many dots an inch of a WPG drawing takes when it is shown: more dots draw it "
        "larger." },
    { FindOptionsDialog, 623, 1457, "Sets the WPG resolution back to 96 dots per inch." },
    // Options: Gamma
    { FindOptionsDialog, 436, 1460,
        "How bright the middle tones of every picture are shown, from 0.20 to 5.00; the open "
        "windows change as you move it." },
    { FindOptionsDialog, 436, 1456,
        "Sets the gamma back to 1.00, where pictures show as they are." },
    { FindOptionsDialog, 436, 1462,
        "Pictures that carry a color profile (Display P3, Adobe RGB) are shown, printed and "
        "made into thumbnails in the colors it gives them. Cleared, their stored numbers are "
        "shown as they are." },
    // Options: Minolta MRW
    { FindOptionsDialog, 766, 2879,
        "How the colours of the camera's raw picture are worked out: finely, quickly, or not at "
        "all." },
    { FindOptionsDialog, 766, 2379,
        "The light the picture was taken in, to make white show white: as the camera set it, a "
        "kind of light, or custom gains." },
    { FindOptionsDialog, 766, 2881,
        "How much the red of the picture is strengthened, from 0.0 to 5.0. Only with Custom white "
        "balance." },
    { FindOptionsDialog, 766, 2652,
        "How much the green of the picture is strengthened, from 0.0 to 5.0. Only with Custom "
        "white balance." },
    { FindOptionsDialog, 766, 2885,
        "How much the blue of the picture is strengthened, from 0.0 to 5.0. Only with Custom white "
        "balance." },
    { FindOptionsDialog, 766, 2894,
        "Opens the pictures in the colour mode the camera was set to." },
    { FindOptionsDialog, 766, 2705, "Opens the pictures in full colour." },
    { FindOptionsDialog, 766, 2887, "Opens the pictures in black and white." },
    { FindOptionsDialog, 766, 2888, "Makes the pictures lighter or darker, from -100 to 100." },
    { FindOptionsDialog, 766, 2893, "Gives the pictures more or less contrast, from -10 to 10." },
    { FindOptionsDialog, 766, 2895,
        "When checked, this picture is opened with the settings of this page instead of those of "
        "the options." },
    { FindOptionsDialog, 766, 2864,
        "Keeps these settings for this picture and closes the window." },
    // Caption setup
    { FindOptionsDialog, 557, 2540, "Chooses the typeface, size and style of the caption." },
    { FindOptionsDialog, 557, 2541, "Chooses the colour of the caption's letters." },
    { FindOptionsDialog, 557, 2542, "Chooses the colour of the band behind the caption." },
    { FindOptionsDialog, 557, 2543,
        "When checked, the caption is drawn on a band of the colour beside it." },
    { FindOptionsDialog, 557, 2544,
        "Where the caption goes across the picture: left, centre or right." },
    { FindOptionsDialog, 557, 2545,
        "Where the caption goes down the picture: top, middle or bottom." },
    { FindOptionsDialog, 557, 2546,
        "How much the picture shows through the caption's band: 0 hides it, 255 shows it fully." },
    { FindOptionsDialog, 557, 2547,
        "The left edge of the caption's rectangle, in percent of the picture's width." },
    { FindOptionsDialog, 557, 2548,
        "The top edge of the caption's rectangle, in percent of the picture's height." },
    { FindOptionsDialog, 557, 2549,
        "The width of the caption's rectangle, in percent of the picture's width." },
    { FindOptionsDialog, 557, 2550,
        "The height of the caption's rectangle, in percent of the picture's height." },
    { FindOptionsDialog, 557, 2755,
        "The caption's text: words of your own and fields of the picture, such as <Name>, filled "
        "in for each picture." },
    { FindOptionsDialog, 557, 2753,
        "Edits the caption's text, with a list of the fields to put in." },
    // Change template (names of copies)
    { FindOptionsDialog, 748, 2755,
        "The template new names are made by: * stands for the old name, ? for a number, and the "
        "part in < > is left out when no number is needed." },
    { FindOptionsDialog, 748, 2770, "Puts the first template back." },
    { FindOptionsDialog, 748, 2771,
        "Shows the names the template makes for a sample file, or tells you what is wrong with "
        "it." },
    // Text template
    { FindOptionsDialog, 648, 2050,
        "The template's text: words of your own and fields in angle brackets, such as <Name>, "
        "filled in for each picture." },
    { FindOptionsDialog, 648, 2411, "Puts a field of the picture into the text at the cursor." },
    // Check for update
    { FindSharedDialog, IDD_CHECK_UPDATE, 1584,
        "Asks the Glimmora web site whether a newer version is there, and tells you what it "
        "found." },
    // Customize shell commands
    { FindSharedDialog, IDD_SHELL_COMMANDS, 2134,
        "The programs of the Shell commands menu, in the order the menu shows them." },
    { FindSharedDialog, IDD_SHELL_COMMANDS, 2135, "Adds a new command to the list." },
    { FindSharedDialog, IDD_SHELL_COMMANDS, 2136, "Takes the selected command out of the list." },
    { FindSharedDialog, IDD_SHELL_COMMANDS, 2137, "Moves the selected command up the menu." },
    { FindSharedDialog, IDD_SHELL_COMMANDS, 2138, "Moves the selected command down the menu." },
    { FindSharedDialog, IDD_SHELL_COMMANDS, 2139, "The name the command has in the menu." },
    { FindSharedDialog, IDD_SHELL_COMMANDS, 2140,
        "The program run and what it is given: the selected files are put where the command line "
        "says." },
    { FindSharedDialog, IDD_SHELL_COMMANDS, 2133, "Chooses the program the command runs." },
    // Change path to images
    { FindSharedDialog, IDD_CHANGE_PATH, 2692,
        "Changes the drive or network share the items' paths start with, as when their disc has "
        "moved." },
    { FindSharedDialog, IDD_CHANGE_PATH, 2693,
        "Replaces a folder name in the items' paths by another, as when a folder has been "
        "renamed." },
    { FindSharedDialog, IDD_CHANGE_PATH, 2695,
        "The folder name, or part of the path, to find in the items' paths." },
    { FindSharedDialog, IDD_CHANGE_PATH, 2652,
        "What the found part of the path is replaced with." },
    { FindSharedDialog, IDD_CHANGE_PATH, 1014,
        "Chooses the folder that takes the place of the found one." },
    { FindSharedDialog, IDD_CHANGE_PATH, 2295,
        "When checked, the paths of the pictures are changed." },
    { FindSharedDialog, IDD_CHANGE_PATH, 2286,
        "When checked, the paths of the sounds attached to the items are changed." },
    { FindSharedDialog, IDD_CHANGE_PATH, 2294,
        "When checked, the paths of the slideshow's music files are changed." },
    { FindSharedDialog, IDD_CHANGE_PATH, 2699, "Changes the paths of every item of the album." },
    { FindSharedDialog, IDD_CHANGE_PATH, 2700, "Changes the paths of the selected items only." },
    // Slideshow setup: Shapes
    { FindSlideshowPageDialog, 548, 1983,
        "The shapes a picture may be shown in. Checked shapes take part; the selected one is shown "
        "in the preview." },
    { FindSlideshowPageDialog, 548, 1839, "Checks every shape of the list." },
    { FindSlideshowPageDialog, 548, 2005, "Clears every shape of the list." },
    { FindSlideshowPageDialog, 548, 2074,
        "Each picture takes one of the checked shapes by chance." },
    { FindSlideshowPageDialog, 548, 2075, "The pictures take the checked shapes in turn." },
    { FindSlideshowPageDialog, 548, 2023,
        "Chooses the raised or sunken edge of the shape: its style, colours and width." },
    { FindSlideshowPageDialog, 548, 1984,
        "The backgrounds the screen round the shape may have. Checked backgrounds take part." },
    { FindSlideshowPageDialog, 548, 1840, "Checks every background of the list." },
    { FindSlideshowPageDialog, 548, 2008, "Clears every background of the list." },
    { FindSlideshowPageDialog, 548, 2078,
        "Each picture takes one of the checked backgrounds by chance." },
    { FindSlideshowPageDialog, 548, 2079, "The pictures take the checked backgrounds in turn." },
    { FindSlideshowPageDialog, 548, 1986,
        "Chooses the picture, folder or album the background pictures come from." },
    { FindSlideshowPageDialog, 548, 2027,
        "Chooses the colours and style of the background gradient." },
    { FindSlideshowPageDialog, 548, 1985,
        "The patterns the shape's free space may be filled with. Checked patterns take part." },
    { FindSlideshowPageDialog, 548, 1841, "Checks every pattern of the list." },
    { FindSlideshowPageDialog, 548, 2009, "Clears every pattern of the list." },
    { FindSlideshowPageDialog, 548, 2067,
        "Each picture takes one of the checked patterns by chance." },
    { FindSlideshowPageDialog, 548, 2068, "The pictures take the checked patterns in turn." },
    { FindSlideshowPageDialog, 548, 1970,
        "The pairs of colours the fill is painted in. Click it to choose which pairs take part." },
    { FindSlideshowPageDialog, 548, 2071,
        "Each picture takes one of the chosen colour pairs by chance." },
    { FindSlideshowPageDialog, 548, 2072, "The pictures take the chosen colour pairs in turn." },
    { FindSlideshowPageDialog, 548, 2022,
        "The borders drawn round the shape. Checked borders take part." },
    { FindSlideshowPageDialog, 548, 2080,
        "Each picture takes one of the checked borders by chance." },
    { FindSlideshowPageDialog, 548, 2081, "The pictures take the checked borders in turn." },
    { FindSlideshowPageDialog, 548, 1989, "The width of a solid border in pixels, from 1 to 50." },
    { FindSlideshowPageDialog, 548, 1988,
        "The colours the border is drawn in. Click it to choose which take part." },
    { FindSlideshowPageDialog, 548, 2082,
        "Each picture takes one of the chosen border colours by chance." },
    { FindSlideshowPageDialog, 548, 2083, "The pictures take the chosen border colours in turn." },
    { FindSlideshowPageDialog, 548, 1995, "Chooses the colour of the shape's shadow." },
    { FindSlideshowPageDialog, 548, 1996,
        "How far the shadow falls to the right of the shape, in pixels; below 0 it falls to the "
        "left." },
    { FindSlideshowPageDialog, 548, 1998,
        "How far the shadow falls below the shape, in pixels; below 0 it falls above." },
    { FindSlideshowPageDialog, 548, 2024,
        "When checked, the shape takes the size and proportions of each picture." },
    { FindSlideshowPageDialog, 548, 2025, "How much of the screen the shape takes, in percent." },
    // Slideshow setup: Title
    { FindSlideshowPageDialog, 549, 2034,
        "The looks the title's letters may have: raised, sunken, with a shadow and so on. Checked "
        "looks take part." },
    { FindSlideshowPageDialog, 549, 1839, "Checks every look of the list." },
    { FindSlideshowPageDialog, 549, 2005, "Clears every look of the list." },
    { FindSlideshowPageDialog, 549, 2076, "The title takes one of the checked looks by chance." },
    { FindSlideshowPageDialog, 549, 2077, "The title takes the checked looks in turn." },
    { FindSlideshowPageDialog, 549, 1523,
        "The pairs of colours of the title's letters and their edge. Click it to choose which "
        "pairs take part." },
    { FindSlideshowPageDialog, 549, 2051,
        "The backgrounds the title page may have. Checked backgrounds take part." },
    { FindSlideshowPageDialog, 549, 1840, "Checks every background of the list." },
    { FindSlideshowPageDialog, 549, 2008, "Clears every background of the list." },
    { FindSlideshowPageDialog, 549, 2078,
        "The title takes one of the checked backgrounds by chance." },
    { FindSlideshowPageDialog, 549, 2079, "The title takes the checked backgrounds in turn." },
    { FindSlideshowPageDialog, 549, 1986,
        "Chooses the picture, folder or album the background pictures come from." },
    { FindSlideshowPageDialog, 549, 2027,
        "Chooses the colours and style of the background gradient." },
    { FindSlideshowPageDialog, 549, 1995, "Chooses the colour of the title's shadow." },
    { FindSlideshowPageDialog, 549, 1996,
        "How far the shadow falls to the right of the letters, in pixels; below 0 it falls to the "
        "left." },
    { FindSlideshowPageDialog, 549, 1998,
        "How far the shadow falls below the letters, in pixels; below 0 it falls above." },
    { FindSlideshowPageDialog, 549, 2024,
        "When checked, the title's frame takes the size of the picture behind it." },
    { FindSlideshowPageDialog, 549, 2025, "How much of the screen the title takes, in percent." },
    { FindSlideshowPageDialog, 549, 2047, "The title is the text you type in the box beside it." },
    { FindSlideshowPageDialog, 549, 2050, "The text of the title." },
    { FindSlideshowPageDialog, 549, 2048, "The title is taken from the field chosen beside it." },
    { FindSlideshowPageDialog, 549, 2049,
        "The field of the album or folder the title is taken from." },
    { FindSlideshowPageDialog, 549, 1885, "Chooses the typeface, size and style of the title." },
    { FindSlideshowPageDialog, 549, 2037,
        "The angle the title is written at, in degrees; 0 writes it level." },
    { FindSlideshowPageDialog, 549, 2036,
        "When checked, a long title is broken over several lines. Only for a level title." },
    { FindSlideshowPageDialog, 549, 1886,
        "Where the title goes across the screen: left, centre or right." },
    { FindSlideshowPageDialog, 549, 1887,
        "Where the title goes down the screen: top, middle or bottom." },
    { FindSlideshowPageDialog, 549, 148, "Shows the title with the chosen look." },
    // Web gallery: advanced
    { FindHtmlGalleryDialog, 524, 1659,
        "When checked, the row of links has links to the first and last pages too." },
    { FindHtmlGalleryDialog, 524, 1661,
        "When checked, the row of links has a link to each page by its number." },
    { FindHtmlGalleryDialog, 524, 1662, "The text or picture of the link to the first page." },
    { FindHtmlGalleryDialog, 524, 1663, "The text or picture of the link to the previous page." },
    { FindHtmlGalleryDialog, 524, 1664, "The text or picture of the link to the next page." },
    { FindHtmlGalleryDialog, 524, 1665, "The text or picture of the link to the last page." },
    { FindHtmlGalleryDialog, 524, 1666, "Chooses a picture for the link to the first page." },
    { FindHtmlGalleryDialog, 524, 1671, "The picture laid behind the pages." },
    { FindHtmlGalleryDialog, 524, 1673,
        "When checked, the background picture stays in place while the page scrolls." },
    { FindHtmlGalleryDialog, 524, 1674,
        "When checked, the pages have the background colour beside it." },
    { FindHtmlGalleryDialog, 524, 1675, "Chooses the background colour of the pages." },
    { FindHtmlGalleryDialog, 524, 1676, "The typeface of the pages' text." },
    { FindHtmlGalleryDialog, 524, 1677, "The size of the pages' text." },
    { FindHtmlGalleryDialog, 524, 1678, "A file whose text is put at the top of every page." },
    { FindHtmlGalleryDialog, 524, 1680, "A file whose text is put at the bottom of every page." },
    { FindHtmlGalleryDialog, 524, 1683, "When checked, the pages' text has the colour beside it." },
    // Web gallery: frames
    { FindHtmlGalleryDialog, 527, 1700,
        "Where the frame of thumbnails goes: left, right, top or bottom." },
    { FindHtmlGalleryDialog, 527, 1701, "The room between the two frames, in pixels." },
    { FindHtmlGalleryDialog, 527, 1659, "When checked, the frames have a border between them." },
    { FindHtmlGalleryDialog, 527, 1703,
        "How large the frame of thumbnails is, in percent of the window or in pixels." },
    { FindHtmlGalleryDialog, 527, 1715,
        "The size of the thumbnails' frame is in percent of the window." },
    { FindHtmlGalleryDialog, 527, 1716, "The size of the thumbnails' frame is in pixels." },
    { FindHtmlGalleryDialog, 527, 1705,
        "How many thumbnails each page of the thumbnails' frame holds." },
    { FindHtmlGalleryDialog, 527, 1707, "The start of the file names of the thumbnail pages." },
    { FindHtmlGalleryDialog, 527, 1717,
        "Opens the settings of the thumbnails' frame: scrolling, margins and border." },
    { FindHtmlGalleryDialog, 527, 1708, "The start of the file names of the picture pages." },
    { FindHtmlGalleryDialog, 527, 1718,
        "Opens the settings of the pictures' frame: scrolling, margins and border." },
    { FindHtmlGalleryDialog, 527, 2091,
        "When checked, each picture gets a page of its own with its text; otherwise the picture "
        "alone is shown." },
    { FindHtmlGalleryDialog, 527, 2595,
        "The text beside each picture: words of your own and fields of the picture, such as its "
        "name or size." },
    { FindHtmlGalleryDialog, 527, 1699,
        "Puts a field of the picture into the text at the cursor." },
    // Web gallery: frame settings
    { FindHtmlGalleryDialog, 529, 1723,
        "Whether the frame has scroll bars: always, never, or only when its content is larger." },
    { FindHtmlGalleryDialog, 529, 1724,
        "The room between the frame's side edges and its content, in pixels." },
    { FindHtmlGalleryDialog, 529, 1726,
        "The room between the frame's top and bottom edges and its content, in pixels." },
    { FindHtmlGalleryDialog, 529, 1659,
        "When checked, a visitor cannot change the frame's size by dragging its edge." },
    { FindHtmlGalleryDialog, 529, 1728, "Chooses the background colour of the frame." },
    { FindHtmlGalleryDialog, 529, 1730,
        "The width of the frame's border in pixels; 0 draws none." },
    { FindHtmlGalleryDialog, 529, 1734,
        "The width of the table's border in pixels; 0 draws none." },
    { FindHtmlGalleryDialog, 529, 1736,
        "When checked, each cell keeps the room given beside it between its edge and its "
        "content." },
    { FindHtmlGalleryDialog, 529, 1737,
        "When checked, the cells keep the room given beside it between each other." },
    // Web gallery: slideshow advanced
    { FindHtmlGalleryDialog, 541, 1808,
        "The width of the border round the picture in pixels; 0 draws none." },
    { FindHtmlGalleryDialog, 541, 1809,
        "When checked, the table keeps the room given beside it between a cell's edge and its "
        "content." },
    { FindHtmlGalleryDialog, 541, 1810,
        "When checked, the table keeps the room given beside it between its cells." },
    { FindHtmlGalleryDialog, 541, 1811, "Chooses the background colour of the slideshow page." },
    { FindHtmlGalleryDialog, 541, 1816,
        "The width of the table's border in pixels; 0 draws none." },
    { FindHtmlGalleryDialog, 541, 2594,
        "The text under each picture: words of your own and fields of the picture, such as its "
        "name or size." },
    { FindHtmlGalleryDialog, 541, 1699,
        "Puts a field of the picture into the text at the cursor." },
    { FindHtmlGalleryDialog, 524, 1667, "Chooses a picture for the link to the previous page." },
    { FindHtmlGalleryDialog, 524, 1668, "Chooses a picture for the link to the next page." },
    { FindHtmlGalleryDialog, 524, 1669, "Chooses a picture for the link to the last page." },
    { FindHtmlGalleryDialog, 524, 1672, "Chooses the picture laid behind the pages." },
    { FindHtmlGalleryDialog, 524, 1684, "Chooses the colour of the pages' text." },
    { FindHtmlGalleryDialog, 524, 1679,
        "Chooses the file whose text goes at the top of every page." },
    { FindHtmlGalleryDialog, 524, 1681,
        "Chooses the file whose text goes at the bottom of every page." },
    { FindHtmlGalleryDialog, 527, 2596,
        "The text on each picture's own page: words of your own and fields of the picture, such as "
        "its name or size." },
    { FindHtmlGalleryDialog, 527, 1709,
        "Puts a field of the picture into the text at the cursor." },
    { FindHtmlGalleryDialog, 529, 1732, "Chooses the colour of the frame's border." },
    { FindHtmlGalleryDialog, 541, 1812, "Chooses the colour of the border round the picture." },
    { FindSlideshowPageDialog, 549, 2071,
        "The title takes one of the chosen colour pairs by chance." },
    { FindSlideshowPageDialog, 549, 2072, "The title takes the chosen colour pairs in turn." },
    // Slideshow creator: Transitions
    { FindSlideshowPageDialog, 716, 1829,
        "The effects one slide changes into the next with. Checked effects take part; the selected "
        "one is set below." },
    { FindSlideshowPageDialog, 716, 1839, "Checks every effect of the list." },
    { FindSlideshowPageDialog, 716, 1407, "Clears every effect of the list." },
    { FindSlideshowPageDialog, 716, 1045,
        "The size of the steps of the selected effect: a small grain gives a smooth effect, a "
        "large one a coarse, quicker one." },
    { FindSlideshowPageDialog, 716, 1228,
        "The pause between two steps of the selected effect, in milliseconds: a longer pause makes "
        "the effect slower." },
    { FindSlideshowPageDialog, 716, 1238,
        "The width of the line drawn at the moving edge of the effect, in pixels; 0 draws none." },
    { FindSlideshowPageDialog, 716, 1243,
        "Chooses the colour of the line at the moving edge of the effect." },
    { FindSlideshowPageDialog, 716, 1403,
        "How many times the selected effect sweeps over the slide." },
    { FindSlideshowPageDialog, 716, 1245,
        "Gives the selected effect its own starting settings back." },
    { FindSlideshowPageDialog, 716, 2379, "The direction the selected effect moves in." },
    { FindSlideshowPageDialog, 716, 2628, "Opens further settings of the selected effect." },
    { FindSlideshowPageDialog, 716, 2065,
        "Each slide takes one of the checked effects by chance." },
    { FindSlideshowPageDialog, 716, 2066,
        "The slides take the checked effects in turn, from top to bottom." },
    // Batch: the scenario editor
    { FindBatchDialog, 469, 1010, "The name the scenario is saved under." },
    { FindBatchDialog, 469, 2103, "Starts a new, empty scenario." },
    { FindBatchDialog, 469, 1014, "Opens a scenario saved earlier, to change or run it." },
    { FindBatchDialog, 469, 1252, "Saves the scenario under the name above." },
    { FindBatchDialog, 469, 2104, "Opens the list of saved scenarios, to rename or delete them." },
    { FindBatchDialog, 469, 1611,
        "The steps of the scenario, done to each picture from top to bottom. Select one to set it "
        "up." },
    { FindBatchDialog, 469, 1017, "Adds a step chosen from the available functions." },
    { FindBatchDialog, 469, 1018, "Takes the selected step out of the scenario." },
    { FindBatchDialog, 469, 1084, "Moves the selected step one place earlier." },
    { FindBatchDialog, 469, 1085, "Moves the selected step one place later." },
    { FindBatchDialog, 469, 2105,
        "The set of saved settings of the steps in use. Choosing another one loads its settings." },
    // Album import: choose the kind
    { FindFilterDialog, IDD_SELECT_PLUGIN, 2255,
        "The kinds of data Glimmora can bring in. The text below tells what the selected one "
        "reads." },
    // Data export preferences
    { FindFilterDialog, IDD_EXPORT_PREFS, 2210,
        "When checked, only the items selected in the view are exported." },
    { FindFilterDialog, IDD_EXPORT_PREFS, 2260,
        "When checked, each exported file name carries its whole path, not only the name." },
    { FindFilterDialog, IDD_EXPORT_PREFS, 1475,
        "Chooses which fields are exported, and in what order." },
    // Customize (a grid window)
    { FindMosaicDialog, 223, 2180,
        "Shows the thumbnails' size; click it to change their width and height." },
    { FindMosaicDialog, 223, 1059,
        "How the thumbnails are kept on the disc: compressed as JPEG, which takes less room, or "
        "without compression, which keeps every detail." },
    { FindMosaicDialog, 223, 1122,
        "When checked, new windows of this kind open with these settings." },
    { FindMosaicDialog, 223, 1107,
        "The first pane of the window. Click it to set what it shows and how." },
    { FindMosaicDialog, 223, 1108,
        "The second pane of the window. Click it to set what it shows and how." },
    { FindMosaicDialog, 223, 1109,
        "The third pane of the window. Click it to set what it shows and how." },
    { FindMosaicDialog, 223, 1325,
        "The fourth pane of the window. Click it to set what it shows and how." },
    { FindMosaicDialog, 223, 1326, "How many panes the window is split into, from one to four." },
    { FindMosaicDialog, 223, 1106,
        "What the selected pane shows: thumbnails, a list of files or data, the picture, a form "
        "..." },
    { FindMosaicDialog, 223, 1342,
        "The ways the panes can be laid out side by side and one above another. Click one to take "
        "it." },
    { FindMosaicDialog, 223, 1312,
        "When checked, selecting items in one pane selects them in the others too." },
    // Customize pane, Customize thumbnails
    { FindMosaicDialog, 224, 1106,
        "What the pane shows: thumbnails, a list of files or data, the picture, a form ..." },
    { FindMosaicDialog, 224, 1113,
        "Chooses the border and the light and shadow of the thumbnails." },
    { FindMosaicDialog, 224, 1080,
        "The frame drawn round each thumbnail. The picture beside it shows the chosen one." },
    { FindMosaicDialog, 224, 1044, "When checked, each thumbnail shows its file name under it." },
    { FindMosaicDialog, 224, 1043, "When checked, each thumbnail shows its number in the list." },
    { FindMosaicDialog, 224, 1118, "When checked, lines are drawn between the thumbnails." },
    { FindMosaicDialog, 224, 1474,
        "When checked, small marks on each thumbnail tell whether it is bookmarked, has a sound, "
        "and so on." },
    { FindMosaicDialog, 224, 1119, "The thumbnails take the desktop's own colours." },
    { FindMosaicDialog, 224, 1120, "The thumbnails are shown on black, with light text." },
    { FindMosaicDialog, 224, 2869, "The thumbnails take the colours you choose with Colors." },
    { FindMosaicDialog, 224, 1117,
        "Chooses the colours of the background, text, numbers and grid of the thumbnails." },
    { FindMosaicDialog, 391, 1113,
        "Chooses the border and the light and shadow of the thumbnails." },
    { FindMosaicDialog, 391, 1080,
        "The frame drawn round each thumbnail. The picture beside it shows the chosen one." },
    { FindMosaicDialog, 391, 1044, "When checked, each thumbnail shows its file name under it." },
    { FindMosaicDialog, 391, 1043, "When checked, each thumbnail shows its number in the list." },
    { FindMosaicDialog, 391, 1118, "When checked, lines are drawn between the thumbnails." },
    { FindMosaicDialog, 391, 1474,
        "When checked, small marks on each thumbnail tell whether it is bookmarked, has a sound, "
        "and so on." },
    { FindMosaicDialog, 391, 1119, "The thumbnails take the desktop's own colours." },
    { FindMosaicDialog, 391, 1120, "The thumbnails are shown on black, with light text." },
    { FindMosaicDialog, 391, 2869, "The thumbnails take the colours you choose with Colors." },
    { FindMosaicDialog, 391, 1117,
        "Chooses the colours of the background, text, numbers and grid of the thumbnails." },
    // Show fields
    { FindMosaicDialog, 324, 1076,
        "The fields the list shows as columns. Checked fields are shown, in the order of the "
        "list." },
    { FindMosaicDialog, 324, 1248, "Checks every field." },
    { FindMosaicDialog, 324, 1249, "Clears every field." },
    { FindMosaicDialog, 324, 1341, "Moves the selected field one place earlier." },
    { FindMosaicDialog, 324, 1342, "Moves the selected field one place later." },
    { FindMosaicDialog, 324, 2261,
        "When checked, the camera's fields (exposure, lens, date taken ...) are offered in the "
        "list too." },
    { FindMosaicDialog, 324, 2262,
        "Which camera fields are offered: all of them or a chosen group." },
    { FindMosaicDialog, 324, 2281,
        "When checked, the checked camera fields are shown as columns of the list too." },
    // Thumbnail appearance
    { FindMosaicDialog, 455, 1080,
        "The kind of border drawn round each thumbnail: none, raised, sunken and so on." },
    { FindMosaicDialog, 455, 1534, "The width of the raised or sunken border, in pixels." },
    { FindMosaicDialog, 455, 1523, "Chooses the colour behind the thumbnails." },
    { FindMosaicDialog, 455, 1529, "The light falls from the top left corner." },
    { FindMosaicDialog, 455, 1530, "The light falls from the top right corner." },
    { FindMosaicDialog, 455, 1531, "The light falls from the bottom right corner." },
    { FindMosaicDialog, 455, 1532, "The light falls from the bottom left corner." },
    { FindMosaicDialog, 455, 1184, "Shows a thumbnail with the chosen border and light." },
    { FindMosaicDialog, 455, 1539,
        "How much lighter than the background the lit edge of the border is." },
    { FindMosaicDialog, 455, 1542,
        "How much lighter than the background the inner lit edge of the border is." },
    { FindMosaicDialog, 455, 1545,
        "How much darker than the background the shaded edge of the border is." },
    { FindMosaicDialog, 455, 1548,
        "How much darker than the background the inner shaded edge of the border is." },
    // Thumbnail size
    { FindMosaicDialog, 600, 148, "Shows a thumbnail at the chosen size." },
    { FindMosaicDialog, 600, 1882, "The width of the thumbnails, in pixels." },
    { FindMosaicDialog, 600, 2183, "Drag to change the width of the thumbnails." },
    { FindMosaicDialog, 600, 1883, "The height of the thumbnails, in pixels." },
    { FindMosaicDialog, 600, 2182, "Drag to change the height of the thumbnails." },
    { FindMosaicDialog, 600, 1085, "Makes the height the same as the width." },
    { FindMosaicDialog, 600, 1084, "Makes the width the same as the height." },
    // Thumbnail colours
    { FindMosaicDialog, 760, 2865, "Chooses the colour behind the thumbnails." },
    { FindMosaicDialog, 760, 2866, "Chooses the colour of the thumbnails' names." },
    { FindMosaicDialog, 760, 2870, "Chooses the colour of the names of selected thumbnails." },
    { FindMosaicDialog, 760, 2867, "Chooses the colour of the thumbnails' numbers." },
    { FindMosaicDialog, 760, 2869, "Chooses the colour of the lines between the thumbnails." },
    { FindMosaicDialog, 760, 2770, "Gives every colour its default back." },
    { FindMosaicDialog, 760, 2864, "Sets the colours for a black background with light text." },
    // Initial values
    { FindSharedDialog, 744, 2727,
        "The keywords the new items receive, separated by commas or semicolons." },
    { FindSharedDialog, 744, 2728,
        "The categories of the album. The new items are put into the checked ones." },
    { FindSharedDialog, 744, 2729,
        "The album's custom fields. Click a value to type what the new items receive in that "
        "field." },
    // Disconnect albums
    { FindAlbumManagerDialog, 640, 1080,
        "The albums of the album manager. The checked ones are taken off its list." },
    { FindAlbumManagerDialog, 640, 1839, "Checks every album of the list." },
    { FindAlbumManagerDialog, 640, 1407, "Clears every album of the list." },
    { FindAlbumManagerDialog, 640, 2299,
        "When checked, the album files stay where they are on the disc; the albums only leave "
        "the album manager's list." },
    { FindAlbumManagerDialog, 640, IDOK, "Takes the checked albums off the album manager's list." },
    // Print: header and footer
    { FindPrintDialog, 670, 2508,
        "The text printed at the left of the header or footer. Fields put in with >> are filled "
        "in on every page." },
    { FindPrintDialog, 670, 2509, "The text printed in the middle of the header or footer." },
    { FindPrintDialog, 670, 2510, "The text printed at the right of the header or footer." },
    { FindPrintDialog, 670, 2411,
        "Puts the field chosen in the list (page number, date, album name ...) into the section "
        "you were typing in." },
    // Tile with another window
    { FindPrintDialog, 429, 1383,
        "The windows open on the desktop. Pick the one that shares the screen with this window." },
    { FindPrintDialog, 429, 1415,
        "This window takes the left part of the screen; the window you picked takes the rest." },
    { FindPrintDialog, 429, 1414,
        "This window takes the top part of the screen; the window you picked takes the rest." },
    { FindPrintDialog, 429, 1416,
        "This window takes the right part of the screen; the window you picked takes the rest." },
    { FindPrintDialog, 429, 1417,
        "This window takes the bottom part of the screen; the window you picked takes the rest." },
    // Batch: available functions
    { FindBatchDialog, 470, 1615,
        "The steps a scenario can take, for each picture or for all pictures at once. Pick one "
        "and click OK to add it to the scenario." },
    // Batch: load a scenario
    { FindBatchDialog, 471, 1627,
        "The predefined and saved scenarios with their profiles. Pick one and click OK, or "
        "double-click it, to load it." },
    // Batch: save a scenario
    { FindBatchDialog, 517, 1628,
        "The saved scenarios with their profiles. Pick the scenario and profile to save under, "
        "or add a new one." },
    { FindBatchDialog, 517, 1019, "Adds a scenario to the list; type its name in place." },
    { FindBatchDialog, 517, 1017,
        "Adds a profile (another set of settings) to the selected scenario; type its name in "
        "place." },
    { FindBatchDialog, 517, 1018,
        "Deletes the selected scenario or profile from the saved scenarios." },
    // Batch: scenario manager
    { FindBatchDialog, 723, 1627,
        "The predefined and saved scenarios with their profiles. Pick one to export or delete." },
    { FindBatchDialog, 723, 2688,
        "Reads scenarios from a scenario file and adds them to the saved ones, asking before one "
        "of the same name and profile is replaced." },
    { FindBatchDialog, 723, 2689,
        "Writes the selected scenario and profile to a file, to use on another computer." },
    { FindBatchDialog, 723, 2691,
        "Deletes the selected saved scenario or profile. Predefined scenarios cannot be "
        "deleted." },
    // Frame positions
    { FindImageFunctionDialog, 662, 2323, "How many cut markers the left edge of the frame has." },
    { FindImageFunctionDialog, 662, 2517, "Adds a cut marker to the left edge." },
    { FindImageFunctionDialog, 662, 2518,
        "Deletes the last cut marker along the left edge; one marker always stays." },
    { FindImageFunctionDialog, 662, 2476, "How many cut markers the top edge of the frame has." },
    { FindImageFunctionDialog, 662, 2519, "Adds a cut marker to the top edge." },
    { FindImageFunctionDialog, 662, 2520,
        "Deletes the last cut marker along the top edge; one marker always stays." },
    { FindImageFunctionDialog, 662, 2513, "How many cut markers the right edge of the frame has." },
    { FindImageFunctionDialog, 662, 2521, "Adds a cut marker to the right edge." },
    { FindImageFunctionDialog, 662, 2522,
        "Deletes the last cut marker along the right edge; one marker always stays." },
    { FindImageFunctionDialog, 662, 2515,
        "How many cut markers the bottom edge of the frame has." },
    { FindImageFunctionDialog, 662, 2523, "Adds a cut marker to the bottom edge." },
    { FindImageFunctionDialog, 662, 2524,
        "Deletes the last cut marker along the bottom edge; one marker always stays." },
    { FindImageFunctionDialog, 662, 2592,
        "Moves the place of the framed picture to the middle of the frame from left to right." },
    { FindImageFunctionDialog, 662, 2593,
        "Moves the place of the framed picture to the middle of the frame from top to bottom." },
    { FindImageFunctionDialog, 662, 2342,
        "Where the dragged marker or the left side of the picture's place is, in pixels of the "
        "frame." },
    { FindImageFunctionDialog, 662, 2482,
        "Where the dragged marker or the top of the picture's place is, in pixels of the "
        "frame." },
    { FindImageFunctionDialog, 662, 1505,
        "The width of the place the framed picture takes, in pixels, while you drag it." },
    { FindImageFunctionDialog, 662, 1506,
        "The height of the place the framed picture takes, in pixels, while you drag it." },
    // 3D border
    { FindSlideshowPageDialog, 570, 2035,
        "How the inner edge of the border looks: none, inset or raised." },
    { FindSlideshowPageDialog, 570, 1992, "How wide the inner edge of the border is." },
    { FindSlideshowPageDialog, 570, 2001, "Chooses the colour of the lit side of the inner edge." },
    { FindSlideshowPageDialog, 570, 2002,
        "Chooses the colour of the shaded side of the inner edge." },
    { FindSlideshowPageDialog, 570, 2036,
        "How the outer edge of the border looks: none, inset or raised." },
    { FindSlideshowPageDialog, 570, 2004, "How wide the outer edge of the border is." },
    { FindSlideshowPageDialog, 570, 2006, "Chooses the colour of the lit side of the outer edge." },
    { FindSlideshowPageDialog, 570, 2007,
        "Chooses the colour of the shaded side of the outer edge." },
    // Gradient
    { FindSlideshowPageDialog, 580, 1909,
        "The kinds of gradient (linear, radial, rectangular ...). The one selected is drawn." },
    { FindSlideshowPageDialog, 580, 1970,
        "The two colours the gradient runs between. Open the list to pick another pair or make "
        "a new one." },
    { FindSlideshowPageDialog, 580, 1976,
        "In how many steps the gradient goes from one colour to the other: few steps give "
        "bands, many a smooth blend." },
    { FindSlideshowPageDialog, 580, 148, "Shows the gradient with these settings." },
    // Gradient of a show
    { FindSlideshowPageDialog, 573, 1909,
        "The kinds of gradient. The show uses the checked ones; the one selected is shown in "
        "the preview." },
    { FindSlideshowPageDialog, 573, 1252, "Checks every kind of gradient." },
    { FindSlideshowPageDialog, 573, 1253, "Clears every kind of gradient." },
    { FindSlideshowPageDialog, 573, 2078,
        "The show takes the checked kinds of gradient in an order of chance." },
    { FindSlideshowPageDialog, 573, 2079,
        "The show takes the checked kinds of gradient one after the other." },
    { FindSlideshowPageDialog, 573, 1970,
        "The colour pairs the gradients run between. The show uses the checked pairs." },
    { FindSlideshowPageDialog, 573, 2071, "The show takes the checked colour pairs by chance." },
    { FindSlideshowPageDialog, 573, 2072,
        "The show takes the checked colour pairs one after the other." },
    { FindSlideshowPageDialog, 573, 1978,
        "When checked, each gradient has a number of steps chosen by chance, between the two "
        "numbers beside it." },
    { FindSlideshowPageDialog, 573, 1976,
        "In how many steps the gradient goes from one colour to the other; with random steps, "
        "the fewest." },
    { FindSlideshowPageDialog, 573, 2060, "The most steps a gradient of random steps may have." },
    { FindSlideshowPageDialog, 573, 148, "Shows the selected gradient with these settings." },
    // Colour pairs
    { FindCorvanDialog, 558, 1971,
        "The colour pairs you can choose from. Click one to take it; where the list has check "
        "squares, click a square to check the pair." },
    { FindCorvanDialog, 558, 1972, "Makes a new colour pair from two colours you choose." },
    { FindCorvanDialog, 558, 1973, "Deletes the selected colour pair from the list." },
    // Search: where
    { FindSearchDialog, 298, 1161, "When checked, the search looks in the folders named below." },
    { FindSearchDialog, 298, 1174,
        "The folders to search, separated by semicolons. The list holds the folders searched "
        "before." },
    { FindSearchDialog, 298, 1014, "Chooses the folder to search, in place of those named." },
    { FindSearchDialog, 298, 1017, "Chooses one more folder to search, added to those named." },
    { FindSearchDialog, 298, 1140,
        "When checked, the folders below the named ones are searched too." },
    { FindSearchDialog, 298, 1164, "When checked, the search looks in the albums checked below." },
    { FindSearchDialog, 298, 1080,
        "The albums of the album manager. The checked ones are searched." },
    // Search: date range
    { FindSearchDialog, 300, 1004,
        "When checked, only files dated before the date and time beside it are found." },
    { FindSearchDialog, 300, 1006,
        "When checked, only files dated after the date and time beside it are found." },
    { FindSearchDialog, 300, 1008,
        "When checked, only files dated between the two dates and times are found." },
    { FindSearchDialog, 300, 1009,
        "Clears the three boxes: the date no longer limits the search." },
    // New colour pair
    { FindCorvanDialog, 566, 1974, "Chooses the first colour of the new pair." },
    { FindCorvanDialog, 566, 1975, "Chooses the second colour of the new pair." },
};

// The controls the print dialogs share (print setup, pictures, thumbnails, photos): control
// id, text. A text here serves every one of those dialogs that has the control.
const UINT kPrintTemplates[] = { 112, 113, 421, 718 };
const HelpText kPrintTexts[] = {
    { 116, "Prints on the desktop's default printer, whichever it is at the time." },
    { 1401, "The name of the desktop's default printer." },
    { 117, "Prints on the printer you choose in the list below, whatever the default is." },
    { 149,
        "The printers of this computer: its CUPS printers, the PDF printer and the file "
        "printer." },
    { 1402, "Where the chosen printer is: its queue or device." },
    { 1403, "The driver that prints for the chosen printer." },
    { 1404, "What the printer's owner wrote about it, such as where it stands." },
    { 1405, "The state of the chosen printer: ready, paused, busy ..." },
    { 147, "Opens the settings of the chosen printer: paper, quality, colour and so on." },
    { 2279, "Opens the printer's further settings, those its driver does not show at first." },
    { 121, "The size of the paper to print on." },
    { 123, "The width of paper of your own size." },
    { 124, "The length of paper of your own size." },
    { 122, "Which tray or feed of the printer the paper comes from." },
    { 119, "Prints with the page upright, taller than wide." },
    { 120, "Prints with the page turned on its side, wider than tall." },
    { 125, "How finely the printer prints, in dots per inch: finer takes longer." },
    { 115, "Keeps these settings and prints at once." },
    { 148, "Shows the pages as they will print, before anything is printed." },
    { 151, "Gives the layout and the printer settings their defaults back." },
    { 150, "Opens the printer's paper size, tray, orientation and resolution." },
    { 128, "How many copies of the pages are printed." },
    { 127,
        "When checked, the pages are written to a printer file you name instead of being "
        "printed." },
    { 129,
        "How the pictures go to the printer: drawn to size by the program, stretched by the "
        "printer (Directly), or resampled first (Extended). Try another when pictures print "
        "badly." },
    { 1391,
        "When checked, the fields you choose (title, date, comments ...) are printed with "
        "each picture." },
    { 1422, "Chooses which fields are printed, and in which order." },
    { 154, "Chooses the font and colour of the printed texts." },
    { 1392, "When checked, each printed field has its name before it." },
    { 1426, "When checked, each picture's file name is printed with it." },
    { 1439, "When checked, a thin line is drawn round each picture." },
    { 1577,
        "When checked, every page of a picture of many pages (a TIFF, an animation) is "
        "printed, not only the first." },
    { 1429, "Where the picture sits on the page from left to right." },
    { 1430, "Where the picture sits on the page from top to bottom." },
    { 2748, "The four numbers below are the margins round the picture on the page." },
    { 2749, "The numbers below give the picture's place and size on the page." },
    { 135, "The left margin, in inches; or where the picture starts from the left." },
    { 137, "The right margin, in inches; or the picture's width." },
    { 131, "The top margin, in inches; or where the picture starts from the top." },
    { 133, "The bottom margin, in inches; or the picture's height." },
    { 1423, "What is printed: the thumbnails in a grid, or a list of the items' fields." },
    { 1427, "When checked, a header is printed at the top of every page." },
    { 2507, "Edits the text of the header: its left, middle and right parts." },
    { 1428, "When checked, a footer is printed at the bottom of every page." },
    { 2506, "Edits the text of the footer: its left, middle and right parts." },
    { 1509, "How many pictures are printed across a page." },
    { 1508, "How many pictures are printed down a page." },
    { 1393, "Prints every page." },
    { 1394, "Prints only the pages from one number to another." },
    { 1395, "Prints only the items selected in the window." },
    { 1396, "The first page printed." },
    { 1397, "The last page printed." },
    { 2502,
        "When checked, each picture is cut to fill its place; otherwise it fits inside it "
        "whole." },
    { 2745,
        "When checked, the pictures print to the edge of the paper, where the printer can, "
        "and the margins and gaps are not used." },
    { 139, "The gap between two pictures side by side, in inches." },
    { 141, "The gap between two pictures one above the other, in inches." },
};

} // namespace

const char* FindHelpText(DWORD contextId)
{
    for (const HelpText& row : kTexts)
        if (row.id == contextId)
            return row.text;
    return nullptr;
}

const char* FindControlHelpText(const DLGTEMPLATE* dialogTemplate, int controlId)
{
    if (!dialogTemplate)
        return nullptr;
    for (const ControlText& row : kControlTexts)
        if (row.control == controlId && row.find(row.templateId) == dialogTemplate)
            return row.text;
    for (UINT id : kPrintTemplates)
        if (FindPrintDialog(id) == dialogTemplate)
            for (const HelpText& row : kPrintTexts)
                if (static_cast<int>(row.id) == controlId)
                    return row.text;
    if (const char* text = FindSearchPageHelpText(dialogTemplate, controlId))
        return text;
    return FindPictureDialogHelpText(dialogTemplate, controlId);
}
