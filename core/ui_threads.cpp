// core/ui_threads.cpp
//
// The user-interface threads, their starters, the open-window and opening lists, tiling.
//
// The documents, frames and views of the window kinds (album, mosaic, image, explorer, search,
// data, changer, album manager, parking) come with their own subsystems; until then each kind
// opens a CKindFrame with an empty view over a CKindDoc, which takes the part of the kind's
// document in the open-window list, so the request, reuse and thread-count protocols are
// whole.
#include "core/ui_threads.h"

#include "core/base_frame.h"
#include "core/corva_doc.h"
#include "core/file_functions.h"
#include "core/master_frame.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/registered_messages.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// ---- process-wide lists and pointers ------------------------------------------------------------

struct Lists {
    // All four sections must be initialised before the first EnterCriticalSection, and building
    // them with the object that L() creates guarantees that.
    Lists()
    {
        InitializeCriticalSection(&openLock);
        InitializeCriticalSection(&openingLock);
        InitializeCriticalSection(&albumManLock);
        InitializeCriticalSection(&parkLock);
    }
    CRITICAL_SECTION openLock; // the open-window list
    // Guarded by openLock. AddOpenDocument does not look for duplicates, so the same kind and path
    // can be listed more than once.
    std::vector<std::unique_ptr<OpenDocumentEntry>> open;
    CRITICAL_SECTION openingLock; // the opening list
    // Paths whose windows are being created, guarded by openingLock. BeginOpening refuses a path
    // that is already here, so each occurs at most once.
    CStringArray opening;
    CRITICAL_SECTION albumManLock;
    // Null until an album manager window has come up, and again once ForgetSingleFrame has been
    // called for it; guarded by albumManLock.
    CFrameWnd* albumManFrame = nullptr;
    CRITICAL_SECTION parkLock;
    // The same arrangement for the parking window, guarded by parkLock.
    CFrameWnd* parkFrame = nullptr;
};

Lists& L()
{
    // The language runs this initialisation exactly once, even when several threads make the first
    // call together.
    static Lists* lists = new Lists; // threads may still use it while the process ends
    return *lists;
}

// Paths are compared as the file system compares them: with their case.
BOOL SamePath(LPCTSTR a, LPCTSTR b)
{
    return CString(a) == CString(b);
}

// ---- the kinds --------------------------------------------------------------------------------

enum KindIndex {
    // These values index kKinds, so the enumerators and the table rows must stay in the same
    // order.
    kKindImage,
    kKindMosaic,
    kKindAlbum,
    kKindExplorer,
    kKindAlbumMan,
    kKindSearch,
    kKindData,
    kKindChanger,
    kKindPark,
    kKindMagnifier,
};

// What OpenWindow needs to know about a kind. The differences that need code are left to
// PrepareDocument and FinishWindow.
struct KindTraits {
    UINT resourceId; // of the kind's template
    // With 0, OpenWindow does not look for an existing window and CKindDoc does not list itself.
    DWORD openKind; // kind in the open-window list; 0 none
    BOOL usesOpening; // BeginOpening / EndOpening around the start
    BOOL needsPath; // no window without a path
    BOOL visibleAtInitialUpdate;
};

// Mosaic and album share one open kind, so a start of either finds a window of the other that is
// listed under the same path.
const KindTraits kKinds[] = {
    /* image */ { 6, kOpenKindImage, TRUE, TRUE, FALSE },
    /* mosaic */ { 210, kOpenKindMosaic, TRUE, FALSE, TRUE },
    /* album */ { 222, kOpenKindMosaic, TRUE, FALSE, TRUE },
    /* explorer */ { 2, 0, FALSE, FALSE, TRUE },
    /* album manager */ { 3, 0, FALSE, FALSE, TRUE },
    /* search */ { 4, 0, FALSE, FALSE, TRUE },
    /* data */ { 414, kOpenKindData, TRUE, TRUE, TRUE },
    /* changer */ { 601, kOpenKindChanger, TRUE, FALSE, TRUE },
    /* parking */ { 729, 0, FALSE, FALSE, TRUE },
    /* magnifier */ { 0, 0, FALSE, FALSE, TRUE },
};

// ---- stand-ins for the kinds' documents and frames -------------------------------------------

class CKindDoc : public CCorvaDoc {
    DECLARE_DYNCREATE(CKindDoc)
public:
    // Set by OpenWindow before the path is, because SetPathName decides by it whether to list the
    // document.
    DWORD m_openKind = 0;
    DWORD m_openFlags = 0;
    CString m_argument;
    BOOL m_listed = FALSE; // in the open-window list under m_strPathName

