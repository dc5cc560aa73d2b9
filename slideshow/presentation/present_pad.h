// slideshow/presentation/present_pad.h
//
// CPresentPad: the control strip of the presentation frame, a borderless dialog (template
// 675) along the bottom or the top edge of the screen. Its rebar (CPadReBar) holds three
// bands in a row: the information text about the picture on show, with the small icon of
// its file as the band's image, taking the row's spare width; the button that draws its
// file-information icons; and the show's tool bar, whose buttons are the frame's commands.
// A slideshow's pad stays on screen beside the slides; the full-screen view's pad (unless
// "PadAlways") lies over the pictures and the frame shows it only while the cursor is over
// its band. It may be translucent. present_frame.cpp decides when the pad is made, shown and
// hidden; this file makes and lays it out and answers its own messages.
#pragma once

#include "resources/corvan/dialog_table.h"

#include "platform/afx/dialog.h"
#include "platform/afx/tool_bar.h"
#include "platform/afx/wnd.h"

class CPresentFrame;
class CPresentPad;

// The full-screen view's file line ("320x240, 24 bpp, 100%") is the information text's second
// line, so it is read from the same control.
inline constexpr UINT IDC_PAD_FILE_INFO = IDC_PAD_INFO;
inline constexpr UINT IDC_PAD_REBAR = 59396;

// The pad's rebar: the keys pressed while it has the focus are the pad's.
class CPadReBar : public CWnd {
public:
    explicit CPadReBar(CPresentPad& pad)
        : m_pad(pad)
    {
    }
    BOOL CreateReBar(CWnd* parent);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CPresentPad& m_pad;
};

// The pad's other children that can hold the focus (the information text, the
// file-information button, the tool bar): their keys are the pad's too, so that the show's
// keys work wherever on the pad a click left the focus.
class CPadKeyRelay : public CWnd {
public:
    explicit CPadKeyRelay(CPresentPad& pad)
        : m_pad(pad)
    {
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CPresentPad& m_pad;
};

class CPadToolBar : public CToolBar {
public:
    explicit CPadToolBar(CPresentPad& pad)
        : m_pad(pad)
    {
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CPresentPad& m_pad;
};

class CPresentPad : public CDialog {
public:
    // position: 1 the bottom edge, anything else the top. transparency: 255 opaque, less lets
    // the slides under the pad show through.
    CPresentPad(CPresentFrame& frame, int position, BYTE transparency);
    // Makes the pad as a child of the frame; visible: on screen from the start (a permanent
    // pad). FALSE when the dialog cannot be made.
    BOOL CreatePad(BOOL visible);
    // The information text, band 0's icon and the file-information button, after every change
    // of the picture on show, its zoom, turn, bookmark or pause; the buttons' states too.
    void UpdateInfo();
    // The tool bar's buttons enabled and checked as the frame answers their commands.
    void UpdateButtons();
    BOOL IsOpaque() const { return m_transparency == 255; }
    // Whether a point of the screen lies on the pad.
    BOOL HitTest(POINT screen) const;
    // The keys of the pad and of its rebar: the frame's key table, Alt+Enter ends the show.
    BOOL OnPadKey(UINT message, WPARAM key, LPARAM flags);

protected:
    BOOL OnInitDialog() override;
    // A borderless strip: Enter and Esc do not end it as they would a dialog.
    void OnOK() override { }
    void OnCancel() override { }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }

private:
    // Moves the pad to its edge of the screen at the given height.
    void PlaceAtEdge(LONG height);
    // Draws the file-information icons again.
    void RedrawFileIcons();
    BOOL CreateToolBar();
    void InsertBands();

    CPresentFrame& m_frame;
    int m_position = 1; // 1: the bottom edge; else the top
    BYTE m_transparency = 255;
    RECT m_rect {}; // screen coordinates: the desktop's client area, then the pad's place
    CPadReBar m_reBar { *this };
    CPadToolBar m_toolBar { *this }; // the show's commands, sent on to the frame
    CPadKeyRelay m_infoKeys { *this }; // the information text
    CPadKeyRelay m_fileIconsKeys { *this }; // the file-information button
};
