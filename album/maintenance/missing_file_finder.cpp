// album/maintenance/missing_file_finder.cpp
//
// The search for the moved files of an album's items: the folders are listed once, then each
// missing file is compared with the candidates of its size (or its name), the cheap tests
// first and the file's metadata and content only when those leave it undecided.
#include "album/maintenance/missing_file_finder.h"

#include "album/album_storage.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>

namespace {

// More files than this below the chosen folders is a folder chosen by mistake (the root):
// the listing stops there rather than reading the whole disk.
constexpr size_t kMaxCandidates = 200000;
// The mean difference per colour byte under which two thumbnails show one picture (their
// JPEG encodings differ a little).
constexpr int kSamePictureDifference = 10;

// One file met by the listing. Size and time are copied from the directory entry, so the cheap
// tests can run over the whole list for each missing item without touching the disk again.
struct Candidate {
    CString path;
    CString name;
    DWORD size = 0;
    FILETIME time {};
};

// Appends the files of one folder to out, then goes down into its subfolders. The whole recursion
// shares out and stop: once the list is full or a cancel has set stop, every call still to come
// returns at its first test.
void ListFolder(const CString& folder, BOOL subfolders, std::vector<Candidate>& out,
    IMaintenanceProgress* progress, BOOL& stop)
{
    if (stop || out.size() >= kMaxCandidates)
        return;
    if (progress) {
        progress->SetText(folder);
        // A cancel seen here still lets this folder be listed; it takes effect in the calls for
        // the subfolders and in the folder loop of FindMissingFiles.
        stop = progress->IsCancelled();
    }
    WIN32_FIND_DATA data {};
    HANDLE search = FindFirstFile(CombinePath(folder, "*"), &data);
    // A folder that cannot be listed adds nothing, and the search goes on with the others.
    if (search == INVALID_HANDLE_VALUE)
        return;
    // Subfolders are only collected during the listing and entered after FindClose, so one search
    // handle is open at a time however deep the tree is.
    std::vector<CString> below;
    do {
        const char* name = data.cFileName;
        if (name[0] == '.')
            continue; // ".", ".." and hidden files
        const CString path = CombinePath(folder, name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (subfolders)
                below.push_back(path);
            continue;
        }
        Candidate candidate;
        candidate.path = path;
        candidate.name = name;
        candidate.size = data.nFileSizeLow;
        candidate.time = data.ftLastWriteTime;
        out.push_back(candidate);
    } while (out.size() < kMaxCandidates && FindNextFile(search, &data));
    FindClose(search);
    // Sorting settles the order in which subfolders are visited. That order counts, because
    // FindMissingFiles keeps the earlier of two candidates that weigh the same.
    std::sort(below.begin(), below.end());
    for (const CString& path : below)
        ListFolder(path, subfolders, out, progress, stop);
}

// Tests the form, not the calendar: "2004:07:15 18:30:05" passes, "2004-07-15 18:30:05" fails at
// index 4, and a month of 13 would pass.
bool IsExifDate(const CString& text)
{
    // "YYYY:MM:DD hh:mm:ss"
    if (text.GetLength() != 19)
        return false;
    for (int i = 0; i < 19; ++i) {
        const char c = text[i];
        const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (separator ? c != (i == 10 ? ' ' : ':') : (c < '0' || c > '9'))
            return false;
    }
    // "0000:00:00 00:00:00" has the right form but stands for no date; accepting it would make
    // unrelated pictures agree.
    return text.Left(4) != "0000";
}

// The EXIF dates the item read from its file when it was there.
std::set<std::string> ItemDates(CImageItem& item)
{
    std::set<std::string> dates;
    // The map is walked by position, so the lock is held for the whole walk to keep other holders
    // of it from changing the map in between.
    std::lock_guard<std::recursive_mutex> lock(item.m_lock);
    for (POSITION pos = item.m_metadata.GetStartPosition(); pos;) {
        DWORD key = 0;
        CString value;
        item.m_metadata.GetNextAssoc(pos, key, value);
        // Values are chosen by their form and not by their key, so each date in the metadata
        // counts, whichever field it came from.
        if (IsExifDate(value))
            dates.insert(std::string(value));
    }
    return dates;
}

// True when one date text in the file equals one of the item's dates to the second. The two may
// come from different fields.
bool SharesExifDate(const CString& path, const std::set<std::string>& dates)
{
    const ItemMetadataSource* source = GetItemMetadataSource();
    // Without dates to compare, the file is not opened at all.
    if (dates.empty() || !source)
        return false;
    CImageFileInfo info;
    // readMetadata needs the format found here; a format of 0 ends the test as no match.
    if (!source->readFileInfo(path, &info) || info.format == 0)
        return false;
    std::vector<ItemMetadataValue> values;
    if (!source->readMetadata(path, info.format, values))
        return false;
    for (const ItemMetadataValue& v : values)
        if (IsExifDate(v.text) && dates.count(std::string(v.text)))
            return true;
    return false;
}

// The thumbnail the album stored for the item; null when it has none.
KitBitmap* StoredThumbnail(IAlbumMaintenanceDoc& doc, CImageItem& item)
{
    CAlbumStorage* storage = doc.GetAlbumStorage();
    if (!storage || item.m_id == 0)
        return nullptr;
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!storage->ReadThumbnailData(item.m_id, &data, &size) || !data)
        return nullptr;
    KitBitmap* bitmap = CImageItem::DecodeThumbnail(data, size);
    // The encoded bytes are ours to delete once they are decoded. The bitmap passes to the caller,
    // who frees it with FreeThumbnailBitmap.
    delete[] data;
    return bitmap;
}

