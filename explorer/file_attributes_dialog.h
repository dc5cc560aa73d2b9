// explorer/file_attributes_dialog.h
//
// CFileAttributesDlg: "File Attributes For", which shows and changes the read-only, hidden,
// archive and system attributes and the modified, created and accessed times of the files of
// one or more item records. Paths are resolved through the owning document, so album items
// and files on removable media are handled like any other. On this system hidden means a
// leading '.' and system does not exist: setting either changes nothing on the file.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/dialog.h"
#include "platform/win32/kernel/kernel.h"

#include <functional>

class CBaseItem;
class CMosaicDoc;

class CFileAttributesDlg : public CDialog {
public:
    // items (CBaseItem*) stay the caller's; document may be null.
    CFileAttributesDlg(CWnd* parent, CPtrArray* items, CMosaicDoc* document);

    INT_PTR DoModal() override;
    CString GetItemFullPath(CBaseItem* item) const;
    // 0 when the item's file can be reached (asking for its disk when it is on one).
    int EnsureItemAvailable(CBaseItem* item);
    // TRUE when every file took the change.
    BOOL ApplyAttributes();
    BOOL ApplyTimes();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ApplyEnabling();
    void PutTime(int row, const SYSTEMTIME& time);
    // Reports a failed file; FALSE when the user stops the command (or it was the last file).
    BOOL ReportFailure(const CString& path, DWORD error, BOOL last);
    // The attributes of an item's file (at path) once it is in reach; 0, or the error that
    // kept them (ERROR_FILE_NOT_FOUND for a file out of reach).
    DWORD ReadAttributes(CBaseItem* item, const CString& path, DWORD& attributes);
    BOOL ReadOneFile();
    // Runs change on each item's file (its path and attributes) in array order; a failure
    // (change's error code, or a file out of reach) is reported and the user decides whether
    // to go on. When every file took the change, success is announced if change marked at
    // least one file changed, unchanged otherwise.
    BOOL ForEachFile(
        const std::function<DWORD(const CString& path, DWORD attributes, BOOL& changed)>& change,
        LPCTSTR success, LPCTSTR unchanged);

    CPtrArray* m_pItems;
    CMosaicDoc* m_pDocument;
    SYSTEMTIME m_times[3] {}; // the one file's modified, created and accessed times, local
};

// Runs the dialog for the items; nothing for a null window or an empty array.
void ShowFileAttributesDialog(HWND parent, CPtrArray* items, CMosaicDoc* document);
