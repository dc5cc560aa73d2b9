// player/windows/option_pages.h
//
// The "Slideshow Setup" sheet and its six pages (Show, Transitions, Captions, Audio,
// Toolbar, Misc) over a working copy of the show's settings, and the colour picker button two
// of them use. Each page loads its fields of the working copy when it is first shown and
// writes them back when the sheet is applied; a page that finds a value out of range keeps
// the sheet open on itself and writes nothing. The sheet copies the working copy back only on
// OK, so Cancel (or the close box) leaves the settings as they were.
//
// With no show open only Toolbar and Misc are offered, each with a line saying that more
// pages come with a show. Used on the frame's thread only.
#pragma once

#include "player/windows/painted_control.h"

#include "player/engine/show_settings.h"
#include "player/engine/transition_manager.h"

#include "platform/win32/comctl/comctl.h"

#include <vector>

// Dialog ids of the pages, in the sheet's order.
inline constexpr int kShowPageId = 106;
inline constexpr int kTransitionsPageId = 223;
inline constexpr int kCaptionsPageId = 211;
inline constexpr int kAudioPageId = 212;
inline constexpr int kToolbarPageId = 222;
inline constexpr int kMiscPageId = 233;

// Control ids the pages share with their tests.
enum : int {
    IDC_OPT_DELAY = 1005,
    IDC_OPT_DELAY_SPIN = 1006,
    IDC_OPT_MANUAL = 1007,
    IDC_OPT_DELAY_LABEL = 1012,
    IDC_OPT_SEC = 1013,
    IDC_OPT_TEXTURE = 1016,
    IDC_OPT_MARGINS = 1017,
    IDC_OPT_ONEND_EXIT = 1040, // .. 1043: exit, repeat, keep first, keep last
    IDC_OPT_BKCOLOR = 1059,
    IDC_OPT_RANDOM = 1070, // Show: random order; Audio: random music; Transitions: random order
    IDC_OPT_HIDECURSOR = 1089,
    IDC_OPT_BORDER = 1097,
    IDC_OPT_MARGINS_SPIN = 1101,

    IDC_OPT_TRANSITIONS = 1065,
    IDC_OPT_ORDER_DEFAULT = 1069, // .. 1071: default, random, only this transition
    IDC_OPT_TRANSITION = 1068,
    IDC_OPT_DIR_FORWARD = 1078, // .. 1080: forward, backward, random
    IDC_OPT_USEALL = 1076,
    IDC_OPT_SPEED = 1090,

    IDC_OPT_CAP_NONE = 1018, // .. 1020: none, top, bottom
    IDC_OPT_CAP_OVER = 1112,
    IDC_OPT_CAP_TEXTLABEL = 1105,
    IDC_OPT_CAP_TEXTCOLOR = 1106,
    IDC_OPT_CAP_BACK = 1104,
    IDC_OPT_CAP_BACKCOLOR = 1107,
    IDC_OPT_CAP_TRANSPARENT = 1111,
    IDC_OPT_CAP_FONT = 1103,
    IDC_OPT_CAP_SAMPLE = 1102,

    IDC_OPT_MUSIC = 1000,
    IDC_OPT_LOOP = 1086,
    IDC_OPT_ANNOTATIONS = 1004,

    IDC_OPT_TB_AUTO = 1044, // .. 1046: auto, top, bottom
    IDC_OPT_TB_TRANSPARENT = 1047,
    IDC_OPT_HINT = 1060,

    IDC_OPT_ASPECT_STANDARD = 1114, // .. 1116: 4:3, 16:9, custom
    IDC_OPT_WIDTH_LABEL = 1120,
    IDC_OPT_WIDTH = 1109,
    IDC_OPT_HEIGHT_LABEL = 1121,
    IDC_OPT_HEIGHT = 1117,
};

// A push button that shows a colour and lets the user pick another (the colour chooser, its
// 16 custom colours shared by the whole process). After a pick its parent gets WM_COMMAND
// with MAKEWPARAM(id, 1).
class CColorButton final : public CPaintedControl {
public:
    BOOL Subclass(HWND button) { return SubclassControl(button); }
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color);
    // The colour chooser over the current colour; TRUE (and the parent told) on OK.
    BOOL PickColor();

private:
    void Paint(HDC dc) override;
    BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    COLORREF m_color = 0;
};

class COptionPage {
public:
    COptionPage(int dialogId, ShowSettings* settings)
        : m_settings(settings)
        , m_dialogId(dialogId)
    {
    }
    virtual ~COptionPage() = default;
    COptionPage(const COptionPage&) = delete;
    COptionPage& operator=(const COptionPage&) = delete;

