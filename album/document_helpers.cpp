// album/document_helpers.cpp
//
// The document that holds a file, item records of any file, writing changed items back,
// listing documents' files, and the sort of item lists for printing, export and slideshows.
#include "album/document_helpers.h"

#include "album/album_storage_sharing.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/sorting.h"
#include "platform/ole/com_ptr.h"

#include <algorithm>

namespace {

// The document a background call made gives back its storage and goes.
void DoneWith(CMosaicDoc* doc, BOOL isNew)
{
    // Adopting takes over the caller's reference, so it is dropped on return for an open document
    // as well as a new one. The storage is given back first, and just for a new document: an open
    // one still works with its storage.
    const auto held = ComPtr<CMosaicDoc>::Adopt(doc);
    if (held && isNew)
        held->ReleaseStorage();
}

struct SortContext {
    DWORD key;
    BOOL descending;
};

template <class T> int Order(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The arguments are the item pointers themselves, not addresses of array slots. SortItems must
// have filled m_sortTexts beforehand: [0] the text of the key, [1] the name, [2] the type, in
// lower case so that strcmp does not part upper from lower case.
int CompareItems(const void* pa, const void* pb, DWORD_PTR context)
{
    const auto* a = static_cast<const CImageItem*>(pa);
    const auto* b = static_cast<const CImageItem*>(pb);
    const auto* ctx = reinterpret_cast<const SortContext*>(context);
    // Sequence numbers keep ascending order whatever the direction.
    if (ctx->key == kSortSequence)
        return Order(a->m_orderPosition, b->m_orderPosition);
    const auto byNameThenType = [&] {
        const int c = strcmp(a->m_sortTexts[1], b->m_sortTexts[1]);
        return c != 0 ? c : strcmp(a->m_sortTexts[2], b->m_sortTexts[2]);
    };
    int result = 0;
    switch (ctx->key) {
    case kSortName:
        result = byNameThenType();
        break;
    case kSortType: {
        const int c = strcmp(a->m_sortTexts[2], b->m_sortTexts[2]);
        result = c != 0 ? c : strcmp(a->m_sortTexts[1], b->m_sortTexts[1]);
        break;
    }
    case kSortSize:
        result = Order(a->m_fileSize, b->m_fileSize);
        break;
    case kSortTime:
        result = CompareFileTime(&a->m_fileTime, &b->m_fileTime);
        break;
    // Keys from 6 on are a field id plus 6, so this is field 11 with key 17. These fields are
    // compared as numbers, since as text "1000" would come before "800"; equal widths fall back to
    // the height, so 800 x 600 precedes 800 x 700.
    case 6 + 11:
        result = Order(a->m_fileInfo.width, b->m_fileInfo.width);
        if (result == 0)
            result = Order(a->m_fileInfo.height, b->m_fileInfo.height);
        break;
    case 6 + 12:
        result = Order(a->m_fileInfo.imageSize, b->m_fileInfo.imageSize);
        break;
    case 6 + 13:
        result = Order(a->m_fileInfo.xResolution, b->m_fileInfo.xResolution);
        if (result == 0)
            result = Order(a->m_fileInfo.yResolution, b->m_fileInfo.yResolution);
        break;
    case 6 + 14:
        result = Order(a->m_fileInfo.bitsPerPixel, b->m_fileInfo.bitsPerPixel);
        break;
    case 6 + 26:
        result = CompareFileTime(&a->m_dateAdded, &b->m_dateAdded);
        break;
    default:
        result = strcmp(a->m_sortTexts[0], b->m_sortTexts[0]);
        break;
    }
    // Name and type have already compared both texts; the other keys need this to put items with
    // equal values into a definite order.
    if (result == 0 && ctx->key != kSortName && ctx->key != kSortType)
        result = byNameThenType();
    return ctx->descending ? -result : result;
}

// What an item is sorted by as its name, after the setting LabelUsageInSort.
CString SortName(const CImageItem* item, DWORD labelUsage, BOOL album)
{
    const CString plain = album ? GetFileName(item->m_path) : item->m_path;
    const CString& label = item->m_fields.thumbLabel;
    // With 0 labels are ignored, with 2 a label "Zoo" becomes "\x01Zoo" and so precedes an
    // unlabelled "apple", and with other values the label stands in for the name. An empty label
    // falls back to the plain name.
    switch (labelUsage) {
    case 0:
        return plain;
    case 2:
        // Labelled items sort before all others.
        return label.IsEmpty() ? plain : CString("\x01") + label;
    default:
        return label.IsEmpty() ? plain : label;
    }
}

CString Lower(CString text)
{
    text.MakeLower();
    return text;
}

} // namespace

// The result tells whether the document is new, not whether the call succeeded: an empty path or
// storage that does not open also gives TRUE, with out null. Callers therefore test out before
// using it.
BOOL GetFolderDocument(CMosaicDoc*& out, LPCTSTR path, BOOL album, BOOL readOnly, DWORD kindFlags)
{
    out = nullptr;
    if (!path || !*path)
        return TRUE;
    // When the open document is not a mosaic document, the holder drops its reference at the end
    // of this block and a background document is made instead.
    if (auto open = ComPtr<CCorvaDoc>::Adopt(FindOpenAlbumDocument(path, kindFlags))) {
        out = dynamic_cast<CMosaicDoc*>(open.Get());
        if (out) {
            (void)open.Detach(); // the open document's reference goes out with it
            return FALSE;
        }
    }
    auto doc = ComPtr<CMosaicDoc>::Adopt(album ? NewAlbumDoc() : new CMosaicDoc);
    doc->SetPathName(path, FALSE);
    if (!doc->OpenStorage(path, readOnly))
        return TRUE;
    if (album)
        doc->LoadDocData();
    doc->Rescan(0, TRUE);
    out = doc.Detach();
    return TRUE;
}

void UpdateItemWhereItLives(CBaseItem* item, LPCTSTR albumPath, DWORD flags)
{
    if (!item)
        return;
    // An albumPath that names neither kind of file is ignored, and the item goes to the document
    // of its own folder.
    const BOOL album
        = albumPath && *albumPath && (IsAlbumFile(albumPath) || IsChangerDocumentFile(albumPath));
    const CString owner = album ? CString(albumPath) : GetFileFolder(item->m_path);
    CMosaicDoc* doc = nullptr;
    const BOOL isNew = GetFolderDocument(doc, owner, album, FALSE, 0);
    if (!doc)
        return;
    doc->UpdateItem(item, nullptr, flags);
    DoneWith(doc, isNew);
}

void CopyDocumentDescriptors(CMosaicDoc* target, CMosaicDoc* source)
{
    if (!target || !source || target == source)
        source = nullptr;
    if (!source)
        return;
    target->CopyDescriptorsFrom(*source);
}

CImageItem* GetItemForFile(LPCTSTR filePath, LPCTSTR albumPath, CMosaicDoc* target)
{
    if (!filePath || !*filePath)
        return nullptr;
    const BOOL album = albumPath && *albumPath;
    const CString docPath = album ? CString(albumPath) : GetFileFolder(filePath);
    CMosaicDoc* found = nullptr;
    const BOOL isNew = GetFolderDocument(found, docPath, album, TRUE, 0);
    const auto doc = ComPtr<CMosaicDoc>::Adopt(found);
    CImageItem* result = nullptr;
    if (doc) {
        auto listed = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(doc->FindItem(filePath)));
        if (listed) {
            // The caller gets a copy, so it can change the record without touching the one the
            // document lists. The copied path is then replaced by the resolved one, because the
            // stored form need not be usable by itself.
            result = doc->CreateItem();
            result->CopyFrom(*listed);
            doc->ResolveItemPath(result->m_path, listed->m_path);
        }
        CopyDocumentDescriptors(target, doc.Get());
        if (isNew)
            doc->ReleaseStorage();
    }
    if (!result) {
        result = album ? new CAlbumItem : new CImageItem;
        result->m_path = filePath;
    }
    if (result->m_fileInfo.filled == 0 || result->m_fileSize == 0)
        result->ReadFileInfo(filePath);
    return result;
}

