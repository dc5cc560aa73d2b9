// changer/settings_page.cpp
//
// The changer's settings page: building the entries from the engine's bindings, the rows,
// the action list and its image part, and the page's buttons. Everything runs on the host's
// thread; the engine's lock is taken by the engine around Rebuild, Bindings and Clear.
#include "changer/internal/settings_page.h"

#include "changer/internal/changer_dialogs.h"
#include "changer/internal/stream_io.h"
#include "core/dialogs/help_dialog.h"
#include "core/settings.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>

namespace corvace {

namespace {

// Shows the engine's bindings as rows and lets the user add, configure, delete and redirect them.
// The engine supplies bindings through Rebuild and collects the edited ones through Bindings;
// between the two, m_entries holds the working copy. A list row's number is also its index in
// m_entries, and a drop-down item's number is its index in m_actions, so each pair must change
// together. Selection changes flow through RenewSelection to RenewImagePart, which set the buttons
// and fields. While m_filling is set, notifications caused by the page's own updates are ignored.
constexpr const char* kSection = "Wallpaper Changer";

struct Column {
    const char* title;
    // Names the value under kSection that keeps this column's width between sessions.
    const char* widthValue;
    DWORD defaultWidth;
};
// The order fixes the column numbers: AddRow writes the description to subitem 1 and the producer
// to subitem 2.
const Column kColumns[] = {
    { "Event", "cxEvent", 220 },
    { "Description", "cxDesc", 120 },
    { "Producer", "cxProducer", 60 },
};

// Asks the object itself through IPersist. An object without that interface gives E_NOINTERFACE,
// and callers then treat it as no match or leave it out.
HRESULT SettingsPageClassOf(IUnknown* object, CLSID& clsid)
{
    const auto persist = ComPtr<IUnknown>(object).As<IPersist>();
    if (!persist)
        return E_NOINTERFACE;
    return persist->GetClassID(&clsid);
}

// Makes a UTF-8 copy; the BSTR still belongs to the caller, who frees it afterwards.
std::string TextOf(BSTR text)
{
    return Utf8FromText(TextFromBstr(text));
}

// The image producers the page offers: the album producer, then the plug-ins listed under
// Plugins\ChangerImageProducers. One fresh object per class.
std::vector<ComPtr<IKdxChangerImageProducer>> MakeImageProducers()
{
    std::vector<ComPtr<IKdxChangerImageProducer>> producers;
    ComPtr<IKdxChangerImageProducer> album;
    if (SUCCEEDED(MakeKnownImageProducer(CLSID_KdxChangerAlbumProducer, album)) && album)
        producers.push_back(std::move(album));
    CStringArray names;
    ListSettingsSubkeys("Plugins\\ChangerImageProducers", names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CLSID clsid {};
        // Key names that are not class identifiers are passed over, and so is the album producer,
        // which would otherwise be offered twice.
        if (FAILED(CLSIDFromString(names[i], &clsid)) || clsid == CLSID_KdxChangerAlbumProducer)
            continue;
        ComPtr<IKdxChangerImageProducer> plugin;
        // A plug-in that cannot be created is simply not offered; the others still are.
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                IID_IKdxChangerImageProducer, reinterpret_cast<void**>(plugin.GetAddressOf())))
            && plugin)
            producers.push_back(std::move(plugin));
    }
    return producers;
}

ComPtr<IKdxChangerImageProducer> FindImageProducer(
    const std::vector<ComPtr<IKdxChangerImageProducer>>& producers, REFCLSID clsid)
{
    for (const auto& producer : producers) {
        CLSID own {};
        if (SUCCEEDED(SettingsPageClassOf(producer.Get(), own)) && own == clsid)
            return producer;
    }
    return {};
}

