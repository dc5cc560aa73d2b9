// print/print_job.cpp
//
// The print job, the print engine and the process-wide map from a printer DC to the engine
// printing on it (the spooler's abort procedure is given only the DC).
//
// Job states:   new (0) --Start--> started (1) --Stop--> stopped (2); Start is taken once.
#include "print/print_job.h"

#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"
#include "print/guarded_spool.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <unordered_map>

const IID IID_IPrintSource
    = { 0xD32190A1, 0xCE55, 0x11D2, { 0x83, 0x80, 0x00, 0xC0, 0x95, 0xEC, 0x01, 0x32 } };

namespace {

// The engine printing on each printer DC that has an abort procedure.
class PrintEngineMap {
public:
    // Replaces an earlier entry for the same DC. The pointer is not counted, so Remove has to run
    // before the engine goes away; CPrintEngine::Print does both within one call.
    void Set(HDC hdc, IPrintEngine* engine)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_map[hdc] = engine;
    }
    void Remove(HDC hdc)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_map.erase(hdc);
    }
    // The lock is released before the engine is used. The pointer stays good because the spooler
    // calls back while that engine's Print is still running.
    IPrintEngine* Find(HDC hdc)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto it = m_map.find(hdc);
        return it == m_map.end() ? nullptr : it->second;
    }

private:
    std::mutex m_lock; // guards m_map
    std::unordered_map<HDC, IPrintEngine*> m_map;
};

// Built on first use, so it does not depend on the order in which static objects are constructed.
PrintEngineMap& EngineMap()
{
    static PrintEngineMap s_map;
    return s_map;
}

// The runner used until another is installed: prints on the calling thread, without progress or a
// way to cancel. ClearPages has to come first, because it creates the list that BuildPages fills.
void DirectPrinting(HWND, IPrintJob* job)
{
    job->ClearPages();
    job->BuildPages(nullptr, nullptr);
    job->Print(nullptr, nullptr, nullptr, nullptr);
}

std::mutex g_runnerLock; // guards g_runner
PrintProgressRunner g_runner = DirectPrinting;

// Sends a finished page list to the printer. The settings and pages are borrowed pointers that
// must outlive Print, and both must be set before it. Spooler results are kept in members, from
// which Print works out the error text that ShowError displays.
class CPrintEngine final : public CRefCounted<Implements<IPrintEngine>> {
public:
    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    ~CPrintEngine() override
    {
        // The printer DC is kept after Print for reuse by the same engine and is released only
        // here.
        if (m_hdc)
            GuardedDeleteDC(m_hdc);
    }

    HRESULT SetPrinterSettings(PrinterSettings* settings) override
    {
        if (!settings)
            return E_INVALIDARG;
        m_settings = settings;
        return S_OK;
    }
    HRESULT SetPages(PrintPageList* pages) override
    {
        if (!pages)
            return E_INVALIDARG;
        m_pages = pages;
        return S_OK;
    }
    HRESULT SetPageRange(const PageRange* range) override
    {
        m_range = range ? *range : PageRange {};
        return S_OK;
    }
    HRESULT SetOutputFile(LPCTSTR name) override
    {
        m_outputFile = name ? name : "";
        return S_OK;
    }
    HRESULT Print(PrintAbortCallback abort, void* abortData, PrintProgressCallback progress,
        void* progressData, HWND owner) override;
    HRESULT ShowError(HWND owner) override
    {
        if (!m_errorText.IsEmpty())
            MessageBox(owner, m_errorText, "Glimmora", MB_OK | MB_ICONSTOP);
        return S_OK;
    }
    CString GetErrorText() override { return m_errorText; }

    // The abort procedure's way in.
    BOOL Abort(int code)
    {
        // With no callback, printing simply goes on. A refusal is remembered in m_cancelled, which
        // Print tests after the spooler calls, since the abort procedure runs inside them.
        if (!m_abort)
            return TRUE;
        const BOOL goOn = m_abort(this, m_abortData, code);
        if (!goOn)
            m_cancelled = 1;
        return goOn;
    }

private:
    HDC m_hdc = nullptr;
    DWORD m_cancelled = 0;
    // The start values of these four results count as success, so a step that was never reached is
    // not reported as a failure.
    int m_startDoc = 1;
    int m_endDoc = 0;
    int m_startPage = 1;
    int m_pageStatus = 0;
    CString m_errorText;
    PrintPageList* m_pages = nullptr;
    PageRange m_range {};
    CString m_outputFile;
    PrinterSettings* m_settings = nullptr;
    PrintAbortCallback m_abort = nullptr;
    void* m_abortData = nullptr;
    PrintProgressCallback m_progress = nullptr;
    void* m_progressData = nullptr;
};

