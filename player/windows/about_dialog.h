// player/windows/about_dialog.h
//
// CAboutDlg: the player's About box: the playing show (its title, who made it and when, and
// the version of the album program that wrote it) or, with no show, what the player is for;
// the program's name and version, the date it was built, and where its makers are found.
#pragma once

#include "player/windows/painted_control.h"

#include "player/engine/show_settings.h"

#include "platform/win32/user/user.h"

inline constexpr int kAboutDialogId = 219;
inline constexpr int kAboutShowTextId = 1034;
inline constexpr int kAboutBuildLineId = 1045;
inline constexpr int kAboutWebSiteId = 1037;
inline constexpr int kAboutMailId = 1038;
inline constexpr int kAboutIconId = 1039;

// A link in a dialog: an existing static shown underlined in the link colour, with the hand
// cursor and a tip with its target over it; it takes the focus from the keyboard, and a click (or
// Space or Enter while it has the focus) asks the desktop to open its target.
class CHyperLink final : public CPaintedControl {
public:
    ~CHyperLink() override;

    BOOL Subclass(HWND control, LPCSTR target);
    const CString& GetTarget() const { return m_target; }
    // The link a window is, or null.
    static const CHyperLink* FromWindow(HWND control);
    // The tip that shows the target while the mouse is over the link.
    HWND GetToolTip() const { return m_tip; }

private:
    void Paint(HDC dc) override;
    BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Open();

    HFONT m_font = nullptr; // the dialog's font, underlined
    HWND m_tip = nullptr; // owned by the dialog, which destroys it
    CString m_target;
};

// The two lines that describe a show: its title, CR LF, its creation line.
CString FormatShowInfo(const ShowSettings& settings);
// The text of the show box for the open show (null: none).
CString AboutShowText(const ShowSettings* settings);

class CAboutDlg {
public:
    explicit CAboutDlg(const ShowSettings* settings)
        : m_settings(settings)
    {
    }
    ~CAboutDlg();
    CAboutDlg(const CAboutDlg&) = delete;
    CAboutDlg& operator=(const CAboutDlg&) = delete;
    // Runs the box modally over owner; IDOK or IDCANCEL.
    INT_PTR DoModal(HWND owner);

private:
    static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    const ShowSettings* m_settings; // not owned; may be null
    CHyperLink m_webSite;
    CHyperLink m_mail;
    HBITMAP m_icon = nullptr; // the program's icon, shown by the dialog while it runs
};
