// resources/corvan/slideshow_page_dialogs.cpp
//
// The effects page of the slideshow setup (the size of the setup dialog's tab area), the
// 3D border dialog and the gradient fill dialog, as tables in dialog units with the
// library's 8-point sans font. An item's variant of each tree page is made from the show's
// table when it is first asked for.
#include "resources/corvan/slideshow_page_dialogs.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/internal/dialog_styles.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using namespace corvan_dialog_styles;

// Describes the slideshow setup's pages and the dialogs opened from them as constant tables, and
// derives a single item's version of four of those pages at run time. A request enters at
// FindSlideshowPageDialog, which looks through the fixed table and hands an id it does not find
// there to FindItemPage. That function builds the four item pages together on its first call, by
// copying the show's controls, leaving some out and squeezing the rest under a row with two check
// boxes. A change to one of those four show tables therefore changes the item's page too.
constexpr DWORD kModalCentred = kModal | DS_CENTER;
// UDS_AUTOBUDDY ties the arrows to the control created just before them, so in the tables a spin
// must directly follow its edit box; anything put between the two would become the buddy instead.
// UDS_SETBUDDYINT writes the value into that box, UDS_ALIGNRIGHT sets the arrows at its right
// edge, and UDS_NOTHOUSANDS keeps separators out of the number, so that 1000 does not turn into
// 1,000.
constexpr DWORD kSpin
    = kVisible | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// TVS_SHOWSELALWAYS keeps the selected line marked while the focus is in another control, so the
// user still sees which entry the fields beside the tree belong to.
constexpr DWORD kTree = kTab | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT
    | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP;
// The id of controls that are not addressed one by one, such as fixed labels and frames. Several
// controls of a dialog share it, so it cannot pick one out; give a label its own id if it has to
// be disabled, hidden or changed. An item page can leave out such a control only by its text, see
// ShowOnlyNote.
constexpr WORD kStatic = 0xFFFF;

// The width of the effects, transitions, shapes and title pages. The item pages take it over
// unchanged, since they are pressed together only in height.
constexpr short kPageW = 300;
// Also the height of the creator's narrower page. For an item page it is the full height from
// which the row of boxes is taken, so a new value moves the controls there as well.
constexpr short kPageH = 176;

// Takes the number of rows from the array's type at compile time. It accepts only a real array: a
// pointer to the first row does not compile, so a wrong count cannot slip in that way.
template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    // A template counts its controls in a WORD, so the cast keeps the right number up to 65535
    // rows.
    return static_cast<WORD>(N);
}

// ---- Effects ----------------------------------------------------------------------------------

const DLGITEMTEMPLATE kEffectsItems[] = {
    { "SysTreeView32", "", IDC_EFF_TREE, kTree, 0, 7, 7, 132, 146 },
    { "Button", "Check all", IDC_EFF_CHECK_ALL, kPush, 0, 7, 157, 64, 13 },
    { "Button", "Clear all", IDC_EFF_CLEAR_ALL, kPush, 0, 75, 157, 64, 13 },
    { "Static", "&Grain:", IDC_EFF_GRAIN_LABEL, kVisible, 0, 146, 9, 44, 8 },
    { "Edit", "", IDC_EFF_GRAIN, kNumber, 0, 192, 7, 34, 12 },
    { "msctls_updown32", "", IDC_EFF_GRAIN_SPIN, kSpin, 0, 226, 7, 10, 12 },
    { "Button", "&Default", IDC_EFF_DEFAULT, kPush, 0, 243, 6, 50, 14 },
    { "Static", "w&ith delay:", IDC_EFF_DELAY_LABEL, kVisible, 0, 146, 25, 44, 8 },
    { "Edit", "", IDC_EFF_DELAY, kNumber, 0, 192, 23, 34, 12 },
    { "msctls_updown32", "", IDC_EFF_DELAY_SPIN, kSpin, 0, 226, 23, 10, 12 },
    { "Static", "ms", IDC_EFF_DELAY_UNIT, kVisible, 0, 240, 25, 14, 8 },
    { "Static", "&Wand:", IDC_EFF_WAND_LABEL, kVisible, 0, 146, 41, 44, 8 },
    { "Edit", "", IDC_EFF_WAND, kNumber, 0, 192, 39, 34, 12 },
    { "msctls_updown32", "", IDC_EFF_WAND_SPIN, kSpin, 0, 226, 39, 10, 12 },
    { "Static", "Wand color:", IDC_EFF_WAND_COLOR_LABEL, kVisible, 0, 146, 57, 44, 8 },
    { "Button", "", IDC_EFF_WAND_COLOR, kColorButton, 0, 192, 55, 44, 13 },
    { "Static", "&Passes:", IDC_EFF_PASSES_LABEL, kVisible, 0, 146, 73, 44, 8 },
    { "Edit", "", IDC_EFF_PASSES, kNumber, 0, 192, 71, 34, 12 },
    { "msctls_updown32", "", IDC_EFF_PASSES_SPIN, kSpin, 0, 226, 71, 10, 12 },
    { "Static", "Direction", IDC_EFF_DIRECTION_LABEL, kVisible, 0, 146, 89, 44, 8 },
    { "ComboBox", "", IDC_EFF_DIRECTION, kDropList, 0, 192, 87, 60, 60 },
    { "Button", "Advanced Properties...", IDC_EFF_ADVANCED, kPush, 0, 146, 103, 100, 14 },
    { "Button", "&Apply to whole frame", IDC_EFF_WHOLE_FRAME, kCheck, 0, 146, 121, 140, 10 },
    { "Static", "Iteration order:", kStatic, kVisible, 0, 146, 136, 56, 8 },
    { "Button", "Random", IDC_EFF_RANDOM, kFirstRadio, 0, 204, 135, 44, 10 },
    { "Button", "Cycle", IDC_EFF_CYCLE, kRadio, 0, 250, 135, 44, 10 },
    { "Static", "Only effects with checkmarks will be used in slideshow.", kStatic, kVisible, 0,
        146, 150, 147, 18 },
};
// The lowest controls end at 157 + 13 = 170 of 176, and the note on the right ends at 146 + 147 =
// 293 of 300. The table has 27 controls, of which an item's page keeps 21 and adds two.
const DLGTEMPLATE kEffects
    = { kPage, 0, "Effects", 8, "Sans", 0, 0, kPageW, kPageH, kEffectsItems, Count(kEffectsItems) };

