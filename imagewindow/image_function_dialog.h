// imagewindow/image_function_dialog.h
//
// The host dialog "Image function": it embeds a function's parameter dialog, shows the
// source and the result side by side in a preview panel, and computes the result on a worker
// thread with its own copy of the function, so parameters can change while a computation
// runs. OK makes sure a result of the final parameters exists (waiting for the worker, or
// showing "Operation is in progress" with Cancel when it would take 2.5 s or more), puts it
// into the caller's bitmap and hands back the earlier image, so the caller records the step
// without applying the function again.
//
// Computations (the run number counts them; only the end of the current run counts):
//
//   idle --StartComputation--> computing --64 (end of run n = current)--> result ready
//     ^                            |  parameters changed / Default: stopped, started anew
//     +------ StopComputation -----+
//
// Every notice between the worker, the host, the parameter dialog, the preview panel, the
// progress dialog and the window that owns the picture is WM_CORVA_IMGFUNCDLG, its wParam
// one of the kFunctionDialog* codes. The worker only posts (SendNotifyMessage to another
// thread) and never waits for the dialog; stopping it waits for it.
//
// Locks: m_lock guards m_percent and m_progressTarget, which the worker reads and writes.
#pragma once

#include "imageedit/image_function.h"
#include "platform/afx/dialog.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/kernel/kernel.h"

struct ISelectionRegion;
class CPreviewPanel;

// wParam codes of WM_CORVA_IMGFUNCDLG.
constexpr WPARAM kFunctionDialogRunEnded = 64; // lParam: the run number
constexpr WPARAM kFunctionDialogProgress = 65; // lParam: MAKELONG(percent, answer or 0xFFFF)
constexpr WPARAM kFunctionDialogAskAuto = 66; // the panel answers 1 when Auto preview is on
constexpr WPARAM kFunctionDialogStarted = 67;
constexpr WPARAM kFunctionDialogResultReady = 68;
constexpr WPARAM kFunctionDialogCancelled = 69;
constexpr WPARAM kFunctionDialogPreviewPressed = 70;
constexpr WPARAM kFunctionDialogAutoSwitched = 71; // lParam: 1 on, 0 off
constexpr WPARAM kFunctionDialogParametersChanged = 72;
constexpr WPARAM kFunctionDialogSourceReplaced = 73; // to the owner: redraw the picture

class CImageFunctionDlg : public CDialog {
public:
    // owner: the window that shows source (told 73 when its bitmap changed); source: the
    // picture as shown; result: where the computed bitmap is kept (and, after OK, the earlier
    // picture); item and bag are passed to the function untouched.
    CImageFunctionDlg(HWND owner, IImageFunction* function, ISelectionRegion* region,
        BOOL showPreview, KitBitmap* source, KitBitmapPtr* result, CBatchItem* item,
        CParamBag* bag);
    ~CImageFunctionDlg() override;

    // IDOK: *result null (nothing computed: the caller applies the function itself) or the
    // picture as it was, source holding the result. IDCANCEL: source unchanged.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetLastKitResult() const { return m_lastKitResult; }
    HRESULT GetLastResult() const { return m_lastResult; }
    // For the preview panel: the picture before the function, and the last result.
    const KitBitmap* GetSourceSide() const;
    const KitBitmap* GetComputed() const { return m_resultValid ? m_result->Get() : nullptr; }
    HWND GetParameterDialog() const { return m_parameterDialog; }
    // For the progress dialog.
    BOOL FinishComputation(LONG run);
    void StopComputation();
    BOOL WorkerEnded() const;
    BOOL WasCancelled() const { return m_cancelled; }
    LONG GetRunNumber() const { return m_runNumber; }
    void SetProgressTarget(HWND target);
    int GetPercent();

    // Runs of the worker started so far, for tests.
    static LONG GetStartedRunsForTesting();

private:
    void StartComputation();
    void ParametersChanged(BOOL reset);
    BOOL PanelAutoPreview();
    void TellPanel(WPARAM code, LPARAM lParam = 0);
    static DWORD WINAPI Worker(LPVOID parameter);
    static int Progress(IImageFunction* function, int percent, void* data);
    // Whether the running computation, at the pace it reported, ends within moments.
    BOOL EndsSoon();

    HWND m_owner;
    IImageFunction* m_function; // the caller's; not AddRef'd
    ComPtr<IImageFunction> m_workingCopy; // the parameters of the running computation
    ISelectionRegion* m_region;
    BOOL m_showPreview;
    KitBitmap* m_source;
    KitBitmapPtr* m_result;
    CBatchItem* m_item;
    CParamBag* m_bag;
    HWND m_parameterDialog = nullptr;
    CPreviewPanel* m_panel = nullptr; // a child: freed with its window
    bool m_resultSwapped = false;
    bool m_resultValid = false;
    volatile bool m_cancelled = false;
    bool m_previewRequested = false;
    int m_percent = 0; // m_lock
    HWND m_progressTarget = nullptr; // m_lock
    HANDLE m_worker = nullptr;
    HANDLE m_cancelEvent = nullptr;
    LONG m_runNumber = 0;
    ULONGLONG m_startTime = 0; // 100 ns units
    int m_lastKitResult = 1;
    HRESULT m_lastResult = S_OK;
    CRITICAL_SECTION m_lock;
};

// The preview panel: the source and the result side by side, Preview, Auto preview and Fit.
class CPreviewPanel : public CDialog {
public:
    explicit CPreviewPanel(CImageFunctionDlg* host);
    BOOL CreateIn(CWnd* parent);
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void OnOK() override { }
    void OnCancel() override { }
    BOOL IsAutoPreview() const { return m_autoPreview; }

private:
    CImageFunctionDlg* m_host;
    BOOL m_autoPreview = TRUE;
    BOOL m_fitInBox = TRUE;
    HWND m_sourceBox = nullptr;
    HWND m_resultBox = nullptr;
};

// What a preview box shows: a copy of the bitmap (null: the background only), fitted or 1:1.
HWND CreatePreviewBox(HWND parent, const RECT& rect, WORD id);
void SetPreviewBoxImage(HWND box, const KitBitmap* bitmap);
void SetPreviewBoxFit(HWND box, BOOL fit);
// A copy of the shown image, or null.
KitBitmapPtr CopyPreviewBoxImage(HWND box);
