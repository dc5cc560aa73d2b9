// core/frame/ui_threads.cpp
//
// The user-interface threads: the base thread that opens a kind's window, and one thread
// class per window kind. The lists, the starters and tiling have files of their own.
//
// The documents, frames and views of the window kinds (album, mosaic, image, explorer, search,
// data, changer, album manager, parking) come with their own subsystems, which give them to
// SetWindowKindClasses; a kind nobody gave opens a CKindFrame with an empty view over a
// CKindDoc, which takes the part of the kind's document in the open-window list, so the
// request, reuse and thread-count protocols are whole. The image window's classes are looked
// up by name; the magnifier, which has no document, is made by the maker its layer gives.
#include "core/frame/ui_threads.h"
#include "core/data_folders.h"

#include "core/corva_doc.h"
#include "core/frame/base_frame.h"
#include "core/frame/master_frame.h"
#include "core/internal/ui_threads_internal.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "core/recent_lists.h"
#include "core/registered_messages.h"
#include "platform/ole/com_runtime.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

using ui_threads_internal::MagnifierWindow;
using ui_threads_internal::SharedLists;

namespace {

// ---- the kinds --------------------------------------------------------------------------------

enum KindIndex {
    kKindImage,
    kKindMosaic,
    kKindAlbum,
    kKindExplorer,
    kKindAlbumMan,
    kKindSearch,
    kKindData,
    kKindChanger,
    kKindPark,
};

struct KindTraits {
    UINT resourceId; // of the kind's template
    DWORD openKind; // kind in the open-window list; 0 none
    BOOL usesOpening; // BeginOpening / EndOpening around the start
    BOOL needsPath; // no window without a path
    BOOL visibleAtInitialUpdate;
};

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
};

// ---- the classes the kinds' own layers give -----------------------------------------------------

struct KindClassTable {
    KindClassTable() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock; // the map
    std::map<UINT, WindowKindClasses> map;
};

// Made on first use and never freed, like the other process-wide lists.
KindClassTable& KindClasses()
{
    static auto* table = new KindClassTable;
    return *table;
}

// ---- stand-ins for the kinds' documents and frames -------------------------------------------

class CKindDoc : public CCorvaDoc {
    DECLARE_DYNCREATE(CKindDoc)
public:
    DWORD m_openKind = 0;
    DWORD m_openFlags = 0;
    CString m_argument;
    BOOL m_listed = FALSE; // in the open-window list under m_strPathName

