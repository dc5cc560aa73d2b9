// platform/ole/internal/storage_objects.h
//
// What the parts of the storage objects share: the open file every object of a file holds,
// the stream and storage objects, and the helpers for names, modes and share locks. Private
// to the folder; the face is storage.h. The model is drawn at the top of storage.cpp.
#pragma once

#include "platform/ole/storage.h"

#include "platform/ole/internal/compound_file.h"
#include "platform/ole/ref_counted.h"

#include <memory>
#include <mutex>
#include <string>

namespace glimmora::stg {

using glimmora::cfb::Content;
using glimmora::cfb::Entry;
using glimmora::cfb::FileImage;
namespace cfb = glimmora::cfb;
namespace os = glimmora::os;

constexpr ULONGLONG kMaxStreamSize = 0xFFFFFFFFull; // version 3 keeps 32 bits of size
constexpr DWORD kAccessMask = 0x3;
constexpr DWORD kShareMask = 0x70;

std::string Utf8FromUtf16(const std::u16string& s);
std::u16string Utf16FromUtf8(const std::string& s);
// A name argument: null gives STG_E_INVALIDPOINTER, a name the format cannot hold
// STG_E_INVALIDNAME.
HRESULT TakeName(const OLECHAR* p, std::u16string& out);
LPOLESTR TaskString(const std::u16string& s);
FILETIME Now();
bool CanWrite(DWORD mode);
HRESULT CheckMode(DWORD mode);
HRESULT FromErrno(int error);

// Share locks (storage_file.cpp).
HRESULT TakeShareLocks(int fd, DWORD mode, bool check);
void DropShareLocks(int fd);
bool Alone(int fd);
bool TakeGuard(int fd);
HRESULT AcquireShare(int fd, DWORD mode, const std::string& path, bool madeHere);
std::string JournalPathOf(const std::string& target);
std::string TempNameBeside(const std::string& target);
void RemoveStaleVersions(const std::string& target);
void FlushFolderOf(const std::string& path);

struct FileCtx {
    std::recursive_mutex mu;
    std::string path;
    DWORD mode = 0; // the root's mode: its share locks go with every new version
    bool deleteOnRelease = false;
    // Read on demand (cfb::LoadOnDemand): for reading only, and read again so by Revert.
    bool onDemand = false;
    bool dirty = false; // changed since the last write
    std::shared_ptr<FileImage> image; // the version on disk
    // A direct-mode root's working tree, while the root lives: every change is in it at once.
    Entry* directRoot = nullptr;
    // Stream bytes written since the file was last written.
    std::uint64_t unsaved = 0;
    // A direct-mode file is written (in place) whenever this much has been written to its
    // streams since, so that filling a large file keeps only what is not yet in the file in
    // memory. Only where this open is the file's only one: otherwise each time would rewrite
    // the whole file.
    static constexpr std::uint64_t kSpillBytes = 32u << 20;

    ~FileCtx();
    // Whether the file at the path is still the version this open last read or wrote (a
    // writer that shares the file may have committed since).
    bool IsCurrent() const;
    // Writes root as the new version of the file: in place when this open is the only one
    // and the change is small beside the file (see cfb::CommitInPlace), otherwise as a new
    // file beside it. last: root goes once written (a direct-mode root's release), so the
    // tree need not learn where its elements now lie.
    HRESULT Save(Entry& root, bool last = false);
    // Writes a direct-mode root's changes when enough of them are held in memory. A failure
    // keeps them in memory, for the next commit or the release to write and report.
    void Spill();
    // Writes root as the new version of the file: beside it, flushed, locked, renamed over.
    HRESULT WriteVersion(Entry& root);
};

// --- Objects -------------------------------------------------------------------------------------

class CStorage;

// What a stream and its clones share: the element, held open while any of them lives.
struct OpenElement {
    std::shared_ptr<Entry> entry;
    ~OpenElement() { entry->open = false; }
};

class CStream final : public CRefCounted<Implements<IStream, IID_IStream, IID_ISequentialStream>> {
public:
    CStream(std::shared_ptr<FileCtx> file, CStorage* parent, std::shared_ptr<OpenElement> shared,
        DWORD mode, ULONGLONG pos);
    ~CStream() override;

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    STDMETHODIMP Seek(
        LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    STDMETHODIMP SetSize(ULARGE_INTEGER libNewSize) override;
    STDMETHODIMP CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
        ULARGE_INTEGER* pcbWritten) override;
    STDMETHODIMP Commit(DWORD grfCommitFlags) override;
    STDMETHODIMP Revert() override;
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    STDMETHODIMP Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    STDMETHODIMP Clone(IStream** ppstm) override;

private:
    bool Alive() const;
    HRESULT Resize(Entry& e, ULONGLONG size);