// The slideshow creator's transitions page: the effects page over the plug-in transitions
// only, narrower (it sits beside a wizard page's header picture) and without the whole-frame
// switch, which a packed show does not keep.
constexpr short kCreatorPageW = 272;
// The controls carry the same ids as on the effects page, so code that addresses them by id can
// work with either page; it has to cope with IDC_EFF_WHOLE_FRAME being absent here. The tree is 12
// units narrower, 120 instead of 132, and the right-hand column starts 12 further left, at 134
// instead of 146. The line freed by the missing box lets the order's label stand above its two
// radio buttons instead of beside them.
const DLGITEMTEMPLATE kShowTransitionsItems[] = {
    { "SysTreeView32", "", IDC_EFF_TREE, kTree, 0, 7, 7, 120, 146 },
    { "Button", "Check all", IDC_EFF_CHECK_ALL, kPush, 0, 7, 157, 58, 13 },
    { "Button", "Clear all", IDC_EFF_CLEAR_ALL, kPush, 0, 69, 157, 58, 13 },
    { "Static", "&Grain:", IDC_EFF_GRAIN_LABEL, kVisible, 0, 134, 9, 44, 8 },
    { "Edit", "", IDC_EFF_GRAIN, kNumber, 0, 180, 7, 34, 12 },
    { "msctls_updown32", "", IDC_EFF_GRAIN_SPIN, kSpin, 0, 214, 7, 10, 12 },
    { "Button", "&Default", IDC_EFF_DEFAULT, kPush, 0, 228, 6, 40, 14 },
    { "Static", "w&ith delay:", IDC_EFF_DELAY_LABEL, kVisible, 0, 134, 25, 44, 8 },
    { "Edit", "", IDC_EFF_DELAY, kNumber, 0, 180, 23, 34, 12 },
    { "msctls_updown32", "", IDC_EFF_DELAY_SPIN, kSpin, 0, 214, 23, 10, 12 },
    { "Static", "ms", IDC_EFF_DELAY_UNIT, kVisible, 0, 228, 25, 14, 8 },
    { "Static", "&Wand:", IDC_EFF_WAND_LABEL, kVisible, 0, 134, 41, 44, 8 },
    { "Edit", "", IDC_EFF_WAND, kNumber, 0, 180, 39, 34, 12 },
    { "msctls_updown32", "", IDC_EFF_WAND_SPIN, kSpin, 0, 214, 39, 10, 12 },
    { "Static", "Wand color:", IDC_EFF_WAND_COLOR_LABEL, kVisible, 0, 134, 57, 44, 8 },
    { "Button", "", IDC_EFF_WAND_COLOR, kColorButton, 0, 180, 55, 44, 13 },
    { "Static", "&Passes:", IDC_EFF_PASSES_LABEL, kVisible, 0, 134, 73, 44, 8 },
    { "Edit", "", IDC_EFF_PASSES, kNumber, 0, 180, 71, 34, 12 },
    { "msctls_updown32", "", IDC_EFF_PASSES_SPIN, kSpin, 0, 214, 71, 10, 12 },
    { "Static", "Direction", IDC_EFF_DIRECTION_LABEL, kVisible, 0, 134, 89, 44, 8 },
    { "ComboBox", "", IDC_EFF_DIRECTION, kDropList, 0, 180, 87, 60, 60 },
    { "Button", "Advanced Properties...", IDC_EFF_ADVANCED, kPush, 0, 134, 103, 100, 14 },
    { "Static", "Iteration order:", kStatic, kVisible, 0, 134, 124, 56, 8 },
    { "Button", "Random", IDC_EFF_RANDOM, kFirstRadio, 0, 134, 135, 44, 10 },
    { "Button", "Cycle", IDC_EFF_CYCLE, kRadio, 0, 182, 135, 44, 10 },
    { "Static", "Only transitions with checkmarks will be used in slideshow.", kStatic, kVisible, 0,
        134, 150, 134, 18 },
};
// The width is the creator's own and the height is shared with the setup's pages. The widest
// controls end at 268, which leaves 4 units to the edge at 272. No item page is derived from this
// template.
const DLGTEMPLATE kShowTransitions = { kPage, 0, "Transitions", 8, "Sans", 0, 0, kCreatorPageW,
    kPageH, kShowTransitionsItems, Count(kShowTransitionsItems) };

// ---- Transitions ------------------------------------------------------------------------------

