// slideshow/changer/wpc_document.cpp
//
// The changer window's document: the engine's hand-over, the profile's album with the engine's
// options and state beside it, and the current profile.
#include "slideshow/changer/wpc_document.h"

#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/frame/ui_threads.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "mosaic/mosaic_base_view.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <utility>
#include <vector>

IMPLEMENT_DYNCREATE(CWPCDoc, CAlbumDoc)
IMPLEMENT_DYNCREATE(CWPCFrame, CAlbumFrame)

namespace {

constexpr const char* kWpcDocumentGlobalFile = "Global.sav";
constexpr const char* kWpcDocumentGlobalStream = "Global";
constexpr const char* kWpcDocumentEngineStream = "ChangerEngine";

// The description the engine left for its last failure on this thread, or fallback.
CString EngineMessage(LPCTSTR fallback)
{
    ComPtr<IErrorInfo> info;
    BSTR text = nullptr;
    CString message = fallback;
    if (GetErrorInfo(0, info.GetAddressOf()) == S_OK && info
        && SUCCEEDED(info->GetDescription(&text)) && text) {
        message = TextFromWide(text);
        SysFreeString(text);
    }
    return message;
}

void AddProblem(CString& problems, const CString& text)
{
    if (!problems.IsEmpty())
        problems += "\n";
    problems += text;
}

std::vector<BYTE> StreamBytes(IStream* stream)
{
    LARGE_INTEGER zero {};
    ULARGE_INTEGER size {};
    std::vector<BYTE> bytes;
    if (FAILED(stream->Seek(zero, STREAM_SEEK_END, &size)) || size.QuadPart > 0x7FFFFFFF)
        return bytes;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    ULONG read = 0;
    if (!bytes.empty())
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    bytes.resize(read);
    return bytes;
}

} // namespace

CString WpcProfilePath(LPCTSTR name)
{
    return CombinePath(GetWpcFolder(), CString(name) + ".kdw");
}

BOOL GetCurrentWpcFile(CString& path)
{
    path = ReadSettingString(kChangerSection, "CurWPCFile", "");
    if (!path.IsEmpty() && GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        path.Empty();
    if (!path.IsEmpty())
        return TRUE;
    path = WpcProfilePath("Default");
    if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES)
        return TRUE;
    return CreateAlbumFile(nullptr, path);
}

// ---- the engine -------------------------------------------------------------------------------

CWPCDoc::CWPCDoc()
    : CAlbumDoc(2)
{
    m_syncMutex = CreateMutex(nullptr, FALSE, kChangerSyncMutex);
    StartEngine();
}

CWPCDoc::~CWPCDoc()
{
    m_engine.Reset();
    if (m_syncMutex) {
        if (m_ownsMutex)
            ReleaseMutex(m_syncMutex);
        CloseHandle(m_syncMutex);
    }
}

void CWPCDoc::StartEngine()
{
    if (FAILED(CoCreateInstance(CLSID_KdxChanger, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxChanger,
            reinterpret_cast<void**>(m_engine.ReleaseAndGetAddressOf())))
        || !m_engine) {
        // The window still edits the profile's album; the tray program keeps its engine.
        m_engine.Reset();
        m_engineProblem = "The wallpaper changer's engine could not be made: the window shows "
                          "the profile's pictures only.";
        return;
    }
    TakeMutexFromTray();
    const HRESULT hr = m_engine->Action(kChangerCreateProducers);
    if (FAILED(hr))
        AddProblem(m_engineProblem,
            hr == E_OUTOFMEMORY
                ? CString("There was not enough memory to start the wallpaper changer's events.")
                : CString("The wallpaper changer's events could not be started."));
    // The window changes no wallpaper itself; it is where the person sets the changer up, so
    // it tells them when the desktop takes none of its pictures.
    const std::string wallpaper = ChangerWallpaperProblem();
    if (!wallpaper.empty())
        AddProblem(m_engineProblem, wallpaper.c_str());
}

void CWPCDoc::TakeMutexFromTray()
{
    // The tray program saves and stops its engine while it handles this, and lets the mutex go.
    SendMessage(HWND_BROADCAST, RegisterWindowMessage(kChangerSyncMessage), 1, 0);
    if (m_syncMutex && WaitForSingleObject(m_syncMutex, INFINITE) == WAIT_OBJECT_0)
        m_ownsMutex = TRUE;
}

void CWPCDoc::LetTrayRun()
{
    if (m_ownsMutex)
        ReleaseMutex(m_syncMutex);
    m_ownsMutex = FALSE;
    // The tray program takes its engine up again, loaded from what was saved.
    SendMessage(HWND_BROADCAST, RegisterWindowMessage(kChangerSyncMessage), 0, 0);
}

void CWPCDoc::GiveEngineBack()
{
    if (!m_engine)
        return;
    m_engine->Action(kChangerDropProducers);
    m_engine.Reset();
    LetTrayRun();
}

BOOL CWPCDoc::RunChangerFromProfile()
{
    if (!m_engine)
        return FALSE;
    m_trayRuns = TRUE;
    SaveContents();
    return TRUE;
}