    // The document is in the open-window list under its path while it has a frame.
    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override
    {
        // Has to come before the base call: the old entry is found by the old m_strPathName, which
        // the base call replaces.
        Unlist();
        CCorvaDoc::SetPathName(lpszPathName, bAddToMRU);
        CFrameWnd* frame = GetFrame();
        if (m_openKind && frame && !m_strPathName.IsEmpty()) {
            AddOpenDocument(m_openKind, m_strPathName, frame->m_hWnd);
            m_listed = TRUE;
        }
    }
    void OnCloseDocument() override
    {
        // Has to come first, because with m_bAutoDelete set the base call deletes this object.
        Unlist();
        CCorvaDoc::OnCloseDocument();
    }
    // Covers a document deleted without being closed. After a normal close m_listed is already
    // FALSE and nothing happens.
    ~CKindDoc() override { Unlist(); }

private:
    // Can be called repeatedly: m_listed ensures that one listing is removed once, and that an
    // entry another window added for the same path is not taken instead.
    void Unlist()
    {
        if (m_listed)
            RemoveOpenDocument(m_openKind, m_strPathName);
        m_listed = FALSE;
    }
};
IMPLEMENT_DYNCREATE(CKindDoc, CCorvaDoc)

class CKindFrame : public CBaseFrame {
    DECLARE_DYNCREATE(CKindFrame)
public:
    // An image handed over by a starter: {path, argument} as one heap array, ours to free.
    LRESULT OnOpenImage(WPARAM wParam, LPARAM lParam)
    {
        (void)wParam;
        // Takes ownership first, so the array is freed even when there is no active document. The
        // array form matches the new CString[2] in CImageThread::Start.
        std::unique_ptr<CString[]> pair(reinterpret_cast<CString*>(lParam));
        CDocument* doc = GetActiveDocument();
        // Setting the path also moves the window's entry in the open-window list to the new image.
        if (pair && doc)
            doc->SetPathName(pair[0], FALSE);
        return 0;
    }
    LRESULT OnEditImage(WPARAM, LPARAM) { return 0; }
    void OnTimer(UINT_PTR nIDEvent)
    {
        // StartParkingWindow sets this timer with id 1; it repeats until killed, so one tick is
        // enough to end the flash.
        if (nIDEvent == 1) {
            // The parking window's attention flash has run its time.
            KillTimer(1);
            FLASHWINFO fi { sizeof(FLASHWINFO), m_hWnd, FLASHW_STOP, 0, 0 };
            FlashWindowEx(&fi);
            return;
        }
        CBaseFrame::OnTimer(nIDEvent);
    }

protected:
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CKindFrame, CBaseFrame)

BEGIN_MESSAGE_MAP(CKindFrame, CBaseFrame)
ON_REGISTERED_MESSAGE(WM_CORVA_OPENIMAGE, OnOpenImage)
ON_REGISTERED_MESSAGE(WM_CORVA_EDITIMAGE, OnEditImage)
ON_WM_TIMER()
END_MESSAGE_MAP()

// "Activate": shown normally, in front, painted.
void ActivateFrame(CFrameWnd* frame)
{
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->SetForegroundWindow();
    // Paints at once. During a start this runs inside InitInstance, before the thread's message
    // loop could deliver a paint message.
    frame->UpdateWindow();
}

// Hint 68: the views focus the item of that name (read during the call).
void NotifyFocusItem(CCorvaDoc* doc, const CString& name)
{
    doc->Notify(nullptr, kHintFocusItem, reinterpret_cast<DWORD_PTR>(name.GetString()));
}

// Gives the HOME folder, or "/" when the variable is unset or empty.
CString DefaultExplorerFolder()
{
    // Asked with no buffer, the call returns the size including the terminator; with a large
    // enough buffer it returns the length without it. For "/home/u" that is 8 and then 7, so the
    // comparison below also catches a value that changed in between.
    const DWORD needed = GetEnvironmentVariable("HOME", nullptr, 0);
    std::vector<char> home(needed + 1, '\0');
    if (needed > 1 && GetEnvironmentVariable("HOME", home.data(), needed) == needed - 1)
        return CString(home.data());
    return CString("/");
}

// Starts a thread of the class suspended, lets fill set its fields, and resumes it.
template <class T, class Fill> void StartThread(CRuntimeClass* threadClass, Fill fill)
{
    // Suspended, because InitInstance runs on the new thread and would otherwise read m_path and
    // m_argument before fill has set them.
    CWinThread* thread = AfxBeginThread(threadClass, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread)
        return;
    // Runs before this function returns, so the starters' lambdas may capture their arguments by
    // reference; the thread's fields keep the copies.
    fill(static_cast<T*>(thread));
    thread->ResumeThread();
}

// The magnifier's frame, or null. CMagnifierThread claims it, and ForgetSingleFrame and
// CloseMagnifierWindow clear it, all by atomic exchange instead of a lock.
std::atomic<HWND> g_magnifier { nullptr };

} // namespace

