// mosaic/mosaic_commands.h
//
// Command ids of the mosaic views' command map that the views answer themselves: sorting,
// bookmarks, the filtered panes, rescanning and export, and the picture-stepping commands the wheel
// posts.
#pragma once

#include "core/frame/base_frame.h"
#include "core/view_hints.h"
#include "platform/afx/collections.h"
#include "platform/win32/kernel/kernel.h"

#include <vector>

constexpr UINT ID_SORT_CUSTOM = 32776;
constexpr UINT ID_SORT_NAME = 32777;
constexpr UINT ID_SORT_SIZE = 32778;
constexpr UINT ID_SORT_DATE = 32779;
constexpr UINT ID_SORT_ASCENDING = 32780;
constexpr UINT ID_SORT_TYPE = 32813;
constexpr UINT ID_SORT_MODE_CYCLE = 33432;
constexpr UINT ID_SAVE_ORDER = 33445;
constexpr UINT ID_SHOW_SELECTED_ONLY = 32836;
constexpr UINT ID_BOOKMARK_TOGGLE = 32837;
constexpr UINT ID_BOOKMARK_CLEAR_ALL = 32838;
constexpr UINT ID_BOOKMARK_NEXT = 32839;
constexpr UINT ID_BOOKMARK_PREVIOUS = 32840;
constexpr UINT ID_SHOW_FOUND_ONLY = 32905;
constexpr UINT ID_RESCAN = 36217;
constexpr UINT ID_EXPORT = 36646;
constexpr UINT ID_PRINT_IMAGE = 33436;
constexpr UINT ID_PRINT_PHOTOS = 37112;
constexpr UINT ID_PRINT_THUMBNAILS = 33437;
constexpr UINT ID_NEXT_IMAGE = 32981;
constexpr UINT ID_PREVIOUS_IMAGE = 32982;

// The rest of the views' command map (edit, open, shell, selection and tool commands).
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;
constexpr UINT ID_INVERT_SELECTION = 32782;
constexpr UINT ID_EDIT_DELETE = 32783;
constexpr UINT ID_RENAME = 32784;
constexpr UINT ID_RENAME_BUTTON = 32832;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_EDIT_IMAGE = 36637;
constexpr UINT ID_FORM = 36208;
// ID_SHELL_OPEN and the user's shell commands' range are the frame's (core/frame/base_frame.h).
constexpr UINT ID_SHELL_EXPLORE = 36767;
constexpr UINT ID_SHELL_CUSTOMIZE = 36562;
constexpr UINT ID_CURRENT_ITEM = 36222;
constexpr UINT ID_REFRESH_THUMBNAIL = 36221;
constexpr UINT ID_SELECT_BOOKMARKED = 36529;
constexpr UINT ID_SELECT_BROKEN_LINKS = 36760;
constexpr UINT ID_FIND_BROKEN_LINK = 36751;
constexpr UINT ID_CUSTOMIZE_PANE = 32826;
constexpr UINT ID_FIELDS = 32969;
constexpr UINT ID_STYLE_FIRST = 33448; // thumbnails vertical, horizontal, data list, file list
constexpr UINT ID_STYLE_LAST = 33451;
constexpr UINT ID_ROTATE_RIGHT = 36769;
constexpr UINT ID_ROTATE_LEFT = 36772;
constexpr UINT ID_ROTATE_180 = 36775;

// The grid's own commands of the file, edit and view menus and of its context menus.
constexpr UINT ID_MAIN_ITEM = 33434;
constexpr UINT ID_OPEN_SOURCE_FOLDER = 36414;
constexpr UINT ID_OPEN_ITEM_ALBUM = 36415;
constexpr UINT ID_PLAY_SOUND = 36420;
constexpr UINT ID_SEND = 36421;
constexpr UINT ID_ATTACH_SOUND = 37163;
constexpr UINT ID_VIEW_STYLE_CYCLE = 33447;
constexpr UINT ID_SLIDESHOW = 32810;
constexpr UINT ID_FULL_SCREEN = 32949;
constexpr UINT ID_SLIDESHOW_SETUP = 36530;
constexpr UINT ID_LINK_TO_FIRST = 36000; // the albums of "&Link To"
constexpr UINT ID_LINK_TO_LAST = 36099;
constexpr UINT ID_LINK_TO_PARKING = 37117;
constexpr UINT ID_CLEAR_PARKING = 37118;
constexpr UINT ID_COPY_TO_FIRST = 36300; // the recent folders of "Copy T&o"
constexpr UINT ID_COPY_TO_LAST = 36399;
constexpr UINT ID_COPY_TO_BROWSE = 36400;
constexpr UINT ID_MOVE_TO_FIRST = 33300; // the recent folders of "&Move To"
constexpr UINT ID_MOVE_TO_LAST = 33399;
constexpr UINT ID_MOVE_TO_BROWSE = 33401;

// The presentations of a grid's items belong to the slideshow layer above; it installs these
// at start. Without them Slideshow, Full Screen and Slideshow Setup are disabled.
class CMosaicDoc;
struct PresentationRequest {
    HWND frame = nullptr;
    BOOL album = FALSE; // the items come from an album
    CPtrArray* items = nullptr; // copies of the items carrying their full paths; the show's
    int start = 0; // the index of the item shown first
    std::vector<int> selected; // full screen: the selected rows
    DWORD page = 0; // full screen: the page on show of a multi-page file
    DWORD param = 0; // full screen: the caller's parameter
    CMosaicDoc* document = nullptr;
};
struct MosaicPresentationHooks {
    // Each takes the items whatever it answers; FALSE when nothing was shown.
    BOOL (*startShow)(PresentationRequest& request);
    BOOL (*startFullScreen)(PresentationRequest& request);
    // The document's slideshow settings edited; TRUE when the show is to start.
    BOOL (*editSlideshowSettings)(CMosaicDoc* document, HWND owner);
    // The same settings edited for the album screen saver, which starts no show from them.
    BOOL (*editScreenSaverSettings)(CMosaicDoc* document, HWND owner);
};
// The hooks are copied; null removes them.
void SetMosaicPresentationHooks(const MosaicPresentationHooks* hooks);
// What kHintFullScreenReturn carries back from the full-screen view: the row shown last (it
// becomes the selection and the focus) and the request's parameter.
struct FullScreenReturn {
    int index;
    DWORD value;
};
MosaicPresentationHooks GetMosaicPresentationHooks();

// A command of the menus whose work is done by a layer this program was built without (the
// batch layer, in the small programs and tests that leave it out): present, and disabled by
// its update handler.
BOOL IsPendingCommand(UINT id);
