// storage/stream_element.cpp
//
// The stream element and its commit: the header's data page is switched only after the new
// chain is committed and written, and the old chain is freed only after the switch.
#include "storage/internal/stream_element.h"

#include "storage/internal/stg_element.h"

CTransactedElement::CTransactedElement(RegistryPtr registry, ComPtr<CPagedFile> header)
    : m_registry(std::move(registry))
    , m_header(std::move(header))
{
    // A null header passes here, yet CreateNew and OpenExisting both dereference it straight away,
    // so their callers must supply one.
    GLIMMORA_ASSERT(!m_header || m_header->Registry() == m_registry);
}

// Lays out the header as a 4-byte name length, the name bytes without a terminator, then an 8-byte
// data page. Zero there means that the stream has no data chain yet; OpenStream makes one on first
// use.
ComPtr<CTransactedElement> CTransactedElement::CreateNew(
    RegistryPtr registry, ComPtr<CPagedFile> header, const std::string& name)
{
    auto stream = ComPtr<CTransactedElement>::Adopt(
        new CTransactedElement(std::move(registry), std::move(header)));
    stream->m_name = name;
    CPagedFile& h = *stream->m_header;
    h.SeekTo(0, STREAM_SEEK_SET);
    const DWORD length = static_cast<DWORD>(name.size());
    const ULONGLONG none = 0;
    h.WriteBytes(&length, 4);
    h.WriteBytes(name.data(), length);
    h.WriteBytes(&none, 8);
    h.WriteCurrent();
    return stream;
}

ComPtr<CTransactedElement> CTransactedElement::OpenExisting(
    RegistryPtr registry, ComPtr<CPagedFile> header)
{
    auto stream = ComPtr<CTransactedElement>::Adopt(
        new CTransactedElement(std::move(registry), std::move(header)));
    CPagedFile& h = *stream->m_header;
    h.SeekTo(0, STREAM_SEEK_SET);
    DWORD length = 0;
    h.ReadExact(&length, 4);
    stream->m_name = ReadCounted(h, length);
    h.ReadExact(&stream->m_dataPage, 8);
    // The page number comes from the file, so it is checked before anything opens a chain with it.
    // Zero passes, as the mark of a stream without data.
    if (stream->m_dataPage > stream->m_registry->Pages().PageLimit())
        ThrowStg(E_FAIL);
    return stream;
}

void CTransactedElement::RecordDataPage(ULONGLONG page)
{
    if (!m_header)
        ThrowStg(E_FAIL);
    // The offset skips the length field and the name: for "abc" the page number sits at 4 + 3 = 7.
    // The name must therefore keep the length it had when the header was written.
    m_header->WriteAtPosition(4 + m_name.size(), &page, 8);
    m_header->WriteCurrent();
}

STDMETHODIMP CTransactedElement::OpenStream(IPageStream** out, DWORD readOnly)
{
    if (!out)
        return E_POINTER;
    return RunLocked(m_registry, nullptr, [&] {
        m_readOnly = readOnly != 0;
        bool writable = !m_readOnly;
        if (m_dataPage == 0) {
            if (m_registry->ReadOnly())
                return E_FAIL;
            m_chain = m_registry->CreateElement(1);
            m_dataPage = m_chain->FirstPage();
            m_madeHere = true;
            // Even a read-only request gets a writable view here, since the chain is new and
            // empty. m_readOnly stays set, which Commit looks at later.
            writable = true;
        } else if (m_readOnly) {
            m_chain = m_registry->OpenShared(m_dataPage, true);
        } else if (m_madeHere) {
            // The first chain is not committed yet, so there is no older content to protect and
            // writing continues in place.
            if (!m_chain || m_chain->FirstPage() != m_dataPage)
                m_chain = m_registry->Open(m_dataPage);
        } else if (m_pendingPage == 0 || !m_chain || m_chain->FirstPage() != m_pendingPage) {
            if (m_registry->ReadOnly())
                return E_FAIL;
            // Committed data is never written in place: changes go to a second chain while
            // m_dataPage keeps naming the old one. Nothing is copied across here. A pending chain
            // that is still held is reused instead.
            m_chain = m_registry->CreateElement(1);
            m_pendingPage = m_chain->FirstPage();
        }
        if (writable)
            m_chain->LockExclusiveCount();
        else
            m_chain->AddReaderCount();
        *out = new CPageStreamView(m_chain.Get(), !writable);
        return S_OK;
    });
}

STDMETHODIMP CTransactedElement::Commit()
{
    return RunLocked(m_registry, nullptr, [&] {
        if (!m_chain)
            return m_readOnly ? E_FAIL : S_OK;
        if (m_readOnly) {
            // A read-only open of a stream without data made its first chain: keep it.
            if (m_madeHere) {
                m_chain->WriteCurrent();
                RecordDataPage(m_dataPage);
            }
            return E_FAIL;
        }
        // Without changes the header keeps its page, and m_madeHere or m_pendingPage stays set for
        // a later commit.
        if (!m_chain->Modified())
            return S_OK;
        m_chain->CommitHere();
        m_chain->WriteCurrent();
        if (m_madeHere) {
            RecordDataPage(m_dataPage);
        } else if (m_pendingPage) {
            // With data page 5 and pending page 9, the header first gets 9, then chain 5 is
            // destroyed and m_dataPage becomes 9. Clearing m_pendingPage makes the next writable
            // open start another chain.
            RecordDataPage(m_pendingPage);
            ComPtr<CPagedFile> old = m_registry->OpenExclusive(m_dataPage);
            m_registry->CloseAndDestroy(*old);
            m_dataPage = m_pendingPage;
            m_pendingPage = 0;
        }
        m_madeHere = false;
        return S_OK;
    });
}

STDMETHODIMP CTransactedElement::GetName(char** name)
{
    if (!name)
        return E_POINTER;
    return CopyName(m_name, name);
}

// Frees both the committed and the pending chain. Zeroing each page number makes a repeated call
// harmless to pages that may since have been reused. The header's stored page number is not
// rewritten.
void CTransactedElement::DestroyDataImpl()
{
    // A stream that never got data has nothing to free.
    if (m_dataPage != 0) {
        ComPtr<CPagedFile> data = m_registry->OpenExclusive(m_dataPage);
        m_registry->CloseAndDestroy(*data);
        m_dataPage = 0;
    }
    if (m_pendingPage != 0) {
        ComPtr<CPagedFile> pending = m_registry->Open(m_pendingPage);
        m_registry->CloseAndDestroy(*pending);
        m_pendingPage = 0;
    }
    m_chain.Reset();
}

// Once the header is dropped, RecordDataPage throws E_FAIL, so a commit that has to record a page
// can no longer succeed.
void CTransactedElement::DetachImpl()
{
    m_header.Reset();
}

STDMETHODIMP CTransactedElement::DestroyData()
{
    return RunLocked(m_registry, nullptr, [&] {
        DestroyDataImpl();
        return S_OK;
    });
}

STDMETHODIMP CTransactedElement::Detach()
{
    return RunLocked(m_registry, nullptr, [&] {
        DetachImpl();
        return S_OK;
    });
}
