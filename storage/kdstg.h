// storage/kdstg.h
//
// The storage library's public face: the three exported functions, every component-style
// interface of the engine in slot order, their identifiers, the records that cross them,
// the field and value types and the result and detail codes. Callers (the main library's
// slideshow export, the players) include only this header. The interfaces are abstract
// classes whose virtual methods are declared in slot order after IUnknown's three; the
// engine's objects answer them through QueryInterface.
//
// Ownership: objects handed out carry one reference the receiver releases; strings and byte
// blocks handed out come from CoTaskMemAlloc and are freed by the caller with CoTaskMemFree.
// Element and field names are single-byte text; value text is UTF-16 (WCHAR).
#pragma once

#include "platform/ole/guid.h"
#include "platform/ole/stream.h" // STREAM_SEEK_SET, _CUR, _END
#include "platform/ole/task_memory.h"
#include "platform/ole/unknown.h"
#include "platform/win32/kernel/kernel.h"

// --- Interface identifiers --------------------------------------------------------------------
// The objects' own interfaces (IStgElement, IDbTableSource, IDbTable, IDbRecord, IStgStream,
// IDbConnectionInit) have no identifier: QueryInterface(IID_IUnknown) returns them.
extern const IID IID_IDbConnection; // {278EB130-F7BC-11D6-9350-00104B7A6B3F}
extern const IID IID_IStgElementControl; // {1DE1A649-00DF-4214-966B-C61C40410DBF}
extern const IID IID_ITableDefinition; // {19C33893-A85A-48BC-8032-4F1C81AED1E8}
extern const IID IID_ITableStorage; // {560CD470-3F4D-11D7-935A-00104B7A6B3F}
extern const IID IID_IDbTableLoader; // {B87744C0-3F55-11D7-935A-00104B7A6B3F}
extern const IID IID_IDbRecordLink; // {0A4071E0-3F52-11D7-935A-00104B7A6B3F}
extern const IID IID_ITransactedElement; // {E1000A90-3F52-11D7-935A-00104B7A6B3F}
extern const IID IID_IPagedFile; // {31C448A0-3442-11D7-935A-00104B7A6B3F}
extern const IID IID_IPageStream; // {32D92BE0-2712-11D7-9359-00104B7A6B3F}

// --- Result and detail codes ------------------------------------------------------------------
// Operations return S_OK, E_FAIL, E_POINTER, E_INVALIDARG, E_OUTOFMEMORY, E_NOINTERFACE,
// E_NOTIMPL, or this one: a stream value was read that has no stream. Arguments are checked
// before anything changes: a missing out-pointer gives E_POINTER; a missing name, field list
// or value, a bucket count of 0 or 0xFFFFFFFF, a field named twice or of a type outside
// STGFT_INT16..STGFT_BLOB, a child kind outside STGKIND_STORAGE..STGKIND_RECORD or a seek
// origin beyond STREAM_SEEK_END give E_INVALIDARG; and such a call has changed nothing.
#define KDSTG_E_NOSTREAM (static_cast<HRESULT>(0x80070002u))

// Detail codes (u32) of the exported functions and the operations with a detail argument:
// 0 success, a system error code of the failing file call, or one of these.
#define KDSTG_DETAIL_OK 0u
#define KDSTG_DETAIL_CANNOT_START 0x80000001u // engine not started, base offset or view bad
#define KDSTG_DETAIL_FILE_EXISTS 0x80000003u // the file to be created exists already
#define KDSTG_DETAIL_PAGE_SIZE                                                                     \
    0x80000004u // the page size is below KDSTG_MIN_PAGE_SIZE (or above 16 MB)
#define KDSTG_DETAIL_STORAGE_EXISTS 0x80000005u // a child storage with that id exists
#define KDSTG_DETAIL_TABLE_EXISTS 0x80000006u // a child table with that id exists

#define KDSTG_MIN_PAGE_SIZE 124u
#define KDSTG_DEFAULT_PAGE_SIZE 4096u

