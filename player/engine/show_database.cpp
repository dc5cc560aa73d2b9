// player/engine/show_database.cpp
//
// CShowDatabase and CShowTable over the storage engine's connection and cursors. The engine
// hands out copies (texts and blocks from the task allocator, stream references); each value
// is converted into a PropertyValue and the engine's storage given back at once.
#include "player/engine/show_database.h"

#include "storage/kdstg.h"

#include "platform/ole/ref_counted.h"

#include <cstring>

// Wraps the storage engine's connection, table source and cursor in two COM objects.
// CreateShowDatabase gives a closed database, Open attaches a connection to it, and OpenTable
// makes a table object that holds its own references to source and cursor. Field data flows
// through CShowTable::GetValue, on which GetRecordId and ReadEntity are both built. The table
// object has one position, so what a read returns depends on the last successful move or seek.
const IID IID_IShowDatabase
    = { 0xA1579242, 0xBB19, 0x4D74, { 0x82, 0x57, 0x5B, 0x69, 0xD7, 0x4E, 0x7B, 0x08 } };
const IID IID_IShowTable
    = { 0x792A3862, 0x97B9, 0x4D22, { 0xBD, 0x2C, 0x2E, 0x92, 0xCC, 0x16, 0x82, 0x71 } };

BOOL EntityFileInfo::SameFile(const EntityFileInfo& other) const
{
    // Only this object's size of 0 matches any size, so the test is not symmetric: with sizes 0
    // here and 500 in other it can hold, while the reverse call fails.
    return path.CompareNoCase(other.path) == 0 && modified == other.modified
        && created == other.created && (size == 0 || size == other.size);
}

namespace {

// A raw engine value that gives back what the engine handed out.
struct RawValue {
    // Zeroed, so that after a failed engine call there is no pointer for the destructor to free.
    TypedValue v {};
    ~RawValue()
    {
        if (v.type == STGVT_TEXT && v.text)
            CoTaskMemFree(v.text);
        else if (v.type == STGVT_BYTES && v.data)
            CoTaskMemFree(v.data);
        else if (v.type == STGVT_STREAM)
            ComPtr<IUnknown>::Adopt(v.stream).Reset(); // the value's reference
    }
};

// A null cursor is a valid state, made by OpenTable when the engine gives none: the counting
// methods then answer 0 and the moving and reading ones E_FAIL.
class CShowTable final : public CRefCounted<Implements<IShowTable, IID_IShowTable>> {
public:
    CShowTable(IDbTableSource* owner, IDbTable* cursor)
        : m_owner(owner)
        , m_cursor(cursor)
    {
    }

    // A null output is an invalid argument here, as the player's own objects answer.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        return ppv ? CRefCounted::QueryInterface(riid, ppv) : E_INVALIDARG;
    }