    // The document is in the open-window list under its path while it has a frame.
    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override
    {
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
        Unlist();
        CCorvaDoc::OnCloseDocument();
    }
    ~CKindDoc() override { Unlist(); }

private:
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
        std::unique_ptr<CString[]> pair(reinterpret_cast<CString*>(lParam));
        CDocument* doc = GetActiveDocument();
        if (pair && doc)
            doc->SetPathName(pair[0], FALSE);
        return 0;
    }
    LRESULT OnEditImage(WPARAM, LPARAM) { return 0; }
    void OnTimer(UINT_PTR nIDEvent)
    {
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

// "Activate": shown in front, painted; normally, unless the stored place it was given
// maximised it (it is then restored to that place's normal rectangle later).
void ActivateFrame(CFrameWnd* frame)
{
    frame->ShowWindow(::IsZoomed(frame->m_hWnd) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    frame->SetForegroundWindow();
    frame->UpdateWindow();
}

// kHintFocusItem: the views focus the item of that name (read during the call).
void NotifyFocusItem(CCorvaDoc* doc, const CString& name)
{
    doc->Notify(nullptr, kHintFocusItem, reinterpret_cast<DWORD_PTR>(name.GetString()));
}

// The start steps a kind's own layer gave; FALSE when it gave none.
BOOL PrepareOwnKind(int kindIndex, CCorvaDoc* doc, CString& path, const CString& argument)
{
    WindowKindClasses own;
    if (!GetWindowKindClasses(kKinds[kindIndex].resourceId, own) || !own.prepare)
        return FALSE;
    own.prepare(doc, path, argument);
    return TRUE;
}

BOOL FinishOwnKind(int kindIndex, CCorvaDoc* doc, CFrameWnd* frame, const CString& path)
{
    WindowKindClasses own;
    if (!GetWindowKindClasses(kKinds[kindIndex].resourceId, own) || !own.finish)
        return FALSE;
    own.finish(doc, frame, path);
    return TRUE;
}

CString DefaultExplorerFolder()
{
    const DWORD needed = GetEnvironmentVariable("HOME", nullptr, 0);
    std::vector<char> home(needed + 1, '\0');
    if (needed > 1 && GetEnvironmentVariable("HOME", home.data(), needed) == needed - 1)
        return CString(home.data());
    return CString("/");
}

} // namespace

void SetWindowKindClasses(UINT resourceId, const WindowKindClasses& classes)
{
    KindClassTable& table = KindClasses();
    EnterCriticalSection(&table.lock);
    table.map[resourceId] = classes;
    LeaveCriticalSection(&table.lock);
}

BOOL GetWindowKindClasses(UINT resourceId, WindowKindClasses& classes)
{
    KindClassTable& table = KindClasses();
    EnterCriticalSection(&table.lock);
    const auto found = table.map.find(resourceId);
    const BOOL known = found != table.map.end() && found->second.document && found->second.frame;
    if (known)
        classes = found->second;
    LeaveCriticalSection(&table.lock);
    return known;
}

// ---- CBaseThread --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CBaseThread, CWinThread)

CBaseThread::CBaseThread()
{
    CMasterFrame* master = GetMasterFrame();
    if (master && master->IsRunning()) {
        master->AddThread();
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
    CMasterFrame* master = GetMasterFrame();
    if (!master || !master->IsRunning() || !m_countedIn)
        return FALSE;
    // A window may make components (the wallpaper changer's engine, filters) on its thread.
    m_oleInitialised = SUCCEEDED(CoInitialize(nullptr));
    return TRUE;
}

int CBaseThread::ExitInstance()
{
    if (m_oleInitialised)
        CoUninitialize();
    m_oleInitialised = FALSE;
    return CWinThread::ExitInstance();
}

void CBaseThread::PrepareDocument(CCorvaDoc* doc)
{
    (void)doc;
}

void CBaseThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    (void)doc;
    ActivateFrame(frame);
}

BOOL CBaseThread::OpenWindow(int kindIndex)
{
    const KindTraits& kind = kKinds[kindIndex];
    CWaitCursor wait;
    if (kind.needsPath && m_path.IsEmpty())
        return FALSE;
    const CString path = m_path; // the document asked for, whatever the start changes
    // The opening list holds a document as its kind and path: a data window coming up for a
    // picture is no reason to turn away the picture's image window.
    CString opening;
    if (!path.IsEmpty())
        opening.Format("%lu:%s", static_cast<unsigned long>(kind.openKind), path.GetString());
    if (kind.usesOpening && !BeginOpening(opening))
        return FALSE; // another thread is opening this document
    // A thread that started while another was opening the same document may get here after
    // that one has finished: the window exists now, so bring it to the front instead.
    if (kind.openKind && !path.IsEmpty()) {
        const HWND open = ActivateOpenDocument(kind.openKind, path);
        UnlockOpenDocuments();
        if (open) {
            EndOpening(opening);
            return FALSE;
        }
    }
    BOOL ok = FALSE;
    if (!m_pTemplate) {
        WindowKindClasses own;
        if (GetWindowKindClasses(kind.resourceId, own))
            m_pTemplate = new CSingleDocTemplate(kind.resourceId, own.document, own.frame,
                own.view ? own.view : RUNTIME_CLASS(CView));
        else
            m_pTemplate = new CSingleDocTemplate(kind.resourceId, RUNTIME_CLASS(CKindDoc),
                RUNTIME_CLASS(CKindFrame), RUNTIME_CLASS(CView));
    }
    CDocument* created = m_pTemplate->CreateNewDocument();
    auto* doc = dynamic_cast<CCorvaDoc*>(created);
    if (created && !doc)
        delete created; // a kind's class that is no document of ours opens nothing
    if (doc) {
        auto* placeholder = dynamic_cast<CKindDoc*>(doc);
        if (placeholder) {
            placeholder->m_openKind = kind.openKind;
            placeholder->m_bAutoDelete = TRUE;
        }
        PrepareDocument(doc);
        CFrameWnd* frame = m_pTemplate->CreateNewFrame(doc, nullptr);
        if (frame) {
            m_pMainWnd = frame;
            m_pTemplate->InitialUpdateFrame(frame, doc, kind.visibleAtInitialUpdate);
            FinishWindow(doc, frame);
            ok = TRUE;
        } else if (placeholder) {
            delete doc;
        } else {
            doc->OnCloseDocument(); // a shared document lets its reference go
        }
    }
    if (kind.usesOpening)
        EndOpening(opening);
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
    return CBaseThread::InitInstance() && OpenWindow(kKindMosaic);
}
void CMosaicThread::PrepareDocument(CCorvaDoc* doc)
{
    if (!PrepareOwnKind(kKindMosaic, doc, m_path, m_argument))
        doc->LoadSettings();
}
void CMosaicThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    if (!FinishOwnKind(kKindMosaic, doc, frame, m_path)) {
        doc->SetPathName(m_path, FALSE);
        doc->Notify(nullptr, kHintReloadFinished, 0);
    }
    ActivateFrame(frame);
    if (!m_argument.IsEmpty())
        NotifyFocusItem(doc, GetFileName(m_argument));
}

