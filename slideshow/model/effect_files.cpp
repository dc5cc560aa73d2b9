// slideshow/model/effect_files.cpp
//
// Reading and writing "effects.dat" and "teffects.dat" (effect_files.h).
#include "slideshow/model/effect_files.h"

#include "slideshow/model/effect_catalog.h"

#include "core/data_folders.h"
#include "core/path_functions.h"
#include "platform/afx/exceptions.h"

#include <new>

using namespace slideshow_forms;

namespace {

// StoreEffectSetBytes holds the reverse copy; a field added to one and not the other would be lost
// between loading and saving.
std::unique_ptr<EffectEntry> EntryFromSet(const CEffectSet& set)
{
    auto entry = std::make_unique<EffectEntry>();
    entry->key = set.key;
    entry->grain = set.grain;
    entry->delay = set.delay;
    entry->wandWidth = set.wandWidth;
    entry->passes = set.passes;
    entry->wandColor = set.wandColor;
    return entry;
}

// The kind picks only which pair of timings is taken; the key is a kit key for either file.
std::unique_ptr<EffectEntry> EntryFromCatalog(const EffectCatalogRow& row, DWORD kind)
{
    auto entry = std::make_unique<EffectEntry>();
    entry->key = EffectKey::Kit(row.code);
    entry->grain = kind == kEffectKindKit ? row.grain : row.transitionGrain;
    entry->delay = kind == kEffectKindKit ? row.delay : row.transitionDelay;
    entry->wandWidth = 0;
    entry->passes = 1;
    entry->wandColor = kEffectWandRed;
    return entry;
}

// Reads the count and the records that can be read; the archive's first error ends it. A
// file too short for its header counts as missing (the whole catalogue).
void ReadRecords(CArchive& ar, DWORD& count, std::vector<std::unique_ptr<EffectEntry>>& read)
{
    // Header and records have separate handlers because they fail differently: without a header
    // the whole catalogue is wanted, while a broken record ends the reading but keeps count and
    // the entries already read, so Complete can fill the rest.
    try {
        ReadDword(ar); // version
        count = ReadDword(ar);
    } catch (CException* e) {
        e->Delete();
        count = static_cast<DWORD>(kEffectCatalogSize);
        return;
    }
    try {
        for (DWORD i = 0; i < count; ++i) {
            CEffectSet set;
            set.Serialize(ar);
            read.push_back(EntryFromSet(set));
        }
    } catch (CException* e) {
        e->Delete();
    }
}

void Complete(
    EffectTable& table, DWORD kind, DWORD count, std::vector<std::unique_ptr<EffectEntry>>& read)
{
    const EffectCatalogRow* catalog = GetEffectCatalog();
    // Missing records are filled from the catalogue row at the same position. A count of 188 with
    // 50 records read takes rows 50 to 187; a count of 10 with 3 read ends at 10 entries. A count
    // of 500 is filled no further than 188, but records actually read beyond that are kept.
    const size_t filled = std::min<size_t>(count, kEffectCatalogSize);
    for (size_t i = read.size(); i < filled; ++i)
        read.push_back(EntryFromCatalog(catalog[i], kind));
    for (auto& entry : read)
        table.Add(std::move(entry));
}

// The opened flag tells a missing file from an empty one. A read error keeps the bytes gathered so
// far, and the records complete in them can still be used.
std::vector<BYTE> ReadWholeFile(LPCSTR path, BOOL& opened)
{
    std::vector<BYTE> bytes;
    opened = FALSE;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return bytes;
    opened = TRUE;
    try {
        BYTE piece[4096];
        for (;;) {
            const UINT got = file.Read(piece, sizeof piece);
            bytes.insert(bytes.end(), piece, piece + got);
            if (got < sizeof piece)
                break;
        }
    } catch (CException* e) {
        e->Delete();
    }
    return bytes;
}

} // namespace

LPCSTR EffectSetFileName(DWORD kind)
{
    switch (kind) {
    case kEffectKindKit:
        return "effects.dat";
    case kEffectKindTransform:
        return "teffects.dat";
    default:
        return nullptr;
    }
}

// Null data stands for no file and gives the full catalogue, while a file whose header says 0
// records adds nothing to the table.
void LoadEffectSetBytes(EffectTable& table, DWORD kind, const BYTE* data, size_t size)
{
    DWORD count = static_cast<DWORD>(kEffectCatalogSize);
    std::vector<std::unique_ptr<EffectEntry>> read;
    if (data) {
        count = 0;
        LoadFromBytes(data, size, [&](CArchive& ar) { ReadRecords(ar, count, read); });
    }
    Complete(table, kind, count, read);
}

BOOL LoadEffectSetFile(EffectTable& table, DWORD kind)
{
    const LPCSTR name = EffectSetFileName(kind);
    if (!name)
        return FALSE;
    BOOL opened = FALSE;
    std::vector<BYTE> bytes = ReadWholeFile(CombinePath(GetConfigFolder(), name), opened);
    // The data folder is tried only when the file in the config folder cannot be opened. With
    // neither, the result is still TRUE and the table gets the catalogue; FALSE means only that
    // the kind has no file.
    if (!opened)
        bytes = ReadWholeFile(CombinePath(GetDataFolder(), name), opened);
    LoadEffectSetBytes(table, kind, opened ? bytes.data() : nullptr, bytes.size());
    return TRUE;
}

std::vector<BYTE> StoreEffectSetBytes(const EffectTable& table)
{
    return StoreToBytes([&](CArchive& ar) {
        // Version, then count, in the order ReadRecords takes them; the records follow in table
        // order, since their position decides which catalogue row replaces a missing one.
        ar << kSlideshowRecordVersion << static_cast<DWORD>(table.GetSize());
        for (INT_PTR i = 0; i < table.GetSize(); ++i) {
            const EffectEntry* entry = table.GetAt(i);
            CEffectSet set;
            set.key = entry->key;
            set.grain = entry->grain;
            set.delay = entry->delay;
            set.wandWidth = entry->wandWidth;
            set.passes = entry->passes;
            set.wandColor = entry->wandColor;
            set.StoreRecord(ar, kSlideshowRecordVersion);
        }
    });
}

BOOL SaveEffectSetFile(const EffectTable& table, DWORD kind)
{
    const LPCSTR name = EffectSetFileName(kind);
    if (!name)
        return FALSE;
    const CString path = CombinePath(GetConfigFolder(), name);
    // Written beside the target and moved over it once complete, so a failed write leaves the old
    // file as it was.
    const CString temporary = path + ".tmp";
    const std::vector<BYTE> bytes = StoreEffectSetBytes(table);
    try {
        CFile file;
        if (!file.Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
            return FALSE;
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Flush();
        // Closed here and not by the destructor, so that an error in closing is caught and the
        // exclusive handle is gone before the move.
        file.Close();
    } catch (CException* e) {
        e->Delete();
        DeleteFile(temporary);
        return FALSE;
    }
    if (!MoveFileEx(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFile(temporary);
        return FALSE;
    }
    return TRUE;
}
