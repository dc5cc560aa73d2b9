// imagefile/acquisition/wia_select_dialog.cpp
//
// The camera picture chooser. The list is an owner-data icon list painted here item by
// item: the thumbnail (or "Reading..."), a check box at its top right, the item's marks at its
// bottom left and a frame. The thumbnail thread touches a record's thumbnail only under the
// record's lock and tells the dialog with a notify message; the records themselves live until
// the thread has been stopped.
#include "imagefile/acquisition/wia_select_dialog.h"

#include "core/display_texts.h"
#include "core/picture_frame.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/ole/com_runtime.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/acquisition_dialogs.h"

#include <algorithm>
#include <cstring>

namespace {

// Settings section that holds, under each device id, the time the "new files" button compares
// with.
constexpr const char* kImportDevice = "ImportDevice";
constexpr int kThumbSide = 64;

// The marks drawn at the bottom left of an item, with the letter that stands for each.
struct Mark {
    const char* letter;
    COLORREF color;
};
constexpr Mark kMovie = { "M", RGB(40, 90, 200) };
constexpr Mark kRaw = { "R", RGB(160, 80, 0) };
constexpr Mark kProtected = { "P", RGB(180, 0, 0) };
constexpr Mark kAttachment = { "S", RGB(0, 130, 60) };

// A flat check box: a white square in a dark frame, with a tick when checked.
void DrawCheckBox(HDC dc, const RECT& box, bool checked)
{
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &box, white);
    ::DeleteObject(white);
    HBRUSH dark = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
    ::FrameRect(dc, &box, dark);
    ::DeleteObject(dark);
    if (!checked)
        return;
    HPEN pen = ::CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    // The old pen is kept and selected again before the new one is deleted, because GDI does not
    // delete a pen that is still selected into a device context.
    HGDIOBJ old = ::SelectObject(dc, pen);
    // For a 16 by 16 box at 0,0 the tick runs from (4,8) down to (6,12) and up to (12,4).
    const int w = box.right - box.left, h = box.bottom - box.top;
    ::MoveToEx(dc, box.left + w / 4, box.top + h / 2, nullptr);
    ::LineTo(dc, box.left + w * 2 / 5, box.bottom - h / 4);
    ::LineTo(dc, box.right - w / 4, box.top + h / 4);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

} // namespace

CWiaSelectDlg::CWiaSelectDlg(CWnd* parent, IWiaDevMgr* manager, IGlobalInterfaceTable* table)
    : m_manager(manager)
    , m_table(table)
{
    m_pParentWnd = parent;
}

// The thread walks the records, so it has to end before they are freed. The records outlive
// DoModal and go only here or at a change of camera, so the ticks can still be read after OK.
CWiaSelectDlg::~CWiaSelectDlg()
{
    StopThumbnails();
    ReleaseRecords();
}

INT_PTR CWiaSelectDlg::DoModal()
{
    InitModalIndirect(FindAcquisitionDialog(IDD_WIA_SELECT), m_pParentWnd);
    return CDialog::DoModal();
}

HWND CWiaSelectDlg::List() const
{
    return ::GetDlgItem(m_hWnd, IDC_WIA_ITEMS);
}

// Counted from the records on each call; no separate total has to be kept in step with the ticks.
UINT CWiaSelectDlg::CountChecked() const
{
    return static_cast<UINT>(std::count_if(m_items.pictures.begin(), m_items.pictures.end(),
        [](const WiaItemRecord* r) { return r->checked != 0; }));
}

