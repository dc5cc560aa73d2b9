// batch/batch_processor.cpp
//
// The worker's run: the three stages, the progress notifications, the counts and the log.
#include "batch/batch_processor.h"

#include "batch/batch_item.h"
#include "batch/internal/batch_texts.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "core/open_request.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "platform/win32/user/user.h"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Runs a scenario on a worker thread and reports to a window and a log. Start creates the thread,
// which enters Run; there one list of result paths passes through the stages: the first fills it
// with the current file of each page, the second gets it whole, the third runs its steps on each
// path. A stage returns false once m_result says stopped or fatal, and the later stages are then
// left out. The lock covers only starting and joining the worker, which hears of a stop through
// the stop event. Window, bag, log settings and start event must be set before Start.
CString LocalTimeText()
{
    char text[128] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%c", &local);
    return text;
}

} // namespace

UINT GetBatchProcessNotificationMessage()
{
    // The library registers its messages once; the progress dialog listens to that one.
    return WM_BATCH_PROCESS_NOTIFICATION;
}

CBatchProcessor::CBatchProcessor()
{
    InitializeCriticalSection(&m_lock);
    // Manual reset, because the event is polled in many places: an auto-reset event would be used
    // up by the first test that saw it.
    m_stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_logToFile = ReadSettingDword("General", "LogToFile", 0) != 0;
    m_logFileName = ReadSettingString("General", "LogFileName", "");
}

CBatchProcessor::~CBatchProcessor()
{
    // The worker uses the events and the log, so it has to be joined before they are closed.
    Stop();
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
    if (m_startEvent)
        CloseHandle(m_startEvent);
    if (m_log)
        CloseHandle(m_log);
    DeleteCriticalSection(&m_lock);
}

void CBatchProcessor::SetParamBag(CParamBag* bag)
{
    // Attach takes the reference over without adding one; handing in the bag already held changes
    // nothing.
    if (m_bag != bag)
        m_bag.Attach(bag);
}

HANDLE CBatchProcessor::CreateStartEvent()
{
    // Made once and owned by the processor. Run waits only if the event exists, so it has to be
    // created before Start, and the caller signals it when the run may begin.
    if (!m_startEvent)
        m_startEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    return m_startEvent;
}

void CBatchProcessor::SetLogToFile(BOOL log, LPCTSTR fileName)
{
    m_logToFile = log;
    // An empty name makes OpenLog build one in the temporary folder.
    m_logFileName = fileName ? fileName : "";
}

int CBatchProcessor::Start(CPtrArray* items, CScenario* scenario)
{
    EnterCriticalSection(&m_lock);
    int result = 0;
    // m_thread stays set after the worker has ended, until Stop or Wait closes the handle, so a
    // finished run must be collected before the next Start succeeds.
    if (m_thread) {
        result = 1;
    } else {
        m_processed = m_errors = 0;
        m_runNote.Empty();
        m_scenario = scenario;
        // Items and scenario are borrowed: the caller keeps them alive until the worker is joined.
        // They are set before the thread exists, as it reads them at once.
        m_items = items;
        m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
        if (!m_thread)
            result = -1;
    }
    LeaveCriticalSection(&m_lock);
    return result;
}