// ---- the open-window list -----------------------------------------------------------------------

void AddOpenDocument(DWORD kind, LPCTSTR path, HWND frame)
{
    // Built before the lock is taken, which keeps the allocation out of the locked stretch.
    auto entry = std::make_unique<OpenDocumentEntry>(OpenDocumentEntry { kind, path, frame });
    EnterCriticalSection(&L().openLock);
    L().open.push_back(std::move(entry));
    LeaveCriticalSection(&L().openLock);
}

// Removes the first match only, so each call undoes one AddOpenDocument.
void RemoveOpenDocument(DWORD kind, LPCTSTR path)
{
    EnterCriticalSection(&L().openLock);
    auto& open = L().open;
    for (auto it = open.begin(); it != open.end(); ++it) {
        if ((*it)->kind == kind && SamePath((*it)->path, path)) {
            open.erase(it);
            break;
        }
    }
    LeaveCriticalSection(&L().openLock);
}

// Brings the first matching window to the front and returns it, or null. Either way it returns
// with openLock still held, so each caller must follow with UnlockOpenDocuments. Until then the
// window cannot leave the list, and the caller can go on using the handle.
HWND ActivateOpenDocument(DWORD kind, LPCTSTR path)
{
    EnterCriticalSection(&L().openLock);
    for (const auto& e : L().open) {
        // A null path accepts any window of the kind, which single-window image mode relies on.
        if (e->kind != kind || (path && !SamePath(e->path, path)))
            continue;
        // Asynchronous: the window's thread may itself be waiting for this lock (closing its
        // document), and a synchronous send to it from here would never be answered.
        if (IsIconic(e->frame))
            ShowWindowAsync(e->frame, SW_RESTORE);
        SetForegroundWindow(e->frame);
        return e->frame;
    }
    return nullptr;
}

// Must be called on the thread that called ActivateOpenDocument, since a critical section belongs
// to the thread that entered it.
void UnlockOpenDocuments()
{
    LeaveCriticalSection(&L().openLock);
}

void CloseOpenDocuments(DWORD kind)
{
    // The handles are copied out so that nothing is posted under the lock; closing documents need
    // that lock to take themselves off the list.
    std::vector<HWND> frames;
    EnterCriticalSection(&L().openLock);
    for (const auto& e : L().open) {
        if (e->kind == kind)
            frames.push_back(e->frame);
    }
    LeaveCriticalSection(&L().openLock);
    for (HWND h : frames)
        PostMessage(h, WM_CLOSE, 0, 0);
}

// The answer holds for the moment of the call; another thread may open or close the document right
// after it.
BOOL IsDocumentOpen(DWORD kind, LPCTSTR path)
{
    EnterCriticalSection(&L().openLock);
    BOOL found = FALSE;
    for (const auto& e : L().open)
        found = found || (e->kind == kind && SamePath(e->path, path));
    LeaveCriticalSection(&L().openLock);
    return found;
}

// Divides the area into cells, row by row, for n windows. With horizontal set, the layout is
// worked out for an area with its sides exchanged and each cell is then mirrored back, so one
// algorithm serves both directions.
void ComputeTileCells(int n, const RECT& workArea, BOOL horizontal, std::vector<RECT>& cells)
{
    cells.clear();
    if (n < 1)
        return;
    const int left = workArea.left;
    const int top = workArea.top;
    int width = workArea.right - workArea.left;
    int height = workArea.bottom - workArea.top;
    // Two windows on 1000 by 800 normally get 500 by 800 each, side by side. Swapped, they are
    // laid out as 400 by 1000 and mirrored back to 1000 by 400, one above the other.
    if (horizontal)
        std::swap(width, height);

    // Rows and columns: one row for two or three; else the pair with the lowest score.
    int rows = 1;
    int cols = n;
    if (n >= 4) {
        int best = -1;
        // At least two columns and at most half of n, rounded up; the inner loop keeps the rows
        // from outnumbering the columns.
        for (int c = 2; c <= (n + 1) / 2; ++c) {
            for (int r = 2; r <= c && r < n; ++r) {
                // The full grid must fit into n, and what is left over must be less than another
                // whole row.
                if (!(r * c <= n && n < r * c + c))
                    continue;
                // Favours a grid near square with few windows left over. For n = 8, 2 rows of 3
                // score 1 + 2 = 3 and 2 rows of 4 score 2 + 0 = 2, so the latter wins.
                const int score = std::abs(c - r) + (n - r * c);
                // On equal scores the earlier pair stays, which is the one with fewer columns.
                if (best < 0 || score < best) {
                    best = score;
                    rows = r;
                    cols = c;
                }
            }
        }
    }
    // For n = 5 the grid is 2 by 2 with one left over, giving a row of two above a row of three.
    const int extra = n - rows * cols; // one more frame in each of the last rows
    const int rowHeight = height / rows;
    for (int r = 0; r < rows; ++r) {
        const int inRow = cols + (r >= rows - extra ? 1 : 0);
        const int colWidth = width / inRow;
        const int y = top + r * rowHeight;
        // The last row takes what the integer division dropped, so the cells reach the bottom
        // edge.
        const int h = r == rows - 1 ? height - r * rowHeight : rowHeight;
        for (int c = 0; c < inRow; ++c) {
            const int x = left + c * colWidth;
            // Likewise for the last column: a width of 1000 for three cells gives 333, 333 and
            // 334.
            const int w = c == inRow - 1 ? width - c * colWidth : colWidth;
            RECT cell { x, y, x + w, y + h };
            if (horizontal) {
                // Back across the diagonal of the swapped area.
                const int mx = left + (y - top);
                const int my = top + (x - left);
                cell = { mx, my, mx + h, my + w };
            }
            cells.push_back(cell);
        }
    }
}