// --- Element kinds (StgEnumEntry::kind and child entries) -------------------------------------
#define STGKIND_STORAGE 1u
#define STGKIND_STREAM 2u
#define STGKIND_TABLE 3u
#define STGKIND_RECORD 4u
#define STGKIND_NONE 0xFFFFFFFFu // the enumeration has no further child (id 0)

// --- Field types (FieldDefinition::type) ------------------------------------------------------
#define STGFT_INT16 1u // 16-bit integer
#define STGFT_INT32 2u // 32-bit integer
#define STGFT_INT64 3u // 64-bit integer
#define STGFT_VALUE4 4u // 4-byte value, not interpreted; parameter 2 kept
#define STGFT_VALUE8 5u // 8-byte value, not interpreted; parameter 2 kept
#define STGFT_VALUE4B 6u // 4-byte value, not interpreted
#define STGFT_TEXT 7u // UTF-16 text of at most parameter-1 characters
#define STGFT_LONGTEXT 8u // UTF-16 text
#define STGFT_STREAM 9u // a byte sequence in a chain of its own
#define STGFT_BLOB 10u // byte block

// --- Value types (TypedValue::type) -----------------------------------------------------------
#define STGVT_INT16 1u // field type 1; the low 16 bits of the first 4 data bytes
#define STGVT_INT32 2u // field type 2
#define STGVT_INT64 3u // field type 3 (and the pseudo-field F_RECORD_ID)
#define STGVT_VALUE4 4u // field type 4
#define STGVT_VALUE8 5u // field type 5
#define STGVT_VALUE4B 6u // field type 6
#define STGVT_TEXT 7u // field types 7 and 8: zero-terminated UTF-16 text
#define STGVT_BYTES 8u // field type 10 (aux = byte count); on writing also field type 9
#define STGVT_STREAM 9u // field type 9: an IPageStream (reading) or IPagedFile (writing)

// Every record answers this pseudo-field with its record id (STGVT_INT64).
#define KDSTG_RECORD_ID_FIELD "F_RECORD_ID"

// Cursor move statuses.
#define KDSTG_STATUS_OK 0u
#define KDSTG_STATUS_END 2u // the end was reached, or no record could be opened
#define KDSTG_STATUS_NOTFOUND 4u // Seek: no record with that id in the cursor

// --- Records crossing the interfaces ----------------------------------------------------------
// (In-memory only; they hold pointers, so their size follows the platform's pointer width.)

// One child of an enumeration: kind STGKIND_NONE and id 0 when there is no further child.
struct StgEnumEntry {
    DWORD handle; // the enumeration this entry belongs to
    ULONGLONG id; // child element id
    DWORD kind; // STGKIND_*
};

// One field of a table to be created; an array ends with the entry whose more is 0.
struct FieldDefinition {
    const char* name; // zero-terminated single-byte text
    DWORD type; // STGFT_*
    DWORD param1; // maximum characters for STGFT_TEXT
    DWORD param2; // kept with STGFT_VALUE4 and STGFT_VALUE8 values
    DWORD param3; // kept with every field, not interpreted
    DWORD more; // non-zero when another definition follows
};

// A field value as it crosses the interface (16 bytes).
struct TypedValue {
    DWORD type; // STGVT_*
    DWORD aux; // byte count (STGVT_BYTES), stream length (STGVT_STREAM), else 0
    union {
        BYTE bytes[8];
        SHORT i16; // STGVT_INT16
        LONG i32; // STGVT_INT32, STGVT_VALUE4, STGVT_VALUE4B
        LONGLONG i64; // STGVT_INT64, STGVT_VALUE8
        WCHAR* text; // STGVT_TEXT: task-allocator copy on reading; copied on writing
        BYTE* data; // STGVT_BYTES: task-allocator copy on reading (null when empty)
        IUnknown* stream; // STGVT_STREAM: IPageStream on reading, IPagedFile on writing
    };
};
static_assert(sizeof(TypedValue) == 16, "TypedValue is a 16-byte record");