    STDMETHODIMP Move(LONG steps, DWORD* moved) override
    {
        if (!m_cursor)
            return E_FAIL;
        DWORD status = 0, count = 0;
        HRESULT hr;
        // Zero steps take the backward branch with a count of 0. The step is widened before it is
        // negated because -2147483648 has no positive LONG, while 2147483648 fits a DWORD.
        if (steps >= 1)
            hr = m_cursor->MoveNext(&status, static_cast<DWORD>(steps), &count);
        else
            hr = m_cursor->MovePrevious(
                &status, static_cast<DWORD>(-static_cast<LONGLONG>(steps)), &count);
        if (FAILED(hr))
            return hr;
        if (moved)
            *moved = count;
        // S_FALSE passes a SUCCEEDED test, so a caller that must know whether the cursor really
        // advanced has to look at moved, as WalkTable does.
        return status == KDSTG_STATUS_END ? S_FALSE : hr;
    }
    STDMETHODIMP MoveFirst() override
    {
        if (!m_cursor)
            return E_FAIL;
        DWORD status = 0;
        return m_cursor->MoveFirst(&status);
    }
    STDMETHODIMP MoveLast() override
    {
        if (!m_cursor)
            return E_FAIL;
        DWORD status = 0;
        return m_cursor->MoveLast(&status);
    }
    STDMETHODIMP Seek(ULONGLONG id) override
    {
        if (!m_cursor)
            return E_FAIL;
        if (id == 0)
            return E_INVALIDARG;
        // The answer is a BOOL carried in an HRESULT. TRUE is 1 and FALSE is 0, and both pass
        // SUCCEEDED, so callers have to compare with TRUE. An engine failure also reads as FALSE.
        DWORD status = KDSTG_STATUS_NOTFOUND;
        if (FAILED(m_cursor->Seek(id, &status)))
            return FALSE;
        return status == KDSTG_STATUS_OK ? TRUE : FALSE;
    }
    STDMETHODIMP_(DWORD) GetCount() override
    {
        DWORD count = 0;
        // A failure and an empty table both give 0.
        if (!m_cursor || FAILED(m_cursor->GetRecordCount(&count)))
            return 0;
        return count;
    }
    STDMETHODIMP_(DWORD) GetPosition() override
    {
        DWORD index = 0;
        if (!m_cursor || FAILED(m_cursor->GetPosition(&index)))
            return 0;
        return index;
    }
    STDMETHODIMP Clone(IShowTable** table) override
    {
        if (!table)
            return E_INVALIDARG;
        *table = nullptr;
        if (!m_cursor)
            return E_FAIL;
        // The new object takes its own reference to the copied cursor and shares the table source;
        // the local reference ends with this call.
        ComPtr<IDbTable> copy;
        const HRESULT hr = m_cursor->Clone(copy.GetAddressOf());
        if (FAILED(hr))
            return hr;
        *table = new (std::nothrow) CShowTable(m_owner.Get(), copy.Get());
        return *table ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP GetRecordId(ULONGLONG* id) override
    {
        PropertyValue value;
        const HRESULT hr = GetValue(KDSTG_RECORD_ID_FIELD, &value);
        // The two halves are joined again: value 5 with extra 1 is 0x100000005. A null id merely
        // tests that the record can be read.
        if (SUCCEEDED(hr) && id)
            *id = value.value | (static_cast<ULONGLONG>(value.extra) << 32);
        return hr;
    }
    STDMETHODIMP GetValue(LPCSTR field, PropertyValue* value) override
    {
        if (!field || !value)
            return E_INVALIDARG;
        if (!m_cursor)
            return E_FAIL;
        // The engine's storage lives until this object leaves scope, on the early returns too, so
        // each case below must copy what it needs or take its own reference.
        RawValue raw;
        const HRESULT hr = m_cursor->GetValue(field, &raw.v);
        if (FAILED(hr))
            return hr;
        switch (raw.v.type) {
        case STGVT_INT32:
            value->SetScalar(PVK_UINT32, static_cast<DWORD>(raw.v.i32));
            break;
        case STGVT_INT64: {
            const auto bits = static_cast<ULONGLONG>(raw.v.i64);
            value->SetScalar(PVK_INT64, static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32));
            break;
        }
        case STGVT_TEXT:
            // A null text leaves value as the caller passed it and still succeeds.
            if (raw.v.text) {
                const std::string utf8 = glimmora::os::Utf8FromWide(raw.v.text);
                if (!value->SetText(utf8.data(), static_cast<DWORD>(utf8.size())))
                    return E_OUTOFMEMORY;
            }
            break;
        case STGVT_BYTES:
            if (!value->SetBinary(raw.v.data, raw.v.data ? raw.v.aux : 0))
                return E_OUTOFMEMORY;
            break;
        case STGVT_STREAM:
            value->SetUnknown(raw.v.stream);
            // The stream's length travels beside the pointer; ReadStreamBytes receives it as the
            // declared size.
            value->extra = raw.v.aux;
            break;
        // A type not listed here succeeds without setting value, so callers have to check the kind
        // as well as the result.
        default:
            break;
        }
        return hr;
    }
    STDMETHODIMP ReadEntity(EntityInfo* entity) override
    {
        if (!entity)
            return E_INVALIDARG;
        if (!m_cursor)
            return E_FAIL;
        // String assignments can throw, and no C++ exception may cross a COM method.
        try {
            // The target pointer is untyped, so the kind in each row must match the member's type:
            // CString for Text, DWORD for Number, ULONGLONG for Number64.
            struct Field {
                LPCSTR name;
                enum { Text, Number, Number64 } kind;
                void* target;
            };
            const Field fields[] = {
                { KDSTG_RECORD_ID_FIELD, Field::Number64, &entity->recordId },
                { "F_PATH", Field::Text, &entity->file.path },
                { "F_CAPTION", Field::Text, &entity->data.caption },
                { "F_SOUND_PATH", Field::Text, &entity->data.soundPath },
                { "F_SIZE", Field::Number, &entity->file.size },
                { "F_MODIFIED", Field::Number64, &entity->file.modified },
                { "F_FORMAT", Field::Number, &entity->image.format },
                { "F_WIDTH", Field::Number, &entity->image.width },
                { "F_HEIGHT", Field::Number, &entity->image.height },
                { "F_BPP", Field::Number, &entity->image.bitsPerPixel },
            };
            for (const Field& f : fields) {
                // A fresh value for each field: GetValue can succeed without setting it, and one
                // kept from the previous field would then be taken for this one.
                PropertyValue value;
                const HRESULT hr = GetValue(f.name, &value);
                if (FAILED(hr))
                    return hr;
                switch (f.kind) {
                case Field::Text:
                    *static_cast<CString*>(f.target)
                        = value.kind == PVK_TEXT && value.text ? CString(value.text) : CString();
                    break;
                // Either integer width is accepted, and a 64-bit value gives only its low word.
                case Field::Number:
                    // A text, block or stream value has no number: its word is a pointer.
                    *static_cast<DWORD*>(f.target)
                        = value.kind == PVK_UINT32 || value.kind == PVK_INT64 ? value.value : 0;
                    break;
                // A 32-bit value is widened with a high word of zero, and other kinds give 0.
                case Field::Number64:
                    *static_cast<ULONGLONG*>(f.target) = value.kind == PVK_INT64
                        ? value.value | (static_cast<ULONGLONG>(value.extra) << 32)
                        : (value.kind == PVK_UINT32 ? value.value : 0);
                    break;
                }
            }
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    // Held so that the source lives as long as the cursor and can be shared with clones.
    ComPtr<IDbTableSource> m_owner;
    ComPtr<IDbTable> m_cursor;
};

class CShowDatabase final : public CRefCounted<Implements<IShowDatabase, IID_IShowDatabase>> {
public:
    ~CShowDatabase() override { Close(); }

    // A null output is an invalid argument here, as the player's own objects answer.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        return ppv ? CRefCounted::QueryInterface(riid, ppv) : E_INVALIDARG;
    }

    STDMETHODIMP Open(LPCSTR path, DWORD access, DWORD containerOffset) override
    {
        if (!path)
            return E_INVALIDARG;
        // An open connection is never replaced; the caller has to Close first.
        if (m_connection)
            return E_FAIL;
        ComPtr<IUnknown> object;
        const DWORD detail
            = kdStgOpenDBConnection(path, nullptr, access, containerOffset, object.GetAddressOf());
        if (detail != KDSTG_DETAIL_OK || !object)
            return E_FAIL;
        ComPtr<IDbConnection> connection = object.As<IDbConnection>();
        if (!connection)
            return E_FAIL;
        // Set only once the needed interface is in hand, so a failed Open leaves the object closed
        // and free to be tried again.
        m_connection = std::move(connection);
        return S_OK;
    }
    STDMETHODIMP Close() override
    {
        // Closing twice is harmless. Tables opened earlier hold references of their own, which
        // this does not release.
        m_connection = nullptr;
        return S_OK;
    }
    STDMETHODIMP OpenTable(LPCSTR name, IShowTable** table) override
    {
        if (!name || !table)
            return E_INVALIDARG;
        *table = nullptr;
        if (!m_connection)
            return E_FAIL;
        ComPtr<IDbTableSource> source;
        HRESULT hr = m_connection->OpenTable(name, source.GetAddressOf());
        if (FAILED(hr))
            return hr;
        if (!source)
            return E_FAIL;
        ComPtr<IDbTable> cursor;
        // A missing cursor is not a failure here: the caller gets S_OK and a table that reports no
        // records.
        if (FAILED(source->OpenCursor(cursor.GetAddressOf())))
            cursor = nullptr;
        *table = new (std::nothrow) CShowTable(source.Get(), cursor.Get());
        return *table ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP Reserved(DWORD) override { return E_NOTIMPL; }

private:
    ComPtr<IDbConnection> m_connection;
};

} // namespace

HRESULT CreateShowDatabase(IShowDatabase** database)
{
    if (!database)
        return E_INVALIDARG;
    *database = new (std::nothrow) CShowDatabase();
    return *database ? S_OK : E_OUTOFMEMORY;
}