    int DialogId() const { return m_dialogId; }
    HWND GetHwnd() const { return m_hWnd; }
    // The sheet's record of this page.
    void FillSheetPage(PROPSHEETPAGE& page);

protected:
    virtual void OnInitPage() = 0;
    // FALSE keeps the sheet open on this page; nothing is then written.
    virtual BOOL OnApplyPage() = 0;
    virtual void OnCommand(UINT, UINT) { }
    virtual INT_PTR OnControlColor(HDC, HWND) { return 0; }

    // An unsigned number of edit id within [low, high]; else a beep (type), the focus in the
    // edit when focus is set, and FALSE.
    BOOL ReadNumber(int id, UINT low, UINT high, UINT& value, UINT beep, BOOL focus);
    BOOL IsChecked(int id) const;
    void Check(int id, BOOL on);
    void Enable(int id, BOOL on);
    // The index (0-based) of the checked one of count radio buttons from first; 0 for none.
    int CheckedRadio(int first, int count) const;

    HWND m_hWnd = nullptr;
    ShowSettings* m_settings; // the sheet's working copy; not owned

private:
    static INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    int m_dialogId;
};

class CShowPage final : public COptionPage {
public:
    explicit CShowPage(ShowSettings* settings)
        : COptionPage(kShowPageId, settings)
    {
    }
    ~CShowPage() override
    {
        if (m_borderImages)
            ImageList_Destroy(m_borderImages);
    }

private:
    void OnInitPage() override;
    BOOL OnApplyPage() override;
    void OnCommand(UINT id, UINT code) override;
    void UpdateDelayState();

    CColorButton m_background;
    HIMAGELIST m_borderImages = nullptr; // the border list's pictures, shown by the list
};

class CTransitionsPage final : public COptionPage {
public:
    explicit CTransitionsPage(ShowSettings* settings)
        : COptionPage(kTransitionsPageId, settings)
    {
    }

private:
    void OnInitPage() override;
    BOOL OnApplyPage() override;
    void OnCommand(UINT id, UINT code) override;
    void FillTransitions();
    void UpdateEnabling();

    std::vector<TransitionInfo> m_catalog; // the combo box's entries, in its order
};

class CCaptionsPage final : public COptionPage {
public:
    explicit CCaptionsPage(ShowSettings* settings)
        : COptionPage(kCaptionsPageId, settings)
    {
    }
    ~CCaptionsPage() override;

private:
    void OnInitPage() override;
    BOOL OnApplyPage() override;
    void OnCommand(UINT id, UINT code) override;
    INT_PTR OnControlColor(HDC dc, HWND control) override;
    void WriteValues();
    void MakePreviewFont();
    void UpdateEnabling();
    void UpdateBackground();
    void Refresh();

    CColorButton m_text;
    CColorButton m_back;
    HFONT m_previewFont = nullptr;
};

class CAudioPage final : public COptionPage {
public:
    explicit CAudioPage(ShowSettings* settings)
        : COptionPage(kAudioPageId, settings)
    {
    }

private:
    void OnInitPage() override;
    BOOL OnApplyPage() override;
    void OnCommand(UINT id, UINT code) override;
    void UpdateEnabling();
};

// The two pages offered without a show carry a hint that more pages come with one.
class CHintPage : public COptionPage {
public:
    using COptionPage::COptionPage;
    void SetHint(BOOL hint) { m_hint = hint; }

protected:
    void ShowHint();

private:
    BOOL m_hint = TRUE;
};

class CToolbarPage final : public CHintPage {
public:
    explicit CToolbarPage(ShowSettings* settings)
        : CHintPage(kToolbarPageId, settings)
    {
    }

private:
    void OnInitPage() override;
    BOOL OnApplyPage() override;
    void OnCommand(UINT id, UINT code) override;
    void UpdateEnabling();
};

class CMiscPage final : public CHintPage {
public:
    explicit CMiscPage(ShowSettings* settings)
        : CHintPage(kMiscPageId, settings)
    {
    }

private:
    void OnInitPage() override;
    BOOL OnApplyPage() override;
    void OnCommand(UINT id, UINT code) override;
    void UpdateEnabling();
};

// The player's image strip: 16 x 16 images side by side on magenta (RGB(255, 0, 255), which
// stands for transparent): the Bump, Etched, Raised and Sunken border previews, then a show's
// icon (kShowImage). The caller deletes it.
inline constexpr int kShowImage = 4;
HBITMAP CreatePlayerImageStrip();
// The show's icon alone, 16 x 16 pixels times scale, on background (the program's icon).
HBITMAP CreateShowIconBitmap(int scale, COLORREF background);

// The template of a page by its dialog id (null for another id).
const DLGTEMPLATE* FindOptionPageTemplate(int dialogId);

// Runs the sheet modally over owner on a working copy of settings. lastPage (0..5 with a
// show, else 0) is where it opens and, after OK, the page last shown. IDOK: settings holds
// the edited values; IDCANCEL: it is untouched.
INT_PTR ShowSetupSheet(HWND owner, ShowSettings& settings, BOOL showOpen, int& lastPage);
