// slideshow/setup/shape_tree_dialog.cpp
//
// The shapes page: its four lists with their marks and orders, the shadow, size and border
// fields, the pictures, gradient and 3D edge dialogs, and the exchange with the profile's
// shapes.
#include "slideshow/setup/shape_tree_dialog.h"

#include "core/color_pairs.h"
#include "core/dialogs/border_3d_dialog.h"
#include "core/dialogs/check_tree.h"
#include "core/dialogs/gradient_fill_dialog.h"
#include "core/registered_messages.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "slideshow/model/slideshow_profile.h"
#include "slideshow/setup/background_image_dialog.h"
#include "slideshow/setup/internal/setup_lists.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace {

// Moves a slide frame's settings between a CSlideShapes object, which the page uses but does not
// own, and the controls. FillTrees loads the lists, colour pairs and spins; DoDataExchange loads
// the other fields and, on saving, writes the page back. A new selection comes through OnNotify to
// one of the Apply rules, which enable the controls that go with the chosen value. The picture and
// 3D edge dialogs do not wait for the save: they change the shapes as soon as they are accepted.
constexpr UINT kShapesTabText = 59664;
constexpr DWORD kShapesHelp = 8050;
constexpr int kFillPairList = 2; // "colorpairshape"
constexpr int kBorderPairList = 3; // "colopairborders"
constexpr int kGradientPairList = 4; // "colorpairgradient"
// The spins and the range checks at the save share these limits, so the arrows and typed numbers
// obey the same range.
constexpr LONG kShadowLimit = 50;
constexpr UINT kMinWidth = 1, kMaxWidth = 50;
// Must equal the value of the "Solid" row in kBorders.
constexpr DWORD kSolidBorder = 1;
// Value items carry this mark in their item data; group items carry 0.
constexpr LPARAM kValueMark = 0x100000;

// One list entry. The value is what the profile stores, while the text is only shown. Rows of one
// group must stand together, because FillList opens a new group item whenever the name changes.
struct ListRow {
    const char* group; // null in the flat lists
    DWORD value;
    const char* text;
};

// The position here is added to 7000 for circles and to 8000 for ellipses, so the order is part of
// the stored values: "180 deg Left" is index 5 and gives 7005 and 8005. Inserting a row in the
// middle would change the meaning of saved profiles.
const char* const kArcs[] = { "Normal", "90 deg Left-Top", "90 deg Left-Bottom", "90 deg Right-Top",
    "90 deg Right-Bottom", "180 deg Left", "180 deg Right", "180 deg Top", "180 deg Bottom",
    "270 deg Left-Top", "270 deg Left-Bottom", "270 deg Right-Top", "270 deg Right-Bottom" };