void ListDocumentFiles(BOOL album, LPCTSTR path, CStringArray& out)
{
    // Makes its own document rather than asking for an open one as GetFolderDocument does. If the
    // storage does not open, out stays as it was.
    const auto doc = ComPtr<CMosaicDoc>::Adopt(album ? NewAlbumDoc() : new CMosaicDoc);
    doc->SetPathName(path, FALSE);
    if (doc->OpenStorage(path, TRUE)) {
        if (album)
            doc->LoadDocData();
        else
            doc->LoadSettings();
        doc->Rescan(0, TRUE);
        CPtrArray items;
        doc->GetAllItems(items);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            CString resolved;
            doc->ResolveItemPath(resolved, static_cast<CImageItem*>(items[i])->m_path);
            out.Add(resolved);
        }
        ReleaseItems(items);
        doc->ReleaseStorage();
    }
}

void StoreFieldMasksInDocument(LPCTSTR filePath, LPCTSTR albumPath, const FieldMaskSet& masks)
{
    const BOOL album = albumPath && *albumPath;
    const CString docPath = album ? CString(albumPath) : GetFileFolder(filePath);
    CMosaicDoc* doc = nullptr;
    const BOOL isNew = GetFolderDocument(doc, docPath, album, FALSE, 0);
    if (!doc)
        return;
    // For an open document this changes its live settings. SaveDocData must come before DoneWith,
    // which gives back the storage of a new one.
    doc->GetSettings().fieldMasks.Copy(masks);
    doc->SaveDocData();
    DoneWith(doc, isNew);
}

