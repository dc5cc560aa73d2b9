// platform/ole/storage.cpp
//
// IStorage, IStream and IEnumSTATSTG over the element trees of compound_file.h, and the
// functions that create and open compound files.
//
// Model. An open file (FileCtx) has one mutex that every object of the file takes. Each
// storage object has a base tree (what it was opened on) and a working tree: the same tree
// in direct mode; in a transacted child, a view over the base that holds only the elements
// it reached or changed (copies; contents shared, copied on write); a transacted root's
// base is the file itself. So opening, committing and reverting cost what changed, not what
// the storage holds. Commit of a transacted child puts the elements its working tree holds
// in place of the base's inside the parent's working tree; Commit of the root (or the last
// Release of a changed direct-mode root, or 32 MB of writes gathered in a direct-mode one)
// writes the working tree into the file: in place (what changed written where the file has
// nothing, the header last) when this is the only open of the file and most of it stays as
// it is (compound_file_commit.cpp), otherwise as a whole new file beside the old one renamed
// over it; either way the file on disk is the old or the new version, whole, at any moment. Revert
// takes a fresh view of the base (the root reads the file again) and bumps the storage's
// generation: objects opened below it before then see that their parent moved on and answer
// STG_E_REVERTED.
//
// Share modes between opens are byte-range locks on the open file description (so they
// hold between two opens in one process too): four bytes far past any real data say
// "someone reads", "someone writes", "someone denies reading", "someone denies writing".
// An open checks the others' bytes and takes its own under a short flock, which keeps two
// opens from checking at the same time. A commit takes the same locks on the new file
// before renaming it into place.
#include "platform/ole/internal/storage_objects.h"

#include "platform/ole/internal/compound_file.h"
#include "platform/ole/ref_counted.h"
#include "platform/ole/task_memory.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