// Builds the rows in display order. Values must stay below kValueMark, 0x100000, because both
// share the item data and GetSelected takes the mark off again.
std::vector<ListRow> ShapeRows()
{
    std::vector<ListRow> rows = {
        { "Squares", 1000, "Normal" },
        { "Squares", 1001, "Rounded" },
        { "Rectangles", 2000, "Normal" },
        { "Rectangles", 2001, "Rounded" },
        { "Parallelograms", 3000, "Left" },
        { "Parallelograms", 3001, "Right" },
        { "Parallelograms", 3002, "Top" },
        { "Parallelograms", 3003, "Bottom" },
        { "Trapezoids", 4000, "Left" },
        { "Trapezoids", 4001, "Right" },
        { "Trapezoids", 4002, "Top" },
        { "Trapezoids", 4003, "Bottom" },
        { "Triangles", 5000, "Equilateral Left" },
        { "Triangles", 5001, "Equilateral Right" },
        { "Triangles", 5002, "Equilateral Top" },
        { "Triangles", 5003, "Equilateral Bottom" },
        { "Triangles", 5004, "Isosceles Left" },
        { "Triangles", 5005, "Isosceles Right" },
        { "Triangles", 5006, "Isosceles Top" },
        { "Triangles", 5007, "Isosceles Bottom" },
        { "Triangles", 5008, "Right Left-Top" },
        { "Triangles", 5009, "Right Left-Bottom" },
        { "Triangles", 5010, "Right Right-Top" },
        { "Triangles", 5011, "Right Right-Bottom" },
        { "Other", 6000, "Octagon" },
        { "Other", 6001, "Diamond" },
        { "Other", 6002, "Pentagon" },
        { "Other", 6003, "Hexagon" },
    };
    for (DWORD i = 0; i < std::size(kArcs); ++i)
        rows.push_back({ "Circles", 7000 + i, kArcs[i] });
    for (DWORD i = 0; i < std::size(kArcs); ++i)
        rows.push_back({ "Ellipses", 8000 + i, kArcs[i] });
    const ListRow rest[] = { { "Stars", 9000, "4-Point" }, { "Stars", 9001, "5-Point" },
        { "Stars", 9002, "8-Point" }, { "Stars", 9003, "16-Point" }, { "Stars", 9004, "24-Point" },
        { "Stars", 9005, "32-Point" }, { "Crosses", 10000, "Small" },
        { "Crosses", 10001, "Medium" }, { "Crosses", 10002, "Large" }, { "Arrows", 11000, "Left" },
        { "Arrows", 11001, "Right" }, { "Arrows", 11002, "Top" }, { "Arrows", 11003, "Bottom" },
        { "Arrows", 11004, "2way Left-Right" }, { "Arrows", 11005, "2way Top-Bottom" },
        { "Arrows", 11006, "2way Left-Top" }, { "Arrows", 11007, "2way Left-Bottom" },
        { "Arrows", 11008, "2way Right-Top" }, { "Arrows", 11009, "2way Right-Bottom" },
        { "Arrows", 11010, "3way Left-Top-Right" }, { "Arrows", 11011, "3way Top-Right-Bottom" },
        { "Arrows", 11012, "3way Left-Bottom-Right" }, { "Arrows", 11013, "3way Left-Top-Bottom" },
        { "Arrows", 11014, "4way" } };
    rows.insert(rows.end(), std::begin(rest), std::end(rest));
    return rows;
}

// The null group makes these flat lists: FillList puts their items straight under the root.
const ListRow kBackStyles[] = { { nullptr, 0, "Transparent" }, { nullptr, 1, "Opaque" },
    { nullptr, 2, "Translucent" }, { nullptr, 3, "Image" }, { nullptr, 4, "Translucent Image" },
    { nullptr, 5, "Gradient" }, { nullptr, 6, "Translusent Gradient" } };
const ListRow kFillStyles[] = { { nullptr, 0, "Solid" }, { nullptr, 1, "Transparent" },
    { nullptr, 2, "Horizontal" }, { nullptr, 3, "Vertical" }, { nullptr, 4, "Forward diagonal" },
    { nullptr, 5, "Backward diagonal" }, { nullptr, 6, "Cross" },
    { nullptr, 7, "Diagonal cross" } };
const ListRow kBorders[]
    = { { nullptr, 0, "Transparent" }, { nullptr, 1, "Solid" }, { nullptr, 2, "Dash" },
          { nullptr, 3, "Dot" }, { nullptr, 4, "Dash-Dot" }, { nullptr, 5, "Dash-Dot-Dot" } };

// The radio pairs of the six orders the page keeps, and where each goes in the shapes'
// eight order flags.
struct OrderRow {
    int randomId;
    int flag;
};
// A row's position is its index in m_orders and its second number the index in orderFlags: the
// shapes' order is m_orders[2] and is stored in orderFlags[3]. Flags 2 and 7 are left out because
// EditGradient passes them to the gradient dialog. A seventh row would need a larger m_orders.
const OrderRow kOrders[] = { { IDC_SHP_FILL_PAIR_RANDOM, 0 }, { IDC_SHP_BORDER_PAIR_RANDOM, 1 },
    { IDC_SHP_SHAPES_RANDOM, 3 }, { IDC_SHP_BACKS_RANDOM, 4 }, { IDC_SHP_FILLS_RANDOM, 5 },
    { IDC_SHP_BORDERS_RANDOM, 6 } };
constexpr int kGradientPairFlag = 2;
constexpr int kGradientFlag = 7;

const int kTreeIds[] = { IDC_SHP_SHAPES, IDC_SHP_BACKS, IDC_SHP_FILLS, IDC_SHP_BORDERS };

