// album/album_storage_repair.cpp
//
// CAlbumStorage::Repair: a damaged album (see AlbumDamage) written anew. The damaged file is
// read as it opened for reading (each stream as far as its size says, the first of two
// elements of one name), copied into a new file beside it, and the copy's item list, its
// counter and its records are made to hold together: what the list names without a record,
// or under an id no counter could have handed out, is left out, and so are records under such
// ids, and records the list lost are listed again. The copy replaces the album only once it is
// whole and committed (renamed over it), so a failure at any step leaves the damaged album as it
// was.
#include "album/album_storage.h"

#include "album/internal/archive_helpers.h"
#include "core/compound_file.h"
#include "core/file_functions.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <vector>

using namespace album_archive;

namespace {

BOOL WriteIdList(IStorage* root, LPCTSTR name, CDWordArray& ids)
{
    auto stream = ComPtr<IStream>::Adopt(CreateStorageStreamEx(root, name, 0));
    if (!stream)
        return FALSE;
    return RunArchive(stream.Get(), CArchive::store, [&](CArchive& ar) {
        ar << kRecordVersion;
        ids.Serialize(ar);
    });
}

} // namespace

BOOL CAlbumStorage::Repair(DWORD* kept, DWORD* lost)
{
    if (kept)
        *kept = 0;
    if (lost)
        *lost = 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_album || !m_damage || m_readOnly || !m_pRead)
        return FALSE;
    const CString file = m_workingPath;
    static std::atomic<unsigned> s_counter { 0 };
    CString temporary;
    temporary.Format(
        "%s.%ld-%u.repair", LPCTSTR(file), static_cast<long>(GetCurrentProcessId()), ++s_counter);

    CDWordArray listed;
    LoadItemIds(listed);
    const DWORD counter = ReadItemCounter(m_pRead.Get());
    auto target = ComPtr<IStorage>::Adopt(CreateStorageFileEx(temporary, STG_MODE_EXCLUSIVE));
    BOOL ok = target && SUCCEEDED(m_pRead->CopyTo(0, nullptr, nullptr, target.Get()));

    // Records under ids that cannot be trusted go: a later list could name them again.
    DWORD highest = counter <= kMaxItemId ? counter : 0;
    std::set<DWORD> records;
    if (ok) {
        std::vector<CString> untrusted;
        ElementEnum e;
        if (BeginEnumElements(target.Get(), &e)) {
            while (NextStorageElement(&e)) {
                DWORD id = 0;
                if (!e.isStream || !ElementNameToId(e.name, &id) || ElementNameFromId(id) != e.name)
                    continue;
                if (id == 0 || id > kMaxItemId)
                    untrusted.push_back(e.name);
                else
                    records.insert(id);
            }
            EndEnumElements(&e);
        }
        for (const CString& name : untrusted)
            DeleteStorageElement(target.Get(), name);
        if (!records.empty())
            highest = std::max(highest, *records.rbegin());
    }

    // The list: each id once, where a record of it was kept, in the list's order; then the
    // records the list does not name (a damaged list lost them), by id. An id the counter
    // handed out whose record is gone is a record lost; ids it never handed out (a list's
    // bytes written over: past HighestIdHandedOut) are dropped without counting, as are the
    // places that held no item.
    CDWordArray ids;
    DWORD missing = 0;
    if (ok) {
        const DWORD handedOut = HighestIdHandedOut(counter, listed.GetSize());
        std::set<DWORD> listedOnce;
        for (INT_PTR i = 0; i < listed.GetSize(); ++i) {
            const DWORD id = listed[i];
            if (id == 0 || !listedOnce.insert(id).second)
                continue;
            if (records.count(id) != 0)
                ids.Add(id);
            else if (id <= handedOut)
                ++missing;
        }
        for (DWORD id : records)
            if (listedOnce.count(id) == 0)
                ids.Add(id);
        ok = WriteIdList(target.Get(), "Dir", ids) && WriteIdList(target.Get(), "DirSave", ids)
            && SetItemCounter(target.Get(), highest) && SUCCEEDED(target->Commit(STGC_DEFAULT));
    }
    target.Reset();
    if (!ok) {
        glimmora::os::Unlink(temporary);
        return FALSE;
    }
    // The damaged file closes before the copy is renamed over it; the album opens again.
    Close();
    if (!ReplaceFile(file, temporary, nullptr, 0, nullptr, nullptr)) {
        glimmora::os::Unlink(temporary);
        Reopen();
        return FALSE;
    }
    if (kept)
        *kept = static_cast<DWORD>(ids.GetSize());
    if (lost)
        *lost = missing;
    return Reopen();
}