const IID IID_IStorage
    = { 0x0000000B, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
const IID IID_IEnumSTATSTG
    = { 0x0000000D, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

namespace glimmora::stg {

// --- Enumerator ----------------------------------------------------------------------------------

struct ElementInfo {
    std::u16string name;
    DWORD type;
    ULONGLONG size;
    CLSID clsid;
    DWORD stateBits;
    FILETIME ctime, mtime;
};

class CEnumSTATSTG final : public CRefCounted<Implements<IEnumSTATSTG, IID_IEnumSTATSTG>> {
public:
    CEnumSTATSTG(std::shared_ptr<const std::vector<ElementInfo>> items, std::size_t next)
        : m_items(std::move(items))
        , m_next(next)
    {
    }

    STDMETHODIMP Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) override
    {
        if (pceltFetched)
            *pceltFetched = 0;
        if (!rgelt)
            return STG_E_INVALIDPOINTER;
        if (!pceltFetched && celt != 1)
            return STG_E_INVALIDPARAMETER;
        ULONG n = 0;
        while (n < celt && m_next < m_items->size()) {
            const ElementInfo& e = (*m_items)[m_next];
            STATSTG& s = rgelt[n];
            std::memset(&s, 0, sizeof s);
            s.pwcsName = TaskString(e.name);
            if (!s.pwcsName) {
                for (ULONG k = 0; k < n; ++k)
                    CoTaskMemFree(rgelt[k].pwcsName);
                return STG_E_INSUFFICIENTMEMORY;
            }
            s.type = e.type;
            s.cbSize.QuadPart = e.size;
            s.clsid = e.clsid;
            s.grfStateBits = e.stateBits;
            s.ctime = e.ctime;
            s.mtime = e.mtime;
            ++n;
            ++m_next;
        }
        if (pceltFetched)
            *pceltFetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override
    {
        const std::size_t left = m_items->size() - m_next;
        m_next += std::min<std::size_t>(left, celt);
        return celt <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumSTATSTG** ppenum) override
    {
        if (!ppenum)
            return STG_E_INVALIDPOINTER;
        *ppenum = new (std::nothrow) CEnumSTATSTG(m_items, m_next);
        return *ppenum ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::shared_ptr<const std::vector<ElementInfo>> m_items; // a snapshot taken at creation
    std::size_t m_next;
};

// --- CStorage ------------------------------------------------------------------------------------

CStorage::~CStorage()
{
    {
        std::lock_guard guard(m_file->mu);
        if (m_parent) {
            m_base->open = false;
        } else if (!Transacted() && Writable() && m_file->dirty && !m_file->deleteOnRelease) {
            // Direct mode: what was written is kept. A failure here has no one to tell; the
            // file stays as it was at the last commit.
            GLIMMORA_ASSERT(m_txState == TxState::Direct);
            m_file->Save(*m_work, true);
        }
        if (m_file->directRoot == m_work.get())
            m_file->directRoot = nullptr;
    }
    // m_parent is released after the body, outside the lock its own destructor takes.
}

namespace {

// The child of parent named name, or null. Asking for one may make it from the file's
// directory, which can fail (memory running out, or the disk when a large directory's entry
// is read again): reported, never thrown out of a call.
HRESULT FindElement(Entry& parent, const std::u16string& name, std::shared_ptr<Entry>& out)
{
    try {
        out = parent.Find(name);
        return S_OK;
    } catch (const std::bad_alloc&) {
        out.reset();
        return STG_E_INSUFFICIENTMEMORY;
    } catch (const cfb::FileFault& fault) {
        out.reset();
        return fault.result; // damage a file read on demand showed only now
    }
}

} // namespace

HRESULT CStorage::Replace(const std::u16string& name, DWORD mode)
{
    std::shared_ptr<Entry> existing;
    if (const HRESULT hr = FindElement(*m_work, name, existing); FAILED(hr))
        return hr;
    if (!existing)
        return S_OK;
    if (!(mode & STGM_CREATE))
        return STG_E_FILEALREADYEXISTS;
    if (existing->open)
        return STG_E_ACCESSDENIED;
    m_work->Remove(existing);
    return S_OK;
}

HRESULT CStorage::FindToOpen(
    const std::u16string& name, DWORD mode, DWORD type, std::shared_ptr<Entry>& out) const
{
    if (!Alive())
        return STG_E_REVERTED;
    HRESULT hr = CheckChildMode(mode);
    if (FAILED(hr))
        return hr;
    if (mode & STGM_CREATE)
        return STG_E_INVALIDFLAG;
    std::shared_ptr<Entry> e;
    if (FAILED(hr = FindElement(*m_work, name, e)))
        return hr;
    if (!e || e->type != type)
        return STG_E_FILENOTFOUND;
    if (e->open)
        return STG_E_ACCESSDENIED;
    out = std::move(e);
    return S_OK;
}

HRESULT CStorage::CheckToCreate(const std::u16string& name, DWORD mode, bool storage)
{
    HRESULT hr = CheckChildMode(mode);
    if (SUCCEEDED(hr))
        hr = CanChange();
    if (SUCCEEDED(hr) && storage && m_depth >= cfb::kMaxDepth)
        hr = STG_E_ACCESSDENIED; // no reader of ours would open the file again
    if (SUCCEEDED(hr))
        hr = Replace(name, mode);
    return hr;
}

namespace {

enum class StorageChildCall { Create, Open };

// The path CreateStream, OpenStream, CreateStorage and OpenStorage share: the out pointer
// checked and cleared, a refused argument reported, the name taken (an open reports a name no
// element can have as a missing element), then under the file's lock the call's own checks
// and the new object, whose allocation failure is reported rather than thrown.
template <class Interface, class Check, class Make>
HRESULT MakeStorageChild(StorageChildCall call, const OLECHAR* pwcsName, HRESULT refusal,
    std::recursive_mutex& mu, Interface** out, Check check, Make make)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (FAILED(refusal))
        return refusal;
    std::u16string name;
    HRESULT hr = TakeName(pwcsName, name);
    if (FAILED(hr))
        return call == StorageChildCall::Open && hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
    std::lock_guard guard(mu);
    hr = check(name);
    if (FAILED(hr))
        return hr;
    try {
        *out = make(name);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

// The locks of two files (or twice the same), always taken in the same order, so that two
// copies between the same files in opposite directions never wait on each other.
std::scoped_lock<std::recursive_mutex, std::recursive_mutex> LockBothFiles(
    std::recursive_mutex& one, std::recursive_mutex& other)
{
    std::recursive_mutex* a = &one;
    std::recursive_mutex* b = &other;
    if (std::less<std::recursive_mutex*>()(b, a))
        std::swap(a, b);
    return std::scoped_lock(*a, *b);
}

} // namespace

HRESULT CStorage::CreateStream(
    const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD, IStream** ppstm)
{
    return MakeStorageChild(
        StorageChildCall::Create, pwcsName, S_OK, m_file->mu, ppstm,
        [&](const std::u16string& name) { return CheckToCreate(name, grfMode, false); },
        [&](const std::u16string& name) -> IStream* {
            auto e = std::make_shared<Entry>();
            e->name = name;
            e->type = STGTY_STREAM;
            e->content = Content::InMemory();
            e->open = true;
            auto shared = std::make_shared<OpenElement>();
            shared->entry = e;
            m_work->Add(e);
            Touch();
            return new CStream(m_file, this, std::move(shared), grfMode, 0);
        });
}

HRESULT CStorage::OpenStream(const OLECHAR* pwcsName, void*, DWORD grfMode, DWORD, IStream** ppstm)
{
    std::shared_ptr<Entry> e;
    return MakeStorageChild(
        StorageChildCall::Open, pwcsName, S_OK, m_file->mu, ppstm,
        [&](const std::u16string& name) { return FindToOpen(name, grfMode, STGTY_STREAM, e); },
        [&](const std::u16string&) -> IStream* {
            auto shared = std::make_shared<OpenElement>();
            shared->entry = e;
            e->open = true;
            return new CStream(m_file, this, std::move(shared), grfMode, 0);
        });
}

HRESULT CStorage::CreateStorage(
    const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD, IStorage** ppstg)
{
    return MakeStorageChild(
        StorageChildCall::Create, pwcsName, S_OK, m_file->mu, ppstg,
        [&](const std::u16string& name) { return CheckToCreate(name, grfMode, true); },
        [&](const std::u16string& name) -> IStorage* {
            auto e = std::make_shared<Entry>();
            e->name = name;
            e->type = STGTY_STORAGE;
            e->ctime = e->mtime = Now();
            m_work->Add(e);
            Touch();
            return new CStorage(this, std::move(e), grfMode & ~STGM_CREATE);
        });
}

HRESULT CStorage::OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
    SNB snbExclude, DWORD, IStorage** ppstg)
{
    std::shared_ptr<Entry> e;
    return MakeStorageChild(
        StorageChildCall::Open, pwcsName, pstgPriority || snbExclude ? STG_E_INVALIDFUNCTION : S_OK,
        m_file->mu, ppstg,
        [&](const std::u16string& name) { return FindToOpen(name, grfMode, STGTY_STORAGE, e); },
        [&](const std::u16string&) -> IStorage* {
            return new CStorage(this, std::move(e), grfMode);
        });
}

bool Excluded(SNB snb, const std::u16string& name)
{
    for (; snb && *snb; ++snb) {
        std::u16string other;
        for (const OLECHAR* p = *snb; *p; ++p)
            other.push_back(*p);
        if (cfb::CompareNames(other, name) == 0)
            return true;
    }
    return false;
}

// Copies the elements of from into to: streams replace streams of the same name, storages
// are merged into storages of the same name.
HRESULT MergeInto(const Entry& from, Entry& to, bool streams, bool storages, SNB snb)
{
    for (const auto& [key, c] : from.children()) {
        if ((c->type == STGTY_STREAM && !streams) || (c->type == STGTY_STORAGE && !storages))
            continue;
        if (snb && Excluded(snb, c->name))
            continue;
        auto existing = to.Find(c->name);
        if (existing && existing->open)
            return STG_E_ACCESSDENIED;
        if (existing && existing->type == STGTY_STORAGE && c->type == STGTY_STORAGE) {
            existing->clsid = c->clsid;
            existing->stateBits = c->stateBits;
            existing->dirty = true;
            to.dirtyKeys.insert(key);
            const HRESULT hr = MergeInto(*c, *existing, true, true, nullptr);
            if (FAILED(hr))
                return hr;
            continue;
        }
        if (existing)
            to.Remove(existing);
        auto copy = cfb::DeepCopy(*c);
        cfb::ForgetPlace(*copy); // a new element where it lands
        to.Add(std::move(copy));
    }
    return S_OK;
}

HRESULT CStorage::CopyTo(
    DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest)
{
    if (!pstgDest || (ciidExclude && !rgiidExclude))
        return STG_E_INVALIDPOINTER;
    auto* dest = dynamic_cast<CStorage*>(pstgDest);
    if (!dest)
        return STG_E_INVALIDPARAMETER;
    bool streams = true, storages = true;
    for (DWORD i = 0; i < ciidExclude; ++i) {
        if (rgiidExclude[i] == IID_IStream)
            streams = false;
        else if (rgiidExclude[i] == IID_IStorage)
            storages = false;
    }
    const auto guard = LockBothFiles(m_file->mu, dest->File()->mu);
    if (!Alive())
        return STG_E_REVERTED;
    HRESULT hr = dest->CanChange();
    if (FAILED(hr))
        return hr;
    try {
        // A snapshot first: the destination may lie inside this storage.
        const auto snapshot = cfb::DeepCopy(*m_work);
        Entry& to = dest->Work();
        if (storages || streams) {
            to.clsid = snapshot->clsid;
            to.stateBits = snapshot->stateBits;
        }
        hr = MergeInto(*snapshot, to, streams, storages, snbExclude);
    } catch (const std::bad_alloc&) {
        hr = STG_E_INSUFFICIENTMEMORY;
    } catch (const cfb::FileFault& fault) {
        hr = fault.result;
    }
    dest->Touch();
    return hr;
}

HRESULT CStorage::MoveElementTo(
    const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName, DWORD grfFlags)
{
    if (!pstgDest)
        return STG_E_INVALIDPOINTER;
    std::u16string name, newName;
    HRESULT hr = TakeName(pwcsName, name);
    if (SUCCEEDED(hr))
        hr = TakeName(pwcsNewName, newName);
    if (FAILED(hr))
        return hr;
    if (grfFlags != STGMOVE_MOVE && grfFlags != STGMOVE_COPY)
        return STG_E_INVALIDFLAG;
    auto* dest = dynamic_cast<CStorage*>(pstgDest);
    if (!dest)
        return STG_E_INVALIDPARAMETER;
    const auto guard = LockBothFiles(m_file->mu, dest->File()->mu);
    if (!Alive())
        return STG_E_REVERTED;
    if (grfFlags == STGMOVE_MOVE && FAILED(hr = CanChange()))
        return hr;
    if (FAILED(hr = dest->CanChange()))
        return hr;
    std::shared_ptr<Entry> e, there;
    if (FAILED(hr = FindElement(*m_work, name, e)))
        return hr;
    if (!e)
        return STG_E_FILENOTFOUND;
    if (e->open)
        return STG_E_ACCESSDENIED;
    if (FAILED(hr = FindElement(dest->Work(), newName, there)))
        return hr;
    if (there)
        return STG_E_FILEALREADYEXISTS;
    try {
        auto copy = cfb::DeepCopy(*e);
        cfb::ForgetPlace(*copy); // a new element where it lands
        copy->name = newName;
        dest->Work().Add(std::move(copy));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    } catch (const cfb::FileFault& fault) {
        return fault.result;
    }
    dest->Touch();
    if (grfFlags == STGMOVE_MOVE) {
        m_work->Remove(e);
        Touch();
    }
    return S_OK;
}

HRESULT CStorage::Commit(DWORD grfCommitFlags)
{
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    if (!Writable())
        return S_OK;
    GLIMMORA_ASSERT(AssertTxState());
    const TxState idle = m_txState;
    if (Transacted() && m_parent) {
        // The working tree takes the place of the base inside the parent's working tree.
        m_txState = TxState::Committing;
        try {
            cfb::CommitOverlay(*m_work);
            m_base->clsid = m_work->clsid;
            m_base->stateBits = m_work->stateBits;
            m_base->ctime = m_work->ctime;
            m_base->mtime = m_work->mtime;
        } catch (const std::bad_alloc&) {
            m_txState = idle;
            return STG_E_INSUFFICIENTMEMORY;
        }
        m_file->dirty = true;
        m_parent->MarkChanged(m_base.get());
        m_txState = idle;
        GLIMMORA_ASSERT(AssertTxState());
        return S_OK;
    }
    if (m_parent)
        return S_OK; // direct: the parent has the changes already
    // The root.
    if (!m_file->dirty)
        return S_OK;
    if ((grfCommitFlags & STGC_ONLYIFCURRENT) && !m_file->IsCurrent())
        return STG_E_NOTCURRENT;
    m_txState = TxState::Committing;
    // A transacted root's base is the file, which now holds the working tree.
    HRESULT hr = m_file->Save(*m_work);
    m_txState = idle;
    GLIMMORA_ASSERT(AssertTxState());
    GLIMMORA_ASSERT(FAILED(hr) || !m_file->dirty);
    return hr;
}

HRESULT CStorage::Revert()
{
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    if (!Transacted())
        return S_OK;
    GLIMMORA_ASSERT(AssertTxState() && m_txState == TxState::Transacted);
    m_txState = TxState::Reverting;
    try {
        std::shared_ptr<Entry> fresh;
        if (m_parent) {
            fresh = cfb::MakeOverlay(m_base);
        } else {
            // The root's base is the version in the file.
            const HRESULT hr = m_file->onDemand ? cfb::LoadOnDemand(m_file->image, fresh)
                                                : cfb::Load(m_file->image, fresh);
            if (FAILED(hr)) {
                m_txState = TxState::Transacted;
                return hr;
            }
        }
        cfb::MarkGone(*m_work);
        m_work = std::move(fresh);
    } catch (const std::bad_alloc&) {
        m_txState = TxState::Transacted;
        return STG_E_INSUFFICIENTMEMORY;
    }
    ++m_gen;
    if (!m_parent)
        m_file->dirty = false;
    m_txState = TxState::Transacted;
    GLIMMORA_ASSERT(AssertTxState());
    return S_OK;
}

HRESULT CStorage::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** ppenum)
{
    if (!ppenum)
        return STG_E_INVALIDPOINTER;
    *ppenum = nullptr;
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    try {
        auto items = std::make_shared<std::vector<ElementInfo>>();
        m_work->ForEachChild([&](const std::u16string&, const std::shared_ptr<Entry>& c) {
            items->push_back(ElementInfo { c->name, c->type, c->content ? c->content->Size() : 0,
                c->clsid, c->stateBits, c->ctime, c->mtime });
        });
        *ppenum = new CEnumSTATSTG(std::move(items), 0);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    } catch (const cfb::FileFault& fault) {
        return fault.result;
    }
    return S_OK;
}

HRESULT CStorage::DestroyElement(const OLECHAR* pwcsName)
{
    std::u16string name;
    HRESULT hr = TakeName(pwcsName, name);
    if (FAILED(hr))
        return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
    std::lock_guard guard(m_file->mu);
    if (FAILED(hr = CanChange()))
        return hr;
    std::shared_ptr<Entry> e;
    if (FAILED(hr = FindElement(*m_work, name, e)))
        return hr;
    if (!e)
        return STG_E_FILENOTFOUND;
    m_work->Remove(e);
    Touch();
    return S_OK;
}

HRESULT CStorage::RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName)
{
    std::u16string oldName, newName;
    HRESULT hr = TakeName(pwcsOldName, oldName);
    if (FAILED(hr))
        return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
    if (FAILED(hr = TakeName(pwcsNewName, newName)))
        return hr;
    std::lock_guard guard(m_file->mu);
    if (FAILED(hr = CanChange()))
        return hr;
    std::shared_ptr<Entry> e, other;
    if (FAILED(hr = FindElement(*m_work, oldName, e)))
        return hr;
    if (!e)
        return STG_E_FILENOTFOUND;
    if (FAILED(hr = FindElement(*m_work, newName, other)))
        return hr;
    if (other && other != e)
        return STG_E_ACCESSDENIED;
    if (e->open)
        return STG_E_ACCESSDENIED;
    m_work->Rename(e, newName);
    Touch();
    return S_OK;
}

HRESULT CStorage::SetElementTimes(
    const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME* patime, const FILETIME* pmtime)
{
    std::u16string name;
    if (pwcsName) {
        const HRESULT hr = TakeName(pwcsName, name);
        if (FAILED(hr))
            return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
    }
    std::lock_guard guard(m_file->mu);
    HRESULT hr = CanChange();
    if (FAILED(hr))
        return hr;
    std::shared_ptr<Entry> e = m_work;
    if (pwcsName && FAILED(hr = FindElement(*m_work, name, e)))
        return hr;
    if (!e)
        return STG_E_FILENOTFOUND;
    if (pctime)
        e->ctime = *pctime;
    if (pmtime)
        e->mtime = *pmtime;
    m_file->dirty = true;
    MarkChanged(e == m_work ? nullptr : e.get());
    return S_OK;
}

HRESULT CStorage::SetClass(REFCLSID clsid)
{
    std::lock_guard guard(m_file->mu);
    const HRESULT hr = CanChange();
    if (FAILED(hr))
        return hr;
    m_work->clsid = clsid;
    m_file->dirty = true;
    MarkChanged();
    return S_OK;
}

HRESULT CStorage::SetStateBits(DWORD grfStateBits, DWORD grfMask)
{
    std::lock_guard guard(m_file->mu);
    const HRESULT hr = CanChange();
    if (FAILED(hr))
        return hr;
    m_work->stateBits = (m_work->stateBits & ~grfMask) | (grfStateBits & grfMask);
    m_file->dirty = true;
    MarkChanged();
    return S_OK;
}

HRESULT CStorage::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    if (!pstatstg)
        return STG_E_INVALIDPOINTER;
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    std::memset(pstatstg, 0, sizeof *pstatstg);
    if (!(grfStatFlag & STATFLAG_NONAME)) {
        pstatstg->pwcsName = TaskString(m_parent ? m_work->name : Utf16FromUtf8(m_file->path));
        if (!pstatstg->pwcsName)
            return STG_E_INSUFFICIENTMEMORY;
    }
    pstatstg->type = STGTY_STORAGE;
    pstatstg->mtime = m_work->mtime;
    pstatstg->ctime = m_work->ctime;
    pstatstg->grfMode = m_mode;
    pstatstg->clsid = m_work->clsid;
    pstatstg->grfStateBits = m_work->stateBits;
    return S_OK;
}

// --- Files ---------------------------------------------------------------------------------------

HRESULT CheckRootMode(DWORD mode)
{
    HRESULT hr = CheckMode(mode);
    if (FAILED(hr))
        return hr;
    if (mode & (STGM_CONVERT | STGM_PRIORITY | STGM_SIMPLE))
        return STG_E_INVALIDFLAG;
    // A direct-mode writer must be alone: nobody could make sense of its half-done changes.
    if (!(mode & STGM_TRANSACTED) && CanWrite(mode) && (mode & kShareMask) != STGM_SHARE_EXCLUSIVE)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

// Opens the file at path and takes this open's share locks on it. A commit elsewhere may
// rename a new version over the path between our open and our locks; then the locks sit on
// a version nobody will see again, so the open starts over on the new one.
HRESULT OpenShared(const std::string& path, int flags, DWORD mode, std::shared_ptr<FileImage>& out)
{
    for (int attempt = 0;; ++attempt) {
        auto image = std::make_shared<FileImage>();
        image->fd = os::Open(path.c_str(), flags);
        if (image->fd < 0)
            return FromErrno(errno);
        struct stat st {
        }, now {};
        if (os::Fstat(image->fd, &st) != 0)
            return STG_E_READFAULT;
        if (!S_ISREG(st.st_mode))
            return STG_E_ACCESSDENIED;
        const HRESULT hr = AcquireShare(image->fd, mode, path, false);
        if (FAILED(hr))
            return hr;
        if (os::Fstat(image->fd, &st) != 0) // a rollback may have changed the length
            return STG_E_READFAULT;
        const bool current = os::Stat(path.c_str(), &now) == 0 && now.st_ino == st.st_ino
            && now.st_dev == st.st_dev;
        if (current || attempt >= 10) {
            image->fileSize = static_cast<std::uint64_t>(st.st_size);
            out = std::move(image);
            return S_OK;
        }
    }
}

std::string MakeTempPath(int& fd)
{
    static std::atomic<unsigned> counter { 0 };
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(
            name, sizeof name, "/~stg%d_%u.tmp", static_cast<int>(getpid()), counter.fetch_add(1));
        std::string path = folder + name;
        fd = os::Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return path;
        if (errno != EEXIST)
            break;
    }
    fd = -1;
    return {};
}

} // namespace glimmora::stg

