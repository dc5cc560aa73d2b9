// explorer/folder_history.cpp
//
// Recording, stepping and the drop-down menus of the folder history.
#include "explorer/folder_history.h"

#include "core/path_functions.h"
#include "core/string_resources.h"
#include "platform/win32/user/user.h"

// Keeps the visited folders, oldest first, and a position among them. A selection reported by the
// tree goes to the end of the list and becomes the position, while Back and Forward move only the
// position and let the tree follow with recording off. Building a menu also fills the map from
// command ids to paths, so it must precede the command it serves. Menu and dialog choices leave
// recording as it is, so while it is on they count as new visits.
void CFolderHistory::RecordSelection(LPCTSTR path)
{
    if (!m_recording || !path || !*path)
        return;
    // Paths compare as the file system does: case counts.
    for (INT_PTR i = 0; i < m_history.GetSize(); ++i) {
        if (m_history[i] == path) {
            // Visiting A again in A, B, C gives B, C, A.
            m_history.RemoveAt(i);
            break;
        }
    }
    m_history.Add(path);
    m_position = m_history.GetSize() - 1;
}

void CFolderHistory::Step(INT_PTR delta)
{
    if (m_history.GetSize() == 0)
        return;
    INT_PTR position = m_position + delta;
    // Steps past either end stay on the first or last entry, which is then selected again.
    if (position < 0)
        position = 0;
    if (position > m_history.GetSize() - 1)
        position = m_history.GetSize() - 1;
    m_position = position;
    const CString path = m_history[m_position];
    if (path.IsEmpty())
        return;
    // The list keeps its order while the tree follows.
    m_recording = FALSE;
    m_tree.SelectFolderByPath(path);
    m_recording = TRUE;
}

void CFolderHistory::OnBack()
{
    Step(-1);
}

void CFolderHistory::OnForward()
{
    Step(+1);
}

void CFolderHistory::BuildHistoryMenu(HMENU menu, BOOL forward)
{
    if (!menu)
        return;
    DeleteMenu(menu, 0, MF_BYPOSITION);
    m_menuMap.RemoveAll();
    int n = 0;
    const INT_PTR step = forward ? 1 : -1;
    // Entries run outward from the position: with five folders and position 2, Back lists 1, 0 and
    // Forward 3, 4.
    for (INT_PTR i = m_position + step;
         i >= 0 && i < m_history.GetSize() && n < kHistoryMenuEntries; i += step, ++n) {
        const CString& path = m_history[i];
        const UINT id = ID_FOLDER_HISTORY_FIRST + n;
        m_menuMap.SetAt(id, path);
        CString text = GetFileName(path);
        // A path without a file name part is shown whole.
        if (text.IsEmpty())
            text = path;
        InsertMenu(menu, n, MF_BYPOSITION | MF_STRING, id, text);
    }
}

void CFolderHistory::SelectOrReport(const CString& path)
{
    if (m_tree.SelectFolderByPath(path))
        return;
    CString text;
    text.Format("Folder \"%s\" is not found!", static_cast<LPCTSTR>(path));
    AppMessageBox(m_tree.GetTreeWindow(), text, MB_ICONHAND);
}

BOOL CFolderHistory::OnHistoryMenuCommand(UINT id)
{
    CString path;
    if (m_menuMap.Lookup(id, path))
        SelectOrReport(path);
    return TRUE;
}

void CFolderHistory::SelectChosenPath(LPCTSTR path)
{
    if (path && *path)
        SelectOrReport(path);
}

void CFolderHistory::RenameHistoryEntry(LPCTSTR oldPath, LPCTSTR newPath)
{
    if (!oldPath || !newPath)
        return;
    for (INT_PTR i = 0; i < m_history.GetSize(); ++i) {
        if (m_history[i] == oldPath) {
            // Replaced in place, so the order and m_position stay valid.
            m_history[i] = newPath;
            return;
        }
    }
}
