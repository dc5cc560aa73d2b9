// storage/table_storage.cpp
//
// Tables, records, record elements and the value objects that convert between the typed
// values of the interface and the stored encodings. Every length read from a record comes
// from outside: bodies are read in bounded pieces and a numeric body wider than its value
// is refused, so a damaged record ends its load early instead of reading past its data.
#include "storage/internal/table_storage.h"

#include "storage/internal/db_table.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Puts the four bytes down in memory order with no tag or padding, so a reader has to know the
// layout. ReadU32 is its counterpart, and a change of width here would shift everything behind it
// in a record or catalogue.
void WriteU32(CPagedFile& chain, DWORD v)
{
    chain.WriteBytes(&v, 4);
}

DWORD ReadU32(CPagedFile& chain)
{
    DWORD v;
    chain.ReadExact(&v, 4);
    return v;
}

// count bytes in bounded pieces, so that a damaged count cannot take more memory than the
// chain holds.
std::vector<BYTE> ReadBlock(CPagedFile& chain, ULONGLONG count)
{
    std::vector<BYTE> out;
    while (out.size() < count) {
        const size_t at = out.size();
        const DWORD n = static_cast<DWORD>(std::min<ULONGLONG>(count - at, 65536));
        out.resize(at + n);
        chain.ReadExact(out.data() + at, n);
    }
    return out;
}

// --- Numeric values (field types 1 to 6) ---------------------------------------------------------

class CNumericValue final : public CDbValue {
public:
    CNumericValue(DWORD type, DWORD width)
        : m_type(type)
        , m_width(width)
    {
    }

    HRESULT Get(TypedValue* out) override
    {
        *out = {};
        out->type = m_type;
        std::memcpy(out->bytes, m_bytes, m_width);
        return S_OK;
    }
    HRESULT Set(const TypedValue* in, CDbRecord&) override
    {
        // No conversion between numeric types takes place: a 4 byte value offered to an 8 byte
        // field is refused, and the value held before stays.
        if (in->type != m_type)
            return E_INVALIDARG;
        std::memset(m_bytes, 0, sizeof m_bytes);
        std::memcpy(m_bytes, in->bytes, m_width);
        return S_OK;
    }
    DWORD StoredType() const override { return m_type; }
    // The stored length may be smaller than the width. A body of 2 bytes read into a 4 byte value
    // fills the first two bytes and leaves the other two zero. Reading goes through a local
    // buffer, so a read that fails part way leaves the old value in place.
    void ReadBody(CPagedFile& chain) override
    {
        const DWORD n = ReadU32(chain);
        if (n > m_width)
            ThrowStg(E_FAIL); // wider than the value: refused
        BYTE bytes[8] = {};
        chain.ReadExact(bytes, n);
        std::memcpy(m_bytes, bytes, sizeof m_bytes);
    }
    void Write(CPagedFile& chain, CDbRecord&) override
    {
        WriteU32(chain, m_type);
        WriteU32(chain, m_width);
        chain.WriteBytes(m_bytes, m_width);
    }

private:
    DWORD m_type;
    DWORD m_width; // 2, 4 or 8
    BYTE m_bytes[8] = {};
};

// --- Text values (field types 7 and 8, stored as type 8)
// ------------------------------------------

class CTextValue final : public CDbValue {
public:
    CTextValue(bool bounded, DWORD maximum)
        : m_bounded(bounded)
        , m_maximum(maximum)
    {
    }

    HRESULT Get(TypedValue* out) override
    {
        // The copy is made with the COM allocator because it passes to the caller, and it has room
        // for the terminator, so even an empty text comes back as a valid string. On failure the
        // result has not been touched yet.
        auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc((m_text.size() + 1) * sizeof(WCHAR)));
        if (!copy)
            return E_OUTOFMEMORY;
        std::memcpy(copy, m_text.data(), m_text.size() * sizeof(WCHAR));
        copy[m_text.size()] = 0;
        *out = {};
        out->type = STGVT_TEXT;
        out->text = copy;
        return S_OK;
    }
    HRESULT Set(const TypedValue* in, CDbRecord&) override
    {
        if (in->type != STGVT_TEXT)
            return E_INVALIDARG;
        // A null pointer is accepted and means empty text. Otherwise the text ends at the first
        // zero character, as the string is built from a terminated pointer.
        m_text = in->text ? std::u16string(in->text) : std::u16string();
        return S_OK;
    }
    DWORD StoredType() const override { return STGFT_LONGTEXT; }
    void ReadBody(CPagedFile& chain) override
    {
        const DWORD n = ReadU32(chain);
        // An empty text still occupies two bytes in the chain, as Write puts them there. They must
        // be consumed, or the next field's id would be read two bytes early.
        if (n == 0) {
            BYTE zero[2];
            chain.ReadExact(zero, 2);
            m_text.clear();
            return;
        }
        // The count is widened before doubling, so a count above 2147483647 cannot wrap to a small
        // byte size. The string of n characters is built only after the bytes were really read,
        // which keeps a false count from causing a large allocation.
        const std::vector<BYTE> bytes = ReadBlock(chain, static_cast<ULONGLONG>(n) * 2);
        std::u16string text(n, u'\0');
        std::memcpy(text.data(), bytes.data(), bytes.size());
        // Cuts the text at its first zero character. A stored count of 6 holding "ab" and four
        // zeros becomes a string of length 2.
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
        m_text = std::move(text);
    }
    void Write(CPagedFile& chain, CDbRecord&) override
    {
        WriteU32(chain, STGFT_LONGTEXT);
        size_t n = m_text.size();
        // Only the written copy is shortened. With a maximum of 10, a text of 14 characters is
        // stored as 10, while m_text keeps all 14 until the record is loaded again.
        if (m_bounded && n > m_maximum)
            n = m_maximum;
        WriteU32(chain, static_cast<DWORD>(n));
        if (n == 0) {
            const BYTE zero[2] = {};
            chain.WriteBytes(zero, 2);
        } else {
            chain.WriteBytes(m_text.data(), static_cast<DWORD>(n * sizeof(char16_t)));
        }
    }

