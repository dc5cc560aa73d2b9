// imagefile/acquisition/wia_items.cpp
//
// Reading WIA items: properties, names, thumbnails and the records of a camera's tree.
#include "imagefile/acquisition/wia_items.h"

#include "core/string_resources.h"
#include "platform/win32/gdi/gdi.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace {

// One property of item; S_FALSE (value VT_EMPTY) when the item has none.
HRESULT ReadProperty(IWiaItem* item, PROPID id, PROPVARIANT& value)
{
    // Zeroed before anything can fail, so a caller may inspect the value's type or pass it to
    // PropVariantClear whatever this returns, even for a null item.
    std::memset(&value, 0, sizeof value);
    if (!item)
        return E_INVALIDARG;
    ComPtr<IWiaPropertyStorage> storage;
    HRESULT hr = item->QueryInterface(
        IID_IWiaPropertyStorage, reinterpret_cast<void**>(storage.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    const PROPSPEC property { PRSPEC_PROPID, id };
    hr = storage->ReadMultiple(1, &property, &value);
    // S_FALSE still passes SUCCEEDED, so a caller that needs a value has to compare with S_OK.
    if (hr == S_OK && value.vt == VT_EMPTY)
        hr = S_FALSE;
    return hr;
}

// The length comes from the BSTR itself, and SysStringLen gives 0 for a null one, so a null BSTR
// becomes an empty string.
CString TextOf(BSTR text)
{
    return CString(glimmora::os::Utf8FromWide(
        std::u16string_view(
            reinterpret_cast<const char16_t*>(text ? text : u""), SysStringLen(text)))
                       .c_str());
}

// Expects eight words in SYSTEMTIME order, with the day of the week before the day: 2004, 5, 6,
// 15, 10, 30, 0, 0 is Saturday 15 May 2004, 10:30. No time zone is applied here. The caller has to
// check that eight words are there.
FILETIME FileTimeOf(const USHORT* words)
{
    SYSTEMTIME time {};
    time.wYear = words[0];
    time.wMonth = words[1];
    time.wDayOfWeek = words[2];
    time.wDay = words[3];
    time.wHour = words[4];
    time.wMinute = words[5];
    time.wSecond = words[6];
    time.wMilliseconds = words[7];
    FILETIME out {};
    SystemTimeToFileTime(&time, &out);
    return out;
}

} // namespace

namespace {

// One property of the variant type vt, handed to take when the caller wants it.
template <class Take> HRESULT ReadTyped(IWiaItem* item, PROPID id, VARTYPE vt, Take take)
{
    // The variant is cleared once, after take has run, so take must copy what it needs and keep no
    // pointer into v. Take runs only for S_OK with the right type; a failure or S_FALSE passes
    // through unchanged.
    PROPVARIANT v;
    HRESULT hr = ReadProperty(item, id, v);
    if (hr == S_OK) {
        if (v.vt != vt)
            hr = E_INVALIDARG;
        else
            take(v);
    }
    PropVariantClear(&v);
    return hr;
}

} // namespace

// On any result other than S_OK the caller's value is left as it was, so callers set a default
// first and may then ignore the result. A null value only tests that the property exists with this
// type.
HRESULT ReadWiaLongProperty(IWiaItem* item, PROPID id, LONG* value)
{
    return ReadTyped(item, id, VT_I4, [value](const PROPVARIANT& v) {
        if (value)
            *value = v.lVal;
    });
}

HRESULT ReadWiaStringProperty(IWiaItem* item, PROPID id, CString* value)
{
    return ReadTyped(item, id, VT_BSTR, [value](const PROPVARIANT& v) {
        if (value)
            *value = TextOf(v.bstrVal);
    });
}

// The GUID lives in memory that the variant owns, so it is copied out before ReadTyped clears the
// variant.
HRESULT ReadWiaGuidProperty(IWiaItem* item, PROPID id, GUID* value)
{
    return ReadTyped(item, id, VT_CLSID, [value](const PROPVARIANT& v) {
        if (value && v.puuid)
            *value = *v.puuid;
    });
}

// Builds the name on disk from two properties. The results of the reads are not looked at: a
// failed one leaves its string empty, and the test for empty parts below turns that into
// E_INVALIDARG. On failure, name is not written.
HRESULT GetWiaItemFileName(IWiaItem* item, CString* name)
{
    CString stem, extension;
    ReadWiaStringProperty(item, WIA_IPA_ITEM_NAME, &stem);
    ReadWiaStringProperty(item, WIA_IPA_FILENAME_EXTENSION, &extension);
    // Backslashes are dropped and do not act as separators, while a forward slash cuts:
    // "A\B/IMG_1" becomes "AB/IMG_1" and then "IMG_1".
    stem.Remove('\\');
    // A name that leads out of the destination folder is cut to its last part.
    const int slash = stem.ReverseFind('/');
    if (slash >= 0)
        stem = stem.Mid(slash + 1);
    // The dot is put back when the parts are joined, so an extension given as ".JPG" or "JPG"
    // leads to the same name.
    extension.Remove('.');
    extension.Remove('/');
    extension.Remove('\\');
    if (stem.IsEmpty() || extension.IsEmpty() || stem == "..")
        return E_INVALIDARG;
    // The camera's own spelling: DSC_0001.JPG arrives as DSC_0001.JPG.
    if (name)
        *name = stem + "." + extension;
    return S_OK;
}

BOOL GetAttachedSoundName(IWiaItem* item, CString* name)
{
    LONG type = 0;
    if (!item || FAILED(item->GetItemType(&type)) || !(type & WiaItemTypeHasAttachments))
        return FALSE;
    if (name) {
        CString file;
        GetWiaItemFileName(item, &file);
        const int dot = file.ReverseFind('.');
        if (dot >= 0)
            file = file.Left(dot);
        // The sound beside IMG_0012.JPG is SND_0012.WAV, beside img_0012.jpg snd_0012.wav;
        // the camera's own file is looked for without regard to case.
        const bool upper
            = !file.IsEmpty() && std::isupper(static_cast<unsigned char>(file.GetAt(0)));
        // Only the img_ prefix is exchanged. Another stem is kept, so DSC_0001.JPG gives
        // DSC_0001.WAV.
        if (file.GetLength() >= 4 && file.Left(4).CompareNoCase("img_") == 0)
            file = CString(upper ? "SND_" : "snd_") + file.Mid(4);
        *name = file + (upper ? ".WAV" : ".wav");
    }
    return TRUE;
}

// Looks for an exact match in the table of own texts, then asks the system for its message, and
// falls back to a general string when that is empty too, so text is replaced on each path.
void FormatWiaError(HRESULT hr, CString& text)
{
    struct Row {
        HRESULT hr;
        UINT string;
    };
    static const Row rows[] = {
        { WIA_ERROR_GENERAL_ERROR, 59997 },
        { WIA_ERROR_OFFLINE, 60000 },
        { WIA_ERROR_BUSY, 60001 },
        { WIA_ERROR_USER_INTERVENTION, 60002 },
        { WIA_ERROR_ITEM_DELETED, 60003 },
        { WIA_ERROR_DEVICE_COMMUNICATION, 60004 },
        { WIA_ERROR_INVALID_COMMAND, 60005 },
        { WIA_ERROR_INCORRECT_HARDWARE_SETTING, 59998 },
        { WIA_ERROR_EXCEPTION_IN_DRIVER, 59996 },
        { WIA_ERROR_INVALID_DRIVER_RESPONSE, 59999 },
        { WIA_S_NO_DEVICE_AVAILABLE, 59995 },
    };
    for (const Row& row : rows)
        if (row.hr == hr) {
            text = LoadResString(row.string);
            return;
        }
    text.Empty();
    AppendErrorMessage(static_cast<DWORD>(hr), nullptr, text);
    if (text.IsEmpty())
        text = LoadResString(59622);
}

// On S_OK the caller owns the block and has to release it with GlobalFree; WiaItemRecord does so
// in its destructor. On failure *dib is null, provided dib itself is not.
HRESULT ReadWiaThumbnail(IWiaItem* item, HGLOBAL* dib)
{
    if (!dib)
        return E_POINTER;
    *dib = nullptr;
    // Both sizes start at 0, so a property that cannot be read ends in the same E_FAIL as an empty
    // thumbnail.
    LONG width = 0, height = 0;
    ReadWiaLongProperty(item, WIA_IPC_THUMB_WIDTH, &width);
    ReadWiaLongProperty(item, WIA_IPC_THUMB_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return E_FAIL;
    PROPVARIANT v;
    // The result can be ignored because a failed read leaves the variant empty, which the type
    // test below rejects.
    ReadProperty(item, WIA_IPC_THUMBNAIL, v);
    if (v.vt != (VT_VECTOR | VT_UI1) || !v.caub.pElems || v.caub.cElems == 0) {
        PropVariantClear(&v);
        return E_INVALIDARG;
    }
    // DIB rows are padded to a multiple of 4 bytes: a width of 75 needs 225 bytes and takes 228,
    // while a width of 80 needs 240 and stays at 240.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    const size_t bits = stride * static_cast<size_t>(height);
    // The block is zeroed, so when the device sends fewer bytes than the size calls for, the rest
    // of the picture is black.
    HGLOBAL block
        = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, sizeof(BITMAPINFOHEADER) + bits);
    if (!block) {
        PropVariantClear(&v);
        return E_OUTOFMEMORY;
    }
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    // The smaller of the two sizes is copied, so surplus data cannot run past the block and short
    // data is not read beyond its end.
    std::memcpy(
        reinterpret_cast<BYTE*>(header + 1), v.caub.pElems, std::min<size_t>(bits, v.caub.cElems));
    GlobalUnlock(block);
    PropVariantClear(&v);
    *dib = block;
    return S_OK;
}

// Only the thumbnail needs freeing by hand, as the ComPtr drops the item. The cookie is not
// revoked here, since the record does not know the table; ReleaseWiaItems does that before
// deleting.
WiaItemRecord::~WiaItemRecord()
{
    if (thumbnail)
        GlobalFree(thumbnail);
}

// Needs a record whose item is set. It turns the -1 marks into 0 or 1, and DrawItem calls it only
// while movie is below 0, so the device is asked once per record and not on each paint.
void ReadWiaItemFlags(WiaItemRecord* record)
{
    LONG type = 0;
    record->item->GetItemType(&type);
    record->movie
        = (type & (WiaItemTypeVideo | WiaItemTypeFile)) == (WiaItemTypeVideo | WiaItemTypeFile) ? 1
                                                                                                : 0;
    // A 1 that is already there is kept, even if the item type does not show an attachment.
    if (record->attachments != 1)
        record->attachments = (type & WiaItemTypeHasAttachments) ? 1 : 0;
    LONG rights = 0;
    record->isProtected
        = SUCCEEDED(ReadWiaLongProperty(record->item.Get(), WIA_IPA_ACCESS_RIGHTS, &rights))
            && !(rights & WIA_ITEM_CAN_BE_DELETED)
        ? 1
        : 0;
    GUID format {};
    record->cameraRaw = ReadWiaGuidProperty(record->item.Get(), WIA_IPA_FORMAT, &format) == S_OK
            && format == WiaImgFmt_CIFF
        ? 1
        : 0;
}

// Appends to lists without clearing them and calls itself for folders, so the pictures of
// subfolders end up in the same flat list. The lists own the new records until ReleaseWiaItems.
void EnumWiaItems(WiaItemLists& lists, IGlobalInterfaceTable* table, IWiaItem* parent)
{
    ComPtr<IEnumWiaItem> children;
    if (!parent || FAILED(parent->EnumChildItems(children.GetAddressOf())))
        return;
    for (;;) {
        // Declared inside the loop so that the enumerator gets an empty pointer on each pass; a
        // record that keeps the child holds its own reference.
        ComPtr<IWiaItem> child;
        ULONG fetched = 0;
        if (children->Next(1, child.GetAddressOf(), &fetched) != S_OK || !child)
            break;
        LONG type = 0;
        child->GetItemType(&type);
        // All the given bits must be set, so an image or video that is not also a file gets no
        // record. Folders are tested first and need just their one bit.
        const auto has = [type](LONG bits) { return (type & bits) == bits; };
        if (type & WiaItemTypeFolder) {
            EnumWiaItems(lists, table, child.Get());
        } else if (has(WiaItemTypeImage | WiaItemTypeFile)
            || has(WiaItemTypeVideo | WiaItemTypeFile)) {
            auto* record = new WiaItemRecord;
            record->item = child;
            // The cookie lets another thread fetch its own usable pointer from the table, as the
            // thumbnail thread does.
            table->RegisterInterfaceInGlobal(child.Get(), IID_IWiaItem, &record->cookie);
            PROPVARIANT v;
            // The type and the length are checked before the words are read, since FileTimeOf
            // takes eight without looking. Without a usable time the record keeps time zero and
            // sorts to the front of the chooser.
            if (ReadProperty(child.Get(), WIA_IPA_ITEM_TIME, v) == S_OK
                && v.vt == (VT_VECTOR | VT_UI2) && v.caui.cElems >= 8)
                record->time = FileTimeOf(v.caui.pElems);
            PropVariantClear(&v);
            lists.pictures.push_back(record);
        } else if (has(WiaItemTypeAudio | WiaItemTypeFile)) {
            CString name;
            // Tested before the record is created, so skipping a sound without a usable name
            // leaves nothing to free.
            if (FAILED(GetWiaItemFileName(child.Get(), &name)))
                continue;
            auto* sound = new WiaSoundRecord;
            sound->fileName = name;
            sound->item = child;
            table->RegisterInterfaceInGlobal(child.Get(), IID_IWiaItem, &sound->cookie);
            lists.sounds.push_back(sound);
        }
    }
}

// Any thread still using the records has to be stopped before this. Each cookie is revoked while
// its record still exists; a cookie of 0 means it was not registered. A second call finds the
// lists empty and does nothing.
void ReleaseWiaItems(WiaItemLists& lists, IGlobalInterfaceTable* table)
{
    for (WiaItemRecord* record : lists.pictures) {
        if (record->cookie && table)
            table->RevokeInterfaceFromGlobal(record->cookie);
        delete record;
    }
    for (WiaSoundRecord* sound : lists.sounds) {
        if (sound->cookie && table)
            table->RevokeInterfaceFromGlobal(sound->cookie);
        delete sound;
    }
    lists.pictures.clear();
    lists.sounds.clear();
}
