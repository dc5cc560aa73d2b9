// print/contact_sheet_function.h
//
// The scenario step 16014 "Contact Sheet": a step of the "For all images" list that lays the
// run's files out as contact sheet pages, writes each page as an image file through an inner
// "Save format" step (optionally with an HTML image map beside it), and when all pages are
// made can open the first page and map and print the pages. Its stored block is the layout
// followed, twice, by the inner step's block (the stored form the scenario files have).
#pragma once

#include "batch/builtin_functions.h"
#include "platform/ole/com_ptr.h"
#include "print/contact_sheet_render.h"

#include "platform/win32/kernel/stub.h"

class CContactSheetPage;

class CContactSheetFunction : public CScenarioFunctionBase {
public:
    CContactSheetFunction();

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
    HRESULT GetPageCount(int* count) override;
    HRESULT CopyTo(IScenarioFunction** target) override;
    HRESULT Prepare(CParamBag* bag, const void*) override;

    ContactSheetLayout& Layout() { return m_layout; }
    // The page's dialog while it is shown (pages 0 to 3 and 5), else null.
    CContactSheetPage* GetPageDialog(int page) const;
    CSaveFormatFunction* GetSaveFormatFunction() const { return m_saveFormat.Get(); }

protected:
    ~CContactSheetFunction() override;

private:
    ContactSheetLayout m_layout;
    ComPtr<CSaveFormatFunction> m_saveFormat;
    CContactSheetPage* m_pages[6] = {}; // [4] stays empty: that page is the format step's
};

HRESULT CreateContactSheetFunction(IScenarioFunction** out);
// Makes 16014 known to the scenario function factory.
void RegisterContactSheetFunction();

// Writes the image map of a page beside it (through a temporary file renamed over the
// target). existing: 0 keep an existing file, 1 replace it, 2 take a free variant of the
// name. links: the pictures' paths; each area leads from the map's folder to its picture.
// The path written, or empty when nothing was written.
CString WriteImageMapFile(LPCTSTR path, DWORD existing, LPCTSTR imageName,
    const CStringArray& links, const ContactSheetRectList& rects);
