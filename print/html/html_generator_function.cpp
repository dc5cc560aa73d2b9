// print/html/html_generator_function.cpp
//
// The gallery as a step of a batch scenario.
#include "print/html/html_generator_function.h"

#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/memory_stream.h"
#include "batch/param_bag.h"
#include "core/string_resources.h"
#include "platform/win32/user/user.h"
#include "print/html/html_pages.h"
#include "resources/corvan/html_gallery_dialogs.h"

#include <new>

namespace {

// The dialog of each of the generator's own pages.
constexpr UINT kPageDialogs[4]
    = { IDD_HTML_TYPE, IDD_HTML_OUTPUT, IDD_HTML_BASE, IDD_HTML_PROPERTIES };

// The page shown inside Properties for a kind.
UINT PropertiesDialogFor(DWORD kind)
{
    // The default takes every value other than 2 and 3, so kind 1 and any value outside the known
    // kinds show the table page.
    switch (kind) {
    case 2:
        return IDD_HTML_FRAMES;
    case 3:
        return IDD_HTML_SLIDESHOW;
    default:
        return IDD_HTML_TABLE;
    }
}

// Takes the pointer by reference and clears it, so a later call on the same member finds null and
// does nothing. Callers therefore need no test of their own before calling.
void DeletePage(CHtmlPageDlg*& page)
{
    delete page; // its window, when it still has one, goes with it
    page = nullptr;
}

// The static_cast is unchecked, so id must be the one whose creator makes a T. A failed creation
// gives an empty pointer, which is why the methods below test each inner function before using it.
template <class T> ComPtr<T> MakeInner(DWORD id)
{
    IScenarioFunction* f = nullptr;
    return ComPtr<T>::Adopt(
        SUCCEEDED(CreateScenarioFunction(&f, id)) ? static_cast<T*>(f) : nullptr);
}

} // namespace

// A constructor has no result to return, so a failed creation just leaves the member empty. The
// methods that need the generator test it and return an error.
CHtmlGeneratorFunction::CHtmlGeneratorFunction()
    : CScenarioFunctionBase(kFuncHtmlGenerator)
{
    CHtmlGenerator::Create(m_generator.GetAddressOf());
    m_outputName = MakeInner<COutputNameFunction>(kFuncOutputName);
    m_thumbnail = MakeInner<CThumbnailFunction>(kFuncThumbnail);
    m_saveFormat = MakeInner<CSaveFormatFunction>(kFuncSaveFormat);
}

// The inner page goes first because its window was created as a child of the Properties page's
// window.
CHtmlGeneratorFunction::~CHtmlGeneratorFunction()
{
    DeletePage(m_inner);
    for (CHtmlPageDlg*& page : m_pages)
        DeletePage(page);
}

HRESULT CreateHtmlGeneratorFunction(IScenarioFunction** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) CHtmlGeneratorFunction();
    return *out ? S_OK : E_OUTOFMEMORY;
}

void RegisterHtmlGeneratorFunction()
{
    RegisterScenarioFunctionCreator(kFuncHtmlGenerator, CreateHtmlGeneratorFunction);
}

// The stream holds the generator's settings, then output name, thumbnail and save format, in the
// order Save writes them. Change the order in both methods together. After the first failure the
// remaining parts are not read.
HRESULT CHtmlGeneratorFunction::Load(IStream* stream)
{
    if (!stream)
        return E_INVALIDARG;
    if (!m_generator)
        return E_POINTER;
    HRESULT hr = m_generator->Load(stream);
    IScenarioFunction* inner[] = { m_outputName.Get(), m_thumbnail.Get(), m_saveFormat.Get() };
    for (IScenarioFunction* f : inner)
        if (SUCCEEDED(hr) && f)
            hr = f->Load(stream);
    m_settingsPresent = TRUE;
    return hr;
}

