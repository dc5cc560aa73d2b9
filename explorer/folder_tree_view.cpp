// explorer/folder_tree_view.cpp
//
// The folder tree: its places and their children, the way to a folder by path or id list,
// the selection handed to the document, label editing (rename), new folders, deletion, the
// rebuild, the broadcasts that ask for it and the folder history's commands. Dropping onto
// the tree is folder_tree_drop.cpp.
#include "explorer/folder_tree_view.h"

#include "album/album_storage_sharing.h"
#include "album/mosaic_document.h"
#include "album/mosaic_files.h"
#include "album/new_album_wizard.h"
#include "core/file_operations.h"
#include "core/file_rename_journal.h"
#include "core/frame/base_frame.h"
#include "core/frame/master_frame.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/recent_lists.h"
#include "core/registered_messages.h"
#include "core/shell_commands.h"
#include "core/string_resources.h"
#include "explorer/explorer_doc.h"
#include "mosaic/mosaic_base_view.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/folder_tree_menu.h"

#include <cstdint>
#include <cstring>
#include <strings.h>
#include <vector>

IMPLEMENT_DYNCREATE(CDirView, CTreeView)

BEGIN_MESSAGE_MAP(CDirView, CTreeView)
ON_WM_DESTROY()
ON_REGISTERED_MESSAGE(WM_CORVA_BROADCAST_NOTIFICATION, OnBroadcastNotification)
ON_MESSAGE(WM_DROPFILES, OnDropFilesMessage)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDING, OnItemExpanding)
ON_NOTIFY_REFLECT(TVN_DELETEITEM, OnDeleteItem)
ON_NOTIFY_REFLECT(TVN_BEGINLABELEDIT, OnBeginLabelEdit)
ON_NOTIFY_REFLECT(TVN_ENDLABELEDIT, OnEndLabelEdit)
ON_NOTIFY_REFLECT(NM_RCLICK, OnRightClick)
ON_COMMAND(ID_DIR_CREATE_FOLDER, OnCreateNewFolder)
ON_COMMAND(ID_DIR_DELETE_FOLDER, OnDeleteFolder)
ON_COMMAND(ID_DIR_RENAME_FOLDER, OnRenameFolder)
ON_COMMAND(ID_DIR_UP_ONE_LEVEL, OnUpOneLevel)
ON_COMMAND(ID_DIR_CREATE_ALBUM, OnCreateAlbumByFolder)
ON_COMMAND(ID_DIR_EXPLORE, OnExplore)
ON_COMMAND(ID_DIR_RESCAN, OnRescan)
ON_COMMAND(ID_DIR_PASTE, OnPaste)
ON_UPDATE_COMMAND_UI(ID_DIR_CREATE_FOLDER, OnUpdateCreateNewFolder)
ON_UPDATE_COMMAND_UI(ID_DIR_DELETE_FOLDER, OnUpdateDeleteFolder)
ON_UPDATE_COMMAND_UI(ID_DIR_RENAME_FOLDER, OnUpdateRenameFolder)
ON_UPDATE_COMMAND_UI(ID_DIR_UP_ONE_LEVEL, OnUpdateUpOneLevel)
ON_UPDATE_COMMAND_UI(ID_DIR_CREATE_ALBUM, OnUpdateCreateAlbumByFolder)
ON_UPDATE_COMMAND_UI(ID_DIR_EXPLORE, OnUpdateExplore)
ON_UPDATE_COMMAND_UI(ID_DIR_PASTE, OnUpdatePaste)
ON_COMMAND(ID_FOLDER_BACK, OnBack)
ON_COMMAND(ID_FOLDER_FORWARD, OnForward)
ON_UPDATE_COMMAND_UI(ID_FOLDER_BACK, OnUpdateBack)
ON_UPDATE_COMMAND_UI(ID_FOLDER_FORWARD, OnUpdateForward)
ON_COMMAND_RANGE(ID_FOLDER_HISTORY_FIRST, ID_FOLDER_HISTORY_LAST, OnHistoryMenuCommand)
ON_COMMAND(ID_FOLDER_HISTORY, OnHistory)
END_MESSAGE_MAP()

namespace {

constexpr DWORD kViewStyleTree = 6;

// One counter for the whole program: later new folders continue the sequence.
int g_newFolderNumber = 1;

// The desktop's list is the empty one.
BOOL IsDesktopList(PCIDLIST_ABSOLUTE pidl)
{
    return pidl && ILGetSize(pidl) == sizeof(USHORT);
}

CString PathOfList(PCIDLIST_ABSOLUTE pidl)
{
    char path[MAX_PATH] = {};
    if (!pidl || !SHGetPathFromIDList(pidl, path))
        return CString();
    return CString(path);
}

// Appends a new list for every subfolder of a file-system folder, in the order the folder
// lists them; hidden ones (a leading '.') only when asked.
void ListSubfolders(const CString& folder, BOOL hidden, std::vector<LPITEMIDLIST>& out)
{
    WIN32_FIND_DATA found {};
    HANDLE search = FindFirstFile(CombinePath(folder, "*"), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (!strcmp(found.cFileName, ".") || !strcmp(found.cFileName, ".."))
            continue;
        if (!hidden && found.cFileName[0] == '.')
            continue;
        if (LPITEMIDLIST child = ILCreateFromPath(CombinePath(folder, found.cFileName)))
            out.push_back(child);
    } while (FindNextFile(search, &found));
    FindClose(search);
}

// The places inside a place: the desktop holds Computer and the desktop folder's folders,
// Computer the file system's root, a file-system folder its subfolders. New lists.
void ListChildren(PCIDLIST_ABSOLUTE folder, BOOL hidden, std::vector<LPITEMIDLIST>& out)
{
    if (IsDesktopList(folder)) {
        LPITEMIDLIST computer = nullptr;
        if (SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer) == S_OK)
            out.push_back(computer);
        const CString desktop = PathOfList(folder);
        if (!desktop.IsEmpty())
            ListSubfolders(desktop, hidden, out);
        return;
    }
    const int place = glimmora::shell::VirtualFolderOf(folder);
    if (place == CSIDL_DRIVES) {
        if (LPITEMIDLIST root = ILCreateFromPath("/"))
            out.push_back(root);
        return;
    }
    if (place >= 0)
        return;
    const CString path = PathOfList(folder);
    if (!path.IsEmpty())
        ListSubfolders(path, hidden, out);
}