// Runs the whole document in order: create the DC, register the abort procedure, start the
// document, replay the pages in range, end or abort, then turn the recorded results into one error
// text. A cancelled job returns S_OK, so no message is shown for it.
HRESULT CPrintEngine::Print(PrintAbortCallback abort, void* abortData,
    PrintProgressCallback progress, void* progressData, HWND owner)
{
    m_abort = abort;
    m_abortData = abortData;
    m_progress = progress;
    m_progressData = progressData;
    if (!m_settings || !m_pages)
        return E_INVALIDARG;
    // Clears an older error code, so the number in the message below comes from the attempt to
    // create the DC.
    SetLastError(0);
    if (!m_hdc)
        m_hdc = CreatePrinterDC(m_settings->m_deviceName, AsDevMode(m_settings->m_devMode), FALSE);
    if (!m_hdc) {
        const DWORD error = GetLastError();
        char text[257];
        std::snprintf(text, sizeof text,
            "Current printer is unavailable.\r\nReinstall this printer or choose another "
            "one.\r\nDevice: %s\r\nNT detected: %s\r\nError %lu",
            static_cast<LPCTSTR>(m_settings->m_deviceName), "yes",
            static_cast<unsigned long>(error));
        m_errorText = text;
        return E_FAIL;
    }
    m_errorText.Empty();
    DOCINFOA info { 20, "Glimmora",
        m_outputFile.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_outputFile), nullptr, 0 };
    // The engine is entered in the map before the procedure is set, because PrintAbortProc answers
    // FALSE for an unknown DC and would cancel the job. Both must be in place before the document
    // starts.
    if (abort) {
        EngineMap().Set(m_hdc, this);
        SetAbortProc(m_hdc, PrintAbortProc);
    }
    m_startDoc = GuardedStartDoc(m_hdc, &info);
    if (m_startDoc >= 1) {
        // The abort procedure may already have been called while the document was starting.
        if (!m_cancelled) {
            const int pages = m_pages->GetCount();
            for (int i = 0; i < pages; ++i) {
                // Page numbers are zero-based here. Skipped pages make no progress call, and the
                // total passed to the callback is still that of the whole list.
                if (!m_range.Includes(static_cast<DWORD>(i)))
                    continue;
                if (m_progress && !m_progress(this, m_progressData, i, pages)) {
                    // A refusal from the progress callback is recorded like an application abort:
                    // negative, so the document is aborted below, but silent in the error switch.
                    m_pageStatus = SP_APPABORT;
                    break;
                }
                m_startPage = GuardedStartPage(m_hdc);
                // Sets a negative page status so that the document is aborted and not ended.
                if (m_startPage < 1 || m_cancelled) {
                    m_pageStatus = -1;
                    break;
                }
                RenderContext context;
                context.InitForPrinting(m_hdc, owner);
                // Text is drawn without a background box, so it does not blank out what lies under
                // it; the old mode is put back before the page ends.
                const int oldMode = SetBkMode(m_hdc, TRANSPARENT);
                m_pages->GetPage(i)->Replay(&context);
                SetBkMode(m_hdc, oldMode);
                m_pageStatus = GuardedEndPage(m_hdc);
                if (m_pageStatus < 0 || m_cancelled || context.status == 2)
                    break;
            }
        }
        // An aborted document must not be ended as well, so exactly one of the two calls follows a
        // successful start.
        if (m_pageStatus < 0 || m_cancelled)
            GuardedAbortDoc(m_hdc);
        else
            m_endDoc = GuardedEndDoc(m_hdc);
    }
    // Only now can the entry go, since the spooler may call the abort procedure while the document
    // is being ended.
    if (abort)
        EngineMap().Remove(m_hdc);

    HRESULT result = S_OK;
    auto fail = [&](const char* text) {
        m_errorText = text;
        result = E_FAIL;
    };
    // The earliest failing stage decides the message.
    if (m_startDoc < 1) {
        fail("Printer error while starting document.");
    } else if (m_startPage < 1) {
        // SP_APPABORT is -2, whose binary form has the SP_NOTREPORTED bit 0x4000 set, so a refused
        // page does enter this branch; the switch then leaves the result at S_OK.
        fail("Printer error while starting page.");
    } else if ((m_pageStatus < 0 && (m_pageStatus & SP_NOTREPORTED)) || m_endDoc < 0) {
        // A failure the spooler reported to the user itself has the bit cleared.
        const int code = m_pageStatus < 0 ? m_pageStatus : m_endDoc;
        switch (code) {
        case SP_OUTOFMEMORY:
            fail("Not enough memory is available for spooling.");
            break;
        case SP_OUTOFDISK:
            fail("Not enough disk space is currently available for spooling.");
            break;
        case SP_USERABORT:
        case SP_APPABORT:
            break;
        default:
            fail("An error was occurred while printing.");
            break;
        }
    }
    // Cancelling can make any spooler call fail, so errors recorded after it are not passed on.
    return m_cancelled ? S_OK : result;
}

