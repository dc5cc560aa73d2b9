// imagefile/metadata/metadata_reading.cpp
//
// Metadata reading by format and the preparation of save comments.
#include "imagefile/metadata/metadata_reading.h"

#include "album/item_records.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "imagefile/file_information.h"
#include "imagefile/format_handlers.h"
#include "imagefile/format_tables.h"
#include "imagefile/formats/gif_reader.h"
#include "imagefile/formats/mrw_reader.h"
#include "imagefile/internal/maker_note_trial.h"
#include "imagefile/metadata/exif_reader.h"
#include "imagefile/metadata/maker_notes.h"
#include "imagefile/metadata/tiff_structure.h"
#include "imagefile/metadata/xmp_reader.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

#include <cstring>
#include <vector>

namespace {

// The kit may fill 65,536 bytes; the extra byte keeps the text terminated.
constexpr size_t kCommentCapacity = 65536;
// A text that holds this word counts as one the program stamped itself. PrepareSaveComments looks
// for it in fields that have a default text and does not carry such a value over as if it were the
// file's own.
constexpr const char* kStampWord = "Glimmora";

// Maps a TIFF text tag to the list's field id: tag 270 becomes id 3. The cases match the table in
// ReadTiffTextTags; a tag added there without a case here gets id -1, which PrepareSaveComments
// does not look up.
int TextTagMetaId(WORD tag)
{
    switch (tag) {
    case 269:
        return 7;
    case 270:
        return 3;
    case 271:
        return 5;
    case 272:
        return 6;
    case 285:
        return 8;
    case 305:
        return 9;
    case 306:
        return 2;
    case 315:
        return 0;
    case 316:
        return 4;
    case 33432:
        return 1;
    default:
        return -1;
    }
}

HRESULT ReadLzwTiffTexts(LPCSTR path, CMetaTagList& list)
{
    TiffTextTags tags;
    // A negative code is a failure. A positive one warns that the IFD chain was cut short, and the
    // tags read before the cut are still used.
    if (ReadTiffTextTags(path, &tags, 0) < 0) {
        FreeTiffTextTags(&tags);
        return E_FAIL;
    }
    for (DWORD i = 0; i < tags.count; ++i) {
        MetaFieldRecord& r = list.AddTail();
        r.id = TextTagMetaId(tags.tags[i].tag);
        r.name = tags.tags[i].name;
        r.text = tags.tags[i].value;
        r.type = kTiffAscii;
        r.flags = kMetaTextMade;
    }
    // The values are heap strings owned by tags, so they are freed after the last record has taken
    // its text.
    FreeTiffTextTags(&tags);
    return S_OK;
}

// Bytes of a kit comment up to its first zero byte; 0 when absent.
DWORD ReadComment(LPCSTR path, int number, std::vector<BYTE>& buffer)
{
    // Callers reuse one buffer for several fields; refilling it clears what the previous comment
    // left.
    buffer.assign(kCommentCapacity + 1, 0);
    int n = KitReadComment(path, number, buffer.data(), kCommentCapacity, nullptr);
    if (n <= 0)
        return 0;
    return static_cast<DWORD>(strnlen(reinterpret_cast<const char*>(buffer.data()), size_t(n)));
}

// Compares raw bytes instead of using a C string search, because a record's data need not end in a
// zero.
bool ContainsStamp(const std::vector<BYTE>& data)
{
    size_t word = std::strlen(kStampWord);
    if (data.size() < word)
        return false;
    for (size_t i = 0; i + word <= data.size(); ++i)
        if (std::memcmp(data.data() + i, kStampWord, word) == 0)
            return true;
    return false;
}

HRESULT ReadFileMetadata(
    LPCSTR path, DWORD format, CMetaTagList& list, BOOL keepRaw, BOOL makeTexts)
{
    // A format of -1 means the caller does not know it, so the file itself is examined first.
    if (format == static_cast<DWORD>(-1)) {
        CImageFileInfo info;
        if (GetImageFileInfo(path, &info) <= 0)
            return E_FAIL;
        format = info.format;
    }

    // GIF comments come from the program's GIF reader; the TIFF-based raw files read through
    // the EXIF reader.
    HRESULT hr;
    if (format == 2)
        return ReadGifComments(path, list);
    if (format == 17 || format == 86 || format == 94)
        return ReadLzwTiffTexts(path, list);
    if (format == kFormatMrw)
        return ReadMrwMetadata(path, &list);
    hr = ReadExifMetadata(path, list);

    DWORD base = 0;
    std::vector<BYTE> buffer;
    // Files whose EXIF block was read still get the kit's description when they are BMP or JPEG,
    // since that text can lie outside the block.
    if (SUCCEEDED(hr)) {
        if (IsBmpOrJpegFormat(format)) {
            BOOL motorola = ProbeExifByteOrder(path, format, &base);
            DWORD n = ReadComment(path, kMetaDescription, buffer);
            if (n)
                AddMetaFieldRecord(list, *FindExifFieldById(kMetaDescription), buffer.data(), n,
                    keepRaw, makeTexts, motorola, FALSE);
        }
        return hr;
    }
    // Reached when the EXIF reader failed. The kit's comments are added to the list, yet the
    // result stays that failure, so a caller testing the result sees an error even with records
    // present.
    const CommentGroup* group = FindCommentGroup(format);
    if (!group)
        return hr;
    BOOL motorola = ProbeExifByteOrder(path, format, &base);
    for (int i = 0; i < group->idCount; ++i) {
        const ExifFieldRow* row = FindExifFieldById(group->ids[i]);
        if (!row || row->id == -1)
            continue;
        DWORD n = ReadComment(path, row->id, buffer);
        if (!n)
            continue;
        // A maker note is handled twice: decoded into records of its own, then added as an
        // ordinary field like the others.
        if (row->id == kMetaMakerNote)
            DecodeMakerNoteComment(path, buffer.data(), n, motorola, &list, base);
        AddMetaFieldRecord(list, *row, buffer.data(), n, keepRaw, makeTexts, motorola, FALSE);
    }
    return hr;
}

} // namespace

