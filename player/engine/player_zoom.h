// player/engine/player_zoom.h
//
// CPlayerZoom: the geometry behind the image view. For a picture of a given size shown in a
// window rectangle under a zoom mode (0 best fit, -1 fit to width, -2 fit to height, or a
// percentage) it maps rectangles between picture and window coordinates, gives the scroll
// extent and the effective zoom, and for painting the part of the picture an update
// rectangle shows and where it goes. The scale and offset of each mode are the ones the main
// library's slideshows use (CImageZoom), so both place a picture alike; this object adds the
// player's reference counting and its exact paint rectangles.
#pragma once

#include "show/image_zoom.h"

#include "platform/ole/ref_counted.h"

class CPlayerZoom final : public CRefCounted<Implements<IUnknown>> {
public:
    static HRESULT CreateInstance(CPlayerZoom** zoom);

    // U the update rectangle, A the picture's area in the window, P the scroll position:
    // the destination in the window, the source in picture pixels, and where the whole
    // picture lies. Always S_OK.
    HRESULT GetPaintRects(const RECT& update, const RECT& area, POINT scroll, RECT* dest,
        RECT* source, RECT* picture) const;
    // toView: picture to window coordinates in client; else back. Unchanged without a picture.
    void MapRect(BYTE toView, RECT* rect, const RECT& client) const;
    void SetImageSize(const SIZE* size);
    void GetImageSize(SIZE* size) const;
    void GetScrollSize(SIZE* size, const RECT& client) const;
    // Only the fit-to-width and fit-to-height modes scroll along one side: TRUE and the extent.
    BOOL GetFitScrollSize(SIZE* size, const RECT& client) const;
    int GetZoom() const { return m_zoom.GetZoom(); }
    int GetEffectiveZoom(const RECT& client) const;
    // Any negative value other than -1 and -2 is ignored.
    void SetZoom(int mode) { m_zoom.SetZoom(mode); }
    BOOL IsEmpty() const;

private:
    CPlayerZoom() = default;
    CImageZoom m_zoom;
};

HRESULT CreatePlayerZoom(CPlayerZoom** zoom);
