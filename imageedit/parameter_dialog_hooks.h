// imageedit/parameter_dialog_hooks.h
//
// The image functions' dialogs as the functions reach them. The functions and their table
// sit below the windows, so that the batch processor, printing and the slideshows can run a
// function without the image window; the parameter dialogs and the host dialog with its
// preview are windows and stay in the image window's folder, which installs these hooks when
// the library is loaded (InstallImageFunctionDialogs, imagewindow/parameter_dialog.h). Without
// them a function has no dialog: CreateParameterDialog gives null, ShowSettingsDialog
// IDCANCEL and the exchanges with a dialog 0.
#pragma once

#include "imageedit/image_function.h"

struct ImageFunctionDialogHooks {
    // The function's parameter dialog as a child of parent, filled from its parameters.
    HWND (*createParameterDialog)(IImageFunction* function, HWND parent);
    // The modal host dialog over the parameter dialog (IImageFunction::ShowSettingsDialog);
    // *lastKitResult and *lastResult receive the last results of its computation.
    INT_PTR (*showSettingsDialog)
    (IImageFunction* function, HWND owner, ISelectionRegion* region, BOOL showPreview,
        KitBitmap* source, KitBitmap** result, CBatchItem* item, CParamBag* bag, int* lastKitResult,
        HRESULT* lastResult);
    // The values of the set into the parameter dialog's controls, and the controls' values
    // into the set: FALSE when dialog is not a parameter dialog.
    BOOL (*valuesToControls)(HWND dialog, IPropertySet* values);
    BOOL (*controlsToValues)(HWND dialog, IPropertySet* values);
};

// Installs the hooks (copied); null removes them.
void SetImageFunctionDialogHooks(const ImageFunctionDialogHooks* hooks);
