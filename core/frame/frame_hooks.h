// core/frame/frame_hooks.h
//
// What the frames' shared commands reach in the layers above the core: the file types dialog,
// the favourites and the saved batch scenarios live there, and the core may not include them.
// Each layer installs its part when the library loads; a command whose part is missing stays
// disabled, and a popup whose part is missing keeps its fixed items.
#pragma once

#include "platform/afx/collections.h"
#include "platform/win32/kernel/kernel.h"

class CCorvaDoc;

struct FrameCommandHooks {
    // Runs the file types dialog modally; the dialog's result.
    INT_PTR (*editFileTypes)(HWND owner) = nullptr;
    // The favourites' display texts in their order (an empty text where an entry has none);
    // a failure code when they cannot be read.
    HRESULT (*listFavorites)(CStringArray* texts) = nullptr;
    // Resolves favourite index to the kind of window to open (1 image, 2 explorer, 4 album)
    // and its path, storing the entry back when resolving changed it. S_OK: open it; another
    // success code (also when the entry cannot be read): nothing to open and nothing to say;
    // a failure code: the favourite cannot be run.
    HRESULT (*resolveFavorite)(HWND owner, INT_PTR index, DWORD* kind, CString* path) = nullptr;
    // "&Add...": the favourites of the document's chosen albums, folders or files, as the
    // add dialog answers.
    void (*addFavorites)(HWND owner, CCorvaDoc* doc) = nullptr;
    // "&Organize...": the organiser, modally.
    void (*organizeFavorites)(HWND owner) = nullptr;
    // "More...": the favourite chosen in the favourites dialog, as resolveFavorite answers;
    // S_FALSE when none was chosen.
    HRESULT (*chooseFavorite)(HWND owner, DWORD* kind, CString* path) = nullptr;
    // The names of the saved batch scenarios that are not predefined ones, in store order.
    void (*listSavedScenarios)(CStringArray* names) = nullptr;
    // "Print &Setup...": the printer setup dialog, modally; the dialog's result.
    INT_PTR (*printSetup)(HWND owner) = nullptr;
};

// The hook's non-null members replace the installed ones; a null hooks record removes all.
void InstallFrameCommandHooks(const FrameCommandHooks* hooks);
FrameCommandHooks GetFrameCommandHooks();