// Lays out all listed windows of a kind, with the active one first so that it gets the first cell.
// An active window of another kind is left out.
void TileOpenDocuments(DWORD kind, HWND activeFrame, BOOL horizontal)
{
    std::vector<HWND> frames;
    EnterCriticalSection(&L().openLock);
    BOOL activeIsKind = FALSE;
    for (const auto& e : L().open)
        activeIsKind = activeIsKind || (e->kind == kind && e->frame == activeFrame);
    if (activeFrame && activeIsKind)
        frames.push_back(activeFrame);
    // The active window is skipped here because it was already placed in front.
    for (const auto& e : L().open) {
        if (e->kind == kind && e->frame != activeFrame)
            frames.push_back(e->frame);
    }
    // Released before any window is moved: those calls reach windows of other threads, which may
    // themselves be waiting for this lock.
    LeaveCriticalSection(&L().openLock);
    if (frames.size() < 2) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    RECT area {};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    std::vector<RECT> cells;
    ComputeTileCells(static_cast<int>(frames.size()), area, horizontal, cells);
    for (size_t i = 0; i < frames.size(); ++i) {
        // Minimised and maximised windows are brought back to their normal state first, so that
        // the cell becomes their actual position.
        if (IsIconic(frames[i]) || IsZoomed(frames[i]))
            ShowWindow(frames[i], SW_RESTORE);
        const RECT& c = cells[i];
        MoveWindow(frames[i], c.left, c.top, c.right - c.left, c.bottom - c.top, TRUE);
        SetForegroundWindow(frames[i]);
    }
    // The loop raised each window in turn and left the last on top, so the first one is put back
    // in front.
    SetFocus(frames.front());
    SetForegroundWindow(frames.front());
}

// ---- the opening list ---------------------------------------------------------------------------

BOOL BeginOpening(LPCTSTR path)
{
    // Windows without a path are not tracked, so any number of them can be opening at once.
    // EndOpening has the same test to match.
    if (!path || !*path)
        return TRUE;
    EnterCriticalSection(&L().openingLock);
    BOOL added = TRUE;
    // Searching and adding happen under one lock, so of two threads asking for the same path only
    // one gets TRUE. That one must call EndOpening on every way out.
    for (INT_PTR i = 0; i < L().opening.GetSize() && added; ++i)
        added = !SamePath(L().opening[i], path);
    if (added)
        L().opening.Add(path);
    LeaveCriticalSection(&L().openingLock);
    return added;
}

void EndOpening(LPCTSTR path)
{
    if (!path || !*path)
        return;
    EnterCriticalSection(&L().openingLock);
    for (INT_PTR i = 0; i < L().opening.GetSize(); ++i) {
        if (SamePath(L().opening[i], path)) {
            L().opening.RemoveAt(i);
            break;
        }
    }
    LeaveCriticalSection(&L().openingLock);
}

// ---- single frames ----------------------------------------------------------------------------

CFrameWnd* GetAlbumManagerFrame()
{
    // The lock covers reading the pointer, not later use of the frame, which lives on its own
    // thread.
    EnterCriticalSection(&L().albumManLock);
    CFrameWnd* f = L().albumManFrame;
    LeaveCriticalSection(&L().albumManLock);
    return f;
}

CFrameWnd* GetParkingFrame()
{
    EnterCriticalSection(&L().parkLock);
    CFrameWnd* f = L().parkFrame;
    LeaveCriticalSection(&L().parkLock);
    return f;
}

