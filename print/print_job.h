// print/print_job.h
//
// Print jobs and the print engine. A caller makes a job and a print source (what to print
// and how to lay it out) and starts the job with it: the job loads the source's and the
// printer's settings, runs the source's print dialog, saves the settings and, when asked to
// print, lays out the pages and prints them through an engine. The engine replays each page
// onto a printer DC between StartPage and EndPage and turns spooler failures into messages.
// Everything runs in the calling thread; callbacks keep its windows alive.
#pragma once

#include "album/field_document.h"
#include "album/field_mask_set.h"
#include "platform/afx/cstring.h"
#include "platform/ole/ref_counted.h"
#include "print/print_page.h"
#include "print/printer_settings.h"

struct IPrintJob;
struct IPrintEngine;
struct IPrintSource;

// Called by a source as it lays out: total pages when known (else -1) and the part of the
// current page just drawn (page units, or null). Non-zero goes on.
using PrintLayoutCallback = BOOL (*)(
    IPrintSource* source, PrintPageList* pages, void* data, int total, const RECT* changed);
// The job's form of it for its caller.
using JobLayoutCallback = BOOL (*)(void* data, int total, const RECT* changed);
// The spooler's abort check (code from the spooler); non-zero goes on, 0 cancels.
using PrintAbortCallback = BOOL (*)(IPrintEngine* engine, void* data, int code);
// Before each printed page: its index from 0 and the pages in the list; 0 stops.
using PrintProgressCallback = BOOL (*)(IPrintEngine* engine, void* data, int page, int pages);

extern const IID IID_IPrintSource;

struct IPrintSource : IUnknown {
    virtual HRESULT GetSinglePage(DWORD* single) = 0;
    virtual HRESULT GetPreviewBitmapLimit(DWORD* use, SIZE* size, PageInfo* page) = 0;
    // result: 1 print, anything else do not.
    virtual HRESULT RunPrintDialog(IPrintJob* job, DWORD* result, LPCTSTR suffix) = 0;
    virtual HRESULT LoadSettings(LPCTSTR suffix) = 0;
    virtual HRESULT SaveSettings(LPCTSTR suffix) = 0;
    virtual HRESULT BuildPages(
        PrintPageList* pages, PageInfo* page, PrintLayoutCallback callback, void* data)
        = 0;
    virtual HRESULT DrawLayoutSample(HDC hdc, const RECT* control, const SIZE* pageSize) = 0;
    virtual HRESULT GetPageRange(PageRange* range) = 0;
    virtual BOOL CheckMargins(CString* message, PageInfo* page) = 0;
    virtual BOOL GetPrintToFile(char buffer[260]) = 0;
    virtual HRESULT SetPrintToFile(LPCTSTR name) = 0;
    virtual FieldMaskSet* GetDocument(IFieldDocument** document) = 0;
    // The file a printer that writes documents (the PDF printer) writes this job into, or
    // null for none; not stored with the settings. Sources without it answer E_NOTIMPL.
    virtual HRESULT SetDocumentFile(LPCTSTR name)
    {
        (void)name;
        return E_NOTIMPL;
    }
};

struct IPrintJob : IUnknown {
    virtual HRESULT Start(HWND parent, IPrintSource* source, LPCTSTR suffix) = 0;
    virtual HRESULT Stop(BYTE* stopped) = 0;
    virtual HRESULT Run() = 0;
    virtual HWND GetParentWindow() = 0;
    virtual IPrintSource* GetSource() = 0;
    virtual PrintPageList* GetPages() = 0;
    virtual PrinterSettings* GetPrinterSettings(LPCTSTR suffix) = 0;
    virtual PrinterSettings* PrinterSettingsPtr() = 0;
    virtual void SetPrinterSettings(PrinterSettings* settings) = 0;
    virtual PrinterList* GetPrinterList() = 0;
    virtual HRESULT BuildPages(JobLayoutCallback callback, void* data) = 0;
    virtual void ClearPages() = 0;
    virtual BOOL GetPageInfo(PageInfo* out, BOOL withInformationContext) = 0;
    // Callbacks get the caller's data; always 1.
    virtual int Print(PrintAbortCallback abort, void* abortData, PrintProgressCallback progress,
        void* progressData)
        = 0;
};

struct IPrintEngine : IUnknown {
    virtual HRESULT SetPrinterSettings(PrinterSettings* settings) = 0;
    virtual HRESULT SetPages(PrintPageList* pages) = 0;
    virtual HRESULT SetPageRange(const PageRange* range) = 0;
    virtual HRESULT SetOutputFile(LPCTSTR name) = 0;
    virtual HRESULT Print(PrintAbortCallback abort, void* abortData, PrintProgressCallback progress,
        void* progressData, HWND owner)
        = 0;
    virtual HRESULT ShowError(HWND owner) = 0;
    // The message of the last failure, empty when none.
    virtual CString GetErrorText() = 0;
};

HRESULT CreatePrintJob(IPrintJob** job);
HRESULT CreatePrintEngine(IPrintEngine** engine);

// What a started job does once its dialog said print: the printing progress dialog, where
// there is one, installs itself here; without one the pages are laid out and printed at
// once with no callbacks.
using PrintProgressRunner = void (*)(HWND parent, IPrintJob* job);
void SetPrintProgressRunner(PrintProgressRunner runner);

// The spooler's abort procedure for printer DCs of engines that were given an abort callback.
BOOL PrintAbortProc(HDC hdc, int code);