BOOL CWiaSelectDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    HWND list = List();
    // The image list holds no pictures. It only gives the list view its 64 by 64 icon size, while
    // DrawItem paints the contents.
    HIMAGELIST images = ImageList_Create(kThumbSide, kThumbSide, ILC_COLOR24, 0, 1);
    ::SendMessage(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    // The height of the list's text sets the row spacing: with text 13 pixels high, the cells are
    // 96 by 89.
    TEXTMETRIC metrics {};
    HDC dc = ::GetDC(list);
    ::GetTextMetrics(dc, &metrics);
    ::ReleaseDC(list, dc);
    ::SendMessage(list, LVM_SETICONSPACING, 0, MAKELONG(96, metrics.tmHeight + 76));
    SelectDevice(TRUE);
    ::SetCursor(old);
    // Without a camera the chooser would only offer an empty list: the import ends at the
    // message that said why.
    if (!m_root && FAILED(m_deviceError)) {
        EndDialog(IDABORT);
        return TRUE;
    }
    UpdateButtons();
    return TRUE;
}

// Lets the user pick a camera and rebuilds the list when it differs from the current one. With
// allowDefault, a sole camera is taken without asking; otherwise the dialog appears even for one
// device, so the button always offers a choice.
void CWiaSelectDlg::SelectDevice(BOOL allowDefault)
{
    BSTR id = nullptr;
    ComPtr<IWiaItem> root;
    const HRESULT hr = m_manager->SelectDeviceDlg(m_hWnd, StiDeviceTypeDigitalCamera,
        allowDefault ? 0 : WIA_SELECT_DEVICE_NODEFAULT, &id, root.GetAddressOf());
    // Closing the device dialog without a choice gives S_FALSE, which is not a failure: no message
    // appears and the chooser stays open with the list it had.
    m_deviceError = FAILED(hr) ? hr : S_OK;
    if (FAILED(hr)) {
        CString text;
        FormatWiaError(hr, text);
        AppMessageBox(m_hWnd, text, MB_OK | MB_ICONEXCLAMATION);
    }
    if (hr == S_OK && root) {
        const CString chosen = glimmora::os::Utf8FromWide(
            std::u16string_view(reinterpret_cast<const char16_t*>(id ? id : u""), SysStringLen(id)))
                                   .c_str();
        // Picking the same camera again changes nothing, so the ticks and the thumbnails read so
        // far are kept.
        if (chosen.CompareNoCase(m_deviceId) != 0) {
            HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
            ::SendMessage(List(), LVM_SETITEMCOUNT, 0, 0);
            // The order matters. The list was set to 0 items, so it asks for no record that is
            // about to go; the thread is stopped before the records it reads are freed; only then
            // does the new root replace the old one.
            StopThumbnails();
            ReleaseRecords();
            m_root = root;
            m_deviceId = chosen;
            CString title = LoadResString(59981);
            CString name;
            if (ReadWiaStringProperty(m_root.Get(), WIA_DIP_DEV_NAME, &name) == S_OK
                && !name.IsEmpty())
                title += " - " + name;
            ::SetWindowText(m_hWnd, title);
            FillList();
            ::SetCursor(old);
        }
    }
    // The id string belongs to the caller and is freed on every path; SysFreeString accepts null.
    SysFreeString(id);
    ::SetForegroundWindow(m_hWnd);
}

