// core/frame/frame_favorites.cpp
//
// The frames' favourites commands besides the listed entries: "&Add..." from the active
// document's chosen albums, folders and files, "&Organize..." and "More...". The dialogs and the
// favourites file belong to the layer above, which installs them as frame hooks; a frame
// without them greys the three commands.
#include "core/frame/base_frame.h"

#include "core/corva_doc.h"
#include "core/frame/frame_hooks.h"
#include "core/string_resources.h"

namespace {

constexpr UINT kCannotRunFavorite = 59728; // "Unable to run the Favorite!"

} // namespace

void CBaseFrame::OnAddFavorites()
{
    const FrameCommandHooks hooks = GetFrameCommandHooks();
    auto* doc = dynamic_cast<CCorvaDoc*>(GetActiveDocument());
    if (hooks.addFavorites && doc)
        hooks.addFavorites(m_hWnd, doc);
}

void CBaseFrame::OnOrganizeFavorites()
{
    if (const auto organize = GetFrameCommandHooks().organizeFavorites)
        organize(m_hWnd);
}

void CBaseFrame::OnMoreFavorites()
{
    const auto choose = GetFrameCommandHooks().chooseFavorite;
    if (!choose)
        return;
    DWORD kind = 0;
    CString path;
    const HRESULT hr = choose(m_hWnd, &kind, &path);
    if (FAILED(hr)) {
        AppMessageBox(m_hWnd, LoadResString(kCannotRunFavorite), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (hr != S_OK)
        return;
    if (auto* doc = dynamic_cast<CCorvaDoc*>(GetActiveDocument()))
        doc->OpenWindowForKind(static_cast<int>(kind), path);
}

void CBaseFrame::OnUpdateFavoritesCommand(CCmdUI* pCmdUI)
{
    const FrameCommandHooks hooks = GetFrameCommandHooks();
    switch (pCmdUI->m_nID) {
    case ID_FAVORITES_ADD:
        pCmdUI->Enable(hooks.addFavorites != nullptr);
        break;
    case ID_FAVORITES_ORGANIZE:
        pCmdUI->Enable(hooks.organizeFavorites != nullptr);
        break;
    default:
        pCmdUI->Enable(hooks.chooseFavorite != nullptr);
        break;
    }
}