// Fills a list from its rows with the marks of choices; the item of current is selected.
void FillList(
    HWND tree, const ListRow* rows, size_t count, const SelectionMap& choices, DWORD current)
{
    ::SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    const char* group = nullptr;
    HTREEITEM parent = TVI_ROOT, selected = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const ListRow& row = rows[i];
        // Names are compared as text, so equal names need not share an address. A row without a
        // group never gets here and keeps the root as its parent.
        if (row.group && (!group || std::strcmp(group, row.group) != 0)) {
            group = row.group;
            parent = InsertTreeItem(tree, TVI_ROOT, row.group, 0);
        }
        HTREEITEM item
            = InsertTreeItem(tree, parent, row.text, kValueMark | static_cast<LPARAM>(row.value));
        const auto found = choices.find(row.value);
        // A value missing from the map counts as checked, so an empty map marks the whole list and
        // a row added later starts out checked. Only a stored 0 clears the mark.
        const int state = found == choices.end() || found->second ? kTreeChecked : kTreeUnchecked;
        SetTreeCheck(tree, item, state);
        UpdateTreeChecks(tree, item, state, FALSE);
        if (row.value == current)
            selected = item;
    }
    // When no row has the current value, nothing is selected here, GetSelected gives -1 and the
    // save keeps the stored value. The selection sends TVN_SELCHANGED to the page, which is why
    // FillTrees sets m_filling first.
    if (selected) {
        // In the flat lists the selected item has no parent, so there is nothing to expand.
        if (HTREEITEM up = TreeNext(tree, selected, TVGN_PARENT))
            ::SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(up));
        ::SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
    }
}

// An id that the dialog does not have is passed over.
void Enable(HWND dialog, int id, BOOL on)
{
    if (HWND control = ::GetDlgItem(dialog, id))
        ::EnableWindow(control, on);
}

} // namespace

// The reload message is registered at run time and has no constant number, so it needs this macro
// rather than ON_MESSAGE.
BEGIN_MESSAGE_MAP(CShapeTreeDlg, CSlideShowSetupPage)
ON_REGISTERED_MESSAGE(WM_CORVA_RELOAD_PROFILE, OnReloadProfile)
END_MESSAGE_MAP()

CShapeTreeDlg::CShapeTreeDlg(CSlideShapes* shapes)
    : CSlideShowSetupPage(IDD_SLIDESHOW_SHAPES, kShapesTabText)
    , m_shapes(shapes)
{
    m_nIDHelp = kShapesHelp;
}

// The base call comes first because the data exchange attaches the spins and pair controls used
// below. ApplyItemEnabling comes after FillTrees, whose rules also enable and disable controls, so
// that its settings stand.
BOOL CShapeTreeDlg::OnInitDialog()
{
    CSlideShowSetupPage::OnInitDialog();
    // An item has one frame, not a choice of them: its trees have no check marks.
    if (!IsItemMode() && CreateCheckStateImages(m_stateImages))
        for (int id : kTreeIds)
            ::SendDlgItemMessage(m_hWnd, id, TVM_SETIMAGELIST, TVSIL_STATE,
                reinterpret_cast<LPARAM>(m_stateImages.m_hImageList));
    // The ranges must be set before FillTrees sets the positions. A spin limits a position to its
    // range, and the default range is 0 to 100, so a shadow offset of -10 would turn into 0.
    m_widthSpin.SetRange(kMinWidth, kMaxWidth);
    m_xSpin.SetRange(-kShadowLimit, kShadowLimit);
    m_ySpin.SetRange(-kShadowLimit, kShadowLimit);
    m_occupySpin.SetRange(0, 100);
    // A border has one colour: the save takes only crFirst of the chosen pair.
    m_borderPair.SetTwoColors(FALSE);
    m_fillPair.SetCheckMode(!IsItemMode());
    m_borderPair.SetCheckMode(!IsItemMode());
    FillTrees();
    ApplyItemEnabling();
    return TRUE;
}

// Applies the rules again to the current selections. The argument is FALSE because no border style
// is being left.
void CShapeTreeDlg::ApplyPageRules()
{
    ApplyShapeRule();
    ApplyBackRule();
    ApplyBorderRule(FALSE);
}

