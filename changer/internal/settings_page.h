// changer/internal/settings_page.h
//
// The changer's settings page (dialog 204): one row per bound event, the image producer's
// action chosen for it, and for actions that work on a picture the picture itself. The page
// edits copies of the engine's bindings (its entries); the engine takes them over only when
// its host commits (UpdateFromPage(2)). Picture requests go to the host's site window with
// the two registered site messages.
#pragma once

#include "changer/internal/engine.h"
#include "platform/afx/property_sheet.h"

#include <vector>

namespace corvace {

// One row of the page: a copy of a binding (its state stream shared) with its producers.
struct PageEntry {
    ChangerBinding binding;
    ComPtr<IKdxChangerEventProducer> eventProducer;
    ComPtr<IKdxChangerImageProducer> imageProducer; // none: no action chosen
};

// One item of the action list: an image producer's class and one of its actions.
struct PageAction {
    CLSID imageProducer {};
    ULONG actionIndex = 0;
    ULONG flags = 0;
};

// The two site messages the page sends its host (registered by name).
UINT SiteSetImageMessage();
UINT SiteFindImageMessage();

class CChangerPage final : public CPropertyPage {
public:
    explicit CChangerPage(KdxChanger& engine);

    // Made as a child of parent, shown by its host. FALSE when the window can't be made.
    BOOL CreateChild(HWND parent);

    // Under the engine's lock: the entries made from the bindings, and the rows shown again.
    void Rebuild(const std::vector<ChangerBinding>& bindings,
        const std::vector<ComPtr<IKdxChangerEventProducer>>& producers);
    // Copies of the entries' bindings in row order: what a commit gives the engine.
    std::vector<ChangerBinding> Bindings() const;
    void Clear();

    const std::vector<PageEntry>& Entries() const { return m_entries; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    int SelectedRow() const;
    void AddRow(int index);
    void FillRows();
    void FillActions();
    void RenewSelection();
    void RenewImagePart();
    void OnActionChosen();
    void OnAdd();
    void OnConfigure();
    void OnDelete();
    void OnSetImage();
    void OnFindImage();
    // The selected entry when it has an image producer and the engine a site window (then in
    // *site); else null.
    PageEntry* SelectedImageEntry(HWND* site);
    void SaveEntryState(PageEntry& entry);

    KdxChanger& m_engine;
    ComPtr<IKdxChanger> m_hold; // the engine lives while its page does
    std::vector<PageEntry> m_entries;
    std::vector<PageAction> m_actions; // item i of the action list; 0 is "None"
    BOOL m_filling = FALSE; // selections made by the page itself are no user's choice
};

} // namespace corvace