// A choice in a drop-down list: from the open list when it closes, or by the keys while it is
// closed.
bool SelectionMade(HWND combo, WORD code)
{
    // An open list sends CBN_SELCHANGE at every step of the highlight, so only CBN_SELENDOK counts
    // there. Stepping past five items thus acts once, when the choice is confirmed.
    return code == CBN_SELENDOK
        || (code == CBN_SELCHANGE && !::SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
}

// Needed after Save, which leaves the position at the end, and after Clone, which starts at the
// original's position.
HRESULT SettingsPageRewind(IStream* stream)
{
    LARGE_INTEGER zero {};
    return stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

} // namespace

UINT SiteSetImageMessage()
{
    // Windows gives every program in the session the same number for the same text, so the site
    // window must register exactly this string. The static keeps the number after the first call.
    static const UINT message = RegisterWindowMessage("KDX_CHANGER_SITE_SETIMAGE_MESSAGE");
    return message;
}

UINT SiteFindImageMessage()
{
    static const UINT message = RegisterWindowMessage("KDX_CHANGER_SITE_FINDIMAGE_MESSAGE");
    return message;
}

CChangerPage::CChangerPage(KdxChanger& engine)
    : CPropertyPage(FindChangerDialog(IDD_CHANGER_PAGE))
    , m_engine(engine)
    , m_hold(static_cast<IKdxChanger*>(&engine))
{
}

// Creates the page as a modeless child of the given window, from the same template the constructor
// uses.
BOOL CChangerPage::CreateChild(HWND parent)
{
    return CreateIndirect(FindChangerDialog(IDD_CHANGER_PAGE), CWnd::FromHandle(parent));
}

// ---- the entries
// ---------------------------------------------------------------------------------

void CChangerPage::Rebuild(const std::vector<ChangerBinding>& bindings,
    const std::vector<ComPtr<IKdxChangerEventProducer>>& producers)
{
    Clear();
    const auto images = MakeImageProducers();
    for (const ChangerBinding& binding : bindings) {
        PageEntry entry;
        entry.binding = binding;
        for (const auto& producer : producers) {
            CLSID own {};
            // The saved class identifier is matched against what each producer reports, and the
            // first match wins.
            if (SUCCEEDED(SettingsPageClassOf(producer.Get(), own))
                && own == binding.eventProducer) {
                entry.eventProducer = producer;
                break;
            }
        }
        if (!entry.eventProducer)
            continue; // its producer is gone: no row
        entry.imageProducer = FindImageProducer(images, binding.imageProducer);
        if (entry.imageProducer && binding.state) {
            const auto persist = entry.imageProducer.As<IPersistStream>();
            // Loading through a clone leaves the position of the binding's own stream alone, since
            // Bindings hands that stream back later.
            ComPtr<IStream> clone;
            if (persist && SUCCEEDED(binding.state->Clone(clone.GetAddressOf()))
                && SUCCEEDED(SettingsPageRewind(clone.Get())))
                persist->Load(clone.Get());
        }
        m_entries.push_back(std::move(entry));
    }
    // Before the window exists the entries just wait; OnInitDialog fills the rows later.
    if (m_hWnd)
        FillRows();
}

// Built from m_entries, so a binding that Rebuild gave no row is not among them.
std::vector<ChangerBinding> CChangerPage::Bindings() const
{
    std::vector<ChangerBinding> bindings;
    for (const PageEntry& entry : m_entries)
        bindings.push_back(entry.binding);
    return bindings;
}

void CChangerPage::Clear()
{
    // Rows go before entries, so a notification arriving during the deletion still finds entries
    // behind the rows. The window is checked because Rebuild may call this before it exists.
    if (m_hWnd)
        ::SendMessage(Item(IDC_PAGE_EVENTS), LVM_DELETEALLITEMS, 0, 0);
    m_entries.clear();
    if (m_hWnd)
        RenewSelection();
}

// ---- the window
// ----------------------------------------------------------------------------------

BOOL CChangerPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    HWND list = Item(IDC_PAGE_EVENTS);
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    bool widthsKept = true;
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        LVCOLUMN column {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<LPSTR>(kColumns[i].title);
        // Zero stands for no kept width, which selects the default. One such column is enough to
        // clear widthsKept and have the last column sized automatically below.
        const DWORD kept = ReadSettingDword(kSection, kColumns[i].widthValue, 0);
        widthsKept = widthsKept && kept != 0;
        column.cx = static_cast<int>(kept ? kept : kColumns[i].defaultWidth);
        // A width from a damaged setting must not push the other columns out of reach.
        column.cx = std::clamp(column.cx, 10, 2000);
        ::SendMessage(list, LVM_INSERTCOLUMN, i, reinterpret_cast<LPARAM>(&column));
    }
    // FillRows ends in RenewSelection, which searches m_actions, so the actions are filled first.
    FillActions();
    FillRows();
    // The default widths suit a narrower font than the desktop's: until the person sizes the
    // columns, the last one shows its header and producers' names whole and fills the list.
    if (!widthsKept)
        ::SendMessage(list, LVM_SETCOLUMNWIDTH, std::size(kColumns) - 1, LVSCW_AUTOSIZE_USEHEADER);
    return TRUE;
}

