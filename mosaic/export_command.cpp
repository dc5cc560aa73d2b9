// mosaic/export_command.cpp
//
// The mosaic views' export command: the view's items, in view order, handed to the export
// engine of the documents, and the engine's message shown over the frame.
#include "album/export_filter.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/small_dialogs.h"
#include "core/string_resources.h"
#include "mosaic/mosaic_base_view.h"
#include "platform/afx/frame_wnd.h"

namespace {

// The modeless "Export in progress..." dialog over the frame, with the path of the item just
// sent; its Cancel stops the export after that item.
class CExportProgressDlg final : public IExportProgress {
public:
    explicit CExportProgressDlg(CWnd* frame)
        : m_frame(frame)
        , m_dialog(frame, &m_cancel, "Export in progress...")
    {
    }
    ~CExportProgressDlg() { End(); }
    void Begin() override { m_dialog.Create(); }
    BOOL ItemDone(LPCTSTR path) override
    {
        if (!m_dialog.GetSafeHwnd())
            return TRUE; // no dialog could be shown: nothing can cancel
        m_dialog.SetText(path);
        return PumpDialogMessages(m_dialog.GetSafeHwnd(), &m_cancel) && !m_cancel;
    }
    void End() override
    {
        if (m_dialog.GetSafeHwnd())
            m_dialog.DestroyWindow();
        if (m_frame)
            m_frame->EnableWindow(TRUE);
    }

private:
    CWnd* m_frame;
    BOOL m_cancel = FALSE;
    CScanningDlg m_dialog;
};

} // namespace

void CMosaicBaseView::OnUpdateExport(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetMosaicDoc() && GetItemCount() > 0);
}

void CMosaicBaseView::OnExport()
{
    CMosaicDoc* doc = GetMosaicDoc();
    const int count = GetItemCount();
    if (!doc || count <= 0)
        return;
    // The filter's own options stand in for a chooser: the first filter of the list is used.
    CStringArray classIds;
    GetExportFilterList(classIds);
    if (classIds.GetSize() == 0)
        return;

    // Two or more selected items export only those; otherwise the whole view.
    const BOOL selectedOnly = GetSelectedCount() >= 2;
    CPtrArray items;
    for (int i = 0; i < count; ++i) {
        if (selectedOnly && !IsItemSelected(i))
            continue;
        if (CImageItem* item = GetItemData(i)) {
            item->AddRef();
            items.Add(item);
        }
    }
    CFrameWnd* frame = GetParentFrame();
    const HWND owner = frame ? frame->GetSafeHwnd() : GetSafeHwnd();
    CString message;
    UINT icon = MB_ICONINFORMATION;
    {
        CExportProgressDlg progress(frame);
        doc->BeginUpdate();
        ExportItemsThroughFilter(
            *doc, items, classIds[0], owner, ReadExportFullPath(), message, &icon, &progress);
        doc->EndUpdate();
    }
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        static_cast<CImageItem*>(items[i])->Release();
    if (!message.IsEmpty())
        AppMessageBox(owner, message, MB_OK | icon);
}