// The name a path is compared with at each level: the folder's path with no trailing
// separator, except the root itself.
CString ParsingName(PCIDLIST_ABSOLUTE pidl)
{
    CString name = PathOfList(pidl);
    if (name.GetLength() > 1 && name[name.GetLength() - 1] == '/')
        name = name.Left(name.GetLength() - 1);
    return name;
}

SHFILEINFO InfoOf(PCIDLIST_ABSOLUTE pidl, UINT flags)
{
    SHFILEINFO info {};
    SHGetFileInfo(reinterpret_cast<LPCSTR>(pidl), 0, &info, sizeof info, SHGFI_PIDL | flags);
    return info;
}

// The shell attributes of a place; the file system's root can be neither renamed nor deleted.
DWORD AttributesOf(PCIDLIST_ABSOLUTE pidl)
{
    if (!pidl || IsDesktopList(pidl))
        return 0;
    DWORD attributes = InfoOf(pidl, SHGFI_ATTRIBUTES).dwAttributes;
    if (PathOfList(pidl) == "/")
        attributes &= ~(SFGAO_CANRENAME | SFGAO_CANDELETE);
    return attributes;
}

// A name a folder may take: not empty, no separator, not "." or "..".
BOOL IsUsableFolderName(LPCTSTR name)
{
    return name && *name && !strchr(name, '/') && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

// Whether a folder holds anything at all.
BOOL FolderHoldsEntries(const CString& folder)
{
    WIN32_FIND_DATA found {};
    HANDLE search = FindFirstFile(CombinePath(folder, "*"), &found);
    if (search == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL any = FALSE;
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0)
            any = TRUE;
    } while (!any && FindNextFile(search, &found));
    FindClose(search);
    return any;
}

// Every folder below folder, depth first, each before its own subfolders.
void CollectSubfolders(const CString& folder, CStringArray& out)
{
    std::vector<LPITEMIDLIST> children;
    ListSubfolders(folder, TRUE, children);
    for (LPITEMIDLIST child : children) {
        const CString path = PathOfList(child);
        ILFree(child);
        out.Add(path);
        CollectSubfolders(path, out);
    }
}

// The small icons of the shell's icon indexes that the tree shows (0 any file, 3 folder, 4
// open folder, 14 computer, 15 network; the others draw as a file), made once for the
// process and never freed, as a system list is. Each picture is 16 rows of 16 pixels:
// '.' clear, 'k' outline, 'y' folder, 'Y' folder front, 'w' white, 'g' grey, 'b' screen.
HIMAGELIST SmallPlaceIcons()
{
    static const char* const kFile[16]
        = { "..kkkkkkkkk.....", "..kwwwwwwwkk....", "..kwwwwwwwkwk...", "..kwwwwwwwkkkk..",
              "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..",
              "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..",
              "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kkkkkkkkkkkk..", "................" };
    static const char* const kFolder[16]
        = { "................", "................", ".kkkkk..........", "kyyyyyk.........",
              "kyyyyyykkkkkkkk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.",
              "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.",
              "kyyyyyyyyyyyyyk.", "kkkkkkkkkkkkkkk.", "................", "................" };
    static const char* const kOpenFolder[16]
        = { "................", "................", ".kkkkk..........", "kyyyyyk.........",
              "kyyyyyykkkkkkk..", "kyyyyyyyyyyyyk..", "kyyykkkkkkkkkkkk", "kyykYYYYYYYYYYYk",
              "kyykYYYYYYYYYYk.", "kykYYYYYYYYYYYk.", "kykYYYYYYYYYYk..", "kkYYYYYYYYYYYk..",
              "kkYYYYYYYYYYYk..", "kkkkkkkkkkkkk...", "................", "................" };
    static const char* const kComputer[16]
        = { "................", ".kkkkkkkkkkkkkk.", ".kggggggggggggk.", ".kgbbbbbbbbbbgk.",
              ".kgbbbbbbbbbbgk.", ".kgbbbbbbbbbbgk.", ".kgbbbbbbbbbbgk.", ".kgbbbbbbbbbbgk.",
              ".kggggggggggggk.", ".kkkkkkkkkkkkkk.", "......kggk......", "......kggk......",
              "...kkkkkkkkkk...", "...kggggggggk...", "...kkkkkkkkkk...", "................" };
    static HIMAGELIST list = [] {
        HIMAGELIST made = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 16, 0);
        for (int index = 0; index < 16; ++index) {
            const char* const* picture = index == 3 ? kFolder
                : index == 4                        ? kOpenFolder
                : index == 14 || index == 15        ? kComputer
                                                    : kFile;
            std::uint32_t pixels[16 * 16];
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    std::uint32_t colour = 0xFF00FF;
                    switch (picture[y][x]) {
                    case 'k':
                        colour = 0x505050;
                        break;
                    case 'y':
                        colour = 0xE8BE5A;
                        break;
                    case 'Y':
                        colour = 0xF6DC8C;
                        break;
                    case 'w':
                        colour = 0xFFFFFF;
                        break;
                    case 'g':
                        colour = 0xC0C0C0;
                        break;
                    case 'b':
                        colour = 0x3C78C8;
                        break;
                    default:
                        break;
                    }
                    pixels[y * 16 + x] = colour;
                }
            HBITMAP bitmap = CreateBitmap(16, 16, 1, 32, pixels);
            ImageList_AddMasked(made, bitmap, RGB(255, 0, 255));
            DeleteObject(bitmap);
        }
        return made;
    }();
    return list;
}