LRESULT CChangerPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HELP) {
        // Shift+F1 on a control: its text below it; else the window round the page answers.
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        // hItemHandle is a window only for this context type; otherwise it is a menu.
        const HWND control = info && info->iContextType == HELPINFO_WINDOW
            ? static_cast<HWND>(info->hItemHandle)
            : nullptr;
        // Only direct children have their own text here. For a window nested deeper, such as the
        // list's header, the message goes on to the base class.
        const char* text = control && ::GetParent(control) == m_hWnd
            ? ChangerPageHelpText(::GetDlgCtrlID(control))
            : nullptr;
        if (text) {
            RECT place {};
            ::GetWindowRect(control, &place);
            ShowHelpPopup(m_hWnd, text, POINT { place.left + 8, place.bottom + 2 });
            return TRUE;
        }
    }
    // Child windows still exist during the parent's WM_DESTROY, so this is the last point where
    // the list can report its widths.
    if (message == WM_DESTROY) {
        HWND list = Item(IDC_PAGE_EVENTS);
        for (size_t i = 0; i < std::size(kColumns); ++i) {
            const LRESULT width = ::SendMessage(list, LVM_GETCOLUMNWIDTH, i, 0);
            // Zero means a failed query or a fully closed column, and a stored zero would read as
            // no kept width.
            if (width > 0)
                WriteSettingDword(kSection, kColumns[i].widthValue, static_cast<DWORD>(width));
        }
    }
    return CPropertyPage::WindowProc(message, wParam, lParam);
}

// The page owns itself and must therefore be created with new. The engine forgets its pointer
// first, while both objects are still alive; after the delete no member may be touched.
void CChangerPage::PostNcDestroy()
{
    m_engine.ForgetPage(this);
    delete this;
}

