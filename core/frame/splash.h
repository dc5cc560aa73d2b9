// core/frame/splash.h
//
// The library's logo and About box. The logo is a borderless top-most picture centred over
// its owner (or the screen): at start-up it goes away by itself after three seconds, shown
// over the About box it stays; a click, a key or the loss of the mouse capture ends it
// either way. The About box names the product and its version, the build date and the
// maker's addresses; a click on its picture shows the logo over it.
#pragma once

#include "platform/afx/dialog.h"
#include "platform/afx/wnd.h"

class CSplashWnd : public CWnd {
public:
    explicit CSplashWnd(BOOL autoHide);
    ~CSplashWnd() override;

    // Draws the logo; FALSE when it cannot be made.
    BOOL MakeLogo();
    BOOL CreateLogoWindow(HWND parent);
    BOOL AutoHides() const { return m_autoHide; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    void Centre();
    void OnPaint();

    HBITMAP m_bitmap = nullptr;
    int m_width = 0;
    int m_height = 0;
    BYTE m_autoHide = TRUE;
    BOOL m_closing = FALSE;
};

// The logo at start-up: no owner, gone after three seconds.
void ShowSplashWindow();
// The logo over a window, until the user clicks or presses a key.
void ShowSplashOver(HWND parent);
// Ends the logo when one is shown.
void HideSplashWindow();
// The logo window now shown, or null.
CSplashWnd* GetSplashWindow();

// A picture of the logo at the size given, drawn with the product's name; the caller deletes
// it. Null when it cannot be made.
HBITMAP MakeLogoBitmap(int width, int height);

class CAboutBox : public CDialog {
public:
    explicit CAboutBox(CWnd* parent = nullptr);
    ~CAboutBox() override;
    BOOL OnInitDialog() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    HBITMAP m_picture = nullptr;
};

// Shows the About box modally; answers 1.
int ShowAboutBox(HWND parent);

// The maker's addresses in the About box.
inline constexpr const char* kMakerWebSite = "https://www.glimmora.example";
inline constexpr const char* kMakerEmail = "support@glimmora.example";