void FreeLists(std::vector<LPITEMIDLIST>& lists)
{
    for (LPITEMIDLIST pidl : lists)
        ILFree(pidl);
    lists.clear();
}

} // namespace

CDirView::CDirView()
    : m_history(*this)
{
}

CDirView::~CDirView() = default;

BOOL CDirView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CTreeView::PreCreateWindow(cs))
        return FALSE;
    cs.style |= WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_EDITLABELS
        | TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS;
    cs.style &= ~TVS_LINESATROOT;
    return TRUE;
}

CMosaicDoc* CDirView::GetMosaicDoc() const
{
    return dynamic_cast<CMosaicDoc*>(GetDocument());
}

HWND CDirView::GetOwnerFrame() const
{
    CFrameWnd* frame = GetParentFrame();
    return frame ? frame->m_hWnd : ::GetParent(m_hWnd);
}

// ---- items -------------------------------------------------------------------------------------

LPITEMIDLIST CDirView::GetItemIdList(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    TVITEM tv {};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    if (!::SendMessage(m_hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv)) || !tv.lParam)
        return nullptr;
    return ILClone(reinterpret_cast<LPCITEMIDLIST>(tv.lParam));
}

CString CDirView::GetItemPath(HTREEITEM item) const
{
    LPITEMIDLIST pidl = GetItemIdList(item);
    if (!pidl)
        return CString();
    CString path = glimmora::shell::VirtualFolderOf(pidl) >= 0 ? CString() : PathOfList(pidl);
    // The desktop's folder may never have been made: the desktop is then a place only.
    if (IsDesktopList(pidl) && GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        path.Empty();
    ILFree(pidl);
    return path;
}

DWORD CDirView::GetItemAttributes(HTREEITEM item, DWORD mask) const
{
    if (!item || IsRootItem(item))
        return 0;
    LPITEMIDLIST pidl = GetItemIdList(item);
    const DWORD attributes = AttributesOf(pidl) & mask;
    ILFree(pidl);
    return attributes;
}

BOOL CDirView::IsRootItem(HTREEITEM item) const
{
    return item && item == GetTreeCtrl().GetRootItem();
}

HTREEITEM CDirView::ItemAtCaret() const
{
    return GetTreeCtrl().GetSelectedItem();
}

HTREEITEM CDirView::FindChildByText(HTREEITEM parent, LPCTSTR text) const
{
    CTreeCtrl& tree = GetTreeCtrl();
    for (HTREEITEM child = tree.GetChildItem(parent); child; child = tree.GetNextSiblingItem(child))
        if (strcasecmp(tree.GetItemText(child), text ? text : "") == 0)
            return child;
    return nullptr;
}

void CDirView::SetChildrenIndicator(HTREEITEM item, BOOL on)
{
    TVITEM tv {};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = item;
    tv.cChildren = on ? 1 : 0;
    ::SendMessage(m_hWnd, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&tv));
}

