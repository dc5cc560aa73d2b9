// imagewindow/image_doc.cpp
//
// The image window's document: what it shows, where it came from, and stepping through the
// images of that folder or album.
#include "imagewindow/image_doc.h"

#include "album/document_helpers.h"
#include "album/folder_listing.h"
#include "core/frame/base_frame.h"
#include "core/frame/ui_threads.h"
#include "core/mail_sending.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "imagefile/image_cache.h"
#include "imagefile/image_file_dialogs.h"
#include "imagewindow/image_frame.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The document holds the path of one image and, when it came from an album, the album's path as
// its source. Opening runs from OpenInThisWindow through OpenImage to SetPathName, which renews
// the entry in the list of open documents and sends the new item to the views. The navigation
// commands all end in ExecuteAction, which builds the list of neighbouring images on the first
// step, moves the index, opens that image and prefetches the likely next one. The list survives as
// long as the folder or album stays the same. m_listed says whether an entry in the open documents
// has to be taken back.
IMPLEMENT_DYNCREATE(CImageDoc, CCorvaDoc)

BEGIN_MESSAGE_MAP(CImageDoc, CCorvaDoc)
ON_COMMAND(ID_IMAGE_CLOSE_ALL, OnCloseAll)
ON_COMMAND_RANGE(ID_IMAGE_TILE_HORIZONTALLY, ID_IMAGE_TILE_VERTICALLY, OnTile)
ON_COMMAND(ID_IMAGE_OPEN_IMAGE, OnOpenImage)
ON_COMMAND(ID_IMAGE_SEND, OnSend)
ON_UPDATE_COMMAND_UI(ID_IMAGE_SEND, OnUpdateSend)
ON_COMMAND(ID_IMAGE_NEXT, OnNext)
ON_COMMAND(ID_IMAGE_PREVIOUS, OnPrevious)
ON_COMMAND(ID_IMAGE_FIRST, OnFirst)
ON_COMMAND(ID_IMAGE_LAST, OnLast)
ON_COMMAND(ID_IMAGE_ALBUM, OnAlbum)
ON_UPDATE_COMMAND_UI(ID_IMAGE_NEXT, OnUpdateNext)
ON_UPDATE_COMMAND_UI(ID_IMAGE_PREVIOUS, OnUpdatePrevious)
ON_UPDATE_COMMAND_UI(ID_IMAGE_ALBUM, OnUpdateAlbum)
END_MESSAGE_MAP()