// --- Interfaces -------------------------------------------------------------------------------
struct IStgElement;
struct IStgStream;
struct IDbTableSource;
struct IDbTable;
struct IDbRecord;
struct IPageStream;
struct IPagedFile;
struct IElementRegistry; // engine-internal
struct IStgRawElement; // engine-internal
struct IStgPage; // engine-internal; never handed across this header

// 64-bit ids are passed as one ULONGLONG argument (on the stack as two words, low first).

// The own interface of a storage element.
struct IStgElement : IUnknown {
    STDMETHOD(BeginEnum)(StgEnumEntry* entry) PURE; // 3
    STDMETHOD(EndEnum)(StgEnumEntry* entry) PURE; // 4
    STDMETHOD(NextEnum)(StgEnumEntry* entry) PURE; // 5
    STDMETHOD(GetChildName)(ULONGLONG id, char** name) PURE; // 6
    STDMETHOD(GetName)(char** name) PURE; // 7
    STDMETHOD(OpenStorageById)(ULONGLONG id, IStgElement** out) PURE; // 8
    // S_OK with *out untouched when no child storage bears the name.
    STDMETHOD(OpenStorage)(const char* name, IStgElement** out) PURE; // 9
    STDMETHOD(CreateStorage)
    (const char* name, DWORD buckets, IStgElement** out, ULONGLONG* id, DWORD* detail) PURE; // 10
    STDMETHOD(DestroyElement)(ULONGLONG id, DWORD* detail) PURE; // 11
    STDMETHOD(OpenStreamById)(ULONGLONG id, IStgStream** out) PURE; // 12
    STDMETHOD(OpenStream)(const char* name, IStgStream** out) PURE; // 13
    STDMETHOD(CreateStream)
    (const char* name, IStgStream** out, ULONGLONG* id, DWORD* detail) PURE; // 14
    STDMETHOD(CreateTable)
    (const char* name, DWORD buckets, const FieldDefinition* fields, IDbTableSource** out,
        ULONGLONG* id, DWORD* detail) PURE; // 15
    STDMETHOD(OpenTable)(const char* name, IDbTableSource** out) PURE; // 16

protected:
    ~IStgElement() = default;
};

// Engine-internal control of a storage element or table storage.
struct IStgElementControl : IUnknown {
    STDMETHOD(SetChild)(ULONGLONG id, IUnknown* chain, DWORD kind, DWORD* detail) PURE; // 3
    STDMETHOD(Open)(ULONGLONG firstPage, IElementRegistry* registry, DWORD loadIndex) PURE; // 4
    STDMETHOD(DestroyStorage)() PURE; // 5
    STDMETHOD(DestroyAllChildren)(DWORD* detail) PURE; // 6

protected:
    ~IStgElementControl() = default;
};
template <> inline constexpr const IID* kInterfaceId<IStgElementControl> = &IID_IStgElementControl;

// The own interface of a stream element.
struct IStgStream : IUnknown {
    STDMETHOD(OpenStream)(IPageStream** out, DWORD readOnly) PURE; // 3
    STDMETHOD(Commit)() PURE; // 4
    STDMETHOD(GetName)(char** name) PURE; // 5

protected:
    ~IStgStream() = default;
};

struct ITransactedElement : IUnknown {
    STDMETHOD(DestroyData)() PURE; // 3
    STDMETHOD(Detach)() PURE; // 4

protected:
    ~ITransactedElement() = default;
};
template <> inline constexpr const IID* kInterfaceId<ITransactedElement> = &IID_ITransactedElement;

// A connection's tables, in the storage its inner path named.
struct IDbConnection : IUnknown {
    STDMETHOD(OpenTable)(const char* name, IDbTableSource** out) PURE; // 3
    STDMETHOD(CreateTable)
    (const char* name, DWORD buckets, const FieldDefinition* fields, IDbTableSource** out,
        ULONGLONG* id, DWORD* detail) PURE; // 4

protected:
    ~IDbConnection() = default;
};
template <> inline constexpr const IID* kInterfaceId<IDbConnection> = &IID_IDbConnection;