// Three columns: the effects with their order; the selected effect's parameters above the
// gradients; the fill styles, the colour pair and the gradient's steps.
const DLGITEMTEMPLATE kTransitionsItems[] = {
    { "SysTreeView32", "", IDC_EFF_TREE, kTree, 0, 4, 4, 96, 138 },
    { "Button", "All", IDC_TRN_CHECK_ALL, kPush, 0, 4, 145, 46, 12 },
    { "Button", "None", IDC_TRN_CLEAR_ALL, kPush, 0, 54, 145, 46, 12 },
    { "Button", "Random", IDC_EFF_RANDOM, kFirstRadio, 0, 4, 161, 46, 10 },
    { "Button", "Cycle", IDC_EFF_CYCLE, kRadio, 0, 54, 161, 46, 10 },

    { "Static", "&Grain:", IDC_EFF_GRAIN_LABEL, kVisible, 0, 104, 6, 44, 8 },
    { "Edit", "", IDC_EFF_GRAIN, kNumber, 0, 150, 4, 30, 12 },
    { "msctls_updown32", "", IDC_EFF_GRAIN_SPIN, kSpin, 0, 180, 4, 10, 12 },
    { "Static", "w&ith delay:", IDC_EFF_DELAY_LABEL, kVisible, 0, 104, 20, 44, 8 },
    { "Edit", "", IDC_EFF_DELAY, kNumber, 0, 150, 18, 30, 12 },
    { "msctls_updown32", "", IDC_EFF_DELAY_SPIN, kSpin, 0, 180, 18, 10, 12 },
    { "Static", "ms", IDC_EFF_DELAY_UNIT, kVisible, 0, 191, 20, 10, 8 },
    { "Static", "&Wand:", IDC_EFF_WAND_LABEL, kVisible, 0, 104, 34, 44, 8 },
    { "Edit", "", IDC_EFF_WAND, kNumber, 0, 150, 32, 30, 12 },
    { "msctls_updown32", "", IDC_EFF_WAND_SPIN, kSpin, 0, 180, 32, 10, 12 },
    { "Static", "Wand color:", IDC_EFF_WAND_COLOR_LABEL, kVisible, 0, 104, 48, 44, 8 },
    { "Button", "", IDC_EFF_WAND_COLOR, kColorButton, 0, 150, 46, 40, 12 },
    { "Static", "&Passes:", IDC_EFF_PASSES_LABEL, kVisible, 0, 104, 62, 44, 8 },
    { "Edit", "", IDC_EFF_PASSES, kNumber, 0, 150, 60, 30, 12 },
    { "msctls_updown32", "", IDC_EFF_PASSES_SPIN, kSpin, 0, 180, 60, 10, 12 },
    { "Static", "Direction", IDC_EFF_DIRECTION_LABEL, kVisible, 0, 104, 76, 44, 8 },
    { "ComboBox", "", IDC_EFF_DIRECTION, kDropList, 0, 150, 74, 48, 60 },
    { "Button", "&Default", IDC_EFF_DEFAULT, kPush, 0, 104, 89, 40, 13 },
    { "Button", "Advanced...", IDC_EFF_ADVANCED, kPush, 0, 148, 89, 48, 13 },

    { "Button", "Gradient", IDC_TRN_GRADIENT_GROUP, kGroup, 0, 104, 104, 192, 70 },
    { "SysTreeView32", "", IDC_TRN_GRADIENT_TREE, kTree, 0, 108, 114, 92, 44 },
    { "Button", "All", IDC_TRN_GRADIENT_CHECK_ALL, kPush, 0, 108, 160, 44, 11 },
    { "Button", "None", IDC_TRN_GRADIENT_CLEAR_ALL, kPush, 0, 156, 160, 44, 11 },
    { "Button", "Random", IDC_TRN_GRADIENT_RANDOM, kFirstRadio, 0, 204, 114, 44, 10 },
    { "Button", "Cycle", IDC_TRN_GRADIENT_CYCLE, kRadio, 0, 250, 114, 42, 10 },
    { "Button", "Random steps", IDC_TRN_RANDOM_STEPS, kCheck, 0, 204, 128, 88, 10 },
    { "Static", "Steps:", IDC_TRN_STEPS_LABEL, kVisible, 0, 204, 144, 24, 8 },
    { "Edit", "", IDC_TRN_STEPS, kNumber, 0, 230, 142, 26, 12 },
    { "msctls_updown32", "", IDC_TRN_STEPS_SPIN, kSpin, 0, 256, 142, 10, 12 },
    { "Static", "to", IDC_TRN_TO_LABEL, kVisible, 0, 204, 160, 24, 8 },
    { "Edit", "", IDC_TRN_STEPS_TO, kNumber, 0, 230, 158, 26, 12 },
    { "msctls_updown32", "", IDC_TRN_STEPS_TO_SPIN, kSpin, 0, 256, 158, 10, 12 },

    { "Static", "Fill style:", kStatic, kVisible, 0, 204, 4, 60, 8 },
    { "SysTreeView32", "", IDC_TRN_FILL_TREE, kTree, 0, 204, 13, 92, 38 },
    { "Button", "All", IDC_TRN_FILL_CHECK_ALL, kPush, 0, 204, 53, 44, 11 },
    { "Button", "None", IDC_TRN_FILL_CLEAR_ALL, kPush, 0, 252, 53, 44, 11 },
    { "Button", "Random", IDC_TRN_FILL_RANDOM, kFirstRadio, 0, 204, 66, 44, 10 },
    { "Button", "Cycle", IDC_TRN_FILL_CYCLE, kRadio, 0, 252, 66, 44, 10 },
    { "Static", "Colors:", IDC_TRN_PAIR_LABEL, kVisible, 0, 204, 80, 26, 8 },
    { "Button", "First|Second", IDC_TRN_PAIR, kColorButton, 0, 232, 78, 64, 12 },
    { "Button", "Random", IDC_TRN_PAIR_RANDOM, kFirstRadio, 0, 204, 92, 44, 10 },
    { "Button", "Cycle", IDC_TRN_PAIR_CYCLE, kRadio, 0, 252, 92, 44, 10 },
};
// The tree, the parameters and the effects' order reuse the ids of the effects page, while the All
// and None buttons have ids of their own; code shared by both pages must know both pairs. There
// are four Random/Cycle pairs, for the effects, the gradients, the fill styles and the colours.
// Each opens with kFirstRadio and continues with kRadio, so a new pair needs the same two styles
// in that order to stay a separate choice. The gradient frame ends at 104 + 70 = 174, which leaves
// no room for another row below it.
const DLGTEMPLATE kTransitions = { kPage, 0, "Transitions", 8, "Sans", 0, 0, kPageW, kPageH,
    kTransitionsItems, Count(kTransitionsItems) };

// ---- Shapes ---------------------------------------------------------------------------------

// Four lists with their marks and orders: the shapes, the area behind them, its fill and the
// border; between them the shadow, the size and the buttons of the dialogs they open.
#define ORDER_PAIR(random, cycle, x, y)                                                            \
    { "Button", "Random", random, kFirstRadio, 0, x, y, 42, 10 },                                  \
    {                                                                                              \
        "Button", "Cycle", cycle, kRadio, 0, x + 44, y, 36, 10                                     \
    }