HRESULT CWPCDoc::GetEngine(IKdxChanger** engine)
{
    if (!engine)
        return E_INVALIDARG;
    *engine = nullptr;
    if (!m_engine)
        return E_FAIL;
    return m_engine.CopyTo(engine);
}

void CWPCDoc::OnCloseDocument()
{
    GiveEngineBack();
    CAlbumDoc::OnCloseDocument();
}

// ---- the profile ------------------------------------------------------------------------------

const CMosaicDoc::KindSettings& CWPCDoc::GetKindSettings() const
{
    static const KindSettings kChanger { kChangerSection, 0x30000, { 9, 0, 5, 0 } };
    return kChanger;
}

void CWPCDoc::SetPathName(LPCTSTR lpszPathName, BOOL)
{
    if (m_listed)
        RemoveOpenDocument(kOpenKindChanger, m_strPathName);
    m_listed = FALSE;
    CAlbumDoc::SetPathName(lpszPathName, FALSE);
    if (CFrameWnd* frame = GetFrame(); frame && !m_strPathName.IsEmpty()) {
        AddOpenDocument(kOpenKindChanger, m_strPathName, frame->m_hWnd);
        m_listed = TRUE;
    }
    UpdateTitle(GetTitleName());
}

CString CWPCDoc::GetTitleName()
{
    return GetFileName(m_strPathName, TRUE);
}

void CWPCDoc::UpdateTitle(LPCTSTR name)
{
    CString title = "Wallpaper Changer";
    if (name && *name)
        title += CString(" - ") + name;
    SetTitle(title);
}

BOOL CWPCDoc::LoadContents()
{
    if (!CAlbumDoc::LoadContents() || !m_engine || !GetAlbumStorage())
        return FALSE;
    // The options are the same for every profile.
    const CString global = CombinePath(GetWpcFolder(), kWpcDocumentGlobalFile);
    if (GetFileAttributes(global) != INVALID_FILE_ATTRIBUTES) {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(global, STG_MODE_EXCLUSIVE));
        auto stream = ComPtr<IStream>::Adopt(file
                ? OpenStorageStreamEx(file.Get(), kWpcDocumentGlobalStream, STG_MODE_EXCLUSIVE)
                : nullptr);
        if (stream && FAILED(m_engine->SetOptionsStream(stream.Get())))
            AddProblem(
                m_engineProblem, EngineMessage("The saved wallpaper changer options are damaged."));
    }
    // The bindings belong to the profile; a profile without them starts with the defaults.
    const auto persist = m_engine.As<IPersistStream>();
    if (!persist)
        return TRUE;
    BYTE* data = nullptr;
    DWORD size = 0;
    HRESULT hr = S_OK;
    if (GetAlbumStorage()->ReadRootBlob(kWpcDocumentEngineStream, &data, &size)) {
        ComPtr<IStream> stream;
        hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf());
        ULONG written = 0;
        if (SUCCEEDED(hr) && size)
            hr = stream->Write(data, size, &written);
        LARGE_INTEGER zero {};
        if (SUCCEEDED(hr))
            hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        if (SUCCEEDED(hr))
            hr = persist->Load(stream.Get());
    } else {
        hr = persist->Load(nullptr);
    }
    delete[] data;
    if (FAILED(hr))
        AddProblem(m_engineProblem,
            EngineMessage("The wallpaper changer's settings in this profile are damaged."));
    return TRUE;
}

void CWPCDoc::SaveContents()
{
    if (!m_engine || !m_trayRuns) {
        SaveProfile();
        return;
    }
    // The tray program writes its engine back into the current profile when it stops: it is
    // stopped first, so that what the window saves is what it runs next.
    if (!m_ownsMutex) {
        TakeMutexFromTray();
        TakeCapturedDesktop();
    }
    SaveProfile();
    // The profile the tray program loads, and the pictures its album producer asks for.
    if (!m_strPathName.IsEmpty())
        WriteSettingString(kChangerSection, "CurWPCFile", m_strPathName);
    LetTrayRun();
}

void CWPCDoc::TakeCapturedDesktop()
{
    // The tray program's engine captured the user's own wallpaper when it showed its first
    // picture, and wrote it into the options as it stopped; the window's copy of the options
    // predates that. The person's choices stay the window's.
    const CString global = CombinePath(GetWpcFolder(), kWpcDocumentGlobalFile);
    auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(global, STG_MODE_EXCLUSIVE));
    auto stream = ComPtr<IStream>::Adopt(file
            ? OpenStorageStreamEx(file.Get(), kWpcDocumentGlobalStream, STG_MODE_EXCLUSIVE)
            : nullptr);
    SKdxChangerOptions chosen {};
    if (!stream || FAILED(m_engine->GetOptions(&chosen)))
        return;
    SKdxChangerOptions kept {};
    if (SUCCEEDED(m_engine->SetOptionsStream(stream.Get()))
        && SUCCEEDED(m_engine->GetOptions(&kept))) {
        std::swap(chosen.bstrWallpaper, kept.bstrWallpaper);
        std::swap(chosen.bstrPattern, kept.bstrPattern);
        chosen.ptOrigin = kept.ptOrigin;
    }
    m_engine->SetOptions(&chosen);
    for (SKdxChangerOptions* record : { &chosen, &kept }) {
        SysFreeString(record->bstrWallpaper);
        SysFreeString(record->bstrPattern);
    }
}

