// core/frame/disabled_image.h
//
// The embossed look of disabled commands: an image of an image list drawn as a highlight
// shape under a shadow shape, and a part of a device context that already holds an image
// turned into that look. The owner-drawn menus draw the icons of disabled entries with them;
// the thumbnail views may use them too.
#pragma once

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"

// Draws image `index` of `images` at (x, y) of `target`: every pixel that is neither the
// menu colour nor the 3-D highlight colour becomes the shadow colour, with a copy in the
// highlight colour one pixel right and down underneath. colorMask makes the mask a colour
// bitmap instead of a monochrome one (the result is the same). FALSE for a missing list or
// target, or an image the list does not hold.
BOOL DrawDisabledImageListImage(
    HIMAGELIST images, HDC target, int index, int x, int y, BOOL colorMask = FALSE);

// Turns the part of `target` inside rect (less one pixel at each edge) into the disabled
// look: where `brush` is set and the picture shows the menu colour, and wherever it shows the
// 3-D highlight colour, the 3-D highlight colour is painted. FALSE for a missing target,
// rectangle or brush.
BOOL DrawDisabledImage(HDC target, const RECT* rect, HBRUSH brush);
