// core/frame/window_tiling.cpp
//
// Arranging the document windows of one kind over the work area: a grid as square as the
// count allows, the active window first, mirrored across the diagonal for the horizontal
// arrangement.
#include "core/frame/ui_threads.h"

#include "core/internal/ui_threads_internal.h"

#include "platform/win32/user/user.h"

#include <cstdlib>

using ui_threads_internal::SharedLists;

void ComputeTileCells(int n, const RECT& workArea, BOOL horizontal, std::vector<RECT>& cells)
{
    cells.clear();
    if (n < 1)
        return;
    const int left = workArea.left;
    const int top = workArea.top;
    int width = workArea.right - workArea.left;
    int height = workArea.bottom - workArea.top;
    if (horizontal)
        std::swap(width, height);

    // Rows and columns: one row for two or three; else the pair with the lowest score.
    int rows = 1;
    int cols = n;
    if (n >= 4) {
        int best = -1;
        for (int c = 2; c <= (n + 1) / 2; ++c) {
            for (int r = 2; r <= c && r < n; ++r) {
                if (!(r * c <= n && n < r * c + c))
                    continue;
                const int score = std::abs(c - r) + (n - r * c);
                if (best < 0 || score < best) {
                    best = score;
                    rows = r;
                    cols = c;
                }
            }
        }
    }
    const int extra = n - rows * cols; // one more frame in each of the last rows
    const int rowHeight = height / rows;
    for (int r = 0; r < rows; ++r) {
        const int inRow = cols + (r >= rows - extra ? 1 : 0);
        const int colWidth = width / inRow;
        const int y = top + r * rowHeight;
        const int h = r == rows - 1 ? height - r * rowHeight : rowHeight;
        for (int c = 0; c < inRow; ++c) {
            const int x = left + c * colWidth;
            const int w = c == inRow - 1 ? width - c * colWidth : colWidth;
            RECT cell { x, y, x + w, y + h };
            if (horizontal) {
                // Back across the diagonal of the swapped area.
                const int mx = left + (y - top);
                const int my = top + (x - left);
                cell = { mx, my, mx + h, my + w };
            }
            cells.push_back(cell);
        }
    }
}

void TileOpenDocuments(DWORD kind, HWND activeFrame, BOOL horizontal)
{
    std::vector<HWND> frames;
    EnterCriticalSection(&SharedLists().openLock);
    BOOL activeIsKind = FALSE;
    for (const auto& e : SharedLists().open)
        activeIsKind = activeIsKind || (e->kind == kind && e->frame == activeFrame);
    if (activeFrame && activeIsKind)
        frames.push_back(activeFrame);
    for (const auto& e : SharedLists().open) {
        if (e->kind == kind && e->frame != activeFrame)
            frames.push_back(e->frame);
    }
    LeaveCriticalSection(&SharedLists().openLock);
    if (frames.size() < 2) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    RECT area {};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    std::vector<RECT> cells;
    ComputeTileCells(static_cast<int>(frames.size()), area, horizontal, cells);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (IsIconic(frames[i]) || IsZoomed(frames[i]))
            ShowWindow(frames[i], SW_RESTORE);
        const RECT& c = cells[i];
        MoveWindow(frames[i], c.left, c.top, c.right - c.left, c.bottom - c.top, TRUE);
        SetForegroundWindow(frames[i]);
    }
    SetFocus(frames.front());
    SetForegroundWindow(frames.front());
}
