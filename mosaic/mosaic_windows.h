// mosaic/mosaic_windows.h
//
// The folder, album and parking windows as the core's window threads open them: this layer
// gives the core each kind's document, frame and view classes and the steps of its start
// (reading the folder or album, the first fill of the views, docking).
#pragma once

#include "core/frame/ui_threads.h"

// The folder mosaic window's classes and start steps (template 210): the explorer window,
// whose folder tree is not built here, opens its folder in this frame and grid.
WindowKindClasses FolderMosaicWindowKind();

// Gives the core the three kinds; done when the main library loads, and again harmlessly.
void RegisterMosaicWindowKinds();
