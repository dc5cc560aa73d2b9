// mosaic/export_command.cpp
//
// The mosaic views' export command: the filter chosen (the chooser shows when two or more
// are listed), its own file and options asked by the filter, then the export preferences, and
// the view's items, in view order, handed to the export engine of the documents, whose
// message is shown over the frame.
#include "album/document_helpers.h"
#include "album/export_filter.h"
#include "album/import_filter.h"
#include "album/select_plugin_dlg.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/small_dialogs.h"
#include "core/string_resources.h"
#include "mosaic/export_prefs_dlg.h"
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
    if (!doc || GetItemCount() <= 0)
        return;
    CFrameWnd* frame = GetParentFrame();
    CWnd* ownerWnd = frame ? static_cast<CWnd*>(frame) : this;
    const HWND owner = ownerWnd->GetSafeHwnd();

    CStringArray classIds;
    GetExportFilterList(classIds);
    CString classId;
    if (!ChooseFilterClassId(ownerWnd, classIds, "Select export filter", classId))
        return;
    BOOL invalidId = FALSE;
    ComPtr<IKdxExport> filter;
    if (FAILED(CreateFilterObject(classId.GetString(), filter, &invalidId)) || !filter) {
        if (invalidId)
            AppMessageBox(owner, "Invalid Plug-in class ID!", MB_OK | MB_ICONERROR);
        return;
    }
    // The filter asks for its file and options here; declining ends the command silently.
    ComPtr<IKdxDataSource> source;
    LONG result = KDX_RESULT_CANCELLED;
    if (FAILED(filter->CreateDataSource(owner, source.GetAddressOf(), &result))
        || result != KDX_RESULT_OK || !source)
        return;

    FieldMaskSet* masks = nullptr;
    doc->GetFieldMasks(&masks);
    const int selected = GetSelectedCount();
    CExportPrefsDlg prefs(masks, doc, doc->IsAlbumDocument(), ownerWnd);
    prefs.m_selectionAvailable = selected > 0;
    prefs.m_selectedOnly = selected >= 2;
    prefs.m_fullPath = ReadExportFullPath();
    if (prefs.DoModal() != IDOK)
        return; // the data source goes unstarted: the filter leaves the file as it was
    WriteExportFullPath(prefs.m_fullPath);
    if (masks)
        masks->Save();

    CPtrArray items;
    CollectItems(&items, prefs.m_selectedOnly, TRUE, TRUE);
    CString message;
    UINT icon = MB_ICONINFORMATION;
    {
        CExportProgressDlg progress(frame);
        doc->BeginUpdate();
        ExportItemsToSource(*doc, items, source.Get(), prefs.m_fullPath, message, &icon, &progress);
        doc->EndUpdate();
    }
    ReleaseItems(items);
    if (!message.IsEmpty())
        AppMessageBox(owner, message, MB_OK | icon);
}