private:
    bool m_bounded; // type 7
    DWORD m_maximum; // characters, type 7
    std::u16string m_text;
};

// --- Byte blocks (field type 10)
// -----------------------------------------------------------------------

class CBlobValue final : public CDbValue {
public:
    HRESULT Get(TypedValue* out) override
    {
        *out = {};
        out->type = STGVT_BYTES;
        out->aux = static_cast<DWORD>(m_bytes.size());
        // An empty block succeeds with a null data pointer and a size of zero, so no allocation is
        // made that the caller would have to free.
        if (!m_bytes.empty()) {
            auto* copy = static_cast<BYTE*>(CoTaskMemAlloc(m_bytes.size()));
            if (!copy)
                return E_OUTOFMEMORY;
            std::memcpy(copy, m_bytes.data(), m_bytes.size());
            out->data = copy;
        }
        return S_OK;
    }
    HRESULT Set(const TypedValue* in, CDbRecord&) override
    {
        if (in->type != STGVT_BYTES)
            return E_INVALIDARG;
        // A null data pointer empties the block whatever size stands in aux; the size is used only
        // together with data.
        if (!in->data)
            m_bytes.clear();
        else
            m_bytes.assign(in->data, in->data + in->aux);
        return S_OK;
    }
    DWORD StoredType() const override { return STGFT_BLOB; }
    void ReadBody(CPagedFile& chain) override { m_bytes = ReadBlock(chain, ReadU32(chain)); }
    void Write(CPagedFile& chain, CDbRecord&) override
    {
        WriteU32(chain, STGFT_BLOB);
        WriteU32(chain, static_cast<DWORD>(m_bytes.size()));
        chain.WriteBytes(m_bytes.data(), static_cast<DWORD>(m_bytes.size()));
    }

private:
    std::vector<BYTE> m_bytes;
};

// --- Stream values (field type 9)
// ------------------------------------------------------------------

class CStreamValue final : public CDbValue {
public:
    ~CStreamValue() override
    {
        if (m_pending)
            m_pending->UnlockExclusiveCount();
        if (m_reading)
            m_reading->RemoveReaderCount();
    }