void CWPCDoc::SaveProfile()
{
    CAlbumDoc::SaveContents();
    if (!m_engine)
        return;
    auto file = ComPtr<IStorage>::Adopt(CreateStorageFileEx(
        CombinePath(GetWpcFolder(), kWpcDocumentGlobalFile), STG_MODE_EXCLUSIVE));
    if (file) {
        auto stream = ComPtr<IStream>::Adopt(
            CreateStorageStreamEx(file.Get(), kWpcDocumentGlobalStream, STG_MODE_EXCLUSIVE));
        if (stream)
            m_engine->GetOptionsStream(stream.Get());
        stream.Reset();
        CommitStorage(file.Get());
    }
    CAlbumStorage* storage = GetAlbumStorage();
    if (!storage)
        return;
    ComPtr<IStream> state;
    if (const auto persist = m_engine.As<IPersistStream>(); persist
        && SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, state.GetAddressOf()))
        && SUCCEEDED(persist->Save(state.Get(), TRUE))) {
        const std::vector<BYTE> bytes = StreamBytes(state.Get());
        storage->WriteRootBlob(
            kWpcDocumentEngineStream, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    // The pictures and the engine's state on the disk now, not when the window lets the file
    // go: the tray program reads them from there while the window stays open.
    storage->CommitToDisk();
}

void CWPCDoc::CloseContents()
{
    const CString path = m_strPathName;
    CAlbumDoc::CloseContents(); // kHintStoreEdits first: the form hands the page's edits over
    if (m_listed)
        RemoveOpenDocument(kOpenKindChanger, m_strPathName);
    m_listed = FALSE;
    if (!path.IsEmpty())
        WriteSettingString(kChangerSection, "CurWPCFile", path);
}

void CWPCDoc::SwitchProfile(LPCTSTR path)
{
    if (IsBusy())
        return;
    SetBusy(1);
    StopMonitoring();
    Notify(nullptr, kHintStopViewWork, 0);
    ReleaseStorage(); // the profile left is not saved
    // Nor are its pictures kept: the next save of the new profile would list them among its
    // own (or in place of them), and the changer would show them.
    ReleaseAllItems();
    ClearFoundItems();
    SetPathName(path, FALSE);
    LoadContents();
    Rescan(0, FALSE);
    Notify(nullptr, kHintReloadFinished, 0);
    SetBusy(0);
}

// ---- pictures for the page --------------------------------------------------------------------

void CWPCDoc::GetCurrentImage(BSTR* out)
{
    if (!out)
        return;
    CFrameWnd* frame = GetFrame();
    auto* base = dynamic_cast<CBaseFrame*>(frame);
    CView* mosaic = base ? base->GetMosaicView() : nullptr;
    ComPtr<CImageItem> item; // the view hands it out with a reference
    if (mosaic)
        QueryView(mosaic, kHintQueryFocusItem, reinterpret_cast<DWORD_PTR>(item.GetAddressOf()));
    if (!item)
        return;
    const CString stored = item->m_path; // the stored path; GetPath gives the name alone
    item.Reset();
    CString full;
    CAlbumDoc::ResolveItemPath(full, static_cast<LPCTSTR>(stored));
    if (full.IsEmpty())
        return;
    const std::u16string wide = WideFromText(full);
    *out = SysAllocString(reinterpret_cast<const OLECHAR*>(wide.c_str()));
}

void CWPCDoc::FindImage(LPCOLESTR path)
{
    if (!path) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    const CString text = TextFromWide(path);
    Notify(nullptr, kHintFocusItem, reinterpret_cast<DWORD_PTR>(text.GetString()));
}

// ---- the frame ----------------------------------------------------------------------------------

BOOL CWPCFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (CAlbumFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CView* grid = GetMosaicView();
    return grid && grid != GetActiveView() && grid->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CWPCFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT problemMessage = RegisterWindowMessage(kChangerProblemMessage);
    if (message == problemMessage) {
        // The tray program's engine showed no picture: it says so once, until one is shown
        // again, and here is where the person set the changer up.
        const std::string problem = ChangerWallpaperProblem();
        if (!problem.empty())
            ::MessageBox(m_hWnd, problem.c_str(), "Wallpaper Changer", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (message == WM_CHANGER_PROBLEM) {
        if (auto* doc = dynamic_cast<CWPCDoc*>(GetActiveDocument()))
            ::MessageBox(
                m_hWnd, doc->GetEngineProblem(), "Wallpaper Changer", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return CAlbumFrame::WindowProc(message, wParam, lParam);
}