HRESULT CHtmlGeneratorFunction::Save(IStream* stream)
{
    if (!stream)
        return E_INVALIDARG;
    if (!m_generator)
        return E_POINTER;
    HRESULT hr = m_generator->Save(stream);
    IScenarioFunction* inner[] = { m_outputName.Get(), m_thumbnail.Get(), m_saveFormat.Get() };
    for (IScenarioFunction* f : inner)
        if (SUCCEEDED(hr) && f)
            hr = f->Save(stream);
    return hr;
}

// Pages 0 to 3 are the generator's own; 4 and 5 are page 0 of the thumbnail and save format
// functions. For an own page S_OK means a new window and S_FALSE that a live one was handed back.
HRESULT CHtmlGeneratorFunction::CreateSettingsDialog(
    HWND parent, HWND* dialog, CParamBag* bag, int page)
{
    if (!bag || page < 0 || page > 5)
        return E_INVALIDARG;
    if (!m_generator)
        return E_POINTER;
    m_generator->SetParamBag(bag);
    if (page == 4)
        return m_thumbnail ? m_thumbnail->CreateSettingsDialog(parent, dialog, bag, 0) : S_FALSE;
    if (page == 5) {
        if (!m_saveFormat)
            return S_FALSE;
        // The bag is shared, so the flag is set only while the save format page is being created
        // and then put back. If it was absent before, previous stays 0 and the bag holds 0
        // afterwards.
        DWORD previous = 0;
        bag->GetDword(kBagHideMultiPage, &previous);
        bag->PutDword(kBagHideMultiPage, 1);
        const HRESULT hr = m_saveFormat->CreateSettingsDialog(parent, dialog, bag, 0);
        bag->PutDword(kBagHideMultiPage, previous ? 1 : 0);
        return hr;
    }
    CHtmlPageDlg*& own = m_pages[page];
    if (own && own->IsLive()) {
        if (!dialog)
            return E_FAIL;
        *dialog = own->m_hWnd;
        return S_FALSE;
    }
    // A page whose window went with the wizard that showed it is made again.
    if (page == 3)
        DeletePage(m_inner);
    // The page object can outlive its window, so the old object is deleted before the slot is
    // filled again. For Properties the inner page has already been dropped.
    DeletePage(own);
    own = NewHtmlPage(kPageDialogs[page]);
    if (!own)
        return E_OUTOFMEMORY;
    own->SetObjects(m_generator.Get(), bag);
    if (!own->CreatePage(parent)) {
        DeletePage(own);
        return E_FAIL;
    }
    if (dialog)
        *dialog = own->m_hWnd;
    return S_OK;
}

// Pages 0 to 2 and Properties work on the page objects kept here and ignore the dialog argument.
// Properties also creates or swaps its inner page, so this call must come before GetDialogValues
// for page 3.
HRESULT CHtmlGeneratorFunction::SetDialogValues(HWND dialog, CParamBag* bag, int page)
{
    if (page == 4)
        return m_thumbnail ? m_thumbnail->SetDialogValues(dialog, bag, 0) : S_FALSE;
    if (page == 5)
        return m_saveFormat ? m_saveFormat->SetDialogValues(dialog, bag, 0) : S_FALSE;
    if (page < 0 || page > 5)
        return E_INVALIDARG;
    CHtmlPageDlg* own = m_pages[page];
    if (!own || !own->IsLive() || !m_generator)
        return E_FAIL;
    if (page != 3)
        return own->FillControls();
    // Properties shows the page of the kind chosen on the first page.
    const UINT wanted = PropertiesDialogFor(m_generator->Settings.Kind);
    // Going back and changing the kind makes the inner page stale. With kind changed from 2 to 3,
    // wanted becomes IDD_HTML_SLIDESHOW while the inner page still has IDD_HTML_FRAMES, so it is
    // deleted and made anew. With the kind unchanged it is only refilled.
    if (m_inner && (m_inner->GetDialogId() != wanted || !m_inner->IsLive()))
        DeletePage(m_inner);
    if (!m_inner) {
        m_inner = NewHtmlPage(wanted);
        if (!m_inner)
            return E_OUTOFMEMORY;
        m_inner->SetObjects(m_generator.Get(), own->GetParamBag());
        m_inner->m_checkValues = own->m_checkValues;
        if (!m_inner->CreatePage(own->m_hWnd)) {
            DeletePage(m_inner);
            return E_FAIL;
        }
        own->m_nIDHelp = m_inner->m_nIDHelp;
    }
    return m_inner->FillControls();
}

