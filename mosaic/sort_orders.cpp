// mosaic/sort_orders.cpp
//
// The order of a pane: the custom order the user arranged, or a sort key (name, size, date,
// type, any information field) ascending or descending, kept in the pane record. The sort
// commands, the direction toggle and the sort-mode cycle of the command map live here, with
// the comparison every re-sort uses.
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"

#include <algorithm>
#include <cstring>

namespace {

// The item's cached texts: m_sortTexts[0] the key text, [1] the type, [2] the name.
enum { kKeyText, kTypeText, kNameText };

CString SortOrdersLower(CString text)
{
    text.MakeLower();
    return text;
}

CString DisplayName(const CImageItem* item)
{
    CString name;
    item->GetLabelOrName(name);
    const char* slash = strrchr(name.GetString(), '/');
    return slash ? CString(slash + 1) : name;
}

// The type of a file as its extension names it ("jpg", "tif"); empty without one.
CString TypeText(const CImageItem* item)
{
    const char* name = item->m_path.GetString();
    const char* slash = strrchr(name, '/');
    const char* dot = strrchr(slash ? slash + 1 : name, '.');
    return dot ? CString(dot + 1) : CString();
}

int FieldOfKey(DWORD key)
{
    return static_cast<int>(key) - 6;
}

template <class T> int Order(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareBytes(const CString& a, const CString& b)
{
    return Order(std::strcmp(a.GetString(), b.GetString()), 0);
}

// Negative, 0 or positive in ascending order of key (the direction applied by the caller).
int CompareAscending(const CImageItem* a, const CImageItem* b, DWORD key)
{
    const CString* ta = a->m_sortTexts;
    const CString* tb = b->m_sortTexts;
    switch (key) {
    case 2:
        if (int c = CompareBytes(ta[kNameText], tb[kNameText]))
            return c;
        return CompareBytes(ta[kTypeText], tb[kTypeText]);
    case 5:
        if (int c = CompareBytes(ta[kTypeText], tb[kTypeText]))
            return c;
        return CompareBytes(ta[kNameText], tb[kNameText]);
    default:
        break;
    }
    int c = 0;
    const CImageFileInfo& fa = a->m_fileInfo;
    const CImageFileInfo& fb = b->m_fileInfo;
    switch (key) {
    case 3:
        c = Order(a->m_fileSize, b->m_fileSize);
        break;
    case 4:
        c = static_cast<int>(CompareFileTime(&a->m_fileTime, &b->m_fileTime));
        break;
    case 6 + 5: // dimensions
        c = Order(static_cast<LONG>(fa.width), static_cast<LONG>(fb.width));
        if (!c)
            c = Order(static_cast<LONG>(fa.height), static_cast<LONG>(fb.height));
        break;
    case 6 + 6: // image size
        c = Order(fa.imageSize, fb.imageSize);
        break;
    case 6 + 7: // resolution
        c = Order(fa.xResolution, fb.xResolution);
        if (!c)
            c = Order(fa.yResolution, fb.yResolution);
        break;
    case 6 + 8: // colour resolution
        c = Order(fa.bitsPerPixel, fb.bitsPerPixel);
        break;
    case 6 + 20: { // added at
        FILETIME da {}, db {};
        {
            CImageItem* ma = const_cast<CImageItem*>(a);
            CImageItem* mb = const_cast<CImageItem*>(b);
            da = ma->m_dateAdded;
            db = mb->m_dateAdded;
        }
        c = static_cast<int>(CompareFileTime(&da, &db));
        break;
    }
    default:
        c = CompareBytes(ta[kKeyText], tb[kKeyText]);
        break;
    }
    // Equal under the key: by name, then by type, in the same direction.
    if (!c)
        c = CompareBytes(ta[kNameText], tb[kNameText]);
    if (!c)
        c = CompareBytes(ta[kTypeText], tb[kTypeText]);
    return c;
}

} // namespace

void CMosaicBaseView::SortItems(CPtrArray& items, DWORD key, DWORD currentKey, BOOL descending)
{
    CMosaicDoc* doc = GetMosaicDoc();
    const INT_PTR n = items.GetSize();
    for (INT_PTR i = 0; i < n; ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        // Leaving the custom order keeps the arrangement on screen as the custom positions.
        if (currentKey == 1 && key != 1)
            item->m_orderPosition = static_cast<DWORD>(i + 1);
        // The image fields compare the file information, read now for an item without it.
        if (key >= 6 + 5 && key <= 6 + 8 && !item->m_fileInfo.filled && doc) {
            CString path;
            doc->ResolveItemPath(path, item->m_path);
            item->ReadFileInfo(path);
        }
        item->m_sortTexts[kNameText] = SortOrdersLower(DisplayName(item));
        item->m_sortTexts[kTypeText] = SortOrdersLower(TypeText(item));
        if (key == 2 || key == 5) {
            item->m_sortTexts[kKeyText] = item->m_sortTexts[kNameText];
        } else if (key >= 6 && key != 6 + 20 && (key < 6 + 5 || key > 6 + 8)) {
            CString text;
            item->GetFieldText(FieldOfKey(key), text, 0, doc);
            item->m_sortTexts[kKeyText] = SortOrdersLower(text);
        } else {
            item->m_sortTexts[kKeyText].Empty();
        }
    }
    auto** begin = reinterpret_cast<CImageItem**>(items.GetData());
    if (key == 1) {
        // The custom order has no direction.
        std::stable_sort(begin, begin + n, [](const CImageItem* a, const CImageItem* b) {
            return a->m_orderPosition < b->m_orderPosition;
        });
    } else {
        std::stable_sort(begin, begin + n, [&](const CImageItem* a, const CImageItem* b) {
            const int c = CompareAscending(a, b, key);
            return descending ? c > 0 : c < 0;
        });
    }
    // The texts are made again for every sort; a large view need not hold them between.
    for (INT_PTR i = 0; i < n; ++i)
        for (CString& text : static_cast<CImageItem*>(items[i])->m_sortTexts)
            text.Empty();
}

DWORD CMosaicBaseView::GetSortKey()
{
    PaneRecord* pane = GetPaneRecord();
    return pane ? pane->sortKey : 2;
}

void CMosaicBaseView::SortByKey(DWORD key)
{
    if (CMosaicDoc* doc = GetMosaicDoc())
        doc->GetSettings().settingsChanged = 1;
    SortBy(key);
}

void CMosaicBaseView::OnSortCommand(UINT nID)
{
    switch (nID) {
    case ID_SORT_CUSTOM:
        SortByKey(1);
        break;
    case ID_SORT_NAME:
        SortByKey(2);
        break;
    case ID_SORT_SIZE:
        SortByKey(3);
        break;
    case ID_SORT_DATE:
        SortByKey(4);
        break;
    case ID_SORT_TYPE:
        SortByKey(5);
        break;
    default:
        break;
    }
}

void CMosaicBaseView::OnUpdateSortCommand(CCmdUI* pCmdUI)
{
    DWORD key = 0;
    switch (pCmdUI->m_nID) {
    case ID_SORT_CUSTOM:
        key = 1;
        break;
    case ID_SORT_NAME:
        key = 2;
        break;
    case ID_SORT_SIZE:
        key = 3;
        break;
    case ID_SORT_DATE:
        key = 4;
        break;
    default:
        key = 5;
        break;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetRadio(GetSortKey() == key);
}

void CMosaicBaseView::OnSortAscending()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || GetSortKey() == 1)
        return;
    doc->GetSettings().settingsChanged = 1;
    const BOOL descending = !GetSortDescending();
    SetSortDescending(descending);
    doc->GetSettings().lastDescending = descending ? 1 : 0;
    SortBy(GetSortKey());
}

void CMosaicBaseView::OnUpdateSortAscending(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetSortKey() != 1);
    pCmdUI->SetCheck(GetSortDescending() ? 0 : 1);
}

void CMosaicBaseView::OnSortModeCycle()
{
    // Custom, Name, Size, Date, Type, and round; a pane sorted by a field stays as it is.
    const DWORD key = GetSortKey();
    if (key >= 1 && key <= 5)
        SortByKey(key == 5 ? 1 : key + 1);
}
