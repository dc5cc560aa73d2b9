// imagefile/acquisition/wia_transfer.h
//
// Copying the chosen camera items into files: the job shared by the import, its worker
// thread and the progress dialog (753 "Transferring..."), the transfer of one item, and the
// data callback that reports a file's progress.
#pragma once

#include "imagefile/acquisition/wia_items.h"
#include "platform/afx/dialog.h"
#include "platform/ole/ref_counted.h"

#include <atomic>
#include <mutex>

struct WiaTransferEntry {
    LONG itemType = 0;
    DWORD cookie = 0;
    CString fileName; // in the destination folder
    CString soundName; // the attached sound's file name, empty when none
    BYTE done = 0;
    CString infoText; // each line ends in "\r\n"
    CString errorText;
    FILETIME itemTime {};
};

struct WiaTransferJob {
    // Written by the import when the dialog closes and by the thread after Cancel in an error
    // box; read by the thread once per entry.
    std::atomic<BYTE> stop { 0 };
    BYTE stopped = 0;
    HWND progressWindow = nullptr;
    CString destinationFolder;
    DWORD existingFileMode = 0; // 0 skip, 1 overwrite, 2 a new free name
    BOOL autoRotate = FALSE;
    // The worker writes entries back while the dialog reads the one it shows.
    std::mutex entriesLock;
    std::vector<WiaTransferEntry> entries;
    CString deviceId;
    ComPtr<IGlobalInterfaceTable> interfaceTable;
    HANDLE thread = nullptr;
};

// Reports a file's progress to the job's progress window.
class CWiaDataCallback final
    : public CRefCounted<Implements<IWiaDataCallback, IID_IWiaDataCallback>> {
public:
    explicit CWiaDataCallback(WiaTransferJob* job)
        : m_job(job)
    {
    }
    STDMETHODIMP BandedDataCallback(LONG message, LONG status, LONG percentComplete, LONG offset,
        LONG length, LONG reserved, LONG bufferLength, BYTE* buffer) override;

private:
    WiaTransferJob* m_job;
};

HRESULT TransferWiaItem(IWiaItem* item, LPCTSTR path, WiaTransferJob* job);
// The worker: every entry until the end or a stop (see wia_transfer.cpp).
DWORD WINAPI WiaTransferThread(LPVOID job);

class CWiaTransferDlg : public CDialog {
public:
    CWiaTransferDlg(CWnd* parent, WiaTransferJob* job);
    ~CWiaTransferDlg() override;

    INT_PTR DoModal() override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowEntry(int index);
    void PaintThumbnail(HDC dc, const RECT& box);

    WiaTransferJob* m_job;
    HGLOBAL m_thumbnail = nullptr;
    BOOL m_resumed = FALSE;
};