// For Properties the values sit in the inner page, not in the page around it, so page 3 gives
// E_FAIL until SetDialogValues has created the inner one.
HRESULT CHtmlGeneratorFunction::GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check)
{
    if (page == 4)
        return m_thumbnail ? m_thumbnail->GetDialogValues(dialog, bag, 0, check) : S_FALSE;
    if (page == 5)
        return m_saveFormat ? m_saveFormat->GetDialogValues(dialog, bag, 0, check) : S_FALSE;
    if (page < 0 || page > 5)
        return E_INVALIDARG;
    CHtmlPageDlg* own = page == 3 ? m_inner : m_pages[page];
    if (!own || !own->IsLive())
        return E_FAIL;
    return own->TakeValues(check);
}

// Destroying an own page that was never created, or is already gone, still returns S_OK.
HRESULT CHtmlGeneratorFunction::DestroySettingsDialog(HWND dialog, int page)
{
    if (page == 4)
        return m_thumbnail ? m_thumbnail->DestroySettingsDialog(dialog, 0) : S_FALSE;
    if (page == 5)
        return m_saveFormat ? m_saveFormat->DestroySettingsDialog(dialog, 0) : S_FALSE;
    if (page < 0 || page > 5)
        return E_INVALIDARG;
    if (page == 3)
        DeletePage(m_inner);
    DeletePage(m_pages[page]);
    return S_OK;
}

HRESULT CHtmlGeneratorFunction::GetPageTitle(CString* title, int page)
{
    static const char* const titles[]
        = { "Select the type of generator", "Select output", "Base properties", "Properties" };
    if (!title || page < 0 || page > 5)
        return E_INVALIDARG;
    if (page < 4) {
        *title = titles[page];
        return S_OK;
    }
    IScenarioFunction* inner = page == 4 ? static_cast<IScenarioFunction*>(m_thumbnail.Get())
                                         : static_cast<IScenarioFunction*>(m_saveFormat.Get());
    return inner ? inner->GetPageTitle(title, 0) : S_FALSE;
}

// Pages 4 and 5 are offered for kinds 1 and 2, the same kinds for which ProcessAll makes
// thumbnails. With kind 3, page 4 comes back disabled. Keep the two conditions in step.
HRESULT CHtmlGeneratorFunction::IsPageEnabled(BOOL* enabled, CParamBag*, int page)
{
    if (!enabled)
        return E_INVALIDARG;
    if (!m_generator)
        return E_POINTER;
    const DWORD kind = m_generator->Settings.Kind;
    *enabled = page < 4 || kind == 1 || kind == 2;
    return S_OK;
}

// Four own pages plus one each from the thumbnail and save format functions.
HRESULT CHtmlGeneratorFunction::GetPageCount(int* count)
{
    if (count)
        *count = 6;
    return S_OK;
}