    HRESULT Get(TypedValue* out) override
    {
        // Get looks only at the saved state: a chain that was set but not saved is not returned,
        // and a record that never had a stream reports KDSTG_E_NOSTREAM.
        if (m_firstPage == 0)
            return KDSTG_E_NOSTREAM;
        // The shared chain is opened once and kept for later calls. Each call then adds a reader
        // count for the view it hands out, separate from the hold this value gives back in its
        // destructor or in AfterCommit.
        if (!m_reading)
            m_reading = m_registry->OpenShared(m_firstPage, false);
        m_reading->AddReaderCount();
        *out = {};
        out->type = STGVT_STREAM;
        out->aux = m_length;
        out->stream = static_cast<IPageStream*>(new CPageStreamView(m_reading.Get(), true));
        return S_OK;
    }
    HRESULT Set(const TypedValue* in, CDbRecord& record) override
    {
        if (in->type != STGVT_STREAM && in->type != STGVT_BYTES)
            return E_INVALIDARG;
        // Null content is a request to remove the stream. It is only marked here: the stored chain
        // is left alone until a save has committed a record without it.
        const bool empty = in->type == STGVT_STREAM ? in->stream == nullptr : in->data == nullptr;
        if (empty) {
            DropPending();
            m_cleared = true;
            return S_OK;
        }
        if (in->type == STGVT_STREAM) {
            ComPtr<IPagedFile> paged;
            if (FAILED(in->stream->QueryInterface(
                    IID_IPagedFile, reinterpret_cast<void**>(paged.GetAddressOf()))))
                return E_INVALIDARG;
            const ULONGLONG first = paged->GetFirstPageNumber();
            paged.Reset();
            // A stream whose chain has no first page yet has nothing the record could name, so it
            // is turned away before any state changes.
            if (first == 0)
                return E_NOTIMPL;
            CPagedFile* file = AsPagedFile(in->stream, m_registry.get());
            if (!file)
                return E_INVALIDARG;
            // The old pending chain is let go only after the new one has passed the checks, so a
            // refused Set keeps what was set before. The exclusive count taken here is given back
            // by DropPending or the destructor.
            DropPending();
            m_pending = ComPtr<CPagedFile>(file);
            m_pending->LockExclusiveCount();
            m_pendingLength = static_cast<DWORD>(file->Size());
            m_cleared = false;
            return S_OK;
        }
        // Plain bytes are first written to a fresh chain, and the value turns to it only when all
        // of them are in. A short write or an exception destroys the chain and leaves the earlier
        // pending value as it was.
        ComPtr<CPagedFile> chain = m_registry->CreateElement(1);
        try {
            if (chain->WriteBytes(in->data, in->aux) != in->aux)
                ThrowStg(E_FAIL);
        } catch (...) {
            m_registry->CloseAndDestroy(*chain);
            throw;
        }
        record.AddStreamImpl(chain.Get()); // the record's list takes the chain's first hold
        DropPending();
        m_pending = std::move(chain);
        m_pending->LockExclusiveCount(); // and the value one of its own
        m_pendingLength = in->aux;
        m_cleared = false;
        return S_OK;
    }
    DWORD StoredType() const override { return STGFT_STREAM; }
    // Takes 12 bytes, a 4 byte length and an 8 byte page, and does not open the stream. A record
    // with large streams therefore loads without touching their chains, and this body can be
    // skipped like the others.
    void ReadBody(CPagedFile& chain) override
    {
        DWORD length;
        ULONGLONG first;
        chain.ReadExact(&length, 4);
        chain.ReadExact(&first, 8);
        m_length = length;
        m_firstPage = first;
    }
    void Write(CPagedFile& chain, CDbRecord& record) override
    {
        WriteU32(chain, STGFT_STREAM);
        DWORD length = m_length;
        ULONGLONG first = m_firstPage;
        // The cases are tried in this order: cleared writes length 0 and page 0, a pending chain
        // writes its own page, and with neither the stored reference is written again unchanged.
        // Since Set turns m_cleared off when it accepts content, the latest Set decides.
        if (m_cleared) {
            length = 0;
            first = 0;
        } else if (m_pending) {
            // The chain's data is written before its page number goes into the record, so the
            // record does not name a page whose content is still only in memory.
            m_pending->WriteCurrent();
            length = m_pendingLength;
            first = m_pending->FirstPage();
        }
        WriteU32(chain, length);
        chain.WriteBytes(&first, 8);
        // Once the record is about to name the chain, it must leave the list of loose streams,
        // because the record's destructor destroys what is still on it. The value's own count
        // keeps the chain held meanwhile.
        if (m_pending)
            record.RemoveStreamImpl(m_pending.Get());
        // Kept aside and not yet made current, since the record chain can still fail to commit.
        // AfterCommit takes the plan over and AfterFailedSave drops it, leaving m_pending or
        // m_cleared for a retry.
        m_planLength = length;
        m_planFirst = first;
        m_planned = true;
    }
    void AfterCommit(CDbRecord&) override
    {
        if (!m_planned)
            return;
        m_planned = false;
        // The record now names the new chain: the one it named before goes (read or not).
        if (m_firstPage != 0 && m_firstPage != m_planFirst) {
            // This value's own reader hold is given up first, as the old chain is about to be
            // opened exclusively.
            if (m_reading) {
                m_reading->RemoveReaderCount();
                m_reading.Reset();
            }
            // The commit already stands, so a failure to free the old chain is swallowed here and
            // does not turn a successful save into an error.
            StgGuard([&] {
                ComPtr<CPagedFile> old = m_registry->OpenExclusive(m_firstPage);
                m_registry->CloseAndDestroy(*old);
                return S_OK;
            });
        }
        m_firstPage = m_planFirst;
        m_length = m_planLength;
        DropPending();
        m_cleared = false;
    }
    void AfterFailedSave(CDbRecord&) override { m_planned = false; }

    void SetRegistry(RegistryPtr registry) { m_registry = std::move(registry); }

private:
    void DropPending()
    {
        if (m_pending) {
            m_pending->UnlockExclusiveCount();
            m_pending.Reset();
        }
        m_pendingLength = 0;
    }

    RegistryPtr m_registry;
    DWORD m_length = 0; // stored
    ULONGLONG m_firstPage = 0; // stored; 0 = no stream
    ComPtr<CPagedFile> m_reading; // opened by Get
    ComPtr<CPagedFile> m_pending; // set, not yet saved
    DWORD m_pendingLength = 0;
    bool m_cleared = false;
    bool m_planned = false; // written into a record chain not yet committed
    DWORD m_planLength = 0;
    ULONGLONG m_planFirst = 0;
};

} // namespace

// The field type picks both the class and the width. An unknown type gives null, which callers
// must check: the record constructor leaves such a field out, and LoadImpl stops, because without
// a type the size of a body cannot be known. Only bounded text uses the field's parameters.
std::unique_ptr<CDbValue> CDbValue::Make(DWORD fieldType, const FieldRecord& field)
{
    switch (fieldType) {
    case STGFT_INT16:
        return std::make_unique<CNumericValue>(fieldType, 2);
    case STGFT_INT32:
    case STGFT_VALUE4:
    case STGFT_VALUE4B:
        return std::make_unique<CNumericValue>(fieldType, 4);
    case STGFT_INT64:
    case STGFT_VALUE8:
        return std::make_unique<CNumericValue>(fieldType, 8);
    case STGFT_TEXT:
        return std::make_unique<CTextValue>(true, field.param1);
    case STGFT_LONGTEXT:
        return std::make_unique<CTextValue>(false, 0);
    case STGFT_STREAM:
        return std::make_unique<CStreamValue>();
    case STGFT_BLOB:
        return std::make_unique<CBlobValue>();
    default:
        return nullptr;
    }
}

