// resources/corvan/cursor_pictures.h
//
// The library's own cursors by their resource ids, made known to LoadCursor and LoadImage
// (IMAGE_CURSOR) under a module, and the pipette's icon for the buttons that start it.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    kCursorSizeBox = 243, // over the size box of the image view
    kCursorHand = 391, // panning a picture
    kCursorZoomOut = 421, // the print preview at its closest: a click shows the whole page
    kCursorZoom = 422, // over the zoom rectangle; the print preview's whole page
    kCursorZoomIn = 423, // the print preview zoomed once: a click zooms closer
    kCursorPipette = 655, // picking a colour from the screen
    kCursorSelectRectangle = 657, // drawing a rectangle selection
    kCursorSelectEllipse = 658, // drawing an ellipse selection
};

enum : UINT {
    kIconPipette = 654, // 16 x 16: the buttons that pick a colour from the screen
};

// Registers every cursor and the pipette icon under module (null: the program's own);
// idempotent.
BOOL RegisterCorvanCursors(HINSTANCE module);
// One of the library's own cursors, as the application registered them; where it has not,
// the system cursor that comes nearest stands in.
HCURSOR LibraryCursor(UINT id);