void CBatchProcessor::Stop()
{
    EnterCriticalSection(&m_lock);
    SetEvent(m_stopEvent);
    if (m_thread) {
        // Waits while holding the lock, so the worker itself must not call Start, Stop or Wait.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    // Reset only after the join: earlier, the worker could miss the signal; not at all, and the
    // next run would stop at its first test.
    ResetEvent(m_stopEvent);
    LeaveCriticalSection(&m_lock);
}

void CBatchProcessor::Wait()
{
    EnterCriticalSection(&m_lock);
    if (m_thread) {
        // Leaves the stop event alone, so the run goes to its natural end.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    LeaveCriticalSection(&m_lock);
}

DWORD CBatchProcessor::ThreadProc(LPVOID parameter)
{
    static_cast<CBatchProcessor*>(parameter)->Run();
    return 0;
}

BOOL CBatchProcessor::IsStopRequested() const
{
    // A zero timeout makes this a test that does not block.
    return WaitForSingleObject(m_stopEvent, 0) == WAIT_OBJECT_0;
}

void CBatchProcessor::ResetIncrement()
{
    m_increment = 0;
    if (m_bag)
        m_bag->PutDword(kBagIncrement, 0);
}

void CBatchProcessor::PublishIncrement()
{
    // Counts first, then publishes: with the reset to 0 at the start of a stage, the first item's
    // steps read 0 and the second's read 1.
    const DWORD next = NextIncrement();
    if (m_bag)
        m_bag->PutDword(kBagIncrement, next);
}

LRESULT CBatchProcessor::NotifyProgress(int code, LPARAM value)
{
    if (!m_progressWindow || !IsWindow(m_progressWindow))
        return 0;
    // SendMessage returns only after the window has handled the message, so text passed by pointer
    // need only live for this call. It also means a slow handler holds up the sender.
    return SendMessage(
        m_progressWindow, GetBatchProcessNotificationMessage(), static_cast<WPARAM>(code), value);
}

void CBatchProcessor::WriteLog(LPCTSTR text, BOOL success)
{
    // Counted before the log is looked at, so errors add up in runs without a log too.
    if (!success)
        ++m_errors;
    WriteLogText(text);
}

void CBatchProcessor::WriteLogText(LPCTSTR text)
{
    if (!m_log || !text || !*text)
        return;
    DWORD written = 0;
    WriteFile(m_log, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

DWORD CBatchProcessor::AddProcessedCount(DWORD n)
{
    m_processed += n;
    // Returns the amount added, not the new total.
    return n;
}

void CBatchProcessor::OpenLog()
{
    if (!m_logToFile || m_log)
        return;
    if (m_logFileName.IsEmpty()) {
        char folder[MAX_PATH] = {};
        if (GetTempPath(MAX_PATH, folder) == 0)
            return;
        // GetTempPath ends its result with a separator, so none is added. The name is kept in
        // m_logFileName, where GetResults finds it, and a later run of this processor writes to
        // the same name again.
        m_logFileName.Format("%scorva%lx.log", folder, static_cast<unsigned long>(GetTickCount()));
    }
    HANDLE file = CreateFile(
        m_logFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The other methods test m_log against null, so the failure value is turned into null; the run
    // then goes on without a log.
    m_log = file == INVALID_HANDLE_VALUE ? nullptr : file;
}

void CBatchProcessor::WriteSummary(int result)
{
    // Stored even when no log is open, because GetResults hands it out.
    m_result = result;
    if (!m_log)
        return;
    CString line;
    line.Format(batch_text::kFilesProcessed, static_cast<unsigned long>(m_processed),
        static_cast<unsigned long>(m_errors));
    line += batch_text::kLineEnd;
    if (result == kBatchFatal)
        line += CString(batch_text::kFatalError) + batch_text::kLineEnd;
    else if (result == kBatchStopped)
        line += CString(batch_text::kStoppedByUser) + batch_text::kLineEnd;
    WriteLogText(line);
}

void CBatchProcessor::CloseLog(int result)
{
    WriteSummary(result);
    if (m_log) {
        CloseHandle(m_log);
        m_log = nullptr;
    }
    // Sent last, so a window that reacts by asking for the results finds them complete and the log
    // closed.
    NotifyProgress(-1, 0);
}

void CBatchProcessor::GetResults(
    DWORD* processed, DWORD* errors, CString* logFileName, int* result) const
{
    if (processed)
        *processed = m_processed;
    if (errors)
        *errors = m_errors;
    if (logFileName)
        *logFileName = m_logFileName;
    if (result)
        *result = m_result;
}

int CBatchProcessor::ProgressCallbackProc(int, int, ProgressContext* context)
{
    if (!context || !context->processor || context->processor->IsStopRequested())
        return -1;
    // Code 100 means there is nothing to pass on: the first stage presets it, so a step's callback
    // only tests for a stop until the step sets another code.
    if (context->code != 100)
        context->processor->NotifyProgress(
            static_cast<int>(context->code), reinterpret_cast<LPARAM>((LPCTSTR)context->text));
    return 1;
}

void CBatchProcessor::Run()
{
    m_result = 0;
    // LoadPageBitmap reads this as the owner of its insert-disk prompt.
    if (m_bag)
        m_bag->PutDword(
            kBagParentHwnd, static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(m_progressWindow)));
    if (m_logToFile)
        OpenLog();
    // Waits at most 30 seconds; the run then starts even if the event was never signalled.
    if (m_startEvent)
        WaitForSingleObject(m_startEvent, 30000);
    NotifyProgress(0, m_items ? m_items->GetSize() : 0);
    WriteLog(CString(batch_text::kStartedAt) + LocalTimeText() + batch_text::kLineEnd, TRUE);
    CStringArray results;
    if (m_scenario) {
        // A stage that returns false skips the later ones, but the closing log line and CloseLog
        // below still follow.
        const bool go
            = m_workerCount > 1 ? StageEveryImageParallel(results) : StageEveryImage(results);
        if (go && StageAllImages(results))
            StageResults(results);
    }
    WriteLog(CString(batch_text::kLineEnd) + batch_text::kFinishedAt + LocalTimeText()
            + batch_text::kLineEnd + batch_text::kLineEnd,
        TRUE);
    CloseLog(m_result);
}

int CBatchProcessor::RunEveryImage(CBatchItem* item, CString* message, CStringArray* results)
{
    return RunEveryImageWith(item, m_bag.Get(), message, results, true);
}

int CBatchProcessor::RunEveryImageWith(
    CBatchItem* item, CParamBag* bag, CString* message, CStringArray* results, bool notify)
{
    int result = 0;
    int pages = 1;
    // Only items with a record are probed for their pages; others run as a single page. An
    // unreadable file also keeps one page and still goes through the steps, as one of them may
    // make a file of its own.
    if (item->GetItemRecord()) {
        KitFileInfo info {};
        const CString source = item->GetSourcePath();
        const BOOL unreadable = KitFileInformation(source, &info, nullptr) != KIT_SUCCESS;
        if (unreadable) {
            *message = CString(batch_text::kReading) + source + batch_text::kError
                + batch_text::kLineEnd;
        } else if (info.TotalPages > 0) {
            pages = info.TotalPages;
        }
        item->SetPageCount(pages);
        item->SetUnreadable(unreadable);
    }
    ProgressContext context;
    context.processor = this;
    context.code = 100;
    int outcome = 0;
    const CString source = item->GetSourcePath();
    for (int page = 0; page < pages; ++page) {
        // The whole step list runs on one page before the next page begins.
        for (IScenarioFunction* f : m_scenario->GetList(CScenario::kEveryImage)) {
            if (IsStopRequested()) {
                result = 1;
                break;
            }
            if (notify)
                NotifyText(source + batch_text::kApplying + f->GetName());
            const HRESULT r = f->ProcessItem(
                item, page, bag, ProgressCallbackProc, &context, message, &outcome);
            // A negative return ends this page's steps without setting a result of its own.
            if (r < 0)
                break;
            if (outcome != 0) {
                result = outcome;
                break;
            }
            // A return of 1 also ends the list for this page, but as a normal finish.
            if (r == 1)
                break;
        }
        // A skip or a stop ends the item, while an error outcome lets the remaining pages run.
        if (result == kOutcomeSkipped || result == 1 || IsStopRequested())
            break;
        if (outcome == 0 && results) {
            const CString* current = item->GetResultFile(0, page);
            // A page for which no step stored a current file adds an empty string.
            results->Add(current ? *current : CString());
        }
    }
    // A file that could not be read and that no step made anything of failed: its line says
    // so, and it is counted with the errors.
    if (result == kOutcomeSuccess && item->IsUnreadable()) {
        // An unreadable source ran as one page, so page 0 is the only one to look at.
        const CString* made = item->GetResultFile(0, 0);
        if (!made || made->IsEmpty())
            result = kOutcomeError;
    }
    return result;
}

void CBatchProcessor::TakeItemOutcome(int r, const CString& message, bool& endStage)
{
    // Success and error count as processed, a skip counts only as an error, and a stop counts as
    // neither: one success, one error and one skip give 2 processed and 2 errors. m_result holds
    // the latest outcome, so a success after an error replaces it while m_errors keeps the count.
    switch (r) {
    case kOutcomeSuccess:
        WriteLog(message, TRUE);
        ++m_processed;
        m_result = r;
        break;
    case kOutcomeError:
        ++m_processed;
        WriteLog(message, FALSE);
        m_result = r;
        break;
    case kOutcomeFatal:
        ++m_processed;
        WriteLog(message, FALSE);
        m_result = kBatchFatal;
        endStage = true;
        break;
    case kOutcomeStopped:
        m_result = kBatchStopped;
        endStage = true;
        break;
    case kOutcomeSkipped:
        WriteLog(message, FALSE);
        m_result = r;
        break;
    default:
        break;
    }
}

bool CBatchProcessor::StageEveryImage(CStringArray& results)
{
    ResetIncrement();
    const INT_PTR count = m_items ? m_items->GetSize() : 0;
    for (INT_PTR i = 0; i < count; ++i) {
        if (IsStopRequested()) {
            m_result = kBatchStopped;
            break;
        }
        auto* item = static_cast<CBatchItem*>(m_items->GetAt(i));
        bool endStage = false;
        if (item) {
            NotifyProgress(1, reinterpret_cast<LPARAM>((LPCTSTR)item->GetSourcePath()));
            CString message;
            const int r = RunEveryImage(item, &message, &results);
            item->FreeWorkData();
            TakeItemOutcome(r, message, endStage);
        }
        // Runs for null entries too, which keeps the number equal to the array index.
        PublishIncrement();
        if (endStage)
            break;
    }
    // Errors and skips do not bar the next stage.
    return m_result != kBatchFatal && m_result != kBatchStopped;
}

// Items run on several workers, each with its own copy of the bag whose "Increment" is the
// item's index; the outcomes are taken in item order by this thread as they become ready.
bool CBatchProcessor::StageEveryImageParallel(CStringArray& results)
{
    ResetIncrement();
    const INT_PTR count = m_items ? m_items->GetSize() : 0;
    struct Slot {
        bool ready = false;
        int r = 0;
        CString message;
        CStringArray results;
    };
    // One slot per item, as workers finish out of order while the outcomes are taken by index.
    std::vector<Slot> slots(count);
    std::mutex lock;
    std::condition_variable readyChanged;
    std::atomic<INT_PTR> next { 0 };
    std::atomic<bool> endAll { false };
    // Each worker's own bag is copied here, before any worker runs: during the stage the
    // run's bag is left alone, and its "Increment" is brought up to date after the stage.
    const int n = static_cast<int>(std::min<INT_PTR>(m_workerCount, count));
    std::vector<ComPtr<CParamBag>> bags;
    for (int w = 0; w < n; ++w)
        bags.push_back(ComPtr<CParamBag>::Adopt(m_bag ? m_bag->Clone() : nullptr));
    auto work = [&](CParamBag* bag) {
        for (;;) {
            // The atomic step gives each index to exactly one worker.
            const INT_PTR i = next++;
            if (i >= count)
                break;
            Slot done;
            auto* item = static_cast<CBatchItem*>(m_items->GetAt(i));
            if (item && !endAll && !IsStopRequested()) {
                // The index is the number a one-worker run would have published for this item.
                if (bag)
                    bag->PutDword(kBagIncrement, static_cast<DWORD>(i));
                // With notify false the step texts are left out; this item's path is announced by
                // the thread that takes the outcomes.
                done.r = RunEveryImageWith(item, bag, &done.message, &done.results, false);
                item->FreeWorkData();
            } else if (item) {
                done.r = -1; // not run: the stage ended before it
            }
            // A slot is marked ready even for a null or unrun item, since the loop below waits for
            // each index in turn and would otherwise wait forever.
            std::lock_guard<std::mutex> guard(lock);
            done.ready = true;
            slots[i] = std::move(done);
            readyChanged.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < n; ++w)
        workers.emplace_back(work, bags[w].Get());
    for (INT_PTR i = 0; i < count; ++i) {
        Slot slot;
        {
            std::unique_lock<std::mutex> guard(lock);
            // The flag is tested before sleeping, so a slot filled earlier is not missed.
            readyChanged.wait(guard, [&] { return slots[i].ready; });
            // Moved out so that the lock is free again before the window is notified, and workers
            // can store their slots meanwhile.
            slot = std::move(slots[i]);
        }
        auto* item = static_cast<CBatchItem*>(m_items->GetAt(i));
        if (slot.r == -1 || (!item && endAll))
            continue;
        bool endStage = false;
        if (item) {
            NotifyProgress(1, reinterpret_cast<LPARAM>((LPCTSTR)item->GetSourcePath()));
            for (INT_PTR k = 0; k < slot.results.GetSize(); ++k)
                results.Add(slot.results[k]);
            TakeItemOutcome(slot.r, slot.message, endStage);
        }
        NextIncrement();
        if (endStage)
            endAll = true;
    }
    // The workers refer to locals of this method, and a std::thread destroyed without a join ends
    // the program.
    for (auto& worker : workers)
        worker.join();
    // After five items that all ran this stores 5, as the one-worker stage does.
    if (m_bag)
        m_bag->PutDword(kBagIncrement, m_increment);
    // Items left out because of a stop bring no outcome, so the stop is recorded here; a fatal
    // result takes precedence.
    if (IsStopRequested() && m_result != kBatchFatal)
        m_result = kBatchStopped;
    return m_result != kBatchFatal && m_result != kBatchStopped;
}

bool CBatchProcessor::StageAllImages(CStringArray& results)
{
    const auto& list = m_scenario->GetList(CScenario::kAllImages);
    // Returns before m_result is touched, so the first stage's result stands.
    if (list.empty())
        return true;
    ResetIncrement();
    int result = 0;
    ProgressContext context;
    context.processor = this;
    // Unlike the 100 of the first stage, this lets callbacks notify the window from the start.
    context.code = 0;
    int outcome = 0;
    CString message;
    for (IScenarioFunction* f : list) {
        if (IsStopRequested()) {
            result = 1;
            break;
        }
        NotifyProgress(5, 0);
        const HRESULT r = f->ProcessAll(
            m_items, m_bag.Get(), &results, ProgressCallbackProc, &context, &message, &outcome);
        // A negative return moves on to the next step here and its outcome is not looked at; in
        // the other stages it ends the list.
        if (r >= 0) {
            if (outcome != 0) {
                result = outcome;
                break;
            }
            if (r == 1)
                break;
        }
        PublishIncrement();
    }
    // The stage's outcome becomes the run's result, as each item's did in the first stage.
    m_result = result == kOutcomeSkipped ? kOutcomeSkipped : 0;
    switch (result) {
    case 0:
        WriteLog(message, TRUE);
        break;
    case kOutcomeError:
        WriteLog(message, FALSE);
        m_result = kOutcomeError;
        break;
    case kOutcomeFatal:
        WriteLog(message, FALSE);
        m_result = kBatchFatal;
        break;
    case 1:
    case kOutcomeStopped:
        // The gathered message is not logged on a stop; the summary adds its own line for it.
        m_result = kBatchStopped;
        break;
    default:
        break;
    }
    return m_result != kBatchFatal && m_result != kBatchStopped;
}

bool CBatchProcessor::StageResults(CStringArray& results)
{
    ResetIncrement();
    NotifyProgress(5, 0);
    // Code 4 carries the number of result files, as code 0 carried the number of items.
    NotifyProgress(4, results.GetSize());
    const auto& list = m_scenario->GetList(CScenario::kResults);
    for (INT_PTR i = 0; i < results.GetSize(); ++i) {
        if (IsStopRequested()) {
            m_result = kBatchStopped;
            break;
        }
        // A fresh item with only a path: it has no record, so loading its pixels brings no disk
        // prompt, and its current file is the path until a step stores another.
        CBatchItem item(results[i]);
        NotifyProgress(3, reinterpret_cast<LPARAM>((LPCTSTR)results[i]));
        CString message;
        int r = 0;
        ProgressContext context;
        context.processor = this;
        int outcome = 0;
        for (IScenarioFunction* f : list) {
            if (IsStopRequested()) {
                r = 1;
                break;
            }
            const HRESULT r2 = f->ProcessItem(
                &item, 0, m_bag.Get(), ProgressCallbackProc, &context, &message, &outcome);
            if (r2 < 0)
                break;
            if (outcome != 0) {
                r = outcome;
                break;
            }
            if (r2 == 1)
                break;
            // Goes up after each completed step, not each file: two steps over two files read 0,
            // 1, 2 and 3.
            PublishIncrement();
        }
        bool endStage = false;
        // Set anew for each file, so the last one decides. This stage adds to the error count but
        // not to the processed count.
        m_result = r == kOutcomeSkipped ? r : 0;
        if (r == 0) {
            WriteLog(message, TRUE);
        } else if (r == kOutcomeError) {
            WriteLog(message, FALSE);
            m_result = r;
        } else if (r == kOutcomeFatal) {
            WriteLog(message, FALSE);
            m_result = kBatchFatal;
            endStage = true;
        } else if (r == kOutcomeStopped || r == 1) {
            m_result = kBatchStopped;
            endStage = true;
        }
        if (endStage)
            break;
    }
    return m_result != kBatchFatal && m_result != kBatchStopped;
}

void CBatchProcessor::OpenWindowAfterRun(int kind, LPCTSTR path)
{
    // Keeps its own copy of the path, so the step's text may go away before the run ends.
    m_windowsAfterRun.emplace_back(kind, CString(path));
}

void CBatchProcessor::OpenWindowsAfterRun()
{
    // The list is moved out first, so a request added while the windows open goes into the emptied
    // member and not into the list being walked; a second call does not open the same windows
    // again.
    const auto windows = std::move(m_windowsAfterRun);
    m_windowsAfterRun.clear();
    for (const auto& [kind, path] : windows)
        RequestOpenWindow(kind, path, nullptr, 0);
}
