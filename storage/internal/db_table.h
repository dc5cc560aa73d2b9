// storage/internal/db_table.h
//
// The outer layer of the library: the cursor over a table's records (CDbTable) and the
// database connection (CDbConnection), which opens a file and walks an inner path of
// backslash-separated storage names to the storage it works on.
#pragma once

#include "platform/ole/ref_counted.h"
#include "storage/internal/table_storage.h"

#include <map>
#include <vector>

class CDbTable final
    : public CRefCounted<Implements<IDbTable>, Implements<IDbTableLoader, IID_IDbTableLoader>> {
public:
    explicit CDbTable(CTableStorage* table);

    void AddRecordIdImpl(ULONGLONG id) { m_ids.push_back(id); }
    void RewindImpl();

    // IDbTable
    STDMETHODIMP MoveNext(DWORD* status, DWORD count, DWORD* moved) override;
    STDMETHODIMP MovePrevious(DWORD* atStart, DWORD count, DWORD* moved) override;
    STDMETHODIMP Seek(ULONGLONG id, DWORD* status) override;
    STDMETHODIMP GetRecordCount(DWORD* count) override;
    STDMETHODIMP GetPosition(DWORD* index) override;
    STDMETHODIMP MoveFirst(DWORD* status) override;
    STDMETHODIMP MoveLast(DWORD* status) override;
    STDMETHODIMP GetFieldInfo(const char* field, FieldDefinition* info) override;
    STDMETHODIMP GetValue(const char* field, TypedValue* out) override;
    STDMETHODIMP SetValue(const char* field, const TypedValue* in) override;
    STDMETHODIMP Update() override;
    STDMETHODIMP Clone(IDbTable** out) override;
    STDMETHODIMP Delete() override;
    // IDbTableLoader
    STDMETHODIMP AddRecordId(ULONGLONG id) override;
    STDMETHODIMP Rewind() override;

private:
    ~CDbTable();
    ComPtr<CDbRecord> TryOpen(size_t index);
    DWORD MoveNextImpl(DWORD count, DWORD* moved);
    DWORD MoveLastImpl();
    void MoveFirstFrom(size_t from);

    ComPtr<CTableStorage> m_table;
    RegistryPtr m_registry;
    std::vector<ULONGLONG> m_ids; // in the order added (ascending from OpenCursor)
    long long m_place = -1; // index into m_ids; -1 before the first move
    ComPtr<CDbRecord> m_current;
    std::map<ULONGLONG, ComPtr<CDbRecord>> m_changed; // saved at Update, ascending id
    std::vector<ULONGLONG> m_deleted;
};

class CDbConnection final : public CRefCounted<Implements<IDbConnectionInit>,
                                Implements<IDbConnection, IID_IDbConnection>> {
public:
    CDbConnection() = default;

    // IDbConnectionInit
    STDMETHODIMP Open(const char* path, const char* innerPath, DWORD access, DWORD baseOffset,
        DWORD* detail) override;
    STDMETHODIMP SetOption(DWORD value) override;
    // IDbConnection
    STDMETHODIMP OpenTable(const char* name, IDbTableSource** out) override;
    STDMETHODIMP CreateTable(const char* name, DWORD buckets, const FieldDefinition* fields,
        IDbTableSource** out, ULONGLONG* id, DWORD* detail) override;

private:
    ~CDbConnection() = default;

    ComPtr<IStgElement> m_element; // the storage the inner path named
};