BOOL IsBmpOrJpegFormat(DWORD format)
{
    return format == 6 || format == 10 || format == 21 || format == 23 || format == 98
        || format == 101;
}

BOOL ProbeExifByteOrder(LPCSTR path, DWORD format, DWORD* base)
{
    if (base)
        *base = 0;
    if (format != 96 && format != 97 && format != 98 && format != 101)
        return FALSE;
    HANDLE file
        = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD at = 0;
    BOOL motorola = FALSE;
    // Formats 96 and 97 keep offset 0, as their TIFF header opens the file; the other two have to
    // search for it.
    if (format == 96 || format == 97 || SUCCEEDED(FindTiffHeader(file, &at))) {
        BYTE mark[2] = {};
        LARGE_INTEGER to {};
        to.QuadPart = at;
        DWORD read = 0;
        // A failed or short read gives the same FALSE as an Intel file, while base still receives
        // the header's offset.
        if (SetFilePointerEx(file, to, nullptr, FILE_BEGIN)
            && ReadFile(file, mark, 2, &read, nullptr) && read == 2)
            motorola = mark[0] == 'M' && mark[1] == 'M';
        if (base)
            *base = at;
    }
    CloseHandle(file);
    return motorola;
}

BOOL DecodeMakerNoteComment(
    LPCSTR path, const BYTE* note, DWORD size, BOOL motorola, CMetaTagList* list, DWORD base)
{
    return imagefile::DecodeWithEachMaker([&](IMakerNoteDecoder& decoder) {
        return decoder.DecodeFromPath(path, note, size, motorola, list, base);
    });
}

HRESULT ReadImageMetadataEx(
    LPCSTR path, DWORD format, CMetaTagList& list, BOOL keepRaw, BOOL makeTexts)
{
    // Clearing comes before the argument check, so even E_INVALIDARG leaves no records of an
    // earlier file in the list.
    list.RemoveAll();
    if (!path || !*path)
        return E_INVALIDARG;
    // A failure here does not end the call: with makeTexts the XMP step runs after success and
    // failure alike, which is why FAILED is tested last in the condition below.
    HRESULT hr = ReadFileMetadata(path, format, list, keepRaw, makeTexts);
    // Today's files often carry their description and date taken only as XMP: it fills what
    // the EXIF block and the comments left empty. Only for texts: the raw values are the
    // EXIF block's own, which the savers copy.
    if (makeTexts && AddXmpMetadata(path, list) && FAILED(hr))
        hr = S_OK;
    return hr;
}

HRESULT ReadImageMetadata(LPCSTR path, DWORD format, CMetaTagList& list)
{
    return ReadImageMetadataEx(path, format, list, FALSE, TRUE);
}

