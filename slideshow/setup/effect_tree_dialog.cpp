// slideshow/setup/effect_tree_dialog.cpp
//
// The effects page: the tree of effects with its check marks, the selected effect's
// parameters, and the exchange with the edited effect set and the effect table.
#include "slideshow/setup/effect_tree_dialog.h"

#include "core/dialogs/check_tree.h"
#include "core/registered_messages.h"
#include "core/string_resources.h"
#include "platform/afx/exceptions.h"
#include "platform/ole/hglobal_stream.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "show/dx_transitions.h"
#include "show/transitions.h"
#include "slideshow/model/effect_catalog.h"
#include "slideshow/model/effect_files.h"

#include <algorithm>

namespace {

// Presents the effects as a tree in which each leaf has a CEffectSet of its own, held in m_leaves.
// BuildTree creates the leaves, lays the values of m_table over them and takes the check marks
// from the edited set. When the selection moves, OnTreeSelChanging stores the edits in the old
// leaf and OnTreeSelChanged shows the new one, which also becomes the set's current effect.
// m_filling silences both while the tree is rebuilt. On saving, DoDataExchange stores the selected
// leaf and turns the tree's check marks into the set's parameter map.
constexpr UINT kEffectsTabText = 59662;
constexpr UINT kBuiltInText = 59904;
constexpr UINT kDirectXText = 59905;
// The roots carry these small numbers where leaves carry a pointer. LeafSet turns away items
// without a parent, so they are not mistaken for one.
constexpr LPARAM kBuiltInRoot = 1;
constexpr LPARAM kDirectXRoot = 2;

// The grain, delay and wand limits serve both the spin buttons and the checks of typed text, so
// the two agree.
constexpr UINT kMinGrain = 1, kMaxGrain = 256;
constexpr UINT kMaxDelay = 999;
constexpr UINT kMaxWand = 256;
constexpr UINT kMaxPasses = 20;
constexpr DWORD kTransformGrain = 8; // a transform's grain until the table has one

// The groups of the kit's effects, in tree order; every code of a range that the catalogue
// has becomes a leaf. "Normal (none)" and "Random" belong to no group.
struct EffectGroup {
    const char* name;
    // Both ends belong to the range: "Zooms" covers 9000 and 9001. A code without a catalogue row
    // simply gets no leaf.
    LONG first, last;
};
const EffectGroup kEffectGroups[] = {
    { "Linear wipes", 2000, 2040 },
    { "Rectangular wipes", 3000, 3005 },
    { "Circular wipes", 4000, 4029 },
    { "Pushes", 5000, 5007 },
    { "Slides", 6000, 6013 },
    { "Rolls", 7000, 7007 },
    { "Rotates", 8000, 8003 },
    { "Zooms", 9000, 9001 },
    { "Drips", 10000, 10003 },
    { "Blinds", 11000, 11006 },
    { "Random effects", 12000, 12009 },
    { "Checkerboards", 13000, 13007 },
    { "Blocks", 14000, 14007 },
    { "Elliptical effects", 16000, 16035 },
};

// The position in the list is the direction value itself, 0 to 2, as GetDirection and SetDirection
// exchange it, so the order must not change.
const char* const kDirections[] = { "Forward", "Backwrd", "Random" };

// Every control that belongs to the selected effect.
const int kEffectControls[] = { IDC_EFF_GRAIN_LABEL, IDC_EFF_WAND_LABEL, IDC_EFF_WAND,
    IDC_EFF_WAND_SPIN, IDC_EFF_WAND_COLOR, IDC_EFF_GRAIN, IDC_EFF_GRAIN_SPIN, IDC_EFF_DELAY_LABEL,
    IDC_EFF_DELAY, IDC_EFF_DELAY_SPIN, IDC_EFF_PASSES, IDC_EFF_PASSES_SPIN, IDC_EFF_PASSES_LABEL,
    IDC_EFF_DELAY_UNIT, IDC_EFF_DEFAULT, IDC_EFF_ADVANCED, IDC_EFF_DIRECTION_LABEL,
    IDC_EFF_DIRECTION, IDC_EFF_WHOLE_FRAME, IDC_EFF_WAND_COLOR_LABEL };
// Grain and delay are switched together, which is why the delay's controls stand here too.
const int kGrainControls[] = { IDC_EFF_GRAIN_LABEL, IDC_EFF_GRAIN, IDC_EFF_GRAIN_SPIN,
    IDC_EFF_DELAY_LABEL, IDC_EFF_DELAY, IDC_EFF_DELAY_SPIN, IDC_EFF_DELAY_UNIT };
const int kWandControls[] = { IDC_EFF_WAND_LABEL, IDC_EFF_WAND, IDC_EFF_WAND_SPIN,
    IDC_EFF_WAND_COLOR, IDC_EFF_WAND_COLOR_LABEL };
const int kPassesControls[] = { IDC_EFF_PASSES, IDC_EFF_PASSES_SPIN, IDC_EFF_PASSES_LABEL };

// Controls that are absent are skipped, as the page can run on different templates.
template <size_t N> void EnableControls(HWND dialog, const int (&ids)[N], BOOL enable)
{
    for (int id : ids)
        if (HWND control = ::GetDlgItem(dialog, id))
            ::EnableWindow(control, enable);
}

// A copy of its own for each leaf, so that editing a leaf does not reach into the set's map; null
// stays null.
std::unique_ptr<EffectParams> CopyOf(const EffectParams* params)
{
    return params ? std::make_unique<EffectParams>(*params) : nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CEffectTreeDlg, CSlideShowSetupPage)
ON_NOTIFY(TVN_SELCHANGING, IDC_EFF_TREE, OnTreeSelChanging)
ON_NOTIFY(TVN_SELCHANGED, IDC_EFF_TREE, OnTreeSelChanged)
ON_NOTIFY(NM_CLICK, IDC_EFF_TREE, OnTreeClick)
ON_NOTIFY(NM_DBLCLK, IDC_EFF_TREE, OnTreeDoubleClick)
ON_NOTIFY(TVN_KEYDOWN, IDC_EFF_TREE, OnTreeKeyDown)
ON_REGISTERED_MESSAGE(WM_CORVA_RELOAD_PROFILE, OnReloadProfile)
END_MESSAGE_MAP()

CEffectTreeDlg::CEffectTreeDlg(
    CEffectSet* set, BOOL* wholeFrame, EffectTable* table, BOOL directXOnly, DWORD help)
    : CEffectTreeDlg(IDD_SLIDESHOW_EFFECTS, kEffectsTabText, kEffectKindKit, set, wholeFrame, table,
        IDC_EFF_CHECK_ALL, IDC_EFF_CLEAR_ALL, help)
{
    // The constructor called above has set this to FALSE, so the real value can be given only
    // here.
    m_directXOnly = directXOnly;
    // The slideshow creator's page: the transforms only, on a template of its own.
    if (directXOnly)
        SetTemplateId(IDD_SHOW_TRANSITIONS);
}

CEffectTreeDlg::CEffectTreeDlg(UINT templateId, UINT tabTextId, DWORD tableKind, CEffectSet* set,
    BOOL* wholeFrame, EffectTable* table, WORD checkAll, WORD clearAll, DWORD help)
    : CSlideShowSetupPage(templateId, tabTextId)
    , m_set(set)
    , m_wholeFrameSwitch(wholeFrame)
    , m_table(table)
    , m_directXOnly(FALSE)
    , m_tableKind(tableKind)
    , m_checkAllId(checkAll)
    , m_clearAllId(clearAll)
    , m_workingKey(EffectKey::Kit(kEffectNormal))
{
    m_nIDHelp = help;
    // The table is read before the window exists, so BuildTree finds the stored values when it
    // creates the leaves.
    if (m_table)
        LoadEffectSetFile(*m_table, m_tableKind);
}

CEffectTreeDlg::~CEffectTreeDlg() = default;

BOOL CEffectTreeDlg::OnInitDialog()
{
    CWaitCursor wait;
    HWND direction = ::GetDlgItem(m_hWnd, IDC_EFF_DIRECTION);
    // The strings go in before the base class runs the data exchange, which selects one of them by
    // index.
    for (const char* text : kDirections)
        ::SendMessage(direction, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    CSlideShowSetupPage::OnInitDialog();
    // An item has one effect, not a choice of them: its tree has no check marks.
    if (!IsItemMode() && CreateCheckStateImages(m_stateImages))
        m_tree.SetImageList(&m_stateImages, TVSIL_STATE);
    m_grainSpin.SetRange(static_cast<short>(kMinGrain), static_cast<short>(kMaxGrain));
    m_delaySpin.SetRange(0, static_cast<short>(kMaxDelay));
    m_wandSpin.SetRange(0, static_cast<short>(kMaxWand));
    m_passesSpin.SetRange(1, static_cast<short>(kMaxPasses));
    // Needs the data exchange done: that attaches m_tree and the spins and sets m_workingKey, by
    // which the current leaf is found.
    BuildTree();
    ApplyItemEnabling();
    return TRUE;
}

void CEffectTreeDlg::ApplyPageRules()
{
    // Which controls are enabled depends on the selected effect, so applying the rules means
    // showing that effect again.
    ShowSelectedEffect();
}

// ---- the tree ---------------------------------------------------------------------------------

CEffectSet* CEffectTreeDlg::LeafSet(HTREEITEM item) const
{
    // Gives null for no item and for the roots. Group nodes were inserted with 0 as their data, so
    // they give null as well, and callers need just one test.
    if (!item || !m_tree.GetParentItem(item))
        return nullptr;
    return reinterpret_cast<CEffectSet*>(GetTreeItemData(m_tree.m_hWnd, item));
}

void CEffectTreeDlg::ClearTree()
{
    // Deleting items can move the selection, and the handlers would then store or show leaves that
    // are on their way out.
    m_filling = TRUE;
    m_tree.DeleteAllItems();
    m_filling = FALSE;
    // Freed after the items, which hold bare pointers to these objects.
    m_leaves.clear();
}

void CEffectTreeDlg::BuildTree()
{
    CWaitCursor wait;
    ClearTree();
    m_filling = TRUE;
    HWND tree = m_tree.m_hWnd;
    m_wandColor.SetColor(m_set->wandColor);
    HTREEITEM current = nullptr;
    if (!m_directXOnly) {
        const CString builtIn = LoadResString(kBuiltInText);
        HTREEITEM root = InsertTreeItem(tree, TVI_ROOT, builtIn, kBuiltInRoot);
        SetTreeCheck(tree, root, kTreeUnchecked);
        for (const EffectGroup& group : kEffectGroups) {
            HTREEITEM node = InsertTreeItem(tree, root, group.name, 0);
            SetTreeCheck(tree, node, kTreeUnchecked);
            for (LONG code = group.first; code <= group.last; ++code) {
                // Made before the lookup because the lookup needs its key; a code the catalogue
                // lacks drops it again.
                auto leaf = std::make_unique<CEffectSet>(kEffectKindKit, 1, code);
                const EffectCatalogRow* row = FindCatalogRow(leaf->key);
                if (!row)
                    continue;
                leaf->currentParams = CopyOf(m_set->LookupEffectParams(leaf->key));
                // Values the user stored for this effect earlier replace the ones the leaf was
                // created with.
                if (m_table)
                    ApplyEffectEntry(*m_table, *leaf);
                HTREEITEM item
                    = InsertTreeItem(tree, node, row->name, reinterpret_cast<LPARAM>(leaf.get()));
                const int state = m_set->IsEffectChecked(leaf->key) ? kTreeChecked : kTreeUnchecked;
                SetTreeCheck(tree, item, state);
                UpdateTreeChecks(tree, item, state, FALSE);
                if (SameEffect(leaf->key, m_workingKey))
                    current = item;
                // Moving the unique_ptr does not move the object, so the pointer stored in the
                // tree item stays good as long as m_leaves keeps it.
                m_leaves.push_back(std::move(leaf));
            }
        }
    }
    HTREEITEM directX = InsertTreeItem(tree, TVI_ROOT, LoadResString(kDirectXText), kDirectXRoot);
    SetTreeCheck(tree, directX, kTreeUnchecked);
    // A current effect among the transforms wins over one among the kit's effects.
    if (HTREEITEM transform = AddTransforms(directX))
        current = transform;
    if (m_directXOnly)
        m_tree.Expand(directX, TVE_EXPAND);
    m_grainSpin.SetPos(static_cast<int>(m_grain & 0xFFFF));
    m_delaySpin.SetPos(static_cast<int>(m_delay & 0xFFFF));
    m_wandSpin.SetPos(static_cast<int>(m_wand & 0xFFFF));
    m_passesSpin.SetPos(static_cast<int>(m_passes & 0xFFFF));
    if (current) {
        m_tree.Expand(m_tree.GetParentItem(current), TVE_EXPAND);
        // m_filling is still set, so the selection handlers do nothing and the effect is shown
        // once, by the call at the end.
        m_tree.SelectItem(current);
    }
    m_filling = FALSE;
    ShowSelectedEffect();
}

// Returns the item of the current effect if it is among the transforms, otherwise null, which
// leaves BuildTree's earlier find in place.
HTREEITEM CEffectTreeDlg::AddTransforms(HTREEITEM root)
{
    // The player program's own transitions come first, right under the root. The transitions
    // installed on the machine (the frei0r catalogue) follow under a node named by their
    // catalogue, with their parameters; kdplayer plays those too where the plug-in is there.
    std::vector<TransitionInfo> listed;
    CTransitionCatalog::Enumerate(listed);
    // The installed ones are taken out here because AddInstalledTransforms lists them under their
    // own node; otherwise they would appear twice.
    listed.erase(std::remove_if(listed.begin(), listed.end(),
                     [](const TransitionInfo& info) { return info.installed; }),
        listed.end());
    HTREEITEM current = nullptr;
    for (size_t i = 0; i < listed.size(); ++i) {
        const TransitionEntry made { listed[i].kind, listed[i].clsid, 0, 32 };
        // Created only to ask for name and capability; the leaf gets no object, so this one is
        // released at the end of each round.
        ComPtr<ITransition> transition;
        if (FAILED(CTransitionCatalog::CreateTransition(made, transition.GetAddressOf()))
            || !transition)
            continue;
        TransitionEntry head;
        CString name;
        DWORD capability = 0;
        if (FAILED(transition->GetInfo(&head, &name, &capability)))
            continue;
        TransitionSetting record;
        record.SetClsid(listed[i].clsid);
        // The position in the list is the order key, so an entry skipped above leaves a gap but
        // does not disturb the order.
        if (HTREEITEM item
            = AddTransformLeaf(root, record, static_cast<DWORD>(i), name, capability, nullptr))
            current = item;
    }
    // The numbering goes on where the first list ends: after 5 entries, the installed ones start
    // at 5.
    if (HTREEITEM item = AddInstalledTransforms(root, static_cast<DWORD>(listed.size())))
        current = item;
    return current;
}

HTREEITEM CEffectTreeDlg::AddInstalledTransforms(HTREEITEM root, DWORD firstOrder)
{
    ComPtr<CDxEffectProvider> provider;
    ComPtr<CDxTransitionCatalog> catalog;
    if (FAILED(CreateDxEffectProvider(provider.GetAddressOf()))
        || FAILED(provider->CreateCatalog(kEffectKindTransform, catalog.GetAddressOf())))
        return nullptr;
    std::vector<TransitionSetting> records;
    // Leaves before the node is inserted, so a machine without installed transitions shows no
    // empty branch.
    if (FAILED(catalog->Enumerate(0, &records)) || records.empty())
        return nullptr;
    CString catalogName;
    catalog->GetName(&catalogName, nullptr);
    HWND tree = m_tree.m_hWnd;
    HTREEITEM node = InsertTreeItem(tree, root, catalogName, 0);
    SetTreeCheck(tree, node, kTreeUnchecked);
    HTREEITEM current = nullptr;
    for (size_t i = 0; i < records.size(); ++i) {
        ComPtr<IDxTransition> transition;
        // Unlike the player program's transitions, this object is handed on to the leaf, whose
        // property pages need it later.
        if (FAILED(catalog->CreateTransition(&records[i], transition.GetAddressOf()))
            || !transition)
            continue;
        CString name;
        DWORD capability = 0;
        if (FAILED(transition->GetInfo(nullptr, &name, &capability)))
            continue;
        if (HTREEITEM item = AddTransformLeaf(node, records[i], firstOrder + static_cast<DWORD>(i),
                name, capability, transition.Get()))
            current = item;
    }
    return current;
}

// Adds the leaf in any case; the return value is the new item only if it is the current effect, so
// null does not mean failure.
HTREEITEM CEffectTreeDlg::AddTransformLeaf(HTREEITEM parent, const TransitionSetting& record,
    DWORD order, const CString& name, DWORD capability, IUnknown* transition)
{
    HWND tree = m_tree.m_hWnd;
    auto leaf = std::make_unique<CEffectSet>(kEffectKindTransform, 0, 0);
    leaf->key.setting = record;
    leaf->key.orderKey = order;
    leaf->dxTransform = ComPtr<IUnknown>(transition);
    leaf->currentParams = CopyOf(m_set->LookupEffectParams(leaf->key));
    leaf->reserved[0] = capability & 1; // has property pages
    // The default grain applies without a table as well as when the table has no entry for this
    // transform.
    if (!m_table || !ApplyEffectEntry(*m_table, *leaf))
        leaf->grain = kTransformGrain;
    HTREEITEM item = InsertTreeItem(tree, parent, name, reinterpret_cast<LPARAM>(leaf.get()));
    // A transform the set never mentioned starts unchecked, unlike the kit's effects.
    const int state
        = leaf->currentParams && leaf->currentParams->checked == 1 ? kTreeChecked : kTreeUnchecked;
    SetTreeCheck(tree, item, state);
    UpdateTreeChecks(tree, item, state, FALSE);
    // Compared before the move below, after which leaf is null.
    const BOOL isCurrent = SameEffect(leaf->key, m_workingKey);
    m_leaves.push_back(std::move(leaf));
    return isCurrent ? item : nullptr;
}

HTREEITEM CEffectTreeDlg::FindEffectItem(const EffectKey& key) const
{
    HTREEITEM found = nullptr;
    ForEachTreeItem(m_tree.m_hWnd, [&](HTREEITEM item, int) {
        const CEffectSet* leaf = LeafSet(item);
        // The walk cannot be stopped, so the test on found keeps the first match.
        if (!found && leaf && SameEffect(leaf->key, key))
            found = item;
    });
    return found;
}

// ---- the selected effect ---------------------------------------------------------------------

void CEffectTreeDlg::EnableEffectControls(BOOL enable)
{
    EnableControls(m_hWnd, kEffectControls, enable);
}

// Copies the selected leaf into the controls and makes it the set's current effect. On a root or
// group the controls are disabled, and the set keeps the effect it had.
void CEffectTreeDlg::ShowSelectedEffect()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    CEffectSet* leaf = LeafSet(item);
    if (!leaf) {
        EnableEffectControls(FALSE);
        return;
    }
    ::SetDlgItemInt(m_hWnd, IDC_EFF_GRAIN, leaf->grain, FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_EFF_DELAY, leaf->delay, FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_EFF_WAND, leaf->wandWidth, FALSE);
    m_wandColor.SetColor(leaf->wandColor);
    m_passes = leaf->passes;
    ::SetDlgItemInt(m_hWnd, IDC_EFF_PASSES, leaf->passes, FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFF_WHOLE_FRAME), TRUE);
    HWND direction = ::GetDlgItem(m_hWnd, IDC_EFF_DIRECTION);
    // A transform offers grain, delay and direction, and the advanced button only if it has
    // property pages. Wand, passes and the default button are for the kit's effects, each enabled
    // by what the effect supports.
    if (leaf->key.kind != kEffectKindKit) {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFF_ADVANCED), leaf->reserved[0] != 0);
        EnableControls(m_hWnd, kGrainControls, TRUE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFF_DIRECTION_LABEL), TRUE);
        ::EnableWindow(direction, TRUE);
        EnableControls(m_hWnd, kWandControls, FALSE);
        EnableControls(m_hWnd, kPassesControls, FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFF_DEFAULT), FALSE);
        ::SendMessage(direction, CB_SETCURSEL, leaf->GetDirection(), 0);
    } else {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFF_DEFAULT), TRUE);
        EnableControls(m_hWnd, kGrainControls, leaf->HasGrainAndDelay());
        EnableControls(m_hWnd, kWandControls, leaf->HasWand());
        EnableControls(m_hWnd, kPassesControls, leaf->HasPasses());
        for (int id : { IDC_EFF_ADVANCED, IDC_EFF_DIRECTION_LABEL, IDC_EFF_DIRECTION })
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
        ::SendMessage(direction, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    // The set follows the selection at once and does not wait for the page to be saved;
    // m_workingKey lets a rebuilt tree find the effect again.
    m_workingKey = leaf->key;
    m_set->key = leaf->key;
    m_set->SetCurrentParams(leaf->GetCurrentParams());
}

