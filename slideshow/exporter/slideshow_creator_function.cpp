// slideshow/exporter/slideshow_creator_function.cpp
//
// The "Slideshow Creator" batch step (slideshow_creator_function.h): its defaults, its stored
// block, its settings pages, and the export run over the run's items.
#include "slideshow/exporter/slideshow_creator_function.h"

#include "album/maintenance/album_maintenance_doc.h"
#include "album/saved_settings_files.h"
#include "batch/batch_processor.h"
#include "batch/param_bag.h"
#include "core/corva_doc.h"
#include "core/default_texture.h"
#include "core/dialogs/dialog_functions.h"
#include "core/path_functions.h"
#include "core/start_entry.h"
#include "slideshow/exporter/show_export_dialogs.h"
#include "slideshow/exporter/slideshow_export.h"
#include "slideshow/model/effect_files.h"
#include "slideshow/model/stored_forms.h"
#include "slideshow/setup/effect_tree_dialog.h"
#include "slideshow/setup/music_files_dialog.h"
#include "slideshow/setup/text_layout_dialog.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/registry/registry.h"

#include <memory>
#include <new>
#include <set>
#include <string>

namespace {

// String resources of the page titles, in page order.
const char* const kPageTitles[CSlideshowCreatorFunction::kPageCount]
    = { "General", "Files", "Settings", "Music and sounds", "Captions", "Transitions" };

constexpr DWORD kEffectSetKind = 1; // "effects.dat"
constexpr DWORD kTransitionsHelp = 27605;
constexpr int kMaxAuthorLength = 257;

// The logon name when the registered owner cannot be read.
CString DefaultAuthor()
{
    CString owner;
    if (GetRegisteredOwner(owner))
        return owner.Left(kMaxAuthorLength);
    char name[UNLEN + 2] = {};
    DWORD size = sizeof name;
    return GetUserName(name, &size) ? CString(name).Left(kMaxAuthorLength) : CString();
}

void CopyEffectTable(const EffectTable& from, EffectTable& to)
{
    to.RemoveAll();
    for (INT_PTR i = 0; i < from.GetSize(); ++i)
        to.Add(std::make_unique<EffectEntry>(*from.GetAt(i)));
}

// Drops every entry whose effect an earlier entry of the table already has.
void KeepFirstEntries(EffectTable& table)
{
    EffectTable kept;
    std::set<std::string> seen;
    for (INT_PTR i = 0; i < table.GetSize(); ++i) {
        const EffectEntry* entry = table.GetAt(i);
        if (seen.insert(EffectKeyText(entry->key)).second)
            kept.Add(std::make_unique<EffectEntry>(*entry));
    }
    CopyEffectTable(kept, table);
}

// Takes a page's values into the options with its rules checked when check is set.
template <class Page> BOOL TakeCheckedPage(Page* page, BOOL check, CShowExportOptions& options)
{
    page->m_validate = check;
    const BOOL taken = page->UpdateData(TRUE);
    page->m_validate = FALSE;
    if (taken)
        page->ApplyTo(options);
    return taken;
}

} // namespace

CSlideshowCreatorFunction::CSlideshowCreatorFunction()
    : CScenarioFunctionBase(kFuncSlideshowCreator)
{
}

CSlideshowCreatorFunction::~CSlideshowCreatorFunction()
{
    for (int page = 0; page < kPageCount; ++page)
        DestroyPage(page);
}

HRESULT CreateSlideshowCreatorFunction(IScenarioFunction** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) CSlideshowCreatorFunction();
    return *out ? S_OK : E_OUTOFMEMORY;
}

void RegisterSlideshowCreatorFunction()
{
    RegisterScenarioFunctionCreator(kFuncSlideshowCreator, CreateSlideshowCreatorFunction);
}

void CSlideshowCreatorFunction::LoadFields(CArchive& ar, DWORD)
{
    exportOptions.Serialize(ar);
    profile.Serialize(ar);
}

void CSlideshowCreatorFunction::SaveFields(CArchive& ar)
{
    exportOptions.Serialize(ar);
    profile.Serialize(ar);
}

HRESULT CSlideshowCreatorFunction::Save(IStream* stream)
{
    const HRESULT hr = CScenarioFunctionBase::Save(stream);
    if (FAILED(hr))
        return hr;
    // The settings saved with a scenario become the album's and the next new step's.
    if (auto* album = dynamic_cast<IAlbumMaintenanceDoc*>(m_document))
        album->GetSlideShowSettings().bytes
            = slideshow_forms::StoreToBytes([this](CArchive& ar) { profile.Serialize(ar); });
    SaveSlideshowProfile(kSlideshowCreatorProfileName, profile);
    SaveEffectSetFile(profile.effectTable, kEffectSetKind);
    return hr;
}