// ORDER_PAIR stands for two rows, Random and then Cycle 44 units to its right: with 4 and 150 they
// are at x 4 and x 48, both at y 150. The macro leaves off the last comma, so each use is followed
// by one. Its arguments are pasted in without brackets, so give it plain numbers. The fill colours
// are spread over one line across two columns, with the button at x 100, the label at 160 and the
// pair at 200; the label and pair come last in the table and so last in the tab order.
const DLGITEMTEMPLATE kShapesItems[] = {
    { "Static", "Shape:", kStatic, kVisible, 0, 4, 2, 60, 8 },
    { "SysTreeView32", "", IDC_SHP_SHAPES, kTree, 0, 4, 11, 92, 122 },
    { "Button", "All", IDC_SHP_SHAPES_CHECK_ALL, kPush, 0, 4, 136, 44, 11 },
    { "Button", "None", IDC_SHP_SHAPES_CLEAR_ALL, kPush, 0, 52, 136, 44, 11 },
    ORDER_PAIR(IDC_SHP_SHAPES_RANDOM, IDC_SHP_SHAPES_CYCLE, 4, 150),
    { "Button", "&3D Border...", IDC_SHP_BORDER_3D, kPush, 0, 4, 162, 92, 12 },

    { "Static", "Background:", kStatic, kVisible, 0, 100, 2, 60, 8 },
    { "SysTreeView32", "", IDC_SHP_BACKS, kTree, 0, 100, 11, 96, 44 },
    { "Button", "All", IDC_SHP_BACKS_CHECK_ALL, kPush, 0, 100, 57, 46, 11 },
    { "Button", "None", IDC_SHP_BACKS_CLEAR_ALL, kPush, 0, 150, 57, 46, 11 },
    ORDER_PAIR(IDC_SHP_BACKS_RANDOM, IDC_SHP_BACKS_CYCLE, 100, 70),
    { "Button", "Image...", IDC_SHP_IMAGE, kPush, 0, 100, 82, 46, 12 },
    { "Button", "Gradient...", IDC_SHP_GRADIENT, kPush, 0, 150, 82, 46, 12 },
    { "Static", "Fill:", kStatic, kVisible, 0, 100, 97, 60, 8 },
    { "SysTreeView32", "", IDC_SHP_FILLS, kTree, 0, 100, 106, 96, 32 },
    { "Button", "All", IDC_SHP_FILLS_CHECK_ALL, kPush, 0, 100, 140, 46, 11 },
    { "Button", "None", IDC_SHP_FILLS_CLEAR_ALL, kPush, 0, 150, 140, 46, 11 },
    ORDER_PAIR(IDC_SHP_FILLS_RANDOM, IDC_SHP_FILLS_CYCLE, 100, 153),
    { "Button", "First|Second", IDC_SHP_FILL_PAIR, kColorButton, 0, 100, 164, 56, 11 },

    { "Static", "Border:", kStatic, kVisible, 0, 200, 2, 60, 8 },
    { "SysTreeView32", "", IDC_SHP_BORDERS, kTree, 0, 200, 11, 96, 44 },
    ORDER_PAIR(IDC_SHP_BORDERS_RANDOM, IDC_SHP_BORDERS_CYCLE, 200, 58),
    { "Static", "Width:", IDC_SHP_BORDER_WIDTH_LABEL, kVisible, 0, 200, 72, 26, 8 },
    { "Edit", "", IDC_SHP_BORDER_WIDTH, kNumber, 0, 228, 70, 26, 12 },
    { "msctls_updown32", "", IDC_SHP_BORDER_WIDTH_SPIN, kSpin, 0, 254, 70, 10, 12 },
    { "Button", "", IDC_SHP_BORDER_PAIR, kColorButton, 0, 266, 70, 30, 12 },
    ORDER_PAIR(IDC_SHP_BORDER_PAIR_RANDOM, IDC_SHP_BORDER_PAIR_CYCLE, 200, 85),
    { "Static", "Shadow:", kStatic, kVisible, 0, 200, 101, 30, 8 },
    { "Button", "", IDC_SHP_SHADOW_COLOR, kColorButton, 0, 232, 99, 30, 12 },
    { "Static", "X:", kStatic, kVisible, 0, 200, 117, 10, 8 },
    { "Edit", "", IDC_SHP_SHADOW_X, kEdit, 0, 210, 115, 26, 12 },
    { "msctls_updown32", "", IDC_SHP_SHADOW_X_SPIN, kSpin, 0, 236, 115, 10, 12 },
    { "Static", "Y:", kStatic, kVisible, 0, 250, 117, 10, 8 },
    { "Edit", "", IDC_SHP_SHADOW_Y, kEdit, 0, 260, 115, 26, 12 },
    { "msctls_updown32", "", IDC_SHP_SHADOW_Y_SPIN, kSpin, 0, 286, 115, 10, 12 },
    { "Button", "Fit to image", IDC_SHP_FIT, kCheck, 0, 200, 133, 96, 10 },
    { "Static", "Occupy:", kStatic, kVisible, 0, 200, 149, 30, 8 },
    { "Edit", "", IDC_SHP_OCCUPY, kNumber, 0, 232, 147, 26, 12 },
    { "msctls_updown32", "", IDC_SHP_OCCUPY_SPIN, kSpin, 0, 258, 147, 10, 12 },
    { "Static", "%", kStatic, kVisible, 0, 272, 149, 10, 8 },
    { "Static", "Fill colors:", kStatic, kVisible, 0, 160, 165, 38, 8 },
    ORDER_PAIR(IDC_SHP_FILL_PAIR_RANDOM, IDC_SHP_FILL_PAIR_CYCLE, 200, 164),
};
// The page is full: the fill colour button ends at 164 + 11 = 175 of 176. Another line needs room
// made elsewhere or a larger kPageH, which resizes the other pages too. On an item's page the same
// button moves to y 164 again, because 13 + 164 * 163 / 176 gives 13 + 151, and it still ends at
// 175.
const DLGTEMPLATE kShapes
    = { kPage, 0, "Shapes", 8, "Sans", 0, 0, kPageW, kPageH, kShapesItems, Count(kShapesItems) };

// ---- Title ------------------------------------------------------------------------------------