    std::shared_ptr<FileCtx> m_file;
    ComPtr<CStorage> m_parent;
    unsigned m_parentGen;
    std::shared_ptr<OpenElement> m_shared;
    DWORD m_mode;
    ULONGLONG m_pos;
};

// Transaction states of one storage object (m_txState). The working tree is what calls see
// and change; the base is what the storage was opened on (the tree read from disk for the
// root, its element in the parent's working tree for a child).
//
//    opened direct                                     opened STGM_TRANSACTED
//         |                                                     |
//         v       Commit (root only)          Commit            v        Revert
//      DIRECT ----------------------> COMMITTING <---------- TRANSACTED ----------> REVERTING
//         ^                             |     |                ^    ^                  |
//         +------ done or failed -------+     +-- done or -----+    +-- done or failed-+
//                                                 failed
//
//   from any state: the parent reverts or commits over this storage's element, or the
//   element is destroyed -> cut off (Alive() false; every call answers STG_E_REVERTED).
//   Being cut off depends on the ancestors, so it is asked of them, not stored here.
//
// DIRECT      not transacted; working tree and base are one tree, so every change is the
//             parent's at once (the root's reaches the disk at Commit or the last Release).
// TRANSACTED  the working tree is private: a child's holds the elements it reached or
//             changed, as copies, and reads the rest from the base (cfb::MakeOverlay); no
//             element of its own is an element of the base (stream contents are shared,
//             and copied before a write).
//             A root's base is the version in the file; m_base only stands in for it.
//             A child's base stays marked open in its parent's tree while the child lives.
// COMMITTING  Commit is publishing the working tree: a transacted child puts the elements
//             it holds in place of its base's (copies of those still open; in the
//             parent's working tree; the
//             file is marked changed); the root writes its working tree into the file (in
//             place, its header switched last, or as a new version renamed over it;
//             FileCtx::Save)
//             (a transacted root's new base is that version of the file). Afterwards
//             the storage is back where it was, and a root that succeeded is not dirty.
// REVERTING   Revert is replacing the working tree with a fresh view of the base (for the
//             root, the tree read again from the file), marking
//             the old one gone and counting up m_gen, so that objects opened below before
//             answer STG_E_REVERTED; a root's file is clean afterwards.
enum class TxState { Direct, Transacted, Committing, Reverting };

class CStorage final : public CRefCounted<Implements<IStorage, IID_IStorage>> {
public:
    // A root: tree is the tree read from the file. A transacted root works on it directly:
    // its base is the file itself (read again by Revert), so a commit copies nothing, and
    // m_base is an empty stand-in.
    CStorage(std::shared_ptr<FileCtx> file, std::shared_ptr<Entry> tree, DWORD mode)
        : m_file(std::move(file))
        , m_parentGen(0)
        , m_base(std::move(tree))
        , m_mode(mode)
    {
        if (Transacted()) {
            m_work = std::move(m_base);
            m_base = std::make_shared<Entry>();
            m_base->type = STGTY_STORAGE;
        } else {
            m_work = m_base;
            if (Writable())
                m_file->directRoot = m_work.get();
        }
        m_txState = Transacted() ? TxState::Transacted : TxState::Direct;
        GLIMMORA_ASSERT(AssertTxState());
    }
    // A child storage: base is its element in the parent's working tree (marked open).
    CStorage(CStorage* parent, std::shared_ptr<Entry> base, DWORD mode)
        : m_file(parent->m_file)
        , m_parent(parent)
        , m_parentGen(parent->m_gen)
        , m_base(std::move(base))
        , m_mode(mode)
        , m_depth(parent->m_depth + 1)
    {
        m_base->open = true;
        m_work = Transacted() ? cfb::MakeOverlay(m_base) : m_base;
        m_txState = Transacted() ? TxState::Transacted : TxState::Direct;
        GLIMMORA_ASSERT(AssertTxState());
    }
    ~CStorage() override;

    bool Alive() const
    {
        if (m_base->gone)
            return false;
        return !m_parent || (m_parent->Alive() && m_parent->m_gen == m_parentGen);
    }
    bool Transacted() const { return (m_mode & STGM_TRANSACTED) != 0; }
    bool Writable() const { return CanWrite(m_mode); }
    unsigned Generation() const { return m_gen; }
    const std::shared_ptr<FileCtx>& File() const { return m_file; }
    Entry& Work() { return *m_work; }