void CSlideshowCreatorFunction::CopySettingsTo(CScenarioFunctionBase* target)
{
    auto* other = static_cast<CSlideshowCreatorFunction*>(target);
    other->exportOptions = exportOptions;
    other->profile = profile;
    // Assignment leaves the effect tables; the transitions page edits them for this step.
    CopyEffectTable(profile.effectTable, other->profile.effectTable);
    CopyEffectTable(profile.transitionEffectTable, other->profile.transitionEffectTable);
    other->sourceIsAlbum = sourceIsAlbum;
}

HRESULT CSlideshowCreatorFunction::Prepare(CParamBag* bag, const void*)
{
    m_document = bag ? static_cast<CCorvaDoc*>(bag->GetPointer(kBagDocument)) : nullptr;
    // A loaded or prepared step keeps its settings.
    if (m_settingsPresent)
        return S_OK;
    if (m_document) {
        sourceIsAlbum = m_document->IsAlbum();
        profile.Reset(TRUE);
        LoadSlideshowProfile(kSlideshowCreatorProfileName, profile);
    }
    exportOptions.imagesFolder = "Images";
    exportOptions.soundsFolder = "Sounds";
    // A show of its own: these win over the stored profile's values.
    profile.delayMs = 10000;
    CSlideShowSettings& s = profile.settings;
    s.imageMargin = 6;
    s.imageBorder = 1;
    s.captionText = "<Date>\n<Location>\n<Comment>";
    s.backgroundTexture = GetDefaultTexturePath();
    s.showCaptions = 1;
    s.captionTextColor = kColorWhite;
    s.captionBackColor = kColorBlack;
    s.captionBackground = 0;
    s.captionBackAlpha = 96;
    s.captionOverImage = 1;
    exportOptions.authorText = DefaultAuthor();
    m_settingsPresent = TRUE;
    return S_OK;
}

HRESULT CSlideshowCreatorFunction::ProcessAll(CPtrArray* items, CParamBag* bag, CStringArray*,
    ProgressCallback callback, ProgressContext* context, CString* message, int* outcome)
{
    if (!items)
        return E_INVALIDARG;
    if (context && context->processor)
        context->processor->NotifyProgress(0, static_cast<LPARAM>(items->GetSize()));
    exportOptions.sourceIsAlbum = sourceIsAlbum;
    // Only an album's items carry their own transitions; the options never store the switch,
    // so every run sets it from the source, or the items' own settings never reach the show.
    exportOptions.perItemSettings = sourceIsAlbum;
    // The export starts its text afresh; the run's message keeps what came before.
    CString text;
    const HRESULT hr = BuildSlideShowPackage(
        items, &exportOptions, &profile, bag, callback, context, &text, outcome);
    if (message)
        *message += text;
    return hr;
}

HRESULT CSlideshowCreatorFunction::GetPageCount(int* count)
{
    if (count)
        *count = kPageCount;
    return S_OK;
}

HRESULT CSlideshowCreatorFunction::GetPageTitle(CString* title, int page)
{
    if (!title || page < 0 || page >= kPageCount)
        return E_INVALIDARG;
    *title = kPageTitles[page];
    return S_OK;
}

CDialog* CSlideshowCreatorFunction::GetPageDialog(int page) const
{
    return page >= 0 && page < kPageCount ? m_pages[page] : nullptr;
}

CDialog* CSlideshowCreatorFunction::MakePageDialog(int page)
{
    switch (page) {
    case 0: {
        auto* dlg = new (std::nothrow) CShowTitleDlg();
        if (dlg)
            dlg->SetValues(exportOptions);
        return dlg;
    }
    case 1:
        return new (std::nothrow) CShowOutputDlg(exportOptions, exportOptions.titleText);
    case 2:
        return new (std::nothrow) CShowSlidesDlg(profile, exportOptions);
    case 3:
        // Works on the step's profile itself: its music list and whether music and the items'
        // sounds play.
        return new (std::nothrow) CMusicFilesDlg(
            &profile.settings.musicFiles, m_document, &profile.playMusic, &profile.playItemSounds);
    case 4:
        return new (std::nothrow) CTextLayoutDlg(&profile, m_document, TRUE);
    case 5: {
        // The show's transitions are the checked plug-in transitions of its image effect; a
        // packed show keeps no whole-frame switch, so the page has none.
        auto* dlg = new (std::nothrow) CEffectTreeDlg(
            &profile.settings.imageEffect, nullptr, &profile.effectTable, TRUE, kTransitionsHelp);
        // The page appends the effect file to the table each time it is made; the step keeps
        // its table across pages, so the entries it already holds (with the timing edited on
        // an earlier page) stay and the repeated ones go, or the file saved with the
        // scenario would grow by the whole catalogue each time.
        KeepFirstEntries(profile.effectTable);
        return dlg;
    }
    default:
        return nullptr;
    }
}

