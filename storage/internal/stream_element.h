// storage/internal/stream_element.h
//
// Stream elements (kind 2): a header chain {u32 L, L name bytes, u64 data page} and a data
// chain. A writable open of a stream that has data writes a new chain; Commit switches the
// header to it and frees the old one, so a stream is always either its old or its new
// content. A stream never opened has data page 0 until its first chain is committed.
#pragma once

#include "storage/internal/paged_file.h"

#include <string>

class CTransactedElement final : public IStgStream, public ITransactedElement {
    KDSTG_REFCOUNTED
public:
    // A new stream over a fresh header chain (written here) or an existing one (read here).
    static StgPtr<CTransactedElement> CreateNew(
        RegistryPtr registry, StgPtr<CPagedFile> header, ULONGLONG id, const std::string& name);
    static StgPtr<CTransactedElement> OpenExisting(
        RegistryPtr registry, StgPtr<CPagedFile> header, ULONGLONG id);

    const std::string& Name() const { return m_name; }
    ULONGLONG DataPage() const { return m_dataPage; }
    ULONGLONG PendingPage() const { return m_pendingPage; }
    void DestroyDataImpl();
    void DetachImpl();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    // IStgStream
    STDMETHODIMP OpenStream(IPageStream** out, DWORD readOnly) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP GetName(char** name) override;
    // ITransactedElement
    STDMETHODIMP DestroyData() override;
    STDMETHODIMP Detach() override;

private:
    CTransactedElement(RegistryPtr registry, StgPtr<CPagedFile> header, ULONGLONG id);
    ~CTransactedElement() = default;
    void RecordDataPage(ULONGLONG page); // into the header, at 4 + L

    RegistryPtr m_registry;
    StgPtr<CPagedFile> m_header;
    ULONGLONG m_id;
    std::string m_name;
    ULONGLONG m_dataPage = 0; // 0 while the stream has no data chain
    ULONGLONG m_pendingPage = 0; // first page of a rewrite not yet committed
    bool m_madeHere = false; // the data chain was made by this object, not yet in the header
    bool m_readOnly = false; // the choice of the last OpenStream
    StgPtr<CPagedFile> m_chain; // the chain in use by the last OpenStream
};