BOOL CDirView::HasChildrenIndicator(HTREEITEM item) const
{
    TVITEM tv {};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = item;
    ::SendMessage(m_hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    return tv.cChildren != 0;
}

HTREEITEM CDirView::InsertFolder(HTREEITEM parent, LPITEMIDLIST pidl, HTREEITEM after)
{
    SHFILEINFO named = InfoOf(pidl, SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    const SHFILEINFO open = InfoOf(pidl, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
    // The desktop is the root even where no desktop folder has been made on disk.
    if (!parent && !named.szDisplayName[0])
        strcpy(named.szDisplayName, "Desktop");
    if (!named.szDisplayName[0])
        return nullptr;
    TVINSERTSTRUCT insert {};
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(named.szDisplayName);
    insert.item.iImage = named.iIcon;
    if (parent) {
        insert.item.iSelectedImage = open.iIcon;
        insert.item.cChildren = (AttributesOf(pidl) & SFGAO_HASSUBFOLDER) ? 1 : 0;
    } else {
        insert.item.iSelectedImage = named.iIcon;
        insert.item.cChildren = 1;
    }
    insert.item.lParam = reinterpret_cast<LPARAM>(pidl);
    return GetTreeCtrl().InsertItem(&insert);
}

int CDirView::FillChildren(HTREEITEM item, BOOL expand)
{
    CWaitCursor wait;
    CTreeCtrl& tree = GetTreeCtrl();
    if (!item) {
        LPITEMIDLIST desktop = nullptr;
        if (SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop) != S_OK)
            return 0;
        HTREEITEM root = InsertFolder(nullptr, desktop, TVI_LAST);
        if (!root) {
            ILFree(desktop);
            return 0;
        }
        if (expand)
            tree.Expand(root, TVE_EXPAND);
        return 1;
    }
    LPITEMIDLIST folder = GetItemIdList(item);
    if (!folder)
        return 0;
    std::vector<LPITEMIDLIST> children;
    ListChildren(folder, g_ShowHiddenFolders, children);
    ILFree(folder);
    // The places near the top keep the order they come in; deeper folders go by name.
    HTREEITEM parent = tree.GetParentItem(item);
    const BOOL nearTop = !parent || !tree.GetParentItem(parent);
    int inserted = 0;
    for (LPITEMIDLIST child : children) {
        const DWORD attributes = AttributesOf(child);
        if (!(attributes & (SFGAO_FOLDER | SFGAO_FILESYSTEM))
            || !InsertFolder(item, child, nearTop ? TVI_LAST : TVI_SORT)) {
            ILFree(child);
            continue;
        }
        ++inserted;
        if (!HasChildrenIndicator(item))
            SetChildrenIndicator(item, TRUE);
    }
    return inserted;
}

// ---- notifications -----------------------------------------------------------------------------

void CDirView::OnDeleteItem(NMHDR* pNotify, LRESULT* pResult)
{
    auto* nm = reinterpret_cast<NMTREEVIEW*>(pNotify);
    if (nm->itemOld.lParam)
        ILFree(reinterpret_cast<LPITEMIDLIST>(nm->itemOld.lParam));
    *pResult = 0;
}

void CDirView::OnItemExpanding(NMHDR* pNotify, LRESULT* pResult)
{
    auto* nm = reinterpret_cast<NMTREEVIEW*>(pNotify);
    HTREEITEM item = nm->itemNew.hItem;
    *pResult = 0;
    if (nm->action & TVE_EXPAND) {
        // Children already listed stay as they are (an item opened again without a collapse).
        if (GetTreeCtrl().GetChildItem(item))
            return;
        if (FillChildren(item, FALSE) == 0 && HasChildrenIndicator(item))
            SetChildrenIndicator(item, FALSE);
        return;
    }
    if (nm->action & TVE_COLLAPSE) {
        CTreeCtrl& tree = GetTreeCtrl();
        const HTREEITEM before = tree.GetSelectedItem();
        // The children go, so the next expansion lists the folder afresh; the control is
        // told only after this notice has returned.
        const BOOL wasRebuilding = m_rebuilding;
        m_rebuilding = TRUE;
        HTREEITEM child = tree.GetChildItem(item);
        BOOL selectionInside = FALSE;
        for (HTREEITEM s = before; s; s = tree.GetParentItem(s))
            if (s == item && s != before)
                selectionInside = TRUE;
        if (selectionInside)
            tree.SelectItem(item);
        while (child) {
            HTREEITEM next = tree.GetNextSiblingItem(child);
            tree.DeleteItem(child);
            child = next;
        }
        // As after a reset: the next expansion is announced, so the folder is listed again.
        TVITEM tv {};
        tv.mask = TVIF_STATE | TVIF_HANDLE;
        tv.hItem = item;
        tv.stateMask = TVIS_EXPANDEDONCE;
        ::SendMessage(m_hWnd, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&tv));
        m_rebuilding = wasRebuilding;
        if (selectionInside && !m_rebuilding)
            OnFolderSelected(item);
    }
}

void CDirView::OnSelChanged(NMHDR* pNotify, LRESULT* pResult)
{
    auto* nm = reinterpret_cast<NMTREEVIEW*>(pNotify);
    *pResult = 0;
    if (!m_rebuilding)
        OnFolderSelected(nm->itemNew.hItem);
    m_history.RecordSelection(GetItemPath(nm->itemNew.hItem));
    KeepHistory();
}

void CDirView::KeepHistory()
{
    // The document outlives this tree when the window's panes are built anew; by the time the
    // tree goes it is no longer the document's view, so the history is kept as it changes.
    if (auto* explorer = dynamic_cast<CExplorerDoc*>(GetMosaicDoc())) {
        explorer->m_keptHistory.Copy(m_history.GetHistory());
        explorer->m_keptHistoryPosition = m_history.GetPosition();
        explorer->m_keptHistoryRecording = m_history.IsRecording();
    }
}

void CDirView::OnFolderSelected(HTREEITEM item)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !item)
        return;
    LPITEMIDLIST pidl = GetItemIdList(item);
    const CString path = GetItemPath(item);
    if (pidl) {
        doc->Notify(this, kHintFolderChosen, reinterpret_cast<DWORD_PTR>(pidl));
        if (auto* explorer = dynamic_cast<CExplorerDoc*>(doc))
            explorer->ShowFolder(path, GetTreeCtrl().GetItemText(item));
    }
    doc->SetBusy(FALSE);
    ILFree(pidl);
    if (!path.IsEmpty() && !IsRootItem(item))
        UpdateRecentList(2, path, FALSE);
}

