// album/mosaic_find.cpp
//
// The mosaic document's two search commands, handed to the search layer's handler.
#include "album/mosaic_find.h"

#include "album/mosaic_document.h"
#include "core/frame/base_frame.h"

#include <atomic>

namespace {

std::atomic<MosaicFindHandler> g_findHandler { nullptr };

} // namespace

void SetMosaicFindHandler(MosaicFindHandler handler)
{
    g_findHandler = handler;
}

MosaicFindHandler GetMosaicFindHandler()
{
    return g_findHandler;
}

void CMosaicDoc::OnFindNew()
{
    if (const MosaicFindHandler find = GetMosaicFindHandler())
        find(*this, FALSE);
}

void CMosaicDoc::OnFindCurrent()
{
    if (const MosaicFindHandler find = GetMosaicFindHandler())
        find(*this, TRUE);
}

void CMosaicDoc::OnUpdateFind(CCmdUI* pCmdUI)
{
    // The search runs over the window's thumbnails: a window without them has nothing to find.
    auto* frame = dynamic_cast<CBaseFrame*>(GetFrame());
    pCmdUI->Enable(GetMosaicFindHandler() != nullptr && frame && frame->GetMosaicView());
}