// Reads the controls into local variables and copies them to the members only after every check
// has passed, so a refused number leaves all the old values standing.
BOOL CEffectTreeDlg::ReadEffectEdits()
{
    // An exchange of its own, in the reading direction, covers these few boxes without running the
    // whole page's DoDataExchange.
    CDataExchange dx(this, TRUE);
    try {
        UINT grain = 0, delay = 0, wand = 0, passes = 0;
        DDX_Text(&dx, IDC_EFF_GRAIN, grain);
        DDV_MinMaxUInt(&dx, grain, kMinGrain, kMaxGrain);
        DDX_Text(&dx, IDC_EFF_DELAY, delay);
        DDV_MinMaxUInt(&dx, delay, 0, kMaxDelay);
        DDX_Text(&dx, IDC_EFF_WAND, wand);
        DDV_MinMaxUInt(&dx, wand, 0, kMaxWand);
        DDX_Text(&dx, IDC_EFF_PASSES, passes);
        int direction = -1;
        DDX_CBIndex(&dx, IDC_EFF_DIRECTION, direction);
        m_grain = grain;
        m_delay = delay;
        m_wand = wand;
        m_passes = passes;
        m_direction = direction;
        return TRUE;
    } catch (CUserException* e) {
        e->Delete(); // the range message has been shown
    } catch (CException* e) {
        // Exceptions caught by pointer are the catcher's to delete.
        e->Delete();
    }
    return FALSE;
}

