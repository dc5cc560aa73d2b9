// resources/corvan/help_texts.cpp
//
// The pop-up texts of the context help ids the library's dialogs give their controls. A
// control without a text here is described by its tool tip or its label (core does that).
#include "resources/corvan/help_texts.h"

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
};

} // namespace

const char* FindHelpText(DWORD contextId)
{
    for (const HelpText& row : kTexts)
        if (row.id == contextId)
            return row.text;
    return nullptr;
}
