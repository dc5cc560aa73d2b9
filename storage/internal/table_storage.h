// storage/internal/table_storage.h
//
// Tables (kind 3): a storage element whose children are records (kind 4), plus a field
// catalogue chain. CTableStorage creates and opens tables and hands out records, cursors and
// record elements; CRawElement is one record's data chain, rewritten copy-on-write;
// CDbRecord holds one value object per field and reads and writes the record encoding.
//
// Field record:  u64 id | u32 type | u32 L | L name bytes | u32 param1 | u32 param2 |
//                u32 param3 | u32 more (0 in the last)
// Record chain:  u32 0x00010000 | u32 C | C x (u64 field id, u32 type code, body)
#pragma once

#include "platform/ole/ref_counted.h"
#include "storage/internal/stg_element.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#define KDSTG_RECORD_FORMAT 0x00010000u

struct FieldRecord {
    DWORD type = 0;
    DWORD param1 = 0;
    ULONGLONG id = 0;
    DWORD param2 = 0;
    DWORD param3 = 0;
};
using FieldMap = std::map<std::string, FieldRecord>; // exact, byte by byte

class CTableStorage;
class CDbRecord;

// Engine-internal: one record's data chain.
struct IStgRawElement : IUnknown {
    STDMETHOD(GetStream)(IPagedFile** chain, DWORD forReading) PURE; // 3
    STDMETHOD(Commit)(DWORD* detail) PURE; // 4
    STDMETHOD(Close)() PURE; // 5

protected:
    ~IStgRawElement() = default;
};

class CRawElement final : public CRefCounted<Implements<IStgRawElement>> {
public:
    CRawElement(RegistryPtr registry, ULONGLONG firstPage, bool editInPlace, CTableStorage* parent,
        ULONGLONG id);

    ComPtr<CPagedFile> GetStreamImpl(bool forReading);
    void CommitImpl();
    void CloseImpl();
    ULONGLONG Id() const { return m_id; }
    ULONGLONG FirstPage() const { return m_firstPage; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP GetStream(IPagedFile** chain, DWORD forReading) override;
    STDMETHODIMP Commit(DWORD* detail) override;
    STDMETHODIMP Close() override;

private:
    ~CRawElement();
    void DropUncommitted();

    RegistryPtr m_registry;
    ComPtr<CTableStorage> m_parent;
    ULONGLONG m_id;
    ULONGLONG m_firstPage; // of the current chain
    bool m_editInPlace; // a new record's element: writes go into its own first chain
    ComPtr<CPagedFile> m_current;
    bool m_currentExclusive = false;
    ComPtr<CPagedFile> m_new; // the chain being written, until Commit
};

// One field's value; not reference counted, owned by its record.
class CDbValue {
public:
    virtual ~CDbValue() = default;
    virtual HRESULT Get(TypedValue* out) = 0;
    virtual HRESULT Set(const TypedValue* in, CDbRecord& record) = 0;
    virtual DWORD StoredType() const = 0;
    virtual void ReadBody(CPagedFile& chain) = 0; // throws on a short or bad body
    virtual void Write(CPagedFile& chain, CDbRecord& record) = 0;
    // After the record's new chain is in place: chains this value no longer names go.
    virtual void AfterCommit(CDbRecord&) { }
    virtual void AfterFailedSave(CDbRecord&) { }

