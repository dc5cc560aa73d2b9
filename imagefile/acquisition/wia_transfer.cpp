// imagefile/acquisition/wia_transfer.cpp
//
// The transfer worker and its progress dialog. The worker talks to the dialog only with
// notify messages and message boxes it owns; items reach it through the global interface
// table. Files are written beside their target and renamed over it by the camera layer, so a
// stopped or failed transfer leaves no partial file.
#include "imagefile/acquisition/wia_transfer.h"

#include "core/path_functions.h"
#include "core/picture_frame.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "imagefile/file_information.h"
#include "imagefile/shell/jpeg_transform.h"
#include "platform/ole/com_runtime.h"
#include "platform/ole/task_memory.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/acquisition_dialogs.h"

#include <cstring>

namespace {

// Copies camera items into files on a worker thread while a modal dialog shows the progress.
// OnInitDialog stores its window in the job and posts an activation; WindowProc then resumes the
// worker thread. WiaTransferThread takes the entries in order, calls TransferWiaItem for those it
// does not skip, and finally sends index -1, which closes the dialog. Both threads share the
// WiaTransferJob: entry contents are read and written under entriesLock, and the stop flag is
// atomic.
constexpr const char* kWiaTransferImportDevice = "ImportDevice";

void AddLine(CString& text, const CString& line)
{
    text += line + "\r\n";
}

} // namespace

STDMETHODIMP CWiaDataCallback::BandedDataCallback(
    LONG message, LONG, LONG percentComplete, LONG, LONG, LONG, LONG, BYTE*)
{
    // Only status messages move the bar. The answer is S_OK even after a stop, so the file under
    // way runs to its end and the worker sees the flag before the next entry.
    if (message == IT_MSG_STATUS && m_job && m_job->progressWindow)
        ::SendNotifyMessage(m_job->progressWindow, WM_KDX_WIA_FILE_PROGRESS, 0, percentComplete);
    return S_OK;
}