// The array is not emptied: its pointers may be dead afterwards, so the caller must clear or drop
// it.
void ReleaseItems(CPtrArray& items)
{
    // Each entry is a reference the list was handed; taken back here, it goes at once.
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        ComPtr<CBaseItem>::Adopt(static_cast<CBaseItem*>(items[i])).Reset();
}

void SortItems(CPtrArray& items, DWORD key, BOOL number, BOOL descending, CMosaicDoc* doc)
{
    const DWORD labelUsage = ReadSettingDword("General", "LabelUsageInSort", 1);
    const BOOL album = doc && doc->IsAlbum();
    const IFieldDocument* fields = doc;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        // Numbers are given before the sort, so they record the order the list came in: the third
        // item gets 3 wherever the key then moves it.
        if (number)
            item->m_orderPosition = static_cast<DWORD>(i + 1);
        CString type;
        GetFileTypeName(item->m_path, &type);
        const CString name = Lower(SortName(item, labelUsage, album));
        CString first;
        if (key == kSortName || key == kSortType) {
            first = name;
        } else if (key > kSortType) {
            const int field = SortKeyToFieldId(key);
            // Fields 11 to 14 and 26 are compared by their values, so they need no text, but the
            // file information has to be there before the comparison. Key 17, for example, is
            // field 11 and takes the second branch.
            if ((field < 11 || field > 14) && field != 26)
                item->GetFieldText(field, first, 0, fields);
            else if (item->m_fileInfo.filled == 0)
                item->ReadFileInfo(item->m_path);
        }
        item->m_sortTexts[0] = Lower(first);
        item->m_sortTexts[1] = name;
        item->m_sortTexts[2] = Lower(type);
    }
    SortContext context { key, descending };
    if (items.GetSize() > 1)
        SortArrayWithContext(items.GetData(), static_cast<int>(items.GetSize()), &CompareItems,
            reinterpret_cast<DWORD_PTR>(&context));
}

BOOL FilterAndSortItems(CPtrArray& items, DWORD key, BOOL number, BOOL descending, BOOL restrict,
    const CDWordArray* ids, CMosaicDoc* doc)
{
    if (restrict && ids) {
        // Runs from the end so that RemoveAt does not shift entries still to be visited. An empty
        // id list removes every item, while a null one restricts nothing.
        for (INT_PTR i = items.GetSize() - 1; i >= 0; --i) {
            auto* item = static_cast<CBaseItem*>(items[i]);
            const DWORD* begin = ids->GetData();
            const DWORD* end = begin + ids->GetSize();
            if (std::find(begin, end, item->m_id) == end) {
                items.RemoveAt(i);
                ComPtr<CBaseItem>::Adopt(item).Reset(); // the list's reference
            }
        }
    }
    SortItems(items, key, number, descending, doc);
    return FALSE;
}