// Whether the candidate's picture, made into a thumbnail of the stored one's size, looks as
// the stored one does.
bool SameContent(IAlbumMaintenanceDoc& doc, const KitBitmap* stored, const CString& path)
{
    // The sum below reads three bytes a pixel, so other depths are refused. An item without a
    // stored thumbnail arrives here as null and returns before the candidate's picture is decoded.
    if (!stored || stored->BitsPerPixel != 24 || stored->Width <= 0 || stored->Height <= 0)
        return false;
    // A temporary item lets the document's own thumbnail maker work on the candidate; its
    // reference is released on return.
    auto probe = ComPtr<CImageItem>::Adopt(doc.CreateItem());
    if (!probe)
        return false;
    probe->SetPath(path);
    if (!doc.MakeThumbnail(
            probe.Get(), static_cast<DWORD>(stored->Width), static_cast<DWORD>(stored->Height)))
        return false;
    // The bitmap belongs to the probe, so the lock stays held until the last row has been
    // compared.
    std::lock_guard<std::recursive_mutex> lock(probe->m_lock);
    const KitBitmap* made = probe->GetThumbnailBitmap();
    // Thumbnails of different sizes cannot be compared byte by byte and count as different
    // pictures.
    if (!made || made->BitsPerPixel != 24 || made->Width != stored->Width
        || made->Height != stored->Height)
        return false;
    unsigned long long total = 0;
    const LONG rowBytes = stored->Width * 3;
    for (LONG y = 0; y < stored->Height; ++y) {
        // Each bitmap is stepped by its own BytesPerLine, since their rows may be padded
        // differently; the padding stays out of the sum.
        const BYTE* a = stored->Data + static_cast<size_t>(y) * stored->BytesPerLine;
        const BYTE* b = made->Data + static_cast<size_t>(y) * made->BytesPerLine;
        for (LONG x = 0; x < rowBytes; ++x)
            total += static_cast<unsigned>(std::abs(a[x] - b[x]));
    }
    const unsigned long long bytes = static_cast<unsigned long long>(rowBytes) * stored->Height;
    // The mean is tested without a division: a 160 by 120 thumbnail has 480 * 120 = 57600 colour
    // bytes, so the total must stay below 576000.
    return total < bytes * kSamePictureDifference;
}

// Ranks candidates against each other. Name, time and size give 4 + 2 + 1 = 7; content and size
// give 8 + 1 = 9 and win over them.
int Weight(DWORD matchedBy)
{
    // Content and name say most; a size alone says nothing.
    return ((matchedBy & kMatchContent) ? 8 : 0) + ((matchedBy & kMatchName) ? 4 : 0)
        + ((matchedBy & kMatchExifDate) ? 2 : 0) + ((matchedBy & kMatchTime) ? 2 : 0)
        + ((matchedBy & kMatchSize) ? 1 : 0);
}

} // namespace

void ListMissingFiles(IAlbumMaintenanceDoc& doc, std::vector<MissingFile>& out)
{
    out.clear();
    CArray<CImageItem*, CImageItem*> items;
    doc.GetAllItems(items);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto item = ComPtr<CImageItem>::Adopt(items[i]); // GetAllItems's reference
        if (!item)
            continue;
        CString resolved;
        doc.ResolveItemPath(item->CopyPath(), resolved);
        // An empty resolved path gives neither a name nor a place to compare, so such an item is
        // not listed.
        if (resolved.IsEmpty() || IsExistingFile(resolved))
            continue;
        MissingFile entry;
        entry.item = item;
        entry.missingPath = resolved;
        out.push_back(entry);
    }
}