void CDirView::OnBeginLabelEdit(NMHDR* pNotify, LRESULT* pResult)
{
    auto* nm = reinterpret_cast<NMTVDISPINFO*>(pNotify);
    *pResult = GetItemAttributes(nm->item.hItem, SFGAO_CANRENAME) ? 0 : 1;
}

void CDirView::OnEndLabelEdit(NMHDR* pNotify, LRESULT* pResult)
{
    auto* nm = reinterpret_cast<NMTVDISPINFO*>(pNotify);
    *pResult = 0;
    HTREEITEM item = nm->item.hItem;
    CTreeCtrl& tree = GetTreeCtrl();
    // A cancelled edit (no text) or an unchanged name renames nothing and says nothing.
    if (!nm->item.pszText || tree.GetItemText(item) == nm->item.pszText)
        return;
    const CString oldPath = GetItemPath(item);
    HTREEITEM parent = tree.GetParentItem(item);
    if (parent && !oldPath.IsEmpty() && GetItemAttributes(item, SFGAO_CANRENAME)) {
        const CString newPath = CombinePath(GetFileFolder(oldPath), nm->item.pszText);
        CMosaicDoc* doc = GetMosaicDoc();
        if (doc && doc->GetStorage() && CountStorageUsers(doc->GetStorage()) < 2)
            doc->ReleaseStorage();
        // A name with a separator would move the folder elsewhere, and an existing name would
        // be taken over: both are refused.
        if (IsUsableFolderName(nm->item.pszText)
            && GetFileAttributes(newPath) == INVALID_FILE_ATTRIBUTES
            && MoveFile(oldPath, newPath)) {
            RecordFileRename(oldPath, newPath);
            if (LPITEMIDLIST renamed = ILCreateFromPath(newPath)) {
                TVITEM tv {};
                tv.mask = TVIF_PARAM | TVIF_HANDLE;
                tv.hItem = item;
                ::SendMessage(m_hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
                ILFree(reinterpret_cast<LPITEMIDLIST>(tv.lParam));
                tv.lParam = reinterpret_cast<LPARAM>(renamed);
                ::SendMessage(m_hWnd, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&tv));
            }
            // The children name the old path: they are listed again when next expanded.
            tree.Expand(item, TVE_COLLAPSE | TVE_COLLAPSERESET);
            SetChildrenIndicator(item, (GetItemAttributes(item, SFGAO_HASSUBFOLDER)) != 0);
            *pResult = 1;
            const BOOL wasRebuilding = m_rebuilding;
            m_rebuilding = TRUE;
            tree.SelectItem(item);
            m_rebuilding = wasRebuilding;
        }
        m_history.RenameHistoryEntry(oldPath, GetItemPath(item));
        KeepHistory();
        OnFolderSelected(item);
    }
    if (*pResult == 0)
        AppMessageBox(GetOwnerFrame(),
            "Unable to rename this folder.\nSuch name already exists or folder contains opened "
            "files.\n",
            MB_ICONEXCLAMATION);
}

void CDirView::OnRightClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    POINT screen {};
    ::GetCursorPos(&screen);
    POINT client = screen;
    ::ScreenToClient(m_hWnd, &client);
    TVHITTESTINFO hit {};
    hit.pt = client;
    if (auto item = reinterpret_cast<HTREEITEM>(
            ::SendMessage(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))))
        GetTreeCtrl().SelectItem(item);
    CFrameWnd* frame = GetParentFrame();
    if (!frame)
        return;
    // The commands go through the frame's routing, which asks the active view first.
    frame->SetActiveView(this, FALSE);
    HINSTANCE module = AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr;
    RegisterFolderTreeMenu(module);
    HMENU menu = ::LoadMenu(module, MAKEINTRESOURCE(IDR_FOLDER_TREE_MENU));
    if (!menu)
        return;
    if (HMENU popup = ::GetSubMenu(menu, 0))
        ::TrackPopupMenu(
            popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, frame->m_hWnd, nullptr);
    ::DestroyMenu(menu);
}

// ---- navigation --------------------------------------------------------------------------------

BOOL CDirView::SelectFolderByPath(LPCTSTR given)
{
    CWaitCursor wait;
    CTreeCtrl& tree = GetTreeCtrl();
    HTREEITEM root = tree.GetRootItem();
    if (!root)
        return FALSE;
    CString path = given ? given : "";
    if (path.IsEmpty()) {
        if (tree.GetSelectedItem() == root)
            OnFolderSelected(root);
        else
            tree.SelectItem(root);
        return TRUE;
    }
    // A trailing separator names the same folder (a stored root "/" keeps its one).
    while (path.GetLength() > 1 && path[path.GetLength() - 1] == '/')
        path = path.Left(path.GetLength() - 1);
    ::SendMessage(m_hWnd, WM_SETREDRAW, FALSE, 0);
    BOOL selected = FALSE;
    // Every path lies below Computer.
    LPITEMIDLIST computer = nullptr;
    HTREEITEM current = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer) == S_OK) {
        tree.Expand(root, TVE_EXPAND);
        for (HTREEITEM child = tree.GetChildItem(root); child;
             child = tree.GetNextSiblingItem(child)) {
            LPITEMIDLIST pidl = GetItemIdList(child);
            const BOOL same = pidl && ILIsEqual(pidl, computer);
            ILFree(pidl);
            if (same) {
                current = child;
                break;
            }
        }
        ILFree(computer);
    }
    while (current && !selected) {
        tree.Expand(current, TVE_EXPAND);
        HTREEITEM next = nullptr;
        for (HTREEITEM child = tree.GetChildItem(current); child;
             child = tree.GetNextSiblingItem(child)) {
            LPITEMIDLIST pidl = GetItemIdList(child);
            const CString name = ParsingName(pidl);
            ILFree(pidl);
            if (name.IsEmpty() || strncmp(path, name, static_cast<size_t>(name.GetLength())) != 0)
                continue;
            if (name.GetLength() == path.GetLength()) {
                ::SendMessage(m_hWnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(child));
                if (tree.GetSelectedItem() == child)
                    OnFolderSelected(child);
                else
                    tree.SelectItem(child);
                selected = TRUE;
                break;
            }
            if (path[name.GetLength()] == '/' || name[name.GetLength() - 1] == '/') {
                next = child;
                break;
            }
        }
        current = next;
    }
    ::SendMessage(m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return selected;
}

