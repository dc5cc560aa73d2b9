// slideshow/exporter/slideshow_creator_function.h
//
// CSlideshowCreatorFunction: the batch step "Slideshow Creator" of the "For all images" list.
// It keeps the export options and a slideshow profile, shows them on its settings pages, and
// runs the slideshow export once over every work item of the run (slideshow_export.h).
//
// Its block in the scenario's stream: DWORD version (0x10009), the export options' stored form,
// the profile's stored form. The password is never stored with the scenario.
//
// The step is registered with the scenario functions when the main library loads; tests call
// RegisterSlideshowCreatorFunction themselves.
#pragma once

#include "batch/function_base.h"
#include "slideshow/export/show_export_options.h"
#include "slideshow/model/slideshow_profile.h"

class CCorvaDoc;
class CDialog;

// The name the step's profile is kept under in the slideshow profile store, so that the next
// new step starts from the settings last saved with a scenario.
inline constexpr const char* kSlideshowCreatorProfileName = "__SSGen__";

class CSlideshowCreatorFunction : public CScenarioFunctionBase {
public:
    static constexpr int kPageCount = 6;

    CSlideshowCreatorFunction();

    HRESULT ProcessAll(CPtrArray* items, CParamBag* bag, CStringArray* results,
        ProgressCallback callback, ProgressContext* context, CString* message,
        int* outcome) override;
    HRESULT Save(IStream* stream) override;
    HRESULT GetPageCount(int* count) override;
    HRESULT GetPageTitle(CString* title, int page) override;
    // Pages 0 (title), 1 (output), 2 (slides), 3 (music), 4 (captions) and 5 (transitions;
    // the last three are the slideshow setup's pages, the transitions page being its effects
    // page over the plug-in transitions, which are what a packed show plays).
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT SetDialogValues(HWND dialog, CParamBag* bag, int page) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) override;
    HRESULT DestroySettingsDialog(HWND dialog, int page) override;
    HRESULT Prepare(CParamBag* bag, const void* initial) override;

    CShowExportOptions exportOptions;
    CSlideShowProfile profile { FALSE };
    BOOL sourceIsAlbum = FALSE;

    CCorvaDoc* GetDocument() const { return m_document; }
    CDialog* GetPageDialog(int page) const;

protected:
    ~CSlideshowCreatorFunction() override;
    void LoadFields(CArchive& ar, DWORD version) override;
    void SaveFields(CArchive& ar) override;
    void CopySettingsTo(CScenarioFunctionBase* target) override;

private:
    // The page's dialog filled with the current values (a new one; null for a page without
    // a dialog).
    CDialog* MakePageDialog(int page);
    void GiveValues(int page);
    void DestroyPage(int page);

    CDialog* m_pages[kPageCount] = {};
    CCorvaDoc* m_document = nullptr; // the run's, not owned
};

HRESULT CreateSlideshowCreatorFunction(IScenarioFunction** out);
void RegisterSlideshowCreatorFunction();