// Owns the printer settings, printer list and pages of one print run and ties the source to the
// engine. The source and the dialogs get plain pointers to these, valid while the job lives and
// the object is not replaced.
class CPrintJob final : public CRefCounted<Implements<IPrintJob>> {
public:
    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

    // Does the whole run in one call: loads the settings, shows the source's dialog, saves what
    // was chosen, and hands over to the progress runner if the user pressed Print.
    HRESULT Start(HWND parent, IPrintSource* source, LPCTSTR suffix) override
    {
        if (!source)
            return E_INVALIDARG;
        if (m_state != 0)
            return E_FAIL;
        // Set before any work, so a start that fails later still uses up the job.
        m_state = 1;
        m_parent = parent;
        m_source = ComPtr<IPrintSource>(source);
        m_source->LoadSettings(suffix);
        GetPrinterSettings(suffix);
        // 2 means do not print, so a dialog that leaves the result untouched prints nothing.
        DWORD result = 2;
        const HRESULT hr = m_source->RunPrintDialog(this, &result, suffix);
        if (FAILED(hr))
            return hr;
        // Settings are saved for any dialog that ran without an error, also when nothing is to be
        // printed.
        m_source->SaveSettings(suffix);
        if (m_settings)
            m_settings->Save(suffix);
        if (result == 1) {
            PrintProgressRunner runner;
            {
                // The runner is copied and the lock released before it runs. Held during printing,
                // the lock would block SetPrintProgressRunner for the whole job, or deadlock if
                // the runner called it.
                std::lock_guard<std::mutex> hold(g_runnerLock);
                runner = g_runner;
            }
            runner(parent, this);
        }
        return hr;
    }
    HRESULT Stop(BYTE* stopped) override
    {
        if (m_state != 1)
            return E_FAIL;
        m_state = 2;
        if (stopped)
            *stopped = 1;
        return E_NOTIMPL;
    }
    HRESULT Run() override { return E_NOTIMPL; }
    HWND GetParentWindow() override { return m_parent; }
    IPrintSource* GetSource() override { return m_source.Get(); }
    PrintPageList* GetPages() override { return m_pages.get(); }
    // The first call lists the printers, loads the settings and matches them against the list.
    // Later calls return the same object and ignore the suffix.
    PrinterSettings* GetPrinterSettings(LPCTSTR suffix) override
    {
        if (m_settings)
            return m_settings.get();
        m_printers = std::make_unique<PrinterList>();
        m_printers->Enumerate();
        m_settings = std::make_unique<PrinterSettings>();
        m_settings->Load(suffix);
        m_settings->Resolve(m_printers.get());
        return m_settings.get();
    }
    PrinterSettings* PrinterSettingsPtr() override { return m_settings.get(); }
    // Takes ownership and deletes the earlier settings, so pointers obtained from
    // GetPrinterSettings before this call no longer hold.
    void SetPrinterSettings(PrinterSettings* settings) override { m_settings.reset(settings); }
    PrinterList* GetPrinterList() override { return m_printers.get(); }
    HRESULT BuildPages(JobLayoutCallback callback, void* data) override
    {
        if (!m_source)
            return 0;
        GLIMMORA_ASSERT(m_pages);
        // Starts as Letter in twips, 8.5 x 1440 = 12240 by 11 x 1440 = 15840, in case there are no
        // settings to fill it in.
        PageInfo page { nullptr, 12240, 15840, FALSE };
        if (m_settings)
            m_settings->GetPageInfo(&page, m_printers.get(), TRUE);
        // Lives on the stack, which suffices because the source uses it only during the BuildPages
        // call below.
        Forward forward { callback, data };
        const HRESULT hr
            = m_source->BuildPages(m_pages.get(), &page, callback ? Trampoline : nullptr, &forward);
        // The information context was requested for measuring text during layout, and this method
        // has to release it.
        if (page.hdc)
            GuardedDeleteDC(page.hdc);
        return hr;
    }
    // Creates the list on the first call and empties it on later ones; it must precede BuildPages,
    // which asserts that the list exists.
    void ClearPages() override
    {
        if (m_pages)
            m_pages->Clear();
        else
            m_pages = std::make_unique<PrintPageList>();
    }
    BOOL GetPageInfo(PageInfo* out, BOOL withInformationContext) override
    {
        if (!out)
            return FALSE;
        GLIMMORA_ASSERT(m_settings);
        return m_settings->GetPageInfo(out, m_printers.get(), withInformationContext);
    }
    int Print(PrintAbortCallback abort, void* abortData, PrintProgressCallback progress,
        void* progressData) override;

private:
    struct Forward {
        JobLayoutCallback callback;
        void* data;
    };
    // Adapts the source's callback to the job's shorter one. It is installed only when there is a
    // callback, so the pointer needs no test; the same holds for the two trampolines of Print.
    static BOOL Trampoline(
        IPrintSource*, PrintPageList*, void* data, int total, const RECT* changed)
    {
        auto* forward = static_cast<Forward*>(data);
        return forward->callback(forward->data, total, changed);
    }