// Copies by saving to memory and loading into the target, so only what Save writes is carried
// over; dialog pages and the bag are not. A null *target is filled with a new object, which stays
// there for the caller even when the copy then fails.
HRESULT CHtmlGeneratorFunction::CopyTo(IScenarioFunction** target)
{
    if (!target)
        return E_INVALIDARG;
    if (!*target) {
        const HRESULT hr = CreateHtmlGeneratorFunction(target);
        if (FAILED(hr))
            return hr;
    }
    ComPtr<IStream> stream = NewMemoryStream();
    if (!stream)
        return E_OUTOFMEMORY;
    HRESULT hr = Save(stream.Get());
    if (SUCCEEDED(hr)) {
        // Save leaves the position at the end of the data, so Load would find nothing without the
        // rewind.
        LARGE_INTEGER zero {};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        hr = (*target)->Load(stream.Get());
    }
    // Load has just set this flag to TRUE in the target, so the source's own value is copied
    // afterwards. The cast is checked because the caller may pass a target of another type.
    if (auto* other = dynamic_cast<CHtmlGeneratorFunction*>(*target))
        other->m_settingsPresent = m_settingsPresent;
    return hr;
}

// Ends the run for the inner functions only; the generator's own run is opened and closed inside
// ProcessAll.
HRESULT CHtmlGeneratorFunction::EndRun(CParamBag* bag)
{
    if (!bag)
        return E_INVALIDARG;
    IScenarioFunction* inner[] = { m_outputName.Get(), m_thumbnail.Get(), m_saveFormat.Get() };
    for (IScenarioFunction* f : inner)
        if (f)
            f->EndRun(bag);
    return S_OK;
}

HRESULT CHtmlGeneratorFunction::Prepare(CParamBag* bag, const void*)
{
    m_settingsPresent = TRUE;
    if (!m_generator)
        return E_INVALIDARG;
    m_generator->SetParamBag(bag);
    return S_OK;
}

// Stops at the first part that fails and reports its page and control. Only the generator's
// message is shown here.
HRESULT CHtmlGeneratorFunction::Validate(HWND owner, DWORD, int* page, int* control)
{
    if (!page || !control)
        return E_INVALIDARG;
    if (!m_generator)
        return E_FAIL;
    DWORD failedPage = 0, failedControl = 0;
    CString message;
    HRESULT hr = m_generator->CheckOutputFolders(owner, &failedPage, &failedControl, &message);
    if (FAILED(hr)) {
        if (!message.IsEmpty())
            AppMessageBox(owner, message, MB_ICONSTOP);
        *page = static_cast<int>(failedPage);
        *control = static_cast<int>(failedControl);
        return hr;
    }
    // The inner function counts its pages from 0, so its page number is replaced by the one it has
    // in this wizard. The control it reported is kept.
    if (m_thumbnail && FAILED(hr = m_thumbnail->Validate(owner, 0, page, control))) {
        *page = 4;
        return hr;
    }
    if (m_saveFormat && FAILED(hr = m_saveFormat->Validate(owner, 0, page, control))) {
        *page = 5;
        return hr;
    }
    return S_OK;
}

