// platform/ole/internal/compound_file_parts.h
//
// What the parts of the compound file engine share among themselves: the format's constants,
// the directory records the writer and the commits encode, the rollback journal's form and
// the planner of commits in place. Private to the folder; the engine's face is
// compound_file.h.
#pragma once

#include "platform/ole/internal/compound_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace glimmora::cfb {

inline constexpr BYTE kSignature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
inline constexpr std::size_t kEntrySize = 128;
inline constexpr std::size_t kHeaderFatSlots = 109;
// The sectors whose FAT entries lie in the FAT sectors the header lists. A commit that changes
// entries only there, or only entries no version of the file reads, changes no DIFAT sector.
inline constexpr std::uint32_t kHeaderCovered = kHeaderFatSlots * 128;

char16_t Upper(char16_t c);
// The name a directory record holds, upper-cased when folded, into out (room for 32
// characters): up to its terminator, and never past the 64 bytes of the name field whatever
// the record's length says. Its length.
std::size_t RecordName(const BYTE* rec, char16_t* out, bool folded);
// An element's own fields (type, name, class, state bits, times) from its directory record.
void ReadFields(const BYTE* rec, Entry& e);
HRESULT ErrnoToResult(int error, HRESULT fallback);
// Reads the sectors of a list into out, one sector after another; sectors that follow each
// other in the file are read in one call (a directory of 200,000 entries is 50,000 sectors,
// written in a few runs). What lies past the end of the file reads as zeros.
HRESULT ReadSectorList(
    int fd, std::uint32_t ss, const std::uint32_t* sectors, std::size_t count, BYTE* out);
// Writes where a layout's tables are into its header: the directory's first sector, the FAT's
// sector count, the mini FAT's first sector and count, the DIFAT's first sector and count,
// and the first FAT sectors. (compound_file_commit_tables.cpp)
void StoreTablePlaces(Layout& layout);
// The bytes of a DIFAT laid out in the sectors given: the FAT sectors past the header's, 127
// a sector, each sector's last four bytes its successor (the last one's the end of chain).
std::vector<BYTE> DifatBytes(
    const std::vector<std::uint32_t>& fatSectors, const std::vector<std::uint32_t>& difat);

// --- Directory records (compound_file_write.cpp) ------------------------------------------------

struct DirRecord {
    Entry* entry = nullptr;
    std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    bool red = false;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;
};

// The 128 bytes of directory entry i (r null: an unused entry).
void EncodeRecord(BYTE* rec, std::size_t i, const DirRecord* r);
// The top of a balanced tree over ids, coloured for the format's red-black rules.
std::uint32_t BalancedTree(std::vector<DirRecord>& dir, const std::vector<std::uint32_t>& ids);

// --- The rollback journal of earlier versions' commits (compound_file_journal.cpp) --------------

inline constexpr std::size_t kPage = 512;
inline constexpr std::size_t kJournalHead = 48;
inline constexpr std::size_t kJournalEntry = 8 + kPage + 4;
inline constexpr std::size_t kJournalRange = 16;
inline constexpr char kJournalMagic[8] = { 'G', 'L', 'C', 'F', 'B', 'J', '0', '3' };
inline constexpr char kJournalMagicV2[8] = { 'G', 'L', 'C', 'F', 'B', 'J', '0', '2' };
inline constexpr char kJournalMagicV1[8] = { 'G', 'L', 'C', 'F', 'B', 'J', '0', '1' };

std::uint32_t Crc32(const BYTE* p, std::size_t n, std::uint32_t crc = 0);

struct JournalPage {
    std::uint64_t offset;
    std::vector<BYTE> bytes; // kPage
    std::uint32_t newCrc = 0; // of the bytes the commit writes there
};

// What a journal in force says: the old pages, and (from "GLCFBJ02") where the commit writes
// and the checksum of those bytes, by which an open tells a finished commit.
struct JournalText {
    std::uint64_t length = 0, dev = 0, ino = 0;
    std::vector<JournalPage> pages;
    bool hasRanges = false;
    bool hasPageCrcs = false; // JournalPage::newCrc holds
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges; // offset, bytes
    std::uint32_t rangesCrc = 0;
};

