// explorer/explorer_doc.cpp
//
// The explorer document: section "Explorer", the folder tree rule, navigation and the last
// visited folder.
#include "explorer/explorer_doc.h"

#include "core/frame/ui_threads.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/settings.h"
#include "platform/win32/user/user.h"

// Keeps the explorer window's settings, current folder and saved state in step. Loading lays this
// section's values over the base document's and passes the layout and pane styles through the tree
// rule before the panes get them. Navigation goes out to the views as a hint; ShowFolder makes the
// actual switch, saving the old folder before the path changes and the items are reloaded. Closing
// stores the folder, which GetLastExplorerFolder gives back at a later start if it still exists.
IMPLEMENT_DYNCREATE(CExplorerDoc, CMosaicDoc)

BEGIN_MESSAGE_MAP(CExplorerDoc, CMosaicDoc)
ON_COMMAND(kCommandMosaicOfFolder, OnMosaicOfFolder)
ON_UPDATE_COMMAND_UI(kCommandMosaicOfFolder, OnUpdateMosaicOfFolder)
END_MESSAGE_MAP()

namespace {

constexpr const char* kExplorerDocSection = "Explorer";
const LPCTSTR kColorNames[5]
    = { "ColorBk", "ColorText", "ColorSelText", "ColorNumber", "ColorGrid" };
const DWORD kDefaultStyles[4] = { kViewStyleFolderTree, 0, 4, 5 };

// The order must match kColorNames: loading and saving use one index for both the setting's name
// and the field.
COLORREF* ColorOf(CWindowLayout& layout, int index)
{
    COLORREF* colors[5] = { &layout.colorBk, &layout.colorText, &layout.colorSelText,
        &layout.colorNumber, &layout.colorGrid };
    return colors[index];
}

} // namespace

// Pane numbers in the lists count from 1, and only the panes listed for a layout code are
// searched. With 0x20000 and styles {0, 6, 4, 5} the tree in pane 2 does not count, so pane 1
// becomes 6 as well.
void ApplyFolderTreeRule(DWORD& layoutCode, DWORD viewStyles[4])
{
    auto hasTree = [&](std::initializer_list<int> panes) {
        for (int pane : panes)
            if (viewStyles[pane - 1] == kViewStyleFolderTree)
                return true;
        return false;
    };
    // This code never stays: it turns into 0x20000 with the tree in pane 1 and style 0 in pane 3,
    // so {0, 0, 4, 5} comes out as {6, 0, 0, 5}.
    if (layoutCode == 0x10000) {
        layoutCode = 0x20000;
        viewStyles[0] = kViewStyleFolderTree;
        viewStyles[2] = 0;
    } else if (layoutCode == 0x20000) {
        if (!hasTree({ 1, 3 }))
            viewStyles[0] = kViewStyleFolderTree;
    } else if (layoutCode == 0x20001) {
        if (!hasTree({ 1, 2 }))
            viewStyles[0] = kViewStyleFolderTree;
    } else if (layoutCode >= 0x30000 && layoutCode <= 0x30005) {
        if (!hasTree({ 1, 2, 3 }))
            viewStyles[0] = kViewStyleFolderTree;
    } else if (layoutCode >= 0x40000 && layoutCode <= 0x4000D) {
        if (!hasTree({ 1, 2, 3, 4 }))
            viewStyles[0] = kViewStyleFolderTree;
    } else {
        // A code outside the known ranges is kept, but pane 1 gets the tree even if another pane
        // already has it.
        viewStyles[0] = kViewStyleFolderTree;
    }
}

CString GetLastExplorerFolder()
{
    // An empty result covers three cases: nothing stored, the tree's root chosen at the last
    // close, and a folder that has since gone.
    const CString folder = ReadSettingString(kExplorerDocSection, "LVDir", "");
    if (folder.IsEmpty() || GetFileAttributes(folder) == INVALID_FILE_ATTRIBUTES)
        return CString();
    return folder;
}

BOOL GetExplorerDefaultPlacement(WINDOWPLACEMENT* out, LONG workWidth, LONG workHeight)
{
    if (!out)
        return TRUE;
    *out = WINDOWPLACEMENT {};
    // The size in bytes of the Win32 record: three UINTs, two POINTs and a RECT, 12 + 16 + 16.
    out->length = 44;
    out->showCmd = SW_SHOWNA;
    // Multiplying before dividing keeps the integer result exact to the pixel. A work area of 1920
    // x 1080 gives 1440 x 810 at left 240, top 135. The origin is taken as 0, so the caller adds
    // the work area's own corner.
    const LONG w = workWidth * 3 / 4;
    const LONG h = workHeight * 3 / 4;
    out->rcNormalPosition.left = (workWidth - w) / 2;
    out->rcNormalPosition.top = (workHeight - h) / 2;
    out->rcNormalPosition.right = out->rcNormalPosition.left + w;
    out->rcNormalPosition.bottom = out->rcNormalPosition.top + h;
    return TRUE;
}

CExplorerDoc::CExplorerDoc()
{
    // The document shows whatever folder its window browses: a browser ("Explorer" in the
    // title, the folder's own mosaic file kept apart from any album's).
    m_browser = 1;
}

const CMosaicDoc::KindSettings& CExplorerDoc::GetKindSettings() const
{
    // LoadSettings falls back to the same 0x40000 and 6, 0, 4, 5, so a change here belongs there
    // too.
    static const KindSettings kExplorer { kExplorerDocSection, 0x40000, { 6, 0, 4, 5 } };
    return kExplorer;
}

BOOL CExplorerDoc::OnNewDocument()
{
    return CMosaicDoc::OnNewDocument() ? TRUE : FALSE;
}

