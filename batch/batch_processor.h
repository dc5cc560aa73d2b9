// batch/batch_processor.h
//
// CBatchProcessor runs a scenario over a list of work items in a worker thread, in three
// stages: "For every image" per item and page, "For all images" once over the set, and "For
// results" over the files the stages produced. It reports to a progress window with the
// registered message WM_BATCH_PROCESS_NOTIFICATION, keeps the processed and error counts,
// and writes an optional log with a summary.
//
// States: idle -> running (stage 1, 2, 3) -> finished (summary written, log closed, -1 sent);
// running -> stopping when the stop event is signalled; the worker tests it before every
// item and every step and in every progress callback. Start and Stop run under the critical
// section; counters, result and log are the worker's during a run and the caller's after it.
//
// Stage 1 can work on several items at once (SetWorkerCount): each worker has its own copy
// of the bag, and the items' log entries, counts and result files are taken in item order,
// so the log reads as a one-worker run. Only for scenarios whose every-image steps keep no
// state between items (the multi-page step does); the default is one worker.
#pragma once

#include "batch/scenario_function.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"

#include <utility>
#include <vector>

class CBatchItem;
class CParamBag;
class CScenario;

// The registered message the progress window receives (wParam code, lParam value).
UINT GetBatchProcessNotificationMessage();

// Run results.
constexpr int kBatchCompleted = 0;
constexpr int kBatchStopped = 1;
constexpr int kBatchFatal = -2;

class CBatchProcessor {
public:
    CBatchProcessor(); // reads General/LogToFile and General/LogFileName
    ~CBatchProcessor();
    CBatchProcessor(const CBatchProcessor&) = delete;
    CBatchProcessor& operator=(const CBatchProcessor&) = delete;

    // 0 started, 1 a run is active, -1 the thread cannot be made.
    int Start(CPtrArray* items, CScenario* scenario);
    // Asks a running worker to stop and waits for it.
    void Stop();
    // Waits for a worker that ends by itself (after its notification -1).
    void Wait();

    void SetProgressWindow(HWND window) { m_progressWindow = window; }
    // Takes over the caller's reference to bag and releases the previous bag (the processor
    // releases the last one when it goes).
    void SetParamBag(CParamBag* bag);
    CParamBag* GetParamBag() const { return m_bag.Get(); }
    void SetItems(CPtrArray* items) { m_items = items; }
    CPtrArray* GetItems() const { return m_items; }
    void SetScenario(CScenario* scenario) { m_scenario = scenario; }
    HANDLE CreateStartEvent();
    void SetLogToFile(BOOL log, LPCTSTR fileName);
    void SetWorkerCount(int count) { m_workerCount = count < 1 ? 1 : count; }

    BOOL IsStopRequested() const;
    void ResetIncrement();
    DWORD NextIncrement() { return ++m_increment; }
    void PublishIncrement();
    DWORD GetIncrement() const { return m_increment; }

    LRESULT NotifyProgress(int code, LPARAM value);
    LRESULT NotifyText(LPCTSTR text) { return NotifyProgress(6, reinterpret_cast<LPARAM>(text)); }

    // success FALSE counts an error; the text is written unchanged when the log is open.
    void WriteLog(LPCTSTR text, BOOL success);
    void WriteLogText(LPCTSTR text);
    DWORD AddProcessedCount(DWORD n);

    void OpenLog();
    void WriteSummary(int result);
    void CloseLog(int result);
    void GetResults(DWORD* processed, DWORD* errors, CString* logFileName, int* result) const;
    // A line a step leaves for the person at the end of the run (what it could not do beside
    // the files it wrote); the result dialog shows it in place of the run's own line.
    void SetRunNote(LPCTSTR note) { m_runNote = note ? note : ""; }
    const CString& GetRunNote() const { return m_runNote; }
    // A window a step asks for (a kind of RequestOpenWindow and its path) is opened only when
    // the person has seen the run's result: opened under the modal result box it would cover
    // the box and leave the owner window looking frozen.
    void OpenWindowAfterRun(int kind, LPCTSTR path);
    void OpenWindowsAfterRun();

    // The "For every image" list for one item (also used item by item by the acquisition
    // wizards); the result is an outcome code, 1 when a stop came inside the item.
    int RunEveryImage(CBatchItem* item, CString* message, CStringArray* results);

    // The processor's callback: -1 to stop, else 1 after passing code and text on.
    static int ProgressCallbackProc(int, int, ProgressContext* context);

    // The worker's whole run, on the calling thread (Start runs it in the worker).
    void Run();

private:
    int RunEveryImageWith(
        CBatchItem* item, CParamBag* bag, CString* message, CStringArray* results, bool notify);
    bool StageEveryImage(CStringArray& results);
    bool StageEveryImageParallel(CStringArray& results);
    bool StageAllImages(CStringArray& results);
    bool StageResults(CStringArray& results);
    void TakeItemOutcome(int r, const CString& message, bool& endStage);
    static DWORD ThreadProc(LPVOID parameter);

    HANDLE m_thread = nullptr;
    CRITICAL_SECTION m_lock;
    HANDLE m_stopEvent = nullptr;
    CPtrArray* m_items = nullptr;
    DWORD m_errors = 0;
    DWORD m_processed = 0;
    BOOL m_logToFile = FALSE;
    CString m_logFileName;
    HANDLE m_log = nullptr;
    int m_result = 0;
    CString m_runNote; // written by the worker, read after it
    std::vector<std::pair<int, CString>> m_windowsAfterRun; // likewise
    CScenario* m_scenario = nullptr;
    HWND m_progressWindow = nullptr;
    DWORD m_increment = 0;
    ComPtr<CParamBag> m_bag;
    HANDLE m_startEvent = nullptr;
    int m_workerCount = 1;
};