// Three columns: the text styles with the text colours; the letters' background with the
// shadow and the size; where the text comes from, its font, angle and alignment, and the
// preview.
const DLGITEMTEMPLATE kTitleItems[] = {
    { "Static", "Text style:", kStatic, kVisible, 0, 4, 2, 60, 8 },
    { "SysTreeView32", "", IDC_TTL_STYLES, kTree, 0, 4, 11, 92, 98 },
    { "Button", "All", IDC_TTL_STYLES_CHECK_ALL, kPush, 0, 4, 112, 44, 11 },
    { "Button", "None", IDC_TTL_STYLES_CLEAR_ALL, kPush, 0, 52, 112, 44, 11 },
    ORDER_PAIR(IDC_TTL_STYLES_RANDOM, IDC_TTL_STYLES_CYCLE, 4, 126),
    { "Static", "Colors:", kStatic, kVisible, 0, 4, 141, 30, 8 },
    { "Button", "Text|Border", IDC_TTL_PAIR, kColorButton, 0, 36, 139, 60, 12 },
    ORDER_PAIR(IDC_TTL_PAIR_RANDOM, IDC_TTL_PAIR_CYCLE, 4, 155),

    { "Static", "Background:", kStatic, kVisible, 0, 100, 2, 60, 8 },
    { "SysTreeView32", "", IDC_TTL_BACKS, kTree, 0, 100, 11, 96, 34 },
    { "Button", "All", IDC_TTL_BACKS_CHECK_ALL, kPush, 0, 100, 48, 46, 11 },
    { "Button", "None", IDC_TTL_BACKS_CLEAR_ALL, kPush, 0, 150, 48, 46, 11 },
    ORDER_PAIR(IDC_TTL_BACKS_RANDOM, IDC_TTL_BACKS_CYCLE, 100, 62),
    { "Button", "Image...", IDC_TTL_IMAGE, kPush, 0, 100, 74, 46, 12 },
    { "Button", "Gradient...", IDC_TTL_GRADIENT, kPush, 0, 150, 74, 46, 12 },
    { "Static", "Shadow:", IDC_TTL_SHADOW_LABEL, kVisible, 0, 100, 93, 30, 8 },
    { "Button", "", IDC_TTL_SHADOW_COLOR, kColorButton, 0, 132, 91, 30, 12 },
    { "Static", "X:", IDC_TTL_SHADOW_X_LABEL, kVisible, 0, 100, 109, 10, 8 },
    { "Edit", "", IDC_TTL_SHADOW_X, kEdit, 0, 110, 107, 26, 12 },
    { "msctls_updown32", "", IDC_TTL_SHADOW_X_SPIN, kSpin, 0, 136, 107, 10, 12 },
    { "Static", "Y:", IDC_TTL_SHADOW_Y_LABEL, kVisible, 0, 150, 109, 10, 8 },
    { "Edit", "", IDC_TTL_SHADOW_Y, kEdit, 0, 160, 107, 26, 12 },
    { "msctls_updown32", "", IDC_TTL_SHADOW_Y_SPIN, kSpin, 0, 186, 107, 10, 12 },
    { "Button", "Fit to image", IDC_TTL_FIT, kCheck, 0, 100, 125, 96, 10 },
    { "Static", "Occupy:", kStatic, kVisible, 0, 100, 141, 30, 8 },
    { "Edit", "", IDC_TTL_OCCUPY, kNumber, 0, 132, 139, 26, 12 },
    { "msctls_updown32", "", IDC_TTL_OCCUPY_SPIN, kSpin, 0, 158, 139, 10, 12 },
    { "Static", "%", kStatic, kVisible, 0, 172, 141, 10, 8 },

    { "Button", "Predefined", IDC_TTL_PREDEFINED, kFirstRadio, 0, 200, 2, 96, 10 },
    { "Edit", "", IDC_TTL_TEXT, kEdit, 0, 200, 13, 96, 12 },
    { "Button", "From field:", IDC_TTL_FROM_FIELD, kRadio, 0, 200, 28, 96, 10 },
    { "ComboBox", "", IDC_TTL_FIELD, kDropList | WS_VSCROLL, 0, 200, 39, 96, 80 },
    { "Button", "&Font...", IDC_TTL_FONT, kPush, 0, 200, 55, 40, 12 },
    { "Static", "", IDC_TTL_FONT_NAME, kVisible | SS_NOPREFIX, 0, 244, 55, 52, 8 },
    { "Static", "", IDC_TTL_FONT_SIZE, kVisible, 0, 244, 63, 52, 8 },
    { "Static", "Angle:", kStatic, kVisible, 0, 200, 76, 30, 8 },
    { "Edit", "", IDC_TTL_ANGLE, kEdit, 0, 232, 74, 30, 12 },
    { "msctls_updown32", "", IDC_TTL_ANGLE_SPIN, kSpin, 0, 262, 74, 10, 12 },
    { "Button", "Word wrap", IDC_TTL_WRAP, kCheck, 0, 200, 90, 96, 10 },
    { "Static", "Horizontal:", kStatic, kVisible, 0, 200, 105, 40, 8 },
    { "ComboBox", "", IDC_TTL_HALIGN, kDropList, 0, 242, 103, 54, 60 },
    { "Static", "Vertical:", kStatic, kVisible, 0, 200, 121, 40, 8 },
    { "ComboBox", "", IDC_TTL_VALIGN, kDropList, 0, 242, 119, 54, 60 },
    { "Button", "", IDC_TTL_PREVIEW, kVisible | BS_OWNERDRAW, 0, 200, 136, 96, 36 },
};
#undef ORDER_PAIR
// The font's name is shown with SS_NOPREFIX, because a static control would otherwise take an
// ampersand in the name as the mark of an underlined letter and drop it. The Predefined and From
// field buttons are a choice of source and not an order, so they stay on an item's page while the
// Random/Cycle pairs go. ORDER_PAIR ends before this line; a later table cannot use it.
const DLGTEMPLATE kTitle
    = { kPage, 0, "Title", 8, "Sans", 0, 0, kPageW, kPageH, kTitleItems, Count(kTitleItems) };

// ---- Background image -----------------------------------------------------------------------