bool ParseJournal(const std::vector<BYTE>& j, JournalText& out);
bool JournalFitsFile(int fd, const JournalText& j);
bool CommitFinished(int fd, const JournalText& j);
bool ApplyJournal(int fd, std::uint64_t length, const std::vector<JournalPage>& pages);
bool RemoveJournal(const std::string& journalPath);

// --- Commits in place (compound_file_commit.cpp, compound_file_commit_changes.cpp,
//     compound_file_commit_tables.cpp) ----------------------------------------------------------

// The planner and writer of one commit in place. Two planners: the full one pairs every
// element with the file's entries and lays out every table anew (any change: removals,
// renames, a file read from another writer); the one for changes (fast) visits only the
// elements marked dirty, pairs them by the directory ids they keep, and changes single
// table entries, so that what a commit computes and writes follows what changed, not what
// the file holds. It declines (unplanned) whatever is not additions and changes of
// elements it can place, and the full planner takes over.
class InPlace {
public:
    InPlace(Entry& root, const std::shared_ptr<FileImage>& image, bool fast, bool last)
        : m_root(root)
        , m_image(image)
        , m_old(*image->layout)
        , m_fast(fast)
        , m_last(last)
    {
    }
    HRESULT Run(bool& declined);
    bool Unplanned() const { return m_unplanned; }
    // The header could not be written nor put back: the file may hold either version.
    bool Unsure() const { return m_unsure; }

private:
    struct Node {
        Entry* entry;
        std::uint32_t oldId; // kNoStream: new
        std::uint32_t parent; // index into m_nodes; the root has none
    };
    struct NewStream {
        Entry* entry;
        std::shared_ptr<Content> content;
        std::vector<std::uint32_t> units;
        bool mini;
        std::vector<bool> kept; // regular sectors left as the file has them (same bytes)
    };
    struct Piece {
        std::uint64_t offset;
        std::vector<BYTE> bytes;
    };

    // Entry id of the file's directory as it stands (while the layout has a dirSource, its
    // sector read from the file when first asked for and kept for the commit).
    const BYTE* OldRec(std::uint32_t id) const
    {
        if (m_old.dirSource)
            return OldSectorRec(id);
        return m_old.dir.data() + std::size_t { id } * kEntrySize;
    }
    const BYTE* OldSectorRec(std::uint32_t id) const;
    std::uint32_t OldEntries() const
    {
        if (m_old.dirSource)
            return static_cast<std::uint32_t>(m_old.dirChain.size() * (kPage / kEntrySize));
        return static_cast<std::uint32_t>(m_old.dir.size() / kEntrySize);
    }
    bool OldUsed(std::uint32_t id) const
    {
        if (m_old.dirSource)
            return DirectoryEntryUsed(*m_old.dirSource, id);
        return OldRec(id)[66] != 0;
    }
    // The entries of a storage's children in the file paired with the elements of the same
    // names among children (sorted by element), and how many entries its tree holds (more
    // than the names when a damaged file repeats one).
    bool OldChildren(std::uint32_t id, const Entry::Children& children,
        std::vector<std::pair<const Entry*, std::uint32_t>>& out, std::uint32_t& entries) const;
    std::uint32_t AllocSector();
    std::uint32_t AllocMini();
    bool Less(std::uint32_t a, std::uint32_t b) const
    {
        return CompareNames(m_dir[a].entry->name, m_dir[b].entry->name) < 0;
    }
    void Insert(std::uint32_t& top, std::uint32_t x);
    void FreeChain(
        SectorTable& table, const SectorTable& oldTable, std::uint32_t start, std::uint64_t links);
    bool Plan();
    void Extend(std::vector<std::uint32_t>& chain, std::size_t need, std::uint32_t* start);
    void AddTableSectors(const std::vector<std::uint32_t>& chain,
        const std::vector<std::uint32_t>& oldChain, const BYTE* newBytes, const BYTE* oldBytes);
    void AddTableSectors(const std::vector<std::uint32_t>& chain,
        const std::vector<std::uint32_t>& oldChain, const SectorTable& now,
        const SectorTable& before, const std::set<std::size_t>* inPlace = nullptr);
    void AddSector(std::uint32_t sector, const BYTE* bytes);
    bool Overwrites() const;
    // Hands every byte the commit writes before its header, in file order, to
    // put(offset, bytes, n): new stream bytes, new mini sectors and the table sectors, all
    // where the file as it stands has nothing.
    using Put = std::function<HRESULT(std::uint64_t, const BYTE*, std::size_t)>;
    HRESULT WriteStreams(const Put& put);
    // Writes the new sectors, then the header, each flushed; puts the old header back when
    // writing the new one fails. Then the FAT entries of the sectors the commit freed, where
    // the FAT sectors lie (m_after).
    HRESULT WriteCommit();

