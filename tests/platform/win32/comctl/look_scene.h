// tests/platform/win32/comctl/look_scene.h
//
// A window as the product shows a folder's details: a report list (header, full-row
// selection, grid lines) over a progress bar and a status bar. The look test saves it as
// PNG and checks what a person would see first.
#pragma once

#include "tests/platform/win32/comctl/list_view_helpers.h"

namespace glimmora::test {

struct LookScene {
    HWND list = nullptr;
    HWND progress = nullptr;
    HWND status = nullptr;
};

inline LookScene BuildLookScene(ControlHost& host, int width, int height)
{
    LookScene s;
    s.status = host.Create(STATUSCLASSNAME, SBARS_SIZEGRIP, 0, 0, 0, 0, 3);
    RECT sr {};
    GetWindowRect(s.status, &sr);
    int statusH = sr.bottom - sr.top;
    int strip = 30; // the band the progress bar sits in
    s.list = host.Create(
        WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, width, height - statusH - strip, 1);
    s.progress = host.Create(PROGRESS_CLASS, 0, 8, height - statusH - strip + 7, 260, 16, 2);
    SendMessage(s.list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const struct {
        const char* title;
        int width;
        int fmt;
    } columns[] = {
        { "Name", 200, LVCFMT_LEFT },
        { "Size", 80, LVCFMT_RIGHT },
        { "Kind", 90, LVCFMT_LEFT },
        { "Taken", 140, LVCFMT_LEFT },
        { "Camera", 150, LVCFMT_LEFT },
    };
    for (int c = 0; c < 5; ++c)
        AddColumn(s.list, c, columns[c].title, columns[c].width, columns[c].fmt);
    const char* cameras[] = { "Pocket 12", "Reflex 400", "Phone" };
    const char* kinds[] = { "JPEG image", "RAW image", "PNG image" };
    for (int i = 0; i < 30; ++i) {
        char name[64], size[32], taken[32];
        snprintf(name, sizeof name, "Harbour walk %02d.jpg", i + 1);
        snprintf(size, sizeof size, "%d KB", 850 + (i * 377) % 4200);
        snprintf(
            taken, sizeof taken, "2026-07-%02d %02d:%02d", 3 + i % 20, 9 + i % 9, (i * 7) % 60);
        AddRow(s.list, i, { name, size, kinds[i % 3], taken, cameras[i % 3] });
    }
    SetFocus(s.list);
    SetState(s.list, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetState(s.list, 3, LVIS_SELECTED, LVIS_SELECTED);
    SendMessage(s.progress, PBM_SETPOS, 62, 0);
    int parts[] = { 180, 420, -1 };
    SendMessage(s.status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    SendMessage(s.status, SB_SETTEXT, 0, reinterpret_cast<LPARAM>("2 of 30 selected"));
    SendMessage(s.status, SB_SETTEXT, 1, reinterpret_cast<LPARAM>("Album: Harbour, July 2026"));
    SendMessage(s.status, SB_SETTEXT, 2, reinterpret_cast<LPARAM>("Reading thumbnails..."));
    return s;
}

} // namespace glimmora::test