// Loads the controls from the shapes, at the start and again on a profile reload. While m_filling
// is TRUE, OnNotify ignores selection changes; the rules run once at the end, when all four
// selections and the kept width are in place.
void CShapeTreeDlg::FillTrees()
{
    const CSlideShapes& s = *m_shapes;
    m_filling = TRUE;
    // The pair controls get the addresses of the first two arrays, and the save copies all three
    // back to the shapes, so they are members and must outlive this call.
    DwordListToArray(s.fillPairIds, m_fillPairIds);
    DwordListToArray(s.borderPairIds, m_borderPairIds);
    DwordListToArray(s.gradientPairIds, m_gradientPairIds);
    m_fillPair.SetPairs(GetColorPairList(kFillPairList), &m_fillPairIds, s.fillPairIndex);
    m_borderPair.SetPairs(GetColorPairList(kBorderPairList), &m_borderPairIds, s.borderPairIndex);
    m_shadowColor.SetColor(s.shadowColor);
    const std::vector<ListRow> shapes = ShapeRows();
    FillList(::GetDlgItem(m_hWnd, IDC_SHP_SHAPES), shapes.data(), shapes.size(), s.shapeChoices,
        s.shape);
    FillList(::GetDlgItem(m_hWnd, IDC_SHP_BACKS), kBackStyles, std::size(kBackStyles),
        s.backChoices, s.backStyle);
    FillList(::GetDlgItem(m_hWnd, IDC_SHP_FILLS), kFillStyles, std::size(kFillStyles),
        s.fillChoices, s.fillStyle);
    FillList(::GetDlgItem(m_hWnd, IDC_SHP_BORDERS), kBorders, std::size(kBorders), s.borderChoices,
        s.borderStyle);
    m_solidWidth = s.borderWidth;
    // The spin limits the width to 1 to 50 and shows the result in its field. A stored 80 becomes
    // 50, and reading the field back below gives m_solidWidth the same 50.
    m_widthSpin.SetPos(static_cast<int>(m_solidWidth & 0xFFFF));
    m_xSpin.SetPos(static_cast<int>(s.shadowX));
    m_ySpin.SetPos(static_cast<int>(s.shadowY));
    m_occupySpin.SetPos(static_cast<int>(s.occupyPercent & 0xFFFF));
    m_solidWidth
        = ::GetDlgItemInt(m_hWnd, IDC_SHP_BORDER_WIDTH, nullptr, FALSE); // as the spin keeps it
    m_borderStyle = GetSelected(IDC_SHP_BORDERS);
    m_filling = FALSE;
    ApplyShapeRule();
    ApplyBackRule();
    ApplyBorderRule(FALSE);
}

// The caret item's data must carry kValueMark, which is then removed: 0x1007D0 gives 2000. The
// mark is needed because 0 is a real value in three of the lists, while a group item's data is 0
// too.
LONG CShapeTreeDlg::GetSelected(int treeId) const
{
    HWND tree = ::GetDlgItem(m_hWnd, treeId);
    HTREEITEM selected = TreeNext(tree, nullptr, TVGN_CARET);
    const LPARAM data = GetTreeItemData(tree, selected);
    return selected && (data & kValueMark) ? static_cast<LONG>(data & ~kValueMark) : -1;
}

void CShapeTreeDlg::ApplyShapeRule()
{
    // The 3D edges belong to the plain square and rectangle only.
    const LONG shape = GetSelected(IDC_SHP_SHAPES);
    // A group item or no selection gives -1, which disables the button as well.
    Enable(m_hWnd, IDC_SHP_BORDER_3D, shape == 1000 || shape == 2000);
}

// Values 3 and 4 are the picture styles, 5 and 6 the gradient ones. With another value, -1
// included, both buttons are disabled.
void CShapeTreeDlg::ApplyBackRule()
{
    const LONG back = GetSelected(IDC_SHP_BACKS);
    Enable(m_hWnd, IDC_SHP_IMAGE, back == 3 || back == 4);
    Enable(m_hWnd, IDC_SHP_GRADIENT, back == 5 || back == 6);
}