void CExplorerDoc::OnCloseDocument()
{
    // The view has to be asked before the base class closes the document, because closing takes
    // the views away. With no view at all the root counts as not chosen and the path is stored.
    CView* first = nullptr;
    if (POSITION pos = GetFirstViewPosition())
        first = GetNextView(pos);
    const BOOL rootSelected = first && QueryView(first, kHintQueryRootSelected, 0) == 1;
    WriteSettingString(
        kExplorerDocSection, "LVDir", rootSelected ? "" : static_cast<LPCTSTR>(m_strPathName));
    CMosaicDoc::OnCloseDocument();
}

void CExplorerDoc::OpenWindowForKind(int kind, LPCTSTR path)
{
    if (!path)
        return;
    if (kind == 2) {
        NavigateToFolder(path);
        return;
    }
    CMosaicDoc::OpenWindowForKind(kind, path);
}

void CExplorerDoc::LoadSettings()
{
    // The base class goes first so that the values read below replace what it put into the layout.
    CMosaicDoc::LoadSettings();
    CWindowLayout& layout = m_layout;
    layout.layoutMosaic = ReadSettingDword(kExplorerDocSection, "LayoutMosaic", 0x40000);
    // The styles wait in a local array because the rule may change them together with the layout
    // code; the panes receive them only afterwards.
    DWORD styles[4];
    for (int i = 0; i < 4; ++i) {
        CString name;
        name.Format("ViewStyle%d", i + 1);
        styles[i] = ReadSettingDword(kExplorerDocSection, name, kDefaultStyles[i]);
    }
    for (int i = 0; i < 4; ++i) {
        CString sort, descend;
        sort.Format("Sort%d", i + 1);
        descend.Format("Descend%d", i + 1);
        layout.panes[i].sortKey = ReadSettingDword(kExplorerDocSection, sort, 2);
        layout.panes[i].descending = ReadSettingDword(kExplorerDocSection, descend, 0);
    }
    ApplyFolderTreeRule(layout.layoutMosaic, styles);
    for (int i = 0; i < 4; ++i)
        layout.panes[i].viewStyle = styles[i];
    // A colour that was never stored becomes 0xFFFFFFFF, which no RGB colour equals since their
    // top byte is 0.
    for (int i = 0; i < 5; ++i)
        *ColorOf(layout, i) = ReadSettingDword(kExplorerDocSection, kColorNames[i], 0xFFFFFFFF);
}

void CExplorerDoc::SaveSettings()
{
    CMosaicDoc::SaveSettings();
    for (int i = 0; i < 4; ++i) {
        CString name;
        name.Format("Sort%d", i + 1);
        WriteSettingDword(kExplorerDocSection, name, m_layout.panes[i].sortKey);
        name.Format("Descend%d", i + 1);
        WriteSettingDword(kExplorerDocSection, name, m_layout.panes[i].descending);
    }
    for (int i = 0; i < 4; ++i) {
        CString name;
        name.Format("Filter%d", i + 1);
        WriteSettingDword(kExplorerDocSection, name, m_layout.panes[i].foundFilterA);
    }
    for (int i = 0; i < 5; ++i)
        WriteSettingDword(kExplorerDocSection, kColorNames[i], *ColorOf(m_layout, i));
}

void CExplorerDoc::SaveContents()
{
    // The settings are written even when the document has no storage to save items in.
    SaveSettings();
    if (!m_pStorage)
        return;
    if (GetItemCount() == 0) {
        m_pStorage->SetDeleteOnRelease(TRUE);
        return;
    }
    // Takes back the mark an earlier save may have set while the folder was empty; otherwise a
    // folder that has gained items would lose its file.
    m_pStorage->SetDeleteOnRelease(FALSE);
    CWaitCursor wait;
    SaveItemOrder();
}

void CExplorerDoc::NavigateToFolder(LPCTSTR path)
{
    // A null path gives the same empty text as the switched-off option. The views get a bare
    // pointer into this local string, so it is valid only during the query.
    const CString folder = g_RestoreDir && path ? CString(path) : CString();
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* view = GetNextView(pos);
        if (QueryView(
                view, kHintNavigate, reinterpret_cast<DWORD_PTR>(static_cast<LPCTSTR>(folder)))
            == 1)
            return;
    }
}

void CExplorerDoc::ShowFolder(LPCTSTR path, LPCTSTR place)
{
    // A missing folder is treated like none at all, and only then is the place's name used as the
    // title.
    CString folder = path ? path : "";
    if (!folder.IsEmpty() && GetFileAttributes(folder) == INVALID_FILE_ATTRIBUTES)
        folder.Empty();
    SetDisplayName(folder.IsEmpty() && place ? place : "");
    // View work and folder monitoring end first, while the items they deal with are still there.
    Notify(nullptr, kHintStopViewWork, 0);
    StopMonitoring();
    // Has to run before SetPathName and Reload, while the path, items and storage all still belong
    // to the old folder.
    if (m_pStorage)
        SaveContents();
    // The explorer is not in the open-window list (a mosaic window of the folder may be).
    SetPathName(folder, !folder.IsEmpty());
    // The shown folder's items and storage go; the new folder's are read when it has one.
    Reload(FALSE, 0, TRUE);
    Notify(nullptr, kHintFolderShown, 0);
}

void CExplorerDoc::OnMosaicOfFolder()
{
    // The same test greys the menu entry, for instance while the tree shows a place that is no
    // folder.
    if (!m_strPathName.IsEmpty())
        RequestOpenWindow(kOpenMosaic, m_strPathName, nullptr, 0);
}

void CExplorerDoc::OnUpdateMosaicOfFolder(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_strPathName.IsEmpty());
}
