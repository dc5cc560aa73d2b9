// resources/corvan/html_gallery_dialogs.h
//
// The dialog templates of the HTML gallery generator: its four settings pages (the kind, the
// output folders, the base properties and the empty container that holds the kind's page),
// the Table, Frame and Slideshow pages, and the three modal dialogs they open. Control ids
// are the ones the generator's page exchange names.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_HTML_TYPE = 518,
    IDD_HTML_OUTPUT = 522,
    IDD_HTML_BASE = 523,
    IDD_HTML_ADVANCED = 524,
    IDD_HTML_TABLE = 526,
    IDD_HTML_FRAMES = 527,
    IDD_HTML_FRAME_SETTINGS = 529,
    IDD_HTML_SLIDESHOW = 532,
    IDD_HTML_SLIDESHOW_ADVANCED = 541,
    IDD_HTML_PROPERTIES = 542,
};

// The template of dialog id, or null when the gallery has none.
const DLGTEMPLATE* FindHtmlGalleryDialog(UINT id);
