// storage/db_table.cpp
//
// Cursors and connections. A cursor walks a list of record ids: moves open records and skip
// those that cannot be opened (a record changed and not yet saved is not opened again: the
// cursor goes back to its pending object); changes made through SetValue reach the file at
// Update;
// Delete only takes an id out of the cursor. A cursor without ids answers every move with
// status 2 and never has a current record.
#include "storage/internal/db_table.h"

#include "storage/internal/file_factory.h"

#include "platform/win32/kernel/kernel.h"

#include <string>

// --- CDbTable
// ---------------------------------------------------------------------------------------

CDbTable::CDbTable(CTableStorage* table)
    : m_table(table)
    , m_registry(table->Directory().Registry())
{
}

// Changes and deletions not yet passed to Update are dropped with the cursor. The record
// references go inside the lock's scope, while m_registry still exists.
CDbTable::~CDbTable()
{
    {
        auto lock = m_registry->Lock();
        m_current.Reset();
        m_changed.clear();
    }
}

ComPtr<CDbRecord> CDbTable::TryOpen(size_t index)
{
    // A record with changes not yet saved is kept as it is: a fresh copy from the file would
    // take further changes that Update never saves (it saves the pending object), and would
    // read back values older than the ones the caller set.
    auto pending = m_changed.find(m_ids[index]);
    if (pending != m_changed.end())
        return pending->second;
    ComPtr<CDbRecord> record;
    // The guard's result is dropped on purpose: a record that fails to open leaves the pointer
    // null, and the moves take null as "skip this id".
    StgGuard([&] {
        record = m_table->OpenRecordImpl(m_ids[index]);
        return S_OK;
    });
    return record;
}

// Tries the ids from the end backwards and stops at the first record that opens. If none does, or
// there are no ids, the record held before comes back and m_place stays as it was. The unsigned
// countdown is safe at zero: with three ids it visits 2, 1, 0.
DWORD CDbTable::MoveLastImpl()
{
    ComPtr<CDbRecord> before = m_current;
    m_current.Reset();
    for (size_t i = m_ids.size(); i-- > 0;) {
        if (ComPtr<CDbRecord> record = TryOpen(i)) {
            m_current = std::move(record);
            m_place = static_cast<long long>(i);
            return KDSTG_STATUS_OK;
        }
    }
    m_current = std::move(before);
    return KDSTG_STATUS_END;
}

DWORD CDbTable::MoveNextImpl(DWORD count, DWORD* moved)
{
    if (m_ids.empty()) {
        m_current.Reset();
        if (moved)
            *moved = 0;
        return KDSTG_STATUS_END;
    }
    const long long last = static_cast<long long>(m_ids.size()) - 1;
    // The distance reported in moved is counted in places from here, so ids skipped because they
    // do not open count too. From the start, before is -1: a move of 3 goes to place 0, then 2,
    // and reports 3.
    const long long before = m_place;
    ComPtr<CDbRecord> noted = m_current;
    DWORD status = KDSTG_STATUS_OK;
    if (m_place < 0) {
        m_place = 0;
    } else if (m_place >= last) {
        // Already on the last id: the cursor stays put and its current record remains readable.
        if (moved)
            *moved = 0;
        return KDSTG_STATUS_END;
    } else {
        ++m_place;
    }
    if (count > 1) {
        m_place += count - 1;
        // A jump past the end lands on the last record that opens and still reports OK. With five
        // ids, from place 1 and count 10, m_place becomes 2, then 11; the last place is 4, so
        // moved is 3.
        if (m_place > last) {
            status = MoveLastImpl();
            if (moved)
                *moved = static_cast<DWORD>(m_place - before);
            return status;
        }
    }
    m_current.Reset();
    for (long long i = m_place; i <= last; ++i) {
        if (ComPtr<CDbRecord> record = TryOpen(static_cast<size_t>(i))) {
            m_current = std::move(record);
            m_place = i;
            break;
        }
    }
    // Nothing from the target to the end opened, so the search turns round and takes the nearest
    // earlier record that does.
    if (!m_current)
        status = MoveLastImpl();
    // m_current was emptied before the search, so MoveLastImpl had nothing to restore; the record
    // noted on entry is put back here instead.
    if (status != KDSTG_STATUS_OK && !m_current)
        m_current = std::move(noted);
    if (moved)
        *moved = static_cast<DWORD>(m_place - before);
    return status;
}

// The caller must pass an index inside m_ids, which also means m_ids is not empty.
void CDbTable::MoveFirstFrom(size_t from)
{
    // Opens the record at from, else the nearest earlier one that opens, else the first
    // that opens after it.
    m_current.Reset();
    for (size_t i = from + 1; i-- > 0;) {
        if (ComPtr<CDbRecord> record = TryOpen(i)) {
            m_current = std::move(record);
            m_place = static_cast<long long>(i);
            return;
        }
    }
    m_place = -1;
    MoveNextImpl(1, nullptr);
}