namespace {

// Stream values need the registry to open and create chains, and Make has no access to it. Values
// for a record should be made through here; the cast holds because Make returns a CStreamValue for
// that type.
std::unique_ptr<CDbValue> MakeFor(DWORD type, const FieldRecord& field, const RegistryPtr& registry)
{
    std::unique_ptr<CDbValue> value = CDbValue::Make(type, field);
    if (type == STGFT_STREAM && value)
        static_cast<CStreamValue*>(value.get())->SetRegistry(registry);
    return value;
}

} // namespace

// --- CRawElement ---------------------------------------------------------------------------------

CRawElement::CRawElement(RegistryPtr registry, ULONGLONG firstPage, bool editInPlace,
    CTableStorage* parent, ULONGLONG id)
    : m_registry(std::move(registry))
    , m_parent(parent)
    , m_id(id)
    , m_firstPage(firstPage)
    , m_editInPlace(editInPlace)
{
    // A record's chain and its table are of one file.
    GLIMMORA_ASSERT(m_parent && m_parent->Directory().Registry() == m_registry);
}

CRawElement::~CRawElement()
{
    {
        // Destroying a chain changes registry state, so the lock is held for it. Errors are kept
        // inside by StgGuard, since an exception must not leave a destructor.
        auto lock = m_registry->Lock();
        StgGuard([&] {
            DropUncommitted();
            return S_OK;
        });
        m_current.Reset();
    }
}

STDMETHODIMP CRawElement::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_NOTIMPL;
}

// Reading opens the committed page shared. Writing puts the chain in m_new, where it stays
// uncommitted until CommitImpl takes it or DropUncommitted destroys it. In the in-place case
// m_current and m_new refer to the same chain.
ComPtr<CPagedFile> CRawElement::GetStreamImpl(bool forReading)
{
    if (forReading) {
        m_current = m_registry->OpenShared(m_firstPage, false);
        m_currentExclusive = false;
        return m_current;
    }
    if (m_editInPlace) {
        m_new = m_registry->OpenExclusive(m_firstPage);
        m_current = m_new;
        m_currentExclusive = true;
    } else {
        m_new = m_registry->CreateElement(1);
    }
    return m_new;
}

void CRawElement::CommitImpl()
{
    if (!m_new)
        ThrowStg(E_FAIL);
    const bool modified = m_new->Modified();
    if (modified) {
        // The data is written out before the directory entry is pointed at it. Should SetChild
        // fail, the entry still names the old page and m_new is still set, so the following
        // CloseImpl discards the new chain.
        m_new->CommitHere();
        m_new->WriteCurrent();
        DWORD detail = 0;
        const HRESULT hr = m_parent->Directory().SetChild(
            m_id, static_cast<IPageStream*>(m_new.Get()), STGKIND_RECORD, &detail);
        if (FAILED(hr))
            ThrowStg(hr, detail);
    }
    // From here on the entry names the new chain: it is ours whatever happens next.
    const ULONGLONG oldPage = m_firstPage;
    const bool freeOld = modified && !m_editInPlace;
    m_current = std::move(m_new);
    m_currentExclusive = true;
    m_firstPage = m_current->FirstPage();
    // The page now holds committed data, so a later save through this element must write a new
    // chain and not overwrite this one.
    m_editInPlace = false;
    if (freeOld && oldPage != m_firstPage) {
        // A failure here only leaves the old chain's pages allocated.
        StgGuard([&] {
            ComPtr<CPagedFile> old = m_registry->OpenExclusive(oldPage);
            m_registry->CloseAndDestroy(*old);
            return S_OK;
        });
    }
}

void CRawElement::DropUncommitted()
{
    if (!m_new)
        return;
    // Moving the chain out first makes a second call do nothing, even if a step below throws.
    // After a successful commit m_new is empty, so this has no effect then.
    ComPtr<CPagedFile> chain = std::move(m_new);
    if (m_editInPlace) {
        // A new record's first save failed. Its entry goes first: only when no entry names
        // the page any more is the page freed (else it stays allocated, never free and named).
        m_current.Reset();
        m_parent->Directory().MarkDeleted(m_id);
    }
    m_registry->CloseAndDestroy(*chain);
}

void CRawElement::CloseImpl()
{
    // The error is held back so that the current chain is released in any storage failure, and
    // thrown again at the end. The release has to match how the chain was opened: exclusive count
    // for a written or committed chain, reader count for a shared one.
    StgError error { S_OK, 0 };
    try {
        DropUncommitted();
    } catch (const StgError& e) {
        error = e;
    }
    if (m_current) {
        if (m_currentExclusive)
            m_current->UnlockExclusiveCount();
        else
            m_current->RemoveReaderCount();
        m_current.Reset();
    }
    if (FAILED(error.hr))
        throw error;
}

STDMETHODIMP CRawElement::GetStream(IPagedFile** chain, DWORD forReading)
{
    if (!chain)
        return E_POINTER;
    return RunLocked(m_registry, nullptr, [&] {
        ComPtr<CPagedFile> file = GetStreamImpl(forReading != 0);
        *chain = static_cast<IPagedFile*>(file.Detach());
        return S_OK;
    });
}

STDMETHODIMP CRawElement::Commit(DWORD* detail)
{
    return RunLocked(m_registry, detail, [&] {
        CommitImpl();
        return S_OK;
    });
}

STDMETHODIMP CRawElement::Close()
{
    return RunLocked(m_registry, nullptr, [&] {
        CloseImpl();
        return S_OK;
    });
}

// --- CDbRecord -----------------------------------------------------------------------------------

