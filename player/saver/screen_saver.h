// player/saver/screen_saver.h
//
// kdplayss: the slideshow player as a screen saver. A copy of the program with a show
// attached plays that show full screen until the user touches a key or the mouse; a copy
// without one shows an empty screen. The saver keeps four settings per show in
// "kdplayss.ini" (delay, captions, sound, transitions), in the section of the show's settings
// id, edited in its settings dialog.
//
// Command line (a switch may be written with '/' or '-', in either case; the window id of
// /p and /c may follow after ':' or as the next word):
//   /s              run the saver full screen; it ends on a key, a click or a mouse move
//   /c [window]     the settings dialog (also with no switch at all)
//   /p <window>     a preview inside the desktop's own window (an X window's id): the saver's
//                   window becomes its child and fills it; input does not end a preview,
//                   the desktop's window going does
//
// The host (CreateScreenSaverHost) is the show source of the saver's show player: it opens
// the program's own attached show and tells the player to keep its settings in the INI
// file. Used on the saver window's thread only.
#pragma once

#include "player/windows/player_image_view.h"
#include "player/windows/player_sound_side.h"

#include "player/engine/show_source.h"

#include "platform/win32/user/screen_saver_command_line.h"
#include "platform/win32/user/user.h"

#include <cstdio>
#include <string>
#include <vector>

// The settings id of the show attached to the running program (0: none).
ULONGLONG GetPackagedShowSettingsId();

HRESULT CreateScreenSaverHost(IShowSource** host);

// The settings dialog (2003) and its controls.
inline constexpr int kSaverSetupDialogId = 2003;
inline constexpr int IDC_SAVER_SOUND = 1000;
inline constexpr int IDC_SAVER_CAPTIONS = 1001;
inline constexpr int IDC_SAVER_TRANSITIONS = 1002;
inline constexpr int IDC_SAVER_DELAY = 1003;

BOOL RegisterDialogClasses(HINSTANCE instance);
// The dialog procedure; WM_INITDIALOG's lParam points at the settings id (ULONGLONG).
INT_PTR CALLBACK ScreenSaverConfigureDialog(
    HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the settings dialog for the show of settingsId; IDOK or IDCANCEL.
INT_PTR RunSaverSetup(HWND owner, ULONGLONG settingsId);

struct SaverInput {
    // TRUE when msg is input that ends the saver: a key, a button, or the mouse moved more
    // than a few pixels from where it was first seen.
    BOOL EndsSaver(const MSG& msg);

    BOOL seen = FALSE;
    POINT first {};
};

// The saver's window over the whole screen (or rect), with the player's image view inside
// it: its creation makes the host, the show player and the view and opens the show; its end
// undoes them in reverse.
class CScreenSaver final : public CWindowImpl<CScreenSaver>,
                           public IPlayerSite,
                           public IPlayerImageViewSite {
public:
    DECLARE_WND_CLASS_EX("KdxPlayerSaver", 0, COLOR_WINDOWTEXT + 1)

    CScreenSaver() = default;
    ~CScreenSaver() override;

    BOOL Start(const RECT* rect = nullptr);
    // The preview inside the foreign window preview; FALSE when that window is not there.
    BOOL StartPreview(unsigned long preview);
    // Handles one message of the thread; FALSE once the saver has ended.
    BOOL Dispatch(const MSG& msg);
    // The thread's loop until the saver ends.
    int Run();

    CShowPlayer* Player() const { return m_player.Get(); }
    CPlayerImageView& View() { return m_view; }

    // IPlayerSite
    void SetTitle(LPCSTR) override { }
    void CloseFrame() override;
    void Beep() override { }
    void ShowError(LPCSTR text) override;
    BOOL AskYesNo(LPCSTR) override { return FALSE; }
    void SetSlideTimer(DWORD milliseconds) override;
    void KillSlideTimer() override;
    void OnSlideShown(LONG) override { }
    BOOL IsShiftDown() override { return FALSE; }
    IPasswordPrompt* GetPasswordPrompt() override { return nullptr; }

    // IPlayerImageViewSite
    void OnPictureChanged(BOOL) override { }
    void OnViewMouse(UINT) override { }

    BEGIN_MSG_MAP(CScreenSaver)
    if (m_sound && uMsg >= WM_USER && m_sound->OnMessage(uMsg, wParam, lParam)) {
        lResult = 0;
        return TRUE;
    }
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

private:
    static constexpr UINT_PTR kSlideTimer = 1;

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    void OpenHostsShow();

    ComPtr<IShowSource> m_host;
    ComPtr<CShowPlayer> m_player;
    ComPtr<CPlayerSoundSide> m_sound;
    CPlayerImageView m_view;
    SaverInput m_input;
    BOOL m_ended = FALSE;
    BOOL m_preview = FALSE;
};

// The whole program; out and err take the messages a user reads.
int SaverMain(const std::vector<std::string>& words, FILE* out, FILE* err);