// Clears whichever of the single-window records refers to this frame and leaves the others alone.
// The locks are taken one after the other, never nested, so no lock order has to be kept.
void ForgetSingleFrame(CFrameWnd* frame)
{
    EnterCriticalSection(&L().albumManLock);
    if (L().albumManFrame == frame)
        L().albumManFrame = nullptr;
    LeaveCriticalSection(&L().albumManLock);
    EnterCriticalSection(&L().parkLock);
    if (L().parkFrame == frame)
        L().parkFrame = nullptr;
    LeaveCriticalSection(&L().parkLock);
    // Needs a frame that still has its window, because the magnifier is recorded by handle. The
    // local copy is required, as a failed compare_exchange_strong writes the current value into
    // its first argument.
    HWND h = frame->m_hWnd;
    g_magnifier.compare_exchange_strong(h, nullptr);
}

// ---- CBaseThread --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CBaseThread, CWinThread)

CBaseThread::CBaseThread()
{
    // The constructor runs on the starting thread, inside AfxBeginThread, so the new thread is
    // counted before the starter returns.
    CMasterFrame* master = GetMasterFrame();
    if (master && master->IsRunning()) {
        master->AddThread();
        // Remembered so that the destructor gives back only a count that was really taken.
        m_countedIn = TRUE;
    }
}

CBaseThread::~CBaseThread()
{
    delete m_pTemplate;
    m_pTemplate = nullptr;
    // The master frame lives while a counted thread does: it closes only at a count of 0.
    if (m_countedIn)
        GetMasterFrame()->RemoveThread();
}

BOOL CBaseThread::InitInstance()
{
    // Asked again because the master frame may have stopped running between construction and this
    // point. FALSE ends the thread without a window.
    CMasterFrame* master = GetMasterFrame();
    if (!master || !master->IsRunning() || !m_countedIn)
        return FALSE;
    // The component layer has no per-thread initialisation yet; nothing to undo at the end.
    m_oleInitialised = FALSE;
    return TRUE;
}

int CBaseThread::ExitInstance()
{
    m_oleInitialised = FALSE;
    return CWinThread::ExitInstance();
}

// Hook between creating the document and creating its frame; overrides load settings or hand over
// the thread's fields here.
void CBaseThread::PrepareDocument(CCorvaDoc* doc)
{
    (void)doc;
}

// Hook for after the initial update. Overrides set the document's path here, which is what puts
// listed kinds into the open-window list; the magnifier uses this plain version.
void CBaseThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    (void)doc;
    ActivateFrame(frame);
}

// Creates the document and frame of one kind on the calling thread. The path stays in the opening
// list from BeginOpening until the window is complete, and each later way out calls EndOpening.
// FALSE means no window, and the kinds' InitInstance passes it on to end the thread.
BOOL CBaseThread::OpenWindow(int kindIndex)
{
    const KindTraits& kind = kKinds[kindIndex];
    CWaitCursor wait;
    // Tested before BeginOpening, so there is nothing to take back here.
    if (kind.needsPath && m_path.IsEmpty())
        return FALSE;
    const CString path = m_path; // what the opening list holds, whatever the start changes
    if (kind.usesOpening && !BeginOpening(path))
        return FALSE; // another thread is opening this document
    // A thread that started while another was opening the same document may get here after
    // that one has finished: the window exists now, so bring it to the front instead.
    if (kind.openKind && !path.IsEmpty()) {
        const HWND open = ActivateOpenDocument(kind.openKind, path);
        // The lock is held whether or not a window was found, so it is released before the result
        // is looked at.
        UnlockOpenDocuments();
        if (open) {
            // Without this the path would stay in the opening list and each later attempt to open
            // it would be refused.
            EndOpening(path);
            return FALSE;
        }
    }
    BOOL ok = FALSE;
    // Each thread has its own template, which the destructor deletes.
    if (!m_pTemplate)
        m_pTemplate = new CSingleDocTemplate(kind.resourceId, RUNTIME_CLASS(CKindDoc),
            RUNTIME_CLASS(CKindFrame), RUNTIME_CLASS(CView));
    auto* doc = static_cast<CKindDoc*>(m_pTemplate->CreateNewDocument());
    if (doc) {
        // Has to be set before FinishWindow, whose SetPathName call would otherwise not list the
        // document.
        doc->m_openKind = kind.openKind;
        doc->m_bAutoDelete = TRUE;
        PrepareDocument(doc);
        CFrameWnd* frame = m_pTemplate->CreateNewFrame(doc, nullptr);
        if (frame) {
            // As the thread's main window, the frame ends the message loop, and so the thread,
            // when it is destroyed.
            m_pMainWnd = frame;
            m_pTemplate->InitialUpdateFrame(frame, doc, kind.visibleAtInitialUpdate);
            FinishWindow(doc, frame);
            ok = TRUE;
        } else {
            // No frame exists to close the document, so it is deleted by hand.
            delete doc;
        }
    }
    // Comes after FinishWindow on purpose: by then the document is in the open-window list, so
    // another thread finds the path in one list or the other without a gap between them.
    if (kind.usesOpening)
        EndOpening(path);
    return ok;
}

