// print/print_sources.h
//
// The print sources of the album windows and what they share: the entries a window hands
// over, the start functions that make a job and a source and start the job, and the source
// component shape (a setup interface of its own beside IPrintSource, the entries with their
// item references, the document, the field masks and the PrintOptions). The layouts are in
// print_images_source.cpp, print_thumbnails_source.cpp and print_photos_source.cpp.
#pragma once

#include "print/print_job.h"
#include "print/print_options.h"

#include <vector>

// One image to print one per page.
struct PrintImageEntry {
    CBaseItem* item; // never null
    int page; // 1-based page of a multi-page file; 0 = the first
    CString path; // empty: the item's own
    KitBitmap* bitmap; // an edited picture not saved yet, printed as one page; or null
};
using CPrintImageArray = std::vector<PrintImageEntry>;

// One image of a thumbnail or photo page.
struct PrintItemEntry {
    CBaseItem* item; // never null
    BYTE selected;
    CString path;
    CString altPath; // a file to print instead, or empty
};
using CPrintItemArray = std::vector<PrintItemEntry>;

extern const IID IID_IPrintImagesSetup;
extern const IID IID_IPrintThumbnailsSetup;
extern const IID IID_IPrintPhotosSetup;

struct PrintPhotosDialogData {
    PrintOptionsDialogData options;
    BOOL cropToFit;
    BOOL selectedOnly;
    BOOL borderless;
    int rowsIndex; // value - 1
    int columnsIndex;
    double marginHorizontal; // inches
    double marginVertical;
};

struct IPrintPhotosSetup : IUnknown {
    virtual HRESULT Init(const CPrintItemArray* entries, IFieldDocument* document,
        FieldMaskSet* masks, BYTE album, LPCTSTR title)
        = 0;
    virtual void ResetDefaults() = 0;
    virtual void ToDialog(PrintPhotosDialogData* data) = 0;
    virtual void FromDialog(const PrintPhotosDialogData* data) = 0;
    virtual void GetInfo(int* count, int* selected, BYTE* album, CString* title) = 0;
};

struct PrintThumbnailsDialogData {
    PrintOptionsDialogData options;
    DWORD style;
    BOOL printFieldNames;
    BOOL printFileName;
    BOOL printBorder;
    BOOL printHeader;
    BOOL printFooter;
    CString header[3]; // left, centre, right
    CString footer[3];
    int rowsIndex; // the value; 0 "Auto"
    int columnsIndex;
    DWORD rangeMode;
    CString from; // shown in range mode 1 only
    CString to;
};

struct IPrintThumbnailsSetup : IUnknown {
    virtual HRESULT Init(const CPrintItemArray* entries, IFieldDocument* document,
        FieldMaskSet* masks, BYTE album, LPCTSTR title)
        = 0;
    virtual void ResetDefaults() = 0;
    virtual void ToDialog(PrintThumbnailsDialogData* data) = 0;
    virtual void FromDialog(const PrintThumbnailsDialogData* data) = 0;
    virtual void GetInfo(int* count, int* selected, BYTE* album, CString* title) = 0;
};

struct PrintImagesDialogData {
    PrintOptionsDialogData options;
    BOOL printDataFields;
    BOOL printFieldNames;
    BOOL printFileName;
    DWORD horzAlign;
    DWORD vertAlign;
    BOOL printBorder;
    BOOL printAllPages;
    DWORD useMargins;
};

struct IPrintImagesSetup : IUnknown {
    virtual HRESULT Init(
        const CPrintImageArray* entries, IFieldDocument* document, FieldMaskSet* masks, BYTE album)
        = 0;
    virtual void ResetDefaults() = 0;
    virtual void ToDialog(PrintImagesDialogData* data) = 0;
    virtual void FromDialog(const PrintImagesDialogData* data) = 0;
    virtual void GetFirstItem(int* count, CString* name) = 0;
};

HRESULT CreatePrintImagesSource(IPrintImagesSetup** out);
HRESULT CreatePrintThumbnailsSource(IPrintThumbnailsSetup** out);
HRESULT CreatePrintPhotosSource(IPrintPhotosSetup** out);

HRESULT StartPrintImagesJob(HWND parent, const CPrintImageArray* entries, IFieldDocument* document,
    FieldMaskSet* masks, BYTE album, LPCTSTR section, IPrintJob** job);
HRESULT StartPrintThumbnailsJob(HWND parent, const CPrintItemArray* entries,
    IFieldDocument* document, FieldMaskSet* masks, BYTE album, LPCTSTR title, IPrintJob** job);
HRESULT StartPrintPhotosJob(HWND parent, const CPrintItemArray* entries, IFieldDocument* document,
    FieldMaskSet* masks, BYTE album, LPCTSTR title, IPrintJob** job);

// The print dialogs of the three layouts install themselves here; setup is the source's
// setup interface. Without a dialog a source answers 1 (print with the stored options).
enum class PrintDialogKind { Images, Thumbnails, Photos };
using PrintDialogRunner
    = HRESULT (*)(IPrintJob* job, IUnknown* setup, DWORD* result, LPCTSTR section);
void SetPrintDialogRunner(PrintDialogKind kind, PrintDialogRunner runner);
