// platform/win32/user/rect.cpp
//
// Rectangle arithmetic.
#include "platform/win32/user/rect.h"

#include <algorithm>
#include <cstdint>

// Plain arithmetic on caller-owned rectangles, with no shared state. A null pointer makes a
// function return FALSE with nothing written, except in the emptiness test, which counts null as
// empty. That test also decides what the intersection, union and subtraction return. Those three
// finish reading their sources before writing the destination, so it may be one of the sources.
BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom)
{
    if (!lprc)
        return FALSE;
    *lprc = RECT { xLeft, yTop, xRight, yBottom };
    return TRUE;
}

BOOL SetRectEmpty(LPRECT lprc)
{
    return SetRect(lprc, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc)
{
    if (!lprcDst || !lprcSrc)
        return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* lprc)
{
    return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

// Compares coordinates, so two empty rectangles at different places are unequal; two nulls are
// unequal too.
BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right
        && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* lprc, POINT pt)
{
    return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top
        && pt.y < lprc->bottom;
}

BOOL OffsetRect(LPRECT lprc, int dx, int dy)
{
    if (!lprc)
        return FALSE;
    lprc->left += dx;
    lprc->right += dx;
    lprc->top += dy;
    lprc->bottom += dy;
    return TRUE;
}

// Negative amounts shrink, and nothing stops the edges crossing: {0,0,10,10} by -6 becomes
// {6,6,4,4}, which is empty, yet the result is still TRUE.
BOOL InflateRect(LPRECT lprc, int dx, int dy)
{
    if (!lprc)
        return FALSE;
    lprc->left -= dx;
    lprc->right += dx;
    lprc->top -= dy;
    lprc->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT lprcDst, const RECT* a, const RECT* b)
{
    if (!lprcDst || !a || !b)
        return FALSE;
    // Rectangles that only touch give an empty result: right 10 against left 10 leaves zero width.
    RECT r { std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
        std::min(a->bottom, b->bottom) };
    if (IsRectEmpty(&r)) {
        *lprcDst = RECT {};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT lprcDst, const RECT* a, const RECT* b)
{
    if (!lprcDst || !a || !b)
        return FALSE;
    if (IsRectEmpty(a) && IsRectEmpty(b)) {
        *lprcDst = RECT {};
        return FALSE;
    }
    // An empty source is left out, or its coordinates would stretch the result: {0,0,0,0} with
    // {50,50,60,60} must not become {0,0,60,60}.
    if (IsRectEmpty(a)) {
        *lprcDst = *b;
        return TRUE;
    }
    if (IsRectEmpty(b)) {
        *lprcDst = *a;
        return TRUE;
    }
    *lprcDst = RECT { std::min(a->left, b->left), std::min(a->top, b->top),
        std::max(a->right, b->right), std::max(a->bottom, b->bottom) };
    return TRUE;
}

BOOL SubtractRect(LPRECT lprcDst, const RECT* a, const RECT* b)
{
    if (!lprcDst || !a || !b)
        return FALSE;
    RECT r = *a;
    RECT i;
    if (IntersectRect(&i, a, b)) {
        // Only a cut through the whole width or height leaves a rectangle.
        if (i.left <= r.left && i.right >= r.right) {
            // Taking {0,0,10,4} from {0,0,10,10} moves top to 4. A band strictly inside, such as
            // {0,3,10,6}, matches neither case and leaves the source whole. Full cover moves top
            // to bottom, so the result is empty and FALSE is returned.
            if (i.top <= r.top)
                r.top = std::min(i.bottom, r.bottom);
            else if (i.bottom >= r.bottom)
                r.bottom = std::max(i.top, r.top);
        } else if (i.top <= r.top && i.bottom >= r.bottom) {
            if (i.left <= r.left)
                r.left = std::min(i.right, r.right);
            else if (i.right >= r.right)
                r.right = std::max(i.left, r.left);
        }
    }
    *lprcDst = r;
    return IsRectEmpty(&r) ? FALSE : TRUE;
}
