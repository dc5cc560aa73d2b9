// batch/builtin_functions.h
//
// The built-in steps of a batch scenario and their settings. Each class keeps its settings
// as public members (the settings pages of the wizard and the tests fill them), stores them
// as its own block in the scenario's stream, and does its work in ProcessItem (steps of the
// "For every image" list) or ProcessAll ("For all images").
#pragma once

#include "batch/function_base.h"
#include "batch/output_naming.h"
#include "imagefile/acquisition/twain_settings.h"
#include "imagefile/image_saving.h"
#include "imagefile/resize_and_border.h"
#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"

class ItemInitialValues;

// The image format of a step as scenarios store it: version 0x10009, then the format code,
// bits per pixel, quality factor and progressive passes as four DWORDs. The record's other
// fields are not stored and keep what the step set them to.
void SerializeStepSaveOptions(CArchive& ar, CImageSaveOptions& options);
// A step's options for the format code: that depth (0 keeps the bitmap's), quality factor 0
// (the kit's default).
void InitStepSaveOptions(CImageSaveOptions& options, DWORD format, WORD bitsPerPixel = 24);
// TRUE when the chosen format can hold several pages.
BOOL FormatSupportsMultiPage(const CImageSaveOptions& options);

// Writes the bitmap to target with SaveImageFile, which replaces an older file only once the
// new one is complete. appendPage adds the bitmap as a further page of an existing file that
// can take pages, in a copy that replaces the file once the page is in, so a failed append
// leaves the file as it was. 1 or SaveImageFile's error; reason (optional) gets what went
// wrong in words. kept (optional): the source's metadata, written as the format's comments,
// and a JPEG target gets the source's whole Exif block and colour profile.
class SourceMetadata;
int SaveBatchImage(LPCTSTR target, KitBitmap* bitmap, const CImageSaveOptions& options,
    BOOL appendPage, CString* reason = nullptr, const SourceMetadata* kept = nullptr);

// Volume prompt answers of the steps turned into outcomes: 1 skipped, 2 aborted, 1000 stays.
int OutcomeFromLoadAnswer(int answer);

class CGeneralFunction : public CScenarioFunctionBase {
public:
    CGeneralFunction()
        : CScenarioFunctionBase(kFuncGeneral)
    {
    }
    HRESULT Prepare(CParamBag* bag, const void*) override;
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) override;
    HRESULT SetDialogValues(HWND dialog, CParamBag* bag, int page) override;
    DWORD includeSubfolders = 0;
    DWORD effectiveIncludeSubfolders = 0;
    BOOL sourceIsAlbum = FALSE;
    CString wildcard;

protected:
    void LoadFields(CArchive& ar, DWORD version) override;
    void SaveFields(CArchive& ar) override;
    void CopySettingsTo(CScenarioFunctionBase* target) override;
};

class CDestFolderFunction : public CScenarioFunctionBase {
public:
    CDestFolderFunction()
        : CScenarioFunctionBase(kFuncDestFolder)
    {
    }
    HRESULT ProcessItem(CBatchItem*, int, CParamBag* bag, ProgressCallback, ProgressContext*,
        CString*, int*) override;
    HRESULT Prepare(CParamBag* bag, const void*) override;
    HRESULT Validate(HWND owner, DWORD, int* page, int* control) override;
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) override;
    HRESULT SetDialogValues(HWND dialog, CParamBag* bag, int page) override;
    CString destFolder;
    DWORD existingFiles = 0; // 0 warn, 1 overwrite, 2 new name
    DWORD retainFolderStructure = 0;
    DWORD effectiveRetain = 0;
    BOOL sourceIsAlbum = FALSE;
    // The values an album gives the items it adds, edited by the page's "Set values..." for
    // an album's run; set by the acquisition scenarios' builders, neither stored nor copied.
    ItemInitialValues* albumItemDefaults = nullptr;

protected:
    void LoadFields(CArchive& ar, DWORD version) override;
    void SaveFields(CArchive& ar) override;
    void CopySettingsTo(CScenarioFunctionBase* target) override;
};

