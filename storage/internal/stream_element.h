// storage/internal/stream_element.h
//
// Stream elements (kind 2): a header chain {u32 L, L name bytes, u64 data page} and a data
// chain. A writable open of a stream that has data writes a new chain; Commit switches the
// header to it and frees the old one, so a stream is always either its old or its new
// content. A stream never opened has data page 0 until its first chain is committed.
#pragma once

#include "platform/ole/ref_counted.h"
#include "storage/internal/paged_file.h"

#include <string>

class CTransactedElement final : public CRefCounted<Implements<IStgStream>,
                                     Implements<ITransactedElement, IID_ITransactedElement>> {
public:
    // A new stream over a fresh header chain (written here) or an existing one (read here).
    static ComPtr<CTransactedElement> CreateNew(
        RegistryPtr registry, ComPtr<CPagedFile> header, const std::string& name);
    static ComPtr<CTransactedElement> OpenExisting(RegistryPtr registry, ComPtr<CPagedFile> header);

    const std::string& Name() const { return m_name; }
    ULONGLONG DataPage() const { return m_dataPage; }
    ULONGLONG PendingPage() const { return m_pendingPage; }
    void DestroyDataImpl();
    void DetachImpl();

    // IStgStream
    STDMETHODIMP OpenStream(IPageStream** out, DWORD readOnly) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP GetName(char** name) override;
    // ITransactedElement
    STDMETHODIMP DestroyData() override;
    STDMETHODIMP Detach() override;

private:
    CTransactedElement(RegistryPtr registry, ComPtr<CPagedFile> header);
    ~CTransactedElement() = default;
    void RecordDataPage(ULONGLONG page); // into the header, at 4 + L

    RegistryPtr m_registry;
    ComPtr<CPagedFile> m_header;
    std::string m_name;
    ULONGLONG m_dataPage = 0; // 0 while the stream has no data chain
    ULONGLONG m_pendingPage = 0; // first page of a rewrite not yet committed
    bool m_madeHere = false; // the data chain was made by this object, not yet in the header
    bool m_readOnly = false; // the choice of the last OpenStream
    ComPtr<CPagedFile> m_chain; // the chain in use by the last OpenStream
};