// The search starts before the first row, so it finds the topmost selected one, or gives -1 when
// there is none.
int CChangerPage::SelectedRow() const
{
    return static_cast<int>(::SendMessage(
        Item(IDC_PAGE_EVENTS), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The entry must already be in m_entries at this index, because the row's texts are fetched
// through it.
void CChangerPage::AddRow(int index)
{
    PageEntry& entry = m_entries[static_cast<size_t>(index)];
    // Zeroed so that a failed call leaves empty texts, no icon and null strings, all of which the
    // cleanup at the end accepts.
    SKdxChangerEvent event {};
    std::string name, description;
    if (SUCCEEDED(entry.eventProducer->GetEventDesc(entry.binding.eventId, &event))) {
        name = TextOf(event.bstrName);
        description = TextOf(event.bstrDescription);
    }
    SKdxChangerProducerProperties properties {};
    std::string producer;
    if (SUCCEEDED(entry.eventProducer->GetProperties(&properties)))
        producer = TextOf(properties.bstrName);
    HWND list = Item(IDC_PAGE_EVENTS);
    LVITEM item {};
    item.mask = LVIF_TEXT | LVIF_STATE;
    item.iItem = index;
    item.pszText = const_cast<LPSTR>(name.c_str());
    // The cut state carries the expired flag in the list itself, where OnNotify reads it back when
    // drawing.
    item.state = (event.dwFlags & KDX_EVENT_EXPIRED) ? LVIS_CUT : 0;
    item.stateMask = LVIS_CUT;
    const int row
        = static_cast<int>(::SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEM sub {};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPSTR>(description.c_str());
    ::SendMessage(list, LVM_SETITEMTEXT, row, reinterpret_cast<LPARAM>(&sub));
    sub.iSubItem = 2;
    sub.pszText = const_cast<LPSTR>(producer.c_str());
    ::SendMessage(list, LVM_SETITEMTEXT, row, reinterpret_cast<LPARAM>(&sub));
    // The icon and strings received from the producer are the page's to release. The list has its
    // own copy of the texts by now.
    if (event.hIcon)
        DestroyIcon(event.hIcon);
    SysFreeString(event.bstrName);
    SysFreeString(event.bstrDescription);
    SysFreeString(properties.bstrName);
}

void CChangerPage::FillRows()
{
    // The list sends its notifications from inside these messages. The flag holds them back, so
    // the selection is renewed once at the end and not against a half-filled list.
    m_filling = TRUE;
    ::SendMessage(Item(IDC_PAGE_EVENTS), LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < m_entries.size(); ++i)
        AddRow(static_cast<int>(i));
    m_filling = FALSE;
    RenewSelection();
}

void CChangerPage::FillActions()
{
    HWND combo = Item(IDC_PAGE_ACTION);
    ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
    m_actions.clear();
    // Entry 0 stands for no action, in step with the "None" item. Both lists then grow together,
    // so the drop-down must keep its items in the order added.
    m_actions.push_back(PageAction {});
    ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("None"));
    for (const auto& producer : MakeImageProducers()) {
        CLSID clsid {};
        if (FAILED(SettingsPageClassOf(producer.Get(), clsid)))
            continue;
        for (ULONG action = 0;; ++action) {
            SKdxChangerImageActionDesc desc {};
            // The producer's own failure ends the loop: with three actions, indexes 0 to 2 succeed
            // and 3 stops it. A producer therefore has to reject indexes past its last action.
            if (FAILED(producer->GetActionDesc(action, &desc)))
                break;
            const std::string name = TextOf(desc.bstrName);
            SysFreeString(desc.bstrName);
            m_actions.push_back(PageAction { clsid, action, desc.dwFlags });
            ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        }
    }
}

// Fetches the event's flags afresh on each call, so the buttons follow the producer's present
// answer. Without a selection, or if the event cannot be described, Configure and Delete are
// disabled.
void CChangerPage::RenewSelection()
{
    const int row = SelectedRow();
    const BOOL selected = row >= 0 && static_cast<size_t>(row) < m_entries.size();
    BOOL configurable = FALSE, deletable = FALSE;
    int action = 0;
    if (selected) {
        PageEntry& entry = m_entries[static_cast<size_t>(row)];
        SKdxChangerEvent event {};
        if (SUCCEEDED(entry.eventProducer->GetEventDesc(entry.binding.eventId, &event))) {
            configurable = (event.dwFlags & KDX_EVENT_CONFIGURABLE) != 0;
            deletable = (event.dwFlags & KDX_EVENT_DELETABLE) != 0;
            if (event.hIcon)
                DestroyIcon(event.hIcon);
            SysFreeString(event.bstrName);
            SysFreeString(event.bstrDescription);
        }
        // Starts at 1 because 0 is "None", which also remains the displayed choice when nothing
        // matches. Producer and action index must both agree, since one producer can offer several
        // actions.
        for (size_t i = 1; i < m_actions.size(); ++i)
            if (m_actions[i].imageProducer == entry.binding.imageProducer
                && m_actions[i].actionIndex == entry.binding.actionIndex) {
                action = static_cast<int>(i);
                break;
            }
    }
    ::EnableWindow(Item(IDC_PAGE_CONFIGURE), configurable);
    ::EnableWindow(Item(IDC_PAGE_DELETE), deletable);
    // With no row selected, -1 clears the drop-down. RenewImagePart reads the choice back from it,
    // so this has to come first.
    m_filling = TRUE;
    ::SendMessage(Item(IDC_PAGE_ACTION), CB_SETCURSEL, selected ? action : -1, 0);
    m_filling = FALSE;
    ::EnableWindow(Item(IDC_PAGE_ACTION), selected);
    RenewImagePart();
}

void CChangerPage::RenewImagePart()
{
    const int row = SelectedRow();
    const int action = static_cast<int>(::SendMessage(Item(IDC_PAGE_ACTION), CB_GETCURSEL, 0, 0));
    // Zero flags disable the whole image part, which is the outcome for no row, for "None" and for
    // an entry without an image producer.
    ULONG flags = 0;
    std::string url;
    if (row >= 0 && static_cast<size_t>(row) < m_entries.size() && action > 0
        && static_cast<size_t>(action) < m_actions.size()) {
        PageEntry& entry = m_entries[static_cast<size_t>(row)];
        // Can be empty even with an action chosen, when the producer's object could not be
        // created.
        if (entry.imageProducer) {
            SKdxChangerImageActionDesc desc {};
            if (SUCCEEDED(
                    entry.imageProducer->GetActionDesc(m_actions[action].actionIndex, &desc))) {
                flags = desc.dwFlags;
                SysFreeString(desc.bstrName);
            }
            BSTR text = nullptr;
            if (SUCCEEDED(entry.imageProducer->GetUrl(&text))) {
                url = TextOf(text);
                SysFreeString(text);
            }
        }
    }
    const BOOL picture = (flags & KDX_ACTION_USES_URL) != 0;
    ::EnableWindow(Item(IDC_PAGE_ACTION_CONFIGURE), (flags & KDX_ACTION_CONFIGURABLE) != 0);
    for (int id : { IDC_PAGE_IMAGE_LABEL, IDC_PAGE_IMAGE, IDC_PAGE_IMAGE_SET, IDC_PAGE_IMAGE_FIND })
        ::EnableWindow(Item(id), picture);
    ::SetWindowText(Item(IDC_PAGE_IMAGE), picture ? url.c_str() : "");
}

// ---- the user's commands
// -------------------------------------------------------------------------

BOOL CChangerPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    switch (id) {
    case IDC_PAGE_ACTION:
        // Other notifications from the drop-down, such as opening or gaining focus, are swallowed
        // without effect.
        if (!m_filling && SelectionMade(Item(IDC_PAGE_ACTION), code))
            OnActionChosen();
        return TRUE;
    case IDC_PAGE_ADD:
        OnAdd();
        return TRUE;
    case IDC_PAGE_CONFIGURE:
        OnConfigure();
        return TRUE;
    case IDC_PAGE_DELETE:
        OnDelete();
        return TRUE;
    case IDC_PAGE_IMAGE_SET:
        OnSetImage();
        return TRUE;
    case IDC_PAGE_IMAGE_FIND:
        OnFindImage();
        return TRUE;
    case IDC_PAGE_ACTION_CONFIGURE:
        return TRUE; // no image producer of ours has settings of its own
    default:
        return CPropertyPage::OnCommand(wParam, lParam);
    }
}

BOOL CChangerPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->idFrom == IDC_PAGE_EVENTS) {
        if (header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
            // Moving the selection reports the row that loses it as well as the one that gains it,
            // so RenewSelection must cope with a moment when no row is selected.
            if (!m_filling && (change->uChanged & LVIF_STATE))
                RenewSelection();
            return TRUE;
        }
        if (header->code == NM_CUSTOMDRAW) {
            // An expired event is drawn grey.
            auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
            // The list announces single rows only if this first stage asks for them; without this
            // answer the grey colour would never be applied.
            if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
                *pResult = CDRF_NOTIFYITEMDRAW;
                return TRUE;
            }
            if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                // dwItemSpec is the row number at this stage. Reading the state kept by AddRow
                // avoids asking the producer on every repaint.
                const UINT state = static_cast<UINT>(::SendMessage(
                    header->hwndFrom, LVM_GETITEMSTATE, draw->nmcd.dwItemSpec, LVIS_CUT));
                if (state & LVIS_CUT)
                    draw->clrText = ::GetSysColor(COLOR_GRAYTEXT);
                *pResult = CDRF_DODEFAULT;
                return TRUE;
            }
        }
    }
    return CPropertyPage::OnNotify(wParam, lParam, pResult);
}