const DLGITEMTEMPLATE kBackgroundItems[] = {
    { "Button", "&Image file", IDC_BKI_FILE, kFirstRadio, 0, 7, 7, 70, 10 },
    { "Button", "From &folder", IDC_BKI_FOLDER, kRadio, 0, 80, 7, 70, 10 },
    { "Button", "From &album", IDC_BKI_ALBUM, kRadio, 0, 153, 7, 70, 10 },
    { "ComboBox", "", IDC_BKI_PATH, kDropDown, 0, 7, 22, 200, 80 },
    { "Button", "...", IDC_BKI_BROWSE, kPush, 0, 210, 21, 18, 14 },
    { "ComboBox", "", IDC_BKI_ALBUMS, kDropList | CBS_SORT, 0, 7, 22, 221, 80 },
    { "Button", "Show", IDC_BKI_SHOW_GROUP, kGroup, 0, 7, 40, 221, 36 },
    { "Button", "&Tiled", IDC_BKI_TILED, kCheck, 0, 14, 52, 60, 10 },
    { "Static", "Fill free space by color:", IDC_BKI_FREE_LABEL, kVisible, 0, 80, 53, 90, 8 },
    { "Button", "", IDC_BKI_FREE_COLOR, kColorButton, 0, 172, 51, 48, 12 },
    { "Button", "OK", IDOK, kDefPush, 0, 124, 82, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 178, 82, 50, 14 },
};
// The path box with its browse button and the album list take the same strip, from x 7 to x 228 at
// y 22, so one has to be hidden while the other is in use. The album list is sorted by CBS_SORT:
// an entry's position in it need not be the order in which the albums were added, so code should
// not use the position as an album's number. DS_CENTER in the style places the window, which makes
// the two zeros before the size of no account.
const DLGTEMPLATE kBackground = { kModalCentred, 0, "Background image", 8, "Sans", 0, 0, 235, 103,
    kBackgroundItems, Count(kBackgroundItems) };

// ---- 3D border ----------------------------------------------------------------------------

#define BORDER_PART(y, title, style, highlightLabel, highlight, shadowLabel, shadow, width, spin)  \
    { "Button", title, kStatic, kGroup, 0, 7, y, 196, 62 },                                        \
        { "Static", "Style:", kStatic, kVisible, 0, 14, y + 14, 40, 8 },                           \
        { "ComboBox", "", style, kDropList, 0, 58, y + 12, 60, 60 },                               \
        { "Static", "Width:", kStatic, kVisible, 0, 126, y + 14, 24, 8 },                          \
        { "Edit", "", width, kEdit, 0, 150, y + 12, 34, 12 },                                      \
        { "msctls_updown32", "", spin, kVisible | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 184, y + 12,  \
            10, 12 },                                                                              \
        { "Static", "Highlight:", highlightLabel, kVisible, 0, 14, y + 32, 40, 8 },                \
        { "Button", "", highlight, kColorButton, 0, 58, y + 30, 44, 13 },                          \
        { "Static", "Shadow:", shadowLabel, kVisible, 0, 108, y + 32, 36, 8 },                     \
    {                                                                                              \
        "Button", "", shadow, kColorButton, 0, 146, y + 30, 44, 13                                 \
    }

// BORDER_PART stands for the ten controls of one frame, placed relative to its y: with 75 the
// style box is at 87 and the colour buttons at 105. These arrows do not use kSpin and lack
// UDS_AUTOBUDDY and UDS_SETBUDDYINT, so they neither find the width box nor write to it by
// themselves; the dialog's code has to carry the value across. The two frames end at 69 and 137,
// which leaves a gap of 6 between them.
const DLGITEMTEMPLATE kBorderItems[] = {
    BORDER_PART(7, "Inner", IDC_B3D_INNER_STYLE, IDC_B3D_INNER_LABEL1, IDC_B3D_INNER_HIGHLIGHT,
        IDC_B3D_INNER_LABEL2, IDC_B3D_INNER_SHADOW, IDC_B3D_INNER_WIDTH, IDC_B3D_INNER_SPIN),
    BORDER_PART(75, "Outer", IDC_B3D_OUTER_STYLE, IDC_B3D_OUTER_LABEL1, IDC_B3D_OUTER_HIGHLIGHT,
        IDC_B3D_OUTER_LABEL2, IDC_B3D_OUTER_SHADOW, IDC_B3D_OUTER_WIDTH, IDC_B3D_OUTER_SPIN),
    { "Button", "OK", IDOK, kDefPush, 0, 210, 7, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 210, 25, 50, 14 },
};
#undef BORDER_PART
// The count covers what the macro expands to: two frames of ten controls and the two buttons, 22
// in all. The lower frame ends at 137, and a margin of 7 gives the height of 144.
const DLGTEMPLATE kBorder = { kModalCentred, 0, "3D Border Properties", 8, "Sans", 0, 0, 267, 144,
    kBorderItems, Count(kBorderItems) };

// ---- Gradient fill ------------------------------------------------------------------------

// One gradient: kind, colour pair, steps, preview.
const DLGITEMTEMPLATE kGradientItems[] = {
    { "SysTreeView32", "", IDC_GRAD_TREE, kTree, 0, 7, 7, 140, 140 },
    { "Static", "Colors:", kStatic, kVisible, 0, 154, 9, 40, 8 },
    { "Button", "", IDC_GRAD_PAIR, kColorButton, 0, 196, 7, 70, 13 },
    { "Static", "Steps:", IDC_GRAD_STEPS_LABEL, kVisible, 0, 154, 27, 40, 8 },
    { "Edit", "", IDC_GRAD_STEPS, kNumber, 0, 196, 25, 34, 12 },
    { "msctls_updown32", "", IDC_GRAD_STEPS_SPIN, kSpin, 0, 230, 25, 10, 12 },
    { "Button", "", IDC_GRAD_PREVIEW, kVisible | BS_OWNERDRAW, 0, 154, 45, 112, 70 },
    { "Button", "OK", IDOK, kDefPush, 0, 154, 133, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 216, 133, 50, 14 },
};
// The tree, colour, steps and preview controls have the same ids here as in the show's version
// below, so code for the common part can serve both. The check buttons, the orders, the random
// steps and the upper limit exist only there and must not be expected in this dialog.
const DLGTEMPLATE kGradient = { kModalCentred, 0, "Gradient fill preferences", 8, "Sans", 0, 0, 273,
    154, kGradientItems, Count(kGradientItems) };

