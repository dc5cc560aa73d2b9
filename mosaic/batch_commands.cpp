// mosaic/batch_commands.cpp
//
// The batch commands of the mosaic views: routed to the batch layer's hook, enabled while the
// view shows an item (the scenario editor always).
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_batch.h"

#include <mutex>

namespace {

std::mutex g_hooksLock;
MosaicBatchHooks g_hooks {};

MosaicBatchHooks Hooks()
{
    std::lock_guard<std::mutex> guard(g_hooksLock);
    return g_hooks;
}

} // namespace

BOOL IsBatchCommandAwaitingItsLayer(UINT id)
{
    // The batch layer's own commands, for as long as no batch layer has hooked in (programs
    // built without it): they wait like the commands still to come.
    const bool ours = id == IDM_BATCH_CONVERT || id == IDM_BATCH_RENAME
        || id == IDM_BATCH_SCENARIO_EDITOR || id == IDM_BATCH_STAMP || id == IDM_BATCH_EDGE
        || id == IDM_BATCH_FRAME || id == IDM_BATCH_SLIDESHOW_CREATOR || id == IDM_BATCH_HTML
        || id == IDM_BATCH_CONTACT_SHEET || id == IDM_BATCH_MULTIPAGE
        || id == IDM_BATCH_EXPORT_THUMBNAILS
        || (id >= IDM_BATCH_SAVED_FIRST && id <= IDM_BATCH_SAVED_LAST);
    return ours && !Hooks().handles;
}

void SetMosaicBatchHooks(const MosaicBatchHooks* hooks)
{
    std::lock_guard<std::mutex> guard(g_hooksLock);
    g_hooks = hooks && hooks->handles && hooks->run ? *hooks : MosaicBatchHooks {};
}

BOOL CMosaicBaseView::RouteBatchCommand(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI)
        return FALSE;
    const MosaicBatchHooks hooks = Hooks();
    if (!hooks.handles || !hooks.handles(nID))
        return FALSE;
    if (pHandlerInfo)
        return TRUE;
    const BOOL enabled = nID == IDM_BATCH_SCENARIO_EDITOR || GetItemCount() > 0;
    if (nCode == CN_UPDATE_COMMAND_UI) {
        if (pExtra)
            static_cast<CCmdUI*>(pExtra)->Enable(enabled);
        return TRUE;
    }
    if (enabled)
        hooks.run(this, nID);
    return TRUE;
}
