// imagewindow/media_player2.cpp
//
// The control's messages behind the wrapper's calls, and the control's news routed to the
// parent as the product's registered messages.
#include "imagewindow/media_player2.h"

#include "core/registered_messages.h"
#include "platform/media/media.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cmath>

CMediaPlayer2::~CMediaPlayer2()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::SendMessage(m_hWnd, MPM_SETFILENAME, 0, 0);
}

BOOL CMediaPlayer2::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (m_hWnd || !pParentWnd || !pParentWnd->m_hWnd)
        return FALSE;
    HWND control
        = CreateMediaPlayerControl(CLSID_MediaPlayer, dwStyle, rect, pParentWnd->m_hWnd, nID);
    if (!control)
        return FALSE;
    if (!SubclassWindow(control)) {
        ::DestroyWindow(control);
        return FALSE;
    }
    ::SendMessage(m_hWnd, MPM_SETNOTIFY, reinterpret_cast<WPARAM>(pParentWnd->m_hWnd),
        MAKELPARAM(WM_CORVA_MP_PLAYSTATECHANGE, WM_CORVA_MP_WINDOWSIZECHANGE));
    return TRUE;
}

void CMediaPlayer2::Configure(DWORD flags)
{
    if (m_hWnd)
        ::SendMessage(m_hWnd, MPM_SETAUTOSTART, (flags & 1) ? TRUE : FALSE, 0);
}

BOOL CMediaPlayer2::SetFileName(LPCTSTR path)
{
    return m_hWnd
        && ::SendMessage(m_hWnd, MPM_SETFILENAME, 0, reinterpret_cast<LPARAM>(path)) != FALSE;
}

BOOL CMediaPlayer2::Play()
{
    return m_hWnd && ::SendMessage(m_hWnd, MPM_PLAY, 0, 0) != FALSE;
}

BOOL CMediaPlayer2::Pause()
{
    return m_hWnd && ::SendMessage(m_hWnd, MPM_PAUSE, 0, 0) != FALSE;
}

BOOL CMediaPlayer2::Stop()
{
    return m_hWnd && ::SendMessage(m_hWnd, MPM_STOP, 0, 0) != FALSE;
}

BOOL CMediaPlayer2::SetCurrentPosition(double seconds)
{
    if (!m_hWnd || !std::isfinite(seconds))
        return FALSE;
    const double ms = std::clamp(seconds * 1000.0, 0.0, 4.0e9);
    return ::SendMessage(m_hWnd, MPM_SETCURRENTPOSITION, static_cast<WPARAM>(std::llround(ms)), 0)
        != FALSE;
}

double CMediaPlayer2::GetCurrentPosition()
{
    return m_hWnd
        ? static_cast<double>(::SendMessage(m_hWnd, MPM_GETCURRENTPOSITION, 0, 0)) / 1000.0
        : 0.0;
}

double CMediaPlayer2::GetDuration()
{
    const LRESULT ms = m_hWnd ? ::SendMessage(m_hWnd, MPM_GETDURATION, 0, 0) : -1;
    return ms < 0 ? -1.0 : static_cast<double>(ms) / 1000.0;
}

long CMediaPlayer2::GetPlayState()
{
    return m_hWnd ? static_cast<long>(::SendMessage(m_hWnd, MPM_GETPLAYSTATE, 0, 0)) : mpClosed;
}

void CMediaPlayer2::CenterInParent()
{
    HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!parent)
        return;
    RECT client {}, own {};
    ::GetClientRect(parent, &client);
    ::GetWindowRect(m_hWnd, &own);
    const LONG width = own.right - own.left;
    const LONG height = own.bottom - own.top;
    const LONG x = std::max<LONG>(0, (client.right - width) / 2);
    const LONG y = std::max<LONG>(0, (client.bottom - height) / 2);
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
