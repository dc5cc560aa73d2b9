// slideshow/setup/slideshow_setup_services.h
//
// Joins the slideshow setup to the windows: a document's Slideshow Setup command runs the
// setup dialog on the document's profile and stores what was confirmed. The grid's command
// reaches it through the mosaic's presentation hooks, of which this layer sets only
// editSlideshowSettings (the presentation itself installs the others).
#pragma once

#include "platform/win32/user/user.h"

class CCorvaDoc;
class CMosaicDoc;

// Runs the setup dialog on the document's slideshow profile (no document: the global
// default) and stores it on OK. TRUE when the user asked the show to start.
BOOL EditDocumentSlideshowSettings(CCorvaDoc* document, HWND owner);

// Sets the mosaic's editSlideshowSettings hook, leaving the other hooks as they are.
void InstallSlideshowSetupHook();