BOOL CAlbumThread::InitInstance()
{
    return CBaseThread::InitInstance() && OpenWindow(kKindAlbum);
}
void CAlbumThread::PrepareDocument(CCorvaDoc* doc)
{
    if (!PrepareOwnKind(kKindAlbum, doc, m_path, m_argument))
        doc->LoadSettings();
}
void CAlbumThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    UpdateRecentList(kRecentAlbums, m_path, FALSE);
    if (!FinishOwnKind(kKindAlbum, doc, frame, m_path)) {
        doc->SetPathName(m_path, FALSE);
        doc->Notify(nullptr, kHintReloadFinished, 0);
    }
    ActivateFrame(frame);
    if (!m_argument.IsEmpty())
        NotifyFocusItem(doc, m_argument);
}

BOOL CWPCThread::InitInstance()
{
    return CBaseThread::InitInstance() && OpenWindow(kKindChanger);
}
void CWPCThread::PrepareDocument(CCorvaDoc* doc)
{
    if (!PrepareOwnKind(kKindChanger, doc, m_path, m_argument))
        doc->LoadSettings();
}
void CWPCThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    if (!FinishOwnKind(kKindChanger, doc, frame, m_path)) {
        doc->SetPathName(m_path, FALSE);
        doc->Notify(nullptr, kHintReloadFinished, 0);
    }
    ActivateFrame(frame);
}