BOOL CDirView::SelectFolderByPidl(PCIDLIST_ABSOLUTE pidl)
{
    CWaitCursor wait;
    CTreeCtrl& tree = GetTreeCtrl();
    HTREEITEM current = tree.GetRootItem();
    if (!pidl || !current)
        return FALSE;
    ::SendMessage(m_hWnd, WM_SETREDRAW, FALSE, 0);
    BOOL found = FALSE;
    // Each level's item is the one whose list the wanted list starts with, one place deeper.
    for (;;) {
        LPITEMIDLIST own = GetItemIdList(current);
        const BOOL done = own && ILIsEqual(own, pidl);
        ILFree(own);
        if (done) {
            ::SendMessage(m_hWnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(current));
            tree.SelectItem(current);
            found = TRUE;
            break;
        }
        tree.Expand(current, TVE_EXPAND);
        HTREEITEM next = nullptr;
        for (HTREEITEM child = tree.GetChildItem(current); child && !next;
             child = tree.GetNextSiblingItem(child)) {
            LPITEMIDLIST candidate = GetItemIdList(child);
            const CString wanted = PathOfList(pidl);
            const CString name = ParsingName(candidate);
            const int place = glimmora::shell::VirtualFolderOf(candidate);
            if (ILIsEqual(candidate, pidl)
                || (place == CSIDL_DRIVES && glimmora::shell::VirtualFolderOf(pidl) < 0
                    && !wanted.IsEmpty())
                || (!name.IsEmpty() && wanted.GetLength() > name.GetLength()
                    && strncmp(wanted, name, static_cast<size_t>(name.GetLength())) == 0
                    && (wanted[name.GetLength()] == '/' || name == "/")))
                next = child;
            ILFree(candidate);
        }
        if (!next)
            break;
        current = next;
    }
    ::SendMessage(m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return found;
}

// ---- the view ----------------------------------------------------------------------------------

void CDirView::OnInitialUpdate()
{
    m_rebuilding = TRUE;
    CTreeView::OnInitialUpdate();
    // The list is shared by every tree: the view never destroys it.
    ::SendMessage(
        m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(SmallPlaceIcons()));
    if (!GetTreeCtrl().GetRootItem())
        FillChildren(nullptr, TRUE);
    // A tree built anew in a window that already shows a folder (its layout changed) shows
    // that folder again and goes on with the history of the tree it replaces.
    if (auto* explorer = dynamic_cast<CExplorerDoc*>(GetMosaicDoc());
        explorer && explorer->m_keptHistoryPosition >= 0) {
        CStringArray history;
        history.Copy(explorer->m_keptHistory);
        const INT_PTR position = explorer->m_keptHistoryPosition;
        const BOOL recording = explorer->m_keptHistoryRecording;
        const CString folder = explorer->GetPathName();
        if (!folder.IsEmpty())
            SelectFolderByPath(folder);
        m_history.Restore(history, position, recording);
        KeepHistory();
    }
    SetFocus();
    // The tree takes the files other programs drop on it, and the program's own drags.
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, ::GetWindowLong(m_hWnd, GWL_EXSTYLE) | WS_EX_ACCEPTFILES);
    if (!m_pOleTarget) {
        auto target = std::make_unique<COleDropTarget>();
        if (target->Register(this))
            m_pOleTarget = std::move(target);
    }
    RegisterWindow(m_hWnd);
    m_rebuilding = FALSE;
}

void CDirView::OnDestroy()
{
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, ::GetWindowLong(m_hWnd, GWL_EXSTYLE) & ~WS_EX_ACCEPTFILES);
    if (m_pOleTarget)
        m_pOleTarget->Revoke();
    UnregisterWindow(m_hWnd);
    CTreeView::OnDestroy();
}