// Entries are served in order, and a file given to one is gone for those after it. Entries that
// already have a file are left alone, so the search can be repeated with other folders.
int FindMissingFiles(IAlbumMaintenanceDoc& doc, const CStringArray& folders, BOOL subfolders,
    std::vector<MissingFile>& entries, IMaintenanceProgress* progress)
{
    std::vector<Candidate> candidates;
    BOOL stop = FALSE;
    for (INT_PTR i = 0; i < folders.GetSize() && !stop; ++i)
        if (!folders[i].IsEmpty())
            ListFolder(folders[i], subfolders, candidates, progress, stop);
    // Candidates are judged against each other, so a listing cut short by a cancel is not used at
    // all.
    if (stop)
        return 0;

    // Files the album holds already, and files given to an entry: never offered again.
    std::set<std::string> taken;
    {
        CArray<CImageItem*, CImageItem*> items;
        doc.GetAllItems(items);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            auto item = ComPtr<CImageItem>::Adopt(items[i]);
            if (!item)
                continue;
            CString resolved;
            doc.ResolveItemPath(item->CopyPath(), resolved);
            taken.insert(std::string(resolved));
        }
        // Files found by an earlier call stay reserved, even though their items have not been
        // relinked yet.
        for (const MissingFile& entry : entries)
            if (!entry.foundPath.IsEmpty())
                taken.insert(std::string(entry.foundPath));
    }

    int found = 0;
    for (MissingFile& entry : entries) {
        if (!entry.item || !entry.foundPath.IsEmpty())
            continue;
        if (progress) {
            progress->SetText(entry.missingPath);
            // Leaves the loop only: the entries filled so far keep their files and are counted,
            // and Finish is still called.
            if (progress->IsCancelled())
                break;
        }
        CImageItem& item = *entry.item;
        const CString name = GetFileName(entry.missingPath);
        const DWORD size = item.m_fileSize;
        const FILETIME time = item.m_fileTime;
        // A time of zero counts as not recorded. A known time must agree exactly.
        const bool timeKnown = time.dwLowDateTime != 0 || time.dwHighDateTime != 0;
        std::set<std::string> dates;
        KitBitmap* stored = nullptr;
        // Thumbnail and dates are read at most once for each entry, when a candidate first needs
        // them. Separate flags are needed because null and an empty set are valid results too.
        bool storedRead = false;
        bool datesRead = false;
        // Points into candidates, which must not grow or be reordered from here on.
        const Candidate* best = nullptr;
        DWORD bestMatch = 0;
        for (const Candidate& candidate : candidates) {
            if (taken.count(std::string(candidate.path)))
                continue;
            DWORD matched = 0;
            if (strcasecmp(candidate.name, name) == 0)
                matched |= kMatchName;
            if (size != 0) {
                if (candidate.size != size)
                    continue;
                matched |= kMatchSize;
            } else if (!(matched & kMatchName)) {
                continue;
            }
            if (timeKnown && CompareFileTime(&candidate.time, &time) == 0)
                matched |= kMatchTime;
            // The costly tests only where the cheap ones leave the file undecided.
            if (!(matched & (kMatchName | kMatchTime))) {
                // Only a candidate whose size agrees with a recorded one gets here: without a
                // recorded size, the name has already matched.
                if (!datesRead) {
                    dates = ItemDates(item);
                    datesRead = true;
                }
                if (SharesExifDate(candidate.path, dates))
                    matched |= kMatchExifDate;
                if (!storedRead) {
                    stored = StoredThumbnail(doc, item);
                    storedRead = true;
                }
                if (SameContent(doc, stored, candidate.path))
                    matched |= kMatchContent;
            }
            if (matched == kMatchSize)
                continue; // the same size alone is no match
            // The strict comparison keeps the candidate listed first when two weigh the same.
            if (!best || Weight(matched) > Weight(bestMatch)) {
                best = &candidate;
                bestMatch = matched;
            }
        }
        if (stored)
            FreeThumbnailBitmap(stored);
        if (best) {
            entry.foundPath = best->path;
            entry.matchedBy = bestMatch;
            taken.insert(std::string(best->path));
            ++found;
        }
    }
    if (progress)
        progress->Finish();
    return found;
}

// The words follow the order of the table: kMatchSize and kMatchContent together give "size,
// content", and 0 gives an empty text.
CString DescribeMatch(DWORD matchedBy)
{
    static const struct {
        DWORD bit;
        const char* word;
    } kWords[] = {
        { kMatchName, "name" },
        { kMatchSize, "size" },
        { kMatchTime, "time" },
        { kMatchExifDate, "date taken" },
        { kMatchContent, "content" },
    };
    CString text;
    for (const auto& w : kWords)
        if (matchedBy & w.bit) {
            if (!text.IsEmpty())
                text += ", ";
            text += w.word;
        }
    return text;
}

int RelinkFoundFiles(IAlbumMaintenanceDoc& doc, const std::vector<MissingFile>& entries,
    const std::vector<bool>& accepted)
{
    int relinked = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const MissingFile& entry = entries[i];
        // accepted runs parallel to entries, and an index beyond its end counts as not accepted.
        // The file is looked for again because it may have gone since the search.
        if (i >= accepted.size() || !accepted[i] || !entry.item || entry.foundPath.IsEmpty()
            || !IsExistingFile(entry.foundPath))
            continue;
        doc.RelinkItem(entry.item.Get(), entry.foundPath);
        ++relinked;
    }
    // The views are told once for the whole batch, not for each item.
    if (relinked)
        doc.Notify(nullptr, kHintDisplayChanged, 0);
    return relinked;
}