void CChangerPage::OnActionChosen()
{
    const int row = SelectedRow();
    const int action = static_cast<int>(::SendMessage(Item(IDC_PAGE_ACTION), CB_GETCURSEL, 0, 0));
    // Both the row and the action are checked because CB_GETCURSEL and SelectedRow each give -1
    // for no selection.
    if (row < 0 || static_cast<size_t>(row) >= m_entries.size() || action < 0
        || static_cast<size_t>(action) >= m_actions.size())
        return;
    PageEntry& entry = m_entries[static_cast<size_t>(row)];
    // The binding, which Bindings returns, and the live object, which the image buttons use, have
    // to name the same producer, so both change here.
    entry.binding.imageProducer = m_actions[action].imageProducer;
    entry.binding.actionIndex = m_actions[action].actionIndex;
    entry.imageProducer = action == 0
        ? ComPtr<IKdxChangerImageProducer>()
        : FindImageProducer(MakeImageProducers(), m_actions[action].imageProducer);
    RenewImagePart();
}

void CChangerPage::OnAdd()
{
    std::vector<ComPtr<IKdxChangerEventProducer>> addable;
    std::vector<std::string> names;
    for (ULONG i = 0;; ++i) {
        ComPtr<IKdxChangerEventProducer> producer;
        // The engine's failure for an index past the last producer ends the loop.
        if (FAILED(m_engine.GetProducer(i, producer.GetAddressOf())))
            break;
        SKdxChangerProducerProperties properties {};
        // Only producers with the lowest flag bit set are offered. Names and producers are added
        // in pairs, so the number chosen in the dialog fits both lists.
        if (SUCCEEDED(producer->GetProperties(&properties)) && (properties.dwFlags & 1u)) {
            names.push_back(TextOf(properties.bstrName));
            addable.push_back(producer);
        }
        // Runs for skipped producers too; a null string is accepted by SysFreeString.
        SysFreeString(properties.bstrName);
    }
    // A single candidate is taken without asking, several bring up the choice, and none leads to
    // the message below.
    int chosen = addable.size() == 1 ? 0 : -1;
    if (addable.size() > 1)
        chosen = ChooseEventProducer(m_hWnd, names);
    if (addable.empty()) {
        ::MessageBox(m_hWnd, "Unable to add an event!", kChangerCaption, MB_OK | MB_ICONERROR);
        return;
    }
    if (chosen < 0 || static_cast<size_t>(chosen) >= addable.size())
        return;
    ComPtr<IKdxChangerEventProducer> producer = addable[static_cast<size_t>(chosen)];
    ULONG id = 0;
    const HRESULT hr = producer->Configure(m_hWnd, &id, 1);
    // S_FALSE is a success code that FAILED would let through, so it is tested separately and ends
    // the addition without a message.
    if (hr == S_FALSE)
        return;
    CLSID clsid {};
    if (FAILED(hr) || FAILED(SettingsPageClassOf(producer.Get(), clsid))) {
        ::MessageBox(m_hWnd, "Unable to add an event!", kChangerCaption, MB_OK | MB_ICONERROR);
        return;
    }
    PageEntry entry;
    entry.binding.eventProducer = clsid;
    entry.binding.eventId = id;
    entry.eventProducer = producer;
    // Stored before AddRow, which reads the entry by its index: with three entries already
    // present, the new one gets row 3.
    m_entries.push_back(std::move(entry));
    const int row = static_cast<int>(m_entries.size() - 1);
    AddRow(row);
    LVITEM state {};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessage(Item(IDC_PAGE_EVENTS), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    RenewSelection();
}

void CChangerPage::OnConfigure()
{
    const int row = SelectedRow();
    if (row < 0 || static_cast<size_t>(row) >= m_entries.size())
        return;
    // The producer's dialog works on the engine's own events: the page's edits go first.
    if (FAILED(m_engine.UpdateFromPage(2)))
        return;
    PageEntry& entry = m_entries[static_cast<size_t>(row)];
    ULONG id = entry.binding.eventId;
    // Only S_OK counts as a change. S_FALSE, although a success code, leaves the row as it stands.
    if (entry.eventProducer->Configure(m_hWnd, &id, 3) != S_OK)
        return;
    // The row is removed and inserted again to show fresh texts. In between, the list is one row
    // shorter than m_entries and the numbers do not match, so notifications are held back.
    m_filling = TRUE;
    ::SendMessage(Item(IDC_PAGE_EVENTS), LVM_DELETEITEM, row, 0);
    AddRow(row);
    LVITEM state {};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessage(Item(IDC_PAGE_EVENTS), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    m_filling = FALSE;
    RenewSelection();
}

void CChangerPage::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0 || static_cast<size_t>(row) >= m_entries.size())
        return;
    if (::MessageBox(m_hWnd, "Are you sure you want to delete the selected item(s)?",
            kChangerCaption, MB_YESNO | MB_ICONWARNING)
        != IDYES)
        return;
    PageEntry& entry = m_entries[static_cast<size_t>(row)];
    ULONG id = entry.binding.eventId;
    // The producer removes its event first; if it does not answer S_OK, row and entry both stay.
    if (entry.eventProducer->Configure(m_hWnd, &id, 2) != S_OK)
        return;
    m_filling = TRUE;
    ::SendMessage(Item(IDC_PAGE_EVENTS), LVM_DELETEITEM, row, 0);
    m_filling = FALSE;
    // Erasing closes the gap exactly as the list did: after row 1 of three goes, the former row 2
    // is row 1 in both. RenewSelection may run only after that.
    m_entries.erase(m_entries.begin() + row);
    RenewSelection();
}

