// explorer/folder_history.h
//
// The folder history of a folder tree: the folders visited in one explorer window, each
// once, most recent last, with a position that Back and Forward move; the drop-down menus of
// the Back and Forward buttons list up to ten entries each. The history lives as long as its
// view and is never stored. The tree itself is reached through IFolderTreeSelector.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

inline constexpr UINT ID_FOLDER_FORWARD = 37146;
inline constexpr UINT ID_FOLDER_BACK = 37147;
inline constexpr UINT ID_FOLDER_HISTORY = 37148;
inline constexpr UINT ID_FOLDER_HISTORY_FIRST = 37149;
inline constexpr UINT ID_FOLDER_HISTORY_LAST = 37159;
inline constexpr int kHistoryMenuEntries = 10;

// What the history needs of the folder tree.
class IFolderTreeSelector {
public:
    // Selects the folder in the tree; the tree then calls RecordSelection.
    virtual BOOL SelectFolderByPath(LPCTSTR path) = 0;
    virtual HWND GetTreeWindow() const = 0;

protected:
    ~IFolderTreeSelector() = default;
};

class CFolderHistory {
public:
    explicit CFolderHistory(IFolderTreeSelector& tree)
        : m_tree(tree)
    {
    }

    // The first navigation by path starts the recording, so the folders the tree selects
    // while it fills itself are not recorded.
    void StartRecording() { m_recording = TRUE; }
    // A selection change of the tree; an empty path (a virtual folder) is not recorded.
    void RecordSelection(LPCTSTR path);

    BOOL CanGoBack() const { return m_history.GetSize() > 0 && m_position > 0; }
    BOOL CanGoForward() const
    {
        return m_history.GetSize() > 0 && m_position < m_history.GetSize() - 1;
    }
    void OnBack();
    void OnForward();
    // Refills a drop-down: its placeholder at position 0 goes, the entries come at 0, 1, ...
    void BuildHistoryMenu(HMENU menu, BOOL forward);
    // TRUE for every id of the range; an id the last drop-down did not list does nothing.
    BOOL OnHistoryMenuCommand(UINT id);
    // The path chosen in the history dialog (after OK).
    void SelectChosenPath(LPCTSTR path);
    void RenameHistoryEntry(LPCTSTR oldPath, LPCTSTR newPath);

    const CStringArray& GetHistory() const { return m_history; }
    INT_PTR GetPosition() const { return m_position; }
    // What a tree built anew in the same window takes over from the one it replaces.
    void Restore(const CStringArray& history, INT_PTR position, BOOL recording)
    {
        m_history.Copy(history);
        m_position = position;
        m_recording = recording;
    }
    BOOL IsRecording() const { return m_recording; }

private:
    void Step(INT_PTR delta);
    void SelectOrReport(const CString& path);

    IFolderTreeSelector& m_tree;
    CStringArray m_history;
    INT_PTR m_position = 0;
    BOOL m_recording = FALSE;
    CMap<UINT, UINT, CString, LPCTSTR> m_menuMap;
};
