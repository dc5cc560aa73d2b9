// player/windows/player_image_view.cpp
//
// The player's image view (see player_image_view.h).
#include "player/windows/player_image_view.h"

#include "player/engine/image_decoders.h"
#include "player/engine/item_path.h"
#include "player/engine/sound_playlist.h"

#include "platform/media/media.h"

#include <unistd.h>

HRESULT LoadSlidePicture(
    IItemStreamSource* source, const EntityInfo& slide, EntityImageInfo* info, IPlayerImage** image)
{
    ComPtr<IPageStream> stream;
    const HRESULT hr
        = source ? source->OpenItemStream(slide.file.path, stream.GetAddressOf()) : E_FAIL;
    if (FAILED(hr))
        return hr;
    return DecodeImage(stream.Get(), FALSE, info, nullptr, nullptr, image);
}

CPlayerImageView::CPlayerImageView()
{
    CPlayerZoom::CreateInstance(m_zoom.GetAddressOf());
    CreateCaptionRenderer(m_captions.GetAddressOf());
    CreateTokenRegistry(m_tokens.GetAddressOf());
}

CPlayerImageView::~CPlayerImageView()
{
    Attach(nullptr, nullptr);
    ReleaseTaken();
    CloseMovie();
}

void CPlayerImageView::ReleaseTaken()
{
    if (m_taken)
        GetImageLoader()->UnlockImage(m_takenFile);
    m_taken = false;
}

LRESULT CPlayerImageView::OnLoaderNotify(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // A preload has news: its picture goes into the loader's cache, where the slide's own
    // load finds it.
    const DWORD id = static_cast<DWORD>(wParam);
    LoadNotification notification;
    while (GetImageLoader()->GetNotification(id, m_hWnd, &notification))
        if (notification.status != E_PENDING)
            GetImageLoader()->ReleaseRequest(id, m_hWnd, notification.image.Get());
    return 0;
}

void CPlayerImageView::Attach(CShowPlayer* player, IPlayerImageViewSite* site)
{
    if (m_tokens && m_player)
        m_tokens->RemoveProvider(m_player);
    m_player = player;
    m_site = site;
    if (m_tokens && m_player)
        m_tokens->AddProvider(m_player);
}

void CPlayerImageView::Show(IItemStreamSource* source, const EntityInfo& slide)
{
    m_source = source;
    m_pending = slide;
    ++m_request;
    // The picture is loaded once the player's call has returned: the player expects its
    // reports after Show, never inside it.
    if (!m_loadPosted && m_hWnd) {
        m_loadPosted = true;
        PostMessage(kLoadMessage, m_request, 0);
    }
}

void CPlayerImageView::Clear()
{
    CloseMovie();
    m_pending.Clear();
    m_source = nullptr;
    ++m_request;
    m_slide.Clear();
    m_picture.Reset();
    m_previous.Reset();
    ReleaseTaken();
    m_caption.Empty();
    if (m_zoom)
        m_zoom->SetImageSize(nullptr);
    if (m_hWnd)
        Invalidate();
    if (m_site)
        m_site->OnPictureChanged(FALSE);
}

void CPlayerImageView::ApplyDisplay(const ShowSettings& settings)
{
    m_background = settings.options.bkcolor & 0x00FFFFFFu;
    m_showCaptions = (settings.options.show & kShowCaptions) != 0;
    m_showTexture = (settings.options.show & kShowTexture) != 0;
    if (m_captions)
        m_captions->SetStyle(&settings.options.captions);
    m_caption = m_showCaptions ? ExpandCaption() : CString();
    if (m_hWnd)
        Invalidate();
}

void CPlayerImageView::SetBackgroundImage(IPlayerImage* image)
{
    m_texture = ComPtr<IPlayerImage>(image);
    if (m_hWnd)
        Invalidate();
}

SIZE CPlayerImageView::GetViewSize()
{
    RECT client {};
    if (m_hWnd)
        GetClientRect(&client);
    return SIZE { client.right - client.left, client.bottom - client.top };
}

CString CPlayerImageView::ExpandCaption() const
{
    CString text;
    if (m_slide.recordId != 0 && !m_slide.data.caption.IsEmpty())
        ExpandTemplate(m_tokens.Get(), m_slide.data.caption, text);
    return text;
}