CDbRecord::CDbRecord(CTableStorage* table, ULONGLONG id)
    : m_table(table)
    , m_registry(table->Directory().Registry())
    , m_id(id)
{
    for (const auto& [name, field] : table->Fields()) {
        std::unique_ptr<CDbValue> value = MakeFor(field.type, field, m_registry);
        if (!value)
            continue; // a type we do not know: the field is left out
        m_fields.emplace(name, field);
        m_values[field.id] = std::move(value);
    }
}

CDbRecord::~CDbRecord()
{
    {
        // The value destructors give back chain counts, so streams, values and element are all
        // cleared here while the lock is held, not later by the member destructors.
        auto lock = m_registry->Lock();
        // Streams made for this record and never saved into a value go with it.
        for (ComPtr<CPagedFile>& chain : m_streams)
            StgGuard([&] {
                m_registry->CloseAndDestroy(*chain);
                return S_OK;
            });
        m_streams.clear();
        m_values.clear();
        m_element.Reset();
    }
}

// Takes a reference but no exclusive count: the caller must bring one. A chain from CreateElement
// arrives with its first hold, while AddStream locks explicitly. RemoveStreamImpl gives that count
// back.
void CDbRecord::AddStreamImpl(CPagedFile* chain)
{
    std::lock_guard lock(m_streamsLock);
    m_streams.push_back(ComPtr<CPagedFile>(chain));
}

void CDbRecord::RemoveStreamImpl(CPagedFile* chain)
{
    std::lock_guard lock(m_streamsLock);
    auto it = std::find_if(m_streams.begin(), m_streams.end(),
        [&](const ComPtr<CPagedFile>& p) { return p.Get() == chain; });
    if (it != m_streams.end()) {
        (*it)->UnlockExclusiveCount(); // the list's hold goes with its entry
        m_streams.erase(it);
    }
}

// A record is a format number and a value count, then for each value an 8 byte field id, a 4 byte
// type and a body. A record with one 4 byte number takes 8 + 8 + 4 + 4 + 4 = 28 bytes. Values are
// matched by id, so their order does not matter, and a field missing from the chain keeps its
// empty value.
void CDbRecord::LoadImpl()
{
    if (!m_element)
        ThrowStg(E_FAIL);
    ComPtr<CPagedFile> chain = m_element->GetStreamImpl(true);
    // A damaged or unknown value ends the load quietly; the rest stay empty.
    StgGuard([&] {
        chain->SeekTo(0, STREAM_SEEK_SET);
        ReadU32(*chain); // format, not checked
        const DWORD count = ReadU32(*chain);
        for (DWORD i = 0; i < count; ++i) {
            ULONGLONG fieldId;
            chain->ReadExact(&fieldId, 8);
            const DWORD type = ReadU32(*chain);
            auto it = m_values.find(fieldId);
            if (it != m_values.end()) {
                it->second->ReadBody(*chain);
                continue;
            }
            // The table has no such field, but its body must still be passed over to reach the
            // next id. No total length is stored, so a throwaway value of the stored type reads
            // it; for an unknown type the next id cannot be found.
            std::unique_ptr<CDbValue> skip = MakeFor(type, FieldRecord {}, m_registry);
            if (!skip)
                break;
            skip->ReadBody(*chain);
        }
        return S_OK;
    });
    // Stands outside the guard so that the shared hold is released also after a load that broke
    // off.
    m_element->CloseImpl();
}

// Writes all values into an uncommitted chain, commits it, closes the element and then tells each
// value the outcome. Values change their stored state only in that last step, so a failed save can
// be tried again with what was set.
HRESULT CDbRecord::SaveImpl()
{
    bool created = false;
    HRESULT hr = StgGuard([&] {
        if (!m_element) {
            // The entry comes with the commit, after the data: a save that fails half-way,
            // even on a disk that refuses every later write, leaves no entry naming a page
            // that was never written.
            m_element = m_table->CreateRecordElementImpl(false);
            created = true;
        }
        // For a new record this is its own fresh page; for a stored one it is a second chain, and
        // the old content stays whole until the commit.
        ComPtr<CPagedFile> chain = m_element->GetStreamImpl(false);
        chain->SeekTo(0, STREAM_SEEK_SET);
        WriteU32(*chain, KDSTG_RECORD_FORMAT);
        WriteU32(*chain, static_cast<DWORD>(m_values.size()));
        for (auto& [fieldId, value] : m_values) {
            chain->WriteBytes(&fieldId, 8);
            value->Write(*chain, *this);
        }
        m_element->CommitImpl();
        return S_OK;
    });
    // Runs after failure as well, because closing is what discards the uncommitted chain. An
    // earlier error is kept in preference to one from the close.
    if (m_element) {
        const HRESULT closed = StgGuard([&] {
            m_element->CloseImpl();
            return S_OK;
        });
        if (SUCCEEDED(hr))
            hr = closed;
    }
    if (SUCCEEDED(hr)) {
        for (auto& [fieldId, value] : m_values)
            value->AfterCommit(*this);
        if (created)
            m_id = m_element->Id(); // the id the record is stored under
    } else {
        for (auto& [fieldId, value] : m_values)
            value->AfterFailedSave(*this);
        if (created)
            m_element.Reset(); // its page and entry are gone; a retry starts afresh
    }
    return hr;
}

STDMETHODIMP CDbRecord::GetFieldInfo(const char*, FieldDefinition*)
{
    return E_INVALIDARG;
}

