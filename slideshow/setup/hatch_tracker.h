// slideshow/setup/hatch_tracker.h
//
// CHatchTracker: the rectangle tracker of the captions page. It keeps the rectangle inside
// an area of a given size while it is dragged (a rectangle pushed past an edge keeps its
// size and stops at the edge), tells its owner window every change with WM_CORVA_TRACKING,
// and draws in one colour, black on a light background and white on a dark one.
#pragma once

#include "platform/afx/rect_tracker.h"

class CHatchTracker : public CRectTracker {
public:
    CHatchTracker();
    ~CHatchTracker() override;
    CHatchTracker(const CHatchTracker&) = delete;
    CHatchTracker& operator=(const CHatchTracker&) = delete;

    void OnChangedRect(const RECT& rectOld) override;
    void Draw(HDC dc, BOOL dark) const;

    int m_areaWidth = 0;
    int m_areaHeight = 0;
    HWND m_owner = nullptr;
};
