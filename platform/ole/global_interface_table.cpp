// platform/ole/global_interface_table.cpp
//
// The global interface table: a locked map from cookie to a held interface.
#include "platform/ole/global_interface_table.h"

#include "platform/ole/ref_counted.h"

#include <map>
#include <mutex>

// Keeps COM references alive under numeric cookies so that other threads can pick them up.
// Registering queries the object and stores the resulting reference, getting queries that stored
// pointer again for the caller, and revoking removes the entry and drops the reference. One mutex
// guards the map and the cookie counter, and the destructor releases whatever was not revoked.
const IID IID_IGlobalInterfaceTable
    = { 0x00000146, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

namespace {

class CGlobalInterfaceTable final
    : public CRefCounted<Implements<IGlobalInterfaceTable, IID_IGlobalInterfaceTable>> {
public:
    ~CGlobalInterfaceTable() override
    {
        for (auto& [cookie, entry] : m_entries)
            entry.unknown->Release();
    }

    STDMETHODIMP RegisterInterfaceInGlobal(IUnknown* unknown, REFIID riid, DWORD* cookie) override
    {
        if (!unknown || !cookie)
            return E_INVALIDARG;
        IUnknown* held = nullptr;
        // The reference QueryInterface returns becomes the table's own, so no AddRef follows. A
        // refused riid returns before a cookie is spent.
        const HRESULT hr = unknown->QueryInterface(riid, reinterpret_cast<void**>(&held));
        if (FAILED(hr))
            return hr;
        std::lock_guard lock(m_lock);
        *cookie = ++m_next;
        m_entries[*cookie] = { held };
        return S_OK;
    }

    STDMETHODIMP RevokeInterfaceFromGlobal(DWORD cookie) override
    {
        IUnknown* held = nullptr;
        {
            std::lock_guard lock(m_lock);
            auto it = m_entries.find(cookie);
            if (it == m_entries.end())
                return E_INVALIDARG;
            held = it->second.unknown;
            m_entries.erase(it);
        }
        // Released after the lock is dropped, because a last release may run code that calls back
        // into this table, and one thread cannot lock a std::mutex twice.
        held->Release();
        return S_OK;
    }

    STDMETHODIMP GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Held through QueryInterface so that a concurrent revoke cannot drop the table's
        // reference before the caller has its own.
        std::lock_guard lock(m_lock);
        auto it = m_entries.find(cookie);
        if (it == m_entries.end())
            return E_INVALIDARG;
        return it->second.unknown->QueryInterface(riid, object);
    }

private:
    struct Entry {
        IUnknown* unknown;
    };
    std::mutex m_lock;
    std::map<DWORD, Entry> m_entries;
    DWORD m_next = 0;
};

} // namespace

HRESULT CreateGlobalInterfaceTable(IGlobalInterfaceTable** table)
{
    if (!table)
        return E_POINTER;
    *table = new CGlobalInterfaceTable;
    return S_OK;
}