// Expects empty record lists and no running thread, because EnumWiaItems appends. An item's index
// in the list view is its position in the pictures vector, so the sort has to come before the item
// count is set and before the thread starts sending indexes.
void CWiaSelectDlg::FillList()
{
    EnumWiaItems(m_items, m_table.Get(), m_root.Get());
    // Oldest first. Pictures with equal times keep the order in which the camera listed them.
    std::stable_sort(m_items.pictures.begin(), m_items.pictures.end(),
        [](const WiaItemRecord* a, const WiaItemRecord* b) {
            return CompareFileTime(&a->time, &b->time) < 0;
        });
    HWND list = List();
    ::SendMessage(list, LVM_SETITEMCOUNT, m_items.pictures.size(), 0);
    // A size change makes the list fit its scroll bars to the new count.
    RECT r {};
    ::GetWindowRect(list, &r);
    // The list is made 5 pixels wider and then set back, so its size really changes but ends as it
    // was.
    const int w = r.right - r.left, h = r.bottom - r.top;
    ::SetWindowPos(list, nullptr, 0, 0, w + 5, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(list, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateCountText();
    UpdateButtons();
    StartThumbnails();
}

// Call StopThumbnails first. The device id is kept, as only the records and the root item are let
// go.
void CWiaSelectDlg::ReleaseRecords()
{
    ReleaseWiaItems(m_items, m_table.Get());
    m_root.Reset();
}

void CWiaSelectDlg::StartThumbnails()
{
    // Cleared before the thread exists; a count left over from an earlier stop would end the new
    // thread at once.
    m_stopCounter = 0;
    // Created suspended so that the lower priority applies from its first step. If creation fails
    // the handle stays null, the items keep their waiting text, and StopThumbnails has nothing to
    // wait for.
    m_thumbnailThread
        = ::CreateThread(nullptr, 0, ThumbnailThread, this, CREATE_SUSPENDED, nullptr);
    if (m_thumbnailThread) {
        ::SetThreadPriority(m_thumbnailThread, THREAD_PRIORITY_BELOW_NORMAL);
        ::ResumeThread(m_thumbnailThread);
    }
}

// May be called at any time and more than once, since a null handle means that no thread is
// running. On return the thread has ended, and the records can be changed or freed.
void CWiaSelectDlg::StopThumbnails()
{
    if (!m_thumbnailThread)
        return;
    // The thread looks at the counter between pictures, so the wait lasts until the picture being
    // read is done. Its notices go out by SendNotifyMessage, which does not wait for a window of
    // another thread, so they cannot block against this wait.
    ++m_stopCounter;
    ::WaitForSingleObject(m_thumbnailThread, INFINITE);
    ::CloseHandle(m_thumbnailThread);
    m_thumbnailThread = nullptr;
}

// Walks the pictures in list order and fills in the missing thumbnails. It reads the vector
// without a lock of its own, which holds only because the dialog stops this thread before it
// changes the vector.
DWORD WINAPI CWiaSelectDlg::ThumbnailThread(LPVOID parameter)
{
    auto* dialog = static_cast<CWiaSelectDlg*>(parameter);
    // COM has to be set up for each thread. The record's own item pointer belongs to the dialog's
    // thread, so this one gets its pointer through the table and the cookie.
    CoInitialize(nullptr);
    const auto& pictures = dialog->m_items.pictures;
    for (size_t i = 0; i < pictures.size() && dialog->m_stopCounter == 0; ++i) {
        WiaItemRecord* record = pictures[i];
        {
            // Held while the device is read, so painting this same item waits for it. The lock is
            // released before the notice is sent, and the other records stay free.
            std::lock_guard lock(record->lock);
            if (record->cookie && !record->thumbnail) {
                // Scoped so that the pointer is released before the next picture, and in any case
                // before CoUninitialize.
                ComPtr<IWiaItem> item;
                if (SUCCEEDED(dialog->m_table->GetInterfaceFromGlobal(record->cookie, IID_IWiaItem,
                        reinterpret_cast<void**>(item.GetAddressOf()))))
                    ReadWiaThumbnail(item.Get(), &record->thumbnail);
            }
        }
        ::SendNotifyMessage(dialog->m_hWnd, WM_KDX_WIA_THUMB, i, 0);
    }
    CoUninitialize();
    return 0;
}

void CWiaSelectDlg::UpdateCountText()
{
    CString text;
    text.Format(
        LoadResString(59979), CountChecked(), static_cast<unsigned>(m_items.pictures.size()));
    ::SetDlgItemText(m_hWnd, IDC_WIA_SELECTED_COUNT, text);
}

// Without pictures there is nothing to tick or import, so OK is disabled too. The device button is
// not in the list and stays usable for choosing another camera.
void CWiaSelectDlg::UpdateButtons()
{
    const BOOL any = !m_items.pictures.empty();
    const int ids[] = { IDC_WIA_CHECK_ALL, IDC_WIA_NEW_FILES, IDC_WIA_FROM_SELECTED,
        IDC_WIA_PROTECTED, IDC_WIA_CLEAR_ALL, IDC_WIA_DELETE_AFTER, IDOK };
    for (int id : ids)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), any);
}

