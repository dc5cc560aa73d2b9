// batch/batch_item.cpp
//
// The work item of one file: its per-page result lists and how a step gets the pixels of a
// page (with the insert-disk prompt for a file recorded on removable media).
#include "batch/batch_item.h"

#include "album/item_records.h"
#include "batch/internal/batch_texts.h"
#include "batch/param_bag.h"
#include "core/corva_doc.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"

// Carries one source file through a batch run: where it came from, the pixels being worked on and
// the files made so far. LoadPageBitmap asks GetCurrentFile which file to read, and that is result
// entry 0 of the page or, without one, the source path, so a step that stores its output in entry
// 0 feeds the next step. One bitmap at a time is kept, tagged with its page.
CBatchItem::CBatchItem() = default;

CBatchItem::CBatchItem(LPCTSTR sourcePath)
    : m_sourcePath(sourcePath)
{
}

CBatchItem::~CBatchItem()
{
    SetItem(nullptr);
    FreeWorkData();
    SetDocument(nullptr);
}

CString CBatchItem::GetSourcePath() const
{
    if (m_document && m_record) {
        const CString name = GetFileName(m_sourcePath);
        CString folder;
        m_document->GetSourcePath(folder);
        if (!name.IsEmpty() && !folder.IsEmpty() && name.FindOneOf("/\\:") < 0
            && m_sourcePath.Find('/') < 0)
            return CombinePath(folder, name);
    }
    return m_sourcePath;
}

void CBatchItem::SetItem(CBaseItem* record)
{
    m_record = ComPtr<CBaseItem>(record);
}

void CBatchItem::SetDocument(CCorvaDoc* document)
{
    m_document = ComPtr<CCorvaDoc>(document);
}

void CBatchItem::SetBitmap(KitBitmapPtr bitmap, int page)
{
    // Must come before the move, which empties bitmap; a null bitmap gives page -1, so no real
    // page matches it.
    m_bitmapPage = bitmap ? page : -1;
    m_bitmap = std::move(bitmap);
}

KitBitmapPtr CBatchItem::TakeBitmap()
{
    m_bitmapPage = -1;
    return std::move(m_bitmap);
}

void CBatchItem::SetResultFile(LPCTSTR path, int index, int page)
{
    if (page < 0 || index < 0)
        return;
    if (static_cast<size_t>(page) >= m_results.size())
        m_results.resize(page + 1);
    // Slots below index are filled with empty strings and a null path is stored as empty;
    // GetCurrentFile and GetNameSourceFile treat both as missing.
    m_results[page].SetAtGrow(index, path ? path : "");
}

const CString* CBatchItem::GetResultFile(int index, int page) const
{
    if (page < 0 || static_cast<size_t>(page) >= m_results.size() || index < 0
        || index >= m_results[page].GetSize())
        return nullptr;
    // Points into m_results, so it holds only until a later SetResultFile changes the lists; copy
    // the text to keep it.
    return &m_results[page][index];
}

CString CBatchItem::GetCurrentFile(int page) const
{
    const CString* current = GetResultFile(0, page);
    return current && !current->IsEmpty() ? *current : GetSourcePath();
}

CString CBatchItem::GetNameSourceFile(int page) const
{
    const CString* named = GetResultFile(3, page);
    return named && !named->IsEmpty() ? *named : GetCurrentFile(page);
}

DWORD CBatchItem::GetVolumeSerial() const
{
    return m_record ? m_record->GetVolumeSerial() : 0;
}

CString CBatchItem::GetVolumeLabel() const
{
    CString label;
    if (m_record)
        m_record->GetVolumeLabel(label);
    return label;
}

KitBitmap* CBatchItem::LoadPageBitmap(int page, CParamBag* bag, int* outcome, CString* message)
{
    int answer = 0;
    const CString path = GetCurrentFile(page);
    // A record with neither a serial nor a label goes straight to loading, without the disk
    // prompt.
    if (m_record && (GetVolumeSerial() != 0 || !GetVolumeLabel().IsEmpty())) {
        const HWND owner = bag
            ? reinterpret_cast<HWND>(static_cast<DWORD_PTR>(bag->GetDwordOr(kBagParentHwnd, 0)))
            : nullptr;
        answer = PromptInsertVolume(
            owner, path, GetVolumeSerial(), GetVolumeLabel(), MB_ABORTRETRYIGNORE, 59861);
        if (answer != 0) {
            if (outcome)
                *outcome = answer;
            if (answer == 1 && message)
                *message += batch_text::Inserted(batch_text::kSkippedByUser, path)
                    + batch_text::kLineEnd;
            return nullptr;
        }
    }
    // Pages count from 0 here and from 1 in the loader, so page 2 asks for 3. A failed load still
    // frees the previous bitmap, as SetBitmap stores the null.
    SetBitmap(m_pageCount > 1 ? LoadImageFilePage(path, page + 1, m_record.Get())
                              : LoadImageFile(path, m_record.Get()),
        page);
    KitBitmap* bitmap = m_bitmap.Get();
    if (!bitmap) {
        if (message)
            *message
                = CString(batch_text::kReading) + path + batch_text::kError + batch_text::kLineEnd;
        if (outcome)
            *outcome = 1000;
    } else if (outcome) {
        *outcome = 0;
    }
    return bitmap;
}

void CBatchItem::FreeWorkData()
{
    // The result lists stay; only the pixels go, so the processor can call this after each item.
    SetBitmap(nullptr, -1);
}

void DeleteBatchItems(CPtrArray* items)
{
    if (!items)
        return;
    // The array holds untyped pointers, so the cast is what makes the destructor run.
    for (INT_PTR i = 0; i < items->GetSize(); ++i)
        delete static_cast<CBatchItem*>(items->GetAt(i));
    items->RemoveAll();
}
