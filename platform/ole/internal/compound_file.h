// platform/ole/internal/compound_file.h
//
// The compound file binary format, below the COM objects of storage.cpp: an in-memory tree
// of elements (Entry) whose stream bytes either still lie in the file they were read from
// (Content over a FileImage) or live in memory after a change, the reader that checks a
// whole file and makes that tree's elements as they are first asked for (Directory), the
// writer that lays a tree out as a new file, and the commit that writes only what changed
// into the file it was read from, where the file has nothing, switching its header last.
//
// File layout as written (version 3, 512-byte sectors; sector n starts at (n + 1) * 512):
//
//   offset  size  header field
//   0       8     signature D0 CF 11 E0 A1 B1 1A E1
//   24      2     minor version 0x003E      26  2  major version 3
//   28      2     byte order FFFE           30  2  sector shift 9    32  2  mini shift 6
//   44      4     FAT sector count          48  4  first directory sector
//   56      4     mini stream cut-off 4096  60  4  first mini FAT sector  64  4  its count
//   68      4     first DIFAT sector        72  4  DIFAT sector count
//   76      436   the first 109 FAT sector numbers
//
//   sectors: [streams of 4096 bytes or more][mini stream][mini FAT][directory][FAT][DIFAT]
//   or, when the FAT outgrows the header's 109 sectors (a DIFAT):
//            [free][mini FAT][directory][mini stream][streams of 4096 bytes or more][FAT][DIFAT]
//
// Directory entries are 128 bytes (UTF-16 name of up to 31 characters, its byte length with
// the terminator, type, red-black colour, left/right/child ids, CLSID, state bits, creation
// and modification times, start sector, size); each storage's children form a red-black
// tree ordered by name length, then by upper-cased name.
#pragma once

#include "platform/ole/guid.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace glimmora::cfb {

constexpr std::uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSect = 0xFFFFFFFDu;
constexpr std::uint32_t kDifSect = 0xFFFFFFFCu;
constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFAu;
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;
constexpr std::uint64_t kMiniCutoff = 4096;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::size_t kMaxNameChars = 31;
// Storages nest at most this deep below the root. Trees are copied and freed recursively;
// the bound keeps a damaged file from exhausting the stack that way.
constexpr unsigned kMaxDepth = 1000;

class Content;
class Directory;

// Memory for a large table (a directory of tens of megabytes, a FAT of several), in pages of
// 2 MB where the system gives them: every page new to a process costs a fault when it is first
// touched, which for an opening that reads such tables whole was most of its time (a loaded
// or virtual machine makes each fault dear), and the walk of a directory's trees, in no order
// of the memory, misses the address cache far less over large pages. Smaller blocks come from
// the ordinary heap. Throws std::bad_alloc.
void* AllocateTable(std::size_t bytes);
void FreeTable(void* p, std::size_t bytes);

