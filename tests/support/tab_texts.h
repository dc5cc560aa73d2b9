// tests/support/tab_texts.h
//
// The texts of a tab control's tabs in their order, as a person reads them (a property sheet's
// page tabs, a dialog's tab strip). The tab control may belong to another thread of the process.
#pragma once

#include "platform/win32/comctl/comctl.h"

#include <string>
#include <vector>

namespace glimmora::test {

inline std::vector<std::string> TabTexts(HWND tabs)
{
    std::vector<std::string> texts;
    const int count = static_cast<int>(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[128] = {};
        TCITEM item {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(tabs, TCM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        texts.emplace_back(text);
    }
    return texts;
}

} // namespace glimmora::test