// A show's gradients: check marks on the kinds and the pairs, random steps, both orders.
const DLGITEMTEMPLATE kGradientShowItems[] = {
    { "SysTreeView32", "", IDC_GRAD_TREE, kTree, 0, 7, 7, 140, 140 },
    { "Button", "Check all", IDC_GRAD_CHECK_ALL, kPush, 0, 7, 151, 68, 13 },
    { "Button", "Clear all", IDC_GRAD_CLEAR_ALL, kPush, 0, 79, 151, 68, 13 },
    { "Button", "Random", IDC_GRAD_RANDOM, kFirstRadio, 0, 154, 7, 50, 10 },
    { "Button", "Cycle", IDC_GRAD_CYCLE, kRadio, 0, 206, 7, 50, 10 },
    { "Static", "Colors:", kStatic, kVisible, 0, 154, 25, 40, 8 },
    { "Button", "", IDC_GRAD_PAIR, kColorButton, 0, 196, 23, 70, 13 },
    { "Button", "Random", IDC_GRAD_PAIR_RANDOM, kFirstRadio, 0, 154, 41, 50, 10 },
    { "Button", "Cycle", IDC_GRAD_PAIR_CYCLE, kRadio, 0, 206, 41, 50, 10 },
    { "Button", "Random steps", IDC_GRAD_RANDOM_STEPS, kCheck, 0, 154, 57, 100, 10 },
    { "Static", "Steps:", IDC_GRAD_STEPS_LABEL, kVisible, 0, 154, 73, 26, 8 },
    { "Edit", "", IDC_GRAD_STEPS, kNumber, 0, 180, 71, 30, 12 },
    { "msctls_updown32", "", IDC_GRAD_STEPS_SPIN, kSpin, 0, 210, 71, 10, 12 },
    { "Static", "To:", IDC_GRAD_TO_LABEL, kVisible, 0, 224, 73, 12, 8 },
    { "Edit", "", IDC_GRAD_STEPS_TO, kNumber, 0, 236, 71, 30, 12 },
    { "msctls_updown32", "", IDC_GRAD_STEPS_TO_SPIN, kSpin, 0, 266, 71, 10, 12 },
    { "Button", "", IDC_GRAD_PREVIEW, kVisible | BS_OWNERDRAW, 0, 154, 89, 112, 56 },
    { "Button", "OK", IDOK, kDefPush, 0, 154, 151, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 216, 151, 50, 14 },
};
// Wider than the single gradient's dialog by 10, because the second number box and its arrows
// reach 266 + 10 = 276, and taller by 18 for the row of check buttons under the tree.
const DLGTEMPLATE kGradientShow = { kModalCentred, 0, "Gradient fill preferences", 8, "Sans", 0, 0,
    283, 172, kGradientShowItems, Count(kGradientShowItems) };

// One line of the look-up table for templates that are complete as written; item pages have no
// line here because they are built at run time.
struct Row {
    UINT id;
    // Points at one of the constants above and owns nothing.
    const DLGTEMPLATE* dialog;
};
// The search takes the first row with the id, so an id must not be entered twice. An id that is
// missing here is not an error yet: it is tried as an item page next.
const Row kDialogs[] = {
    { IDD_SLIDESHOW_EFFECTS, &kEffects },
    { IDD_SLIDESHOW_TRANSITIONS, &kTransitions },
    { IDD_SLIDESHOW_SHAPES, &kShapes },
    { IDD_SLIDESHOW_TITLE, &kTitle },
    { IDD_SHOW_TRANSITIONS, &kShowTransitions },
    { IDD_BACKGROUND_IMAGE, &kBackground },
    { IDD_BORDER_3D, &kBorder },
    { IDD_GRADIENT_FILL_SHOW, &kGradientShow },
    { IDD_GRADIENT_FILL, &kGradient },
};

// ---- An item's pages -------------------------------------------------------------------------

// An item's page is the show's page without what only a show has (the buttons that set every
// check mark, the Random/Cycle orders and the notes about check marks), under a row with the
// item's two boxes; the rest is pressed into the height left below that row.
class ItemPage {
public:
    // Builds the whole page at once: first the two boxes, then the controls that are kept, in the
    // show's order, so the tab order stays the same behind the boxes. The ids are kept too, which
    // lets code address a control alike on both pages. An id in dropped that the show's table does
    // not contain has no effect, so a misplaced one goes unnoticed.
    ItemPage(const DLGTEMPLATE& show, const char* useOwn, const char* disable,
        std::initializer_list<WORD> dropped)
    {
        // The boxes are 10 high and start at 1, so they end at 11 and leave 2 units before the
        // first possible control.
        constexpr short kRow = 13; // the boxes' row
        // Goes in ahead of the show's controls and so comes first in the tab order. It ends at 4 +
        // 146 = 150, just short of the second box at 152, so a longer caption has no space to grow
        // into.
        m_items.push_back({ "Button", useOwn, IDC_ITEM_USE_OWN, kCheck, 0, 4, 1, 146, 10 });
        m_items.push_back({ "Button", disable, IDC_ITEM_DISABLE, kCheck, 0, 152, 1, 144, 10 });
        // The height the show's controls are pressed into: 176 - 13 = 163.
        const int left = show.cy - kRow;
        for (WORD i = 0; i < show.cdit; ++i) {
            // A copy, because the show's own table is constant and still serves the show's page.
            // The strings behind the pointers are shared, not copied.
            DLGITEMTEMPLATE item = show.items[i];
            // The id decides for controls that have one. The notes share kStatic with ordinary
            // labels, so putting kStatic into dropped would remove all of those labels; they are
            // told apart by their text instead.
            if (std::find(dropped.begin(), dropped.end(), item.id) != dropped.end()
                || (item.id == kStatic && ShowOnlyNote(item.text)))
                continue;
            // Multiplies before dividing, since item.y / show.cy in whole numbers would be 0 for a
            // control on the page. A y of 0 becomes 13 and a y of 150 becomes 13 + 24450 / 176 =
            // 151, so nothing reaches into the boxes' row. Lines that were 14 units apart end up
            // about 13 apart, which is still enough for edit boxes 12 high.
            item.y = static_cast<short>(kRow + item.y * left / show.cy);
            // Lists and frames shrink with the page; a line of text keeps its height.
            if (item.cy > 14 && std::strcmp(item.windowClass, "ComboBox") != 0)
                item.cy = static_cast<short>(item.cy * left / show.cy);
            m_items.push_back(item);
        }
        // Takes the style, title, font and size from the show; the two lines below then replace
        // its controls. Setting them before this copy would lose them.
        m_template = show;
        // Must come after the last push_back, because a growing vector moves its elements and
        // would leave this pointer at the old place.
        m_template.items = m_items.data();
        // The count differs from the show's: the effects page has 27 controls, loses four by id
        // and two notes by text, and gains the two boxes, which makes 23.
        m_template.cdit = static_cast<WORD>(m_items.size());
    }
    // Points into this object, so the template is good only as long as the page lives; the address
    // stays the same from call to call.
    const DLGTEMPLATE* Template() const { return &m_template; }

private:
    // Recognises the two notes by their wording, since they have no id of their own. The
    // comparison depends on the captions in the effects table: if they are reworded there, they
    // have to be changed here too, or they will appear on an item's page.
    static bool ShowOnlyNote(const char* text)
    {
        // The label must match in full, while for the note the first five characters with the
        // space are enough, as in "Only effects with checkmarks".
        return std::strcmp(text, "Iteration order:") == 0 || std::strncmp(text, "Only ", 5) == 0;
    }

