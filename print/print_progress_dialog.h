// print/print_progress_dialog.h
//
// The printing progress dialog: once shown it has the job lay out every page and print them,
// says which page it prepares and which it prints, and lets the person cancel between pages
// (after a confirmation). All of it runs in the calling thread: the job's callbacks pump the
// dialog's messages.
#pragma once

#include "platform/afx/dialog.h"
#include "print/print_job.h"

class CPrintProgressDlg : public CDialog {
public:
    explicit CPrintProgressDlg(IPrintJob* job);
    // 2 when the person cancelled, else 1 (also when the engine failed and said so).
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Work();
    static BOOL Prepare(void* data, int total, const RECT* changed);
    static BOOL Abort(IPrintEngine* engine, void* data, int code);
    static BOOL Progress(IPrintEngine* engine, void* data, int page, int pages);

    IPrintJob* m_job; // not counted: the job outlives its dialog
    BOOL m_started = FALSE;
    BOOL m_cancel = FALSE; // the person confirmed the cancel; PumpDialogMessages watches it
    BOOL m_done = FALSE;
};

// The job's printing once its dialog said print: the progress dialog over parent.
void RunPrintProgress(HWND parent, IPrintJob* job);
