// batch/param_bag.cpp
//
// The run's named values: a map of typed cells with an interlocked reference count.
#include "batch/param_bag.h"

#include <cstring>
#include <new>

// Keeps each value as a typed cell in a map keyed by string. The Put methods build a fresh cell
// and move it over whatever the key held, so a key has one kind at a time. The typed readers go
// through Find, which tells a missing key from one that holds another kind.
CParamBag* CParamBag::Create()
{
    return new (std::nothrow) CParamBag();
}

CParamBag* CParamBag::Clone() const
{
    // Assigning the map duplicates the strings, but a pointer cell is copied as a bare address, so
    // both bags then refer to the same object.
    CParamBag* copy = Create();
    if (copy)
        copy->m_cells = m_cells;
    return copy;
}

HRESULT CParamBag::QueryInterface(const GUID&, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

HRESULT CParamBag::PutDword(LPCSTR key, DWORD value)
{
    if (!key)
        return E_INVALIDARG;
    Cell cell;
    cell.value = value;
    m_cells[key] = std::move(cell);
    return S_OK;
}

// The key must not be null, because the lookup builds a std::string from it; the callers test it
// first.
const CParamBag::Cell* CParamBag::Find(LPCSTR key, int type, HRESULT* status) const
{
    auto it = m_cells.find(key);
    if (it == m_cells.end()) {
        *status = S_FALSE;
        return nullptr;
    }
    if (it->second.type != type) {
        *status = E_FAIL;
        return nullptr;
    }
    *status = S_OK;
    return &it->second;
}

HRESULT CParamBag::GetDword(LPCSTR key, DWORD* value) const
{
    if (!key || !value)
        return E_INVALIDARG;
    HRESULT status = S_OK;
    if (const Cell* cell = Find(key, 0, &status))
        *value = cell->value;
    return status;
}

HRESULT CParamBag::PutString(LPCSTR key, LPCSTR text)
{
    if (!key)
        return E_INVALIDARG;
    if (!text)
        return S_OK;
    Cell cell;
    cell.type = 1;
    cell.text = text;
    m_cells[key] = std::move(cell);
    return S_OK;
}

HRESULT CParamBag::GetString(LPCSTR key, char** text) const
{
    if (!key || !text)
        return E_INVALIDARG;
    HRESULT status = S_OK;
    const Cell* cell = Find(key, 1, &status);
    if (!cell)
        return status;
    char* copy = new (std::nothrow) char[cell->text.size() + 1];
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, cell->text.c_str(), cell->text.size() + 1);
    *text = copy;
    return S_OK;
}

HRESULT CParamBag::Remove(LPCSTR key)
{
    if (key)
        m_cells.erase(key);
    return S_OK;
}

HRESULT CParamBag::GetString(LPCSTR key, CString& text) const
{
    if (!key)
        return E_INVALIDARG;
    HRESULT status = S_OK;
    if (const Cell* cell = Find(key, 1, &status))
        text = cell->text.c_str();
    return status;
}

DWORD CParamBag::GetDwordOr(LPCSTR key, DWORD fallback) const
{
    // GetDword writes only on success, so a missing key, a cell of another kind and a null key all
    // give the fallback.
    DWORD value = fallback;
    GetDword(key, &value);
    return value;
}

BOOL CParamBag::HasKey(LPCSTR key) const
{
    return key && m_cells.count(key) != 0;
}

HRESULT CParamBag::PutPointer(LPCSTR key, void* pointer)
{
    if (!key)
        return E_INVALIDARG;
    Cell cell;
    cell.type = 2;
    // Only the address is stored: the bag neither takes a reference nor frees the object, which
    // must outlive its use through the bag.
    cell.pointer = pointer;
    m_cells[key] = std::move(cell);
    return S_OK;
}

void* CParamBag::GetPointer(LPCSTR key) const
{
    HRESULT status = S_OK;
    const Cell* cell = key ? Find(key, 2, &status) : nullptr;
    return cell ? cell->pointer : nullptr;
}