using namespace glimmora::stg;

HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD, IStorage** ppstgOpen)
{
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    HRESULT hr = CheckRootMode(grfMode);
    if (FAILED(hr))
        return hr;
    auto file = std::make_shared<FileCtx>();
    file->mode = grfMode & ~(STGM_CREATE | STGM_DELETEONRELEASE);
    int fd = -1;
    bool madeHere = false;
    if (!pwcsName) {
        file->path = MakeTempPath(fd);
        if (fd < 0)
            return STG_E_TOOMANYOPENFILES;
        madeHere = true;
    } else {
        std::u16string wide;
        for (const OLECHAR* p = pwcsName; *p; ++p)
            wide.push_back(*p);
        if (wide.empty())
            return STG_E_INVALIDNAME;
        file->path = Utf8FromUtf16(wide);
        fd = os::Open(file->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            madeHere = true;
        } else if (errno == EEXIST) {
            if (!(grfMode & STGM_CREATE))
                return STG_E_FILEALREADYEXISTS;
        } else {
            return errno == ENOENT ? STG_E_PATHNOTFOUND : FromErrno(errno);
        }
    }
    std::shared_ptr<FileImage> image;
    if (madeHere) {
        image = std::make_shared<FileImage>();
        image->fd = fd;
        hr = AcquireShare(fd, file->mode, file->path, true);
    } else {
        hr = OpenShared(file->path, O_RDWR | O_CLOEXEC, file->mode, image);
    }
    if (FAILED(hr)) {
        if (madeHere)
            os::Unlink(file->path.c_str());
        return hr;
    }
    file->image = image;
    file->deleteOnRelease = (grfMode & STGM_DELETEONRELEASE) != 0;
    auto root = std::make_shared<Entry>();
    root->type = STGTY_STORAGE;
    root->mtime = Now();
    hr = file->WriteVersion(*root);
    if (FAILED(hr)) {
        file->deleteOnRelease = false;
        if (madeHere)
            os::Unlink(file->path.c_str());
        return hr;
    }
    try {
        *ppstgOpen = new CStorage(file, std::move(root), file->mode);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

namespace {

HRESULT OpenFile(const OLECHAR* pwcsName, DWORD grfMode, bool onDemand, IStorage** ppstgOpen)
{
    HRESULT hr = S_OK;
    std::u16string wide;
    for (const OLECHAR* p = pwcsName; *p; ++p)
        wide.push_back(*p);
    auto file = std::make_shared<FileCtx>();
    file->path = Utf8FromUtf16(wide);
    file->mode = grfMode & ~STGM_DELETEONRELEASE;
    std::shared_ptr<FileImage> image;
    hr = OpenShared(
        file->path, (CanWrite(grfMode) ? O_RDWR : O_RDONLY) | O_CLOEXEC, file->mode, image);
    if (FAILED(hr))
        return hr;
    std::shared_ptr<Entry> root;
    if (onDemand) {
        hr = cfb::LoadOnDemand(image, root);
    } else if (CanWrite(grfMode)) {
        // Under the guard, so that no commit of another open adds sectors while the ones the
        // FAT does not describe are cut off; only when this open has the file alone.
        const bool guarded = TakeGuard(image->fd);
        hr = cfb::Load(image, root, guarded && Alone(image->fd));
        if (guarded)
            os::Flock(image->fd, LOCK_UN);
        // A write would go through what reading passes over: the file opens for reading only.
        if (SUCCEEDED(hr) && image->damage != 0)
            hr = STG_E_DOCFILECORRUPT;
    } else {
        hr = cfb::Load(image, root);
    }
    if (FAILED(hr))
        return hr;
    file->onDemand = onDemand;
    file->image = std::move(image);
    file->deleteOnRelease = (grfMode & STGM_DELETEONRELEASE) != 0;
    try {
        *ppstgOpen = new CStorage(file, std::move(root), file->mode);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

} // namespace

HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
    SNB snbExclude, DWORD, IStorage** ppstgOpen)
{
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!pwcsName)
        return STG_E_INVALIDNAME;
    if (pstgPriority || snbExclude)
        return STG_E_INVALIDFUNCTION;
    HRESULT hr = CheckRootMode(grfMode);
    if (FAILED(hr))
        return hr;
    if (grfMode & STGM_CREATE)
        return STG_E_INVALIDFLAG;
    return OpenFile(pwcsName, grfMode, false, ppstgOpen);
}

HRESULT StgOpenStorageOnDemand(const OLECHAR* pwcsName, DWORD grfMode, IStorage** ppstgOpen)
{
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!pwcsName)
        return STG_E_INVALIDNAME;
    HRESULT hr = CheckRootMode(grfMode);
    if (FAILED(hr))
        return hr;
    // Reading only: what a commit trusts was never checked.
    if ((grfMode & STGM_CREATE) || (grfMode & STGM_DELETEONRELEASE) || CanWrite(grfMode))
        return STG_E_INVALIDFLAG;
    return OpenFile(pwcsName, grfMode, true, ppstgOpen);
}

HRESULT StgOpenStorageOnMemory(const BYTE* data, size_t size, IStorage** ppstgOpen)
{
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!data && size)
        return STG_E_INVALIDPOINTER;
    // The reader works on files: the bytes become an anonymous one, in memory, that lives
    // while the storage (which opens it again by its name) holds it.
    const int fd = memfd_create("compound-file", MFD_CLOEXEC);
    if (fd < 0)
        return FromErrno(errno);
    HRESULT hr = STG_E_MEDIUMFULL;
    if (os::WriteAll(fd, data, size) == ssize_t(size)) {
        const std::u16string name = Utf16FromUtf8("/proc/self/fd/" + std::to_string(fd));
        hr = OpenFile(reinterpret_cast<const OLECHAR*>(name.c_str()),
            STGM_READ | STGM_SHARE_EXCLUSIVE, true, ppstgOpen);
    }
    os::Close(fd);
    return hr;
}