// Writes the members' values to three places: the leaf, the effect table and the edited set. The
// members must have been filled before, by ReadEffectEdits or by the page's data exchange.
void CEffectTreeDlg::StoreEffectValues(HTREEITEM item)
{
    CEffectSet* leaf = LeafSet(item);
    if (!leaf)
        return;
    if (leaf->key.kind != kEffectKindKit) {
        leaf->grain = m_grain;
        leaf->delay = m_delay;
        // A direction of -1 means nothing is selected in the list, and the leaf keeps its own.
        if (m_direction >= 0)
            leaf->SetDirection(static_cast<DWORD>(m_direction));
    } else {
        // A kit effect takes only the values it has a use for; what the disabled boxes show is not
        // stored.
        if (leaf->HasGrainAndDelay()) {
            leaf->grain = m_grain;
            leaf->delay = m_delay;
        }
        if (leaf->HasWand()) {
            leaf->wandWidth = m_wand;
            leaf->wandColor = m_wandColor.GetColor();
        }
        if (leaf->HasPasses())
            leaf->passes = m_passes;
    }
    if (m_table) {
        // The table remembers the values by the effect's key, so ApplyEffectEntry can bring them
        // back when the tree is next built.
        EffectEntry entry;
        entry.key = leaf->key;
        entry.grain = leaf->grain;
        entry.delay = leaf->delay;
        entry.wandWidth = leaf->wandWidth;
        entry.passes = leaf->passes;
        entry.wandColor = leaf->wandColor;
        StoreEffectEntry(*m_table, entry);
    }
    // The set keeps its own check marks (the tree puts them back when the page is saved) and
    // its item's flags.
    EffectParamMap marks = m_set->paramMap;
    const BOOL enabled = m_set->itemEnabled, useOwn = m_set->itemUseOwn;
    *m_set = *leaf;
    m_set->paramMap = marks;
    m_set->itemEnabled = enabled;
    m_set->itemUseOwn = useOwn;
}

