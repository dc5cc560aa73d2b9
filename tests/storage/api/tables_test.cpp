// tests/storage/api/tables_test.cpp
//
// Tables, records and typed values: every field type written, read back and checked in the
// file's bytes (empty values included), text cut to its maximum, stream values made three
// ways, the field catalogue, the refusals of GetValue and SetValue, records rewritten into a
// new chain on Update, changes dropped without it, and records deleted from a table.
#include "tests/storage/api/api_helpers.h"
#include "tests/storage/api/raw_file.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace glimmora::test;

namespace {

// One field of every type; T7 keeps at most five characters, V4 and V8 carry parameter 2,
// and parameter 3 is kept for every field.
const FieldDefinition kAllFields[] = {
    { "I16", STGFT_INT16, 0, 0, 1, 1 },
    { "I32", STGFT_INT32, 0, 0, 2, 1 },
    { "I64", STGFT_INT64, 0, 0, 3, 1 },
    { "V4", STGFT_VALUE4, 0, 44, 4, 1 },
    { "V8", STGFT_VALUE8, 0, 88, 5, 1 },
    { "V4B", STGFT_VALUE4B, 0, 0, 6, 1 },
    { "T7", STGFT_TEXT, 5, 0, 7, 1 },
    { "T8", STGFT_LONGTEXT, 0, 0, 8, 1 },
    { "S", STGFT_STREAM, 0, 0, 9, 1 },
    { "B", STGFT_BLOB, 0, 0, 10, 0 },
};

// Gives two little-endian bytes for each UTF-16 unit, with neither a count nor a terminator, so
// callers put the count in front themselves. A character outside the basic plane takes two units
// and so four bytes.
std::string Utf16Bytes(const std::u16string& text)
{
    std::string s;
    for (char16_t c : text)
        s += LeBytes(c, 2);
    return s;
}

// The table with that id among the root's children, and its records' entries.
struct RawTable {
    // The members are copies taken from one load of the file. They keep the old state after the
    // library changes the table, which the tests use to compare before and after.
    StorageHeader header;
    std::vector<FieldRecord> catalog;
    std::vector<ChildEntry> records; // live ones
};

// Finds the table through the root's children, reads its header with the table flag set and
// follows that to the catalogue. Records come in the order of the stored entries, which need not
// be the order of their ids when the table has several buckets.
RawTable ReadRawTable(const RawStorageFile& raw, uint64_t tableId)
{
    RawTable t;
    for (const auto& e : raw.ReadChildren(raw.ReadStorageHeader(raw.RootPage()))) {
        if (e.id != tableId || e.deleted || e.kind != STGKIND_TABLE)
            continue;
        t.header = raw.ReadStorageHeader(e.firstPage, true);
        t.catalog = raw.ReadCatalog(t.header.catalogPage);
        for (const auto& r : raw.ReadChildren(t.header)) {
            if (!r.deleted)
                t.records.push_back(r);
        }
        return t;
    }
    // The test is marked failed but goes on with an empty table, so callers check the sizes or use
    // at() before they rely on an entry.
    ADD_FAILURE() << "no table " << tableId;
    return t;
}

// Creates a table and reports trouble without stopping, since a fatal assertion cannot be used in
// a function that returns a value. The result may therefore be null, and callers that need it
// assert it themselves.
ComPtr<IDbTableSource> NewTable(IStgElement* parent, const char* name,
    const FieldDefinition* fields, DWORD buckets = 1, ULONGLONG* id = nullptr)
{
    ComPtr<IDbTableSource> table;
    ULONGLONG newId = 0;
    // Starts at 1 so that the check below also proves that a successful call sets it to 0.
    DWORD detail = 1;
    if (!parent) {
        ADD_FAILURE() << "no parent for table " << name;
        return table;
    }
    const HRESULT hr = parent->CreateTable(
        name, buckets, fields, table.ReleaseAndGetAddressOf(), &newId, &detail);
    if (hr != S_OK || detail != 0 || !table)
        ADD_FAILURE() << "CreateTable(" << name << ") gave " << std::hex << hr;
    if (id)
        *id = newId;
    return table;
}

// The record is made for the table but not stored yet; the tests call Save for that. A null table
// is reported as a failure and gives back a null record.
ComPtr<IDbRecord> NewRecord(IDbTableSource* table)
{
    ComPtr<IDbRecord> record;
    if (!table || table->CreateRecord(record.ReleaseAndGetAddressOf()) != S_OK || !record)
        ADD_FAILURE() << "CreateRecord failed";
    return record;
}

// A new cursor already stands on the record with the lowest id, so callers read before their first
// MoveNext.
ComPtr<IDbTable> OpenCursor(IDbTableSource* table)
{
    ComPtr<IDbTable> cursor;
    if (!table || table->OpenCursor(cursor.ReleaseAndGetAddressOf()) != S_OK || !cursor)
        ADD_FAILURE() << "OpenCursor failed";
    return cursor;
}

// Reads the id of the record the cursor stands on. This holds only for tables without an own field
// of that name, because such a field would answer instead, with its own type; the type check would
// catch it. 0 means failure.
ULONGLONG RecordId(IDbTable* cursor)
{
    ReadValue v;
    if (cursor->GetValue(KDSTG_RECORD_ID_FIELD, v.out()) != S_OK || v->type != STGVT_INT64) {
        ADD_FAILURE() << "no record id";
        return 0;
    }
    return static_cast<ULONGLONG>(v->i64);
}

// A value set on a field, what reading it gives, and how it is stored.
struct ValueCase {
    const char* field;
    TypedValue in;
    // 0 stands for a stream field that holds no stream, where reading must be refused.
    DWORD readType;
    LONGLONG readNumber; // numeric types, compared at the field's width
    std::u16string readText; // value type 7
    std::string readBytes; // value types 8 and 9
    // This is the code in the file, not the value type: both text types are stored under 8.
    uint32_t storedCode;
    std::string storedBody; // after the type code; for streams only the length
};

// The length is given because the first byte is zero; without it the string would end there and be
// empty. Three control bytes and six letters make nine.
const std::string kBlob("\0\1\2binary", 9);
// Holds letters outside ASCII and one character that needs two UTF-16 units, so it has 19
// characters but 20 units. The stored count is in units, 20, followed by 40 bytes.
const std::u16string kLongText = u"Gr\u00fc\u00dfe \U0001F304 aus dem Tal";
// Long enough for three pages, so reading it back has to follow a chain.
const std::string kStreamBytes = RandomBytes(10000, 21);

// One case for every field in kAllFields. The list has another order than the fields, which does
// no harm because ExpectStored looks each one up by name.
std::vector<ValueCase> SetValueCases()
{
    // A number is stored as its size in four bytes and then its bytes, low byte first. The 16-bit
    // case hands in 0x12345678 and keeps only 0x5678, stored as 02 00 00 00 78 56.
    return {
        { "I16", IntValue(STGVT_INT16, 0x12345678), STGVT_INT16, 0x5678, {}, {}, 1,
            LeBytes(2, 4) + LeBytes(0x5678, 2) },
        { "I32", IntValue(STGVT_INT32, -123456), STGVT_INT32, -123456, {}, {}, 2,
            LeBytes(4, 4) + LeBytes(uint32_t(-123456), 4) },
        { "I64", IntValue(STGVT_INT64, 0x0102030405060708), STGVT_INT64, 0x0102030405060708, {}, {},
            3, LeBytes(8, 4) + LeBytes(0x0102030405060708, 8) },
        { "V4", IntValue(STGVT_VALUE4, LONG(0xCAFEBABE)), STGVT_VALUE4, LONG(0xCAFEBABE), {}, {}, 4,
            LeBytes(4, 4) + LeBytes(0xCAFEBABE, 4) },
        { "V8", IntValue(STGVT_VALUE8, -2), STGVT_VALUE8, -2, {}, {}, 5,
            LeBytes(8, 4) + LeBytes(uint64_t(-2), 8) },
        { "V4B", IntValue(STGVT_VALUE4B, 77), STGVT_VALUE4B, 77, {}, {}, 6,
            LeBytes(4, 4) + LeBytes(77, 4) },
        // Type-7 text longer than its maximum is cut when it is written.
        { "T7", TextValue(u"abcdefgh"), STGVT_TEXT, 0, u"abcde", {}, 8,
            LeBytes(5, 4) + Utf16Bytes(u"abcde") },
        { "T8", TextValue(kLongText.c_str()), STGVT_TEXT, 0, kLongText, {}, 8,
            LeBytes(kLongText.size(), 4) + Utf16Bytes(kLongText) },
        { "B", BytesValue(kBlob.data(), 9), STGVT_BYTES, 0, {}, kBlob, 10, LeBytes(9, 4) + kBlob },
        // Bytes given to a stream field become a stream of their own.
        { "S", BytesValue(kStreamBytes.data(), 10000), STGVT_STREAM, 0, {}, kStreamBytes, 9,
            LeBytes(10000, 4) },
    };
}

// What a record that was never given a value holds.
std::vector<ValueCase> EmptyValueCases()
{
    // Empty text is a count of 0 followed by one zero unit, six bytes in all, whereas text with
    // content has no terminator: "abcde" takes 4 + 10 bytes. An empty blob is its count alone, and
    // an empty stream is length 0 with page number 0.
    return {
        { "I16", {}, STGVT_INT16, 0, {}, {}, 1, LeBytes(2, 4) + LeBytes(0, 2) },
        { "I32", {}, STGVT_INT32, 0, {}, {}, 2, LeBytes(4, 4) + LeBytes(0, 4) },
        { "I64", {}, STGVT_INT64, 0, {}, {}, 3, LeBytes(8, 4) + LeBytes(0, 8) },
        { "V4", {}, STGVT_VALUE4, 0, {}, {}, 4, LeBytes(4, 4) + LeBytes(0, 4) },
        { "V8", {}, STGVT_VALUE8, 0, {}, {}, 5, LeBytes(8, 4) + LeBytes(0, 8) },
        { "V4B", {}, STGVT_VALUE4B, 0, {}, {}, 6, LeBytes(4, 4) + LeBytes(0, 4) },
        { "T7", {}, STGVT_TEXT, 0, u"", {}, 8, LeBytes(0, 4) + LeBytes(0, 2) },
        { "T8", {}, STGVT_TEXT, 0, u"", {}, 8, LeBytes(0, 4) + LeBytes(0, 2) },
        { "B", {}, STGVT_BYTES, 0, {}, {}, 10, LeBytes(0, 4) },
        { "S", {}, 0, 0, {}, {}, 9, LeBytes(0, 4) + LeBytes(0, 8) },
    };
}

// Checks one field of the record under the cursor. The assertions end only this function, so the
// caller goes on with its next field and the trace names the one that failed.
void ExpectRead(IDbTable* cursor, const ValueCase& c)
{
    SCOPED_TRACE(c.field);
    ReadValue v;
    if (c.readType == 0) { // a stream field without a stream
        EXPECT_EQ(cursor->GetValue(c.field, v.out()), KDSTG_E_NOSTREAM);
        return;
    }
    ASSERT_EQ(cursor->GetValue(c.field, v.out()), S_OK);
    // Asserted before the switch, because the type decides which member holds the answer.
    ASSERT_EQ(v->type, c.readType);
    // There is no default branch, so a new value type needs its own case here; without one only
    // its type would be checked.
    switch (c.readType) {
    case STGVT_INT16:
        // Narrowed to the field's width before comparing, as the expected number is kept in 64
        // bits for all numeric types.
        EXPECT_EQ(v->i16, static_cast<SHORT>(c.readNumber));
        break;
    case STGVT_INT32:
    case STGVT_VALUE4:
    case STGVT_VALUE4B:
        EXPECT_EQ(v->i32, static_cast<LONG>(c.readNumber));
        EXPECT_EQ(v->aux, 0u);
        break;
    case STGVT_INT64:
    case STGVT_VALUE8:
        EXPECT_EQ(v->i64, c.readNumber);
        break;
    case STGVT_TEXT:
        EXPECT_EQ(v.Text(), c.readText);
        break;
    case STGVT_BYTES:
        // For bytes and streams aux carries the length in bytes; for the 32-bit numbers above it
        // must be 0.
        EXPECT_EQ(v->aux, c.readBytes.size());
        EXPECT_EQ(v.Bytes(), c.readBytes);
        if (c.readBytes.empty()) {
            // An empty blob gives a null pointer, not a pointer to zero bytes.
            EXPECT_EQ(v->data, nullptr);
        }
        break;
    case STGVT_STREAM: {
        EXPECT_EQ(v->aux, c.readBytes.size());
        EXPECT_EQ(v.StreamBytes(), c.readBytes);
        // A stream value is read-only.
        ComPtr<IPageStream> view;
        // Asks the value's stream for the interface that can write, as only a refused write shows
        // that it is read-only.
        ASSERT_EQ(v->stream->QueryInterface(
                      IID_IPageStream, reinterpret_cast<void**>(view.GetAddressOf())),
            S_OK);
        DWORD written = 0;
        EXPECT_EQ(view->Write("x", 1, &written), E_FAIL);
        break;
    }
    }
}

// Checks a record straight from the file against the expected cases. It goes from the field's name
// to its id in the catalogue and from there to the value, because a record stores only ids.
void ExpectStored(const RawStorageFile& raw, const StoredRecord& rec,
    const std::vector<FieldRecord>& catalog, const std::vector<ValueCase>& cases)
{
    EXPECT_EQ(rec.format, 0x00010000u);
    // A record holds one value for each field of the catalogue, also for fields that were never
    // set.
    ASSERT_EQ(rec.values.size(), catalog.size());
    // Values stand in strictly ascending field id, so no field appears twice.
    for (size_t i = 1; i < rec.values.size(); ++i)
        EXPECT_LT(rec.values[i - 1].fieldId, rec.values[i].fieldId);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const auto field = std::find_if(catalog.begin(), catalog.end(),
            [&](const FieldRecord& f) { return f.name == c.field; });
        ASSERT_NE(field, catalog.end());
        const auto value = std::find_if(rec.values.begin(), rec.values.end(),
            [&](const StoredValue& v) { return v.fieldId == field->id; });
        ASSERT_NE(value, rec.values.end());
        EXPECT_EQ(value->typeCode, c.storedCode);
        if (c.storedCode != 9) {
            EXPECT_EQ(value->body, c.storedBody);
            continue;
        }
        // A stream's body is four bytes of length and eight bytes of page number. The page depends
        // on what was free at the time, so only the length is compared here, and the content is
        // compared through the chain.
        EXPECT_EQ(value->body.substr(0, 4), c.storedBody.substr(0, 4));
        const uint64_t page = U64At(value->body, 4);
        if (c.readBytes.empty()) {
            EXPECT_EQ(page, 0u);
        } else {
            EXPECT_NE(page, 0u);
            EXPECT_EQ(raw.ReadChain(page), c.readBytes); // a plain chain, no header
        }
    }
}