HRESULT StgGetDamage(IStorage* pstg, DWORD* pdwDamage)
{
    if (!pdwDamage)
        return STG_E_INVALIDPOINTER;
    *pdwDamage = 0;
    auto* storage = dynamic_cast<CStorage*>(pstg);
    if (!storage)
        return STG_E_INVALIDPARAMETER;
    const std::shared_ptr<FileCtx>& file = storage->File();
    std::lock_guard guard(file->mu);
    const std::uint32_t damage = file->image ? file->image->damage : 0;
    if (damage & cfb::kDamageChainRunsOn)
        *pdwDamage |= STGDAMAGE_CHAIN;
    if (damage & cfb::kDamageDuplicateName)
        *pdwDamage |= STGDAMAGE_DUPLICATENAME;
    return S_OK;
}

HRESULT StgIsStorageFile(const OLECHAR* pwcsName)
{
    if (!pwcsName)
        return STG_E_INVALIDNAME;
    std::u16string wide;
    for (const OLECHAR* p = pwcsName; *p; ++p)
        wide.push_back(*p);
    const std::string path = Utf8FromUtf16(wide);
    const int fd = os::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FromErrno(errno);
    BYTE head[8] = {};
    const ssize_t got = os::PReadAll(fd, head, sizeof head, 0);
    os::Close(fd);
    static const BYTE kSignature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    if (got < 0)
        return STG_E_READFAULT;
    return got == 8 && std::memcmp(head, kSignature, 8) == 0 ? S_OK : S_FALSE;
}