// Shows a width for a solid border only. Pass TRUE when the style shown until now was solid: the
// field still holds the typed number, which must be taken before the field is emptied. With 7
// typed, a change to "Dash" keeps 7 in m_solidWidth and clears the field; a change back to "Solid"
// shows 7 again.
void CShapeTreeDlg::ApplyBorderRule(BOOL leavingSolid)
{
    if (leavingSolid) {
        BOOL read = FALSE;
        const UINT typed = ::GetDlgItemInt(m_hWnd, IDC_SHP_BORDER_WIDTH, &read, FALSE);
        // An empty or unreadable field leaves the earlier width in place.
        if (read)
            m_solidWidth = typed;
    }
    const BOOL solid = GetSelected(IDC_SHP_BORDERS) == static_cast<LONG>(kSolidBorder);
    if (solid)
        ::SetDlgItemInt(m_hWnd, IDC_SHP_BORDER_WIDTH, m_solidWidth, FALSE);
    else
        ::SetDlgItemText(m_hWnd, IDC_SHP_BORDER_WIDTH, "");
    for (int id : { IDC_SHP_BORDER_WIDTH_LABEL, IDC_SHP_BORDER_WIDTH, IDC_SHP_BORDER_WIDTH_SPIN })
        Enable(m_hWnd, id, solid);
    // Kept for the next change, when OnNotify must know which style is being left.
    m_borderStyle = GetSelected(IDC_SHP_BORDERS);
}

// The dialog works on its own members, so Cancel leaves the shapes as they were.
void CShapeTreeDlg::EditImage()
{
    CBackgroundImageDlg dialog(this);
    dialog.m_imageFileOnly = IsItemMode();
    // A stored source outside 1 to 3 is offered as an image file.
    dialog.m_source = m_shapes->imageSource >= 1 && m_shapes->imageSource <= 3
        ? static_cast<int>(m_shapes->imageSource) - 1
        : 0;
    dialog.m_path = m_shapes->imagePath;
    dialog.m_tiled = m_shapes->imageTiled ? TRUE : FALSE;
    dialog.m_fillColor = m_shapes->freeSpaceColor;
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog counts sources from 0 and the profile from 1: a stored 3 is offered as 2 and
    // comes back as 3. A stored 0 or 7 is offered as 0 and, once accepted, saved as 1.
    m_shapes->imageSource = static_cast<DWORD>(dialog.m_source + 1);
    m_shapes->imagePath = dialog.m_path;
    m_shapes->imageTiled = dialog.m_tiled ? 1 : 0;
    m_shapes->freeSpaceColor = dialog.m_fillColor;
}

// The dialog gets m_gradientPairIds rather than the shapes' own list because, outside item mode,
// the save overwrites that list from this array.
void CShapeTreeDlg::EditGradient()
{
    EditPartGradient(*m_shapes, { kGradientPairFlag, kGradientFlag, kGradientPairList },
        m_gradientPairIds, IsItemMode(), this);
}

void CShapeTreeDlg::EditBorder3D()
{
    CSlideShapes& s = *m_shapes;
    // The braces fill by position: the inner edge, then the outer one, each as style, highlight,
    // shadow, width. This is a copy, so Cancel changes nothing.
    Border3DValues values { s.border3DInner.style, s.border3DInner.highlight,
        s.border3DInner.shadow, s.border3DInner.width, s.border3DOuter.style,
        s.border3DOuter.highlight, s.border3DOuter.shadow, s.border3DOuter.width };
    C3DBorderDlg dialog(&values, kBorderUnitPixels, FALSE, this);
    if (dialog.DoModal() != IDOK)
        return;
    s.border3DInner
        = { values.innerStyle, values.innerHighlight, values.innerShadow, values.innerWidth };
    s.border3DOuter
        = { values.outerStyle, values.outerHighlight, values.outerShadow, values.outerWidth };
}