void CEffectTreeDlg::SetDefaults()
{
    CEffectSet* leaf = LeafSet(m_tree.GetSelectedItem());
    // Without a selected leaf, or with an effect that has no catalogue row, nothing is changed.
    const EffectCatalogRow* row = leaf ? FindCatalogRow(leaf->key) : nullptr;
    if (!row)
        return;
    // The catalogue has two pairs of grain and delay; the kind of table this page edits decides
    // which is used.
    const bool transition = m_tableKind == kEffectKindTransform;
    leaf->grain = transition ? row->transitionGrain : row->grain;
    leaf->delay = transition ? row->transitionDelay : row->delay;
    leaf->wandWidth = 0;
    leaf->wandColor = kEffectWandRed;
    leaf->passes = 1;
    // Only the leaf has the default numbers so far. Showing them puts them into the boxes, from
    // where they are stored like typed ones.
    ShowSelectedEffect();
}

// ---- notifications ---------------------------------------------------------------------------

void CEffectTreeDlg::OnTreeSelChanging(NMHDR* header, LRESULT* result)
{
    *result = 0; // the selection always moves; refused values are only not stored
    if (m_filling)
        return;
    const auto* change = reinterpret_cast<const NMTREEVIEW*>(header);
    // At the first selection there is no old item, and a group has no values; neither is read.
    if (!LeafSet(change->itemOld.hItem) || !ReadEffectEdits())
        return;
    StoreEffectValues(change->itemOld.hItem);
}