// Expects an entry with an image producer, which SelectedImageEntry ensures. The binding's
// previous state is replaced only after a complete save, so a failure keeps the old one.
void CChangerPage::SaveEntryState(PageEntry& entry)
{
    const auto persist = entry.imageProducer.As<IPersistStream>();
    if (!persist)
        return;
    ComPtr<IStream> stream;
    // TRUE ties the memory block to the stream, which frees it on the last release.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf())))
        return;
    if (SUCCEEDED(persist->Save(stream.Get(), TRUE)) && SUCCEEDED(SettingsPageRewind(stream.Get())))
        entry.binding.state = stream;
}

// Gives null unless a row is selected, it has an image producer and the engine has a site window.
// The pointer leads into m_entries and is valid only until that vector changes.
PageEntry* CChangerPage::SelectedImageEntry(HWND* site)
{
    const int row = SelectedRow();
    *site = m_engine.SiteWindow();
    if (row < 0 || static_cast<size_t>(row) >= m_entries.size() || !*site)
        return nullptr;
    PageEntry& entry = m_entries[static_cast<size_t>(row)];
    return entry.imageProducer ? &entry : nullptr;
}

void CChangerPage::OnSetImage()
{
    HWND site = nullptr;
    PageEntry* entry = SelectedImageEntry(&site);
    if (!entry)
        return;
    // The site window writes its string through this pointer. That needs SendMessage, which waits
    // for the answer, and a window in the same process. A site that does not answer leaves it
    // null, and nothing changes.
    BSTR text = nullptr;
    ::SendMessage(site, SiteSetImageMessage(), 0, reinterpret_cast<LPARAM>(&text));
    if (text && SUCCEEDED(entry->imageProducer->SetUrl(text))) {
        // Copies the producer's new setting into the binding, since Bindings returns only the
        // binding and not the live object.
        SaveEntryState(*entry);
        ::SetWindowText(Item(IDC_PAGE_IMAGE), TextOf(text).c_str());
    }
    SysFreeString(text);
}

void CChangerPage::OnFindImage()
{
    HWND site = nullptr;
    PageEntry* entry = SelectedImageEntry(&site);
    if (!entry)
        return;
    // The string stays the page's own and is freed as soon as the site has handled the message, so
    // the site must copy whatever it wants to keep.
    BSTR text = nullptr;
    if (SUCCEEDED(entry->imageProducer->GetUrl(&text)))
        ::SendMessage(site, SiteFindImageMessage(), 0, reinterpret_cast<LPARAM>(text));
    SysFreeString(text);
}

} // namespace corvace
