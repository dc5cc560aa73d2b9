// batch/scenario_function.h
//
// One step of a batch scenario: the IScenarioFunction interface every step answers, the table
// of the built-in steps (ids 16000 to 16017), the progress record a step reports through, the
// outcome codes that end a work item, and the factory that makes a step from its id (ids
// below 16000 wrap an image function). Steps are reference counted in the library's own
// style: QueryInterface always answers E_NOTIMPL and the last Release deletes the object.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ole/stream.h"
#include "platform/win32/kernel/kernel.h"

class CBatchItem;
class CBatchProcessor;
class CParamBag;

// --- Outcomes of a work item ---------------------------------------------------------------
constexpr int kOutcomeSuccess = 0;
constexpr int kOutcomeError = 1000; // logged and counted, the run goes on
constexpr int kOutcomeFatal = 2000; // logged, the run ends
constexpr int kOutcomeStopped = 3000; // the user stopped the run
constexpr int kOutcomeSkipped = 4000; // logged as an error, the item's other pages are left

// --- Function ids --------------------------------------------------------------------------
constexpr DWORD kFuncDestFolder = 16000;
constexpr DWORD kFuncSaveFormat = 16001;
constexpr DWORD kFuncTwainGeneral = 16003;
constexpr DWORD kFuncThumbnail = 16004;
constexpr DWORD kFuncHtmlGenerator = 16008;
constexpr DWORD kFuncThumbExportType = 16009;
constexpr DWORD kFuncOutputName = 16010;
constexpr DWORD kFuncGeneral = 16011;
constexpr DWORD kFuncFileOperations = 16012;
constexpr DWORD kFuncTakeInitialFile = 16013;
constexpr DWORD kFuncContactSheet = 16014;
constexpr DWORD kFuncMultiPage = 16015;
constexpr DWORD kFuncSlideshowCreator = 16016;
constexpr DWORD kFuncExternalCommand = 16017;
constexpr DWORD kFirstBuiltInFunction = 16000;

// The version every built-in step writes first in its own block.
constexpr DWORD kScenarioVersion = 0x10009;

// --- Progress ------------------------------------------------------------------------------
// The processor hands this record to ProcessItem and ProcessAll. A step sets code and text
// and calls callback(0, 0, context): -1 means stop (the run is being stopped or there is no
// processor), 1 go on. Code 100 reports nothing; any other code reaches the progress window.
struct ProgressContext {
    CBatchProcessor* processor = nullptr;
    CString text;
    DWORD code = 0;
};
using ProgressCallback = int (*)(int, int, ProgressContext* context);

// --- The table -----------------------------------------------------------------------------
struct ScenarioFunctionInfo {
    DWORD id;
    LPCSTR name;
    LPCSTR description;
    LPCSTR pageTitle;
    DWORD listMask; // bit 1 "For every image", bit 2 "For all images"
    DWORD category; // 1 image processing, 2 file processing
    DWORD kind; // one bit: 2 saves, 4 changes the image, 8 builds a name, 32 file operation
    int resultSlot; // index in a page's result list, -1 none
    DWORD hidden;
    DWORD companion;
};

int GetScenarioFunctionCount();
const ScenarioFunctionInfo* GetScenarioFunctionInfo(int index); // index below the count
const ScenarioFunctionInfo* FindScenarioFunctionInfo(DWORD id);
// "Image processing" / "File processing" and their chooser descriptions, by category 1 or 2.
LPCSTR GetScenarioCategoryName(DWORD category);
LPCSTR GetScenarioCategoryDescription(DWORD category);

// --- The interface -------------------------------------------------------------------------
struct IScenarioFunction {
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // One page of one work item. Appends its log text to message; a non-zero *outcome ends
    // the item; 1 ends the page's list without an error; a negative code ends it unlogged.
    virtual HRESULT ProcessItem(CBatchItem* item, int page, CParamBag* bag,
        ProgressCallback callback, ProgressContext* context, CString* message, int* outcome)
        = 0;
    // Once over the whole set; may read and extend the result files.
    virtual HRESULT ProcessAll(CPtrArray* items, CParamBag* bag, CStringArray* results,
        ProgressCallback callback, ProgressContext* context, CString* message, int* outcome)
        = 0;
    // The step's own block at the stream's position (version first, then its fields).
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream) = 0;
    virtual HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) = 0;
    virtual HRESULT SetDialogValues(HWND dialog, CParamBag* bag, int page) = 0;
    virtual HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) = 0;
    virtual HRESULT GetPageTitle(CString* title, int page) = 0;
    virtual HRESULT DestroySettingsDialog(HWND dialog, int page) = 0;
    virtual HRESULT IsPageEnabled(BOOL* enabled, CParamBag* bag, int page) = 0;
    virtual HRESULT GetPageCount(int* count) = 0;
    // Copies the settings into *target, first creating a step of the same id when it is null.
    virtual HRESULT CopyTo(IScenarioFunction** target) = 0;
    virtual HRESULT EndRun(CParamBag* bag) = 0;
    virtual HRESULT GetCurrentPage(int* page) = 0;
    virtual HRESULT SetCurrentPage(int page) = 0;
    // A new copy of the table row (delete it), E_FAIL without one.
    virtual HRESULT GetInfo(ScenarioFunctionInfo** copy) = 0;
    virtual HRESULT GetResultSlot(int* slot) = 0;
    // Takes the run's context from the bag; initial (null from most callers) is a record of
    // the step's own settings type to start from.
    virtual HRESULT Prepare(CParamBag* bag, const void* initial) = 0;
    virtual HRESULT Validate(HWND owner, DWORD reserved, int* page, int* control) = 0;
    virtual DWORD GetId() = 0;
    virtual LPCSTR GetName() = 0;
    virtual LPCSTR GetDescription() = 0;
    virtual DWORD Reserved1() { return 0; }
    virtual DWORD Reserved2() { return 0; }
    virtual void Reserved3() { }

protected:
    virtual ~IScenarioFunction() = default;
};

// --- The factory ---------------------------------------------------------------------------
// 0x80070057 for a null out; REGDB_E_CLASSNOTREG (out null) for an id of 16000 or more that
// names no step here; an id below 16000 always gives an image-function step.
HRESULT CreateScenarioFunction(IScenarioFunction** out, DWORD id);

// Steps that live above the batch layer (the HTML gallery) register their creator here.
using ScenarioFunctionCreator = HRESULT (*)(IScenarioFunction** out);
void RegisterScenarioFunctionCreator(DWORD id, ScenarioFunctionCreator creator);
