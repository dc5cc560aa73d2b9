// imagewindow/zoom_frame.h
//
// The magnifier ("Zoom"): a top-level window that shows part of the screen enlarged 1 to 16
// times. Dragging with the left button moves a frame-shaped cursor over the screen and the
// window follows it live; the picture can be copied, refreshed, and the window kept on top.
// At most one exists per process. Its zoom, capture origin, on-top state and placement are
// kept in settings section "Zoom".
//
// The capture rectangle is the picture area divided by the zoom: with zoom 4 and an area of
// 200 x 160 the magnifier shows a 50 x 40 part of the screen.
#pragma once

#include "core/frame/base_frame.h"

constexpr int kZoomFactorMin = 1;
constexpr int kZoomFactorMax = 16;

class CZoomFrame : public CBaseFrame {
    DECLARE_DYNAMIC(CZoomFrame)
public:
    CZoomFrame();
    ~CZoomFrame() override;

    int GetZoom() const { return m_zoom; }
    void SetZoom(int zoom);
    POINT GetOrigin() const { return m_origin; }
    BOOL IsOnTop() const { return m_onTop; }
    BOOL IsTracking() const { return m_tracking; }
    // The screen rectangle the picture area shows at the zoom, from the capture origin.
    RECT CaptureRect() const;
    RECT PictureArea() const;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnUpdateOnTop(CCmdUI* pCmdUI);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void Capture(const RECT& screen);
    void Recapture();
    void Paint();
    void BeginTrack();
    void TrackTo(POINT screen);
    void EndTrack();
    void DrawFrameCursor(POINT at);
    void CopyPicture();
    void ApplyOnTop();
    void SaveSettings();
    void ShowContextMenu(POINT screen);

    int m_zoom = 4;
    POINT m_origin {};
    BOOL m_onTop = TRUE;
    HBITMAP m_picture = nullptr;
    BOOL m_tracking = FALSE;
    POINT m_trackPoint {};
    HWND m_rebar = nullptr; // the band at the bottom with the zoom slider
    HWND m_slider = nullptr;
    HACCEL m_accel = nullptr;
};

// Brings the magnifier forward, or makes it on the calling thread (shown minimised without
// activation when asked). Run > Zoom and the /zoom switch reach it through the application
// core, which gives it a thread of its own.
CZoomFrame* ShowZoomFrame(BOOL minimized);
void CloseZoomFrame();
// The open magnifier, or null.
CZoomFrame* GetZoomFrame();