STDMETHODIMP CDbRecord::GetValue(const char* field, TypedValue* out)
{
    if (!out || !field)
        return E_INVALIDARG;
    return RunLocked(m_registry, nullptr, [&] {
        HRESULT hr = E_INVALIDARG;
        auto it = m_fields.find(field);
        if (it != m_fields.end())
            hr = m_values[it->second.id]->Get(out);
        // The record id is a fallback: a real field of that name wins as long as its Get succeeds.
        // No such field needs to be in the catalogue, and for an unsaved record the id returned is
        // the provisional one.
        if (FAILED(hr) && std::strcmp(field, KDSTG_RECORD_ID_FIELD) == 0) {
            *out = {};
            out->type = STGVT_INT64;
            out->i64 = static_cast<LONGLONG>(m_id);
            hr = S_OK;
        }
        return hr;
    });
}

STDMETHODIMP CDbRecord::SetValue(const char* field, const TypedValue* in)
{
    if (!in || !field)
        return E_INVALIDARG;
    // Changes only the value in memory, apart from a new chain for bytes given to a stream field;
    // the stored record stays as it is until Save. A name that is not a field of the table is
    // refused, and that includes the record id.
    return RunLocked(m_registry, nullptr, [&] {
        auto it = m_fields.find(field);
        if (it == m_fields.end())
            return E_INVALIDARG;
        return m_values[it->second.id]->Set(in, *this);
    });
}

STDMETHODIMP CDbRecord::Save()
{
    return RunLocked(m_registry, nullptr, [&] { return SaveImpl(); });
}

STDMETHODIMP CDbRecord::CreateStream(IPageStream** out)
{
    if (!out)
        return E_POINTER;
    return RunLocked(m_registry, nullptr, [&] {
        // The list keeps the chain's first hold while the caller receives a reference. If the
        // stream is never set into a value and saved, the record's destructor destroys it.
        ComPtr<CPagedFile> chain = m_registry->CreateElement(1);
        AddStreamImpl(chain.Get());
        *out = static_cast<IPageStream*>(chain.Detach());
        return S_OK;
    });
}

STDMETHODIMP CDbRecord::RemoveStream(IUnknown* chain)
{
    CPagedFile* file = AsPagedFile(chain, m_registry.get());
    if (!file)
        return E_INVALIDARG;
    auto lock = m_registry->Lock();
    // Taking the chain off the list ends the record's claim on it, so the destructor no longer
    // destroys it. A chain that is not on the list is ignored and still reported as success.
    RemoveStreamImpl(file);
    return S_OK;
}

STDMETHODIMP CDbRecord::AddStream(IUnknown* chain)
{
    CPagedFile* file = AsPagedFile(chain, m_registry.get());
    if (!file)
        return E_INVALIDARG;
    auto lock = m_registry->Lock();
    file->LockExclusiveCount(); // the list holds what it is given, as what it makes
    AddStreamImpl(file);
    return S_OK;
}

STDMETHODIMP CDbRecord::SetDataElement(IStgRawElement* element)
{
    if (!element)
        return E_INVALIDARG;
    // Only our own record elements exist; they answer no interface by identifier.
    auto* raw = static_cast<CRawElement*>(element);
    m_element = ComPtr<CRawElement>(raw);
    return S_OK;
}

STDMETHODIMP CDbRecord::Load()
{
    return RunLocked(m_registry, nullptr, [&] {
        LoadImpl();
        return S_OK;
    });
}

// --- CTableStorage
// ---------------------------------------------------------------------------------

ComPtr<CTableStorage> CTableStorage::CreateAt(const RegistryPtr& registry, ULONGLONG firstPage,
    DWORD pageCount, ULONGLONG id, const std::string& name, const FieldDefinition* fields)
{
    auto table = ComPtr<CTableStorage>::Adopt(new CTableStorage(registry));
    CDirectory& dir = table->m_dir;
    dir.CreateAt(firstPage, pageCount, id, name);
    const ULONGLONG catalog = registry->Pages().AllocatePages(1);
    if (catalog == 0)
        ThrowStg(E_FAIL);
    try {
        ComPtr<CPagedFile> chain = registry->OpenExclusiveByPage(catalog);
        for (const FieldDefinition* f = fields;; ++f) {
            // Each field gets a new id here, and records refer to their fields by that id and not
            // by name or position.
            FieldRecord field { f->type, f->param1, registry->NewElementId(), f->param2,
                f->param3 };
            const DWORD length = static_cast<DWORD>(std::strlen(f->name));
            // The order of these writes is the catalogue format: id, type, name length, name,
            // three parameters and the more flag. LoadCatalog reads the same order, so both have
            // to change together.
            chain->WriteBytes(&field.id, 8);
            WriteU32(*chain, f->type);
            WriteU32(*chain, length);
            chain->WriteBytes(f->name, length);
            WriteU32(*chain, f->param1);
            WriteU32(*chain, f->param2);
            WriteU32(*chain, f->param3);
            WriteU32(*chain, f->more);
            const bool known = table->m_fields.emplace(f->name, field).second;
            if (f->more == 0 || !known)
                break;
        }
        chain->WriteCurrent();
        registry->ReleaseExclusive(chain);
    } catch (...) {
        registry->Pages().FreeChain(catalog);
        throw;
    }
    ComPtr<CPagedFile> header = registry->OpenExclusive(firstPage);
    try {
        // The catalogue's page goes behind the fixed part, the name and the buckets of 8 bytes
        // each. For a 5 character name and 16 buckets that is 16 + 5 + 128 = 149.
        header->WriteAtPosition(16 + name.size() + 8ull * dir.Buckets(), &catalog, 8);
        header->WriteCurrent();
    } catch (...) {
        registry->CloseAndDestroy(*header);
        throw;
    }
    registry->ReleaseExclusive(header);
    dir.OpenAt(firstPage, false, true); // takes up the catalogue page
    return table;
}