BOOL CImageThread::InitInstance()
{
    // The image window's classes belong to a library above this one: they are found by name
    // when the main library holds them, else the stand-ins open.
    CRuntimeClass* docClass = CRuntimeClass::FromName("CImageDoc");
    CRuntimeClass* frameClass = CRuntimeClass::FromName("CImageFrame");
    CRuntimeClass* viewClass = CRuntimeClass::FromName("CImageView");
    if (!m_pTemplate && docClass && frameClass && viewClass)
        m_pTemplate = new CSingleDocTemplate(
            kKinds[kKindImage].resourceId, docClass, frameClass, viewClass);
    return CBaseThread::InitInstance() && OpenWindow(kKindImage);
}
void CImageThread::PrepareDocument(CCorvaDoc* doc)
{
    if (auto* kind = dynamic_cast<CKindDoc*>(doc)) {
        kind->m_openFlags = m_imageFlags;
        kind->m_argument = m_argument;
    }
}
void CImageThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    frame->SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (dynamic_cast<CKindDoc*>(doc)) {
        doc->SetPathName(m_path, FALSE);
    } else {
        // The image frame opens {path, argument} in its document and frees the pair.
        frame->SendMessage(
            WM_CORVA_OPENIMAGE, 0, reinterpret_cast<LPARAM>(new CString[2] { m_path, m_argument }));
    }
    ActivateFrame(frame);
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
    // The kind's own start picks the folder when none usable was given (its last visited
    // one); the plain window shows the home folder.
    if (!PrepareOwnKind(kKindExplorer, doc, m_path, m_argument)
        && (m_path.IsEmpty() || GetFileAttributes(m_path) == INVALID_FILE_ATTRIBUTES))
        m_path = DefaultExplorerFolder();
}
void CExplorerThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    if (!FinishOwnKind(kKindExplorer, doc, frame, m_path))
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
    if (!PrepareOwnKind(kKindAlbumMan, doc, m_path, CString()))
        doc->LoadSettings();
}
void CAlbumManThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    EnterCriticalSection(&SharedLists().albumManLock);
    SharedLists().albumManFrame = frame;
    LeaveCriticalSection(&SharedLists().albumManLock);
    if (!FinishOwnKind(kKindAlbumMan, doc, frame, m_path)) {
        doc->SetPathName("", FALSE);
        doc->Notify(nullptr, kHintReloadFinished, 0);
    }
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
    doc->SetPathName(m_path, FALSE);
    doc->Notify(nullptr, kHintReloadFinished, 0);
    // Opened for pictures like a sample ("Looks Like"): the text is the folder to search in,
    // the argument the sample with its page; the search form takes them as its criteria.
    if (!m_argument.IsEmpty() && !m_path.IsEmpty()) {
        CStringArray pair;
        pair.Add(m_path);
        pair.Add(m_argument);
        doc->Notify(nullptr, kHintPrepareSimilarSearch, reinterpret_cast<DWORD_PTR>(&pair));
    }
    ActivateFrame(frame);
}

BOOL CDataThread::InitInstance()
{
    return CBaseThread::InitInstance() && OpenWindow(kKindData);
}
void CDataThread::PrepareDocument(CCorvaDoc* doc)
{
    if (PrepareOwnKind(kKindData, doc, m_path, m_argument))
        return;
    doc->LoadSettings();
    static_cast<CKindDoc*>(doc)->m_argument = m_argument;
}
void CDataThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    if (!FinishOwnKind(kKindData, doc, frame, m_path))
        doc->SetPathName(m_path, FALSE);
    ActivateFrame(frame);
}

BOOL CParkThread::InitInstance()
{
    return CBaseThread::InitInstance() && OpenWindow(kKindPark);
}
void CParkThread::PrepareDocument(CCorvaDoc* doc)
{
    // Through the data folders, which make the folder on first use: the parking album is
    // created there when it does not exist yet.
    m_path = CombinePath(GetConfigFolder(), "parking.kdr");
    if (!PrepareOwnKind(kKindPark, doc, m_path, CString()))
        doc->LoadSettings();
}
void CParkThread::FinishWindow(CCorvaDoc* doc, CFrameWnd* frame)
{
    EnterCriticalSection(&SharedLists().parkLock);
    SharedLists().parkFrame = frame;
    LeaveCriticalSection(&SharedLists().parkLock);
    if (!FinishOwnKind(kKindPark, doc, frame, m_path)) {
        doc->SetPathName(m_path, FALSE);
        doc->Notify(nullptr, kHintReloadFinished, 0);
    }
    ActivateFrame(frame);
}

// ---- the magnifier ----------------------------------------------------------------------------

namespace {

std::atomic<MagnifierFrameMaker> g_magnifierMaker { nullptr };

} // namespace

void SetMagnifierFrameMaker(MagnifierFrameMaker make)
{
    g_magnifierMaker = make;
}

IMPLEMENT_DYNCREATE(CMagnifierThread, CBaseThread)

BOOL CMagnifierThread::InitInstance()
{
    const MagnifierFrameMaker make = g_magnifierMaker;
    if (!CBaseThread::InitInstance() || !make)
        return FALSE;
    m_pMainWnd = make(FALSE);
    if (!m_pMainWnd)
        return FALSE;
    HWND none = nullptr;
    if (!MagnifierWindow().compare_exchange_strong(none, m_pMainWnd->m_hWnd)) {
        m_pMainWnd->DestroyWindow(); // another one came up first
        return FALSE;
    }
    return TRUE;
}