void CSlideshowCreatorFunction::GiveValues(int page)
{
    switch (page) {
    case 0:
        static_cast<CShowTitleDlg*>(m_pages[0])->SetValues(exportOptions);
        break;
    case 1:
        static_cast<CShowOutputDlg*>(m_pages[1])->SetValues(exportOptions, exportOptions.titleText);
        break;
    case 2:
        static_cast<CShowSlidesDlg*>(m_pages[2])->SetValues(profile, exportOptions);
        break;
    default:
        break;
    }
}

HRESULT CSlideshowCreatorFunction::CreateSettingsDialog(
    HWND parent, HWND* dialog, CParamBag*, int page)
{
    if (page < 0 || page >= kPageCount)
        return E_INVALIDARG;
    if (dialog)
        *dialog = nullptr;
    if (m_pages[page]) {
        if (dialog)
            *dialog = m_pages[page]->GetSafeHwnd();
        return S_FALSE;
    }
    CDialog* made = MakePageDialog(page);
    if (!made)
        return E_OUTOFMEMORY;
    // The page is a window of the wizard's; a handle only is attached for the creation (a
    // modeless page never asks for its parent object again).
    CWnd holder;
    CWnd* owner = CWnd::FromHandlePermanent(parent);
    if (!owner && parent) {
        holder.Attach(parent);
        owner = &holder;
    }
    BOOL created = FALSE;
    switch (page) {
    case 0:
        created = static_cast<CShowTitleDlg*>(made)->CreatePage(owner);
        break;
    case 1:
        created = static_cast<CShowOutputDlg*>(made)->CreatePage(owner);
        break;
    case 3:
    case 4:
    case 5:
        created = static_cast<CSlideShowSetupPage*>(made)->CreatePage(owner);
        break;
    default:
        created = static_cast<CShowSlidesDlg*>(made)->CreatePage(owner);
        break;
    }
    holder.Detach();
    if (!created) {
        delete made;
        return E_FAIL;
    }
    // The templates are made hidden for the setup dialog, which shows one page at a time; on
    // a wizard page the dialog shows with the page.
    made->ShowWindow(SW_SHOW);
    m_pages[page] = made;
    if (dialog)
        *dialog = made->GetSafeHwnd();
    return S_OK;
}

HRESULT CSlideshowCreatorFunction::SetDialogValues(HWND, CParamBag*, int page)
{
    if (page < 0 || page >= kPageCount)
        return E_INVALIDARG;
    if (!m_pages[page])
        return E_FAIL;
    GiveValues(page);
    m_pages[page]->UpdateData(FALSE);
    return S_OK;
}

HRESULT CSlideshowCreatorFunction::GetDialogValues(HWND, CParamBag*, int page, BOOL check)
{
    if (page < 0 || page >= kPageCount)
        return E_INVALIDARG;
    CDialog* dlg = m_pages[page];
    if (!dlg)
        return E_FAIL;
    // The pages' own rules (the password, the output file) are checked only while their
    // values are taken.
    BOOL taken = FALSE;
    switch (page) {
    case 0:
        taken = TakeCheckedPage(static_cast<CShowTitleDlg*>(dlg), check, exportOptions);
        break;
    case 1:
        taken = TakeCheckedPage(static_cast<CShowOutputDlg*>(dlg), check, exportOptions);
        break;
    case 2:
        taken = dlg->UpdateData(TRUE);
        if (taken)
            static_cast<CShowSlidesDlg*>(dlg)->ApplyTo(profile, exportOptions);
        break;
    default:
        taken = dlg->UpdateData(TRUE);
        break;
    }
    return taken ? S_OK : E_FAIL;
}

void CSlideshowCreatorFunction::DestroyPage(int page)
{
    CDialog* dlg = m_pages[page];
    m_pages[page] = nullptr;
    if (!dlg)
        return;
    if (dlg->GetSafeHwnd())
        dlg->DestroyWindow();
    delete dlg;
}

HRESULT CSlideshowCreatorFunction::DestroySettingsDialog(HWND, int page)
{
    if (page < 0 || page >= kPageCount)
        return E_INVALIDARG;
    // The page's window goes with its object: a window left behind would call into freed code.
    DestroyPage(page);
    return S_OK;
}

namespace {

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&RegisterSlideshowCreatorFunction), true);

} // namespace