// An allocator whose vectors leave the elements they add uninitialised unless given a value:
// a buffer that a read fills whole need not be zeroed first, which on a directory of tens of
// megabytes touches every page once more than the read does. Large blocks are tables
// (AllocateTable).
template <class T> struct UninitializedAllocator : std::allocator<T> {
    template <class U> struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept { }
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(AllocateTable(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeTable(p, n * sizeof(T)); }
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using ByteBuffer = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;
// A FAT or mini FAT, one sector number an entry.
using SectorTable = std::vector<std::uint32_t, UninitializedAllocator<std::uint32_t>>;

// Where a version-3 file keeps its tables, as read (or as last written): what a commit in
// place needs to change only the sectors that differ.
struct Layout {
    std::uint8_t header[512] {};
    std::uint32_t sectors = 0; // sectors after the header the file holds
    SectorTable fat; // a whole number of FAT sectors' entries
    std::vector<std::uint32_t> fatSectors;
    std::vector<std::uint32_t> difatSectors;
    SectorTable miniFat; // a whole number of mini FAT sectors' entries
    std::vector<std::uint32_t> miniFatChain;
    ByteBuffer dir; // the directory sectors' bytes
    // Set, with dir left empty, while the last commit of a tree read from this file plans
    // (SettleChanged): the directory the tree was read with. That commit reads the sectors of
    // the entries it changes or passes from the file again, as it reaches them, instead of
    // tens of megabytes whole to change a few entries, and asks the directory which entries
    // are in use (DirectoryEntryUsed).
    const Directory* dirSource = nullptr;
    std::vector<std::uint32_t> dirChain;
    std::vector<std::uint32_t> miniStreamChain;
    std::uint64_t miniStreamSize = 0;
    // Tells the versions of the tables apart: an element's directory id (Entry::diskId)
    // holds for the layout of this generation only. A commit that gives elements new ids
    // takes a new one; one that only adds and changes elements keeps it.
    std::uint64_t generation = 0;
    // Below these nothing is free: where the search for a free sector, mini sector and
    // directory entry starts.
    std::uint32_t freeSectorHint = 0;
    std::uint32_t freeMiniHint = 0;
    std::uint32_t freeIdHint = 1;
    // Below this, at or past the sectors the header's FAT sectors cover, nothing is free:
    // where a new stream's sectors are looked for in a file that has a DIFAT.
    std::uint32_t freeHighHint = 0;
};

// A new, never used layout generation.
std::uint64_t NewGeneration();

// One open file's bytes on disk. Contents read from it hold it, so the descriptor (and the
// share locks on it) stays while any stream still reads from this version of the file.
struct FileImage {
    int fd = -1;
    std::uint32_t sectorSize = 512;
    std::atomic<std::uint64_t> fileSize { 0 };
    // The tables of the file as it stands; null when it cannot be changed in place (a
    // version-4 file, a file not written yet, tables marked loosely by another writer).
    std::unique_ptr<Layout> layout;
    // Every on-disk content made over this file, so that a commit in place never reuses a
    // sector one of them still reads. Touched only under the file's lock.
    std::vector<std::weak_ptr<const Content>> onDisk;
    std::size_t onDiskKept = 0; // its length after it was last cleared of expired ones
    // The contents that read the chain starting at a (mini) sector: key (mini << 32) | start.
    // Made from onDisk by the first commit that frees a chain (IndexByStart), and kept up from
    // then on: opening a file of 200,000 streams would otherwise spend a node and a list on
    // each of them for what most opens never ask.
    std::unordered_map<std::uint64_t, std::vector<std::weak_ptr<const Content>>> byStart;
    bool byStartMade = false;
    void IndexByStart(const std::shared_ptr<const Content>& c);
    // Chains a commit freed while a content still read them: kept from reuse until it goes.
    struct Held {
        std::weak_ptr<const Content> content;
        std::vector<std::uint32_t> units;
        bool mini;
    };
    std::vector<Held> held;
    // The directory and tables as the last Load read them, while elements of its tree may
    // still have children it has not made yet (see Directory). Its tables become the layout
    // at the first commit (Settle); until then layout is null.
    std::shared_ptr<Directory> unread;
    // What Load found that reading passes over but a write would go through (kDamage...
    // bits): a file with any of it is opened for reading only.
    std::uint32_t damage = 0;

    // The regular sectors of the mini stream. A commit in place replaces the list (it only
    // ever grows at the end) while contents shared with other files may read the old one.
    std::shared_ptr<const std::vector<std::uint32_t>> MiniStreamSectors() const
    {
        std::lock_guard guard(m_miniMu);
        return m_miniSectors;
    }
    void SetMiniStreamSectors(std::vector<std::uint32_t> sectors)
    {
        auto next = std::make_shared<const std::vector<std::uint32_t>>(std::move(sectors));
        std::lock_guard guard(m_miniMu);
        m_miniSectors = std::move(next);
    }

    FileImage() = default;
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;
    ~FileImage();

private:
    mutable std::mutex m_miniMu;
    std::shared_ptr<const std::vector<std::uint32_t>> m_miniSectors
        = std::make_shared<const std::vector<std::uint32_t>>();
};

// The bytes of one stream. Shared between trees (a transacted storage's copy and its base)
// and never changed while shared: a writer copies first (see Entry::MutableContent).
class Content {
public:
    static std::shared_ptr<Content> InMemory(std::vector<std::uint8_t> bytes = {});
    static std::shared_ptr<Content> OnDisk(std::shared_ptr<FileImage> image,
        std::vector<std::uint32_t> units, bool mini, std::uint64_t size);

    std::uint64_t Size() const { return m_size; }
    bool IsInMemory() const { return !m_image; }

    // Reads n bytes at offset (offset + n <= Size()). STG_E_READFAULT when the disk fails.
    HRESULT ReadAt(std::uint64_t offset, void* buffer, std::size_t n) const;
    // An in-memory copy of the same bytes.
    HRESULT Clone(std::shared_ptr<Content>& out) const;

    // On-disk contents: the file, and the sector (or mini sector) numbers in stream order.
    const FileImage* Image() const { return m_image.get(); }
    const std::vector<std::uint32_t>& Units() const { return m_units; }
    bool IsMini() const { return m_mini; }

    // In-memory contents only.
    std::vector<std::uint8_t>& Bytes() { return m_bytes; }
    void SyncSize() { m_size = m_bytes.size(); }

    // An in-memory copy of a stream of regular sectors keeps the on-disk content it was
    // copied from (whose sectors no commit reuses while it lives) and which of its sectors
    // were written since, so that a commit keeps the others where they are without reading
    // them: a list grown by one costs what changed. Writers tell it what they wrote.
    void DeriveFrom(std::shared_ptr<const Content> from);
    void NoteWritten(std::uint64_t offset, std::uint64_t n);
    // Whether sector k of this content holds what sector `sector` of image holds.
    bool SameAsFile(const FileImage* image, std::size_t k, std::uint32_t sector) const
    {
        return m_derived && m_derived->from->Image() == image && k < m_derived->written.size()
            && !m_derived->written[k] && m_derived->from->Units()[k] == sector;
    }

private:
    std::uint64_t m_size = 0;
    std::vector<std::uint8_t> m_bytes; // in memory
    std::shared_ptr<FileImage> m_image; // on disk: the file, and the stream's sectors
    std::vector<std::uint32_t> m_units; // sector (or mini sector) numbers in stream order
    bool m_mini = false;
    // In memory, copied from an on-disk content: that content, and by its sector whether it
    // was written since the copy. Apart, so that the many contents read from a file, which
    // never have one, stay small.
    struct Derivation {
        std::shared_ptr<const Content> from;
        std::vector<bool> written;
    };
    std::unique_ptr<Derivation> m_derived;
};

// The format's order of names: shorter first, then by upper-cased characters.
int CompareNames(const std::u16string& a, const std::u16string& b);
// The key a name is found by: upper-cased, so that keys order as CompareNames does when
// compared by length first, then character by character.
std::u16string FoldName(const std::u16string& name);
struct FoldedLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const
    {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
};

// A set of folded names that takes no room until a name is put in: every element read from
// a file has one, and all but a few storages' stay empty.
class KeySet {
public:
    using Set = std::set<std::u16string, FoldedLess>;

    KeySet() = default;
    KeySet(const KeySet& other)
        : m_set(other.m_set ? std::make_unique<Set>(*other.m_set) : nullptr)
    {
    }
    KeySet& operator=(const KeySet& other)
    {
        if (this != &other)
            m_set = other.m_set ? std::make_unique<Set>(*other.m_set) : nullptr;
        return *this;
    }

    void insert(const std::u16string& key)
    {
        if (!m_set)
            m_set = std::make_unique<Set>();
        m_set->insert(key);
    }
    std::size_t count(const std::u16string& key) const { return m_set ? m_set->count(key) : 0; }
    void clear() { m_set.reset(); }
    Set::const_iterator begin() const { return m_set ? m_set->begin() : Empty().begin(); }
    Set::const_iterator end() const { return m_set ? m_set->end() : Empty().end(); }

private:
    static const Set& Empty()
    {
        static const Set empty;
        return empty;
    }
    std::unique_ptr<Set> m_set;
};

// One element: the root, a storage or a stream.
struct Entry {
    using Children = std::map<std::u16string, std::shared_ptr<Entry>, FoldedLess>;

    std::u16string name;
    DWORD type = 0; // STGTY_STORAGE or STGTY_STREAM (the root is a storage)
    CLSID clsid {};
    DWORD stateBits = 0;
    FILETIME ctime {};
    FILETIME mtime {};
    std::shared_ptr<Content> content; // streams
    // A transacted storage's working tree over its base (see MakeOverlay): children holds
    // only the children it changed, null where one went; the others are shadow's.
    std::shared_ptr<Entry> shadow;
    bool open = false; // an object has it open (not copied)
    bool gone = false; // destroyed, replaced or reverted while an object had it open
    // Where it stands in the file as last read or committed: its directory id in the layout
    // of generation diskGen and, for a storage, how many entries its tree of children held
    // there. dirty: it, or something below it, may differ from that (every change sets it on
    // the element and on the storages above it up to a transacted one), so that a commit
    // passes over clean elements without looking at them.
    std::uint32_t diskId = kNoStream;
    std::uint64_t diskGen = 0;
    std::uint32_t diskChildren = 0;
    bool dirty = true;
    // A storage's children (by folded name) that were added or marked dirty since then: a
    // commit looks at these, not at every child.
    KeySet dirtyKeys;

    // The child of that name (names compare as the format orders them), or null. Over a
    // shadow, a child still the shadow's is first copied in, so that what the caller changes
    // is this tree's alone.
    std::shared_ptr<Entry> Find(const std::u16string& childName);
    // Adds a child; false when one of that name exists.
    bool Add(std::shared_ptr<Entry> child);
    // Removes a child and marks it and everything below it gone.
    void Remove(const std::shared_ptr<Entry>& child);
    // Gives a child a new name (no other child may have it).
    void Rename(const std::shared_ptr<Entry>& child, const std::u16string& newName);
    // The content, copied first when another tree shares it. Empty on memory failure.
    Content* MutableContent(HRESULT& hr);
    // Calls f(key, child) for every child in the format's order (over a shadow, its children
    // as this tree changed them).
    template <typename F> void ForEachChild(F&& f) const
    {
        const Children& own = children();
        if (!shadow) {
            for (const auto& [key, c] : own)
                f(key, c);
            return;
        }
        const Children& theirs = shadow->children();
        auto mine = own.begin();
        auto base = theirs.begin();
        const FoldedLess less;
        while (mine != own.end() || base != theirs.end()) {
            if (base == theirs.end() || (mine != own.end() && !less(base->first, mine->first))) {
                if (base != theirs.end() && base->first == mine->first)
                    ++base;
                if (mine->second)
                    f(mine->first, mine->second);
                ++mine;
            } else {
                f(base->first, base->second);
                ++base;
            }
        }
    }

    // A storage's children (of its own tree; over a shadow, only those it changed): by folded
    // name, in the format's order. A storage read from a file makes its children when they
    // are first asked for, all of them here (one by name through FindOwn; a child taken out
    // is never made again).
    Children& children()
    {
        if (m_unread)
            ReadChildren();
        return m_children;
    }
    const Children& children() const { return const_cast<Entry*>(this)->children(); }
    // The children made so far: all there are unless HasUnread(). Only for walks that may
    // pass over the ones not made yet, because nothing can hold those (MarkGone).
    Children& ReadSoFar() { return m_children; }
    const Children& ReadSoFar() const { return m_children; }
    // Whether some children of this storage are still only in the file.
    bool HasUnread() const { return m_unread != nullptr; }
    // The child of folded name key of this entry's own children (not its shadow's), made from
    // the file when it was not yet. False when there is none; child is null where one went
    // from a working tree over a shadow.
    bool FindOwn(const std::u16string& key, std::shared_ptr<Entry>& child);
    // The directory this storage's children are still to be made from (compound_file_read.cpp).
    void SetUnread(std::shared_ptr<Directory> directory) { m_unread = std::move(directory); }
    // How many children children() holds, without making those still only in the file.
    std::size_t ChildCount();
    // Takes the child of folded name key out of the children made so far (it must be there),
    // and keeps the file's child of that name, if any, from being made again.
    void TakeOut(const std::u16string& key);

private:
    // Makes every child still only in the file. Their entries were checked when the file
    // was opened, so only memory can run out here (std::bad_alloc, with the children made
    // so far kept and the rest still to be made).
    void ReadChildren();

    Children m_children;
    std::shared_ptr<Directory> m_unread; // set while some children are still only in the file
    // While m_unread is set: how many children were made from the file one at a time
    // (FindOwn), and the names of those taken out since, which the file still lists.
    std::uint32_t m_madeFromFile = 0;
    KeySet m_takenOut;
};

// A working tree over base for a transacted storage: base's own fields, no children of its
// own yet. Opening it, committing it into base and reverting it cost what it changed.
std::shared_ptr<Entry> MakeOverlay(const std::shared_ptr<Entry>& base);
// Puts what the working tree work (made by MakeOverlay over base) changed into base: the
// children it replaced go (marked gone), its own children join base, and afterwards work
// holds only the ones still open (base gets copies of those).
void CommitOverlay(Entry& work);

// A copy of the tree below e: new entries, contents shared, places in the file kept.
std::shared_ptr<Entry> DeepCopy(const Entry& e);
// Makes e and everything below it new elements (for a copy put in another place).
void ForgetPlace(Entry& e);
// Marks e and everything below it gone.
void MarkGone(Entry& e);

// A name the format accepts: 1 to 31 characters, none of '/', '\\', ':', '!'.
bool IsValidName(const std::u16string& name);

// Damage that reading a file passes over, but that a commit through its tables would spread
// (FileImage::damage): a stream's chain that links on past its size (back into itself, or into
// another stream's chain, which a commit then frees with it), and two elements of one name in
// a storage (the second is never reached by name; a commit would write the first over it).
constexpr std::uint32_t kDamageChainRunsOn = 1u;
constexpr std::uint32_t kDamageDuplicateName = 2u;

// Reads and checks the whole file behind image (whose fd and fileSize are set) and gives its
// tree: the root, whose children (and theirs) are made from the directory as they are first
// asked for. Every entry reachable from the root and every chain is checked here, so that
// no damage is found later. STG_E_FILEALREADYEXISTS when it is not a compound file at all,
// STG_E_DOCFILECORRUPT for any damage, STG_E_READFAULT when the disk fails; damage reading
// passes over is set in image->damage. Memory used is bounded by the file's size.
// trim: image's fd may be written and no other open has the file: sectors past those the FAT
// describes (a commit cut short between writing its new sectors and switching the header
// leaves them) are cut off the file, so that the FAT describes every sector again.
HRESULT Load(
    const std::shared_ptr<FileImage>& image, std::shared_ptr<Entry>& root, bool trim = false);

// What making elements from a file read on demand (LoadOnDemand) throws when the part of the
// file they come from turns out damaged (STG_E_DOCFILECORRUPT) or cannot be read
// (STG_E_READFAULT). Met where std::bad_alloc is met, and reported as its result.
struct FileFault {
    HRESULT result;
};

// Reads a file for reading only, on demand: opening reads and checks the header, the DIFAT,
// the chains of the directory, the mini stream and the mini FAT, and the root's entry; a
// directory entry is read and checked when a lookup's descent of its storage's tree, or a
// listing of that storage, reaches it, and a stream's chain (its FAT or mini FAT sectors, read
// as first needed) when its element is made. Damage found then throws FileFault; nothing made
// before it changes. The tree must never be written into this file (its checks do not cover
// what a commit trusts); copies of its elements may go into other files. Results as Load.
HRESULT LoadOnDemand(const std::shared_ptr<FileImage>& image, std::shared_ptr<Entry>& root);

// Makes every child still unread below root, the tree that is about to be written into the
// file behind image, and gives image the layout of the directory it was read with (when it
// can take commits in place): afterwards nothing reads that directory any more, which a
// commit in place is about to change. STG_E_INSUFFICIENTMEMORY, with nothing lost (the
// children made so far stay), when memory runs out.
HRESULT Settle(Entry& root, FileImage& image);
// For the last commit of a tree (its release), which the planner for changes may do alone:
// lends image the layout while the directory stays what the rest of the tree would be made
// from, making no element (the planner looks only at those that changed, made as they were
// reached) and reading no directory whole (see Layout::dirSource). True when lent; then
// either the commit in place is done (and the tree goes unmade) or Unsettle gives the
// tables back before anything else reads or writes the tree. False (nothing lent) when there
// is nothing to lend or memory runs out: Settle's whole way then.
bool SettleChanged(FileImage& image);
void Unsettle(FileImage& image);
// Of a layout's dirSource: whether entry id is in use (its type is not 0) as opening found
// it. Throws std::bad_alloc when the file cannot be read, as memory running out is met.
bool DirectoryEntryUsed(const Directory& directory, std::uint32_t id);

// Writes the tree as a complete version-3 file to fd (at its current position, which must
// be 0, through glimmora::os so that faults can be injected) and, on success, moves every
// stream's content onto image, which must describe the file just written (its fd is set by
// the caller; fileSize and miniStreamSectors are set here). STG_E_WRITEFAULT,
// STG_E_MEDIUMFULL or a read failure of a source stream otherwise, the tree untouched.
HRESULT Write(int fd, Entry& root, const std::shared_ptr<FileImage>& image);

// Commits root into the file behind image in place: new and changed streams, and every
// table sector that changes, go to sectors free in the file as it stands (or past its end),
// and the header, written last, switches the file to the new version (see
// compound_file_commit.cpp); the file's bytes are a whole compound file, the old version or
// the new, at every moment. The caller holds the file's exclusive flock and knows no other
// open reads the file. declined is set, with nothing written, when this commit is better done
// as a new file (most of what it would hold is new, a content still read from the file would
// be overwritten, the file has no layout); on a failure the file keeps the old version
// (when not even its header can be put back, image loses its layout, and the next commit
// writes the file anew). On success every stream written reads from image, except after the
// last commit of a tree that goes with it (last): then the file is written alone, and the
// tree and the image's tables are left as they were.
HRESULT CommitInPlace(
    Entry& root, const std::shared_ptr<FileImage>& image, bool& declined, bool last = false);

// Rolls back a journal left at journalPath by a commit of an earlier version that did not
// finish, and removes it (the journal of a commit the file holds whole is only removed); a
// journal cut short, cleared or damaged was never in force and is only removed; one written
// for another file is left alone. fd is the file, open for writing; the caller holds its
// exclusive flock. STG_E_WRITEFAULT (and the journal kept) when the rollback itself cannot be
// done.
HRESULT RecoverJournal(int fd, const std::string& journalPath);

} // namespace glimmora::cfb
