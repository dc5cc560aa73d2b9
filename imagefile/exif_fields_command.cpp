// imagefile/exif_fields_command.cpp
//
// The writer changes one file at a time beside-and-rename, so a file that fails half way
// keeps whatever the earlier steps wrote but is never left broken. Every failure of a file is
// reported with the file's name and the reason, and the next file is still written.
#include "imagefile/exif_fields_command.h"

#include "album/item_records.h"
#include "album/mosaic_document.h"
#include "core/data_folders.h"
#include "core/frame/master_frame.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/image_cache.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/exif_reader.h"
#include "platform/afx/cmd_target.h"
#include "platform/win32/user/user.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constexpr WORD kTagOrientation = 274;
constexpr WORD kTagArtist = 315;
constexpr WORD kTagCopyright = 33432;
constexpr WORD kTagUserComment = 37510;
constexpr WORD kTagDateTime = 306;
constexpr WORD kTagDateOriginal = 36867;
constexpr WORD kTagDateDigitized = 36868;
constexpr UINT kStringCannotUpdate = 60012; // Cannot update file "%1"\n%2
constexpr int kDateApply = 1;
constexpr int kDateDelete = 2;

// The session's choices (not stored): the warning is shown and a backup copy offered until
// the user says otherwise.
std::atomic<BOOL> g_showWarning { TRUE };
std::atomic<BOOL> g_backup { TRUE };

CString ReadAsciiTag(LPCTSTR path, WORD tag)
{
    BYTE buffer[1024] = {};
    if (FAILED(ReadExifTag(path, tag, buffer, sizeof buffer - 1)))
        return CString();
    return CString(reinterpret_cast<const char*>(buffer));
}

// A user comment starts with its 8-byte character code ("ASCII\0\0\0", or none at all when
// written as plain text by this program).
CString ReadUserComment(LPCTSTR path)
{
    BYTE buffer[1024] = {};
    if (FAILED(ReadExifTag(path, kTagUserComment, buffer, sizeof buffer - 1)))
        return CString();
    const char* text = reinterpret_cast<const char*>(buffer);
    if (std::memcmp(buffer, "ASCII\0\0\0", 8) == 0 || std::memcmp(buffer, "UNICODE\0", 8) == 0
        || std::memcmp(buffer, "\0\0\0\0\0\0\0\0", 8) == 0)
        text += 8;
    CString out(text);
    out.TrimRight();
    return out;
}

CString FailureReason(HRESULT hr, int errorWord)
{
    switch (errorWord) {
    case 0:
        return SUCCEEDED(hr) ? CString() : CString("The file could not be written.");
    case -1:
        return "File is read only.";
    case -2:
        return "Format is not supported.";
    case -3:
        return "The Exif data would not fit into the file.";
    case -4:
        return "The file has no Exif data.";
    default: {
        CString text;
        AppendErrorMessage(static_cast<DWORD>(errorWord), nullptr, text);
        return text;
    }
    }
}

void Announce(HWND owner, DWORD code, const CString& path)
{
    auto* record = new BroadcastRecord;
    record->strings.Add(path);
    if (!PostBroadcast(code, owner, record))
        delete record;
}

CString ItemPath(CMosaicDoc* document, CBaseItem* item)
{
    CString path;
    if (document)
        document->ResolveItemPath(path, item->m_path);
    else
        path = item->m_path;
    return path;
}

// The copy of path in the backup folder, under a free name; FALSE when none can be found.
BOOL BackUp(LPCTSTR path)
{
    CString copy = CombinePath(GetBackupFolder(), GetFileName(path));
    if (GetFileAttributes(copy) != INVALID_FILE_ATTRIBUTES && !MakeUniqueFileName(copy))
        return FALSE;
    CopyFile(path, copy, FALSE); // a failed copy does not stop the write
    return TRUE;
}

// The item forgets what it read from its file; after a new orientation its thumbnail and
// file information are made again.
void ForgetFileData(CBaseItem* item, BOOL orientation)
{
    item->ClearMetadata();
    if (!orientation)
        return;
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    if (auto* image = dynamic_cast<CImageItem*>(item))
        image->ForgetThumbnail();
    item->m_fileInfo.Clear();
}

} // namespace

void ResetExifWarningChoices()
{
    g_showWarning = TRUE;
    g_backup = TRUE;
}

ExifEditLists BuildExifEditLists(const ExifEditorValues& values)
{
    ExifEditLists lists;
    if (values.applyArtist)
        lists.ifd0Set.push_back(SetAsciiTagValue(kTagArtist, values.artist));
    if (values.applyComments)
        lists.exifSet.push_back(SetAsciiTagValue(kTagUserComment, values.comments));
    if (values.applyCopyright)
        lists.ifd0Set.push_back(SetAsciiTagValue(kTagCopyright, values.copyright));
    if (values.applyOrientation)
        lists.ifd0Set.push_back(
            SetShortTagValue(kTagOrientation, static_cast<WORD>(values.orientation)));
    // Each date goes to its own tag: the date taken is DateTimeOriginal and the date
    // digitized DateTimeDigitized, both in the Exif IFD; the date modified is IFD0's
    // DateTime. "Apply to Modified and Digitized" writes the date taken into all three.
    struct DateTag {
        int index;
        WORD tag;
        BOOL ifd0;
    };
    const DateTag kDateTags[] = { { 0, kTagDateOriginal, FALSE }, { 2, kTagDateDigitized, FALSE },
        { 1, kTagDateTime, TRUE } };
    const BOOL all = values.applyToAll && values.dateChoices[0] == kDateApply;
    for (const DateTag& d : kDateTags) {
        const int choice = all ? kDateApply : values.dateChoices[d.index];
        if (choice == kDateApply)
            (d.ifd0 ? lists.ifd0Set : lists.exifSet)
                .push_back(SetAsciiTagValue(d.tag, values.dates[all ? 0 : d.index]));
        else if (choice == kDateDelete)
            (d.ifd0 ? lists.ifd0Remove : lists.exifRemove).push_back(d.tag);
    }
    return lists;
}

