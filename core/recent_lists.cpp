// core/recent_lists.cpp
//
// The four recent lists, their registry form, the update rule and the recent-file menus.
#include "core/recent_lists.h"

#include "core/album_list.h"
#include "core/options.h"
#include "core/settings.h"

#include <mutex>

namespace {

// The index is the list number. There are four sections but five first ids: the copy menu shows
// the move list under ids of its own, so a command tells which of the two menus it came from.
constexpr const char* kSections[4] = { "Album LRU", "Image LRU", "Folder LRU", "MoveDir LRU" };
constexpr UINT kFirstIds[5] = { 33000, 33100, 33200, 33300, 36300 };

std::recursive_mutex g_lock; // the lists and the menu map
CStringArray g_lists[4];
// Command id to path, written by FillRecentMenu and read by GetRecentMenuPath.
CMap<DWORD, DWORD, CString, LPCTSTR> g_menuMap;

// The array of a list number (3 and 4 share one), or null.
CStringArray* ListOf(int list)
{
    if (list < 0 || list > 4)
        return nullptr;
    return &g_lists[list == kRecentCopyFolders ? kRecentMoveFolders : list];
}

// Menus take the character after '&' as a mnemonic: a path shows its own '&' doubled.
CString RecentListsMenuText(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        out += text[i];
        if (text[i] == '&')
            out += '&';
    }
    return out;
}

CString LastPart(const CString& path)
{
    const int slash = path.ReverseFind('/');
    // A path ending in '/' is shown whole, as its last part would be an empty menu text.
    if (slash < 0 || slash == path.GetLength() - 1)
        return path;
    return path.Mid(slash + 1);
}

} // namespace

void LoadRecentLists()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // Values are named "0", "1" and so on, newest first. Entries are appended in that order to
    // what the lists already hold, and empty values are skipped, so gaps close up.
    for (int i = 0; i < kRecentListSize; ++i) {
        CString name;
        name.Format("%d", i);
        for (int list = 0; list < 4; ++list) {
            const CString value = ReadSettingString(kSections[list], name, "");
            if (!value.IsEmpty())
                g_lists[list].Add(value);
        }
    }
}

void SaveRecentLists()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    for (int i = 0; i < kRecentListSize; ++i) {
        CString name;
        name.Format("%d", i);
        for (int list = 0; list < 4; ++list) {
            const CStringArray& entries = g_lists[list];
            // Slots past the end are written as "", or entries of a longer list saved earlier
            // would come back at the next load.
            WriteSettingString(kSections[list], name, i < entries.GetSize() ? entries[i] : "");
        }
    }
}

void UpdateRecentList(int list, LPCTSTR path, BOOL remove)
{
    CStringArray* entries = ListOf(list);
    if (!entries || !path || !*path)
        return;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    INT_PTR found = -1;
    // The comparison is exact, case included, so two spellings of one folder are two entries.
    for (INT_PTR i = 0; i < entries->GetSize() && found < 0; ++i) {
        if ((*entries)[i] == path)
            found = i;
    }
    if (found >= 0) {
        // Copied before RemoveAt destroys the element. With a, b, c in the list, using b gives b,
        // a, c, and the length stays the same.
        const CString stored = (*entries)[found];
        entries->RemoveAt(found);
        if (!remove)
            entries->InsertAt(0, stored);
        return;
    }
    if (remove)
        return;
    entries->InsertAt(0, path);
    // Only a new path makes the list longer, so the oldest entry is dropped only here.
    while (entries->GetSize() > kRecentListSize)
        entries->RemoveAt(kRecentListSize);
}

BOOL IsRecentListEmpty(int list)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    const CStringArray* entries = ListOf(list);
    return !entries || entries->GetSize() == 0;
}

void ClearRecentList(int list)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (CStringArray* entries = ListOf(list))
        entries->RemoveAll();
}

BOOL GetRecentList(int list, CStringArray& out, UINT* firstId)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    out.RemoveAll();
    const CStringArray* entries = ListOf(list);
    // kFirstIds is indexed only when ListOf has accepted the number; a bad one gives id 0, an
    // empty out and FALSE.
    if (firstId)
        *firstId = entries ? kFirstIds[list] : 0;
    if (!entries)
        return FALSE;
    // The caller gets a copy, which it can walk without holding the lock.
    out.Copy(*entries);
    return TRUE;
}

void FillRecentMenu(int list, HMENU popup)
{
    const CStringArray* entries = ListOf(list);
    if (!entries || !popup)
        return;
    CPtrArray albums;
    // The album list is loaded before the lock is taken, so other users of the recent lists do not
    // wait for it. The entries belong to this method and are deleted at its end.
    if (list == kRecentAlbums)
        LoadAlbumList(albums);
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        // Removes from the top until a Browse command comes first; that command and what follows
        // it stay. The position is always 0 because the remaining items move up.
        while (GetMenuItemCount(popup) > 0) {
            const UINT id = GetMenuItemID(popup, 0);
            if (id == kCommandMoveBrowse || id == kCommandCopyBrowse)
                break;
            DeleteMenu(popup, 0, MF_BYPOSITION);
        }
        const BOOL folderList = list == kRecentMoveFolders || list == kRecentCopyFolders;
        UINT id = kFirstIds[list];
        UINT position = 0;
        for (INT_PTR i = 0; i < entries->GetSize(); ++i) {
            const CString& path = (*entries)[i];
            CString text;
            if (list == kRecentAlbums) {
                const CAlbumListEntry* listed = nullptr;
                for (void* p : albums) {
                    // Albums are matched by exact path to get their display name; if several
                    // match, the last one counts.
                    if (static_cast<CAlbumListEntry*>(p)->path == path)
                        listed = static_cast<CAlbumListEntry*>(p);
                }
                // A skipped album uses up no id, so the ids in the menu stay consecutive.
                if (!listed)
                    continue; // no longer an album the program knows
                text = listed->name;
            } else {
                text = folderList ? LastPart(path) : path;
            }
            text = RecentListsMenuText(text);
            if ((list == kRecentAlbums || folderList) && g_ShowPath)
                text += "|[" + RecentListsMenuText(path) + "]";
            // Refilling a menu overwrites the paths of its ids. The third item of the copy menu,
            // for example, has id 36302.
            g_menuMap.SetAt(id, path);
            // Folder items go in at the top, ahead of the Browse command kept above; the other
            // lists are simply appended.
            if (folderList)
                InsertMenu(popup, position++, MF_BYPOSITION | MF_STRING, id, text);
            else
                AppendMenu(popup, MF_STRING, id, text);
            ++id;
        }
        // The separator divides the folders from Browse and is left out when there are none.
        if (folderList && position > 0)
            InsertMenu(popup, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    }
    for (void* p : albums)
        delete static_cast<CAlbumListEntry*>(p);
}

CString GetRecentMenuPath(int list, UINT commandId)
{
    (void)list;
    // The id alone finds the path, as each list numbers its items from its own first id. An id not
    // in the map leaves the result empty.
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    CString path;
    g_menuMap.Lookup(commandId, path);
    return path;
}