// ---- the kinds ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMosaicThread, CBaseThread)
IMPLEMENT_DYNCREATE(CAlbumThread, CMosaicThread)
IMPLEMENT_DYNCREATE(CWPCThread, CAlbumThread)
IMPLEMENT_DYNCREATE(CImageThread, CBaseThread)
IMPLEMENT_DYNCREATE(CExplorerThread, CBaseThread)
IMPLEMENT_DYNCREATE(CAlbumManThread, CBaseThread)
IMPLEMENT_DYNCREATE(CSearchThread, CBaseThread)
IMPLEMENT_DYNCREATE(CDataThread, CBaseThread)
IMPLEMENT_DYNCREATE(CParkThread, CBaseThread)

BOOL CMosaicThread::InitInstance()
{
    // The base check comes first, so no window is created once the master frame has stopped
    // running.
    return CBaseThread::InitInstance() && OpenWindow(kKindMosaic);
}
void CMosaicThread::PrepareDocument(CCorvaDoc* doc)
{
    doc->LoadSettings();
}
void CMosaicThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    // The path is set before the hint goes out, so whoever handles kHintOpened sees the document
    // under its final name.
    doc->SetPathName(m_path, FALSE);
    doc->Notify(nullptr, kHintOpened, 0);
    ActivateFrame(frame);
    // The argument may be a full path here and is reduced to its file name; the album version
    // passes its argument on unchanged.
    if (!m_argument.IsEmpty())
        NotifyFocusItem(doc, GetFileName(m_argument));
}

BOOL CAlbumThread::InitInstance()
{
    // Calls CBaseThread directly although the class derives from CMosaicThread, whose InitInstance
    // would open a mosaic window first.
    return CBaseThread::InitInstance() && OpenWindow(kKindAlbum);
}
void CAlbumThread::PrepareDocument(CCorvaDoc* doc)
{
    doc->LoadSettings();
}
void CAlbumThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    doc->SetPathName(m_path, FALSE);
    doc->Notify(nullptr, kHintOpened, 0);
    ActivateFrame(frame);
    if (!m_argument.IsEmpty())
        NotifyFocusItem(doc, m_argument);
}

BOOL CWPCThread::InitInstance()
{
    // Skips both parent classes for the same reason: each would open a window of its own kind.
    return CBaseThread::InitInstance() && OpenWindow(kKindChanger);
}
void CWPCThread::PrepareDocument(CCorvaDoc* doc)
{
    doc->LoadSettings();
}
void CWPCThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    // Unlike the album version it would otherwise inherit, this one does not treat the argument as
    // an item to focus.
    doc->SetPathName(m_path, FALSE);
    doc->Notify(nullptr, kHintOpened, 0);
    ActivateFrame(frame);
}

BOOL CImageThread::InitInstance()
{
    return CBaseThread::InitInstance() && OpenWindow(kKindImage);
}
void CImageThread::PrepareDocument(CCorvaDoc* doc)
{
    // The cast holds because OpenWindow's template creates every document as a CKindDoc.
    auto* kind = static_cast<CKindDoc*>(doc);
    kind->m_openFlags = m_imageFlags;
    kind->m_argument = m_argument;
}
void CImageThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    // Image windows are not made visible by InitialUpdateFrame, which in that case does not send
    // the views their initial update, so it is sent here.
    frame->SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    doc->SetPathName(m_path, FALSE);
    ActivateFrame(frame);
    // The window belongs to this thread, so the message is handled right here, after the path is
    // set and the frame is shown.
    if (m_imageFlags & kImageFlagEdit)
        SendNotifyMessage(frame->m_hWnd, WM_CORVA_EDITIMAGE, 0, 0);
}

BOOL CExplorerThread::InitInstance()
{
    return CBaseThread::InitInstance() && OpenWindow(kKindExplorer);
}
void CExplorerThread::PrepareDocument(CCorvaDoc* doc)
{
    doc->LoadSettings();
    // A folder that is missing or no longer exists is replaced before FinishWindow passes m_path
    // to the document.
    if (m_path.IsEmpty() || GetFileAttributes(m_path) == INVALID_FILE_ATTRIBUTES)
        m_path = DefaultExplorerFolder();
}
void CExplorerThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    doc->SetPathName(m_path, FALSE);
    ActivateFrame(frame);
    if (!m_argument.IsEmpty())
        NotifyFocusItem(doc, m_argument);
}

