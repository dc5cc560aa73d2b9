// explorer/data_doc.cpp
//
// The data window's document: one record taken from its source document, stored back there
// with its field block whenever the window lets go of it (another file, a close, a save).
#include "explorer/data_doc.h"

#include "album/document_helpers.h"
#include "core/frame/ui_threads.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"

IMPLEMENT_DYNCREATE(CDataDoc, CMosaicDoc)

namespace {

constexpr LPCTSTR kDataDocSection = "Data";

} // namespace

int GetDataLayoutNumber(DWORD layoutCode, DWORD firstPaneStyle)
{
    const BOOL formFirst = firstPaneStyle == kViewStyleDataEntry;
    if (layoutCode == kLayoutOnePane)
        return 1;
    if (layoutCode == kLayoutSideBySide)
        return formFirst ? 2 : 3;
    return formFirst ? 4 : 5;
}

void ApplyDataLayoutNumber(int number, DWORD& layoutCode, DWORD viewStyles[4])
{
    if (number < 1 || number > 5)
        number = 1;
    layoutCode = number == 1 ? kLayoutOnePane : number <= 3 ? kLayoutSideBySide : kLayoutStacked;
    const BOOL formFirst = number == 1 || number == 2 || number == 4;
    viewStyles[0] = formFirst ? kViewStyleDataEntry : kViewStyleImage;
    // The second pane is pane 2 beside the first, pane 3 below it.
    const int second = number <= 3 ? 1 : 2;
    viewStyles[second] = formFirst ? kViewStyleImage : kViewStyleDataEntry;
}

CDataDoc::CDataDoc() = default;

CDataDoc::~CDataDoc()
{
    SetCurrentItem(nullptr);
    m_heldItem.Reset();
}

const CMosaicDoc::KindSettings& CDataDoc::GetKindSettings() const
{
    static const KindSettings kData { kDataDocSection, kLayoutStacked, { 4, 4, 5, 4 } };
    return kData;
}

CImageItem* CDataDoc::LookUpItem(LPCTSTR filePath)
{
    CImageItem* item = ::GetItemForFile(filePath, m_sourcePath, this);
    m_album = !m_sourcePath.IsEmpty();
    // The source's read-only state: an album file that cannot be written.
    m_readOnly = FALSE;
    if (m_album) {
        const DWORD attributes = GetFileAttributes(m_sourcePath);
        m_readOnly
            = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    }
    return item;
}

void CDataDoc::AttachItem(LPCTSTR filePath)
{
    m_heldItem = ComPtr<CImageItem>::Adopt(LookUpItem(filePath));
    SetCurrentItem(m_heldItem.Get());
}

void CDataDoc::RefreshViews()
{
    Notify(nullptr, kHintLayout, 0);
    CPtrArray items;
    if (GetCurrentItem())
        items.Add(GetCurrentItem());
    Notify(nullptr, kHintSetItems, reinterpret_cast<DWORD_PTR>(&items));
    Notify(nullptr, kHintShowItem, reinterpret_cast<DWORD_PTR>(GetCurrentItem()));
}

void CDataDoc::SwitchItem(LPCTSTR filePath, LPCTSTR sourcePath)
{
    if (GetCurrentItem()) {
        // The views hand their edits over first; the record then goes to its own source.
        Notify(nullptr, kHintStoreEdits, 0);
        StoreItem(GetCurrentItem());
    }
    const ComPtr<CImageItem> previous = std::move(m_heldItem); // goes once the views let go
    SetSourcePath(sourcePath);
    m_heldItem = ComPtr<CImageItem>::Adopt(LookUpItem(filePath));
    SetCurrentItem(m_heldItem.Get());
    RefreshViews();
    SetPathName(filePath, TRUE);
}

int CDataDoc::GetLayoutNumber()
{
    return GetDataLayoutNumber(m_layout.layoutMosaic, m_layout.panes[0].viewStyle);
}

void CDataDoc::SetLayoutNumber(int number)
{
    DWORD styles[4];
    for (int i = 0; i < 4; ++i)
        styles[i] = m_layout.panes[i].viewStyle;
    ApplyDataLayoutNumber(number, m_layout.layoutMosaic, styles);
    for (int i = 0; i < 4; ++i)
        m_layout.panes[i].viewStyle = styles[i];
    SetLayoutModified();
}

