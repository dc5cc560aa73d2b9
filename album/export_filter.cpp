// album/export_filter.cpp
//
// The export traffic over IKdxExport, IKdxDataSource and IKdxRecord: the album's UTF-8 texts
// go over as BSTRs (UTF-16) that this side allocates and frees.
#include "album/export_filter.h"

#include "album/field_mask_set.h"
#include "album/import_filter.h"
#include "core/settings.h"

#include <string_view>

namespace {

constexpr const char* kExportFilterSection = "Plugins\\ExportFilters";

// A BSTR of an album text, freed when the holder goes.
class CBstr {
public:
    // Null text becomes an empty string, not a null BSTR. The length is counted in UTF-16 units,
    // so it can differ from the byte count of the text: "é" is two bytes but one unit. Used as a
    // temporary argument, the holder lives until the call returns, so the filter must copy what it
    // keeps.
    explicit CBstr(LPCTSTR text)
    {
        const std::u16string wide = glimmora::os::WideFromUtf8(std::string_view(text ? text : ""));
        m_text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    // Two holders of one BSTR would free it twice.
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    ~CBstr() { SysFreeString(m_text); }
    operator BSTR() const { return m_text; }

private:
    BSTR m_text = nullptr;
};

// Names in stored order, empty names left out, joined with ";".
CString ExportFilterJoinNames(const CStringArray& names)
{
    // "A", "", "B" gives "A;B": testing out rather than the position keeps a leading empty name
    // from leaving a separator.
    CString out;
    for (const CString& name : names) {
        if (name.IsEmpty())
            continue;
        if (!out.IsEmpty())
            out += ";";
        out += name;
    }
    return out;
}

BOOL IsCustomFieldName(const CStringArray& names, const CString& name)
{
    for (const CString& custom : names)
        if (custom.CompareNoCase(name) == 0)
            return TRUE;
    return FALSE;
}

// The file-name field: the item's full path, or only its last part.
CString FileNameText(CMosaicDoc& doc, const CImageItem& item, BOOL fullPath)
{
    CString path;
    doc.ResolveItemPath(path, item.m_path);
    if (fullPath)
        return path;
    // For "/a/b.jpg" the last slash is at 2 and Mid(3) gives "b.jpg".
    const int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

} // namespace

void GetExportFilterList(CStringArray& classIds)
{
    static constexpr const char* kBuiltIn[] = {
        "{4DBE6001-C6FB-11D4-B14E-00C095EC553B}", // text export
        "{1AFE1D47-9B50-4920-8299-4F90234729C3}", // XML export
    };
    // The count must match the length of kBuiltIn.
    ListFilterClassIds(kExportFilterSection, kBuiltIn, 2, classIds);
}

BOOL ReadExportFullPath()
{
    return ReadSettingDword(kExportFilterSection, "FullPath", 1) != 0;
}

void WriteExportFullPath(BOOL fullPath)
{
    WriteSettingDword(kExportFilterSection, "FullPath", fullPath ? 1 : 0);
}

int ExportItemsThroughFilter(CMosaicDoc& doc, const CPtrArray& items, LPCTSTR classId, HWND owner,
    BOOL fullPath, CString& message, UINT* icon, IExportProgress* progress)
{
    message.Empty();
    if (icon)
        *icon = MB_ICONINFORMATION;
    if (items.GetSize() == 0)
        return kExportNothing;

    BOOL invalidId = FALSE;
    ComPtr<IKdxExport> filter;
    // Only an invalid class id is reported; when the object cannot be made for another reason, the
    // result is kExportNothing with an empty message.
    if (FAILED(CreateFilterObject(classId, filter, &invalidId)) || !filter) {
        if (!invalidId)
            return kExportNothing;
        message = "Invalid Plug-in class ID!";
        if (icon)
            *icon = MB_ICONERROR;
        return kExportInvalidId;
    }
    return ExportItemsToFilter(doc, items, filter.Get(), owner, fullPath, message, icon, progress);
}

int ExportItemsToFilter(CMosaicDoc& doc, const CPtrArray& items, IKdxExport* filter, HWND owner,
    BOOL fullPath, CString& message, UINT* icon, IExportProgress* progress)
{
    // Reset again at each level, since a caller may enter at any of the three export functions.
    message.Empty();
    if (icon)
        *icon = MB_ICONINFORMATION;
    if (items.GetSize() == 0 || !filter)
        return kExportNothing;
    ComPtr<IKdxDataSource> source;
    // Starts as cancelled, so a filter that returns success without setting the result is not
    // taken to have a source ready.
    LONG result = KDX_RESULT_CANCELLED;
    if (FAILED(filter->CreateDataSource(owner, source.GetAddressOf(), &result))
        || result != KDX_RESULT_OK || !source)
        return kExportNothing;
    return ExportItemsToSource(doc, items, source.Get(), fullPath, message, icon, progress);
}

int ExportItemsToSource(CMosaicDoc& doc, const CPtrArray& items, IKdxDataSource* source,
    BOOL fullPath, CString& message, UINT* icon, IExportProgress* progress)
{
    message.Empty();
    if (icon)
        *icon = MB_ICONINFORMATION;
    if (items.GetSize() == 0 || !source)
        return kExportNothing;

    FieldMaskSet* masks = nullptr;
    doc.GetFieldMasks(&masks);
    CDWordArray fields;
    if (masks)
        masks->GetFieldList(kUseExport, fields, &doc);
    auto exported = [&](INT_PTR i) { return masks && masks->IsExportField(int(fields[i])); };
    const CStringArray& customNames = doc.GetCustomFieldNames();

    if (progress)
        progress->Begin();
    // From here on the run must reach Stop and Close at the end, which is why the item loop breaks
    // out instead of returning.
    source->Start();
    if (doc.IsAlbumDocument()) {
        source->WriteCategories(CBstr(ExportFilterJoinNames(doc.GetCategoryNames())));
        source->WriteCustomFields(CBstr(ExportFilterJoinNames(customNames)));
    }
    // A field's index counts every id of the list, also those the filter is not given.
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        // With the list 0, 5, 9 and field 5 not exported, the filter gets the indexes 0 and 2.
        // sendItem goes by the same positions, so a value reaches the field created for it.
        if (!exported(i))
            continue;
        CString name;
        GetFieldName(int(fields[i]), &doc, name);
        source->CreateField(int(i), CBstr(name), IsCustomFieldName(customNames, name));
    }

