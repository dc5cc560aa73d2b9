// core/dialogs/options_dialog.h
//
// The options dialog ("Preferences"): a CBaseSheet of eleven pages that edit the option
// variables (core/options.h) and write them when the sheet is confirmed; Cancel changes
// nothing. Every frame's Preferences command opens it for the frame and its active document.
//
// Some pages reach services of the layers above the core (the image cache, the image-file
// resolutions and open dialog, the copy-name template check, the thumbnail-cache cleaning,
// the favourites, the movie control). Those layers install them when the library loads;
// a control whose service is missing is disabled.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/afx/wnd.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"

class CCorvaDoc;

struct OptionsDialogHooks {
    // The image cache: flushed after raw-development settings change; its enable setting.
    void (*flushImageCache)() = nullptr;
    BOOL (*isImageCacheEnabled)() = nullptr;
    void (*enableImageCache)(BOOL enable) = nullptr;
    // The load resolutions: which 0 PhotoCD (the index of the size), 1 WMF, 2 WPG (dots per
    // inch); the PhotoCD sizes' texts in index order.
    DWORD (*getResolution)(int which) = nullptr;
    void (*setResolution)(int which, DWORD value) = nullptr;
    void (*listPhotoCdSizes)(CStringArray* texts) = nullptr;
    // The white-balance gain of channel 0 red, 1 green, 2 blue for MRW preset 1 to 4.
    double (*mrwPresetGain)(int channel, int preset) = nullptr;
    // The open-image dialog on path (MAX_PATH characters): 1 chosen, 0 cancelled, -1 failed.
    int (*openImageDialog)(HWND owner, LPTSTR path) = nullptr;
    // The copy-name template check: 1 usable (examples holds sample names), 0 not.
    int (*validateNameTemplate)(LPCTSTR templ, CString& examples) = nullptr;
    // Cleans the thumbnail cache of the data folder.
    void (*cleanThumbnailCache)(HWND owner) = nullptr;
    // The favourites organiser over owner.
    void (*organizeFavorites)(HWND owner) = nullptr;
    // Makes the movie control as a hidden child of page and shows what plays movies; FALSE
    // when the control cannot be made.
    BOOL (*checkMoviePlayer)(HWND page) = nullptr;
    // The "Canon CRW" page of the raw support in options mode: made with its record for the
    // sheet; after OK, whether its settings differ from the global ones, which then take
    // them; freed.
    void* (*createCrwPage)(PROPSHEETPAGE* record) = nullptr;
    BOOL (*commitCrwPage)(void* page) = nullptr;
    void (*destroyCrwPage)(void* page) = nullptr;
};

// The hook's non-null members replace the installed ones; a null record removes all.
void InstallOptionsDialogHooks(const OptionsDialogHooks* hooks);
OptionsDialogHooks GetOptionsDialogHooks();

// Runs the options dialog over frame for its active document (or none); IDOK or IDCANCEL.
INT_PTR ShowOptionsDialog(CWnd* frame, CCorvaDoc* document);

// The default tool-tip template of the thumbnails.
inline constexpr const char* kDefaultToolTipTemplate
    = "<Name> (<Dimensions> <Color resolution>) <Size>\r\n<Format>\r\n<Comments>";
// The default copy-name template.
inline constexpr const char* kDefaultCopyNameTemplate = "Copy< (?)> of *";

// A value read from the settings that a page cannot show: the page shows def instead and
// says so on stderr, naming the value. Returns what to show.
DWORD CheckOptionRange(LPCTSTR name, DWORD value, DWORD minimum, DWORD maximum, DWORD def);

// The recent background textures ("LRUBkImage0" to "LRUBkImage9" of "General", the first
// the latest), shared by the full-screen page and the slideshow's texture boxes: filled into
// a texture box, skipping the ones it has.
void FillTextureHistory(HWND textures);
// The chosen texture becomes the latest, followed by the box's other entries in list order.
void SaveTextureHistory(HWND textures, const CString& chosen);