// Reads the name and the size from the item each time. If the size cannot be read it is shown as
// 0.
void CWiaSelectDlg::ShowItemInfo(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_items.pictures.size())
        return;
    IWiaItem* item = m_items.pictures[static_cast<size_t>(index)]->item.Get();
    CString name;
    GetWiaItemFileName(item, &name);
    LONG size = 0;
    ReadWiaLongProperty(item, WIA_IPA_ITEM_SIZE, &size);
    const CString sizeText = FormatSizeText(static_cast<ULONGLONG>(size), FALSE);
    const CString timeText = FormatFileTimeText(m_items.pictures[static_cast<size_t>(index)]->time,
        FTT_DATE | FTT_TIME | FTT_LONGDATE | FTT_LOCAL | FTT_SECONDS);
    CString text;
    text.Format(LoadResString(59978), LPCTSTR(name), LPCTSTR(sizeText), LPCTSTR(timeText));
    ::SetDlgItemText(m_hWnd, IDC_WIA_ITEM_INFO, text);
}

// DrawItem and OnItemClick both use this, so the area that reacts to a click is the box that is
// drawn. With icon right 100 and top 10 and a 15 by 15 check mark, the box is 84, 11, 99, 26.
RECT CWiaSelectDlg::CheckBoxRect(const RECT& icon) const
{
    const int cx = ::GetSystemMetrics(SM_CXMENUCHECK);
    const int cy = ::GetSystemMetrics(SM_CYMENUCHECK);
    return { icon.right - cx - 1, icon.top + 1, icon.right - 1, icon.top + 1 + cy };
}

// Paints the whole item, as OnNotify tells the list to skip its own drawing. Runs on the dialog's
// thread and shares only the thumbnail with the thread, so just that part is under the record's
// lock.
void CWiaSelectDlg::DrawItem(NMLVCUSTOMDRAW* draw)
{
    const int index = static_cast<int>(draw->nmcd.dwItemSpec);
    if (index < 0 || static_cast<size_t>(index) >= m_items.pictures.size())
        return;
    WiaItemRecord* record = m_items.pictures[static_cast<size_t>(index)];
    HDC dc = draw->nmcd.hdc;
    HWND list = List();
    // LVM_GETITEMRECT reads the wanted part from the left member and then overwrites the
    // rectangle, so it has to be set again before each call.
    RECT icon { LVIR_ICON, 0, 0, 0 };
    ::SendMessage(
        list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&icon));
    const COLORREF background = static_cast<COLORREF>(::SendMessage(list, LVM_GETBKCOLOR, 0, 0));
    // Used again for the surround of the check box further down, so it is deleted only after that.
    HBRUSH fill = ::CreateSolidBrush(background);
    ::FillRect(dc, &draw->nmcd.rc, fill);
    RECT inner = icon;
    ::InflateRect(&inner, -4, -4);
    {
        // The thread may be storing this thumbnail just now. The lock is held until the picture is
        // drawn, because the header pointer is valid only between GlobalLock and GlobalUnlock.
        std::lock_guard lock(record->lock);
        if (record->thumbnail) {
            auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(record->thumbnail));
            RECT fit {};
            FitRectToFrame(
                &fit, &inner, header->biWidth, header->biHeight, FIT_HCENTER | FIT_VCENTER);
            ::SetStretchBltMode(dc, HALFTONE);
            ::StretchDIBits(dc, fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top, 0, 0,
                header->biWidth, header->biHeight, header + 1,
                reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
            GlobalUnlock(record->thumbnail);
        } else {
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
            ::DrawText(
                dc, LoadResString(59994), -1, &inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    // The check box with its surround in the background.
    RECT box = CheckBoxRect(icon);
    // One pixel more on each side separates the box from a picture behind it.
    RECT surround = box;
    ::InflateRect(&surround, 1, 1);
    ::FillRect(dc, &surround, fill);
    DrawCheckBox(dc, box, record->checked != 0);
    ::DeleteObject(fill);
    // The marks, from the bottom left.
    if (record->movie < 0)
        ReadWiaItemFlags(record);
    std::vector<Mark> marks;
    // A movie shows M and is not marked R as well, even when its format is raw; P and S are added
    // independently.
    if (record->movie == 1)
        marks.push_back(kMovie);
    else if (record->cameraRaw == 1)
        marks.push_back(kRaw);
    if (record->isProtected == 1)
        marks.push_back(kProtected);
    if (record->attachments == 1)
        marks.push_back(kAttachment);
    // Each mark is 15 pixels wide with a gap of 1, so a protected movie with a sound shows M, P
    // and S starting at 1, 17 and 33 pixels from the left edge.
    int x = icon.left + 1;
    for (const Mark& mark : marks) {
        RECT r { x, icon.bottom - 16, x + 15, icon.bottom - 1 };
        HBRUSH brush = ::CreateSolidBrush(mark.color);
        ::FillRect(dc, &r, brush);
        ::DeleteObject(brush);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(255, 255, 255));
        ::DrawText(dc, mark.letter, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        x += 16;
    }
    // The frame: the highlight for the selected item.
    const bool selected
        = (::SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED)
              & LVIS_SELECTED)
        != 0;
    HBRUSH frame = ::CreateSolidBrush(::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_3DLIGHT));
    ::FrameRect(dc, &icon, frame);
    // A second frame one pixel further in makes the highlight two pixels thick.
    if (selected) {
        RECT second = icon;
        ::InflateRect(&second, -1, -1);
        ::FrameRect(dc, &second, frame);
    }
    ::DeleteObject(frame);
}

