// core/open_request_dispatch.cpp
//
// COpenRequest in motion: handed to the master window as WM_COPYDATA, and dispatched to the
// thread starters in the process that holds the master window.
#include "core/frame/master_frame.h"
#include "core/frame/ui_threads.h"
#include "core/open_request.h"

namespace {

// RequestOpenWindow looks the master window up by this class name alone, with no title, so it must
// equal the name that window is registered under.
const char kOpenRequestDispatchMasterClassName[] = "CorvaMasterWindow";

// The pointer refers to the buffer of s and is good only while s lives unchanged. Dispatch passes
// members of the request, which outlive the calls.
LPCTSTR NullWhenEmpty(const CString& s)
{
    return s.IsEmpty() ? nullptr : s.GetString();
}

} // namespace

BOOL COpenRequest::SendTo(HWND hwndMaster)
{
    CByteArray bytes;
    if (!StoreToBytes(bytes))
        return FALSE; // nothing is sent when the request cannot be written
    COPYDATASTRUCT cds { kOpenRequestCopyData, static_cast<DWORD>(bytes.GetSize()),
        bytes.GetData() };
    // Tested after the bytes are built, right before the send, so a window that closed in the
    // meantime gives FALSE.
    if (!IsWindow(hwndMaster))
        return FALSE;
    // SendMessage returns only after the receiver has handled the message, so the record and the
    // bytes can live on this stack frame. The receiver's answer is dropped: TRUE does not tell
    // that the request was accepted.
    SendMessage(hwndMaster, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    return TRUE;
}

void COpenRequest::Dispatch()
{
    // Counts array entries, not their text: one empty path still counts as a path.
    const BOOL anyPath = !m_explorerPaths.IsEmpty() || !m_mosaicPaths.IsEmpty()
        || !m_albumPaths.IsEmpty() || !m_imagePaths.IsEmpty();
    // The data-window flag alone asks for nothing.
    if (!anyPath && !m_albumManager && !m_search && !m_magnifier && !m_wallpaperChanger
        && !m_parking) {
        StartExplorerWindow(nullptr, nullptr);
        return;
    }
    for (INT_PTR i = 0; i < m_explorerPaths.GetSize(); ++i)
        StartExplorerWindow(m_explorerPaths[i], m_argument);
    for (INT_PTR i = 0; i < m_mosaicPaths.GetSize(); ++i)
        StartMosaicWindow(m_mosaicPaths[i], m_argument);
    // The changer takes the album paths over: the first one is used, the others are ignored and no
    // album window opens.
    if (m_wallpaperChanger) {
        StartWallpaperChanger(m_albumPaths.IsEmpty() ? "" : m_albumPaths[0].GetString(), nullptr);
    } else {
        for (INT_PTR i = 0; i < m_albumPaths.GetSize(); ++i)
            StartAlbumWindow(m_albumPaths[i], m_argument);
    }
    DWORD flags = m_imageFlags;
    // Two or more images add the flag to those sent: kImageFlagEdit (0x2) becomes 0x3. The member
    // itself stays unchanged.
    if (m_imagePaths.GetSize() > 1)
        flags |= kImageFlagSeveral;
    for (INT_PTR i = 0; i < m_imagePaths.GetSize(); ++i) {
        if (m_dataWindow)
            StartDataWindow(m_imagePaths[i], m_imageArgument);
        else
            CImageThread::Start(m_imagePaths[i], m_imageArgument, flags, FALSE);
    }
    if (m_albumManager)
        StartAlbumManager();
    if (m_search)
        StartSearchWindow(NullWhenEmpty(m_searchText), NullWhenEmpty(m_argument));
    if (m_magnifier)
        ShowMagnifierWindow(nullptr);
    if (m_parking)
        StartParkingWindow();
}

void RequestOpenWindow(int kind, LPCTSTR path, LPCTSTR second, DWORD flags)
{
    COpenRequest r;
    const CString p(path);
    const CString s(second);
    switch (kind) {
    case kOpenExplorer:
        r.m_explorerPaths.Add(p);
        r.m_argument = s;
        break;
    case kOpenMosaic:
        r.m_mosaicPaths.Add(p);
        r.m_argument = s;
        break;
    case kOpenAlbum:
        r.m_albumPaths.Add(p);
        r.m_argument = s;
        break;
    case kOpenImage:
        r.m_imagePaths.Add(p);
        r.m_imageArgument = s;
        break;
    case kOpenAlbumManager:
        r.m_albumManager = 1;
        break;
    case kOpenSearch:
        r.m_search = 1;
        r.m_searchText = p;
        r.m_argument = s;
        break;
    case kOpenData:
        r.m_imagePaths.Add(p);
        r.m_imageArgument = s;
        r.m_dataWindow = 1;
        break;
    case kOpenWallpaperChanger:
        r.m_albumPaths.Add(p);
        r.m_wallpaperChanger = 1;
        break;
    case kOpenParking:
        r.m_parking = 1;
        break;
    case kOpenMagnifier:
        r.m_magnifier = 1;
        break;
    default:
        break; // an empty request: the default explorer window
    }
    // Stored for each kind, but Dispatch passes the flags on only to image threads.
    r.m_imageFlags = flags;
    HWND master = FindWindow(kOpenRequestDispatchMasterClassName, nullptr);
    if (master)
        r.SendTo(master);
}

void OpenRecentListEntry(int list, LPCTSTR path)
{
    // The position in this array is the list number, so the order must stay albums, images,
    // folders. The range check below keeps the index inside it.
    static const int kKinds[] = { kOpenAlbum, kOpenImage, kOpenExplorer };
    if (list < 0 || list > 2)
        return;
    RequestOpenWindow(kKinds[list], path, nullptr, 0);
}