// Asks the item for its data transfer interface and has it write straight to a file named by path,
// which is UTF-8 here. The call returns when the transfer has ended; meanwhile the callback
// reports to the job's window, so job must outlive the call.
HRESULT TransferWiaItem(IWiaItem* item, LPCTSTR path, WiaTransferJob* job)
{
    ComPtr<IWiaDataTransfer> transfer;
    HRESULT hr = item->QueryInterface(
        IID_IWiaDataTransfer, reinterpret_cast<void**>(transfer.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    ComPtr<CWiaDataCallback> callback;
    callback.Attach(new CWiaDataCallback(job));
    const std::u16string wide = glimmora::os::WideFromUtf8(path);
    STGMEDIUM medium {};
    medium.tymed = TYMED_FILE;
    // The name must lie in COM task memory, because a storage medium's file name is freed with
    // CoTaskMemFree. The size includes the terminator: "a.jpg" takes (5 + 1) * 2 = 12 bytes.
    medium.lpszFileName
        = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!medium.lpszFileName)
        return E_OUTOFMEMORY;
    std::memcpy(medium.lpszFileName, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
    hr = transfer->idtGetData(&medium, callback.Get());
    ReleaseStgMedium(&medium);
    return hr;
}

DWORD WINAPI WiaTransferThread(LPVOID parameter)
{
    auto* job = static_cast<WiaTransferJob*>(parameter);
    // COM is initialised for this thread itself. The items belong to another apartment, so entries
    // carry table cookies, and each pointer is fetched here.
    CoInitialize(nullptr);
    FILETIME newest {};
    bool haveNewest = false;
    for (size_t i = 0; i < job->entries.size() && !job->stop; ++i) {
        if (job->progressWindow)
            ::SendNotifyMessage(job->progressWindow, WM_KDX_WIA_PROGRESS, i, 0);
        Sleep(0);
        // The work is done on a copy so that the lock is not held during a slow transfer or an
        // error box. The copy goes back whole further down, so a change made to this entry in the
        // meantime would be overwritten.
        WiaTransferEntry entry;
        {
            std::lock_guard lock(job->entriesLock);
            entry = job->entries[i];
        }
        ComPtr<IWiaItem> item;
        HRESULT hr = job->interfaceTable->GetInterfaceFromGlobal(
            entry.cookie, IID_IWiaItem, reinterpret_cast<void**>(item.GetAddressOf()));
        bool failed = FAILED(hr);
        if (!failed) {
            CString target = CombinePath(job->destinationFolder, entry.fileName);
            bool skip = false;
            if (job->existingFileMode != 1
                && GetFileAttributes(target) != INVALID_FILE_ATTRIBUTES) {
                // A skipped file gets an error line but leaves failed false: no error box appears,
                // done stays 0 and the loop goes on.
                if (job->existingFileMode == 0) {
                    AddLine(entry.errorText, FormatResString(59607, target));
                    skip = true;
                } else {
                    const CString old = target;
                    // MakeUniqueFileName changes target in place, hence the copy kept for the
                    // messages.
                    if (!MakeUniqueFileName(target)) {
                        AddLine(entry.errorText, LoadResString(59622) + ": " + old);
                        skip = true;
                    } else {
                        const CString oldName = entry.fileName;
                        const int slash = target.ReverseFind('/');
                        // Only the last path part goes back into the entry: for "/pics/b.jpg" the
                        // slash is at 5 and Mid(6) gives "b.jpg".
                        entry.fileName = slash >= 0 ? target.Mid(slash + 1) : target;
                        AddLine(entry.infoText, FormatResString(59646, old, target));
                        // The picture that names this sound follows the new name.
                        if (entry.itemType & WiaItemTypeAudio) {
                            // The mutex is not recursive; this is allowed because the lock that
                            // read the entry has already been released.
                            std::lock_guard lock(job->entriesLock);
                            for (WiaTransferEntry& other : job->entries)
                                if (other.soundName.CompareNoCase(oldName) == 0)
                                    other.soundName = entry.fileName;
                        }
                    }
                }
            }
            if (!skip) {
                hr = TransferWiaItem(item.Get(), target, job);
                failed = FAILED(hr);
                if (!failed) {
                    entry.done = 1;
                    // Sounds do not count for the newest time, and neither do skipped or failed
                    // items, as this runs only after a successful transfer.
                    if (!(entry.itemType & WiaItemTypeAudio)
                        && (!haveNewest || CompareFileTime(&entry.itemTime, &newest) > 0)) {
                        newest = entry.itemTime;
                        haveNewest = true;
                    }
                    CImageFileInfo info;
                    // Rotation is an extra on a file that is already complete. Its result is not
                    // looked at, so the entry stays done if it fails.
                    if (job->autoRotate && (entry.itemType & WiaItemTypeImage)
                        && GetImageFileInfo(target, &info) == 1)
                        AutoRotateJpegFile(job->progressWindow, target, &info);
                }
            }
        }
        {
            std::lock_guard lock(job->entriesLock);
            job->entries[i] = entry;
        }
        item.Reset();
        // Written after each entry rather than once at the end, so a stopped import still records
        // the newest picture it fetched for this device.
        if (haveNewest && !job->deviceId.IsEmpty())
            WriteSettingBinary(kWiaTransferImportDevice, job->deviceId, &newest, sizeof newest);
        if (failed && job->progressWindow) {
            CString text;
            FormatWiaError(hr, text);
            // The second button, Try Again, is the default. Continue matches neither test below,
            // so the loop moves on to the next entry.
            const int answer = ::MessageBox(job->progressWindow, text, LoadResString(59449),
                MB_CANCELTRYCONTINUE | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
            // Stepping back undoes the loop's increment, so the same entry runs again. At entry 0
            // the unsigned index wraps round and the increment brings it back to 0.
            if (answer == IDCANCEL || answer == IDABORT)
                job->stop = 1;
            else if (answer == IDTRYAGAIN || answer == IDRETRY)
                --i;
        }
    }
    // Set before the closing message, so that code running after the dialog ends finds the final
    // value.
    job->stopped = job->stop;
    if (job->progressWindow)
        ::SendNotifyMessage(job->progressWindow, WM_KDX_WIA_PROGRESS, static_cast<WPARAM>(-1), 0);
    Sleep(0);
    CoUninitialize();
    return 0;
}

// --- The progress dialog ---------------------------------------------------------------------

CWiaTransferDlg::CWiaTransferDlg(CWnd* parent, WiaTransferJob* job)
    : m_job(job)
{
    m_pParentWnd = parent;
}

CWiaTransferDlg::~CWiaTransferDlg()
{
    if (m_thumbnail)
        GlobalFree(m_thumbnail);
}

INT_PTR CWiaTransferDlg::DoModal()
{
    InitModalIndirect(FindAcquisitionDialog(IDD_WIA_TRANSFER), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CWiaTransferDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Must be set before the worker is resumed, because the worker sends its progress to this
    // window and skips the messages while it is null.
    m_job->progressWindow = m_hWnd;
    const auto count = static_cast<LPARAM>(m_job->entries.size());
    ::SendDlgItemMessage(m_hWnd, IDC_WIA_OVERALL, PBM_SETRANGE32, 0, count);
    ::SendDlgItemMessage(m_hWnd, IDC_WIA_OVERALL, PBM_SETPOS, 0, 0);
    ::SendDlgItemMessage(m_hWnd, IDC_WIA_FILE_PROGRESS, PBM_SETRANGE32, 0, 100);
    ::SendDlgItemMessage(m_hWnd, IDC_WIA_FILE_PROGRESS, PBM_SETPOS, 0, 0);
    CString text;
    text.Format(LoadResString(59980), 0u, static_cast<unsigned>(count));
    ::SetDlgItemText(m_hWnd, IDC_WIA_COUNT, text);
    // The worker starts once the dialog can take its messages.
    ::PostMessage(m_hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
    return TRUE;
}

// Runs on the dialog's thread when the worker starts an entry. The index doubles as the number of
// entries already dealt with, so the overall bar shows 0 during the first one.
void CWiaTransferDlg::ShowEntry(int index)
{
    // The old thumbnail goes first; if the new one cannot be read, the box shows the placeholder
    // text instead of the previous picture.
    if (m_thumbnail) {
        GlobalFree(m_thumbnail);
        m_thumbnail = nullptr;
    }
    if (index >= 0 && static_cast<size_t>(index) < m_job->entries.size()) {
        DWORD cookie = 0;
        CString fileName;
        {
            // Cookie and name are copied out so that the lock is released before the camera is
            // asked for the thumbnail, and the worker need not wait for that.
            std::lock_guard lock(m_job->entriesLock);
            cookie = m_job->entries[static_cast<size_t>(index)].cookie;
            fileName = m_job->entries[static_cast<size_t>(index)].fileName;
        }
        ComPtr<IWiaItem> item;
        if (SUCCEEDED(m_job->interfaceTable->GetInterfaceFromGlobal(
                cookie, IID_IWiaItem, reinterpret_cast<void**>(item.GetAddressOf()))))
            ReadWiaThumbnail(item.Get(), &m_thumbnail);
        ::SetDlgItemText(m_hWnd, IDC_WIA_FILE_NAME, fileName);
    }
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_WIA_THUMBNAIL), nullptr, TRUE);
    ::SendDlgItemMessage(m_hWnd, IDC_WIA_OVERALL, PBM_SETPOS, static_cast<WPARAM>(index), 0);
    ::SendDlgItemMessage(m_hWnd, IDC_WIA_FILE_PROGRESS, PBM_SETPOS, 0, 0);
    CString text;
    text.Format(LoadResString(59980), static_cast<unsigned>(index),
        static_cast<unsigned>(m_job->entries.size()));
    ::SetDlgItemText(m_hWnd, IDC_WIA_COUNT, text);
}

void CWiaTransferDlg::PaintThumbnail(HDC dc, const RECT& box)
{
    HBRUSH face = ::GetSysColorBrush(COLOR_BTNFACE);
    ::FillRect(dc, &box, face);
    if (!m_thumbnail) {
        RECT r = box;
        ::SetBkMode(dc, TRANSPARENT);
        ::DrawText(dc, LoadResString(59983), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    // The memory block is a header followed directly by the pixels: header + 1 is passed as the
    // bits, so the block must have no colour table.
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(m_thumbnail));
    RECT fit {};
    FitRectToFrame(&fit, &box, header->biWidth, header->biHeight, FIT_HCENTER | FIT_VCENTER);
    ::SetStretchBltMode(dc, HALFTONE);
    ::StretchDIBits(dc, fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top, 0, 0,
        header->biWidth, header->biHeight, header + 1, reinterpret_cast<BITMAPINFO*>(header),
        DIB_RGB_COLORS, SRCCOPY);
    GlobalUnlock(m_thumbnail);
}

LRESULT CWiaTransferDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The test against 0 keeps WM_NULL from being taken for a progress message should the message
    // number be 0.
    if (message == WM_KDX_WIA_PROGRESS && message != 0) {
        // The worker's -1 arrives as a huge unsigned WPARAM; the signed casts turn it back into
        // -1.
        const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (index == -1)
            EndDialog(IDOK);
        else
            ShowEntry(index);
        return 0;
    }
    if (message == WM_KDX_WIA_FILE_PROGRESS && message != 0) {
        ::SendDlgItemMessage(
            m_hWnd, IDC_WIA_FILE_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(lParam), 0);
        return 0;
    }
    // A window is activated many times, so m_resumed lets the thread be resumed only once. The
    // dialog is painted first, and the message still reaches the base class below.
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && !m_resumed && m_job->thread) {
        m_resumed = TRUE;
        ::UpdateWindow(m_hWnd);
        ::ResumeThread(m_job->thread);
    }
    if (message == WM_DRAWITEM && wParam == IDC_WIA_THUMBNAIL) {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        PaintThumbnail(draw->hDC, draw->rcItem);
        return TRUE;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
