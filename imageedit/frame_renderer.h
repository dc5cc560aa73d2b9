// imageedit/frame_renderer.h
//
// The frame of the frame function and of its settings dialog's preview: FrameSpec (what the
// frame looks like, with a cache of the pieces cut out of a frame picture) and RenderFrame,
// which replaces a picture by the framed picture, larger by the frame's thickness.
//
// Two kinds of frame:
//   generated  an outer bevel, a band of one colour or a two-colour gradient, an inner bevel
//   image      pieces of a frame picture cut along its inner rectangle and the cut markers
//              of its four edges: nine pieces stretched to the new size, or the edges laid
//              out by repeating one-pixel slices at the markers (tiled)
// Frames are drawn at 24 bits per pixel whatever the screen's depth, so a batch result does
// not depend on the display it ran on.
#pragma once

#include "core/color_pairs.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit_bitmap.h"

#include <vector>

constexpr DWORD FRAME_GENERATED = 0;
constexpr DWORD FRAME_IMAGE = 1;
constexpr int FRAME_STYLE_NONE = 0;
constexpr int FRAME_STYLE_INSET = 1;
constexpr int FRAME_STYLE_RAISED = 2;
constexpr DWORD FRAME_FILL_COLOR = 0;
constexpr DWORD FRAME_FILL_GRADIENT = 1;

class FrameSpec {
public:
    FrameSpec(); // the defaults, with the colour pairs of the "colorframe" list
    ~FrameSpec();
    FrameSpec(const FrameSpec&) = delete;
    FrameSpec& operator=(const FrameSpec&) = delete;

    // Every parameter of other (not its cache); the cache is emptied.
    void Assign(const FrameSpec& other);
    // Frees the cut pieces; the next image-frame render cuts them again.
    void ClearCache();

    // --- Parameters, in the order the stored form keeps them ---
    DWORD kind = FRAME_GENERATED;
    int bandWidth = 10;
    int innerStyle = FRAME_STYLE_NONE;
    int outerStyle = FRAME_STYLE_NONE;
    int innerWidth = 5;
    int outerWidth = 5;
    DWORD fill = FRAME_FILL_COLOR;
    ColorPairList colorPairs; // not stored: the application's colour pairs
    int gradientSteps = 255;
    int gradientStyle = 1000;
    int pairIndex = 0;
    CString frameImage; // path of the frame picture
    RECT inner {}; // the picture's place inside the frame picture
    BOOL stretch = FALSE; // image frame: stretch the edge pieces instead of tiling
    std::vector<DWORD> leftMarkers; // y positions on the left edge
    std::vector<DWORD> topMarkers; // x positions on the top edge
    std::vector<DWORD> rightMarkers;
    std::vector<DWORD> bottomMarkers;
    COLORREF extraColor = 0xFF00FF; // carried with the parameters; not drawn
    DWORD extraWord = 0;
    COLORREF frameColor = 0xC0C0C0;
    COLORREF outerShadow = 0x808080;
    COLORREF outerHighlight = 0xFFFFFF;
    COLORREF innerShadow = 0x808080;
    COLORREF innerHighlight = 0xFFFFFF;

    // --- The piece cache (built by the first image-frame render) ---
    struct Cache;
    Cache* cache = nullptr;
    int cuts = 0; // how many times a frame picture was cut (the tests read it)
};

// Replaces the bitmap's picture by the framed picture. Nothing happens for null arguments,
// an unknown kind or an image frame without a picture path; on any failure the bitmap is
// left as it was, and the answer is FALSE for every case that drew nothing. With progress
// the calling thread's imaging progress range narrows step by step.
BOOL RenderFrame(KitBitmap* bitmap, FrameSpec* spec, BOOL progress);

// The helpers, shared with the frame settings dialog.
// A new bitmap holding the rectangle of source, or null when it cannot be cut.
KitBitmapPtr CopyBitmapRect(const KitBitmap* source, LONG x, LONG y, LONG width, LONG height);
// A marker of the frame picture moved to the new size: 0 for range 0, else
// MulDiv(size, offset, range).
int ScaleMarker(int range, int size, int offset);
// Removes every element equal to the one before it (sorted marker lists).
void RemoveAdjacentDuplicates(std::vector<DWORD>& markers);