class COutputNameFunction : public CScenarioFunctionBase {
public:
    COutputNameFunction()
        : CScenarioFunctionBase(kFuncOutputName)
    {
    }
    HRESULT ProcessItem(CBatchItem* item, int page, CParamBag* bag, ProgressCallback,
        ProgressContext*, CString*, int*) override;
    HRESULT Prepare(CParamBag* bag, const void* initial) override; // initial: OutputNameRule
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) override;
    OutputNameRule rule;

protected:
    void LoadFields(CArchive& ar, DWORD version) override { rule.Serialize(ar); }
    void SaveFields(CArchive& ar) override { rule.Serialize(ar); }
    void CopySettingsTo(CScenarioFunctionBase* target) override;
};

class CFileOperationsFunction : public CScenarioFunctionBase {
public:
    CFileOperationsFunction()
        : CScenarioFunctionBase(kFuncFileOperations)
    {
    }
    HRESULT ProcessAll(CPtrArray* items, CParamBag* bag, CStringArray* results,
        ProgressCallback callback, ProgressContext* context, CString* message,
        int* outcome) override;
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) override;
    DWORD operation = 0; // 0 copy, 1 move, 2 rename in place

protected:
    void LoadFields(CArchive& ar, DWORD version) override { ar >> operation; }
    void SaveFields(CArchive& ar) override { ar << operation; }
    void CopySettingsTo(CScenarioFunctionBase* target) override;
};

class CSaveFormatFunction : public CScenarioFunctionBase {
public:
    CSaveFormatFunction()
        : CScenarioFunctionBase(kFuncSaveFormat)
    {
        InitStepSaveOptions(saveOptions, KIT_FMT_JFIF);
    }
    HRESULT ProcessItem(CBatchItem* item, int page, CParamBag* bag, ProgressCallback,
        ProgressContext*, CString* message, int* outcome) override;
    HRESULT Prepare(CParamBag* bag, const void* initial) override; // initial: CImageSaveOptions
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) override;
    CImageSaveOptions saveOptions;
    DWORD saveMultiPage = 0;
    CString extension; // without the dot; empty: the format's own

protected:
    void LoadFields(CArchive& ar, DWORD version) override;
    void SaveFields(CArchive& ar) override;
    void CopySettingsTo(CScenarioFunctionBase* target) override;
};

class CMultiPageOutputDlg;

class CMultiPageImageFunction : public CScenarioFunctionBase {
public:
    CMultiPageImageFunction()
        : CScenarioFunctionBase(kFuncMultiPage)
    {
        InitStepSaveOptions(saveOptions, KIT_FMT_TIF);
    }
    HRESULT ProcessItem(CBatchItem* item, int page, CParamBag* bag, ProgressCallback,
        ProgressContext*, CString* message, int* outcome) override;
    ~CMultiPageImageFunction() override;
    HRESULT GetPageCount(int* count) override;
    HRESULT GetPageTitle(CString* title, int page) override;
    // Page 0 the format (the save format dialog in its multi-page form), page 1 the output
    // file; each page keeps its own dialog.
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT SetDialogValues(HWND dialog, CParamBag* bag, int page) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) override;
    HRESULT DestroySettingsDialog(HWND dialog, int page) override;
    CImageSaveOptions saveOptions { TRUE }; // the formats that hold several pages
    CString extension;
    CString outputFile;
    DWORD existingAction = 0; // 0 overwrite, 1 add pages, 2 do nothing
    BOOL first = TRUE;

protected:
    void FillOutputDialog();
    CMultiPageOutputDlg* m_outputDialog = nullptr;
    BOOL m_blocked = FALSE; // action 2 met an existing file: this run adds nothing
    void LoadFields(CArchive& ar, DWORD version) override;
    void SaveFields(CArchive& ar) override;
    void CopySettingsTo(CScenarioFunctionBase* target) override;
};

class CTakeInitialFileFunction : public CScenarioFunctionBase {
public:
    CTakeInitialFileFunction()
        : CScenarioFunctionBase(kFuncTakeInitialFile)
    {
    }
    HRESULT ProcessItem(CBatchItem* item, int page, CParamBag*, ProgressCallback, ProgressContext*,
        CString*, int*) override;
    HRESULT ProcessAll(CPtrArray*, CParamBag*, CStringArray*, ProgressCallback, ProgressContext*,
        CString*, int*) override
    {
        return S_OK;
    }
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
};