namespace {

constexpr UINT kStringImageTitle = 59711;

// Clears a flag on every way out of a scope.
class FlagScope {
public:
    explicit FlagScope(BOOL& flag)
        : m_flag(flag)
    {
        m_flag = TRUE;
    }
    // Clears the flag instead of restoring its old value, so scopes on the same flag must not be
    // nested; OpenImage tests the flag before it makes one.
    ~FlagScope() { m_flag = FALSE; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    BOOL& m_flag;
};

// The image files of folder (not albums, not sub-folders) in byte order of their names;
// FALSE when the folder cannot be listed.
BOOL ListFolderImages(const CString& folder, CStringArray& out)
{
    CFolderListing listing;
    if (!listing.Read(folder))
        return FALSE;
    std::vector<CString> paths;
    for (const WIN32_FIND_DATA* file = listing.GetFirst(); file; file = listing.GetNext()) {
        if (file->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const CString path = CombinePath(folder, file->cFileName);
        if (!IsAlbumFile(path) && GetFileTypeName(path, nullptr) == 1)
            paths.push_back(path);
    }
    // Compare is case-sensitive, so "B.png" sorts before "a.png".
    std::sort(paths.begin(), paths.end(),
        [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    for (const CString& path : paths)
        out.Add(path);
    // A folder that was read but has no images also gives TRUE, with nothing added.
    return TRUE;
}

} // namespace

CImageDoc::CImageDoc()
{
    // One pane showing the image view (view style 4).
    m_layout.layoutMosaic = 0x10000;
    if (PaneRecord* pane = m_layout.GetPane(1))
        pane->viewStyle = 4;
}

CImageDoc::~CImageDoc()
{
    // OnCloseDocument clears m_listed, so an entry it has already removed is not removed twice.
    if (m_listed)
        RemoveOpenDocument(kOpenKindImage, m_strPathName);
}

void CImageDoc::OpenImage(LPCTSTR path, LPCTSTR source, BOOL activateIfShown)
{
    // A call that arrives while an image is still being opened is dropped, not queued.
    if (m_busyOpening)
        return;
    FlagScope busy(m_busyOpening);
    // A null source and an empty one both mean that the image comes from its folder.
    const CString newSource = source ? source : "";
    // Paths are compared as the file system compares them: with their case.
    if (activateIfShown && path && m_strPathName == path && m_sourcePath == newSource) {
        if (CFrameWnd* frame = GetFrame()) {
            frame->ActivateFrame(-1);
            ::SetForegroundWindow(frame->m_hWnd);
        }
        return;
    }
    // Must come before the new source and path are stored, because NeedsNewList compares them with
    // the old ones.
    if (m_imageList && NeedsNewList(path, newSource))
        ExecuteAction(kActionDropList);
    m_sourcePath = newSource;
    // FALSE keeps the image out of the recent file list, so stepping through a folder does not
    // flood it.
    SetPathName(path, FALSE);
}

void CImageDoc::OpenInThisWindow(LPCTSTR path, LPCTSTR source)
{
    if (!path || !*path)
        return;
    const HWND other = ActivateOpenDocument(kOpenKindImage, path);
    // Stands before the early return, so it runs whether or not another window was found.
    UnlockOpenDocuments();
    CFrameWnd* frame = GetFrame();
    // Finding this very window is no reason to stop: the image is then opened again here, and
    // FALSE below keeps OpenImage from merely activating the window.
    if (other && (!frame || other != frame->m_hWnd))
        return;
    OpenImage(path, source, FALSE);
}

// Renames the document without sending the views an item, so they keep what they show. The source
// and the image list belonged to the old path and are forgotten.
void CImageDoc::SetPathNameOnly(LPCTSTR path)
{
    if (!path || !*path)
        return;
    // The entry is filed under the old path, so it has to go before m_strPathName changes.
    if (m_listed)
        RemoveOpenDocument(kOpenKindImage, m_strPathName);
    m_listed = FALSE;
    CDocument::SetPathName(path, TRUE);
    if (CFrameWnd* frame = GetFrame()) {
        AddOpenDocument(kOpenKindImage, m_strPathName, frame->m_hWnd);
        m_listed = TRUE;
    }
    UpdateTitle(path);
    m_sourcePath.Empty();
    m_imageList.reset();
    m_current = m_previous = -1;
}

void CImageDoc::RequestEdit(BOOL on)
{
    Notify(nullptr, kHintEditMode, on ? 1 : 0);
}

// Without a list the image counts as the only one, index 0 of 1. With a list the index is -1 when
// the image is not in it.
void CImageDoc::GetNavigationPosition(int* index, int* count) const
{
    if (index)
        *index = m_imageList ? m_current : 0;
    if (count)
        *count = m_imageList ? static_cast<int>(m_imageList->GetSize()) : 1;
}

// m_forward is set by the last navigation command: only "previous" clears it, and dropping the
// list sets it again.
void CImageDoc::ContinueInDirection()
{
    if (m_forward)
        OnNext();
    else
        OnPrevious();
}

BOOL CImageDoc::NeedsNewList(LPCTSTR path, LPCTSTR source) const
{
    if (!m_imageList)
        return FALSE;
    const CString newSource = source ? source : "";
    // Going from a folder to an album or back changes the neighbours even if the image is the
    // same.
    if (m_sourcePath.IsEmpty() != newSource.IsEmpty())
        return TRUE;
    if (m_sourcePath.IsEmpty()) {
        if (m_strPathName.IsEmpty() || !path || !*path)
            return FALSE;
        // Moving from /a/1.png to /a/2.png keeps the list; moving to /b/1.png needs a new one.
        return GetFileFolder(m_strPathName) != GetFileFolder(path);
    }
    return m_sourcePath != newSource;
}

void CImageDoc::UpdateTitle(LPCTSTR name)
{
    CString title = LoadResString(kStringImageTitle);
    title += " - ";
    title += name ? name : "";
    CDocument::SetTitle(title);
}

void CImageDoc::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    // Removed under the old path, which the base class call below overwrites.
    if (m_listed)
        RemoveOpenDocument(kOpenKindImage, m_strPathName);
    m_listed = FALSE;
    CDocument::SetPathName(lpszPathName, bAddToMRU);
    if (m_strPathName.IsEmpty())
        return;
    // Adopt takes over the reference from GetItemForFile and releases it when this method ends, so
    // the item is alive throughout Notify.
    const auto item
        = ComPtr<CImageItem>::Adopt(GetItemForFile(m_strPathName, m_sourcePath, nullptr));
    if (CFrameWnd* frame = GetFrame()) {
        AddOpenDocument(kOpenKindImage, m_strPathName, frame->m_hWnd);
        m_listed = TRUE;
    }
    UpdateTitle(m_strPathName);
    // ExecuteAction sets the flag 4 for a step through the list, so the views can tell a step from
    // an ordinary opening.
    Notify(nullptr, (m_openFlags & 4) ? kHintShowNextItem : kHintShowItem,
        reinterpret_cast<DWORD_PTR>(item.Get()));
    m_openFlags = 0;
    ShowListPosition();
}

void CImageDoc::OnCloseDocument()
{
    // MFC's OnCloseDocument normally deletes the document, so the entry is removed first and no
    // member is touched after the base class call.
    if (m_listed)
        RemoveOpenDocument(kOpenKindImage, m_strPathName);
    m_listed = FALSE;
    CCorvaDoc::OnCloseDocument();
}

DWORD CImageDoc::GetDefaultDropEffect(DWORD keyState)
{
    (void)keyState;
    return 1; // copy
}

void CImageDoc::OpenFiles(CStringArray& paths)
{
    // The window shows one image, so only the first path is used.
    if (paths.GetSize() > 0)
        OpenInThisWindow(paths[0], nullptr);
}

void CImageDoc::CollectPaths(CStringArray* ownPaths, CPtrArray* items, CStringArray* itemPaths)
{
    (void)ownPaths;
    (void)items;
    if (itemPaths && !m_strPathName.IsEmpty())
        itemPaths->Add(m_strPathName);
}

void CImageDoc::OpenWindowForKind(int kind, LPCTSTR path)
{
    if (!path)
        return;
    if (kind == 1)
        OpenInThisWindow(path, nullptr);
    else
        CCorvaDoc::OpenWindowForKind(kind, path);
}

// Fills m_imageList from the album or folder and finds the current image in it. If the folder
// gives neither a document nor a listing, m_imageList stays null and ExecuteAction refuses the
// step.
void CImageDoc::BuildImageList()
{
    const BOOL album = !m_sourcePath.IsEmpty();
    const CString folder = album ? m_sourcePath : GetFileFolder(m_strPathName);
    auto list = std::make_unique<CStringArray>();
    CMosaicDoc* found = nullptr;
    CWaitCursor wait;
    const BOOL isNew
        = GetFolderDocument(found, folder, album, TRUE, m_windowFlags & kImageWindowListFlag);
    if (const auto doc = ComPtr<CMosaicDoc>::Adopt(found)) {
        CPtrArray items;
        doc->GetAllItems(items);
        const DocumentSettings& settings = doc->GetSettings();
        // The images are stepped through in the order last used for sorting the album or folder,
        // or by name if no key is stored.
        SortItems(items, settings.lastSortKey ? settings.lastSortKey : kSortName, FALSE,
            settings.lastDescending, doc.Get());
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            CString resolved;
            // Resolved, because the entries are compared with m_strPathName below and opened as
            // they stand.
            doc->ResolveItemPath(resolved, static_cast<CImageItem*>(items[i])->m_path);
            list->Add(resolved);
        }
        // The paths have been copied into the list by now, so the items can be let go.
        ReleaseItems(items);
        // Only a document that GetFolderDocument reports as new gives up its storage; one that
        // already existed is left as it was.
        if (isNew)
            doc->ReleaseStorage();
    }
    // A folder whose mosaic holds no items yet (never browsed) still has its images: they
    // are taken from the folder itself, in name order.
    if (!album && list->GetSize() == 0 && !ListFolderImages(folder, *list) && !found)
        return;
    // Stays -1 when the image is not in the list, which ExecuteAction treats as having no place to
    // step from.
    m_current = -1;
    for (INT_PTR i = 0; i < list->GetSize(); ++i)
        if ((*list)[i] == m_strPathName) {
            m_current = static_cast<int>(i);
            break;
        }
    // Prefetch compares the two after the first step to learn its direction.
    m_previous = m_current;
    m_imageList = std::move(list);
}

BOOL CImageDoc::ExecuteAction(DWORD code)
{
    switch (code) {
    case kActionExplorer:
        if (CFrameWnd* frame = GetFrame())
            frame->SendMessage(WM_COMMAND, ID_FRAME_EXPLORER, 0);
        else
            MessageBeep(MB_ICONEXCLAMATION);
        return TRUE;
    case kActionDropList:
        m_imageList.reset();
        m_current = m_previous = -1;
        m_forward = TRUE;
        ShowListPosition();
        return TRUE;
    case kActionPrevious:
    case kActionNext:
    case kActionFirst:
    case kActionLast:
        break;
    default:
        MessageBeep(MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Built on the first step, so opening a single image does not cost a folder listing.
    if (!m_imageList)
        BuildImageList();
    if (!m_imageList || m_current < 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        return FALSE;
    }
    const int count = static_cast<int>(m_imageList->GetSize());
    switch (code) {
    case kActionNext:
        // Set even when the step is refused at the end of the list.
        m_forward = TRUE;
        if (m_current >= count - 1) {
            MessageBeep(MB_ICONEXCLAMATION);
            return FALSE;
        }
        ++m_current;
        break;
    case kActionPrevious:
        m_forward = FALSE;
        if (m_current == 0) {
            MessageBeep(MB_ICONEXCLAMATION);
            return FALSE;
        }
        --m_current;
        break;
    case kActionFirst:
        m_forward = TRUE;
        // Needs no range check: m_current was not negative, so the list has at least one entry.
        m_current = 0;
        break;
    default:
        m_forward = TRUE;
        m_current = count - 1;
        break;
    }
    // A copy, because opening the image may drop the list it comes from.
    const CString path = (*m_imageList)[m_current];
    if (!path.IsEmpty()) {
        m_openFlags = 4;
        OpenInThisWindow(path, m_sourcePath.IsEmpty() ? nullptr : (LPCTSTR)m_sourcePath);
        // SetPathName clears the flags too, but OpenInThisWindow can return without reaching it,
        // and a later opening must not pass for a step.
        m_openFlags = 0;
    }
    Prefetch();
    return TRUE;
}

void CImageDoc::Prefetch()
{
    if (!m_imageList)
        return;
    const int count = static_cast<int>(m_imageList->GetSize());
    // Guesses that the next step goes the same way: from index 5 to 4 it takes 3, from 4 to 5 it
    // takes 6. After a jump to the first or last image from elsewhere the candidate lies outside
    // the list and nothing is loaded.
    const int candidate = (m_previous >= 0 && m_previous < count && m_previous > m_current)
        ? m_current - 1
        : m_current + 1;
    if (candidate >= 0 && candidate < count) {
        if (const auto item = ComPtr<CImageItem>::Adopt(
                GetItemForFile((*m_imageList)[candidate], m_sourcePath, nullptr))) {
            ImageCacheItem cached;
            ResolveItemPath(cached.path, item->m_path);
            cached.fileTime = item->m_fileTime;
            cached.fileSize = item->m_fileSize;
            cached.info = item->m_fileInfo;
            PrefetchImage(cached.path, &cached);
        }
    }
    // Updated only after the candidate is chosen, since the old value gives the direction.
    m_previous = m_current;
    ShowListPosition();
}

void CImageDoc::ShowListPosition()
{
    // The cast also gives null when there is no frame at all, so one test covers both cases.
    auto* frame = dynamic_cast<CImageFrame*>(GetFrame());
    if (!frame)
        return;
    // The pane counts from 1: index 0 in a list of 12 shows as 1 and 12.
    if (m_imageList && m_current >= 0)
        frame->SetStatusPane(4, static_cast<DWORD_PTR>(m_current + 1),
            static_cast<DWORD_PTR>(m_imageList->GetSize()));
    else
        frame->ClearStatusPane(4);
}

void CImageDoc::OnCloseAll()
{
    CloseOpenDocuments(kOpenKindImage);
}

void CImageDoc::OnTile(UINT id)
{
    CFrameWnd* frame = GetFrame();
    TileOpenDocuments(
        kOpenKindImage, frame ? frame->m_hWnd : nullptr, id == ID_IMAGE_TILE_HORIZONTALLY);
}

void CImageDoc::OnOpenImage()
{
    CFrameWnd* frame = GetFrame();
    char path[MAX_PATH] = {};
    if (!m_strPathName.IsEmpty()) {
        // The folder alone, so that the dialog opens there with no name filled in.
        CString folder = GetFileFolder(m_strPathName);
        if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/')
            folder += '/';
        // The buffer starts zeroed and its last byte is never written, so even a folder path that
        // is cut off stays terminated.
        std::strncpy(path, folder, sizeof path - 1);
    }
    if (ShowOpenImageDialog(frame ? frame->m_hWnd : nullptr, path) != 1 || !path[0])
        return;
    // Dropped even if the chosen image lies in the same folder, so the next step reads the folder
    // afresh.
    ExecuteAction(kActionDropList);
    OpenInThisWindow(path, nullptr);
}

void CImageDoc::OnSend()
{
    if (m_strPathName.IsEmpty())
        return;
    CStringArray paths;
    paths.Add(m_strPathName);
    CFrameWnd* frame = GetFrame();
    SendFilesByMail(frame ? frame->m_hWnd : nullptr, paths);
}

void CImageDoc::OnUpdateSend(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_strPathName.IsEmpty());
}

void CImageDoc::OnNext()
{
    ExecuteAction(kActionNext);
}

void CImageDoc::OnPrevious()
{
    ExecuteAction(kActionPrevious);
}

void CImageDoc::OnFirst()
{
    ExecuteAction(kActionFirst);
}

void CImageDoc::OnLast()
{
    ExecuteAction(kActionLast);
}

void CImageDoc::OnAlbum()
{
    if (!m_sourcePath.IsEmpty())
        RequestOpenWindow(3, m_sourcePath, m_strPathName, 0);
}

void CImageDoc::OnUpdateNext(CCmdUI* pCmdUI)
{
    // Without a list the end is not known yet, so the command stays enabled and ExecuteAction
    // beeps if there is nothing to go to.
    pCmdUI->Enable(!m_imageList || m_current < static_cast<int>(m_imageList->GetSize()) - 1);
}

void CImageDoc::OnUpdatePrevious(CCmdUI* pCmdUI)
{
    // Only index 0 disables it; -1, an image without a known place, leaves it enabled so that the
    // command can build the list.
    pCmdUI->Enable(m_current != 0);
}

void CImageDoc::OnUpdateAlbum(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_sourcePath.IsEmpty());
}
