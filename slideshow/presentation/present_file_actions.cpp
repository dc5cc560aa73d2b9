// slideshow/presentation/present_file_actions.cpp
//
// What the full-screen view does to the current item's file (present_file_actions.h): turns
// it in place, marks it, deletes it, and copies, moves or links it through the context
// menu's popups and the pad's buttons.
#include "slideshow/presentation/present_file_actions.h"

#include "slideshow/presentation/present_frame.h"

#include "album/document_helpers.h"
#include "album/item_records.h"
#include "core/recent_lists.h"
#include "imagefile/file_information.h"
#include "imagefile/shell/jpeg_transform.h"
#include "mosaic/item_transfers.h"
#include "mosaic/mosaic_commands.h"
#include "resources/corvan/presentation_menus.h"

#include "platform/afx/win_thread.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

CPresentFileActions::CPresentFileActions(CPresentFrame& frame)
    : m_frame(frame)
{
}

CSlideShowPlayer& CPresentFileActions::Player() const
{
    return m_frame.GetPlayer();
}

HMENU CPresentFileActions::LoadViewMenu()
{
    CWinApp* app = AfxGetApp();
    const HINSTANCE module = app ? app->m_hInstance : nullptr;
    RegisterPresentationMenus(module);
    return ::LoadMenu(module, MAKEINTRESOURCE(IDR_PRESENT_CONTEXT_MENU));
}

void CPresentFileActions::RotateImageFile(int angle)
{
    CImageItem* item = Player().GetCurrentItem();
    if (!Player().GetDocument() || !item)
        return;
    const CString path = ResolveShowPath(Player().GetDocument(), item);
    // An item that was never described is described now: the check needs the format.
    if (item->m_fileInfo.format == 0 && GetImageFileInfo(path, &item->m_fileInfo) <= 0)
        return;
    if (CheckRotateInPlace(&item->m_fileInfo, nullptr) != 0)
        return;
    if (::RotateImageFile(m_frame.m_hWnd, path, angle, &item->m_fileInfo) != 0)
        return;
    // The file changed under the item: its description and picture are read again.
    item->m_fileInfo.Clear();
    GetImageFileInfo(path, &item->m_fileInfo);
    Player().ReloadCurrent();
}

void CPresentFileActions::ToggleBookmark()
{
    CImageItem* item = Player().GetCurrentItem();
    CCorvaDoc* document = Player().GetDocument();
    if (!document || !item)
        return;
    item->m_bookmark = item->m_bookmark ? 0 : 1;
    // The document's own item takes the mark and keeps it.
    document->UpdateItem(item, nullptr, kUpdateFields);
    m_frame.RepaintCurrentPane();
}

void CPresentFileActions::DeleteCurrentFile()
{
    CImageItem* item = Player().GetCurrentItem();
    CCorvaDoc* document = Player().GetDocument();
    if (!document || !item)
        return;
    const CString path = ResolveShowPath(document, item);
    // A file the shell was told to keep stays in the show (RemoveItem looks).
    if (Player().DeleteCurrentFile(path))
        Player().RemoveItem(path, document->IsAlbum() ? document->GetPathName() : CString());
}

void CPresentFileActions::FillTransferMenus(HMENU popup)
{
    FillRecentMenu(kRecentCopyFolders, ::GetSubMenu(popup, kPresentCopyToPosition));
    FillRecentMenu(kRecentMoveFolders, ::GetSubMenu(popup, kPresentMoveToPosition));
    FillLinkToAlbumMenu(::GetSubMenu(popup, kPresentLinkToPosition), m_linkCommands);
}

void CPresentFileActions::ShowTransferPopup(int position)
{
    if (!Player().GetCurrentItem() || !Player().GetDocument())
        return;
    HMENU menu = LoadViewMenu();
    if (!menu)
        return;
    if (HMENU popup = ::GetSubMenu(menu, 0)) {
        FillTransferMenus(popup);
        POINT cursor {};
        ::GetCursorPos(&cursor);
        if (HMENU submenu = ::GetSubMenu(popup, position))
            ::TrackPopupMenu(submenu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0,
                m_frame.m_hWnd, nullptr);
    }
    ::DestroyMenu(menu);
}

void CPresentFileActions::TransferCurrentItem(UINT id)
{
    CImageItem* item = Player().GetCurrentItem();
    CCorvaDoc* document = Player().GetDocument();
    if (!document || !item)
        return;
    Player().CloseItemSound();
    const CString path = ResolveShowPath(document, item);
    CPtrArray items;
    items.Add(ComPtr<CImageItem>(item).Detach()); // the list's reference
    if (id >= ID_COPY_TO_FIRST && id <= ID_COPY_TO_BROWSE) {
        CopyItemsToRecentFolder(m_frame.m_hWnd, items, document, id);
    } else if (id >= ID_MOVE_TO_FIRST && id <= ID_MOVE_TO_BROWSE) {
        // The item leaves the show with its file; a move refused or cancelled keeps both.
        if (!MoveItemsToRecentFolder(m_frame.m_hWnd, items, document, id)
            && GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
            Player().RemoveItem(path, nullptr);
    } else {
        LinkDocumentItemsToAlbum(m_frame.m_hWnd, document, m_linkCommands, items, id);
        ReleaseItems(items);
    }
}
