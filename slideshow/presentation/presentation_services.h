// slideshow/presentation/presentation_services.h
//
// Joins the presentations to the windows that start them: a grid's (folder or album)
// Slideshow and Full Screen, and the image window's, reach CPresentFrame through the hooks
// their layers offer, installed here when the main library loads.
#pragma once

#include "slideshow/model/slideshow_profile.h"

class CCorvaDoc;
class CMosaicDoc;

// Installs the grid's and the image window's presentation hooks. The settings editor of the
// grid's Slideshow Setup belongs to the setup dialogs; a null editor keeps the one that is
// installed (whichever of the two layers loads first).
void InstallPresentationHooks(
    BOOL (*editSlideshowSettings)(CMosaicDoc* document, HWND owner, BOOL forScreenSaver));
