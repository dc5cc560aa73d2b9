// resources/corvan/picture_help_texts.cpp
//
// The pop-up texts of the dialogs about one picture: the pages of the item's Properties sheet
// and of the Exif editor. Their pages are made from template and procedure alone, so each asks
// by its template.
#include "resources/corvan/internal/help_text_tables.h"

#include "resources/corvan/image_file_dialogs.h"
#include "resources/corvan/item_dialogs.h"

#include <initializer_list>

namespace {

using Finder = const DLGTEMPLATE* (*)(UINT id);

// Gives the help text for one control on one or more dialog templates. A question arrives as a
// template pointer and a control id; FindPictureDialogHelpText picks the rows with that control,
// turns each of their template ids into a pointer through the row's finder, and returns the text
// of the first row whose pointer is the one asked about. Rows keep ids rather than pointers, so
// the templates are looked up at the time of the question and the table does not rely on another
// file's tables being set up first.
struct PictureText {
    // Must be the lookup that knows the ids in this row: FindItemDialog for the Properties pages,
    // FindImageFileDialog for the Exif editor. The ids are handed to this function alone, so a row
    // cannot mix templates of both kinds.
    Finder find;
    // The list only refers to an array made by the compiler. Because a row is filled in directly
    // with braces, that array lives as long as the row, here the whole program. Giving PictureText
    // a constructor that takes the list would end the array's life as soon as the row is built and
    // leave this member dangling.
    std::initializer_list<UINT> templates;
    // Unique only together with the template: IDC_ITEM_MODIFIED stands in two rows, one for
    // pictures and movies and one for albums, with different texts.
    int control;
    // A string literal, so it can be handed out without a copy and is not to be freed.
    const char* text;
};

// The orientation rows follow the places in kExifOrientationIds, which are not the numbers the
// Exif standard stores: upside down is place 2 here but value 3 in the tag. Reordering that array
// means reordering these texts. In the date rows the three choices, leave, write and remove, are
// the _LEAVE id, that id + 1 and that id + 2, so each set of three ids has to stay consecutive,
// with nothing else numbered in between. If two rows cover the same control and template, the
// upper one wins.
const PictureText kPictureTexts[] = {
    // Properties: Image, Album, Movie
    { FindItemDialog, { IDD_ITEM_IMAGE, IDD_ITEM_IMAGE_VOLUME, IDD_ITEM_ALBUM, IDD_ITEM_MOVIE },
        IDC_ITEM_NAME, "The full path of the file." },
    { FindItemDialog, { IDD_ITEM_IMAGE, IDD_ITEM_IMAGE_VOLUME, IDD_ITEM_ALBUM, IDD_ITEM_MOVIE },
        IDC_ITEM_FILE_SIZE, "How many bytes the file takes on the disc." },
    { FindItemDialog, { IDD_ITEM_IMAGE, IDD_ITEM_IMAGE_VOLUME, IDD_ITEM_MOVIE }, IDC_ITEM_MODIFIED,
        "When the file was last changed." },
    { FindItemDialog, { IDD_ITEM_ALBUM }, IDC_ITEM_MODIFIED, "When the album file was made." },
    { FindItemDialog, { IDD_ITEM_ALBUM }, IDC_ITEM_ALBUM_NAME,
        "The name the album goes by in the album manager." },
    { FindItemDialog, { IDD_ITEM_IMAGE, IDD_ITEM_IMAGE_VOLUME }, IDC_ITEM_FORMAT,
        "The kind of file the picture is kept in." },
    { FindItemDialog, { IDD_ITEM_IMAGE, IDD_ITEM_IMAGE_VOLUME }, IDC_ITEM_SUBFORMAT,
        "How the format keeps the picture: its compression or variant." },
    { FindItemDialog, { IDD_ITEM_IMAGE, IDD_ITEM_IMAGE_VOLUME }, IDC_ITEM_WIDTH,
        "The picture's width in pixels." },
    { FindItemDialog, { IDD_ITEM_IMAGE, IDD_ITEM_IMAGE_VOLUME }, IDC_ITEM_HEIGHT,
        "The picture's height in pixels." },
    { FindItemDialog, { IDD_ITEM_IMAGE, IDD_ITEM_IMAGE_VOLUME }, IDC_ITEM_COLORS,
        "How many colours a pixel can take: the bits kept for each pixel." },
    { FindItemDialog, { IDD_ITEM_IMAGE, IDD_ITEM_IMAGE_VOLUME }, IDC_ITEM_RESOLUTION,
        "How many pixels the file asks to print to the inch." },
    { FindItemDialog, { IDD_ITEM_IMAGE, IDD_ITEM_IMAGE_VOLUME }, IDC_ITEM_SIZE,
        "How large the picture prints at its resolution." },
    { FindItemDialog, { IDD_ITEM_IMAGE, IDD_ITEM_IMAGE_VOLUME }, IDC_ITEM_PAGES,
        "How many pictures (pages) the file holds." },
    { FindItemDialog, { IDD_ITEM_IMAGE, IDD_ITEM_IMAGE_VOLUME }, IDC_ITEM_PAGE,
        "The page of the file the figures above tell of. Type a number or use the arrows to "
        "see another." },
    { FindItemDialog, { IDD_ITEM_IMAGE_VOLUME }, IDC_ITEM_VOLUME_SERIAL,
        "The serial number of the disc the picture was added from." },
    { FindItemDialog, { IDD_ITEM_IMAGE_VOLUME }, IDC_ITEM_VOLUME_LABEL,
        "The label of the disc the picture was added from." },
    { FindItemDialog, { IDD_ITEM_MOVIE }, IDC_ITEM_MOVIE_TYPE,
        "The kind of the movie file and how it is compressed." },
    { FindItemDialog, { IDD_ITEM_MOVIE }, IDC_ITEM_MOVIE_DEVICE,
        "What plays the movie on this computer." },
    { FindItemDialog, { IDD_ITEM_MOVIE }, IDC_ITEM_MOVIE_SIZE,
        "The width and height of the movie's frames in pixels." },
    { FindItemDialog, { IDD_ITEM_MOVIE }, IDC_ITEM_MOVIE_LENGTH, "How long the movie plays." },
    // Properties: File comments
    { FindItemDialog, { IDD_ITEM_COMMENTS }, IDC_ITEM_COMMENTS_LIST,
        "Every field the file keeps about the picture (the camera's Exif fields, comments, "
        "keywords ...) with its value." },
    { FindItemDialog, { IDD_ITEM_COMMENTS }, IDC_ITEM_COPY_ALL,
        "Copies every field and its value to the clipboard as text, a field to a line." },

    // Exif editor: Orientation
    { FindImageFileDialog, { IDD_EXIF_ORIENTATION }, IDC_EXIF_ORIENTATION_APPLY,
        "When checked, the orientation chosen below is written into the files; otherwise their "
        "orientation is left as it is." },
    { FindImageFileDialog, { IDD_EXIF_ORIENTATION }, kExifOrientationIds[0],
        "Writes that the files' orientation is unknown: viewers show them as they are stored." },
    { FindImageFileDialog, { IDD_EXIF_ORIENTATION }, kExifOrientationIds[1],
        "Writes that the pictures stand upright as they are stored." },
    { FindImageFileDialog, { IDD_EXIF_ORIENTATION }, kExifOrientationIds[2],
        "Writes that the pictures are stored upside down: viewers turn them half round." },
    { FindImageFileDialog, { IDD_EXIF_ORIENTATION }, kExifOrientationIds[3],
        "Writes that the pictures are stored on their side: viewers turn them a quarter "
        "clockwise." },
    { FindImageFileDialog, { IDD_EXIF_ORIENTATION }, kExifOrientationIds[4],
        "Writes that the pictures are stored on their other side: viewers turn them a quarter "
        "counter-clockwise." },
    { FindImageFileDialog, { IDD_EXIF_ORIENTATION }, kExifOrientationIds[5],
        "Writes that the pictures are stored mirrored left to right." },
    { FindImageFileDialog, { IDD_EXIF_ORIENTATION }, kExifOrientationIds[6],
        "Writes that the pictures are stored mirrored top to bottom." },
    { FindImageFileDialog, { IDD_EXIF_ORIENTATION }, kExifOrientationIds[7],
        "Writes that the pictures are stored turned a quarter and mirrored top to bottom." },
    { FindImageFileDialog, { IDD_EXIF_ORIENTATION }, kExifOrientationIds[8],
        "Writes that the pictures are stored turned a quarter the other way and mirrored top to "
        "bottom." },
    // Exif editor: Miscellaneous
    { FindImageFileDialog, { IDD_EXIF_MISC }, IDC_EXIF_ARTIST_APPLY,
        "When checked, the name beside it is written into the files as their author." },
    { FindImageFileDialog, { IDD_EXIF_MISC }, IDC_EXIF_ARTIST,
        "The name of the person who took the pictures." },
    { FindImageFileDialog, { IDD_EXIF_MISC }, IDC_EXIF_COPYRIGHT_APPLY,
        "When checked, the notice beside it is written into the files as their copyright." },
    { FindImageFileDialog, { IDD_EXIF_MISC }, IDC_EXIF_COPYRIGHT,
        "Who holds the rights to the pictures, as a notice such as (c) 2026 Ann Smith." },
    { FindImageFileDialog, { IDD_EXIF_MISC }, IDC_EXIF_COMMENTS_APPLY,
        "When checked, the text beside it is written into the files as their comment." },
    { FindImageFileDialog, { IDD_EXIF_MISC }, IDC_EXIF_COMMENTS,
        "A comment of your own kept in the files' Exif fields." },
    // Exif editor: Dates
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_TAKEN_LEAVE,
        "Keeps the date the pictures were taken as the files have it." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_TAKEN_LEAVE + 1,
        "Writes the date and time beside as the date the pictures were taken." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_TAKEN_LEAVE + 2,
        "Takes the date the pictures were taken out of the files." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_TAKEN_DATE,
        "The day the pictures were taken." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_TAKEN_TIME,
        "The time of day the pictures were taken." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_APPLY_TO_ALL,
        "When checked, the date taken is written as the date modified and digitized too." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_MODIFIED_LEAVE,
        "Keeps the date the pictures were last changed as the files have it." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_MODIFIED_LEAVE + 1,
        "Writes the date and time beside as the date the pictures were last changed." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_MODIFIED_LEAVE + 2,
        "Takes the date the pictures were last changed out of the files." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_MODIFIED_DATE,
        "The day the pictures were last changed." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_MODIFIED_TIME,
        "The time of day the pictures were last changed." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_DIGITIZED_LEAVE,
        "Keeps the date the pictures were digitized (scanned) as the files have it." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_DIGITIZED_LEAVE + 1,
        "Writes the date and time beside as the date the pictures were digitized (scanned)." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_DIGITIZED_LEAVE + 2,
        "Takes the date the pictures were digitized (scanned) out of the files." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_DIGITIZED_DATE,
        "The day the pictures were digitized (scanned)." },
    { FindImageFileDialog, { IDD_EXIF_DATES }, IDC_EXIF_DIGITIZED_TIME,
        "The time of day the pictures were digitized (scanned)." },
};

} // namespace

// Templates are compared by address, so dialogTemplate must be the very pointer the finder
// returns; a copy with the same contents finds nothing. Asking for IDC_ITEM_MODIFIED on the album
// page shows why both keys are needed: the row for pictures and movies has the right control but
// none of its three templates match, so the search goes on to the next row, which names
// IDD_ITEM_ALBUM and gives the text about when the album file was made.
const char* FindPictureDialogHelpText(const DLGTEMPLATE* dialogTemplate, int controlId)
{
    // The control is compared first because it is a plain number, while the template test calls
    // the finder for each id in the row. Rows for other controls thus cost no lookup.
    for (const PictureText& row : kPictureTexts)
        if (row.control == controlId)
            for (UINT id : row.templates)
                if (row.find(id) == dialogTemplate)
                    return row.text;
    // Reached when the template is none of these pages or the control has no row, as with a plain
    // label. Callers need to handle null as "no help for this".
    return nullptr;
}