    // A value object for a field type (null for types outside 1 to 10).
    static std::unique_ptr<CDbValue> Make(DWORD fieldType, const FieldRecord& field);
};

class CDbRecord final
    : public CRefCounted<Implements<IDbRecord>, Implements<IDbRecordLink, IID_IDbRecordLink>> {
public:
    CDbRecord(CTableStorage* table, ULONGLONG id);

    ULONGLONG Id() const { return m_id; }
    const RegistryPtr& Registry() const { return m_registry; }
    void AddStreamImpl(CPagedFile* chain);
    void RemoveStreamImpl(CPagedFile* chain);
    void SetElement(ComPtr<CRawElement> element) { m_element = std::move(element); }
    void LoadImpl();
    HRESULT SaveImpl();

    // IDbRecord
    STDMETHODIMP GetFieldInfo(const char* field, FieldDefinition* info) override;
    STDMETHODIMP GetValue(const char* field, TypedValue* out) override;
    STDMETHODIMP SetValue(const char* field, const TypedValue* in) override;
    STDMETHODIMP Save() override;
    STDMETHODIMP CreateStream(IPageStream** out) override;
    // IDbRecordLink
    STDMETHODIMP RemoveStream(IUnknown* chain) override;
    STDMETHODIMP AddStream(IUnknown* chain) override;
    STDMETHODIMP SetDataElement(IStgRawElement* element) override;
    STDMETHODIMP Load() override;

private:
    ~CDbRecord();

    ComPtr<CTableStorage> m_table;
    RegistryPtr m_registry;
    ULONGLONG m_id;
    FieldMap m_fields;
    std::map<ULONGLONG, std::unique_ptr<CDbValue>> m_values; // by field id, ascending
    ComPtr<CRawElement> m_element;
    std::vector<ComPtr<CPagedFile>> m_streams; // made by CreateStream, not yet saved
    std::mutex m_streamsLock;
};

class CTableStorage final : public CRefCounted<Implements<IDbTableSource>,
                                Implements<ITableDefinition, IID_ITableDefinition>,
                                Implements<IStgElementControl, IID_IStgElementControl>,
                                Implements<ITableStorage, IID_ITableStorage>> {
public:
    explicit CTableStorage(RegistryPtr registry)
        : m_dir(std::move(registry))
    {
    }

    static ComPtr<CTableStorage> CreateAt(const RegistryPtr& registry, ULONGLONG firstPage,
        DWORD pageCount, ULONGLONG id, const std::string& name, const FieldDefinition* fields);
    static ComPtr<CTableStorage> OpenAt(
        const RegistryPtr& registry, ULONGLONG firstPage, bool loadIndex);

    CDirectory& Directory() { return m_dir; }
    const FieldMap& Fields() const { return m_fields; }
    // A record element over a new page. With addEntry clear the table's entry is left to the
    // element's first commit, so that it is written only once the record's data is.
    ComPtr<CRawElement> CreateRecordElementImpl(bool addEntry = true);
    ComPtr<CDbRecord> OpenRecordImpl(ULONGLONG id);

    // IDbTableSource
    STDMETHODIMP CreateRecord(IDbRecord** out) override;
    STDMETHODIMP OpenCursor(IDbTable** out) override;
    // ITableDefinition (the storage element's operations over the table's children)
    STDMETHODIMP BeginEnum(StgEnumEntry* entry) override;
    STDMETHODIMP EndEnum(StgEnumEntry* entry) override;
    STDMETHODIMP NextEnum(StgEnumEntry* entry) override;
    STDMETHODIMP GetChildName(ULONGLONG id, char** name) override;
    STDMETHODIMP GetName(char** name) override;
    STDMETHODIMP OpenStorageById(ULONGLONG id, IStgElement** out) override;
    STDMETHODIMP OpenStorage(const char* name, IStgElement** out) override;
    STDMETHODIMP CreateStorage(
        const char* name, DWORD buckets, IStgElement** out, ULONGLONG* id, DWORD* detail) override;
    STDMETHODIMP DestroyElement(ULONGLONG id, DWORD* detail) override;
    STDMETHODIMP OpenStreamById(ULONGLONG id, IStgStream** out) override;
    STDMETHODIMP OpenStream(const char* name, IStgStream** out) override;
    STDMETHODIMP CreateStream(
        const char* name, IStgStream** out, ULONGLONG* id, DWORD* detail) override;
    STDMETHODIMP CreateTable(const char* name, DWORD buckets, const FieldDefinition* fields,
        IDbTableSource** out, ULONGLONG* id, DWORD* detail) override;
    STDMETHODIMP OpenTable(const char* name, IDbTableSource** out) override;
    // IStgElementControl
    STDMETHODIMP SetChild(ULONGLONG id, IUnknown* chain, DWORD kind, DWORD* detail) override;
    STDMETHODIMP Open(ULONGLONG firstPage, IElementRegistry* registry, DWORD loadIndex) override;
    STDMETHODIMP DestroyStorage() override;
    STDMETHODIMP DestroyAllChildren(DWORD* detail) override;
    // ITableStorage
    STDMETHODIMP CreateRecordElement(
        IUnknown* owner, DWORD kind, IStgRawElement** out, ULONGLONG* id, DWORD* detail) override;
    STDMETHODIMP OpenRecord(ULONGLONG id, IDbRecord** out) override;
    STDMETHODIMP DeleteRecord(ULONGLONG id) override;

private:
    ~CTableStorage() = default;
    template <class Op> HRESULT Locked(DWORD* detail, Op&& op);
    void LoadCatalog();

    CDirectory m_dir;
    FieldMap m_fields;
};