// The own interface of a connection.
struct IDbConnectionInit : IUnknown {
    STDMETHOD(Open)
    (const char* path, const char* innerPath, DWORD access, DWORD baseOffset,
        DWORD* detail) PURE; // 3
    STDMETHOD(SetOption)(DWORD value) PURE; // 4: no effect, S_OK

protected:
    ~IDbConnectionInit() = default;
};

// The own interface of a table storage.
struct IDbTableSource : IUnknown {
    STDMETHOD(CreateRecord)(IDbRecord** out) PURE; // 3
    STDMETHOD(OpenCursor)(IDbTable** out) PURE; // 4

protected:
    ~IDbTableSource() = default;
};

// A table's own directory (its records), with the storage element's slots; the stream
// operations answer E_NOTIMPL.
struct ITableDefinition : IStgElement {
protected:
    ~ITableDefinition() = default;
};
template <> inline constexpr const IID* kInterfaceId<ITableDefinition> = &IID_ITableDefinition;

struct ITableStorage : IUnknown {
    STDMETHOD(CreateRecordElement)
    (IUnknown* owner, DWORD kind, IStgRawElement** out, ULONGLONG* id, DWORD* detail) PURE; // 3
    STDMETHOD(OpenRecord)(ULONGLONG id, IDbRecord** out) PURE; // 4
    STDMETHOD(DeleteRecord)(ULONGLONG id) PURE; // 5: no effect, S_OK

protected:
    ~ITableStorage() = default;
};
template <> inline constexpr const IID* kInterfaceId<ITableStorage> = &IID_ITableStorage;

// The own interface of a cursor.
struct IDbTable : IUnknown {
    STDMETHOD(MoveNext)(DWORD* status, DWORD count, DWORD* moved) PURE; // 3
    STDMETHOD(MovePrevious)(DWORD* atStart, DWORD count, DWORD* moved) PURE; // 4
    STDMETHOD(Seek)(ULONGLONG id, DWORD* status) PURE; // 5
    STDMETHOD(GetRecordCount)(DWORD* count) PURE; // 6
    STDMETHOD(GetPosition)(DWORD* index) PURE; // 7
    STDMETHOD(MoveFirst)(DWORD* status) PURE; // 8
    STDMETHOD(MoveLast)(DWORD* status) PURE; // 9
    STDMETHOD(GetFieldInfo)(const char* field, FieldDefinition* info) PURE; // 10
    STDMETHOD(GetValue)(const char* field, TypedValue* out) PURE; // 11
    STDMETHOD(SetValue)(const char* field, const TypedValue* in) PURE; // 12
    STDMETHOD(Update)() PURE; // 13
    STDMETHOD(Clone)(IDbTable** out) PURE; // 14
    STDMETHOD(Delete)() PURE; // 15

protected:
    ~IDbTable() = default;
};

struct IDbTableLoader : IUnknown {
    STDMETHOD(AddRecordId)(ULONGLONG id) PURE; // 3
    STDMETHOD(Rewind)() PURE; // 4

protected:
    ~IDbTableLoader() = default;
};
template <> inline constexpr const IID* kInterfaceId<IDbTableLoader> = &IID_IDbTableLoader;

// The own interface of a record.
struct IDbRecord : IUnknown {
    STDMETHOD(GetFieldInfo)(const char* field, FieldDefinition* info) PURE; // 3: E_INVALIDARG
    STDMETHOD(GetValue)(const char* field, TypedValue* out) PURE; // 4
    STDMETHOD(SetValue)(const char* field, const TypedValue* in) PURE; // 5
    STDMETHOD(Save)() PURE; // 6
    STDMETHOD(CreateStream)(IPageStream** out) PURE; // 7

protected:
    ~IDbRecord() = default;
};

// Engine-internal link between a record and its data.
struct IDbRecordLink : IUnknown {
    STDMETHOD(RemoveStream)(IUnknown* chain) PURE; // 3
    STDMETHOD(AddStream)(IUnknown* chain) PURE; // 4
    STDMETHOD(SetDataElement)(IStgRawElement* element) PURE; // 5
    STDMETHOD(Load)() PURE; // 6

protected:
    ~IDbRecordLink() = default;
};
template <> inline constexpr const IID* kInterfaceId<IDbRecordLink> = &IID_IDbRecordLink;