void CEffectTreeDlg::OnTreeSelChanged(NMHDR*, LRESULT* result)
{
    *result = 0;
    if (!m_filling)
        ShowSelectedEffect();
}

void CEffectTreeDlg::OnTreeClick(NMHDR*, LRESULT* result)
{
    // An item's tree has no check marks, so a click there only selects.
    if (!IsItemMode())
        OnCheckTreeClick(m_tree.m_hWnd);
    *result = 0;
}

// A nonzero result stops the tree's own handling, so a double click on a check mark does not also
// open or close the branch.
void CEffectTreeDlg::OnTreeDoubleClick(NMHDR*, LRESULT* result)
{
    *result = IsItemMode() ? 0 : IsOnTreeStateIcon(m_tree.m_hWnd);
}

void CEffectTreeDlg::OnTreeKeyDown(NMHDR* header, LRESULT* result)
{
    *result = IsItemMode()
        ? 0
        : OnCheckTreeKeyDown(m_tree.m_hWnd, reinterpret_cast<const NMTVKEYDOWN*>(header));
}

BOOL CEffectTreeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The two button ids are given to the constructor and so cannot be case labels in the switch
    // below.
    if (HIWORD(wParam) == BN_CLICKED
        && (LOWORD(wParam) == m_checkAllId || LOWORD(wParam) == m_clearAllId)) {
        SetAllTreeChecks(
            m_tree.m_hWnd, LOWORD(wParam) == m_checkAllId ? kTreeChecked : kTreeUnchecked);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED)
        switch (LOWORD(wParam)) {
        case IDC_EFF_DEFAULT:
            SetDefaults();
            return TRUE;
        case IDC_EFF_ADVANCED:
            if (!ShowAdvancedProperties())
                AfxMessageBox(LoadResString(59906), MB_OK | MB_ICONERROR);
            return TRUE;
        default:
            break;
        }
    return CSlideShowSetupPage::OnCommand(wParam, lParam);
}