void CDirView::OnUpdate(CView* pSender, LPARAM lHint, CObject*)
{
    auto* hint = reinterpret_cast<ViewHint*>(lHint);
    if (!hint || pSender == this)
        return;
    CTreeCtrl& tree = GetTreeCtrl();
    switch (hint->code) {
    case kHintQuerySelectedIdList:
        if (auto** out = reinterpret_cast<LPITEMIDLIST*>(hint->param))
            if (LPITEMIDLIST pidl = GetItemIdList(tree.GetSelectedItem()))
                *out = pidl;
        break;
    case kHintQueryRootSelected:
        hint->param = IsRootItem(tree.GetSelectedItem()) ? 1 : 0;
        break;
    case kHintQueryPane:
        hint->param = m_paneBit;
        break;
    case kHintQueryViewStyle:
        hint->param = kViewStyleTree;
        break;
    case kHintSetPane:
        m_paneBit = static_cast<DWORD>(hint->param);
        break;
    case kHintNavigate:
        m_history.StartRecording();
        SelectFolderByPath(reinterpret_cast<LPCTSTR>(hint->param));
        hint->param = 1;
        break;
    case kHintSelectByIdList:
        SelectFolderByPidl(reinterpret_cast<PCIDLIST_ABSOLUTE>(hint->param));
        hint->param = 1;
        break;
    case kHintForwardHistoryMenu:
    case kHintBackHistoryMenu:
        m_history.BuildHistoryMenu(
            reinterpret_cast<HMENU>(hint->param), hint->code == kHintForwardHistoryMenu);
        break;
    default:
        break;
    }
}

LRESULT CDirView::OnBroadcastNotification(WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<BroadcastRecord*>(lParam);
    switch (wParam) {
    case 12: // 12 and 14: rescans that other programs may send; nothing here does
    case kBroadcastFolderDeleted:
    case 14:
    case kBroadcastVolumesChanged:
        OnRescan();
        break;
    default:
        break;
    }
    if (record)
        record->MarkReceived();
    return 0;
}

// ---- commands ----------------------------------------------------------------------------------

void CDirView::OnCreateNewFolder()
{
    CTreeCtrl& tree = GetTreeCtrl();
    HTREEITEM item = ItemAtCaret();
    const CString folder = GetItemPath(item);
    if (!item || folder.IsEmpty())
        return;
    CString pattern = LoadResString(59508);
    if (pattern.IsEmpty())
        pattern = "New folder %d";
    CString name;
    for (;;) {
        name.Format(pattern, g_newFolderNumber++);
        if (CreateDirectory(CombinePath(folder, name), nullptr))
            break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            AppMessageBox(GetOwnerFrame(), "Unable to create folder!", MB_ICONEXCLAMATION);
            return;
        }
    }
    const UINT state = static_cast<UINT>(
        ::SendMessage(m_hWnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED));
    if (state & TVIS_EXPANDED) {
        tree.Expand(item, TVE_COLLAPSE | TVE_COLLAPSERESET);
        tree.Expand(item, TVE_EXPAND);
    } else {
        SetChildrenIndicator(item, TRUE);
        tree.Expand(item, TVE_EXPAND);
    }
    if (HTREEITEM created = FindChildByText(item, name))
        ::SendMessage(m_hWnd, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(created));
}

void CDirView::OnRenameFolder()
{
    if (HTREEITEM item = ItemAtCaret())
        ::SendMessage(m_hWnd, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item));
}

void CDirView::OnDeleteFolder()
{
    HTREEITEM item = ItemAtCaret();
    const CString path = GetItemPath(item);
    CMosaicDoc* doc = GetMosaicDoc();
    if (path.IsEmpty() || !doc || IsRootItem(item))
        return;
    const HWND owner = GetOwnerFrame();
    if (doc->GetStorage() && CountStorageUsers(doc->GetStorage()) >= 2) {
        AppMessageBox(owner,
            "Unable to delete this folder.\nIt contains files opened in another Glimmora "
            "windows.\nClose them and try again.",
            MB_ICONEXCLAMATION);
        return;
    }
    // A person who said yes to deleting what the folder holds is not asked again.
    const bool holds = FolderHoldsEntries(path);
    if (holds
        && AppMessageBox(owner,
               "The folder you are about to delete contains some files. Proceed anyway?",
               MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2)
            != IDYES)
        return;
    // The mosaic file to forget is the document's when it shows this folder.
    CString workingPath, mosaicFile;
    DWORD serial = 0;
    if (doc->GetPathName() == path)
        doc->GetStorageFileInfo(workingPath, mosaicFile, serial);
    doc->ReleaseStorage();
    CStringArray subfolders;
    CollectSubfolders(path, subfolders);
    if (PerformFileOperationOne(
            owner, kFileOpDelete, path, nullptr, nullptr, holds ? FOF_NOCONFIRMATION : 0)
        != 1) {
        OnFolderSelected(item);
        return;
    }
    if (!mosaicFile.IsEmpty()) {
        ForgetFolderMosaic(mosaicFile, path, serial, subfolders);
        DeleteFolderMarker(mosaicFile, path);
    }
    CTreeCtrl& tree = GetTreeCtrl();
    HTREEITEM parent = tree.GetParentItem(item);
    tree.DeleteItem(item);
    if (parent && !tree.GetChildItem(parent))
        SetChildrenIndicator(parent, FALSE);
    auto* record = new BroadcastRecord;
    record->strings.Add(path);
    if (!PostBroadcast(kBroadcastFolderDeleted, m_hWnd, record))
        delete record;
}

void CDirView::OnUpOneLevel()
{
    CTreeCtrl& tree = GetTreeCtrl();
    if (HTREEITEM parent = tree.GetParentItem(ItemAtCaret()))
        tree.SelectItem(parent);
}

