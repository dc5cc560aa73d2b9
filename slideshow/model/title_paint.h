// slideshow/model/title_paint.h
//
// The slide title (a CTextBlock): which text it writes, and its painting over a slide that is
// already painted. The text goes through the imaging kit's effect text (its 3D style, shadow
// and border, turned by the block's angle); an image or gradient background fills the
// letters' face. The choosing of the variants is CTextBlock::ChooseNext (title_paint.cpp as
// well). The setup's title page and the presentation paint through the same function.
#pragma once

#include "slideshow/model/slideshow_profile.h"

#include "platform/win32/gdi/gdi.h"

// The text the title writes: the block's own text, or with a field as its source the field's
// text, "Sample" when there is no field (fieldText null or the block names none).
CString TitleText(const CTextBlock& block, const CString* fieldText);

// The share of area (percent of its width and height) the text takes, centred and never left
// of or above the area.
RECT TitleTextRect(const CTextBlock& block, const RECT& area);

// Paints the title onto dc: over target, or over image with fitToImage when image is given.
// The block's font; a font of height 0 takes a tenth of the area's height. A background image
// that cannot be loaded leaves the face in the text colour. FALSE when nothing could be drawn.
BOOL PaintTitle(
    HDC dc, const CTextBlock& block, const RECT& target, const RECT* image, LPCTSTR text);
