// platform/win32/comctl/internal/tree_view_impl.h
//
// The tree view's items and state, and the split of its work: tree_view.cpp keeps the items,
// the selection and the expansion and answers the messages; tree_view_paint.cpp keeps the
// rows shown, their geometry and their painting; tree_view_input.cpp turns clicks, keys and
// typed names into selections, expansions, drags and label edits. Private to the layer.
#pragma once

#include "platform/win32/comctl/tree_view.h"

#include "platform/win32/comctl/internal/control.h"
#include "platform/win32/comctl/internal/label_edit.h"
#include "platform/win32/user/user.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace glimmora::comctl {

struct TreeNode {
    TreeNode* parent = nullptr;
    std::vector<TreeNode*> children; // owned by the tree, freed in DeleteNode
    std::string text;
    bool textCallback = false;
    int image = 0;
    int selectedImage = 0;
    int cChildren = 0; // 0, 1 or I_CHILDRENCALLBACK: the button shows before children exist
    LPARAM lParam = 0;
    UINT state = 0; // TVIS_*; TVIS_SELECTED follows the caret
    int depth = 0; // 0 for a top-level item
};
// The window property that leads a label's edit box back to its tree.
inline constexpr const char* kTreeEditProp = "glimmora.treeview.edit";

// The height of every row: fixed when set, else from the font and the images.
int RowHeightFor(HFONT font, HIMAGELIST images, int fixed);

class TreeView final : public Control {
public:
    using Control::Control;
    ~TreeView() override { FreeAll(&m_root); }

    void OnFontChanged(WPARAM, LPARAM) override { Relayout(); }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool Live(HTREEITEM h) const { return h && m_live.count(h); }
    // A handle of a message: TVI_ROOT and null name the hidden root where a parent is meant.
    TreeNode* ParentOf(HTREEITEM h)
    {
        return (!h || h == TVI_ROOT) ? &m_root : (Live(h) ? h : nullptr);
    }

    static void FreeAll(TreeNode* node)
    {
        for (TreeNode* c : node->children) {
            FreeAll(c);
            delete c;
        }
        node->children.clear();
    }

    // --- Items -------------------------------------------------------------------------------
    HTREEITEM Insert(const TVINSERTSTRUCT* ins);
    void ApplyItem(TreeNode& n, const TVITEM& item);
    BOOL SetItem(const TVITEM* item);
    BOOL GetItem(TVITEM* item);
    BOOL Delete(HTREEITEM h);
    void DeleteNode(TreeNode* n, bool notify);
    HTREEITEM NextItem(UINT code, HTREEITEM h);
    BOOL SortChildren(TreeNode* parent, bool recurse, PFNTVCOMPARE compare, LPARAM lParamSort);
    bool HasChildren(TreeNode* n);
    std::string TextOf(TreeNode* n);

    // --- Selection and expansion -------------------------------------------------------------
    TVITEM Describe(TreeNode* n) const;
    bool Select(TreeNode* n, UINT action);
    bool Expand(TreeNode* n, UINT code, bool byUser);
    void EnsureVisible(TreeNode* n);

    // --- Rows, geometry, painting --------------------------------------------------------------
    void Rebuild();
    int RowOf(TreeNode* n) const;
    int RowsPerPage() const;
    void SetTop(int top);
    // A scroll code (SB_*) of the vertical bar; thumbPos for the thumb's codes.
    void OnScroll(int code, int thumbPos);
    void Relayout();
    RECT RowRect(int row) const;
    void Parts(TreeNode* n, int row, RECT* button, RECT* state, RECT* icon, RECT* label);
    TreeNode* HitTest(POINT pt, UINT* flags);
    void OnPaint() override;
    void PaintRow(HDC dc, int row);

    // --- Input and editing ---------------------------------------------------------------------
    void OnButtonDown(UINT msg, POINT pt);
    void OnKey(UINT vk);
    void OnChar(UINT ch);
    HWND BeginEdit(TreeNode* n);
    void EndEdit(bool commit);
    void CancelPendingEdit();
    static LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    TreeNode m_root; // hidden; its children are the top-level items
    std::unordered_set<TreeNode*> m_live; // every item, for checking handles
    std::vector<TreeNode*> m_rows; // the items shown, top to bottom
    bool m_rowsDirty = true;
    TreeNode* m_caret = nullptr; // the selected item
    TreeNode* m_dropHilite = nullptr;
    int m_top = 0; // the first row shown
    int m_indent = 19;
    int m_itemHeight = 0; // 0: from the font and images
    HIMAGELIST m_images = nullptr; // not owned
    HIMAGELIST m_stateImages = nullptr;
    COLORREF m_bk = CLR_DEFAULT;
    COLORREF m_text = CLR_DEFAULT;
    ScrollBar m_vbar;
    bool m_thumb = false; // the scroll bar's thumb is held
    int m_thumbFrom = 0;
    POINT m_thumbAt {};
    TreeNode* m_clicked = nullptr; // the item the left button went down on
    POINT m_downAt {}; // where it went down: a drag starts from there
    bool m_dragged = false; // the press became a drag (TVN_BEGINDRAG): no click follows
    bool m_editOnUp = false; // the click was on the selected item's label, the tree focused
    TreeNode* m_editPending = nullptr; // edited when kLabelEditTimer fires
    PressFocus m_pressFocus; // whether the tree had the focus before a press
    glimmora::user::TypeAhead m_typeAhead; // the name typed to go to an item
    HWND m_edit = nullptr;
    TreeNode* m_editNode = nullptr;
    WNDPROC m_editProc = nullptr;
    char m_dispText[260] {};
};

} // namespace glimmora::comctl