void CDirView::OnCreateAlbumByFolder()
{
    const CString folder = GetItemPath(ItemAtCaret());
    CString album;
    if (!folder.IsEmpty() && CreateAlbumFromFolder(GetOwnerFrame(), folder, &album))
        RequestOpenWindow(kOpenAlbum, album, nullptr, 0);
}

void CDirView::OnExplore()
{
    LPITEMIDLIST pidl = GetItemIdList(ItemAtCaret());
    if (!pidl)
        return;
    RunShellCommand(GetOwnerFrame(), 8, nullptr, pidl);
    ILFree(pidl);
}

namespace {

CMosaicBaseView* FrameMosaicView(CWnd* tree)
{
    auto* base = dynamic_cast<CBaseFrame*>(tree->GetParentFrame());
    return base ? dynamic_cast<CMosaicBaseView*>(base->GetMosaicView()) : nullptr;
}

} // namespace

void CDirView::OnPaste()
{
    if (CMosaicBaseView* view = FrameMosaicView(this))
        view->PasteFromClipboard();
}

// The grid's own rule would grey the command for a folder it cannot write to; pasted from the
// tree, the copy runs and says why it could not be made.
void CDirView::OnUpdatePaste(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FrameMosaicView(this) != nullptr);
}

void CDirView::OnUpdateCreateNewFolder(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetItemAttributes(ItemAtCaret(), SFGAO_FILESYSTEM) != 0);
}

void CDirView::OnUpdateDeleteFolder(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetItemAttributes(ItemAtCaret(), SFGAO_CANDELETE) != 0);
}

void CDirView::OnUpdateRenameFolder(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetItemAttributes(ItemAtCaret(), SFGAO_CANRENAME) != 0);
}

void CDirView::OnUpdateUpOneLevel(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetTreeCtrl().GetParentItem(ItemAtCaret()) != nullptr);
}

void CDirView::OnUpdateCreateAlbumByFolder(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!GetItemPath(ItemAtCaret()).IsEmpty());
}

void CDirView::OnUpdateExplore(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(ItemAtCaret() != nullptr);
}

void CDirView::OnBack()
{
    m_history.OnBack();
    KeepHistory();
}

void CDirView::OnForward()
{
    m_history.OnForward();
    KeepHistory();
}

void CDirView::OnUpdateBack(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_history.CanGoBack());
}

void CDirView::OnUpdateForward(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_history.CanGoForward());
}

void CDirView::OnHistoryMenuCommand(UINT id)
{
    m_history.OnHistoryMenuCommand(id);
    KeepHistory();
}

// ---- rebuilding --------------------------------------------------------------------------------

void CDirView::CollectLoadedFolders(HTREEITEM item, std::vector<LPITEMIDLIST>& out) const
{
    CTreeCtrl& tree = GetTreeCtrl();
    for (; item; item = tree.GetNextSiblingItem(item)) {
        HTREEITEM child = tree.GetChildItem(item);
        if (!child)
            continue;
        if (LPITEMIDLIST pidl = GetItemIdList(item))
            out.push_back(pidl);
        CollectLoadedFolders(child, out);
    }
}

void CDirView::RestoreLoadedFolders(
    HTREEITEM item, std::vector<LPITEMIDLIST>& loaded, LPITEMIDLIST& selection, HTREEITEM& found)
{
    CTreeCtrl& tree = GetTreeCtrl();
    for (; item; item = tree.GetNextSiblingItem(item)) {
        LPITEMIDLIST pidl = GetItemIdList(item);
        if (!pidl)
            continue;
        if (selection && ILIsEqual(pidl, selection)) {
            tree.SelectItem(item);
            found = item;
            ILFree(selection);
            selection = nullptr;
        }
        for (auto it = loaded.begin(); it != loaded.end(); ++it) {
            if (!ILIsEqual(*it, pidl))
                continue;
            ILFree(*it);
            loaded.erase(it);
            tree.Expand(item, TVE_EXPAND);
            RestoreLoadedFolders(tree.GetChildItem(item), loaded, selection, found);
            break;
        }
        ILFree(pidl);
    }
}

void CDirView::OnRescan()
{
    CWaitCursor wait;
    CTreeCtrl& tree = GetTreeCtrl();
    m_rebuilding = TRUE;
    ::SendMessage(m_hWnd, WM_SETREDRAW, FALSE, 0);
    LPITEMIDLIST selection = GetItemIdList(tree.GetSelectedItem());
    std::vector<LPITEMIDLIST> loaded;
    CollectLoadedFolders(tree.GetRootItem(), loaded);
    tree.DeleteAllItems();
    FillChildren(nullptr, FALSE);
    HTREEITEM found = nullptr;
    RestoreLoadedFolders(tree.GetRootItem(), loaded, selection, found);
    FreeLists(loaded);
    m_rebuilding = FALSE;
    ::SendMessage(m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    if (found) {
        ::SendMessage(m_hWnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(found));
        if (CMosaicDoc* doc = GetMosaicDoc())
            doc->Notify(this, kHintRescan, 0);
        return;
    }
    ILFree(selection);
    // The folder is gone: the root is chosen, and the document shows it.
    HTREEITEM root = tree.GetRootItem();
    if (tree.GetSelectedItem() == root)
        OnFolderSelected(root);
    else
        tree.SelectItem(root);
}
