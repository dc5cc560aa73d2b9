// resources/corvan/image_file_dialogs.cpp
//
// The open image dialog's panel: the preview box (made square by the dialog), the Preview
// switch and the file's information.
#include "resources/corvan/image_file_dialogs.h"

#include <iterator>

namespace {

constexpr DWORD kLabel = WS_VISIBLE;
constexpr DWORD kValue = WS_VISIBLE | SS_LEFTNOWORDWRAP;

const DLGITEMTEMPLATE kOpenPanelItems[] = {
    { "Button", "", IDC_OPEN_PREVIEW_BOX, WS_VISIBLE | BS_OWNERDRAW | WS_DISABLED, 0, 7, 4, 80,
        80 },
    { "Button", "Pre&view", IDC_OPEN_PREVIEW, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 88,
        80, 10 },
    { "Static", "Image size:", 0xFFFF, kLabel, 0, 96, 6, 52, 8 },
    { "Static", "", IDC_OPEN_IMAGE_SIZE, kValue, 0, 150, 6, 138, 8 },
    { "Static", "Colors:", 0xFFFF, kLabel, 0, 96, 17, 52, 8 },
    { "Static", "", IDC_OPEN_COLORS, kValue, 0, 150, 17, 138, 8 },
    { "Static", "Format:", 0xFFFF, kLabel, 0, 96, 28, 52, 8 },
    { "Static", "", IDC_OPEN_FORMAT, kValue, 0, 150, 28, 138, 8 },
    { "Static", "Sub-format:", 0xFFFF, kLabel, 0, 96, 39, 52, 8 },
    { "Static", "", IDC_OPEN_SUBFORMAT, kValue, 0, 150, 39, 138, 8 },
    { "Static", "Size in memory:", 0xFFFF, kLabel, 0, 96, 50, 52, 8 },
    { "Static", "", IDC_OPEN_MEMORY, kValue, 0, 150, 50, 138, 8 },
    { "Static", "Total pages:", 0xFFFF, kLabel, 0, 96, 61, 52, 8 },
    { "Static", "", IDC_OPEN_PAGES, kValue, 0, 150, 61, 138, 8 },
    { "Static", "File size:", 0xFFFF, kLabel, 0, 96, 72, 52, 8 },
    { "Static", "", IDC_OPEN_FILE_SIZE, kValue, 0, 150, 72, 138, 8 },
};
const DLGTEMPLATE kOpenPanel
    = { WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT, 0, "", 8, "MS Sans Serif", 0, 0, 290, 102,
          kOpenPanelItems, static_cast<WORD>(std::size(kOpenPanelItems)) };

} // namespace

const DLGTEMPLATE* FindImageFileDialog(UINT id)
{
    return id == IDD_OPEN_IMAGE_PANEL ? &kOpenPanel : nullptr;
}