BOOL ReadImageMetadataRaw(LPCSTR path, CMetaTagList& list)
{
    KitFileInfo info {};
    if (!path || KitFileInformation(path, &info, nullptr) != KIT_SUCCESS)
        return FALSE;
    return ReadImageMetadataEx(path, static_cast<DWORD>(info.Format), list, TRUE, FALSE) >= 0;
}

// Goes through the whole field table, not one format's group, so a comment set for an earlier save
// in another format cannot reach the next file.
void ClearSaveComments()
{
    int count = 0;
    const ExifFieldRow* rows = GetExifFieldTable(&count);
    for (int i = 0; i < count; ++i)
        if (rows[i].id != -1)
            KitSetComment(rows[i].id, nullptr, 0);
}

// Gives each field of the format's group the list's own value if it has a usable one, else the
// default text. Fields with neither stay cleared.
HRESULT PrepareSaveComments(DWORD format, const CMetaTagList* list)
{
    ClearSaveComments();
    const CommentGroup* group = FindCommentGroup(format);
    if (!group)
        return 1;
    HRESULT result = S_OK;
    const BOOL useDefault = ReadSettingDword("FileDialog", "SaveDefaultCommentValue", 1) != 0;
    // A failed call is remembered in result but does not stop the loop, so the remaining fields
    // are still set.
    auto set = [&](int id, const BYTE* data, size_t size) {
        if (KitSetComment(id, data, size) != KIT_SUCCESS)
            result = E_FAIL;
    };
    for (int i = 0; i < group->idCount; ++i) {
        const ExifFieldRow* row = FindExifFieldById(group->ids[i]);
        if (!row)
            continue;
        const MetaFieldRecord* r = (list && row->id != -1) ? list->FindById(row->id) : nullptr;
        if (r && !r->HasData()) {
            bool stamped = row->defaultText && r->text.Find(kStampWord) != -1;
            // A record without raw data is usable only as a non-empty ASCII text; its length is
            // passed with the terminating zero included.
            if (r->type == kTiffAscii && !r->text.IsEmpty() && !stamped) {
                set(row->id, reinterpret_cast<const BYTE*>(static_cast<LPCTSTR>(r->text)),
                    size_t(r->text.GetLength()) + 1);
                continue;
            }
        } else if (r) {
            bool stamped = r->type == kTiffAscii && row->defaultText && ContainsStamp(r->data);
            // A maker note is not copied: its offsets count from the old file's TIFF header and
            // would point to the wrong places in the new file.
            if (row->id != kMetaMakerNote && !stamped) {
                set(row->id, r->data.data(), r->data.size());
                continue;
            }
        }
        if (!row->defaultText)
            continue;
        // With the setting off, a field that has a default gets an empty string of one byte
        // instead of being left cleared.
        if (useDefault)
            set(row->id, reinterpret_cast<const BYTE*>(row->defaultText),
                std::strlen(row->defaultText) + 1);
        else
            set(row->id, reinterpret_cast<const BYTE*>(""), 1);
    }
    return result;
}

// --- The album items' reader ------------------------------------------------------------------

namespace {

BOOL ReadItemFileInfo(LPCTSTR path, CImageFileInfo* info)
{
    return GetImageFileInfo(path, info) > 0;
}

// Appends to values and touches them only after a successful read.
BOOL ReadItemMetadata(LPCTSTR path, DWORD format, std::vector<ItemMetadataValue>& values)
{
    CMetaTagList list;
    if (FAILED(ReadImageMetadata(path, format, list)))
        return FALSE;
    for (const MetaFieldRecord& r : list)
        values.push_back({ r.id, r.text });
    return TRUE;
}

// Static storage keeps the pointer handed over in InstallImageFileServices valid for the life of
// the program.
const ItemMetadataSource kSource
    = { ReadItemFileInfo, ReadItemMetadata, GetExifFieldName, FormatImageInfoTexts };
static_assert(kItemInfoTextCount == kImageInfoTextCount);

BOOL ResolveImageTypeName(LPCTSTR extension, CString& name)
{
    ExtensionEntry entry {};
    // Any answer but 1 counts as unknown and leaves name as it was.
    if (FindFileType(extension, &entry) != 1)
        return FALSE;
    name = entry.typeName;
    return TRUE;
}

} // namespace

void InstallImageFileServices()
{
    SetItemMetadataSource(&kSource);
    SetImageTypeNameResolver(ResolveImageTypeName);
    // The lambda captures nothing, so it can stand for a plain function pointer.
    SetMediaKindResolver([](LPCTSTR path) { return GetCustomMediaKind(path, nullptr); });
}