    HWND m_parent = nullptr;
    ComPtr<IPrintSource> m_source;
    std::unique_ptr<PrintPageList> m_pages;
    std::unique_ptr<PrinterSettings> m_settings;
    std::unique_ptr<PrinterList> m_printers;
    DWORD m_state = 0;
};

// The caller's callbacks, reached through the engine's.
struct CallerCallbacks {
    PrintAbortCallback abort;
    void* abortData;
    PrintProgressCallback progress;
    void* progressData;
};

BOOL AbortTrampoline(IPrintEngine* engine, void* data, int code)
{
    auto* c = static_cast<CallerCallbacks*>(data);
    return c->abort(engine, c->abortData, code);
}

BOOL ProgressTrampoline(IPrintEngine* engine, void* data, int page, int pages)
{
    auto* c = static_cast<CallerCallbacks*>(data);
    return c->progress(engine, c->progressData, page, pages);
}

// Uses a new engine for each call, so no cancellation or error carries over from an earlier print.
// The return value is 1 whatever happens; failures reach the user through ShowError.
int CPrintJob::Print(
    PrintAbortCallback abort, void* abortData, PrintProgressCallback progress, void* progressData)
{
    ComPtr<IPrintEngine> engine;
    if (FAILED(CreatePrintEngine(engine.GetAddressOf())))
        return 1;
    // Without settings or pages the engine refuses with E_INVALIDARG and leaves its error text
    // empty, so ShowError then displays nothing.
    if (m_settings)
        engine->SetPrinterSettings(m_settings.get());
    if (m_pages)
        engine->SetPages(m_pages.get());
    PageRange range {};
    if (m_source)
        m_source->GetPageRange(&range);
    engine->SetPageRange(&range);
    char file[260] = {};
    // The source fills the buffer when output goes to a file. Otherwise the engine gets null,
    // which clears the name, and the document goes to the printer's own port.
    const BOOL toFile = m_source && m_source->GetPrintToFile(file);
    engine->SetOutputFile(toFile ? file : nullptr);
    CallerCallbacks callers { abort, abortData, progress, progressData };
    const HRESULT hr = engine->Print(abort ? AbortTrampoline : nullptr, &callers,
        progress ? ProgressTrampoline : nullptr, &callers, m_parent);
    if (FAILED(hr))
        engine->ShowError(m_parent);
    return 1;
}

} // namespace

BOOL PrintAbortProc(HDC hdc, int code)
{
    // The downcast holds because CPrintEngine::Print is the only place that enters engines in the
    // map. For a DC that is not there, FALSE tells the spooler to cancel.
    auto* engine = static_cast<CPrintEngine*>(EngineMap().Find(hdc));
    return engine ? engine->Abort(code) : FALSE;
}

HRESULT CreatePrintJob(IPrintJob** job)
{
    if (!job)
        return E_INVALIDARG;
    *job = new (std::nothrow) CPrintJob();
    return *job ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreatePrintEngine(IPrintEngine** engine)
{
    if (!engine)
        return E_INVALIDARG;
    *engine = new (std::nothrow) CPrintEngine();
    return *engine ? S_OK : E_OUTOFMEMORY;
}

void SetPrintProgressRunner(PrintProgressRunner runner)
{
    std::lock_guard<std::mutex> hold(g_runnerLock);
    // Null brings back direct printing, so g_runner can be called without a test.
    g_runner = runner ? runner : DirectPrinting;
}