void CDataDoc::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    (void)bAddToMRU;
    if (!m_strPathName.IsEmpty())
        RemoveOpenDocument(kOpenKindData, m_strPathName);
    m_strPathName = lpszPathName ? lpszPathName : "";
    AddOpenDocument(kOpenKindData, m_strPathName, GetFrameWindow());
    CString title = m_strPathName;
    if (IsReadOnly())
        title += LoadResString(59577);
    UpdateTitle(title);
}

void CDataDoc::UpdateTitle(LPCTSTR name)
{
    CString title = LoadResString(59710);
    title += " - ";
    title += name ? name : "";
    SetTitle(title);
}

void CDataDoc::OnCloseDocument()
{
    RemoveOpenDocument(kOpenKindData, m_strPathName);
    SaveSettings();
    if (GetCurrentItem())
        StoreItem(GetCurrentItem());
    // A plain document's close (the mosaic's own close steps belong to collections), which
    // lets the document go.
    CCorvaDoc::OnCloseDocument();
}

void CDataDoc::ResolveItemPath(CString& out, LPCTSTR path)
{
    out = path ? path : "";
}

CImageItem* CDataDoc::FindItem(LPCTSTR path)
{
    (void)path;
    return ComPtr<CImageItem>(GetCurrentItem()).Detach(); // the caller's reference
}

BOOL CDataDoc::StoreItem(CBaseItem* item)
{
    // A read-only source is never written, whatever the record holds.
    if (!GetCurrentItem() || !item || m_readOnly)
        return FALSE;
    if (item != GetCurrentItem()) {
        auto* image = dynamic_cast<CImageItem*>(item);
        if (!image)
            return FALSE;
        GetCurrentItem()->CopyFrom(*image);
    }
    // The edits are the record's field block; its picture adjustments are not the form's.
    CCorvaDoc::UpdateItem(GetCurrentItem(), m_sourcePath, kUpdateFields);
    return TRUE;
}

BOOL CDataDoc::GetStoragePath(CString& out)
{
    if (m_album)
        out = m_sourcePath;
    else
        out = GetCurrentItem() ? GetFileFolder(GetCurrentItem()->m_path) : CString();
    return !out.IsEmpty();
}

void CDataDoc::ReloadItem(CImageItem* item)
{
    if (!item)
        return;
    const auto fresh
        = ComPtr<CImageItem>::Adopt(::GetItemForFile(item->m_path, m_sourcePath, nullptr));
    if (fresh)
        item->CopyFrom(*fresh);
}

void CDataDoc::SetSourceCategories(const CStringArray& names, const CDWordArray& ids)
{
    if (!m_album)
        return;
    CMosaicDoc* found = nullptr;
    const BOOL isNew = GetFolderDocument(found, m_sourcePath, TRUE, FALSE, 0);
    if (const auto source = ComPtr<CMosaicDoc>::Adopt(found)) {
        source->SetCategories(names, ids);
        if (isNew)
            source->ReleaseStorage();
    }
    // No storage of its own: this only renews the record's copy of the list.
    SetCategories(names, ids);
}

void CDataDoc::ReloadCategories()
{
    if (!m_album)
        return;
    CMosaicDoc* found = nullptr;
    const BOOL isNew = GetFolderDocument(found, m_sourcePath, TRUE, TRUE, 0);
    const auto source = ComPtr<CMosaicDoc>::Adopt(found);
    if (!source)
        return;
    m_categoryMap.RemoveAll();
    for (POSITION pos = source->GetCategoryMap().GetStartPosition(); pos;) {
        CString name;
        void* id = nullptr;
        source->GetCategoryMap().GetNextAssoc(pos, name, id);
        m_categoryMap.SetAt(name, id);
    }
    m_categoryNames.Copy(source->GetCategoryNames());
    if (isNew)
        source->ReleaseStorage();
    // Only the lists refill: the record and its unsaved edits stay as they are.
    Notify(nullptr, kHintCategoriesChanged, 1);
}