void ReadExifEditorValues(LPCTSTR path, CBaseItem* item, ExifEditorValues* values)
{
    if (!path || !values)
        return;
    WORD orientation = 0;
    if (SUCCEEDED(ReadExifOrientation(path, &orientation)))
        values->orientation = orientation;
    else if (item)
        values->orientation = item->m_fileInfo.orientation;
    values->artist = ReadAsciiTag(path, kTagArtist);
    values->copyright = ReadAsciiTag(path, kTagCopyright);
    values->comments = ReadUserComment(path);
    values->dates[0] = ReadAsciiTag(path, kTagDateOriginal);
    values->dates[1] = ReadAsciiTag(path, kTagDateTime);
    values->dates[2] = ReadAsciiTag(path, kTagDateDigitized);
}

HRESULT ApplyExifEditLists(LPCTSTR path, const ExifEditLists& lists, int* errorWord)
{
    int word = 0;
    HRESULT hr = S_OK;
    if (!lists.exifSet.empty())
        hr = WriteExifTags(path, lists.exifSet, kExifTargetExifIfd, TRUE, &word);
    if (SUCCEEDED(hr) && !lists.ifd0Remove.empty())
        hr = RemoveExifTags(path, lists.ifd0Remove, kExifTargetIfd0, &word);
    if (SUCCEEDED(hr) && !lists.exifRemove.empty())
        hr = RemoveExifTags(path, lists.exifRemove, kExifTargetExifIfd, &word);
    if (SUCCEEDED(hr) && !lists.ifd0Set.empty())
        hr = WriteExifTags(path, lists.ifd0Set, kExifTargetIfd0, TRUE, &word);
    if (errorWord)
        *errorWord = FAILED(hr) ? word : 0;
    return hr;
}

void EditExifFields(HWND owner, CMosaicDoc* document, CPtrArray* items)
{
    if (!items || items->GetSize() == 0)
        return;
    if (g_showWarning) {
        BOOL backup = g_backup, hide = FALSE;
        if (ShowExifWarningDialog(owner, &backup, &hide) != IDOK)
            return;
        g_backup = backup;
        if (hide)
            g_showWarning = FALSE;
    }
    ExifEditorValues values;
    KitBitmapPtr source;
    auto* first = static_cast<CBaseItem*>(items->GetAt(0));
    const CString firstPath = ItemPath(document, first);
    {
        CImageFileInfo info = first->m_fileInfo;
        source = LoadImageFileEx(firstPath, &info, FALSE, FALSE, nullptr, nullptr, first, TRUE);
    }
    if (items->GetSize() == 1)
        ReadExifEditorValues(firstPath, first, &values);
    const INT_PTR answer = ShowExifEditorSheet(owner, &values, source.Get());
    source.Reset();
    if (answer != IDOK)
        return;

    const ExifEditLists lists = BuildExifEditLists(values);
    if (document) {
        document->BeginUpdate();
        document->StopMonitoring();
    }
    {
        CWaitCursor wait;
        const BOOL backup = g_backup;
        for (INT_PTR i = 0; i < items->GetSize() && !lists.IsEmpty(); ++i) {
            auto* item = static_cast<CBaseItem*>(items->GetAt(i));
            const CString path = ItemPath(document, item);
            if (backup && !BackUp(path))
                break; // no free name in the backup folder: nothing more is written
            int word = 0;
            const HRESULT hr = ApplyExifEditLists(path, lists, &word);
            if (FAILED(hr)) {
                AppMessageBox(owner,
                    FormatResString(kStringCannotUpdate, path, FailureReason(hr, word)),
                    MB_OK | MB_ICONERROR);
            } else if (values.applyOrientation) {
                RemoveFromImageCache(path);
            }
            if (values.applyOrientation) {
                CImageFileInfo info;
                if (GetImageFileInfo(path, &info) >= 1)
                    item->m_fileInfo = info;
                if (document)
                    document->WriteItem(item);
            }
        }
        for (INT_PTR i = 0; i < items->GetSize(); ++i) {
            auto* item = static_cast<CBaseItem*>(items->GetAt(i));
            ForgetFileData(item, values.applyOrientation);
            const CString path = ItemPath(document, item);
            Announce(owner, kBroadcastFileChanged, path);
            Announce(owner, kBroadcastItemChanged, path);
        }
    }
    if (document) {
        document->EndUpdate();
        document->StartMonitoring();
    }
}