// FALSE means no pages were shown, which OnCommand reports to the user. Once they have been shown
// the answer is TRUE, even if the settings cannot be kept.
BOOL CEffectTreeDlg::ShowAdvancedProperties()
{
    // Only installed transitions have pages; the player program's have no object here.
    CEffectSet* leaf = LeafSet(m_tree.GetSelectedItem());
    ComPtr<IDxTransition> transition = leaf && leaf->dxTransform
        ? leaf->dxTransform.As<IDxTransition>(IID_IDxTransition)
        : nullptr;
    if (!transition)
        return FALSE;
    ComPtr<IDxTransitionSettings> settings
        = transition.As<IDxTransitionSettings>(IID_IDxTransitionSettings);
    EffectParams* params = leaf->GetCurrentParams();
    LARGE_INTEGER zero {};
    if (settings && params && params->stream) {
        // Rewound first, since an earlier save leaves the position at the end of the stream.
        // Loading before the pages open lets them start from the stored settings.
        params->stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        settings->LoadSettings(params->stream.Get());
    }
    if (FAILED(transition->ShowPropertyPages(m_hWnd)))
        return FALSE;
    if (!settings)
        return TRUE;
    // Created only after the pages succeeded, so a failed attempt does not leave empty parameters
    // on the leaf.
    if (!params) {
        leaf->currentParams = std::make_unique<EffectParams>();
        params = leaf->currentParams.get();
    }
    // TRUE ties the memory to the stream: it is freed with the last reference.
    if (!params->stream
        && FAILED(CreateStreamOnHGlobal(nullptr, TRUE, params->stream.GetAddressOf())))
        return TRUE;
    // The stream holds only the new settings: what was longer than them goes.
    ULARGE_INTEGER none {};
    params->stream->SetSize(none);
    params->stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    settings->SaveSettings(params->stream.Get());
    // The set has parameters of its own for the current effect, so it must be told of the new
    // ones.
    m_set->SetCurrentParams(params);
    return TRUE;
}

