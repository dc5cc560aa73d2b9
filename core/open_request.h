// core/open_request.h
//
// The request that opens every top-level window: filled from the host's command line or by a
// window of the application (RequestOpenWindow), then dispatched in the process that holds the
// master window or handed to that process as WM_COPYDATA. Dispatching starts one
// user-interface thread per requested window (core/frame/ui_threads.h).
#pragma once

#include "platform/afx/afx.h"
#include "platform/afx/command_line_info.h"

// dwData of the WM_COPYDATA record that carries a request between two instances.
constexpr ULONG_PTR kOpenRequestCopyData = 147;
constexpr DWORD kOpenRequestVersion = 0x10009;

// Image flags.
constexpr DWORD kImageFlagSeveral = 0x1; // several images were requested together
constexpr DWORD kImageFlagEdit = 0x2; // open the image for editing

class COpenRequest : public CCommandLineInfo {
public:
    COpenRequest() = default;
    ~COpenRequest() override = default;

    // One command-line element, lower-cased for the words; bFlag: it began with '-' or '/'.
    void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) override;

    // The archive form exchanged between instances. Loading empties the four path arrays
    // first and keeps whatever was read before an archive error.
    void Serialize(CArchive& ar) override;

    // The request as archive bytes (FALSE when it cannot be written), and a request read from
    // such bytes: FALSE when reading stopped part-way (what was read stays in the request).
    BOOL StoreToBytes(CByteArray& bytes);
    BOOL LoadFromBytes(const BYTE* data, DWORD size);

    // Sends the request to a master window as WM_COPYDATA and waits for the receiver.
    // FALSE when it could not be serialised or the window is gone.
    BOOL SendTo(HWND hwndMaster);

    // Only the magnifier is asked for (data window, changer and parking are not looked at).
    BOOL IsMagnifierOnly() const;

    // Starts the windows the request asks for, or one explorer window without a path.
    void Dispatch();

    CStringArray m_explorerPaths;
    CStringArray m_mosaicPaths;
    CStringArray m_albumPaths;
    CStringArray m_imagePaths;
    DWORD m_albumManager = 0;
    DWORD m_search = 0;
    DWORD m_magnifier = 0;
    DWORD m_dataWindow = 0; // open the image paths in data windows
    DWORD m_wallpaperChanger = 0; // for the first album path only
    DWORD m_parking = 0;
    DWORD m_noLogo = 0; // never sent to another instance
    CString m_imageArgument; // document the images are opened from
    CString m_argument; // item to focus; second string of the search
    CString m_searchText;
    DWORD m_imageFlags = 0; // kImageFlag*
};

// Kinds of RequestOpenWindow.
enum OpenWindowKind {
    kOpenExplorer = 1,
    kOpenMosaic = 2,
    kOpenAlbum = 3,
    kOpenImage = 4,
    kOpenAlbumManager = 5,
    kOpenSearch = 6,
    kOpenData = 7,
    kOpenWallpaperChanger = 8,
    kOpenParking = 9,
    kOpenMagnifier = 10,
};

// Builds a request for one window and sends it to the master window of this user; nothing
// happens when there is none. Any other kind asks for the default explorer window.
void RequestOpenWindow(int kind, LPCTSTR path, LPCTSTR second, DWORD flags);

// An entry of recent list 0 (albums), 1 (images) or 2 (folders); other lists do nothing.
void OpenRecentListEntry(int list, LPCTSTR path);
