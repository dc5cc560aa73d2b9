// imagefile/file_types_dialogs.h
//
// The file types dialogs and the model they edit. CFileTypesDlg lists every extension the
// program knows with a check box (associated or not); CEditFileTypeDlg adds an extension or
// edits one. Both change only the in-memory FileTypeSet; EditFileTypes builds the set from the
// registry, runs the list and, on OK, writes the changed entries back through the file
// associations.
#pragma once

#include "imagefile/format_tables.h"
#include "platform/afx/dialog.h"
#include "platform/win32/kernel/kernel.h"

#include <map>
#include <memory>

// One extension as the dialogs show it.
struct FileTypeEntry {
    DWORD kind = 0; // 0 image, 2 movie
    BYTE associated = 1;
    BYTE openByDefault = 0;
    BYTE predefined = 0; // from the built-in table: cannot be removed, type fixed
    BYTE disabled = 0;
    CString extension; // without the dot
    CString type;
    CString description;
    DWORD group = static_cast<DWORD>(-1); // format group of a predefined entry
    BYTE changed = 0; // only changed entries are written back
};

// The entries by lower-case extension, and "ScanAllExtensions".
struct FileTypeSet {
    std::map<CString, std::unique_ptr<FileTypeEntry>> entries;
    DWORD scanAllExtensions = 0;
};

// A type of the operating system's own (upper-case extension, its usual name).
struct SystemFileType {
    const char* extension;
    const char* description;
};
// Any case, without the dot; null when the extension is not one of them.
const SystemFileType* FindSystemFileType(LPCTSTR extension);

// The set as the registry holds it now: the built-in extensions with their associations and
// saved settings, then the types the user added.
void BuildFileTypeSet(FileTypeSet& set);
// Writes the changed entries of set and removes the extensions of before that are gone;
// libraryPath names the library whose folder holds the program. Registry failures are
// ignored, one extension does not stop the others.
void ApplyFileTypeSet(
    const FileTypeSet& set, const std::vector<CString>& before, LPCTSTR libraryPath);
// Builds the set, runs the list over parent and applies it on OK; the dialog's result.
INT_PTR EditFileTypes(CWnd* parent);

class CFileTypesDlg : public CDialog {
public:
    CFileTypesDlg(CWnd* parent, FileTypeSet* set);
    ~CFileTypesDlg() override;

    INT_PTR DoModal() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    HWND List() const;
    int SelectedRow() const;
    FileTypeEntry* EntryOf(int row) const;
    int InsertRow(FileTypeEntry* entry);
    void ShowRow(int row, const FileTypeEntry& entry);
    void UpdateButtons();
    void OnAdd();
    void OnEdit();
    void OnRemove();
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW* draw);

    FileTypeSet* m_set;
    BOOL m_filling = FALSE;
    HFONT m_boldFont = nullptr;
    HGDIOBJ m_savedFont = nullptr;
};

class CEditFileTypeDlg : public CDialog {
public:
    CEditFileTypeDlg(CWnd* parent, FileTypeSet* set, BOOL isNew);

    INT_PTR DoModal() override;
    // Copies the accepted values, all but the extension, into entry and marks it changed.
    void CopyTo(FileTypeEntry& entry) const;

    // Filled by the caller from an entry and read back on IDOK.
    CString m_extension;
    int m_treatAs = 0; // 0 image, 1 movie
    CString m_description;
    CString m_type;
    BOOL m_associated = TRUE;
    BOOL m_openByDefault = FALSE;
    BOOL m_disabled = FALSE;
    BOOL m_predefined = FALSE;
    DWORD m_group = static_cast<DWORD>(-1);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // The message that refuses the typed values, or empty when they are accepted.
    CString Validate();
    void ShowDefaultChoice();
    void OnTypeChosen();

    FileTypeSet* m_set;
    BOOL m_isNew;
};