LRESULT CEffectTreeDlg::OnReloadProfile(WPARAM, LPARAM)
{
    // The leaves hold copies of the set's parameters, so another profile needs new leaves, not
    // just new check marks.
    BuildTree();
    return 0;
}

// ---- data exchange ---------------------------------------------------------------------------

void CEffectTreeDlg::DoDataExchange(CDataExchange* pDX)
{
    CSlideShowSetupPage::DoDataExchange(pDX);
    // The controls are attached first, because the steps below use the tree and the colour button.
    DDX_Control(pDX, IDC_EFF_TREE, m_tree);
    DDX_Control(pDX, IDC_EFF_PASSES_SPIN, m_passesSpin);
    DDX_Control(pDX, IDC_EFF_WAND_SPIN, m_wandSpin);
    DDX_Control(pDX, IDC_EFF_DELAY_SPIN, m_delaySpin);
    DDX_Control(pDX, IDC_EFF_GRAIN_SPIN, m_grainSpin);
    DDX_ColorCtrl(pDX, IDC_EFF_WAND_COLOR, m_wandColor);
    // When loading, the members are filled from the set before the exchange below writes them to
    // the controls.
    if (!pDX->m_bSaveAndValidate) {
        m_grain = m_set->grain;
        m_delay = m_set->delay;
        m_wand = m_set->wandWidth;
        m_passes = m_set->passes;
        m_workingKey = m_set->key;
        // Any value but 1 counts as 0, which keeps the radio button's index valid.
        m_order = m_set->cycleOrder == 1 ? 1 : 0;
        m_wholeFrame = m_wholeFrameSwitch && *m_wholeFrameSwitch ? 1 : 0;
        m_direction = static_cast<int>(m_set->GetDirection());
    }
    DDX_Text(pDX, IDC_EFF_GRAIN, m_grain);
    // With m_checkValues off, the number is taken over without a range check or message.
    if (m_checkValues)
        DDV_MinMaxUInt(pDX, m_grain, kMinGrain, kMaxGrain);
    DDX_Text(pDX, IDC_EFF_DELAY, m_delay);
    if (m_checkValues)
        DDV_MinMaxUInt(pDX, m_delay, 0, kMaxDelay);
    DDX_Text(pDX, IDC_EFF_WAND, m_wand);
    if (m_checkValues)
        DDV_MinMaxUInt(pDX, m_wand, 0, kMaxWand);
    DDX_Text(pDX, IDC_EFF_PASSES, m_passes);
    // The box is exchanged only if the caller gave a switch for it and the template in use has it.
    if (m_wholeFrameSwitch && ::GetDlgItem(m_hWnd, IDC_EFF_WHOLE_FRAME))
        DDX_Check(pDX, IDC_EFF_WHOLE_FRAME, m_wholeFrame);
    DDX_CBIndex(pDX, IDC_EFF_DIRECTION, m_direction);
    DDX_OptionalRadio(pDX, IDC_EFF_RANDOM, m_order);
    if (!pDX->m_bSaveAndValidate)
        return;
    // Must come first: it assigns the whole leaf to the set, and would undo the page's own values,
    // such as the cycle order, if they were written before it.
    StoreEffectValues(m_tree.GetSelectedItem());
    // Written even after StoreEffectValues, which does nothing when a group or no item is
    // selected.
    m_set->grain = m_grain;
    m_set->delay = m_delay;
    m_set->wandWidth = m_wand;
    m_set->passes = m_passes;
    m_set->wandColor = m_wandColor.GetColor();
    m_set->cycleOrder = m_order == 1 ? 1 : 0;
    m_set->key = m_workingKey;
    if (m_direction >= 0)
        m_set->SetDirection(static_cast<DWORD>(m_direction));
    if (m_wholeFrameSwitch)
        *m_wholeFrameSwitch = m_wholeFrame ? TRUE : FALSE;
    if (IsItemMode())
        return; // an item's tree has no check marks to keep
    // The tree's check marks replace the whole map: an unchecked effect is kept as unchecked.
    m_set->paramMap.RemoveAll();
    HWND tree = m_tree.m_hWnd;
    ForEachTreeItem(tree, [&](HTREEITEM item, int depth) {
        // With the roots at depth 0, the player program's transforms lie at depth 1 and the kit's
        // effects and installed transitions at depth 2. Groups, also at depth 1, have no leaf set
        // and are passed over.
        const CEffectSet* leaf = depth >= 1 && depth <= 2 ? LeafSet(item) : nullptr;
        if (!leaf)
            return;
        // Starts from the leaf's own parameters because the map has just been emptied; an effect
        // without parameters gets fresh ones.
        EffectParams params;
        if (const EffectParams* own = leaf->GetCurrentParams())
            params = *own;
        if (leaf->key.kind == kEffectKindTransform)
            params.order = leaf->key.orderKey; // a packed show plays its transforms in this order
        m_set->SetEffectParams(leaf->key, params, GetTreeCheck(tree, item) == kTreeChecked ? 1 : 0);
    });
}