BOOL CAlbumManThread::InitInstance()
{
    return CBaseThread::InitInstance() && OpenWindow(kKindAlbumMan);
}
void CAlbumManThread::PrepareDocument(CCorvaDoc* doc)
{
    doc->LoadSettings();
}
void CAlbumManThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    // Recorded before the window is activated, so a StartAlbumManager call from then on finds this
    // frame instead of starting another thread.
    EnterCriticalSection(&L().albumManLock);
    L().albumManFrame = frame;
    LeaveCriticalSection(&L().albumManLock);
    doc->SetPathName("", FALSE);
    doc->Notify(nullptr, kHintOpened, 0);
    ActivateFrame(frame);
}

BOOL CSearchThread::InitInstance()
{
    return CBaseThread::InitInstance() && OpenWindow(kKindSearch);
}
void CSearchThread::PrepareDocument(CCorvaDoc* doc)
{
    doc->LoadSettings();
}
void CSearchThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    // For this kind m_path carries the text given to StartSearchWindow, not a file path.
    doc->SetPathName(m_path, FALSE);
    doc->Notify(nullptr, kHintOpened, 0);
    ActivateFrame(frame);
}

BOOL CDataThread::InitInstance()
{
    return CBaseThread::InitInstance() && OpenWindow(kKindData);
}
void CDataThread::PrepareDocument(CCorvaDoc* doc)
{
    doc->LoadSettings();
    static_cast<CKindDoc*>(doc)->m_argument = m_argument;
}
void CDataThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    doc->SetPathName(m_path, FALSE);
    ActivateFrame(frame);
}

BOOL CParkThread::InitInstance()
{
    return CBaseThread::InitInstance() && OpenWindow(kKindPark);
}
void CParkThread::PrepareDocument(CCorvaDoc* doc)
{
    doc->LoadSettings();
    // The starter sets no path, as this window uses one fixed file. It is set here so that
    // FinishWindow finds it in m_path.
    m_path = CombinePath((glimmora::DataHome() + "/Config").c_str(), "parking.kdr");
}
void CParkThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    EnterCriticalSection(&L().parkLock);
    L().parkFrame = frame;
    LeaveCriticalSection(&L().parkLock);
    doc->SetPathName(m_path, FALSE);
    doc->Notify(nullptr, kHintOpened, 0);
    ActivateFrame(frame);
}

// ---- starters -----------------------------------------------------------------------------------

void CImageThread::Start(LPCTSTR path, LPCTSTR argument, DWORD flags, BOOL reuse)
{
    // In single mode any open image window will do, so the lookup passes no path; otherwise it
    // must be the window showing this very file.
    const BOOL single = g_Single && !(flags & kImageFlagSeveral);
    HWND open = ActivateOpenDocument(kOpenKindImage, single ? nullptr : path);
    if (!open) {
        StartThread<CImageThread>(RUNTIME_CLASS(CImageThread), [&](CImageThread* t) {
            t->m_path = path;
            t->m_argument = argument;
            t->m_imageFlags = flags;
        });
    } else if (single || reuse) {
        // The receiver frees the pair; when it cannot be handed over, it is freed here.
        auto* pair = new CString[2] { CString(path), single ? CString(argument) : CString() };
        // Does not wait for a window of another thread. That matters here: openLock is still held,
        // and the receiver's SetPathName needs it to list the new image.
        if (!SendNotifyMessage(
                open, WM_CORVA_OPENIMAGE, single ? 0 : 1, reinterpret_cast<LPARAM>(pair)))
            delete[] pair;
        else if (single && (flags & kImageFlagEdit))
            SendNotifyMessage(open, WM_CORVA_EDITIMAGE, 0, 0);
    }
    UnlockOpenDocuments();
}

void StartMosaicWindow(LPCTSTR folder, LPCTSTR argument)
{
    // A folder that is already shown is just brought to the front. The lock taken by the lookup is
    // released below in both cases.
    if (!ActivateOpenDocument(kOpenKindMosaic, folder)) {
        StartThread<CMosaicThread>(RUNTIME_CLASS(CMosaicThread), [&](CMosaicThread* t) {
            t->m_path = folder;
            t->m_argument = argument;
        });
    }
    UnlockOpenDocuments();
}

void StartAlbumWindow(LPCTSTR path, LPCTSTR argument)
{
    if (!path || !IsExistingFile(path))
        return;
    // Searches under the mosaic kind because album windows are listed there too.
    if (!ActivateOpenDocument(kOpenKindMosaic, path)) {
        StartThread<CAlbumThread>(RUNTIME_CLASS(CAlbumThread), [&](CAlbumThread* t) {
            t->m_path = path;
            t->m_argument = argument;
        });
    }
    UnlockOpenDocuments();
}

