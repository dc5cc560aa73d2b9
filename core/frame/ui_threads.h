// core/frame/ui_threads.h
//
// User-interface threads: one per top-level document window, each with its own single-document
// template, document, frame and views. The starters first look for a window that already shows
// the same document (the open-window list) and bring it to the front instead of starting a
// thread; the opening list keeps two threads from opening one document at once. Also the
// arrangement of all windows of one kind over the screen.
//
// Locks: the open-window list, the opening list, the album-manager frame and the parking frame
// each have a critical section of their own. A starter holds the list lock from its look-up
// until its thread has been resumed.
//
// Built from ui_threads.cpp (the threads and their kinds), open_documents.cpp (the lists and
// single frames), window_reuse.cpp (the starters) and window_tiling.cpp (the arrangement).
#pragma once

#include "platform/afx/doc_template.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_thread.h"

#include <vector>

// Window kinds of the open-window list.
constexpr DWORD kOpenKindMosaic = 2; // folder mosaic or album
constexpr DWORD kOpenKindImage = 4;
constexpr DWORD kOpenKindData = 7;
constexpr DWORD kOpenKindChanger = 8;

// One open document window.
struct OpenDocumentEntry {
    DWORD kind;
    CString path;
    HWND frame;
};

// ---- the open-window list -------------------------------------------------------------------
void AddOpenDocument(DWORD kind, LPCTSTR path, HWND frame);
void RemoveOpenDocument(DWORD kind, LPCTSTR path);
// Takes the list lock and keeps it in every case (the caller calls UnlockOpenDocuments); the
// first window of the kind (and path, when given) is restored if minimised, brought to the
// foreground and returned.
HWND ActivateOpenDocument(DWORD kind, LPCTSTR path);
void UnlockOpenDocuments();
void CloseOpenDocuments(DWORD kind);
BOOL IsDocumentOpen(DWORD kind, LPCTSTR path);
// Arranges the frames of one kind in a grid (the active frame first); fewer than two beep.
void TileOpenDocuments(DWORD kind, HWND activeFrame, BOOL horizontal);
// The grid of TileOpenDocuments: one rectangle per frame, in frame order.
void ComputeTileCells(int count, const RECT& workArea, BOOL horizontal, std::vector<RECT>& cells);

// ---- the opening list -----------------------------------------------------------------------
// TRUE for a null or empty path; FALSE when the path is being opened already; else notes it.
BOOL BeginOpening(LPCTSTR path);
void EndOpening(LPCTSTR path);

// ---- the single frames ----------------------------------------------------------------------
CFrameWnd* GetAlbumManagerFrame();
CFrameWnd* GetParkingFrame();
// A frame that goes clears the pointer that names it.
void ForgetSingleFrame(CFrameWnd* frame);

// ---- the kinds' own classes -------------------------------------------------------------------
class CCorvaDoc;

// The document, frame and view classes of a window kind and the steps of its start that need
// them, given by the layer that builds the kind (the core cannot name it). A kind nobody gave
// opens a plain frame over a document that only takes its place in the open-window list.
struct WindowKindClasses {
    CRuntimeClass* document = nullptr;
    CRuntimeClass* frame = nullptr;
    CRuntimeClass* view = nullptr;
    // Before the frame: the document reads its settings and contents; path may change.
    // argument is the request's second part (the data window's source album or folder).
    void (*prepare)(CCorvaDoc* doc, CString& path, const CString& argument) = nullptr;
    // After the initial update, before the frame is shown and activated.
    void (*finish)(CCorvaDoc* doc, CFrameWnd* frame, const CString& path) = nullptr;
};
// Keyed by the kind's template resource id (210 mosaic, 222 album, 729 parking, 6 image...).
void SetWindowKindClasses(UINT resourceId, const WindowKindClasses& classes);
// FALSE when the kind has none; classes is then unchanged.
BOOL GetWindowKindClasses(UINT resourceId, WindowKindClasses& classes);

// ---- threads --------------------------------------------------------------------------------

class CBaseThread : public CWinThread {
    DECLARE_DYNAMIC(CBaseThread)
public:
    CBaseThread(); // counts itself in at a running master frame
    ~CBaseThread() override; // deletes the template and counts itself out

    // Gamma, the master frame's running state (FALSE ends the thread), OLE.
    BOOL InitInstance() override;
    int ExitInstance() override;

    CString m_path;
    BYTE m_oleInitialised = FALSE;
    CDocTemplate* m_pTemplate = nullptr;

protected:
    // The start shared by every kind: the opening list (kinds that use it), the template, the
    // document, the frame and the initial update; FALSE when no frame came up.
    BOOL OpenWindow(int kindIndex);
    virtual void PrepareDocument(CCorvaDoc* doc);
    virtual void FinishWindow(CCorvaDoc* doc, CFrameWnd* frame);

private:
    BOOL m_countedIn = FALSE;
};

