// slideshow/setup/effect_tree_dialog.h
//
// CEffectTreeDlg: the "Effects" tab of the slideshow setup. A tree of the image effects the
// show can use (the kit's effects in fourteen groups, and the plug-in transforms under their
// own root) with a check mark on each: the show deals its effects from the checked ones, at
// random or in turn. The selected effect's parameters (grain, delay, wand, passes,
// direction) stand beside the tree and go into the effect table ("effects.dat") when the
// selection moves on or the dialog is confirmed. Every leaf owns an effect set holding that
// one effect with its parameters; the page copies the selected leaf into the edited set.
#pragma once

#include "core/dialogs/color_button.h"
#include "platform/afx/controls.h"
#include "slideshow/model/effect_set.h"
#include "slideshow/setup/slideshow_setup_dialog.h"

#include <memory>
#include <vector>

class CEffectTreeDlg : public CSlideShowSetupPage {
public:
    // wholeFrame: the setup dialog's working "Apply to whole frame" switch. table: the
    // effect table; "effects.dat" is appended to it here. directXOnly: the slideshow
    // creator's page, which lists the plug-in transforms only (the ones kdplayer plays).
    CEffectTreeDlg(CEffectSet* set, BOOL* wholeFrame, EffectTable* table, BOOL directXOnly = FALSE,
        DWORD help = 7900);
    ~CEffectTreeDlg() override;

    BOOL OnInitDialog() override;

    // The leaf of a kit effect's code, null when the tree has none.
    HTREEITEM FindEffectItem(const EffectKey& key) const;

    // The page values (what the controls show).
    UINT m_grain = 0;
    UINT m_delay = 0;
    UINT m_wand = 0;
    UINT m_passes = 0;
    int m_order = -1; // 0 random, 1 cycle
    int m_wholeFrame = 0;
    int m_direction = -1;

protected:
    // A page of another template over an effect set of the given effect-file kind (the
    // transitions page); checkAll and clearAll are its buttons for the effect tree.
    CEffectTreeDlg(UINT templateId, UINT tabTextId, DWORD tableKind, CEffectSet* set,
        BOOL* wholeFrame, EffectTable* table, WORD checkAll, WORD clearAll, DWORD help);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ApplyPageRules() override;
    void OnTreeSelChanging(NMHDR* header, LRESULT* result);
    void OnTreeSelChanged(NMHDR* header, LRESULT* result);
    void OnTreeClick(NMHDR* header, LRESULT* result);
    void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
    void OnTreeKeyDown(NMHDR* header, LRESULT* result);
    LRESULT OnReloadProfile(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    CTreeCtrl m_tree;

private:
    void BuildTree();
    // The plug-in transforms under root; the leaf of the working key, when among them.
    HTREEITEM AddTransforms(HTREEITEM root);
    // The installed transitions in a node of their catalogue under root (none without any),
    // ordered from firstOrder on.
    HTREEITEM AddInstalledTransforms(HTREEITEM root, DWORD firstOrder);
    // A transform leaf under parent; itself when it is the working key's, else null.
    // transition: the installed transition object the leaf keeps, null for the player's.
    HTREEITEM AddTransformLeaf(HTREEITEM parent, const TransitionSetting& record, DWORD order,
        const CString& name, DWORD capability, IUnknown* transition);
    // The selected installed transition's parameters dialog, its settings loaded from and
    // saved into the leaf's stream; FALSE when the leaf has none or it cannot be shown.
    BOOL ShowAdvancedProperties();
    void ClearTree();
    CEffectSet* LeafSet(HTREEITEM item) const;
    void ShowSelectedEffect();
    void EnableEffectControls(BOOL enable);
    // Reads the parameter edits with their checks; FALSE (nothing read) when one fails.
    BOOL ReadEffectEdits();
    void StoreEffectValues(HTREEITEM item);
    void SetDefaults();

    CEffectSet* m_set;
    BOOL* m_wholeFrameSwitch; // null: the page has no whole-frame box
    EffectTable* m_table;
    BOOL m_directXOnly;
    DWORD m_tableKind = kEffectKindKit;
    WORD m_checkAllId;
    WORD m_clearAllId;
    EffectKey m_workingKey;
    CImageList m_stateImages;
    CColorCtrl m_wandColor;
    CSpinButtonCtrl m_passesSpin;
    CSpinButtonCtrl m_wandSpin;
    CSpinButtonCtrl m_delaySpin;
    CSpinButtonCtrl m_grainSpin;
    std::vector<std::unique_ptr<CEffectSet>> m_leaves; // the sets the leaves' item data point at
    BOOL m_filling = FALSE; // the tree is being built: selection notices are not the user's
};