ComPtr<CTableStorage> CTableStorage::OpenAt(
    const RegistryPtr& registry, ULONGLONG firstPage, bool loadIndex)
{
    auto table = ComPtr<CTableStorage>::Adopt(new CTableStorage(registry));
    // The directory has to be opened first, as it supplies the catalogue page that LoadCatalog
    // reads. The index is loaded only on request; OpenCursor takes its record ids from there.
    table->m_dir.OpenAt(firstPage, false, true);
    table->LoadCatalog();
    if (loadIndex)
        table->m_dir.LoadIndex();
    return table;
}

// Rebuilds the field map from the chain CreateAt wrote, reading until a field says that none
// follows. A failure can leave the map partly filled, so it is called on a fresh table that is
// dropped when it throws.
void CTableStorage::LoadCatalog()
{
    const RegistryPtr& registry = m_dir.Registry();
    ComPtr<CPagedFile> chain = registry->OpenShared(m_dir.CatalogPage(), false);
    m_fields.clear();
    for (;;) {
        FieldRecord field;
        chain->ReadExact(&field.id, 8);
        field.type = ReadU32(*chain);
        const DWORD length = ReadU32(*chain);
        std::string name = ReadCounted(*chain, length);
        field.param1 = ReadU32(*chain);
        field.param2 = ReadU32(*chain);
        field.param3 = ReadU32(*chain);
        const DWORD more = ReadU32(*chain);
        if (!m_fields.emplace(std::move(name), field).second)
            ThrowStg(E_FAIL); // a name given twice
        if (more == 0)
            break;
    }
    registry->ReleaseShared(chain);
}

// Reserves a page and an id and wraps them in an element that writes in place. With addEntry the
// directory names the page at once; without it the entry is made by CommitImpl through SetChild.
// On failure the page is freed again.
ComPtr<CRawElement> CTableStorage::CreateRecordElementImpl(bool addEntry)
{
    const RegistryPtr& registry = m_dir.Registry();
    const ULONGLONG page = registry->Pages().AllocatePages(1);
    if (page == 0)
        ThrowStg(E_FAIL);
    try {
        const ULONGLONG id = registry->NewElementId();
        auto element = ComPtr<CRawElement>::Adopt(new CRawElement(registry, page, true, this, id));
        if (addEntry) {
            ComPtr<CPagedFile> bucket = m_dir.OpenBucket(id, true);
            m_dir.AddEntry({ STGKIND_RECORD, id, page, 0 }, *bucket);
            registry->ReleaseExclusive(bucket);
        }
        return element;
    } catch (...) {
        registry->Pages().FreeChain(page);
        throw;
    }
}

// The element is made without editInPlace, so a later save writes a new chain beside the stored
// one. A damaged record still opens, with the values read up to the damage, while an id of another
// kind is an error.
ComPtr<CDbRecord> CTableStorage::OpenRecordImpl(ULONGLONG id)
{
    const RegistryPtr& registry = m_dir.Registry();
    CDirectory::Found found = m_dir.FindChild(id, false, false);
    if (found.kind != STGKIND_RECORD)
        ThrowStg(E_FAIL);
    auto record = ComPtr<CDbRecord>::Adopt(new CDbRecord(this, id));
    record->SetElement(
        ComPtr<CRawElement>::Adopt(new CRawElement(registry, found.firstPage, false, this, id)));
    record->LoadImpl();
    return record;
}

// Runs the operation through RunLocked with the registry shared by the directory and its records,
// so methods with Impl in their name can be called inside it and do no locking of the registry
// themselves.
template <class Op> HRESULT CTableStorage::Locked(DWORD* detail, Op&& op)
{
    return RunLocked(m_dir.Registry(), detail, static_cast<Op&&>(op));
}

STDMETHODIMP CTableStorage::CreateRecord(IDbRecord** out)
{
    if (!out)
        return E_POINTER;
    return Locked(nullptr, [&] {
        // No page or directory entry is made yet: a record that is dropped without Save leaves
        // nothing behind in the file.
        const ULONGLONG id = m_dir.Registry()->NewElementId();
        *out = static_cast<IDbRecord*>(new CDbRecord(this, id));
        return S_OK;
    });
}

STDMETHODIMP CTableStorage::OpenCursor(IDbTable** out)
{
    if (!out)
        return E_POINTER;
    return Locked(nullptr, [&] {
        // The cursor receives the ids that stand in the index at this moment, leaving out children
        // of other kinds. It is rewound once after filling and handed out only when complete, so a
        // failure on the way releases it.
        auto cursor = ComPtr<CDbTable>::Adopt(new CDbTable(this));
        for (const auto& [id, kind] : m_dir.Index())
            if (kind == STGKIND_RECORD)
                cursor->AddRecordIdImpl(id);
        cursor->RewindImpl();
        *out = static_cast<IDbTable*>(cursor.Detach());
        return S_OK;
    });
}