void StartExplorerWindow(LPCTSTR folder, LPCTSTR argument)
{
    // Explorer windows are not listed, so each call opens another one.
    StartThread<CExplorerThread>(RUNTIME_CLASS(CExplorerThread), [&](CExplorerThread* t) {
        t->m_path = folder;
        t->m_argument = argument;
    });
}

void StartAlbumManager()
{
    EnterCriticalSection(&L().albumManLock);
    CFrameWnd* frame = L().albumManFrame;
    // The lock is held while the frame is in use, so ForgetSingleFrame cannot clear the record
    // halfway through.
    if (frame) {
        if (IsIconic(frame->m_hWnd))
            ShowWindow(frame->m_hWnd, SW_RESTORE);
        SetForegroundWindow(frame->m_hWnd);
    }
    LeaveCriticalSection(&L().albumManLock);
    if (!frame)
        StartThread<CAlbumManThread>(RUNTIME_CLASS(CAlbumManThread), [](CAlbumManThread*) {});
}

void StartSearchWindow(LPCTSTR text, LPCTSTR argument)
{
    StartThread<CSearchThread>(RUNTIME_CLASS(CSearchThread), [&](CSearchThread* t) {
        t->m_path = text;
        t->m_argument = argument;
    });
}

void StartDataWindow(LPCTSTR path, LPCTSTR argument)
{
    if (!ActivateOpenDocument(kOpenKindData, path)) {
        StartThread<CDataThread>(RUNTIME_CLASS(CDataThread), [&](CDataThread* t) {
            t->m_path = path;
            t->m_argument = argument;
        });
    }
    UnlockOpenDocuments();
}

void StartWallpaperChanger(LPCTSTR path, LPCTSTR argument)
{
    // An empty path would name the changer's current document; the changer is not here yet,
    // so it stays empty.
    const CString document = path ? path : "";
    // An empty name finds no window here, since CKindDoc does not list empty paths, and so starts
    // a new one.
    if (!ActivateOpenDocument(kOpenKindChanger, document)) {
        StartThread<CWPCThread>(RUNTIME_CLASS(CWPCThread), [&](CWPCThread* t) {
            t->m_path = document;
            t->m_argument = argument;
        });
    }
    UnlockOpenDocuments();
}

void StartParkingWindow()
{
    EnterCriticalSection(&L().parkLock);
    CFrameWnd* frame = L().parkFrame;
    if (frame) {
        // FLASHW_TIMERNOFG would keep the window flashing until it comes to the foreground; the
        // 400 ms timer below has CKindFrame::OnTimer stop it sooner.
        FLASHWINFO fi { sizeof(FLASHWINFO), frame->m_hWnd,
            FLASHW_CAPTION | FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0 };
        FlashWindowEx(&fi);
        ::SetTimer(frame->m_hWnd, 1, 400, nullptr);
    }
    LeaveCriticalSection(&L().parkLock);
    if (!frame)
        StartThread<CParkThread>(RUNTIME_CLASS(CParkThread), [](CParkThread*) {});
}

// ---- the magnifier ----------------------------------------------------------------------------

namespace {

// Opens the magnifier window and sees to it that one remains when two threads were started at
// nearly the same time.
class CMagnifierThread : public CBaseThread {
    DECLARE_DYNCREATE(CMagnifierThread)
public:
    BOOL InitInstance() override
    {
        if (!CBaseThread::InitInstance() || !OpenWindow(kKindMagnifier))
            return FALSE;
        HWND none = nullptr;
        // Succeeds only while no magnifier is recorded. OpenWindow has set m_pMainWnd by now, so
        // the handle stored is the new frame's.
        if (!g_magnifier.compare_exchange_strong(none, m_pMainWnd->m_hWnd)) {
            m_pMainWnd->DestroyWindow(); // another one came up first
            return FALSE;
        }
        return TRUE;
    }
};
IMPLEMENT_DYNCREATE(CMagnifierThread, CBaseThread)

} // namespace

void ShowMagnifierWindow(CWnd* parent)
{
    (void)parent;
    // Two quick calls can both find null and start a thread each; CMagnifierThread::InitInstance
    // settles which window stays.
    HWND open = g_magnifier.load();
    if (open) {
        SetForegroundWindow(open);
        return;
    }
    StartThread<CMagnifierThread>(RUNTIME_CLASS(CMagnifierThread), [](CMagnifierThread*) {});
}

void CloseMagnifierWindow()
{
    // Fetching and clearing in one step means that, of several callers, one posts the close, and a
    // later ShowMagnifierWindow starts a new window instead of activating the closing one.
    HWND open = g_magnifier.exchange(nullptr);
    if (open)
        PostMessage(open, WM_CLOSE, 0, 0);
}
