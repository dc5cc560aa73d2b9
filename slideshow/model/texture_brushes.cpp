// slideshow/model/texture_brushes.cpp
//
// Texture brushes of slideshow backgrounds; see texture_brushes.h.
#include "slideshow/model/texture_brushes.h"

#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_file.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/gdi/memory_bitmap.h"

namespace {

// Turns texture files into pattern brushes and fills backgrounds with them. Fill asks Find for a
// brush; Find answers from the map or loads the picture, paints it into a bitmap and makes the
// brush from that. The brushes belong to the object until its destructor deletes them, so callers
// must not delete what Find returns.
KitBitmapPtr KitLoad(LPCTSTR path)
{
    KitBitmapPtr picture = KitBitmapPtr::New();
    if (KitLoadBitmap(path, picture.Get(), 24, KIT_ORDER_BGR) == KIT_SUCCESS)
        return picture;
    return nullptr;
}

} // namespace

CTextureBrushes::~CTextureBrushes()
{
    for (auto& [path, brush] : m_brushes)
        if (brush)
            DeleteObject(brush);
}

HBRUSH CTextureBrushes::Find(const CString& path)
{
    if (path.IsEmpty())
        return nullptr;
    const std::string key(path.GetString());
    const auto known = m_brushes.find(key);
    if (known != m_brushes.end())
        return known->second;
    // Loaded once: a show fills the slides' backgrounds at every change, the preview at every
    // paint.
    const Loader load = m_load ? m_load : KitLoad;
    HBRUSH brush = nullptr;
    if (const KitBitmapPtr picture = load(path)) {
        // This bitmap may go at the end of the block, since a pattern brush does not need its
        // bitmap once created.
        glimmora::gdi::MemoryBitmap tile;
        const RECT all { 0, 0, picture->Width, picture->Height };
        if (tile.Create(picture->Width, picture->Height)
            && KitPaintDC(tile.Dc(), picture.Get(), nullptr, nullptr, &all, nullptr, SRCCOPY)
                == KIT_SUCCESS)
            brush = CreatePatternBrush(tile.Bitmap());
    }
    // A null brush is stored too, so a file that failed is not tried again while this object
    // lives.
    m_brushes.emplace(key, brush);
    return brush;
}

void CTextureBrushes::Fill(HDC dc, const RECT& rect, const CString& texture, COLORREF colour)
{
    if (HBRUSH brush = Find(texture)) {
        FillRect(dc, &rect, brush);
        return;
    }
    HBRUSH solid = CreateSolidBrush(colour);
    FillRect(dc, &rect, solid);
    DeleteObject(solid);
}