    // FALSE only when the filter refused the record; an item without a record is skipped.
    auto sendItem = [&](const CImageItem& item) {
        ComPtr<IKdxRecord> record;
        if (FAILED(source->CreateRecord(record.GetAddressOf())) || !record)
            return true;
        for (INT_PTR j = 0; j < fields.GetSize(); ++j) {
            if (!exported(j))
                continue;
            CString text;
            // Field id 0 is the file name, which is built here because fullPath decides its form.
            if (fields[j] == 0)
                text = FileNameText(doc, item, fullPath);
            else
                item.GetFieldText(int(fields[j]), text, 0, &doc);
            text.TrimRight();
            record->SetFieldValue(int(j), CBstr(text));
        }
        // Starts as a failure, so the record counts as saved when the call succeeds and the filter
        // has also set OK.
        LONG saved = KDX_RESULT_SOURCE;
        return SUCCEEDED(source->SaveRecord(record.Get(), &saved)) && saved == KDX_RESULT_OK;
    };
    int outcome = kExportDone;
    for (INT_PTR n = 0; n < items.GetSize(); ++n) {
        const CImageItem* item = static_cast<const CImageItem*>(items[n]);
        if (!item)
            continue;
        if (!sendItem(*item)) {
            outcome = kExportSaveFailed;
            break;
        }
        // Asked after the item went out, so stopping at the third of ten leaves up to three
        // records with the filter. An item whose record could not be created is reported here as
        // well.
        if (progress) {
            CString path;
            doc.ResolveItemPath(path, item->m_path);
            if (!progress->ItemDone(path)) {
                outcome = kExportStopped;
                break;
            }
        }
    }
    source->Stop();
    source->Close();
    if (progress)
        progress->End();

    // A refused record is a failed export, not a complete one.
    if (outcome == kExportSaveFailed) {
        message = "Cannot save record during export operation!";
        if (icon)
            *icon = MB_ICONERROR;
    } else if (outcome == kExportStopped) {
        message = "Stopped by user.";
    } else {
        // Also given when some items were skipped, for a null entry or a record the source did not
        // create.
        message = "Operation complete.";
    }
    return outcome;
}