// Sets each tick anew from the test, so ticks made by hand before are replaced and not added to.
// The count text and the list are then refreshed once for the whole change.
template <class F> void CWiaSelectDlg::TickWhere(F tick)
{
    for (size_t i = 0; i < m_items.pictures.size(); ++i)
        m_items.pictures[i]->checked = tick(i, m_items.pictures[i]) ? 1 : 0;
    UpdateCountText();
    ::InvalidateRect(List(), nullptr, TRUE);
}

void CWiaSelectDlg::OnItemClick(int index, POINT at)
{
    if (index < 0 || static_cast<size_t>(index) >= m_items.pictures.size())
        return;
    RECT icon { LVIR_ICON, 0, 0, 0 };
    ::SendMessage(
        List(), LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&icon));
    const RECT box = CheckBoxRect(icon);
    const bool inBox = ::PtInRect(&box, at) != FALSE;
    const bool selected
        = (::SendMessage(List(), LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED)
              & LVIS_SELECTED)
        != 0;
    // A click on the box always toggles. Elsewhere it toggles only an item that was selected
    // already: the first click on a picture selects it, which sets m_selectionChanged, and the
    // second click on it changes the tick.
    const bool toggle = inBox || (!m_selectionChanged && selected);
    // Cleared even when nothing is toggled; otherwise the next click on the now selected item
    // would again count as the selecting one.
    m_selectionChanged = FALSE;
    if (!toggle)
        return;
    WiaItemRecord* record = m_items.pictures[static_cast<size_t>(index)];
    record->checked = record->checked ? 0 : 1;
    ::SendMessage(List(), LVM_REDRAWITEMS, static_cast<WPARAM>(index), index);
    UpdateCountText();
}