    // Where the tables go (compound_file_commit_tables.cpp): every table sector the commit
    // changes is moved to a sector the file as it stands does not use, so that only the
    // header points at the new version. The FAT as the planner keeps it, whichever planner.
    std::uint32_t FatAt(std::uint32_t i) const;
    void SetFat(std::uint32_t i, std::uint32_t v);
    std::size_t FatEntries() const;
    std::uint32_t NewSector();
    void FreeSector(std::uint32_t s);
    // Moves position k of a table's chain (the directory's, the mini FAT's) to a new sector;
    // out: past the sectors the header's FAT sectors cover (see MakeRoomBelowDifat).
    void Move(std::vector<std::uint32_t>& chain, std::size_t k, bool out = false);
    // How FAT sector k of the file changes: not at all; only in entries that one of the two
    // versions does not read (sectors free in the file and taken now, or freed now); or in an
    // entry both versions read (a link of a chain both hold).
    enum class FatChange { None, Unread, Read };
    FatChange FatSectorChange(std::size_t k) const;
    // Whether DIFAT sector d changes a slot the file's version reads (the place of one of its
    // FAT sectors), or its link.
    bool DifatSectorMoves(std::size_t d) const;
    // The FAT sectors PlaceTables left where they lie: written there in two steps, the entries
    // of the sectors taken before the header, those of the sectors freed after it.
    void AddInPlaceFatSectors();
    // In a file with a DIFAT, what commits move (the tables, the ends of chains that grow)
    // stays among the sectors the header's FAT sectors cover: a change there changes no DIFAT
    // sector. When that region is nearly full, a batch of the sectors no commit is likely to
    // touch (the middle of streams, the directory's and the mini stream's sectors before
    // their ends) moves past it, to be free from the next commit on. Not the first sector of
    // a stream (its directory entry would change), nor a sector a content still reads or
    // this commit changes. Moved sectors are copied where the file has nothing, relinked in
    // the new FAT only, like every other change of a commit in place. (Planner for changes.)
    // A batch moves only when this commit's own table moves would not fit in what is free
    // there: a file written anew begins with some room, and a commit of what changed costs
    // what changed until that room is used up, not a batch of cold sectors at every close.
    void MakeRoomBelowDifat(
        const std::vector<std::size_t>& dirMoves, const std::vector<std::size_t>& miniFatMoves);
    // Adds to moves (positions of a table's chain that change) the position before each,
    // when a DIFAT sector names that one's FAT sector: it moves below, unchanged (noted in
    // copied), so that relinking it costs no DIFAT sector at the next commits either.
    void MoveAheadOfChanges(std::vector<std::size_t>& moves,
        const std::vector<std::uint32_t>& chain, std::vector<std::size_t>& copied) const;
    // Free sectors below the DIFAT's reach that this commit may take.
    std::uint32_t RoomBelowDifat() const;
    // Copies sector from to sector to, before the header.
    void CopySector(std::uint32_t from, std::uint32_t to);
    // After a planner: moves the changed directory and mini FAT sectors (positions of their
    // chains), grows the FAT and the DIFAT until they cover every sector, moves the changed
    // FAT and DIFAT sectors until none the file has is changed where it lies, and writes the
    // tables' places into the header. False when the file would grow past the format's
    // sector numbers.
    bool PlaceTables(
        const std::vector<std::size_t>& dirMoves, const std::vector<std::size_t>& miniFatMoves);

