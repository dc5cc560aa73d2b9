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

constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

const DLGITEMTEMPLATE kSavePanelItems[] = {
    { "Static", "Sub-format:", 0xFFFF, kLabel, 0, 7, 6, 60, 8 },
    { "ComboBox", "", IDC_SAVE_SUBFORMAT, kList, 0, 70, 4, 210, 100 },
    { "Static", "Color depth:", 0xFFFF, kLabel, 0, 7, 22, 60, 8 },
    { "ComboBox", "", IDC_SAVE_DEPTH, kList, 0, 70, 20, 210, 100 },
    { "Static", "Palette:", 0xFFFF, kLabel, 0, 7, 38, 60, 8 },
    { "ComboBox", "", IDC_SAVE_PALETTE, kList, 0, 70, 36, 210, 100 },
    { "Static", "Dithering:", 0xFFFF, kLabel, 0, 7, 54, 60, 8 },
    { "ComboBox", "", IDC_SAVE_DITHERING, kList, 0, 70, 52, 210, 100 },
    { "Static", "Quality:", 0xFFFF, kLabel, 0, 7, 71, 60, 8 },
    { "msctls_trackbar32", "", IDC_SAVE_QUALITY, WS_VISIBLE | WS_TABSTOP, 0, 70, 68, 150, 14 },
    { "Edit", "", IDC_SAVE_QUALITY_EDIT, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, 224,
        69, 40, 12 },
    { "msctls_updown32", "", IDC_SAVE_QUALITY_SPIN,
        WS_VISIBLE | 0x0002 /* buddy int */ | 0x0004 /* right */ | 0x0010 /* auto buddy */
            | 0x0020 /* arrow keys */,
        0, 264, 69, 10, 12 },
    { "Button", "Keep original modif. date", IDC_SAVE_KEEP_DATE,
        WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 88, 150, 10 },
    { "Button", "&Reset all options", IDC_SAVE_RESET, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
        200, 86, 80, 14 },
};
const DLGTEMPLATE kSavePanel
    = { WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT, 0, "", 8, "MS Sans Serif", 0, 0, 290, 104,
          kSavePanelItems, static_cast<WORD>(std::size(kSavePanelItems)) };

} // namespace

const DLGTEMPLATE* FindImageFileDialog(UINT id)
{
    switch (id) {
    case IDD_OPEN_IMAGE_PANEL:
        return &kOpenPanel;
    case IDD_SAVE_IMAGE_PANEL:
        return &kSavePanel;
    default:
        return nullptr;
    }
}
