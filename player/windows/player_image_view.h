// player/windows/player_image_view.h
//
// CPlayerImageView: the window ("KdxPlayerImageView") that shows a show's slides. The show
// player asks it for a slide (Show); it loads the picture after the call has returned (a
// message to itself): the one the player had the image loader decode ahead of time when it
// is in the loader's cache (a frame makes the view the loader's notify window, and the view
// files the preloads' results there), else decoded from the show's streams there and then.
// It tells the player the picture is ready (during which the player may start a transition,
// which the view plays into its window at once, step by step, from the old picture to the
// new), and then that it is shown. It paints the
// current picture fitted into its window on the show's background colour or texture, with
// the slide's caption when captions are on.
//
// A key press or a click during a transition ends it: the new picture is shown at once.
//
// A movie's slide has no picture: its clip plays in the media layer's player control, a
// child placed over the view where a picture of the clip's size would be, from a file (a
// clip stored in the package is written out to the user's runtime folder first, one file per
// view, deleted when the clip closes). The clip's end is told to the player, which moves on;
// any other slide, Clear and the view's end close it.
// Used on the frame's thread only.
#pragma once

#include "player/engine/caption_renderer.h"
#include "player/engine/player_zoom.h"
#include "player/engine/show_player.h"

#include "platform/atl/atl_window.h"

// A slide's picture read through the show's streams and decoded: the one way the player's
// views (windowed and headless) load a slide.
HRESULT LoadSlidePicture(IItemStreamSource* source, const EntityInfo& slide, EntityImageInfo* info,
    IPlayerImage** image);

// What the view tells its frame: a new picture is on screen (or none is).
struct IPlayerImageViewSite {
    virtual void OnPictureChanged(BOOL hasPicture) = 0;
    // A mouse message of the view (WM_MOUSEMOVE to WM_MOUSEWHEEL, WM_MOUSEHOVER and
    // WM_MOUSELEAVE): a tool bar shown on demand and the hidden cursor follow them.
    virtual void OnViewMouse(UINT message) = 0;

protected:
    ~IPlayerImageViewSite() = default;
};

class CPlayerImageView final : public CWindowImpl<CPlayerImageView>, public IPlayerImageView {
public:
    DECLARE_WND_CLASS_EX("KdxPlayerImageView", CS_DBLCLKS, 0)

    CPlayerImageView();
    ~CPlayerImageView() override;

    // The player whose slides are shown and whose tokens fill the captions; the site told of
    // new pictures (may be null).
    void Attach(CShowPlayer* player, IPlayerImageViewSite* site);

    // The picture shown (null: none) and the transition steps drawn so far (for tests).
    IPlayerImage* GetPicture() const { return m_picture.Get(); }
    int TransitionStepsDrawn() const { return m_stepsDrawn; }
    // The caption text of the slide shown ("" when captions are off or there is none).
    const CString& GetCaptionText() const { return m_caption; }
    // Draws the view as it looks for picture into dc over rect (the transitions' inputs use it).
    void DrawView(HDC dc, const RECT& rect, IPlayerImage* picture, LPCSTR caption);

    // IPlayerImageView
    void Show(IItemStreamSource* source, const EntityInfo& slide) override;
    void Clear() override;
    void ApplyDisplay(const ShowSettings& settings) override;
    void SetBackgroundImage(IPlayerImage* image) override;
    void StartTransition(const TransitionEntry& entry, ITransition* transition) override;
    SIZE GetViewSize() override;
    BOOL IsMoviePlaying() override { return m_moviePlaying; }

    // The player control of the movie slide shown, or null (for tests).
    HWND GetMovieControl() const { return m_movie; }

    BEGIN_MSG_MAP(CPlayerImageView)
    // The site hears of every mouse message; the message then goes on.
    if (m_site
        && ((uMsg >= WM_MOUSEMOVE && uMsg <= WM_MOUSEWHEEL) || uMsg == WM_MOUSEHOVER
            || uMsg == WM_MOUSELEAVE))
        m_site->OnViewMouse(uMsg);
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(kLoadMessage, OnLoad)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, OnForwardInput)
    MESSAGE_HANDLER(WM_CONTEXTMENU, OnForwardInput)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(MM_MIXM_CONTROL_CHANGE, OnMixerChange)
    MESSAGE_HANDLER(GetImageLoadNotifyMessage(), OnLoaderNotify)
    MESSAGE_HANDLER(kMovieStateMessage, OnMovieState)
    MESSAGE_HANDLER(kMovieSizeMessage, OnMovieSize)
    END_MSG_MAP()

private:
    static constexpr UINT kLoadMessage = WM_APP + 0x21;
    // The player control's news (posted): lParam its new play state; its size changed.
    static constexpr UINT kMovieStateMessage = WM_APP + 0x22;
    static constexpr UINT kMovieSizeMessage = WM_APP + 0x23;
    static constexpr UINT kMovieControlId = 0x4D56;

    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnLoad(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLoaderNotify(UINT, WPARAM, LPARAM, BOOL&);
    // Gives the loader back the picture taken from its cache, if the one shown is one.
    void ReleaseTaken();
    LRESULT OnForwardInput(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    // The speakers' switch changed: the player reads it again.
    LRESULT OnMixerChange(UINT, WPARAM, LPARAM, BOOL&)
    {
        if (m_player)
            m_player->OnMixerChange();
        return 0;
    }

    // A movie's slide: its clip opened and started in the player control; the clip's size.
    HRESULT StartMovie(const EntityInfo& slide, SIZE* size);
    // The file the clip is played from (written out of the package when it is stored there).
    HRESULT MovieFile(const EntityInfo& slide, CString& file);
    // Puts the control where a picture of the clip's size would be.
    void PlaceMovie();
    // Closes the clip and its control, and deletes a written-out file.
    void CloseMovie();
    LRESULT OnMovieState(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMovieSize(UINT, WPARAM, LPARAM, BOOL&)
    {
        PlaceMovie();
        return 0;
    }

    CString ExpandCaption() const;
    // TRUE when a key press or a click waits: a running transition gives way to it.
    static BOOL InputWaiting();

    CShowPlayer* m_player = nullptr;
    IPlayerImageViewSite* m_site = nullptr;
    IItemStreamSource* m_source = nullptr;
    EntityInfo m_pending; // the slide asked for, while its load message is on its way
    bool m_loadPosted = false;
    DWORD m_request = 0; // numbers the Show calls: a load that was overtaken is dropped
    EntityInfo m_slide; // the slide shown
    ComPtr<IPlayerImage> m_picture;
    bool m_taken = false; // m_picture came from the loader's cache and is locked there
    EntityFileInfo m_takenFile;
    ComPtr<IPlayerImage> m_previous; // the old side of a transition
    ComPtr<IPlayerImage> m_texture;
    ComPtr<CPlayerZoom> m_zoom;
    ComPtr<ICaptionRenderer> m_captions;
    ComPtr<ITokenRegistry> m_tokens;
    CString m_caption;
    COLORREF m_background = RGB(0, 0, 0);
    BOOL m_showCaptions = FALSE;
    BOOL m_showTexture = FALSE;
    int m_stepsDrawn = 0;
    HWND m_movie = nullptr; // the player control of the movie slide shown
    SIZE m_movieSize {}; // the clip's own size
    bool m_moviePlaying = false; // it has started and not yet ended
    CString m_movieFile; // the clip written out of the package, deleted with the control
};