// Stores one record with every field set and one with none, checks both in the file's bytes, and
// then reads them through cursors with different access and in a child process.
TEST(StorageTables, EveryFieldTypeRoundTrips)
{
    const std::string path = HomePath("types.kds");
    ULONGLONG tableId = 0;
    {
        ComPtr<IStgElement> root = CreateStorageFile(path);
        ASSERT_TRUE(root);
        ComPtr<IDbTableSource> table = NewTable(root.Get(), "T_ALL", kAllFields, 3, &tableId);
        ASSERT_TRUE(table);
        ComPtr<IDbRecord> full = NewRecord(table.Get());
        for (const auto& c : SetValueCases())
            EXPECT_EQ(full->SetValue(c.field, &c.in), S_OK) << c.field;
        EXPECT_EQ(full->Save(), S_OK);
        ComPtr<IDbRecord> empty = NewRecord(table.Get());
        // Saved without a single SetValue, so the library has to fill in each field's empty form.
        EXPECT_EQ(empty->Save(), S_OK);
    }

    // The catalogue: one field record per definition, in order, ids from the counter.
    RawStorageFile raw = RawStorageFile::Load(path);
    const RawTable t = ReadRawTable(raw, tableId);
    EXPECT_EQ(t.header.name, "T_ALL");
    EXPECT_EQ(t.header.buckets, 3u);
    ASSERT_EQ(t.catalog.size(), std::size(kAllFields));
    for (size_t i = 0; i < t.catalog.size(); ++i) {
        const FieldRecord& f = t.catalog[i];
        const FieldDefinition& d = kAllFields[i];
        EXPECT_EQ(f.name, d.name);
        EXPECT_EQ(f.type, d.type);
        EXPECT_EQ(f.param1, d.param1);
        EXPECT_EQ(f.param2, d.param2);
        EXPECT_EQ(f.param3, d.param3);
        // Each field record says whether another follows; only the last one has 0.
        EXPECT_EQ(f.more != 0, i + 1 < t.catalog.size());
        // Table and fields draw from one counter without gaps: a table with id 5 would have its
        // ten fields at 6 to 15.
        EXPECT_EQ(f.id, tableId + 1 + i);
    }
    ASSERT_EQ(t.records.size(), 2u);
    std::vector<ChildEntry> records = t.records;
    // With three buckets the stored order need not be the order of creation. Sorted by id, the
    // full record comes first, as it was created first, and this is also the order in which a
    // cursor walks.
    std::sort(records.begin(), records.end(),
        [](const ChildEntry& a, const ChildEntry& b) { return a.id < b.id; });
    for (const auto& r : records)
        EXPECT_EQ(r.kind, STGKIND_RECORD);
    ExpectStored(raw, raw.ReadRecord(records[0].firstPage), t.catalog, SetValueCases());
    ExpectStored(raw, raw.ReadRecord(records[1].firstPage), t.catalog, EmptyValueCases());
    std::vector<std::string> problems;
    raw.ReachablePages(problems);
    EXPECT_TRUE(problems.empty()) << problems.front();

    // Read back, in this process and in another one.
    auto readBack = [&](DWORD access) {
        ComPtr<IStgElement> root = OpenStorageFile(path, access);
        // Inside the lambda a failed assertion leaves only the lambda; the test itself runs on to
        // the next way of reading.
        ASSERT_TRUE(root);
        ComPtr<IDbTableSource> table;
        // Opened in lower case although the table was created as T_ALL: table names match without
        // regard to case.
        if (!root || root->OpenTable("t_all", table.ReleaseAndGetAddressOf()) != S_OK || !table) {
            ADD_FAILURE() << "no table";
            return;
        }
        ComPtr<IDbTable> cursor = OpenCursor(table.Get());
        DWORD count = 0;
        ASSERT_EQ(cursor->GetRecordCount(&count), S_OK);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(RecordId(cursor.Get()), records[0].id);
        for (const auto& c : SetValueCases())
            ExpectRead(cursor.Get(), c);
        // Preset to 9 so that the 0 below must come from the call; 0 means that the cursor now
        // stands on a record.
        DWORD status = 9, moved = 0;
        ASSERT_EQ(cursor->MoveNext(&status, 1, &moved), S_OK);
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(RecordId(cursor.Get()), records[1].id);
        for (const auto& c : EmptyValueCases())
            ExpectRead(cursor.Get(), c);
    };
    readBack(kReadWrite);
    readBack(kReadOnly);
    // Failures recorded in the child do not reach this process, so they are turned into its exit
    // status.
    EXPECT_EQ(RunInChild([&] {
        readBack(kReadOnly);
        return ::testing::Test::HasFailure() ? 1 : 0;
    }),
        0);
}

