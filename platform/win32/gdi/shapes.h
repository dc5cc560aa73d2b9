// platform/win32/gdi/shapes.h
//
// Lines and filled shapes with the selected pen and brush: the current position, polylines,
// polygons in either fill mode, ellipses and rounded rectangles, combined with what is on the
// surface by the DC's binary raster operation. No anti-aliasing, as on the original platform:
// a line leaves out its last pixel and a figure's box leaves out its right and bottom edges.
#pragma once

#include "platform/win32/gdi/region.h"

#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// The previous mode; 0 for a bad DC or mode.
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
// ALTERNATE or WINDING, for Polygon.
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
// From the current position to (x, y), which becomes the current position.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
// Inside with the brush by the poly fill mode, then outlined with the pen.
BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
// csz polygons of asz[k] points each, one after another in apt: filled as one by the poly
// fill mode (so one inside another makes a hole), each outlined with the pen.
BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
// Cubic Bezier curves: the first point, then three points (two controls and the end) per
// curve; drawn as the polyline of the curve flattened to within a quarter pixel.
BOOL PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);

// Parts of the ellipse in the box, counterclockwise from where the line from its centre to
// (xStart, yStart) meets it to where the line to (xEnd, yEnd) does (the whole ellipse when the
// two lines are one). Arc outlines that part with the pen; Pie adds the two radii and Chord
// the straight line between the ends, both filled with the brush.
BOOL Arc(
    HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(
    HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(
    HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