    Entry& m_root;
    std::shared_ptr<FileImage> m_image;
    const Layout& m_old;
    Layout m_new;
    std::vector<Node> m_nodes;
    std::vector<DirRecord> m_dir; // by new id
    std::vector<bool> m_keptOld; // old ids whose stream stays where it is
    std::vector<const Content*> m_kept;
    std::vector<NewStream> m_streams;
    std::vector<bool> m_allocated, m_allocatedMini;
    std::uint32_t m_cursor = 0, m_end = 0, m_miniCursor = 0, m_miniEnd = 0;
    std::uint64_t m_newBytes = 0, m_liveBytes = 0;
    // Table sectors written before the header: where the old version has nothing, or (a FAT or
    // DIFAT sector left in place) changed only where the old version reads nothing.
    std::vector<Piece> m_fresh;
    std::vector<Piece> m_after; // FAT sectors left in place, as they are once the header is
    std::set<std::size_t> m_dirtyFat; // FAT sectors the file has whose entries may differ
    std::set<std::size_t> m_inPlaceFat; // of those, the ones written where they lie
    bool m_tooLarge = false;
    // Free sectors below the DIFAT's reach this commit may still take for sectors written anew
    // there rather than kept (PlaceStream).
    std::uint32_t m_roomBelow = 0;
    // Positions of the directory's and the mini FAT's chains moved with no change (by
    // MakeRoomBelowDifat, or ahead of a changed one), written as they are in their new places.
    std::vector<std::size_t> m_dirCopied, m_miniFatCopied;
    std::uint32_t m_roomMoved = 0; // sectors MakeRoomBelowDifat moved out (StgCommitCounts)
    std::vector<std::pair<std::uint32_t, bool>> m_freedStarts; // chains freed: start, mini
    // The directory sectors read so far, by their index in its chain (see OldRec).
    mutable std::unordered_map<std::uint32_t, std::array<BYTE, kPage>> m_oldSectors;

    // The planner for changes: table entries and directory entries it changes, over those
    // of the file (which stay as they are until the commit is done).
    bool PlanChanges();
    bool VisitStorage(
        Entry& s, std::uint32_t sid, std::vector<std::pair<Entry*, std::uint32_t>>& pending);
    bool PlaceStream(Entry& e, std::uint32_t id, bool existed);
    std::uint32_t Table(const std::map<std::uint32_t, std::uint32_t>& set, const SectorTable& base,
        std::uint32_t i) const
    {
        auto it = set.find(i);
        if (it != set.end())
            return it->second;
        return i < base.size() ? base[i] : kFreeSect;
    }
    std::uint32_t TakeFree(const SectorTable& table, std::map<std::uint32_t, std::uint32_t>& set,
        const std::unordered_set<std::uint32_t>& held, std::uint32_t& cursor, std::uint32_t& end,
        std::uint32_t& low);
    // A new stream's sectors (fresh) go past the ones the header's FAT sectors cover: what a
    // commit rewrites, frees or relinks stays there, where it changes no DIFAT sector.
    std::uint32_t TakeSector(bool fresh = false);
    std::uint32_t TakeMini();
    std::uint32_t TakeId();
    void FreeOld(std::uint32_t start, std::uint64_t size);
    void Lengthen(std::vector<std::uint32_t>& chain, std::size_t need, std::uint32_t* start);
    const BYTE* Rec(std::uint32_t id) const;
    BYTE* MutRec(std::uint32_t id);
    std::u16string NameOf(std::uint32_t id) const;
    void PutRecord(std::uint32_t id, const Entry& e, std::uint32_t start, std::uint64_t size);
    std::uint32_t FindOld(std::uint32_t top, const std::u16string& name) const;
    void InsertRec(std::uint32_t& top, std::uint32_t x);
    void AddChangedTableSectors();
    void ApplyChanges();
    void HoldFreed();

    bool m_fast;
    bool m_last; // the tree's last commit: nothing reads or commits through the image after it
    bool m_unplanned = false;
    bool m_unsure = false;
    std::map<std::uint32_t, std::uint32_t> m_fatSet, m_miniFatSet;
    std::map<std::uint32_t, std::array<BYTE, kEntrySize>> m_recSet;
    std::vector<std::pair<Entry*, std::uint32_t>> m_visited;
    std::unordered_set<std::uint32_t> m_heldSectors, m_heldMini;
    std::uint32_t m_idCursor = 1, m_idEnd = 0;
    std::uint32_t m_lowSector = kFreeSect, m_lowMini = kFreeSect; // lowest freed or passed over
    std::uint32_t m_highCursor = 0, m_lowHigh = kFreeSect; // the same for fresh sectors
    std::uint32_t m_topMini = 0; // mini sectors in use after this commit
};

} // namespace glimmora::cfb