    // Owns the controls m_template points at, so it must not be changed once the constructor is
    // done. A copied page would still point at the controls of the page it came from, which is why
    // the pages are built in place and handed out by address.
    std::vector<DLGITEMTEMPLATE> m_items;
    // Empty until the end of the constructor, when the list of controls is complete.
    DLGTEMPLATE m_template {};
};

// Builds all four pages on the first call, whichever id it brings, even one that fits none of
// them. The language runs the set-up of a local static once and makes other threads wait for it,
// so no lock is needed here.
const DLGTEMPLATE* FindItemPage(UINT id)
{
    // Made once, on the first ask; kept for the life of the library.
    static const struct {
        // The iteration label and the note below it do not appear in this list because they have
        // no id; ShowOnlyNote removes them. The whole-frame box is not listed and so stays
        // available for a single item.
        ItemPage effects { kEffects, "&Use preferred settings for effect",
            "Disable effect for this item",
            { IDC_EFF_CHECK_ALL, IDC_EFF_CLEAR_ALL, IDC_EFF_RANDOM, IDC_EFF_CYCLE } };
        // The effects' order goes by the ids shared with the effects page, the other orders and
        // the All and None buttons by this page's own. The random steps box and both step numbers
        // are not listed and stay. A new order or check-all button in kTransitionsItems has to be
        // added here as well, or it will turn up on the item's page.
        ItemPage transitions { kTransitions, "&Use preferred settings for transition",
            "Disable transition for this item",
            { IDC_TRN_CHECK_ALL, IDC_TRN_CLEAR_ALL, IDC_EFF_RANDOM, IDC_EFF_CYCLE,
                IDC_TRN_GRADIENT_CHECK_ALL, IDC_TRN_GRADIENT_CLEAR_ALL, IDC_TRN_GRADIENT_RANDOM,
                IDC_TRN_GRADIENT_CYCLE, IDC_TRN_FILL_CHECK_ALL, IDC_TRN_FILL_CLEAR_ALL,
                IDC_TRN_FILL_RANDOM, IDC_TRN_FILL_CYCLE, IDC_TRN_PAIR_RANDOM,
                IDC_TRN_PAIR_CYCLE } };
        // The borders need only their order removed, because that tree has no All and None buttons
        // in the show's table. The buttons that open the border, image and gradient dialogs stay.
        ItemPage shapes { kShapes, "&Use preferred settings for shape",
            "Disable shape for this item",
            { IDC_SHP_SHAPES_CHECK_ALL, IDC_SHP_SHAPES_CLEAR_ALL, IDC_SHP_SHAPES_RANDOM,
                IDC_SHP_SHAPES_CYCLE, IDC_SHP_BACKS_CHECK_ALL, IDC_SHP_BACKS_CLEAR_ALL,
                IDC_SHP_BACKS_RANDOM, IDC_SHP_BACKS_CYCLE, IDC_SHP_FILLS_CHECK_ALL,
                IDC_SHP_FILLS_CLEAR_ALL, IDC_SHP_FILLS_RANDOM, IDC_SHP_FILLS_CYCLE,
                IDC_SHP_FILL_PAIR_RANDOM, IDC_SHP_FILL_PAIR_CYCLE, IDC_SHP_BORDERS_RANDOM,
                IDC_SHP_BORDERS_CYCLE, IDC_SHP_BORDER_PAIR_RANDOM, IDC_SHP_BORDER_PAIR_CYCLE } };
        // The text colours lose their order but keep the colour button, so an item can still set
        // its own pair.
        ItemPage title { kTitle, "&Use preferred settings for title", "Disable title for this item",
            { IDC_TTL_STYLES_CHECK_ALL, IDC_TTL_STYLES_CLEAR_ALL, IDC_TTL_STYLES_RANDOM,
                IDC_TTL_STYLES_CYCLE, IDC_TTL_BACKS_CHECK_ALL, IDC_TTL_BACKS_CLEAR_ALL,
                IDC_TTL_BACKS_RANDOM, IDC_TTL_BACKS_CYCLE, IDC_TTL_PAIR_RANDOM,
                IDC_TTL_PAIR_CYCLE } };
    } pages;
    // The ids of the item pages are known only here; a further item page needs both a member above
    // and a case in this switch.
    switch (id) {
    case IDD_ITEM_EFFECTS:
        return pages.effects.Template();
    case IDD_ITEM_TRANSITIONS:
        return pages.transitions.Template();
    case IDD_ITEM_SHAPES:
        return pages.shapes.Template();
    case IDD_ITEM_TITLE:
        return pages.title.Template();
    default:
        // The end of the whole search: the id is neither in the fixed table nor an item page, and
        // the caller receives this null.
        return nullptr;
    }
}

} // namespace

// Callers ask for a show's page and an item's page in the same way and need not know which of them
// are built at run time. Whatever is returned stays valid for later use and belongs to this code,
// so it must be neither freed nor changed.
const DLGTEMPLATE* FindSlideshowPageDialog(UINT id)
{
    // Fixed templates are tried first, so asking for one of them never causes the item pages to be
    // built.
    for (const Row& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    // Ids that the table lacks end up here, unknown ones included; for those the result is null.
    return FindItemPage(id);
}
