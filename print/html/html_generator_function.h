// print/html/html_generator_function.h
//
// The scenario step 16008 "HTML Generator": a step of the "For all images" list that makes
// the thumbnails of the run with three inner steps (Construct output filename with the
// thumbnail suffix, Create thumbnail, Save format into the thumbnails folder) and then has
// its generator write the gallery. Its stored block is the generator's settings followed by
// the three inner steps' blocks.
#pragma once

#include "batch/builtin_functions.h"
#include "platform/ole/com_ptr.h"
#include "print/html/html_generator.h"

#include "platform/win32/kernel/stub.h"

class CHtmlPageDlg;

class CHtmlGeneratorFunction : public CScenarioFunctionBase {
public:
    CHtmlGeneratorFunction();

    HRESULT ProcessItem(
        CBatchItem*, int, CParamBag*, ProgressCallback, ProgressContext*, CString*, int*) override
    {
        return GLIMMORA_STUB();
    }
    HRESULT ProcessAll(CPtrArray* items, CParamBag* bag, CStringArray* results,
        ProgressCallback callback, ProgressContext* context, CString* message,
        int* outcome) override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream) override;
    HRESULT CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag* bag, int page) override;
    HRESULT SetDialogValues(HWND dialog, CParamBag* bag, int page) override;
    HRESULT GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check) override;
    HRESULT DestroySettingsDialog(HWND dialog, int page) override;
    HRESULT GetPageTitle(CString* title, int page) override;
    HRESULT IsPageEnabled(BOOL* enabled, CParamBag* bag, int page) override;
    HRESULT GetPageCount(int* count) override;
    HRESULT CopyTo(IScenarioFunction** target) override;
    HRESULT EndRun(CParamBag* bag) override;
    HRESULT Prepare(CParamBag* bag, const void*) override;
    HRESULT Validate(HWND owner, DWORD, int* page, int* control) override;

    CHtmlGenerator* GetGenerator() const { return m_generator.Get(); }
    CThumbnailFunction* GetThumbnailFunction() const { return m_thumbnail.Get(); }
    CSaveFormatFunction* GetSaveFormatFunction() const { return m_saveFormat.Get(); }
    // The page object of page 0 to 3 while it exists; for 3 the kind's page inside it.
    CHtmlPageDlg* GetPage(int page) const
    {
        return page >= 0 && page < 4 ? m_pages[page] : nullptr;
    }
    CHtmlPageDlg* GetPropertiesPage() const { return m_inner; }

protected:
    ~CHtmlGeneratorFunction() override;

private:
    ComPtr<CHtmlGenerator> m_generator;
    ComPtr<COutputNameFunction> m_outputName;
    ComPtr<CThumbnailFunction> m_thumbnail;
    ComPtr<CSaveFormatFunction> m_saveFormat;
    CString m_thumbnailFolder;
    CHtmlPageDlg* m_pages[4] = {}; // the kind, output, base properties, properties container
    CHtmlPageDlg* m_inner = nullptr; // the kind's page inside the container
};

HRESULT CreateHtmlGeneratorFunction(IScenarioFunction** out);
// Makes 16008 known to the scenario function factory.
void RegisterHtmlGeneratorFunction();
