// player/windows/player_image_view.cpp
//
// The player's image view (see player_image_view.h).
#include "player/windows/player_image_view.h"

#include "player/engine/image_decoders.h"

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
    Invalidate();
    return 0;
}