BOOL CWiaSelectDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom != IDC_WIA_ITEMS)
        return CDialog::OnNotify(wParam, lParam, pResult);
    switch (header->code) {
    case NM_CUSTOMDRAW: {
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        // The list sends notices for single items only if this first stage asks for them; each
        // item stage then paints through DrawItem and suppresses the list's own icon and label.
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
            *pResult = CDRF_NOTIFYITEMDRAW;
        } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            DrawItem(draw);
            *pResult = CDRF_SKIPDEFAULT;
        } else {
            *pResult = CDRF_DODEFAULT;
        }
        return TRUE;
    }
    case LVN_ITEMCHANGED: {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // Only a newly gained selection counts. Focus changes and lost selections also arrive here
        // and must not set the flag that OnItemClick relies on.
        if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED)
            && !(change->uOldState & LVIS_SELECTED)) {
            m_selectionChanged = TRUE;
            ShowItemInfo(change->iItem);
        }
        break;
    }
    case NM_CLICK: {
        const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        OnItemClick(click->iItem, click->ptAction);
        break;
    }
    default:
        break;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CWiaSelectDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message number of 0 would equal WM_NULL, so the second test keeps such messages from being
    // taken as thumbnail notices. wParam is only an index to redraw and no record is touched, so a
    // notice that arrives late, after a change of camera, does no more than repaint.
    if (message == WM_KDX_WIA_THUMB && message != 0) {
        ::SendMessage(List(), LVM_REDRAWITEMS, wParam, static_cast<LPARAM>(wParam));
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CWiaSelectDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_WIA_DEVICE:
        SelectDevice(FALSE);
        UpdateButtons();
        return TRUE;
    case IDC_WIA_CHECK_ALL:
        TickWhere([](size_t, WiaItemRecord*) { return true; });
        return TRUE;
    case IDC_WIA_CLEAR_ALL:
        TickWhere([](size_t, WiaItemRecord*) { return false; });
        return TRUE;
    case IDC_WIA_FROM_SELECTED: {
        // The search starts before the first item and finds the lowest selected one. With item 3
        // of 10 selected, 3 to 9 are ticked and 0 to 2 cleared; without a selection the ticks stay
        // as they are.
        const int selected = static_cast<int>(
            ::SendMessage(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        if (selected >= 0)
            TickWhere([selected](size_t i, WiaItemRecord*) { return int(i) >= selected; });
        return TRUE;
    }
    case IDC_WIA_NEW_FILES: {
        // Stays at zero when no value of exactly this size is stored for the device, so each
        // picture with a time counts as new. One without a time has zero itself, is not greater,
        // and is left unticked.
        FILETIME last {};
        BYTE* data = nullptr;
        if (ReadSettingBinary(kImportDevice, m_deviceId, &data) == sizeof last && data)
            std::memcpy(&last, data, sizeof last);
        delete[] data;
        // Strictly later: a picture taken at exactly the stored time is not ticked.
        TickWhere(
            [&last](size_t, WiaItemRecord* r) { return CompareFileTime(&r->time, &last) > 0; });
        return TRUE;
    }
    case IDC_WIA_PROTECTED:
        // Asks the item itself and not the record's isProtected, which is still -1 for items that
        // have not been painted yet. An item whose rights cannot be read is left unticked.
        TickWhere([](size_t, WiaItemRecord* r) {
            LONG rights = 0;
            return ReadWiaLongProperty(r->item.Get(), WIA_IPA_ACCESS_RIGHTS, &rights) == S_OK
                && !(rights & WIA_ITEM_CAN_BE_DELETED);
        });
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CWiaSelectDlg::OnOK()
{
    // OK with no ticks only beeps, and the chooser stays open with its thread still running.
    if (CountChecked() == 0) {
        ::MessageBeep(MB_ICONHAND);
        return;
    }
    // Both options are copied into members while the controls still exist, since the dialog ends
    // below.
    m_autoRotate = ::IsDlgButtonChecked(m_hWnd, IDC_WIA_AUTO_ROTATE) == BST_CHECKED;
    m_deleteAfterTransfer = ::IsDlgButtonChecked(m_hWnd, IDC_WIA_DELETE_AFTER) == BST_CHECKED;
    // Stopped before the dialog closes, so that the thread sends no notice to a window that is
    // gone. The records are kept for whoever reads the choice.
    StopThumbnails();
    CDialog::OnOK();
}

void CWiaSelectDlg::OnCancel()
{
    // The same order as in OnOK: the thread ends first, then the window. The records stay until
    // the destructor.
    StopThumbnails();
    CDialog::OnCancel();
}