// Runs the whole gallery: check captions, begin the run, make thumbnails for kinds 1 and 2, then
// write the pages. Once BeginRun has succeeded, every way out must pass through the generator's
// EndRun.
HRESULT CHtmlGeneratorFunction::ProcessAll(CPtrArray* items, CParamBag* bag, CStringArray* results,
    ProgressCallback callback, ProgressContext* context, CString* message, int* outcome)
{
    if (!bag)
        return E_INVALIDARG;
    if (!m_generator)
        return E_POINTER;
    m_generator->SetParamBag(bag);
    // A caption too long to write is found before any folder, thumbnail or page is made.
    CString captionError;
    if (items && FAILED(m_generator->CheckCaptions(items, &captionError))) {
        if (context && context->processor)
            context->processor->WriteLog(captionError, FALSE);
        return E_INVALIDARG;
    }
    HRESULT hr = m_generator->BeginRun(callback, context, message, outcome, results);
    if (FAILED(hr))
        return hr;
    OutputNameRule rule;
    rule.suffix = m_generator->Settings.ThumbnailSuffix;
    if (m_outputName)
        m_outputName->Prepare(bag, &rule);
    if (m_thumbnail)
        m_thumbnail->Prepare(bag, nullptr);
    if (m_saveFormat)
        m_saveFormat->Prepare(bag, nullptr);
    const DWORD kind = m_generator->Settings.Kind;
    // Kind 3 skips this block and goes straight to Generate.
    if ((kind == 1 || kind == 2) && m_thumbnail && m_saveFormat && items) {
        hr = m_generator->GetThumbnailFolder(&m_thumbnailFolder);
        if (FAILED(hr)) {
            m_generator->EndRun();
            return hr;
        }
        // The steps take their settings from the shared bag, so three values are replaced for the
        // thumbnails and put back after the loop. The two flags record whether a value existed, so
        // that a missing one is not overwritten with an empty string or 0.
        CString oldDest;
        const bool hadDest = bag->GetString(kBagDestFolder, oldDest) == S_OK;
        DWORD oldOverwrite = 0;
        const bool hadOverwrite = bag->GetDword(kBagOverwriteFile, &oldOverwrite) == S_OK;
        const DWORD oldRetain = bag->GetDwordOr(kBagRetainFolderStructure, 0);
        bag->PutString(kBagDestFolder, m_thumbnailFolder);
        bag->PutDword(kBagOverwriteFile, m_generator->Settings.OverwriteMode);
        bag->PutDword(kBagRetainFolderStructure, 0);
        for (INT_PTR i = 0; i < items->GetSize(); ++i) {
            auto* item = static_cast<CBatchItem*>(items->GetAt(i));
            if (!item)
                continue;
            // Kept as a copy, not a pointer, because the steps may change this entry before it is
            // put back below.
            const CString* currentEntry = item->GetResultFile(0, 0);
            const CString remembered = currentEntry ? *currentEntry : CString();
            if (callback && context) {
                context->code = 2;
                context->text = item->GetCurrentFile(0);
                // A result of -1 means cancel. The loop is left with break, not return, so the bag
                // is still restored and the run ended; E_FAIL then keeps Generate from running.
                if (callback(0, 0, context) == -1) {
                    if (outcome)
                        *outcome = kOutcomeStopped;
                    hr = E_FAIL;
                    break;
                }
            }
            IScenarioFunction* steps[]
                = { m_outputName.Get(), m_thumbnail.Get(), m_saveFormat.Get() };
            bool allOk = true;
            for (IScenarioFunction* step : steps) {
                if (!step)
                    continue;
                CString stepMessage;
                int stepOutcome = 0;
                const HRESULT r = step->ProcessItem(
                    item, 0, bag, callback, context, &stepMessage, &stepOutcome);
                // A step counts as done only if it returns success and also leaves its outcome at
                // 0.
                const bool ok = SUCCEEDED(r) && stepOutcome == 0;
                if (!stepMessage.IsEmpty() && context && context->processor)
                    context->processor->WriteLog(stepMessage, ok);
                // The later steps build on this one, so the rest are skipped for this item. hr is
                // left alone: the next items and the pages still go ahead.
                if (!ok) {
                    allOk = false;
                    break;
                }
            }
            // Done for failed items too, so work data does not pile up over a long list.
            item->FreeWorkData();
            // Entry 0 gets back its value from before the thumbnail steps, or an empty string if
            // it had none. The thumbnail's path is read from entry 1 below.
            item->SetResultFile(remembered, 0, 0);
            if (allOk && results) {
                const CString* thumb = item->GetResultFile(1, 0);
                if (thumb)
                    results->Add(*thumb);
            }
        }
        // Reached after a cancel as well. An absent value was read as 0 above, so it is stored as
        // 0 here.
        bag->PutDword(kBagRetainFolderStructure, oldRetain);
        if (hadDest)
            bag->PutString(kBagDestFolder, oldDest);
        if (hadOverwrite)
            bag->PutDword(kBagOverwriteFile, oldOverwrite);
    }
    if (SUCCEEDED(hr))
        hr = m_generator->Generate(items);
    m_generator->EndRun();
    return hr;
}
