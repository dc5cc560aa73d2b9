// slideshow/model/slide_decorations.h
//
// The transition fill and the shape of a slide: the choosing of their variants
// (CSlideTransition::ChooseNext, CSlideShapes::ChooseNext) and their painting through the
// imaging kit's fills, gradients, shapes and bevelled frames. The fill is what the screen
// shows between two slides, brought on by the transition's own effect (the caller runs the
// effect, as it does the image effect); the shape is drawn over a slide already painted.
// The title is title_paint.h.
#pragma once

#include "slideshow/model/slideshow_profile.h"

#include "platform/win32/gdi/gdi.h"

// The bands of a gradient: from, or with randomSteps a number between from and to.
int DecorationSteps(DWORD randomSteps, DWORD from, DWORD to, const RandomSource& random);

// TRUE when the transition has a fill dealt for the next slide change.
BOOL TransitionHasFill(const CSlideTransition& transition);

// The transition's fill painted at once into rect of dc: the pattern style (lines in color1
// over color2) or, for the gradient entry, the gradient dealt (color1 to color2). The kit's
// result (KIT_SUCCESS when painted).
int PaintTransitionFill(
    HDC dc, const CSlideTransition& transition, const RECT& rect, const RandomSource& random);

// The rectangle a decoration takes: percent of area's width and height, centred, the shadow
// offsets kept inside, never left of or above 0.
RECT ShrinkRectToPercent(const RECT& area, DWORD percent, LONG shadowX, LONG shadowY);

// Draws the dealt shape over the slide in dc: over target, or over image with fitToImage when
// image is given, shrunk to occupyPercent; with its background (colour, picture or gradient),
// fill, border, 3D frame and shadow. FALSE when no shape was dealt or nothing could be drawn.
BOOL PaintSlideShape(HDC dc, const CSlideShapes& shapes, const RECT& target, const RECT* image,
    const RandomSource& random = nullptr);