LRESULT CPlayerImageView::OnLoad(UINT, WPARAM, LPARAM, BOOL&)
{
    m_loadPosted = false;
    if (m_pending.recordId == 0 && m_pending.file.path.IsEmpty())
        return 0; // cleared before it arrived
    const EntityInfo slide = m_pending;
    const DWORD request = m_request;
    m_pending.Clear();
    CloseMovie();
    if (IsMovieItemPath(slide.file.path)) {
        // Nothing of the picture before stays behind the clip, and no transition runs (it
        // has no picture to go to).
        SIZE size {};
        const HRESULT hr = StartMovie(slide, &size);
        m_slide = slide;
        m_previous.Reset();
        m_picture.Reset();
        ReleaseTaken();
        if (SUCCEEDED(hr)) {
            m_slide.image.width = static_cast<DWORD>(size.cx);
            m_slide.image.height = static_cast<DWORD>(size.cy);
            if (m_zoom)
                m_zoom->SetImageSize(&size);
        }
        m_caption = m_showCaptions ? ExpandCaption() : CString();
        m_stepsDrawn = 0;
        if (m_player)
            m_player->OnImageReady(hr);
        Invalidate();
        // The status line names the slide while its clip plays, as it names a picture.
        if (m_site)
            m_site->OnPictureChanged(SUCCEEDED(hr));
        if (m_player)
            m_player->OnImageShown(hr);
        return 0;
    }
    ComPtr<IPlayerImage> image;
    EntityImageInfo info;
    // The player asked for the slide's picture ahead of time: decoded on the loader's worker
    // while the slide before it was shown, it is usually waiting in the loader's cache.
    const bool taken = GetImageLoader()->TakeCachedImage(slide.file, image.GetAddressOf()) == S_OK;
    HRESULT hr = S_OK;
    if (!taken || !image->GetInfo(&info)) {
        if (taken)
            GetImageLoader()->UnlockImage(slide.file);
        image.Reset();
        hr = LoadSlidePicture(m_source, slide, &info, image.GetAddressOf());
    }
    if (request != m_request) { // another slide was asked for meanwhile: its own load follows
        if (taken && image)
            GetImageLoader()->UnlockImage(slide.file);
        return 0;
    }
    m_slide = slide;
    if (SUCCEEDED(hr)) {
        m_previous = m_picture;
        m_picture = image;
        ReleaseTaken();
        if (taken) {
            m_taken = true;
            m_takenFile = slide.file;
        }
        m_slide.image = info;
        const SIZE size { static_cast<LONG>(info.width), static_cast<LONG>(info.height) };
        if (m_zoom)
            m_zoom->SetImageSize(&size);
    }
    m_caption = m_showCaptions ? ExpandCaption() : CString();
    m_stepsDrawn = 0;
    // The player plays the slide's transition while it hears of the picture.
    if (m_player)
        m_player->OnImageReady(hr);
    m_previous.Reset();
    Invalidate();
    if (m_site)
        m_site->OnPictureChanged(m_picture != nullptr);
    if (m_player)
        m_player->OnImageShown(hr);
    return 0;
}

void CPlayerImageView::DrawView(HDC dc, const RECT& rect, IPlayerImage* picture, LPCSTR caption)
{
    if (m_showTexture && m_texture) {
        EntityImageInfo info;
        if (m_texture->GetInfo(&info) && info.width > 0 && info.height > 0) {
            const int w = static_cast<int>(info.width), h = static_cast<int>(info.height);
            for (int y = rect.top; y < rect.bottom; y += h)
                for (int x = rect.left; x < rect.right; x += w)
                    m_texture->Draw(dc, x, y, w, h, 0, 0);
        }
    } else {
        HBRUSH brush = CreateSolidBrush(m_background);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    EntityImageInfo info;
    if (picture && m_zoom && picture->GetInfo(&info)) {
        ComPtr<CPlayerZoom> zoom;
        CPlayerZoom::CreateInstance(zoom.GetAddressOf());
        const SIZE size { static_cast<LONG>(info.width), static_cast<LONG>(info.height) };
        if (zoom) {
            zoom->SetImageSize(&size);
            RECT dest {}, source {}, whole {};
            zoom->GetPaintRects(rect, rect, POINT { 0, 0 }, &dest, &source, &whole);
            if (dest.right > dest.left && dest.bottom > dest.top)
                picture->DrawStretched(dc, dest.left, dest.top, dest.right - dest.left,
                    dest.bottom - dest.top, source.left, source.top, source.right - source.left,
                    source.bottom - source.top);
        }
    }
    if (caption && *caption && m_captions) {
        RECT area = rect;
        InflateRect(&area, -4, -4);
        RECT measured = area;
        m_captions->Draw(dc, &area, &measured, caption);
        const LONG height = measured.bottom - measured.top;
        RECT place { area.left, area.bottom - height, area.right, area.bottom };
        m_captions->Draw(dc, &place, nullptr, caption);
    }
}

BOOL CPlayerImageView::InputWaiting()
{
    MSG msg {};
    return PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)
        || PeekMessage(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE);
}

