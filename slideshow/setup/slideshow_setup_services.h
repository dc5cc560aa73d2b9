// slideshow/setup/slideshow_setup_services.h
//
// Joins the slideshow setup to the windows: a document's Slideshow Setup command runs the
// setup dialog on the document's profile and stores what was confirmed. The grid's command
// reaches it through the mosaic's presentation hooks, of which this layer sets only
// editSlideshowSettings and editScreenSaverSettings (the presentation itself installs the
// others).
#pragma once

#include "platform/afx/wnd.h"
#include "platform/win32/user/user.h"

#include <vector>

class CCorvaDoc;
class CMosaicDoc;

// Runs the setup dialog on the document's slideshow profile (no document: the global
// default) and stores it on OK. TRUE when the user asked the show to start. For the screen
// saver's settings (screenSaver) there is no show to start: the dialog offers no Start.
BOOL EditDocumentSlideshowSettings(CCorvaDoc* document, HWND owner, BOOL screenSaver = FALSE);

// Runs the setup dialog in item mode on one item's settings in their stored form (empty: the
// item has none; the show's defaults are offered). On OK the settings hold what was confirmed
// and the result is TRUE; otherwise they are as they were.
BOOL RunItemSlideshowSetup(
    std::vector<BYTE>& settings, BOOL album, CCorvaDoc* document, CWnd* parent);

// The show's defaults (the global default profile) in an item's stored form.
void DefaultItemSlideshowSettings(std::vector<BYTE>& settings);

// Sets the mosaic's editSlideshowSettings and editScreenSaverSettings hooks, leaving the
// other hooks as they are, and makes the item's setup the one of the windows below this
// layer (the data-entry form).
void InstallSlideshowSetupHook();