// A chain of pages as a byte stream (a paged file or a view of one).
struct IPageStream : IUnknown {
    STDMETHOD(Read)(void* buffer, DWORD count, DWORD* read) PURE; // 3
    STDMETHOD(Write)(const void* buffer, DWORD count, DWORD* written) PURE; // 4
    // origin STREAM_SEEK_SET (0), STREAM_SEEK_CUR (1) or STREAM_SEEK_END (2).
    STDMETHOD(Seek)(LONG offset, DWORD origin, DWORD* newPosition) PURE; // 5
    // Ends the stream at the current position and writes it.
    STDMETHOD(Commit)() PURE; // 6

protected:
    ~IPageStream() = default;
};
template <> inline constexpr const IID* kInterfaceId<IPageStream> = &IID_IPageStream;

// Engine-internal operations of the one shared object of a chain.
struct IPagedFile : IUnknown {
    STDMETHOD_(DWORD, IsModified)() PURE; // 3
    STDMETHOD_(ULONGLONG, GetFirstPageNumber)() PURE; // 4
    STDMETHOD(LoadFirstPage)(IStgPage** page) PURE; // 5
    STDMETHOD(AddReader)() PURE; // 6
    STDMETHOD(RemoveReader)() PURE; // 7
    STDMETHOD(LockExclusive)() PURE; // 8
    STDMETHOD(UnlockExclusive)() PURE; // 9
    STDMETHOD(Unregister)() PURE; // 10
    STDMETHOD(WriteCurrentPage)() PURE; // 11
    STDMETHOD(WriteAt)(DWORD position, DWORD count, const void* data, DWORD* written) PURE; // 12
    STDMETHOD(DestroyChain)() PURE; // 13
    STDMETHOD(SetFirstPage)(IStgPage* page) PURE; // 14
    STDMETHOD(TouchFirstPage)() PURE; // 15
    STDMETHOD(GetPositionState)(ULONGLONG* page, DWORD* positionInPage, DWORD* position) PURE; // 16
    STDMETHOD(SetPositionState)(ULONGLONG page, DWORD positionInPage, DWORD position) PURE; // 17
    STDMETHOD(EnterStream)() PURE; // 18
    STDMETHOD(LeaveStream)() PURE; // 19
    STDMETHOD(SetCaching)(DWORD caching) PURE; // 20
    STDMETHOD(EnterModify)() PURE; // 21
    STDMETHOD(LockWriterGate)() PURE; // 22
    STDMETHOD(LeaveModify)() PURE; // 23

protected:
    ~IPagedFile() = default;
};
template <> inline constexpr const IID* kInterfaceId<IPagedFile> = &IID_IPagedFile;

// --- Exported functions -------------------------------------------------------------------------
// Each returns a detail code (0 on success) and sets its out-pointer only on success; a
// failure late in creation can return 0 without an object, so callers check both.
#define KDSTG_EXPORT extern "C" __attribute__((visibility("default")))

// A new storage file (the path must not exist; pageSize at least KDSTG_MIN_PAGE_SIZE) and
// its root storage "Root".
KDSTG_EXPORT DWORD kdStgCreateFile(const char* path, DWORD pageSize, IStgElement** root);
// Opens an existing storage file whose container starts baseOffset bytes into the disk file;
// access GENERIC_READ alone opens read-only through a mapping, any other mask read-write.
KDSTG_EXPORT DWORD kdStgOpenFile(
    const char* path, DWORD access, DWORD baseOffset, IStgElement** root);
// Opens the file as kdStgOpenFile does and walks innerPath (storage names separated by
// backslashes; empty or null for the root). Ask the connection for IID_IDbConnection.
KDSTG_EXPORT DWORD kdStgOpenDBConnection(
    const char* path, const char* innerPath, DWORD access, DWORD baseOffset, IUnknown** connection);
