// mosaic/drag_source.h
//
// Dragging a mosaic view's selected rows out: to another view, another window of the program
// or another program, as the shell's file list, the thumbnail records and the kind of window
// they come from.
#pragma once

#include "platform/win32/kernel/kernel.h"

class CMosaicBaseView;

// Carries a drag of the view's selected rows (copy, move or link allowed) until it is
// dropped or cancelled; a move that landed elsewhere takes the rows out of an album. FALSE
// when nothing could be offered (no selection, no file list and no records).
BOOL StartThumbnailDrag(CMosaicBaseView* view);
