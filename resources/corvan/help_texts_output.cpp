// resources/corvan/help_texts_output.cpp
//
// The pop-up texts of the dialogs that make something of the pictures (help_texts.cpp looks
// them up): batch runs and their scenarios, saving a picture, contact sheets, HTML galleries
// and printing, with the controls the print dialogs share.
#include "resources/corvan/internal/help_text_tables.h"

#include "resources/corvan/batch_dialogs.h"
#include "resources/corvan/contact_sheet_dialogs.h"
#include "resources/corvan/html_gallery_dialogs.h"
#include "resources/corvan/image_file_dialogs.h"
#include "resources/corvan/print_dialogs.h"
#include "resources/corvan/slideshow_page_dialogs.h"

#include <iterator>

namespace help_texts {
namespace {

// The controls that carry no context id: dialog template, control id, text; by dialog.
const ControlText kOutputControlTexts[] = {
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
    // Print: header and footer
    { FindPrintDialog, 670, 2508,
        "The text printed at the left of the header or footer. Fields put in with >> are filled "
        "in on every page." },
    { FindPrintDialog, 670, 2509, "The text printed in the middle of the header or footer." },
    { FindPrintDialog, 670, 2510, "The text printed at the right of the header or footer." },
    { FindPrintDialog, 670, 2411,
        "Puts the field chosen in the list (page number, date, album name ...) into the section "
        "you were typing in." },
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
};

// The controls the print dialogs share (print setup, pictures, thumbnails, photos): control
// id, text. A text here serves every one of those dialogs that has the control.
const UINT kPrintTemplates[] = { 112, 113, 421, 718 };
// The rows name no template, so one wording has to be true in each of the four templates listed
// above. That is why the four numbers 135, 137, 131 and 133 are described in two ways: with 2748
// chosen, 135 is the left margin, and with 2749 chosen it is where the picture starts from the
// left. A control whose meaning belongs to a single print dialog goes into kOutputControlTexts
// with its template number, as the header and footer controls of template 670 do. Ids do not
// repeat here, and the rows are not sorted (116, 1401, 117), so a search cannot rely on ascending
// order.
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

// Hands out the table whose rows are keyed by dialog finder, template and control id together. All
// three parts matter, because control ids are reused with other meanings: 1017 makes a new profile
// in template 536, adds a step in 469 and adds a profile to a scenario in 517. The rows of one
// template are not always adjacent either: template 524 has a block of its own and more rows after
// those of 541, so a search that stopped at the end of the first block would miss the link picture
// buttons 1667 to 1669. The array has internal linkage, so code elsewhere reaches it through this
// function.
ControlTextTable OutputControlTexts()
{
    // The count comes from the array's type at compile time, so a row added to or removed from the
    // table is counted without a number to keep in step here. This works because the array itself
    // is in scope; std::size does not accept a plain pointer. The array is a constant at namespace
    // scope and its texts are string literals, so both last as long as the program runs and nobody
    // has to free them.
    return { kOutputControlTexts, std::size(kOutputControlTexts) };
}

// Hands out the shared print texts together with the templates they apply to. The two lists are
// not paired by index: four templates stand against a much longer list of texts, and each text
// belongs to every listed template that has a control of that id. For example, id 128 gives the
// same copies text in 112, 113, 421 and 718. Adding a template number to the first list therefore
// applies the whole text list to that dialog, so check first that none of its controls uses one of
// these ids for something else.
PrintTextTable PrintControlTexts()
{
    // The values are matched to the struct's fields by position: the templates and their count
    // first, then the texts and theirs. Each count has to stay beside its own array. Both counts
    // are plain numbers, so exchanging them could still compile, and a loop over the four
    // templates would then run on to the length of the text list and read past the end of the
    // array.
    return { kPrintTemplates, std::size(kPrintTemplates), kPrintTexts, std::size(kPrintTexts) };
}

} // namespace help_texts