BOOL CShapeTreeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // BN_CLICKED is 0, so menu commands pass this test too; the ids below tell them apart.
    if (HIWORD(wParam) != BN_CLICKED)
        return CSlideShowSetupPage::OnCommand(wParam, lParam);
    // Each row names a button, its tree and the state it sets. The borders tree has no row here.
    const struct {
        int id, tree, state;
    } kMarks[] = { { IDC_SHP_SHAPES_CHECK_ALL, IDC_SHP_SHAPES, kTreeChecked },
        { IDC_SHP_SHAPES_CLEAR_ALL, IDC_SHP_SHAPES, kTreeUnchecked },
        { IDC_SHP_BACKS_CHECK_ALL, IDC_SHP_BACKS, kTreeChecked },
        { IDC_SHP_BACKS_CLEAR_ALL, IDC_SHP_BACKS, kTreeUnchecked },
        { IDC_SHP_FILLS_CHECK_ALL, IDC_SHP_FILLS, kTreeChecked },
        { IDC_SHP_FILLS_CLEAR_ALL, IDC_SHP_FILLS, kTreeUnchecked } };
    for (const auto& row : kMarks)
        if (row.id == LOWORD(wParam)) {
            // This changes the tree only; the shapes get the marks at the save.
            SetAllTreeChecks(::GetDlgItem(m_hWnd, row.tree), row.state);
            return TRUE;
        }
    switch (LOWORD(wParam)) {
    case IDC_SHP_IMAGE:
        EditImage();
        return TRUE;
    case IDC_SHP_GRADIENT:
        EditGradient();
        return TRUE;
    case IDC_SHP_BORDER_3D:
        EditBorder3D();
        return TRUE;
    default:
        return CSlideShowSetupPage::OnCommand(wParam, lParam);
    }
}

BOOL CShapeTreeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    const bool ours = header
        && std::find(std::begin(kTreeIds), std::end(kTreeIds), static_cast<int>(header->idFrom))
            != std::end(kTreeIds);
    if (!ours)
        return CSlideShowSetupPage::OnNotify(wParam, lParam, pResult);
    // Check mark handling sees a notice first, and what it takes goes no further. Item mode skips
    // it because its trees have no check marks.
    if (!IsItemMode() && OnCheckTreeNotify(header, pResult))
        return TRUE;
    if (header->code != TVN_SELCHANGED)
        return CSlideShowSetupPage::OnNotify(wParam, lParam, pResult);
    if (!m_filling) {
        // Fill styles have no rule to apply. For borders, m_borderStyle still holds the previous
        // style, because TVN_SELCHANGED arrives after the tree has moved to the new item.
        if (header->idFrom == IDC_SHP_SHAPES)
            ApplyShapeRule();
        else if (header->idFrom == IDC_SHP_BACKS)
            ApplyBackRule();
        else if (header->idFrom == IDC_SHP_BORDERS)
            ApplyBorderRule(m_borderStyle == static_cast<LONG>(kSolidBorder));
    }
    if (pResult)
        *pResult = 0;
    return TRUE;
}

// The page keeps its m_shapes pointer, so the reloaded profile must be in the same object.
LRESULT CShapeTreeDlg::OnReloadProfile(WPARAM, LPARAM)
{
    FillTrees();
    return 0;
}

