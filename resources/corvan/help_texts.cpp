// resources/corvan/help_texts.cpp
//
// The pop-up texts of the controls of the library's dialogs: by the context help id a control
// carries, else by its dialog's template and its control id. A control without a text here is
// described by its tool tip or its label (core does that). This file keeps the context ids'
// texts and the rows of the library's own dialogs (albums, options, grids, searches); the
// slideshow's rows are help_texts_slideshow.cpp's, and those of batch runs, saving, contact
// sheets, galleries and printing help_texts_output.cpp's.
#include "resources/corvan/help_texts.h"

#include "resources/corvan/internal/help_text_tables.h"

#include "resources/corvan/album_manager_resources.h"
#include "resources/corvan/dialog_table.h"
#include "resources/corvan/filter_dialogs.h"
#include "resources/corvan/image_function_dialogs.h"
#include "resources/corvan/mosaic_dialog_table.h"
#include "resources/corvan/options_dialogs.h"
#include "resources/corvan/print_dialogs.h"
#include "resources/corvan/search_dialog_table.h"
#include "resources/corvan/shared_dialogs.h"
#include "resources/corvan/slideshow_page_dialogs.h"

#include <iterator>

// The control ids of this table's header clash with the options table's, and the texts name
// controls by number, so only its finder is declared here.
const DLGTEMPLATE* FindAlbumDialog(UINT id);

namespace {

using help_texts::ControlText;
using help_texts::ControlTextTable;
using help_texts::HelpText;
using help_texts::PrintTextTable;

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

// The controls that carry no context id: dialog template, control id, text; by dialog.
const ControlText kControlTexts[] = {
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

} // namespace

// Looks up a text by context help id alone, with no need of a dialog, so an id in kTexts must mean
// one thing in the whole library. Context ids and control ids are separate number ranges that
// overlap: 2701 here is the start folder of the search for albums, while control 2701 of template
// 758 is the list of folders an album is kept in step with. A control id passed here by mistake
// can therefore bring back a wrong text rather than null. The text belongs to the static table, so
// the caller keeps no ownership and must not free it.
const char* FindHelpText(DWORD contextId)
{
    // The scan is linear because the rows are grouped by dialog and not sorted by id: 2206 is
    // followed by 2001, and 7701 by 4701. A binary search would miss rows unless the table were
    // sorted first. The first row with the id wins, so a row added later with an id already in use
    // would never be reached. For 4701, the scan passes the row of 7701 and stops at the next one,
    // the text about the kind of file within the format.
    for (const HelpText& row : kTexts)
        if (row.id == contextId)
            return row.text;
    // An id without a row ends here, and so does 0, since no row carries it. Callers must test for
    // null before showing the text. This function does not go on to the control tables by itself:
    // it has neither the template nor the control id they need, so trying FindControlHelpText next
    // is left to the caller.
    return nullptr;
}

// Finds a text by the pair of dialog template and control id, since the same control id serves in
// many dialogs. The sources are asked one after another and the first text found is returned: the
// three tables of control rows, then the print table, then the search pages, then the picture
// dialogs. The template is known by its address and its contents are never compared, so the caller
// must pass the very pointer the dialog finders return; a copy of the template in other memory
// matches no row here. Null means that none of the sources has a text.
const char* FindControlHelpText(const DLGTEMPLATE* dialogTemplate, int controlId)
{
    // Without this test a null template could match by accident: the rows are tested by comparing
    // a finder's result with the argument, so a finder that returned null for some row's id would
    // compare equal to a null argument, and the control would get the text of an unrelated dialog.
    // Leaving early also keeps null from reaching the two lookups at the end.
    if (!dialogTemplate)
        return nullptr;
    // The order of the entries is the order of precedence: if two tables held a row for the same
    // template and control, the one named first would answer. This file's own rows are passed as a
    // pointer with a count taken by std::size, so rows can be added to kControlTexts without
    // changing anything here. The slideshow and output rows come from calls that give the same
    // pair of pointer and count. A further table of this shape needs just one more entry in this
    // array, as the loop below takes its bounds from the array itself.
    const ControlTextTable tables[] = { { kControlTexts, std::size(kControlTexts) },
        help_texts::SlideshowControlTexts(), help_texts::OutputControlTexts() };
    // Walks each table from its first row to its last and leaves the whole function at the first
    // match, so later tables are read only when the earlier ones have no row for the control. A
    // table with a count of 0 is passed over without its rows being touched. A control that has no
    // text costs a full pass through the three tables before the other sources are asked, which is
    // the price of keeping the rows grouped by dialog for reading and not sorted for searching.
    for (const ControlTextTable& table : tables)
        for (size_t i = 0; i < table.count; ++i) {
            // Each row carries its own finder beside the template id, which is what lets one table
            // mix dialogs from several families: album, options, shared, grid, search and others.
            // The id has to be resolved by the finder in the same row. When adding a row, choose
            // the finder that knows the dialog; with a finder that does not return this dialog's
            // template for the id, the row would never match, and nothing would report the
            // mistake.
            const ControlText& row = table.rows[i];
            // The control id is compared first because it is a plain number test, while the second
            // half calls a finder; the && keeps that call to the rows whose control id already
            // fits. Both halves are needed, as control ids repeat between dialogs. For control
            // 1084 of template 743, the first row with 1084 belongs to template 240, whose address
            // differs, so the scan goes on; the next row with 1084 is that of 743, and its text
            // about moving the selected category up is returned. In the same way 1014 of template
            // 617 passes the rows of 633, 616 and 622 first.
            if (row.control == controlId && row.find(row.templateId) == dialogTemplate)
                return row.text;
        }
    // The print table has another shape: a list of template ids and one list of control rows that
    // holds for every template in it. Controls that several dialogs share are thus described once
    // instead of once for each dialog. With 3 templates and 10 rows, for example, 13 entries would
    // answer for 30 pairs of template and control. A text placed in it must therefore fit all the
    // listed templates; one meant for a single print dialog belongs in a table of control rows, as
    // those of template 429 do in this file, and such a row is also found before this table is
    // asked.
    const PrintTextTable print = help_texts::PrintControlTexts();
    // The template is settled first, and the control rows are read only after its address matches,
    // because these rows name no dialog and would otherwise answer for the same control id in an
    // unrelated one. The row's id is converted to int so that it is compared with controlId as a
    // signed number, without mixing signed and unsigned values. A listed template whose control
    // has no row does not end the search with null: the loops run out and the sources below still
    // get their turn.
    for (size_t t = 0; t < print.templateCount; ++t)
        if (FindPrintDialog(print.templates[t]) == dialogTemplate)
            for (size_t i = 0; i < print.count; ++i)
                if (static_cast<int>(print.rows[i].id) == controlId)
                    return print.rows[i].text;
    // This source is a function that does its own matching, so it gets the template and the
    // control id unchanged. Its result is returned only when it is not null; returning it directly
    // would end the search here and leave the controls of the picture dialogs without their texts.
    // The pointer is declared inside the condition, so it cannot be used by mistake after the test
    // has failed.
    if (const char* text = FindSearchPageHelpText(dialogTemplate, controlId))
        return text;
    // The last source needs no test of its own: whatever it gives is the answer of the whole
    // function, and a null from it means that no source has a text for this control. A new source
    // must be asked before this line, and its null must be passed over as in the step above.
    // Placed ahead of an existing source, it would also take precedence over that source for any
    // pair of template and control they both know.
    return FindPictureDialogHelpText(dialogTemplate, controlId);
}
