// imagefile/acquisition/wia_select_dialog.h
//
// CWiaSelectDlg (751 "Get Pictures from Camera"): the camera's pictures and movies as thumbnails
// with check boxes, oldest first, with helpers to tick all, none, the new ones, those from the
// selected one on, or the protected ones; the thumbnails load in a thread of their own.
#pragma once

#include "imagefile/acquisition/wia_items.h"
#include "platform/afx/dialog.h"

#include <atomic>

class CWiaSelectDlg : public CDialog {
public:
    CWiaSelectDlg(CWnd* parent, IWiaDevMgr* manager, IGlobalInterfaceTable* table);
    ~CWiaSelectDlg() override;

    // IDOK when at least one item is ticked and "&Get" was pressed; IDABORT when no camera
    // could be chosen as it opened (the person was told why; GetDeviceError gives it).
    INT_PTR DoModal() override;

    const CString& GetDeviceId() const { return m_deviceId; }
    HRESULT GetDeviceError() const { return m_deviceError; }
    const std::vector<WiaItemRecord*>& GetPictures() const { return m_items.pictures; }
    const std::vector<WiaSoundRecord*>& GetSounds() const { return m_items.sounds; }
    UINT CountChecked() const;

    BYTE m_autoRotate = 0;
    BYTE m_deleteAfterTransfer = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND List() const;
    // A camera from the manager's chooser; a new one replaces the list. A failure is told
    // and kept in m_deviceError.
    void SelectDevice(BOOL allowDefault);
    void FillList();
    void ReleaseRecords();
    void StartThumbnails();
    void StopThumbnails();
    static DWORD WINAPI ThumbnailThread(LPVOID dialog);
    void UpdateCountText();
    void UpdateButtons();
    void ShowItemInfo(int index);
    void DrawItem(NMLVCUSTOMDRAW* draw);
    RECT CheckBoxRect(const RECT& icon) const;
    void OnItemClick(int index, POINT at);
    // Ticks each record for which tick answers TRUE; repaints.
    template <class F> void TickWhere(F tick);

    ComPtr<IWiaDevMgr> m_manager;
    ComPtr<IGlobalInterfaceTable> m_table;
    CString m_deviceId;
    HRESULT m_deviceError = S_OK; // why the last choice of a camera failed
    ComPtr<IWiaItem> m_root;
    WiaItemLists m_items;
    std::atomic<LONG> m_stopCounter { 0 };
    HANDLE m_thumbnailThread = nullptr;
    BOOL m_selectionChanged = FALSE;
};