// This is one step forward from m_place, which is not reset. It reaches the first record on a
// cursor that has not moved yet, so the loader adds its ids first and calls this afterwards.
void CDbTable::RewindImpl()
{
    if (!m_ids.empty())
        MoveNextImpl(1, nullptr);
}

STDMETHODIMP CDbTable::MoveNext(DWORD* status, DWORD count, DWORD* moved)
{
    return RunLocked(m_registry, nullptr, [&] {
        // A count of 0 moves one step. Reaching the end is told through status, while the call
        // itself still returns S_OK.
        const DWORD s = MoveNextImpl(count == 0 ? 1 : count, moved);
        if (status)
            *status = s;
        return S_OK;
    });
}

STDMETHODIMP CDbTable::MovePrevious(DWORD* atStart, DWORD count, DWORD* moved)
{
    return RunLocked(m_registry, nullptr, [&] {
        if (moved)
            *moved = 0;
        // On the first place, or before it, nothing moves and the current record is kept. A move
        // that arrives at place 0 reports atStart as 0; the next call reports 1.
        if (m_place <= 0) {
            if (atStart)
                *atStart = 1;
            return S_OK;
        }
        if (atStart)
            *atStart = 0;
        const long long before = m_place;
        const long long step = count == 0 ? 1 : count;
        // Steps beyond the start are cut to place 0: from place 2, a count of 5 targets 0. From
        // place 5, a count of 2 targets 3 and moved is -2, or 0xFFFFFFFE; if record 3 does not
        // open, the search goes on to 2 and moved is -3.
        const long long target = m_place > step ? m_place - step : 0;
        MoveFirstFrom(static_cast<size_t>(target));
        if (moved)
            *moved = static_cast<DWORD>(m_place - before); // negative, as a u32
        return S_OK;
    });
}

// The search is linear because AddRecordId keeps ids in the order given, sorted or not; the first
// match wins. An unknown id leaves the cursor as it was and gives NOTFOUND in status with S_OK.
STDMETHODIMP CDbTable::Seek(ULONGLONG id, DWORD* status)
{
    return RunLocked(m_registry, nullptr, [&] {
        for (size_t i = 0; i < m_ids.size(); ++i) {
            if (m_ids[i] != id)
                continue;
            if (ComPtr<CDbRecord> record = TryOpen(i))
                m_current = std::move(record);
            if (status)
                *status = KDSTG_STATUS_OK;
            return S_OK;
        }
        if (status)
            *status = KDSTG_STATUS_NOTFOUND;
        return S_OK;
    });
}

// Counts ids, including those whose records would not open. Delete lowers the count at once,
// before Update.
STDMETHODIMP CDbTable::GetRecordCount(DWORD* count)
{
    if (!count)
        return E_POINTER;
    auto lock = m_registry->Lock();
    *count = static_cast<DWORD>(m_ids.size());
    return S_OK;
}

// A cursor that has not moved yet reports 0, the same as one on the first record.
STDMETHODIMP CDbTable::GetPosition(DWORD* index)
{
    if (!index)
        return E_POINTER;
    auto lock = m_registry->Lock();
    *index = m_place < 0 ? 0 : static_cast<DWORD>(m_place);
    return S_OK;
}

STDMETHODIMP CDbTable::MoveFirst(DWORD* status)
{
    return RunLocked(m_registry, nullptr, [&] {
        // With the place at -1, MoveNextImpl starts its search at index 0.
        m_place = -1;
        const DWORD s = MoveNextImpl(1, nullptr);
        if (status)
            *status = s;
        return S_OK;
    });
}

STDMETHODIMP CDbTable::MoveLast(DWORD* status)
{
    return RunLocked(m_registry, nullptr, [&] {
        const DWORD s = MoveLastImpl();
        if (status)
            *status = s;
        return S_OK;
    });
}

STDMETHODIMP CDbTable::GetFieldInfo(const char*, FieldDefinition*)
{
    auto lock = m_registry->Lock();
    return m_current ? E_INVALIDARG : E_FAIL;
}

STDMETHODIMP CDbTable::GetValue(const char* field, TypedValue* out)
{
    auto lock = m_registry->Lock();
    if (!m_current)
        return E_FAIL;
    return m_current->GetValue(field, out);
}

// The value goes into the record object, and m_changed holds a reference so that the object
// outlives moves to other records. A failed set adds no entry.
STDMETHODIMP CDbTable::SetValue(const char* field, const TypedValue* in)
{
    auto lock = m_registry->Lock();
    if (!m_current)
        return E_FAIL;
    const HRESULT hr = m_current->SetValue(field, in);
    if (SUCCEEDED(hr)) {
        // A second change to the same record finds its id already in the map, and emplace leaves
        // that entry alone.
        [[maybe_unused]] const auto it = m_changed.emplace(m_current->Id(), m_current).first;
        // One object per changed record: the moves hand out the pending one.
        GLIMMORA_ASSERT(it->second.Get() == m_current.Get());
    }
    return hr;
}

