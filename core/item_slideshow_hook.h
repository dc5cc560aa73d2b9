// core/item_slideshow_hook.h
//
// The slideshow setup of one item, for the windows below the slideshow layer that edit an
// item's own slideshow settings (the data-entry form's "Use preferred parameters" box and
// "Parameters for slideshow" button). The slideshow layer installs its setup when the library
// starts; until then there is none. Settings pass in their stored form (an item's bytes).
#pragma once

#include "platform/afx/wnd.h"

#include <vector>

class CCorvaDoc;

struct ItemSlideShowSetup {
    // Runs the setup on an item's settings (empty: the item has none, and the show's defaults
    // are offered): TRUE with the confirmed settings, FALSE with them as they were. album:
    // the document is an album (its own fields are offered for the title).
    BOOL (*edit)(std::vector<BYTE>& settings, BOOL album, CCorvaDoc* document, CWnd* parent);
    // The show's defaults as an item's settings.
    void (*defaults)(std::vector<BYTE>& settings);
};

// The setup is copied; null removes it.
void SetItemSlideShowSetup(const ItemSlideShowSetup* setup);
// FALSE, and the settings unchanged, when no setup is installed.
BOOL EditItemSlideShowSettings(
    std::vector<BYTE>& settings, BOOL album, CCorvaDoc* document, CWnd* parent);
// Empty when no setup is installed.
void GetDefaultItemSlideShowSettings(std::vector<BYTE>& settings);