STDMETHODIMP CTableStorage::BeginEnum(StgEnumEntry* entry)
{
    // This and the calls below that pass straight to m_dir add only the registry lock; results and
    // errors are those of the directory.
    return Locked(nullptr, [&] { return m_dir.BeginEnum(entry); });
}
STDMETHODIMP CTableStorage::EndEnum(StgEnumEntry* entry)
{
    return Locked(nullptr, [&] { return m_dir.EndEnum(entry); });
}
STDMETHODIMP CTableStorage::NextEnum(StgEnumEntry* entry)
{
    return Locked(nullptr, [&] { return m_dir.NextEnum(entry); });
}
STDMETHODIMP CTableStorage::GetChildName(ULONGLONG id, char** name)
{
    return Locked(nullptr, [&] { return m_dir.GetChildName(id, name); });
}
STDMETHODIMP CTableStorage::GetName(char** name)
{
    return Locked(nullptr, [&] { return m_dir.GetName(name); });
}
STDMETHODIMP CTableStorage::OpenStorageById(ULONGLONG id, IStgElement** out)
{
    return Locked(nullptr, [&] { return m_dir.OpenStorageById(id, out); });
}
STDMETHODIMP CTableStorage::OpenStorage(const char* name, IStgElement** out)
{
    return Locked(nullptr, [&] { return m_dir.OpenStorage(name, out); });
}
STDMETHODIMP CTableStorage::CreateStorage(
    const char* name, DWORD buckets, IStgElement** out, ULONGLONG* id, DWORD* detail)
{
    return Locked(detail, [&] { return m_dir.CreateStorage(name, buckets, out, id, detail); });
}
STDMETHODIMP CTableStorage::DestroyElement(ULONGLONG id, DWORD* detail)
{
    return Locked(detail, [&] { return m_dir.DestroyElement(id, detail); });
}
STDMETHODIMP CTableStorage::OpenStreamById(ULONGLONG, IStgStream**)
{
    // A table takes no named streams as children; stream data belongs to the fields of its
    // records.
    return E_NOTIMPL;
}
STDMETHODIMP CTableStorage::OpenStream(const char*, IStgStream**)
{
    return E_NOTIMPL;
}
STDMETHODIMP CTableStorage::CreateStream(const char*, IStgStream**, ULONGLONG*, DWORD*)
{
    return E_NOTIMPL;
}
STDMETHODIMP CTableStorage::CreateTable(const char* name, DWORD buckets,
    const FieldDefinition* fields, IDbTableSource** out, ULONGLONG* id, DWORD* detail)
{
    return Locked(
        detail, [&] { return m_dir.CreateTable(name, buckets, fields, out, id, detail); });
}
STDMETHODIMP CTableStorage::OpenTable(const char* name, IDbTableSource** out)
{
    return Locked(nullptr, [&] { return m_dir.OpenTable(name, out); });
}
STDMETHODIMP CTableStorage::SetChild(ULONGLONG id, IUnknown* chain, DWORD kind, DWORD* detail)
{
    return Locked(detail, [&] { return m_dir.SetChild(id, chain, kind, detail); });
}
STDMETHODIMP CTableStorage::Open(ULONGLONG firstPage, IElementRegistry* registry, DWORD loadIndex)
{
    // Compared by identity: the table can be pointed at another page only within the registry it
    // was made with, since its directory and open records depend on that one.
    if (!registry || static_cast<IElementRegistry*>(m_dir.Registry().get()) != registry)
        return E_INVALIDARG;
    if (firstPage == 0)
        return E_INVALIDARG;
    return Locked(nullptr, [&] {
        // Read into a fresh table: a header or catalogue that cannot be read leaves this one
        // as it was.
        ComPtr<CTableStorage> opened = OpenAt(m_dir.Registry(), firstPage, loadIndex != 0);
        m_dir = opened->m_dir;
        m_fields = opened->m_fields;
        return S_OK;
    });
}
STDMETHODIMP CTableStorage::DestroyStorage()
{
    return Locked(nullptr, [&] { return m_dir.DestroyStorage(); });
}
STDMETHODIMP CTableStorage::DestroyAllChildren(DWORD* detail)
{
    return Locked(detail, [&] { return m_dir.DestroyAllChildren(detail); });
}
STDMETHODIMP CTableStorage::CreateRecordElement(
    IUnknown*, DWORD kind, IStgRawElement** out, ULONGLONG* id, DWORD* detail)
{
    if (kind != STGKIND_RECORD)
        return E_FAIL;
    if (!out)
        return E_POINTER;
    return Locked(detail, [&] {
        // Here the entry is made at once, unlike in SaveImpl, so the returned id can be found in
        // the directory before any data was committed.
        ComPtr<CRawElement> element = CreateRecordElementImpl();
        if (id)
            *id = element->Id();
        if (detail)
            *detail = 0;
        *out = element.Detach();
        return S_OK;
    });
}
STDMETHODIMP CTableStorage::OpenRecord(ULONGLONG id, IDbRecord** out)
{
    if (!out)
        return E_POINTER;
    return Locked(nullptr, [&] {
        ComPtr<CDbRecord> record = OpenRecordImpl(id);
        *out = static_cast<IDbRecord*>(record.Detach());
        return S_OK;
    });
}
STDMETHODIMP CTableStorage::DeleteRecord(ULONGLONG)
{
    return S_OK;
}