void CPlayerImageView::StartTransition(const TransitionEntry& entry, ITransition* transition)
{
    if (!transition || entry.speed == 0 || !m_picture || !m_hWnd)
        return;
    RECT client {};
    GetClientRect(&client);
    const LONG w = client.right, h = client.bottom;
    // The background's solid fill covers every pixel of an input before the picture: the
    // inputs need not be blackened first. A texture is drawn as its pictures say, over black.
    const bool covered = !(m_showTexture && m_texture);
    for (DWORD index = 1; index <= 2; ++index)
        if (w <= 0 || h <= 0
            || FAILED(covered ? transition->CreateSurfaceToDraw(index, w, h)
                              : transition->CreateSurface(index, w, h)))
            return;
    const bool backward = entry.direction == 1 || (entry.direction > 1 && (rand() & 1) != 0);
    // Input 1 is where a forward transition starts: the old picture, as the view showed it.
    const CString oldCaption = m_previous ? CString(m_caption) : CString();
    IPlayerImage* pictures[2] = { m_previous.Get(), m_picture.Get() };
    for (DWORD index = 1; index <= 2; ++index) {
        IPlayerImage* picture = pictures[(index == 1) == !backward ? 0 : 1];
        ComPtr<IPlayerImage> surface;
        HDC dc = nullptr;
        if (FAILED(transition->GetSurface(index, surface.GetAddressOf()))
            || FAILED(surface->GetDC(&dc)))
            return;
        DrawView(dc, client, picture, picture == m_picture.Get() ? LPCSTR(m_caption) : "");
        surface->ReleaseDC(dc);
    }
    ComPtr<IPlayerImage> output;
    if (FAILED(transition->Setup()) || FAILED(transition->GetSurface(3, output.GetAddressOf())))
        return;
    const float step = 1.0f / static_cast<float>(entry.speed);
    for (DWORD n = 0; n <= entry.speed; ++n) {
        const float progress = static_cast<float>(n) * step;
        if (FAILED(transition->SetProgress(backward ? 1.0f - progress : progress)))
            break;
        // Each step's DC is given back before the next: what a DC drew reaches the screen
        // when it is released, so one DC held for the whole run would show only its end.
        HDC dc = GetDC(m_hWnd);
        const HRESULT drawn = DrawTransitionStep(*transition, *output.Get(), dc, client);
        ReleaseDC(m_hWnd, dc);
        if (FAILED(drawn))
            break;
        ++m_stepsDrawn;
        if (n < entry.speed && InputWaiting())
            break;
    }
}

LRESULT CPlayerImageView::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps {};
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client {};
    GetClientRect(&client);
    DrawView(dc, client, m_picture.Get(), m_caption);
    EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CPlayerImageView::OnForwardInput(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The frame decides what the wheel and the context menu do.
    HWND frame = GetAncestor(m_hWnd, GA_ROOT);
    return frame && frame != m_hWnd ? ::SendMessage(frame, message, wParam, lParam) : 0;
}

LRESULT CPlayerImageView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    PlaceMovie();
    Invalidate();
    return 0;
}

