// slideshow/model/texture_brushes.h
//
// The background textures of a slideshow: a pattern brush of each texture picture, made at its
// first use and kept, and the fill of a background with it, tiled from the DC's origin, or
// with the background colour where no texture is chosen or its picture does not load. The
// show's slide painter and the setup dialog's preview both fill through this, so the preview
// shows the background the show will.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/gdi/gdi.h"

#include <map>
#include <string>

class CTextureBrushes {
public:
    // Reads the picture of a texture file; null when it does not load.
    using Loader = KitBitmapPtr (*)(LPCTSTR path);

    // Without a loader the imaging kit's own reader is used (the formats it knows).
    CTextureBrushes() = default;
    explicit CTextureBrushes(Loader load)
        : m_load(load)
    {
    }
    ~CTextureBrushes();
    CTextureBrushes(const CTextureBrushes&) = delete;
    CTextureBrushes& operator=(const CTextureBrushes&) = delete;

    // The brush of the texture in that file; null for an empty path or a file that does not
    // load (asked once).
    HBRUSH Find(const CString& path);
    // Fills rect of dc with the texture tiled from the DC's origin, or with colour.
    void Fill(HDC dc, const RECT& rect, const CString& texture, COLORREF colour);

private:
    Loader m_load = nullptr;
    std::map<std::string, HBRUSH> m_brushes; // texture file -> its brush (null: not loaded)
};