// One class per window kind; CAlbumThread derives from CMosaicThread, CWPCThread from
// CAlbumThread.
class CMosaicThread : public CBaseThread {
    DECLARE_DYNCREATE(CMosaicThread)
public:
    BOOL InitInstance() override;
    CString m_argument;

protected:
    void PrepareDocument(CCorvaDoc* doc) override;
    void FinishWindow(CCorvaDoc* doc, CFrameWnd* frame) override;
};

class CAlbumThread : public CMosaicThread {
    DECLARE_DYNCREATE(CAlbumThread)
public:
    BOOL InitInstance() override;

protected:
    void PrepareDocument(CCorvaDoc* doc) override;
    void FinishWindow(CCorvaDoc* doc, CFrameWnd* frame) override;
};

class CWPCThread : public CAlbumThread {
    DECLARE_DYNCREATE(CWPCThread)
public:
    BOOL InitInstance() override;

protected:
    void PrepareDocument(CCorvaDoc* doc) override;
    void FinishWindow(CCorvaDoc* doc, CFrameWnd* frame) override;
};

class CImageThread : public CBaseThread {
    DECLARE_DYNCREATE(CImageThread)
public:
    BOOL InitInstance() override;
    CString m_argument;
    DWORD m_imageFlags = 0; // kImageFlag*

    // Opens an image, in an open image window when single mode or reuse asks for it.
    static void Start(LPCTSTR path, LPCTSTR argument, DWORD flags, BOOL reuse);

protected:
    void PrepareDocument(CCorvaDoc* doc) override;
    void FinishWindow(CCorvaDoc* doc, CFrameWnd* frame) override;
};

class CExplorerThread : public CBaseThread {
    DECLARE_DYNCREATE(CExplorerThread)
public:
    BOOL InitInstance() override;
    CString m_argument;

protected:
    void PrepareDocument(CCorvaDoc* doc) override;
    void FinishWindow(CCorvaDoc* doc, CFrameWnd* frame) override;
};

class CAlbumManThread : public CBaseThread {
    DECLARE_DYNCREATE(CAlbumManThread)
public:
    BOOL InitInstance() override;

protected:
    void PrepareDocument(CCorvaDoc* doc) override;
    void FinishWindow(CCorvaDoc* doc, CFrameWnd* frame) override;
};

class CSearchThread : public CBaseThread {
    DECLARE_DYNCREATE(CSearchThread)
public:
    BOOL InitInstance() override;
    CString m_argument;

protected:
    void PrepareDocument(CCorvaDoc* doc) override;
    void FinishWindow(CCorvaDoc* doc, CFrameWnd* frame) override;
};

class CDataThread : public CBaseThread {
    DECLARE_DYNCREATE(CDataThread)
public:
    BOOL InitInstance() override;
    CString m_argument;

protected:
    void PrepareDocument(CCorvaDoc* doc) override;
    void FinishWindow(CCorvaDoc* doc, CFrameWnd* frame) override;
};

class CParkThread : public CBaseThread {
    DECLARE_DYNCREATE(CParkThread)
public:
    BOOL InitInstance() override;

protected:
    void PrepareDocument(CCorvaDoc* doc) override;
    void FinishWindow(CCorvaDoc* doc, CFrameWnd* frame) override;
};

// ---- starters: each returns at once; the window opens in its own thread ----------------------
void StartMosaicWindow(LPCTSTR folder, LPCTSTR argument);
void StartAlbumWindow(LPCTSTR path, LPCTSTR argument); // nothing when the file does not exist
void StartExplorerWindow(LPCTSTR folder, LPCTSTR argument);
void StartAlbumManager();
void StartSearchWindow(LPCTSTR text, LPCTSTR argument);
void StartDataWindow(LPCTSTR path, LPCTSTR argument);
void StartWallpaperChanger(LPCTSTR path, LPCTSTR argument);
void StartParkingWindow();

// The magnifier window (counted as a live thread while it is open).
void ShowMagnifierWindow(CWnd* parent);
void CloseMagnifierWindow();
// The magnifier's window is made by the layer that builds it (the core cannot name it), on the
// magnifier's own thread; minimized shows it minimised without activation. Null when one is
// open already. Until a maker is given, a request for the magnifier opens nothing.
using MagnifierFrameMaker = CFrameWnd* (*)(BOOL minimized);
void SetMagnifierFrameMaker(MagnifierFrameMaker make);
