// storage/db_table.cpp
//
// Cursors and connections. A cursor walks a list of record ids: moves open records and skip
// those that cannot be opened; changes made through SetValue reach the file at Update;
// Delete only takes an id out of the cursor. A cursor without ids answers every move with
// status 2 and never has a current record.
#include "storage/internal/db_table.h"

#include "storage/internal/file_factory.h"

#include <string>

// --- CDbTable
// ---------------------------------------------------------------------------------------

CDbTable::CDbTable(CTableStorage* table)
    : m_table(table)
    , m_registry(table->Directory().Registry())
{
    static_cast<IDbTableSource*>(m_table)->AddRef();
}

CDbTable::~CDbTable()
{
    {
        auto lock = m_registry->Lock();
        m_current.Reset();
        m_changed.clear();
    }
    static_cast<IDbTableSource*>(m_table)->Release();
}

STDMETHODIMP CDbTable::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown)
        *ppv = static_cast<IDbTable*>(this);
    else if (riid == IID_IDbTableLoader)
        *ppv = static_cast<IDbTableLoader*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

StgPtr<CDbRecord> CDbTable::TryOpen(size_t index)
{
    StgPtr<CDbRecord> record;
    StgGuard([&] {
        record = m_table->OpenRecordImpl(m_ids[index]);
        return S_OK;
    });
    return record;
}

DWORD CDbTable::MoveLastImpl()
{
    StgPtr<CDbRecord> before = m_current;
    m_current.Reset();
    for (size_t i = m_ids.size(); i-- > 0;) {
        if (StgPtr<CDbRecord> record = TryOpen(i)) {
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
    const long long before = m_place;
    StgPtr<CDbRecord> noted = m_current;
    DWORD status = KDSTG_STATUS_OK;
    if (m_place < 0) {
        m_place = 0;
    } else if (m_place >= last) {
        if (moved)
            *moved = 0;
        return KDSTG_STATUS_END;
    } else {
        ++m_place;
    }
    if (count > 1) {
        m_place += count - 1;
        if (m_place > last) {
            status = MoveLastImpl();
            if (moved)
                *moved = static_cast<DWORD>(m_place - before);
            return status;
        }
    }
    m_current.Reset();
    for (long long i = m_place; i <= last; ++i) {
        if (StgPtr<CDbRecord> record = TryOpen(static_cast<size_t>(i))) {
            m_current = std::move(record);
            m_place = i;
            break;
        }
    }
    if (!m_current)
        status = MoveLastImpl();
    if (status != KDSTG_STATUS_OK && !m_current)
        m_current = std::move(noted);
    if (moved)
        *moved = static_cast<DWORD>(m_place - before);
    return status;
}

void CDbTable::MoveFirstFrom(size_t from)
{
    // Opens the record at from, else the nearest earlier one that opens, else the first
    // that opens after it.
    m_current.Reset();
    for (size_t i = from + 1; i-- > 0;) {
        if (StgPtr<CDbRecord> record = TryOpen(i)) {
            m_current = std::move(record);
            m_place = static_cast<long long>(i);
            return;
        }
    }
    m_place = -1;
    MoveNextImpl(1, nullptr);
}

void CDbTable::RewindImpl()
{
    if (!m_ids.empty())
        MoveNextImpl(1, nullptr);
}

STDMETHODIMP CDbTable::MoveNext(DWORD* status, DWORD count, DWORD* moved)
{
    return RunLocked(m_registry, nullptr, [&] {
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
        if (m_place <= 0) {
            if (atStart)
                *atStart = 1;
            return S_OK;
        }
        if (atStart)
            *atStart = 0;
        const long long before = m_place;
        const long long step = count == 0 ? 1 : count;
        const long long target = m_place > step ? m_place - step : 0;
        MoveFirstFrom(static_cast<size_t>(target));
        if (moved)
            *moved = static_cast<DWORD>(m_place - before); // negative, as a u32
        return S_OK;
    });
}

STDMETHODIMP CDbTable::Seek(ULONGLONG id, DWORD* status)
{
    return RunLocked(m_registry, nullptr, [&] {
        for (size_t i = 0; i < m_ids.size(); ++i) {
            if (m_ids[i] != id)
                continue;
            if (StgPtr<CDbRecord> record = TryOpen(i))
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

STDMETHODIMP CDbTable::GetRecordCount(DWORD* count)
{
    if (!count)
        return E_POINTER;
    auto lock = m_registry->Lock();
    *count = static_cast<DWORD>(m_ids.size());
    return S_OK;
}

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

STDMETHODIMP CDbTable::SetValue(const char* field, const TypedValue* in)
{
    auto lock = m_registry->Lock();
    if (!m_current)
        return E_FAIL;
    const HRESULT hr = m_current->SetValue(field, in);
    if (SUCCEEDED(hr))
        m_changed.emplace(m_current->Id(), m_current);
    return hr;
}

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

STDMETHODIMP CDbTable::Clone(IDbTable** out)
{
    if (!out)
        return E_POINTER;
    return RunLocked(m_registry, nullptr, [&] {
        StgPtr<CDbTable> clone(new CDbTable(m_table));
        clone->m_ids = m_ids;
        clone->RewindImpl();
        *out = static_cast<IDbTable*>(clone.Detach());
        return S_OK;
    });
}

STDMETHODIMP CDbTable::Delete()
{
    return RunLocked(m_registry, nullptr, [&] {
        if (m_place < 0 || m_ids.empty())
            return E_FAIL;
        m_current.Reset();
        m_deleted.push_back(m_ids[static_cast<size_t>(m_place)]);
        m_ids.erase(m_ids.begin() + m_place);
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

STDMETHODIMP CDbConnection::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown)
        *ppv = static_cast<IDbConnectionInit*>(this);
    else if (riid == IID_IDbConnection)
        *ppv = static_cast<IDbConnection*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP CDbConnection::Open(
    const char* path, const char* innerPath, DWORD access, DWORD baseOffset, DWORD* detail)
{
    return StgGuard(detail, [&] {
        auto factory = std::make_shared<CStgFileFactory>();
        IStgElement* root = nullptr;
        HRESULT hr = factory->Open(path, access, baseOffset, &root, detail);
        if (FAILED(hr))
            return hr;
        StgPtr<IStgElement> current(root);
        if (innerPath && *innerPath) {
            const std::string inner(innerPath);
            size_t start = 0;
            for (;;) {
                const size_t end = inner.find('\\', start);
                const std::string part = inner.substr(
                    start, end == std::string::npos ? std::string::npos : end - start);
                IStgElement* child = nullptr;
                hr = current->OpenStorage(part.c_str(), &child);
                if (FAILED(hr))
                    return hr;
                if (!child)
                    return E_FAIL; // no storage of that name: the walk ends here
                current = StgPtr<IStgElement>(child);
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
        m_element = std::move(current);
        return S_OK;
    });
}

STDMETHODIMP CDbConnection::SetOption(DWORD)
{
    return S_OK;
}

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