TEST(StorageTables, TheShowTableLayout)
{
    // The last member tells whether another definition follows. F_STREAM has 0 there and ends the
    // table, so the library must not look at the entry behind it.
    const FieldDefinition show[] = {
        { "F_NAME", STGFT_LONGTEXT, 0, 0, 4, 1 }, { "F_STREAM", STGFT_STREAM, 0, 0, 0, 0 },
        { "F_AFTER_THE_END", STGFT_INT32, 0, 0, 0, 0 }, // not part of the table
    };
    const std::string path = HomePath("show.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ULONGLONG tableId = 0;
    ComPtr<IDbTableSource> table = NewTable(root.Get(), "T_STREAMS", show, 1, &tableId);
    ASSERT_TRUE(table);
    ComPtr<IDbRecord> record = NewRecord(table.Get());
    const TypedValue name = TextValue(u"S_GENERAL");
    ASSERT_EQ(record->SetValue("F_NAME", &name), S_OK);
    const TypedValue other = IntValue(STGVT_INT32, 1);
    // The third definition never became a field, so its name is as unknown as any other.
    EXPECT_EQ(record->SetValue("F_AFTER_THE_END", &other), E_INVALIDARG);
    ASSERT_EQ(record->Save(), S_OK);

    RawStorageFile raw = RawStorageFile::Load(path);
    const RawTable t = ReadRawTable(raw, tableId);
    ASSERT_EQ(t.catalog.size(), 2u);
    EXPECT_EQ(t.catalog[0].name, "F_NAME");
    EXPECT_EQ(t.catalog[0].param3, 4u);
    EXPECT_EQ(t.catalog[0].more, 1u);
    EXPECT_EQ(t.catalog[1].name, "F_STREAM");
    EXPECT_EQ(t.catalog[1].more, 0u);
    ASSERT_EQ(t.records.size(), 1u);
    const StoredRecord rec = raw.ReadRecord(t.records[0].firstPage);
    // F_STREAM was never set but still takes its place in the record.
    ASSERT_EQ(rec.values.size(), 2u);
    EXPECT_EQ(rec.values[0].fieldId, t.catalog[0].id);
    EXPECT_EQ(rec.values[0].typeCode, 8u);
    // Nine units of two bytes after the four-byte count, 22 bytes in all.
    EXPECT_EQ(rec.values[0].body, LeBytes(9, 4) + Utf16Bytes(u"S_GENERAL"));
    EXPECT_EQ(rec.values[1].typeCode, 9u);
    EXPECT_EQ(rec.values[1].body, LeBytes(0, 4) + LeBytes(0, 8));
}

// Covers what SetValue and GetValue refuse, and the inputs close to that which they accept: null
// pointers that empty a value, and a field that carries the name of the record id.
TEST(StorageTables, ValueRefusals)
{
    const FieldDefinition fields[] = {
        { "I16", STGFT_INT16, 0, 0, 0, 1 },
        { "I32", STGFT_INT32, 0, 0, 0, 1 },
        { "T8", STGFT_LONGTEXT, 0, 0, 0, 1 },
        { "B", STGFT_BLOB, 0, 0, 0, 1 },
        { "S", STGFT_STREAM, 0, 0, 0, 0 },
    };
    const std::string path = HomePath("refusals.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ComPtr<IDbTableSource> table = NewTable(root.Get(), "t", fields);
    ComPtr<IDbRecord> record = NewRecord(table.Get());
    ASSERT_TRUE(record);

    struct SetCase {
        const char* field;
        TypedValue in;
    };
    // The value's type must fit the field exactly, with no conversion even between integer widths:
    // a 32-bit 5 is refused by the 16-bit field although it would fit. A null stream is no way to
    // empty a blob either.
    const SetCase mismatches[] = {
        { "T8", IntValue(STGVT_INT32, 5) }, { "I32", TextValue(u"5") },
        { "I16", IntValue(STGVT_INT32, 5) }, { "I32", IntValue(STGVT_INT64, 5) },
        { "B", TextValue(u"x") }, { "B", StreamValue(nullptr) }, { "T8", BytesValue("x", 1) },
        { "S", IntValue(STGVT_INT32, 5) }, { "nope", IntValue(STGVT_INT32, 5) },
        { "i32", IntValue(STGVT_INT32, 5) }, // field names match exactly
    };
    // All cases go to the same record, which keeps working afterwards: a refused value does not
    // spoil it.
    for (const auto& c : mismatches)
        EXPECT_EQ(record->SetValue(c.field, &c.in), E_INVALIDARG) << c.field << " " << c.in.type;
    EXPECT_EQ(record->SetValue("I32", nullptr), E_INVALIDARG);
    EXPECT_EQ(record->GetValue("I32", nullptr), E_INVALIDARG);
    ReadValue v;
    EXPECT_EQ(record->GetValue("nope", v.out()), E_INVALIDARG);
    // The built-in id field is matched exactly too, so its name in lower case is unknown.
    EXPECT_EQ(record->GetValue("f_record_id", v.out()), E_INVALIDARG);
    EXPECT_EQ(record->GetFieldInfo("I32", nullptr), E_INVALIDARG);

    // Every record answers F_RECORD_ID, also before it is stored.
    ReadValue id;
    ASSERT_EQ(record->GetValue("F_RECORD_ID", id.out()), S_OK);
    EXPECT_EQ(id->type, STGVT_INT64);
    EXPECT_NE(id->i64, 0);

    // A null text or byte pointer empties the value.
    const TypedValue text = TextValue(u"set");
    ASSERT_EQ(record->SetValue("T8", &text), S_OK);
    // The field was given "set" just before, so an empty answer below proves that the null pointer
    // cleared it and was not simply ignored.
    const TypedValue noText = TextValue(nullptr);
    ASSERT_EQ(record->SetValue("T8", &noText), S_OK);
    const TypedValue bytes = BytesValue("abc", 3);
    ASSERT_EQ(record->SetValue("B", &bytes), S_OK);
    // The pointer decides and not the count: a length of 3 with a null pointer still gives an
    // empty value.
    const TypedValue noBytes = BytesValue(nullptr, 3);
    ASSERT_EQ(record->SetValue("B", &noBytes), S_OK);
    ReadValue t, b, s;
    ASSERT_EQ(record->GetValue("T8", t.out()), S_OK);
    EXPECT_EQ(t.Text(), u"");
    ASSERT_EQ(record->GetValue("B", b.out()), S_OK);
    EXPECT_EQ(b->aux, 0u);
    EXPECT_EQ(b->data, nullptr);
    // The stream field was never set, and the refused number above did not change that.
    EXPECT_EQ(record->GetValue("S", s.out()), KDSTG_E_NOSTREAM);

    // A table's own field named F_RECORD_ID answers instead of the record id.
    const FieldDefinition own[] = { { "F_RECORD_ID", STGFT_INT32, 0, 0, 0, 0 } };
    // The table's own fields are looked up before the built-in id. The answer is therefore the
    // 32-bit 7 that was set and not a 64-bit record id.
    ComPtr<IDbTableSource> ownTable = NewTable(root.Get(), "own", own);
    ComPtr<IDbRecord> ownRecord = NewRecord(ownTable.Get());
    const TypedValue seven = IntValue(STGVT_INT32, 7);
    ASSERT_EQ(ownRecord->SetValue("F_RECORD_ID", &seven), S_OK);
    ReadValue ownValue;
    ASSERT_EQ(ownRecord->GetValue("F_RECORD_ID", ownValue.out()), S_OK);
    EXPECT_EQ(ownValue->type, STGVT_INT32);
    EXPECT_EQ(ownValue->i32, 7);
}

// The first page of a stream made by IDbRecord::CreateStream.
uint64_t FirstPageOf(IPageStream* stream)
{
    // Page numbers are not part of the stream interface, so the stream is asked for its paged
    // side. 0 means that it has none, which is also recorded as a failure.
    ComPtr<IPagedFile> paged;
    if (stream->QueryInterface(IID_IPagedFile, reinterpret_cast<void**>(paged.GetAddressOf()))
        != S_OK) {
        ADD_FAILURE() << "a record's stream does not answer IPagedFile";
        return 0;
    }
    return paged->GetFirstPageNumber();
}

// Follows one stream field through its states: set twice before saving, replaced by plain bytes
// through a cursor, and cleared. After each change the pages left behind must be free.
TEST(StorageTables, StreamValues)
{
    const FieldDefinition fields[] = { { "S", STGFT_STREAM, 0, 0, 0, 0 } };
    const std::string path = HomePath("streams.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ULONGLONG tableId = 0;
    ComPtr<IDbTableSource> table = NewTable(root.Get(), "t", fields, 1, &tableId);
    const std::string first = RandomBytes(5000, 31), second = RandomBytes(7000, 32);
    uint64_t firstPage = 0, unusedPage = 0;
    {
        ComPtr<IDbRecord> record = NewRecord(table.Get());
        ComPtr<IPageStream> a, b, unused;
        ASSERT_EQ(record->CreateStream(a.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(record->CreateStream(b.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(record->CreateStream(unused.ReleaseAndGetAddressOf()), S_OK);
        DWORD written = 0;
        ASSERT_EQ(a->Write(first.data(), 5000, &written), S_OK);
        ASSERT_EQ(b->Write(second.data(), 7000, &written), S_OK);
        ASSERT_EQ(unused->Write("never stored", 12, &written), S_OK);
        // The page numbers are read while the streams exist; after the block there is no object
        // left to ask.
        firstPage = FirstPageOf(a.Get());
        unusedPage = FirstPageOf(unused.Get());
        // Set twice before saving: only the second stream is stored.
        const TypedValue va = StreamValue(a.Get());
        const TypedValue vb = StreamValue(b.Get());
        ASSERT_EQ(record->SetValue("S", &va), S_OK);
        ASSERT_EQ(record->SetValue("S", &vb), S_OK);
        ASSERT_EQ(record->Save(), S_OK);
    }
    // Streams made for the record and never stored are freed with it.
    RawStorageFile raw = RawStorageFile::Load(path);
    EXPECT_FALSE(raw.IsMarkedUsed(firstPage));
    EXPECT_FALSE(raw.IsMarkedUsed(unusedPage));
    std::vector<std::string> problems;
    raw.ReachablePages(problems);
    EXPECT_TRUE(problems.empty()) << problems.front();

    ComPtr<IDbTable> cursor = OpenCursor(table.Get());
    ASSERT_TRUE(cursor);
    {
        // The block lets go of the value and its stream before the field is replaced below.
        ReadValue v;
        ASSERT_EQ(cursor->GetValue("S", v.out()), S_OK);
        EXPECT_EQ(v->aux, 7000u);
        EXPECT_EQ(v.StreamBytes(), second);
    }
    // Replacing the stream through the cursor; the old data is freed once the value had been
    // read, and the new one is stored at Update.
    const uint64_t secondPage = [&] {
        // Uses the load from before the replacement, so it still finds the second stream. Its page
        // number follows the four length bytes in the record's body, hence offset 4.
        const RawTable t = ReadRawTable(raw, tableId);
        return U64At(raw.ReadRecord(t.records.at(0).firstPage).values.at(0).body, 4);
    }();
    const std::string third = RandomBytes(100, 33);
    const TypedValue v3 = BytesValue(third.data(), 100);
    ASSERT_EQ(cursor->SetValue("S", &v3), S_OK);
    ASSERT_EQ(cursor->Update(), S_OK);
    // The cursor is released before the file is looked at, and a new one is opened after that, so
    // the value read next comes from the stored record and not from the cursor that set it.
    cursor.Reset();
    raw = RawStorageFile::Load(path);
    EXPECT_FALSE(raw.IsMarkedUsed(secondPage));
    cursor = OpenCursor(table.Get());
    {
        ReadValue v;
        ASSERT_EQ(cursor->GetValue("S", v.out()), S_OK);
        EXPECT_EQ(v.StreamBytes(), third);
    }
    // A null stream clears the value.
    const TypedValue none = StreamValue(nullptr);
    ASSERT_EQ(cursor->SetValue("S", &none), S_OK);
    ASSERT_EQ(cursor->Update(), S_OK);
    // Again a new cursor, to see the cleared value as it was stored.
    cursor = OpenCursor(table.Get());
    ReadValue v;
    EXPECT_EQ(cursor->GetValue("S", v.out()), KDSTG_E_NOSTREAM);
    cursor.Reset();
    ExpectSound(path);
}

// Changes records through a cursor, first without and then with Update, and compares the values
// and the pages in the file after each.
TEST(StorageTables, UpdateRewritesARecordAndWithoutItNothingChanges)
{
    const FieldDefinition fields[] = {
        { "N", STGFT_INT32, 0, 0, 0, 1 },
        { "T", STGFT_LONGTEXT, 0, 0, 0, 0 },
    };
    const std::string path = HomePath("update.kds");
    ULONGLONG tableId = 0;
    {
        ComPtr<IStgElement> root = CreateStorageFile(path);
        ASSERT_TRUE(root);
        ComPtr<IDbTableSource> table = NewTable(root.Get(), "t", fields, 2, &tableId);
        // The records get 0, 1 and 2 in the order of their ids, so the lists below can be read by
        // position.
        for (int i = 0; i < 3; ++i) {
            ComPtr<IDbRecord> r = NewRecord(table.Get());
            const TypedValue n = IntValue(STGVT_INT32, i);
            r->SetValue("N", &n);
            ASSERT_EQ(r->Save(), S_OK);
        }
    }
    auto values = [&]() {
        // Opens the file anew for every call, so only stored values count. If the table cannot be
        // opened the list stays empty, and the comparison in the caller fails.
        std::vector<LONG> out;
        ComPtr<IStgElement> root = OpenStorageFile(path, kReadOnly);
        ComPtr<IDbTableSource> table;
        if (!root || root->OpenTable("t", table.ReleaseAndGetAddressOf()) != S_OK)
            return out;
        ComPtr<IDbTable> cursor = OpenCursor(table.Get());
        DWORD status = 0, moved = 0;
        // The cursor starts on a record, so the value is read before the first move. A status
        // other than 0 ends the walk; the limit of 10 stops it if the end is never reported.
        do {
            ReadValue v;
            cursor->GetValue("N", v.out());
            out.push_back(v->i32);
            cursor->MoveNext(&status, 1, &moved);
        } while (status == 0 && out.size() < 10);
        return out;
    };
    EXPECT_EQ(values(), (std::vector<LONG> { 0, 1, 2 }));

    // Changes without Update are dropped.
    {
        ComPtr<IStgElement> root = OpenStorageFile(path);
        ASSERT_TRUE(root);
        ComPtr<IDbTableSource> table;
        ASSERT_EQ(root->OpenTable("t", table.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IDbTable> cursor = OpenCursor(table.Get());
        const TypedValue n = IntValue(STGVT_INT32, 100);
        // The cursor goes out of scope with this change pending, and that must not store it.
        ASSERT_EQ(cursor->SetValue("N", &n), S_OK);
    }
    EXPECT_EQ(values(), (std::vector<LONG> { 0, 1, 2 }));

    // With Update: every changed record is rewritten into a new chain, the old one freed.
    const RawTable before = ReadRawTable(RawStorageFile::Load(path), tableId);
    {
        ComPtr<IStgElement> root = OpenStorageFile(path);
        ASSERT_TRUE(root);
        ComPtr<IDbTableSource> table;
        ASSERT_EQ(root->OpenTable("t", table.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IDbTable> cursor = OpenCursor(table.Get());
        const TypedValue n = IntValue(STGVT_INT32, 100);
        ASSERT_EQ(cursor->SetValue("N", &n), S_OK);
        DWORD status = 0, moved = 0;
        // Moves two records on, from the first to the third, and leaves the first with its change
        // still pending.
        cursor->MoveNext(&status, 2, &moved);
        const TypedValue m = IntValue(STGVT_INT32, 102);
        ASSERT_EQ(cursor->SetValue("N", &m), S_OK);
        const TypedValue text = TextValue(u"a longer value than before");
        ASSERT_EQ(cursor->SetValue("T", &text), S_OK);
        // One Update stores both changed records, also the one that the cursor has already left.
        ASSERT_EQ(cursor->Update(), S_OK);
    }
    EXPECT_EQ(values(), (std::vector<LONG> { 100, 1, 102 }));
    RawStorageFile raw = RawStorageFile::Load(path);
    const RawTable after = ReadRawTable(raw, tableId);
    ASSERT_EQ(after.records.size(), 3u);
    std::vector<std::string> problems;
    // The pages in use according to the structures themselves, found without the bitmap's word, so
    // that the two can be compared below.
    const auto reachable = raw.ReachablePages(problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    // An old chain is free again, unless a later rewrite took its page.
    int moved = 0;
    for (const auto& old : before.records) {
        for (const auto& now : after.records) {
            // Pairs a record with itself by id and passes over the one whose chain did not move.
            if (now.id != old.id || now.firstPage == old.firstPage)
                continue;
            ++moved;
            // The second rewrite may take the page that the first one freed. The bitmap must say
            // used exactly when the page is reachable again, and a plain check for free would fail
            // in that case.
            const bool reused
                = std::find(reachable.begin(), reachable.end(), old.firstPage) != reachable.end();
            EXPECT_EQ(raw.IsMarkedUsed(old.firstPage), reused) << old.firstPage;
        }
    }
    // Only the records that now hold 100 and 102 were rewritten; the one with 1 keeps its page.
    // The third record had two fields changed but counts once.
    EXPECT_EQ(moved, 2);
}

// With a single bucket all four entries stand in one place, so the effect of deleting from its end
// can be seen directly.
TEST(StorageTables, DeletingRecordsFromTheTable)
{
    const FieldDefinition fields[] = { { "N", STGFT_INT32, 0, 0, 0, 0 } };
    const std::string path = HomePath("delete.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ULONGLONG tableId = 0;
    ComPtr<IDbTableSource> table = NewTable(root.Get(), "t", fields, 1, &tableId);
    for (int i = 0; i < 4; ++i) {
        ComPtr<IDbRecord> r = NewRecord(table.Get());
        ASSERT_EQ(r->Save(), S_OK);
    }
    RawStorageFile raw = RawStorageFile::Load(path);
    const RawTable t = ReadRawTable(raw, tableId);
    ASSERT_EQ(t.records.size(), 4u);

    // The table's own directory deletes records: the last two go, the bucket is trimmed.
    ComPtr<ITableDefinition> directory = table.As<ITableDefinition>(IID_ITableDefinition);
    // The directory is the table object itself, asked for another interface, so what it deletes is
    // gone for the cursors of the table as well.
    ASSERT_TRUE(directory);
    // Indexes into the list taken before, from the last entry backwards.
    for (int i : { 3, 2 })
        ASSERT_EQ(directory->DestroyElement(t.records[i].id, nullptr), S_OK);
    raw = RawStorageFile::Load(path);
    // The bucket's page number comes from the old load, because deleting records leaves the bucket
    // where it was.
    EXPECT_EQ(raw.ReadBucket(t.header.bucketPages.at(0)).size(), 2u);
    EXPECT_FALSE(raw.IsMarkedUsed(t.records[3].firstPage));
    EXPECT_FALSE(raw.IsMarkedUsed(t.records[2].firstPage));
    // A table has no streams.
    IStgStream* stream = nullptr;
    EXPECT_EQ(directory->CreateStream("s", &stream, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(directory->OpenStream("s", &stream), E_NOTIMPL);
    EXPECT_EQ(directory->OpenStreamById(t.records[0].id, &stream), E_NOTIMPL);
    char* name = nullptr;
    ASSERT_EQ(directory->GetName(&name), S_OK);
    EXPECT_EQ(TakeName(name), "t");

    // Opened after the deletions, so the count and the first record are those of the shortened
    // table.
    ComPtr<IDbTable> cursor = OpenCursor(table.Get());
    DWORD count = 0;
    cursor->GetRecordCount(&count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(RecordId(cursor.Get()), t.records[0].id);

    // Destroying the table itself removes it from its storage.
    ASSERT_EQ(root->DestroyElement(tableId, nullptr), S_OK);
    // The table, its directory and the cursor are all still held at this point, and the table is
    // destroyed nevertheless. Opening it again must fail and leave the pointer null.
    IDbTableSource* gone = nullptr;
    EXPECT_EQ(root->OpenTable("t", &gone), E_FAIL);
    EXPECT_EQ(gone, nullptr);
    ExpectSound(path);
}

// Random record operations against a plain map from record id to value: after every batch
// and after reopening, a cursor walks exactly the model's records in ascending id.
TEST(StorageTables, RecordsAgainstAModel)
{
    const FieldDefinition fields[] = {
        { "N", STGFT_INT64, 0, 0, 0, 1 },
        { "B", STGFT_BLOB, 0, 0, 0, 0 },
    };
    const std::string path = HomePath("model.kds");
    // A page of 256 bytes holds 232 bytes of data, so a record whose blob comes near the limit of
    // 699 bytes spans at least four pages.
    ComPtr<IStgElement> root = CreateStorageFile(path, 256);
    ASSERT_TRUE(root);
    // Seven buckets spread the records, so walking them in ascending id takes more than reading
    // the buckets one after another.
    ComPtr<IDbTableSource> table = NewTable(root.Get(), "t", fields, 7);
    ASSERT_TRUE(table);
    ComPtr<ITableDefinition> directory = table.As<ITableDefinition>(IID_ITableDefinition);
    ASSERT_TRUE(directory);
    std::map<ULONGLONG, LONGLONG> model;
    // The fixed seed gives the same operations in every run, so a failure can be repeated.
    std::mt19937 gen(1234);

    // The blob follows from the number alone, so the model need not keep it: 1500 gives 1500 % 700
    // = 100 bytes with seed 1500. Multiples of 700 give an empty blob. The numbers must not be
    // negative, which holds as they come straight from the generator.
    auto blobFor
        = [](LONGLONG n) { return RandomBytes(static_cast<size_t>(n % 700), unsigned(n)); };
    auto check = [&](IDbTableSource* t) {
        ComPtr<IDbTable> cursor;
        ASSERT_EQ(t->OpenCursor(cursor.ReleaseAndGetAddressOf()), S_OK);
        DWORD count = 0;
        cursor->GetRecordCount(&count);
        // With equal counts the loop below can step the map and the cursor together; the map's
        // ascending keys are the order expected of the cursor.
        ASSERT_EQ(count, model.size());
        auto it = model.begin();
        DWORD status = 0, moved = 0;
        for (; it != model.end(); ++it) {
            ReadValue id, n, b;
            ASSERT_EQ(cursor->GetValue(KDSTG_RECORD_ID_FIELD, id.out()), S_OK);
            ASSERT_EQ(static_cast<ULONGLONG>(id->i64), it->first);
            ASSERT_EQ(cursor->GetValue("N", n.out()), S_OK);
            EXPECT_EQ(n->i64, it->second);
            ASSERT_EQ(cursor->GetValue("B", b.out()), S_OK);
            EXPECT_EQ(b.Bytes(), blobFor(it->second));
            cursor->MoveNext(&status, 1, &moved);
        }
        // The move after the last record must report the end. With an empty model no move took
        // place, so the status is still its initial 0.
        EXPECT_EQ(status, model.empty() ? 0u : KDSTG_STATUS_END);
    };

    for (int batch = 0; batch < 6; ++batch) {
        for (int op = 0; op < 40; ++op) {
            // 0 and 1 add, 2 changes and 3 deletes, so the table tends to grow. An empty model
            // always leads to an add, which keeps the modulo by its size further down from
            // dividing by zero.
            const int what = gen() % 4;
            if (what <= 1 || model.empty()) { // add
                ComPtr<IDbRecord> r = NewRecord(table.Get());
                const LONGLONG value = gen();
                const TypedValue n = IntValue(STGVT_INT64, value);
                const std::string blob = blobFor(value);
                const TypedValue b = BytesValue(blob.data(), static_cast<DWORD>(blob.size()));
                ASSERT_EQ(r->SetValue("N", &n), S_OK);
                ASSERT_EQ(r->SetValue("B", &b), S_OK);
                ASSERT_EQ(r->Save(), S_OK);
                // The stored id is the one a cursor shows that the model does not know yet.
                ComPtr<IDbTable> cursor;
                ASSERT_EQ(table->OpenCursor(cursor.ReleaseAndGetAddressOf()), S_OK);
                DWORD status = 0, moved = 0;
                const size_t known = model.size();
                // Save does not give back an id, so the new record is found by walking until an id
                // turns up that the model lacks.
                do {
                    ReadValue id;
                    ASSERT_EQ(cursor->GetValue(KDSTG_RECORD_ID_FIELD, id.out()), S_OK);
                    if (!model.count(static_cast<ULONGLONG>(id->i64))) {
                        model[static_cast<ULONGLONG>(id->i64)] = value;
                        break;
                    }
                    cursor->MoveNext(&status, 1, &moved);
                } while (status == 0);
                // Fails when the walk reached the end without finding a new id, that is, when the
                // saved record cannot be seen.
                ASSERT_EQ(model.size(), known + 1);
                continue;
            }
            auto victim = model.begin();
            std::advance(victim, gen() % model.size());
            if (what == 2) { // change through a cursor
                ComPtr<IDbTable> cursor;
                ASSERT_EQ(table->OpenCursor(cursor.ReleaseAndGetAddressOf()), S_OK);
                DWORD status = 9;
                // Goes straight to the chosen id; the status must be 0, or the change would hit
                // another record.
                ASSERT_EQ(cursor->Seek(victim->first, &status), S_OK);
                ASSERT_EQ(status, 0u);
                const LONGLONG value = gen();
                const TypedValue n = IntValue(STGVT_INT64, value);
                const std::string blob = blobFor(value);
                const TypedValue b = BytesValue(blob.data(), static_cast<DWORD>(blob.size()));
                ASSERT_EQ(cursor->SetValue("N", &n), S_OK);
                ASSERT_EQ(cursor->SetValue("B", &b), S_OK);
                ASSERT_EQ(cursor->Update(), S_OK);
                // The model follows only after Update has succeeded.
                victim->second = value;
            } else { // delete
                // The table is asked first, since erasing the entry invalidates the iterator that
                // holds the id.
                ASSERT_EQ(directory->DestroyElement(victim->first, nullptr), S_OK);
                model.erase(victim);
            }
        }
        // Compares after each batch of 40 through the table that is still open, which includes the
        // state it keeps in memory.
        check(table.Get());
    }
    // Everything is released before the file is checked and opened again, so the last comparison
    // rests on the file alone.
    directory.Reset();
    table.Reset();
    root.Reset();
    ExpectSound(path);
    root = OpenStorageFile(path, kReadOnly);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->OpenTable("t", table.ReleaseAndGetAddressOf()), S_OK);
    check(table.Get());
}

// Accepts either answer to a definition with two fields of one name, but demands that it is
// carried through: refused without a trace, or made and usable.
TEST(StorageTables, RepeatedFieldNamesNeverMakeATableThatCannotBeOpened)
{
    const FieldDefinition twice[] = {
        { "F", STGFT_INT32, 0, 0, 0, 1 },
        { "F", STGFT_LONGTEXT, 0, 0, 0, 0 },
    };
    const std::string path = HomePath("twice.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ComPtr<IDbTableSource> table;
    ULONGLONG id = 0;
    DWORD detail = 0;
    // Kept and not asserted, because it decides which of the two outcomes is checked below.
    const HRESULT hr
        = root->CreateTable("twice", 1, twice, table.ReleaseAndGetAddressOf(), &id, &detail);
    // Released first, so the opening below does not lean on the object that CreateTable gave out.
    table.Reset();
    ComPtr<IDbTableSource> opened;
    const HRESULT openHr = root->OpenTable("twice", opened.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        EXPECT_EQ(openHr, E_FAIL); // refused: no table was left behind
        EXPECT_TRUE(Children(root.Get()).empty());
    } else {
        EXPECT_EQ(openHr, S_OK); // made: it can be opened
        EXPECT_TRUE(opened);
    }
}

} // namespace