HRESULT CPlayerImageView::MovieFile(const EntityInfo& slide, CString& file)
{
    // A clip on disk is played where it is; only one stored in the package is written out.
    if (m_player && m_player->GetSettings().inside != kInsidePackage) {
        file = slide.file.path;
        return S_OK;
    }
    if (!m_source)
        return E_FAIL;
    ComPtr<IPageStream> stream;
    HRESULT hr = m_source->OpenItemStream(slide.file.path, stream.GetAddressOf());
    DWORD size = 0;
    if (FAILED(hr) || FAILED(hr = stream->Seek(0, STREAM_SEEK_END, &size))
        || FAILED(hr = stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return hr;
    if (size == 0)
        return E_FAIL;
    // In the user's own runtime folder (as the show's sounds are), named per process and
    // view: two players' frames never write over each other's clip.
    const std::string folder = glimmora::RuntimeHome() + "/KdxShowMovies";
    CreateDirectory(folder.c_str(), nullptr); // an existing folder is fine
    CString name;
    name.Format("%s/KdxMovie-%ld-%lx", folder.c_str(), static_cast<long>(getpid()),
        static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(m_hWnd)));
    CString leaf;
    GetItemFileName(slide.file.path, leaf);
    const int dot = leaf.ReverseFind('.');
    if (dot >= 0)
        name += leaf.Mid(dot); // GStreamer's guess of the container starts from the name
    if (FAILED(hr = WriteStreamToFile(name, stream.Get(), size)))
        return hr;
    m_movieFile = name;
    file = name;
    return S_OK;
}

HRESULT CPlayerImageView::StartMovie(const EntityInfo& slide, SIZE* size)
{
    if (!m_hWnd)
        return E_FAIL;
    CString file;
    HRESULT hr = MovieFile(slide, file);
    if (FAILED(hr))
        return hr;
    RECT client {};
    GetClientRect(&client);
    m_movie = CreateMediaPlayerControl(
        CLSID_MediaPlayer, WS_VISIBLE | WS_CLIPSIBLINGS, client, m_hWnd, kMovieControlId);
    if (!m_movie) {
        CloseMovie();
        return E_FAIL;
    }
    ::SendMessage(m_movie, MPM_SETNOTIFY, reinterpret_cast<WPARAM>(m_hWnd),
        MAKELPARAM(kMovieStateMessage, kMovieSizeMessage));
    ::SendMessage(m_movie, MPM_SETAUTOSTART, TRUE, 0);
    // Opening takes the clip's own size and, told to, starts it.
    if (!::SendMessage(m_movie, MPM_SETFILENAME, 0, reinterpret_cast<LPARAM>(LPCSTR(file)))
        || ::SendMessage(m_movie, MPM_GETPLAYSTATE, 0, 0) != mpPlaying) {
        CloseMovie();
        return VFW_E_UNKNOWN_FILE_TYPE;
    }
    RECT own {};
    ::GetClientRect(m_movie, &own);
    m_movieSize = SIZE { own.right - own.left, own.bottom - own.top };
    *size = m_movieSize;
    m_moviePlaying = true;
    PlaceMovie();
    return S_OK;
}

void CPlayerImageView::PlaceMovie()
{
    if (!m_movie || !m_hWnd)
        return;
    RECT client {};
    GetClientRect(&client);
    RECT place = client;
    ComPtr<CPlayerZoom> zoom;
    CPlayerZoom::CreateInstance(zoom.GetAddressOf());
    if (zoom && m_movieSize.cx > 0 && m_movieSize.cy > 0) {
        zoom->SetImageSize(&m_movieSize);
        RECT source {}, whole {};
        zoom->GetPaintRects(client, client, POINT { 0, 0 }, &place, &source, &whole);
    }
    ::SetWindowPos(m_movie, nullptr, place.left, place.top, place.right - place.left,
        place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPlayerImageView::CloseMovie()
{
    m_moviePlaying = false;
    if (m_movie) {
        // Taken out first: what it still has to say about this clip is not heard.
        const HWND movie = m_movie;
        m_movie = nullptr;
        if (::IsWindow(movie)) {
            ::SendMessage(movie, MPM_SETNOTIFY, 0, 0);
            ::SendMessage(movie, MPM_SETFILENAME, 0, 0);
            ::DestroyWindow(movie);
        }
    }
    m_movieSize = SIZE {};
    if (!m_movieFile.IsEmpty()) {
        DeleteFile(m_movieFile);
        m_movieFile.Empty();
    }
}

LRESULT CPlayerImageView::OnMovieState(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The notices are posted: one about a clip closed since, or the stop reported while the
    // clip was being opened, finds the control playing (or none) and is passed over.
    if (lParam != mpStopped || !m_movie || !m_moviePlaying
        || ::SendMessage(m_movie, MPM_GETPLAYSTATE, 0, 0) == mpPlaying)
        return 0;
    m_moviePlaying = false;
    if (m_player)
        m_player->OnMovieEnded();
    return 0;
}