// Loading stops after the plain fields, as FillTrees fills the lists. On saving, a failed exchange
// or range check throws, and all of them come before the first write to s, so a refused page
// leaves the shapes unchanged. New checks belong before that write too.
void CShapeTreeDlg::DoDataExchange(CDataExchange* pDX)
{
    CSlideShowSetupPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SHP_FILL_PAIR, m_fillPair);
    DDX_Control(pDX, IDC_SHP_BORDER_PAIR, m_borderPair);
    DDX_ColorCtrl(pDX, IDC_SHP_SHADOW_COLOR, m_shadowColor);
    DDX_Control(pDX, IDC_SHP_BORDER_WIDTH_SPIN, m_widthSpin);
    DDX_Control(pDX, IDC_SHP_SHADOW_X_SPIN, m_xSpin);
    DDX_Control(pDX, IDC_SHP_SHADOW_Y_SPIN, m_ySpin);
    DDX_Control(pDX, IDC_SHP_OCCUPY_SPIN, m_occupySpin);
    CSlideShapes& s = *m_shapes;
    if (!pDX->m_bSaveAndValidate) {
        // A stored flag other than 1 counts as 0, so the radio pair gets a valid index.
        for (size_t i = 0; i < std::size(kOrders); ++i)
            m_orders[i] = s.orderFlags[kOrders[i].flag] == 1 ? 1 : 0;
        m_fit = s.fitToImage ? 1 : 0;
        m_shadowX = static_cast<int>(s.shadowX);
        m_shadowY = static_cast<int>(s.shadowY);
        m_occupy = s.occupyPercent;
    }
    for (size_t i = 0; i < std::size(kOrders); ++i)
        DDX_OptionalRadio(pDX, kOrders[i].randomId, m_orders[i]);
    DDX_Check(pDX, IDC_SHP_FIT, m_fit);
    DDX_Text(pDX, IDC_SHP_SHADOW_X, m_shadowX);
    // A range check must directly follow the exchange of its own field, because a failed check
    // puts the focus on the control exchanged last.
    if (m_checkValues)
        DDV_MinMaxInt(pDX, m_shadowX, -kShadowLimit, kShadowLimit);
    DDX_Text(pDX, IDC_SHP_SHADOW_Y, m_shadowY);
    if (m_checkValues)
        DDV_MinMaxInt(pDX, m_shadowY, -kShadowLimit, kShadowLimit);
    DDX_Text(pDX, IDC_SHP_OCCUPY, m_occupy);
    if (!pDX->m_bSaveAndValidate)
        return;
    // With other styles the field is empty, and DDX_Text would refuse the page because it cannot
    // read a number there. The field is therefore read for a solid border only; otherwise the kept
    // m_solidWidth is saved.
    const BOOL solid = GetSelected(IDC_SHP_BORDERS) == static_cast<LONG>(kSolidBorder);
    UINT width = m_solidWidth;
    if (solid) {
        DDX_Text(pDX, IDC_SHP_BORDER_WIDTH, width);
        if (m_checkValues)
            DDV_MinMaxUInt(pDX, width, kMinWidth, kMaxWidth);
    }
    s.borderWidth = width;
    // The pair lists may be empty before the options are loaded: the stored indexes stay.
    const ColorPairList* fills = GetColorPairList(kFillPairList);
    const int fill = m_fillPair.GetCurSel();
    // GetCurSel gives -1 for no selection, so the sign is tested before the cast to size_t. The
    // index and both colours are stored together and must change together.
    if (fills && fill >= 0 && fill < static_cast<int>(fills->size())) {
        s.fillPairIndex = fill;
        s.fillColor1 = (*fills)[static_cast<size_t>(fill)].crFirst;
        s.fillColor2 = (*fills)[static_cast<size_t>(fill)].crSecond;
    }
    const ColorPairList* borders = GetColorPairList(kBorderPairList);
    const int border = m_borderPair.GetCurSel();
    if (borders && border >= 0 && border < static_cast<int>(borders->size())) {
        s.borderPairIndex = border;
        s.borderColor = (*borders)[static_cast<size_t>(border)].crFirst;
    }
    s.shadowColor = m_shadowColor.GetColor();
    s.shadowX = m_shadowX;
    s.shadowY = m_shadowY;
    s.fitToImage = m_fit ? 1 : 0;
    s.occupyPercent = m_occupy;
    for (size_t i = 0; i < std::size(kOrders); ++i)
        s.orderFlags[kOrders[i].flag] = m_orders[i] == 1 ? 1 : 0;
    // Ties each tree to the field for its selection and the map for its marks, so that one loop
    // can save all four.
    const struct {
        int tree;
        DWORD* current;
        SelectionMap* choices;
    } kLists[] = { { IDC_SHP_SHAPES, &s.shape, &s.shapeChoices },
        { IDC_SHP_BACKS, &s.backStyle, &s.backChoices },
        { IDC_SHP_FILLS, &s.fillStyle, &s.fillChoices },
        { IDC_SHP_BORDERS, &s.borderStyle, &s.borderChoices } };
    for (const auto& list : kLists) {
        const LONG selected = GetSelected(list.tree);
        // With a group item or nothing selected, the stored value stays.
        if (selected >= 0)
            *list.current = static_cast<DWORD>(selected);
        // The map is replaced as a whole, so values without a row drop out. With only "Cross"
        // cleared, the fills give eight entries: 6 maps to 0, the others to 1.
        if (!IsItemMode())
            *list.choices = TreeChoices(::GetDlgItem(m_hWnd, list.tree), kValueMark);
    }
    if (IsItemMode())
        return; // an item's trees and pairs have no check marks to keep
    s.fillPairIds = DwordListFromArray(m_fillPairIds);
    s.borderPairIds = DwordListFromArray(m_borderPairIds);
    s.gradientPairIds = DwordListFromArray(m_gradientPairIds);
}