// Saves run in ascending id order and stop at the first failure, whose result is returned. With 3,
// 5 and 8 changed and 5 failing, 3 is done while 5 and 8 stay pending for another Update. The
// queued deletions follow the saves, also after a failed one, so a record both changed and deleted
// is saved first.
STDMETHODIMP CDbTable::Update()
{
    return RunLocked(m_registry, nullptr, [&] {
        HRESULT hr = S_OK;
        for (auto it = m_changed.begin(); it != m_changed.end();) {
            hr = it->second->SaveImpl();
            if (FAILED(hr))
                break;
            it = m_changed.erase(it);
        }
        for (ULONGLONG id : m_deleted)
            m_table->DeleteRecord(id);
        m_deleted.clear();
        return hr;
    });
}

// The clone shares the table and copies the ids, but not the place, pending changes or queued
// deletions. It starts on the first record that opens.
STDMETHODIMP CDbTable::Clone(IDbTable** out)
{
    if (!out)
        return E_POINTER;
    return RunLocked(m_registry, nullptr, [&] {
        auto clone = ComPtr<CDbTable>::Adopt(new CDbTable(m_table.Get()));
        clone->m_ids = m_ids;
        clone->RewindImpl();
        *out = static_cast<IDbTable*>(clone.Detach());
        return S_OK;
    });
}

// Works on the id at m_place and queues it for Update, which passes it to the table. The next id
// slides into the same place: deleting 20 from 10, 20, 30 at place 1 leaves the cursor on 30.
// After deleting the last id, the place steps back by one.
STDMETHODIMP CDbTable::Delete()
{
    return RunLocked(m_registry, nullptr, [&] {
        if (m_place < 0 || m_ids.empty())
            return E_FAIL;
        m_current.Reset();
        m_deleted.push_back(m_ids[static_cast<size_t>(m_place)]);
        m_ids.erase(m_ids.begin() + m_place);
        // E_FAIL here tells that the cursor has become empty; the id is already queued for Update.
        if (m_ids.empty()) {
            m_place = -1;
            return E_FAIL;
        }
        const long long last = static_cast<long long>(m_ids.size()) - 1;
        if (m_place > last)
            m_place = last;
        MoveFirstFrom(static_cast<size_t>(m_place));
        return S_OK;
    });
}

// Appends without looking for duplicates and does not move the cursor.
STDMETHODIMP CDbTable::AddRecordId(ULONGLONG id)
{
    auto lock = m_registry->Lock();
    AddRecordIdImpl(id);
    return S_OK;
}

STDMETHODIMP CDbTable::Rewind()
{
    return RunLocked(m_registry, nullptr, [&] {
        RewindImpl();
        return S_OK;
    });
}

// --- CDbConnection
// ---------------------------------------------------------------------------------

STDMETHODIMP CDbConnection::Open(
    const char* path, const char* innerPath, DWORD access, DWORD baseOffset, DWORD* detail)
{
    return StgGuard(detail, [&] {
        // The factory must be owned by a shared_ptr, since its Open calls shared_from_this to give
        // the registry a share in it. That share keeps it alive after this local pointer is gone.
        auto factory = std::make_shared<CStgFileFactory>();
        ComPtr<IStgElement> current;
        HRESULT hr = factory->Open(path, access, baseOffset, current.GetAddressOf(), detail);
        if (FAILED(hr))
            return hr;
        // A null or empty inner path selects the root storage. For "a\b" the loop opens "a" in the
        // root, then "b" in "a". Empty parts are looked up like other names, so a trailing
        // backslash asks for a storage with an empty name.
        if (innerPath && *innerPath) {
            const std::string inner(innerPath);
            size_t start = 0;
            for (;;) {
                const size_t end = inner.find('\\', start);
                const std::string part = inner.substr(
                    start, end == std::string::npos ? std::string::npos : end - start);
                ComPtr<IStgElement> child;
                hr = current->OpenStorage(part.c_str(), child.GetAddressOf());
                if (FAILED(hr))
                    return hr;
                if (!child)
                    return E_FAIL; // no storage of that name: the walk ends here
                current = std::move(child);
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
        // Set once the whole walk has succeeded, so a failed Open leaves the connection on the
        // storage it had before.
        m_element = std::move(current);
        return S_OK;
    });
}

// Accepts the value and ignores it.
STDMETHODIMP CDbConnection::SetOption(DWORD)
{
    return S_OK;
}

// Tables are looked up in the storage that Open reached; before a successful Open this fails, as
// does CreateTable.
STDMETHODIMP CDbConnection::OpenTable(const char* name, IDbTableSource** out)
{
    if (!m_element)
        return E_FAIL;
    return m_element->OpenTable(name, out);
}

STDMETHODIMP CDbConnection::CreateTable(const char* name, DWORD buckets,
    const FieldDefinition* fields, IDbTableSource** out, ULONGLONG* id, DWORD* detail)
{
    if (!m_element)
        return E_FAIL;
    return m_element->CreateTable(name, buckets, fields, out, id, detail);
}
