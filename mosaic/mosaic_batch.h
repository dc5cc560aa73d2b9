// mosaic/mosaic_batch.h
//
// The batch commands of the mosaic views (the predefined scenarios, the scenario editor and
// the saved scenarios of the "Batch Scenarios" popup) reach batch processing, which lives
// above this layer, through a hook it installs when the library loads. A command the hook
// does not take stays in the views' table of commands still to come.
#pragma once

#include "platform/win32/user/user.h"

class CMosaicBaseView;

struct MosaicBatchHooks {
    // TRUE when the batch layer runs the command.
    BOOL (*handles)(UINT id) = nullptr;
    // Runs the command over the view's items (modally: the wizard, the run, its result).
    void (*run)(CMosaicBaseView* view, UINT id) = nullptr;
};

// A hooks record with both members installs them; null removes them.
void SetMosaicBatchHooks(const MosaicBatchHooks* hooks);
// TRUE for a batch command while no batch layer has hooked in.
BOOL IsBatchCommandAwaitingItsLayer(UINT id);

// The command ids of the batch wizards.
inline constexpr UINT IDM_BATCH_CONVERT = 36441;
inline constexpr UINT IDM_BATCH_EXPORT_THUMBNAILS = 32995;
inline constexpr UINT IDM_BATCH_RENAME = 36528;
inline constexpr UINT IDM_BATCH_SCENARIO_EDITOR = 36448;
inline constexpr UINT IDM_BATCH_HTML = 36449;
inline constexpr UINT IDM_BATCH_CONTACT_SHEET = 36771;
inline constexpr UINT IDM_BATCH_STAMP = 36774;
inline constexpr UINT IDM_BATCH_SAVED_FIRST = 36776;
inline constexpr UINT IDM_BATCH_SAVED_LAST = 36876;
inline constexpr UINT IDM_BATCH_EDGE = 36877;
inline constexpr UINT IDM_BATCH_FRAME = 36879;
inline constexpr UINT IDM_BATCH_MULTIPAGE = 36885;
inline constexpr UINT IDM_BATCH_SLIDESHOW_CREATOR = 37111;