class CThumbnailFunction : public CScenarioFunctionBase {
public:
    CThumbnailFunction()
        : CScenarioFunctionBase(kFuncThumbnail)
    {
    }
    HRESULT ProcessItem(CBatchItem* item, int page, CParamBag* bag, ProgressCallback,
        ProgressContext*, CString* message, int* outcome) override;
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) override;
    ResizeParams params;

protected:
    void LoadFields(CArchive& ar, DWORD version) override;
    void SaveFields(CArchive& ar) override;
    void CopySettingsTo(CScenarioFunctionBase* target) override;
};

class CThumbExportTypeFunction : public CScenarioFunctionBase {
public:
    CThumbExportTypeFunction()
        : CScenarioFunctionBase(kFuncThumbExportType)
    {
    }
    HRESULT ProcessItem(CBatchItem*, int, CParamBag* bag, ProgressCallback, ProgressContext*,
        CString*, int*) override;
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT SetDialogValues(HWND dialog, CParamBag* bag, int page) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) override;
    DWORD defaultThumb = 0;

protected:
    void LoadFields(CArchive& ar, DWORD version) override { ar >> defaultThumb; }
    void SaveFields(CArchive& ar) override { ar << defaultThumb; }
    void CopySettingsTo(CScenarioFunctionBase* target) override;
};

// The scanner options live in the registry section "TWAIN", not in the scenario: the block
// is the version word alone. No acquisition exists here; the flags reach the bag.
class CTwainGeneralFunction : public CScenarioFunctionBase {
public:
    CTwainGeneralFunction();
    HRESULT ProcessItem(CBatchItem*, int, CParamBag* bag, ProgressCallback, ProgressContext*,
        CString*, int*) override;
    void SaveTwainFlags(); // into TWAIN/Flags
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) override;
    DWORD twainFlags = 0;
    TwainSettings settings; // the scanner's values as the options page edits them

protected:
    void CopySettingsTo(CScenarioFunctionBase* target) override;
};

class CExternalCommandFunction : public CScenarioFunctionBase {
public:
    CExternalCommandFunction()
        : CScenarioFunctionBase(kFuncExternalCommand)
    {
    }
    HRESULT ProcessItem(CBatchItem* item, int page, CParamBag* bag, ProgressCallback callback,
        ProgressContext* context, CString* message, int* outcome) override;
    HRESULT Prepare(CParamBag* bag, const void*) override;
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) override;
    CString command;
    CString inputMarker;
    CString outputMarker;
    CString pageMarker;

    // The argument vector of a command template: the template is split into arguments by
    // the command-line rules first, and only then are the markers replaced inside each
    // argument, so a file name stays one argument whatever characters it holds.
    std::vector<std::string> BuildArguments(LPCTSTR input, LPCTSTR output, int page) const;

protected:
    void LoadFields(CArchive& ar, DWORD version) override;
    void SaveFields(CArchive& ar) override;
    void CopySettingsTo(CScenarioFunctionBase* target) override;
    bool CopiesSettingsPresent() const override { return false; }
};

struct IImageFunction;
// A step for an image function (ids below 16000): the pixels of the page go through the image
// function, whose own parameters form the step's block. It keeps no settings-present flag.
class CImageFunctionStep : public CScenarioFunctionBase {
public:
    explicit CImageFunctionStep(DWORD id);
    HRESULT ProcessItem(CBatchItem* item, int page, CParamBag* bag, ProgressCallback callback,
        ProgressContext* context, CString* message, int* outcome) override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream) override;
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT SetDialogValues(HWND dialog, CParamBag*, int) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag*, int, BOOL) override;
    HRESULT GetPageTitle(CString* title, int page) override;
    HRESULT DestroySettingsDialog(HWND dialog, int) override;
    HRESULT CopyTo(IScenarioFunction** target) override;
    HRESULT GetInfo(ScenarioFunctionInfo** copy) override;
    HRESULT GetResultSlot(int* slot) override;
    HRESULT Prepare(CParamBag*, const void*) override { return S_OK; }
    LPCSTR GetName() override;
    LPCSTR GetDescription() override;

    IImageFunction* GetImageFunction() const { return m_function.Get(); }

protected:
    ~CImageFunctionStep() override;

private:
    ComPtr<IImageFunction> m_function;
};