    STDMETHODIMP CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
        DWORD reserved2, IStream** ppstm) override;
    STDMETHODIMP OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode,
        DWORD reserved2, IStream** ppstm) override;
    STDMETHODIMP CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
        DWORD reserved2, IStorage** ppstg) override;
    STDMETHODIMP OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
        SNB snbExclude, DWORD reserved, IStorage** ppstg) override;
    STDMETHODIMP CopyTo(
        DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest) override;
    STDMETHODIMP MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest,
        const OLECHAR* pwcsNewName, DWORD grfFlags) override;
    STDMETHODIMP Commit(DWORD grfCommitFlags) override;
    STDMETHODIMP Revert() override;
    STDMETHODIMP EnumElements(
        DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** ppenum) override;
    STDMETHODIMP DestroyElement(const OLECHAR* pwcsName) override;
    STDMETHODIMP RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) override;
    STDMETHODIMP SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime,
        const FILETIME* patime, const FILETIME* pmtime) override;
    STDMETHODIMP SetClass(REFCLSID clsid) override;
    STDMETHODIMP SetStateBits(DWORD grfStateBits, DWORD grfMask) override;
    STDMETHODIMP Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

    // Marks the file changed (when this storage's working tree is part of it) and the
    // storage's modification time.
    void Touch()
    {
        // Nothing changes a storage while it publishes or replaces its working tree.
        GLIMMORA_ASSERT(m_txState == TxState::Direct || m_txState == TxState::Transacted);
        m_file->dirty = true;
        m_work->mtime = Now();
        MarkChanged();
    }
    // Marks this storage's working tree (and child, one of its elements, when given), and
    // the storages above it that see its changes at once (up to a transacted one), as
    // differing from the file, each named to the storage above: a commit looks there only.
    void MarkChanged(Entry* child = nullptr)
    {
        if (child) {
            child->dirty = true;
            m_work->dirtyKeys.insert(cfb::FoldName(child->name));
        }
        for (CStorage* s = this; s; s = s->m_parent.Get()) {
            s->m_work->dirty = true;
            if (s->Transacted() || !s->m_parent)
                break;
            s->m_parent->m_work->dirtyKeys.insert(cfb::FoldName(s->m_work->name));
        }
    }

private:
    // The common checks of a call that changes this storage.
    HRESULT CanChange() const
    {
        if (!Alive())
            return STG_E_REVERTED;
        if (!Writable())
            return STG_E_ACCESSDENIED;
        return S_OK;
    }
    HRESULT CheckChildMode(DWORD mode) const
    {
        HRESULT hr = CheckMode(mode);
        if (FAILED(hr))
            return hr;
        if (CanWrite(mode) && !Writable())
            return STG_E_ACCESSDENIED;
        return S_OK;
    }
    // Makes room for a new element: an existing one is replaced when allowed.
    HRESULT Replace(const std::u16string& name, DWORD mode);
    // The checks of a call that creates a child (a storage when storage is true), with the
    // lock held; an element of the name is replaced when the mode allows.
    HRESULT CheckToCreate(const std::u16string& name, DWORD mode, bool storage);
    // The checks of a call that opens an existing child of the given type, with the lock held.
    HRESULT FindToOpen(
        const std::u16string& name, DWORD mode, DWORD type, std::shared_ptr<Entry>& out) const;
#if GLIMMORA_ASSERTIONS
    // The conditions of m_txState (see the diagram above CStorage). Only used inside
    // GLIMMORA_ASSERT.
    bool AssertTxState() const
    {
        if (!m_work || !m_base)
            return false;
        // A child's element stays open in its parent's tree, unless it went from there.
        if (m_parent && !m_base->open && !m_base->gone)
            return false;
        switch (m_txState) {
        case TxState::Direct:
            return !Transacted() && m_work == m_base;
        case TxState::Transacted:
            if (!Transacted() || m_work == m_base)
                return false;
            // Children not made yet cannot be shared: the ones made so far are enough.
            for (const auto& [key, c] : m_work->ReadSoFar()) {
                auto it = m_base->ReadSoFar().find(key);
                if (c && it != m_base->ReadSoFar().end() && it->second == c)
                    return false;
            }
            return true;
        case TxState::Committing:
            return Transacted() || !m_parent;
        case TxState::Reverting:
            return Transacted();
        }
        return false;
    }
#endif

    std::shared_ptr<FileCtx> m_file;
    ComPtr<CStorage> m_parent; // null for the root
    unsigned m_parentGen; // the parent's generation when this was opened
    std::shared_ptr<Entry> m_base;
    std::shared_ptr<Entry> m_work;
    DWORD m_mode;
    TxState m_txState = TxState::Direct; // see the diagram above CStorage
    unsigned m_gen = 0; // bumped by Revert
    unsigned m_depth = 0; // storages above this one
};

} // namespace glimmora::stg
