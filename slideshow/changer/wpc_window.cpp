// slideshow/changer/wpc_window.cpp
//
// The start of the changer window given to the core's window threads, and the engine's class
// offered inside this process. The window makes its engine by class identifier as every host
// does; the class is the changer library linked into this one, so the engine, its page and
// its messages live in the same window layer as the window that hosts them.
#include "changer/corvace_server.h"
#include "core/frame/ui_threads.h"
#include "core/start_entry.h"
#include "platform/afx/splitter.h"
#include "platform/win32/kernel/kernel.h"
#include "slideshow/changer/wpc_document.h"
#include "slideshow/changer/wpc_view.h"

namespace {

// The splitters around the form give it its own size (the form with the page below it), as
// far as the frame allows: each splitter that holds it in its first row or column.
void FitFormPane(CWPCDoc* doc)
{
    CWPCView* form = nullptr;
    for (POSITION pos = doc->GetFirstViewPosition(); pos && !form;)
        form = dynamic_cast<CWPCView*>(doc->GetNextView(pos));
    if (!form)
        return;
    RECT size {};
    ViewHint hint { kHintQueryFormSize, reinterpret_cast<DWORD_PTR>(&size) };
    form->OnUpdate(nullptr, reinterpret_cast<LPARAM>(&hint), nullptr);
    if (size.right <= size.left || size.bottom <= size.top)
        return;
    CWnd* inner = form;
    while (auto* splitter = dynamic_cast<CSplitterWnd*>(inner->GetParent())) {
        if (splitter->GetRowCount() >= 2 && splitter->GetPane(0, 0) == inner)
            splitter->SetRowInfo(0, size.bottom - size.top + 4, 10);
        if (splitter->GetColumnCount() >= 2 && splitter->GetPane(0, 0) == inner)
            splitter->SetColumnInfo(0, size.right - size.left + 4, 10);
        splitter->RecalcLayout();
        inner = splitter;
    }
}

// Before the frame: the profile named by the request, else the current one.
void PrepareChanger(CCorvaDoc* doc, CString& path, const CString&)
{
    auto* changer = static_cast<CWPCDoc*>(doc);
    if (path.IsEmpty() || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        GetCurrentWpcFile(path);
    changer->LoadSettings();
    changer->SetPathName(path, FALSE);
    changer->LoadContents();
}

// After the initial update: the path again (for the title and the window list), the page
// made, the album read, and the page filled with the engine's bindings.
void FinishChanger(CCorvaDoc* doc, CFrameWnd* frame, const CString&)
{
    auto* changer = static_cast<CWPCDoc*>(doc);
    changer->SetPathName(changer->GetPathName(), FALSE);
    changer->Notify(nullptr, kHintPanesChanged, 0);
    if (auto* mosaicFrame = dynamic_cast<CMosaicFrame*>(frame))
        mosaicFrame->ApplyWindowSettings(&changer->GetWindowLayout());
    FitFormPane(changer);
    changer->Rescan(0, FALSE);
    changer->Notify(nullptr, kHintReloadFinished, 0);
    // What went wrong with the engine is told once the window is there to own the message.
    if (!changer->GetEngineProblem().IsEmpty())
        ::PostMessage(frame->m_hWnd, WM_CHANGER_PROBLEM, 0, 0);
}

void LoadChangerWindow()
{
    RegisterChangerWindowKind();
}

const bool registered = (AddSettingsLoader(&LoadChangerWindow), true);

} // namespace

void RegisterChangerWindowKind()
{
    (void)registered;
    static DWORD cookie = 0;
    if (!cookie) {
        ComPtr<IClassFactory> factory;
        if (SUCCEEDED(CorvaceGetClassObject(CLSID_KdxChanger, IID_IClassFactory,
                reinterpret_cast<void**>(factory.GetAddressOf()))))
            CoRegisterClassObject(
                CLSID_KdxChanger, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    }
    WindowKindClasses changer;
    changer.document = RUNTIME_CLASS(CWPCDoc);
    changer.frame = RUNTIME_CLASS(CWPCFrame);
    changer.view = RUNTIME_CLASS(CWPCView);
    changer.prepare = &PrepareChanger;
    changer.finish = &FinishChanger;
    SetWindowKindClasses(601, changer);
}
