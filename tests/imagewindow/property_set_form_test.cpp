// tests/imagewindow/property_set_form_test.cpp
//
// The stored "KDDC" form: records spelled out byte by byte, every kind through streams and
// memory, the table order in the bytes, and damaged input (wrong magic or version, unknown
// kinds, cuts at every byte, absurd lengths, deep nesting, failing streams), with what a
// failed load leaves in the set.
#include "property_set/property_set.h"
#include "tests/imageedit/property_set_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace property_set_test;

namespace {

// The 20 bytes of an empty set.
Bytes EmptyForm()
{
    Bytes b;
    PutText(b, "KDDC");
    PutDword(b, 0); // version
    PutDword(b, 0); // ids
    PutDword(b, 0); // names
    PutDword(b, 0); // list
    return b;
}

// One id entry (id 1, the given kind and payload) after a valid id 9 entry.
Bytes FormWithIdValue(WORD kind, const Bytes& payload)
{
    Bytes b;
    PutText(b, "KDDC");
    PutDword(b, 0);
    PutDword(b, 2);
    PutWord(b, 9); // id 9: UINT8 5
    PutWord(b, 8);
    b.push_back(5);
    PutWord(b, 1);
    PutWord(b, kind);
    b.insert(b.end(), payload.begin(), payload.end());
    PutDword(b, 0);
    PutDword(b, 0);
    return b;
}

// A set nested `levels` deep under id 1 of each level.
Bytes NestedForm(int levels)
{
    if (levels == 0)
        return EmptyForm();
    Bytes b;
    PutText(b, "KDDC");
    PutDword(b, 0);
    PutDword(b, 1);
    PutWord(b, 1);
    PutWord(b, PVK_PROPERTY_SET);
    b.push_back(1);
    const Bytes inner = NestedForm(levels - 1);
    b.insert(b.end(), inner.begin(), inner.end());
    PutDword(b, 0);
    PutDword(b, 0);
    return b;
}

ComPtr<IPropertySet> NestedSet(int levels)
{
    auto set = NewSet();
    if (levels > 0) {
        auto inner = NestedSet(levels - 1);
        PropertyValue* v = new PropertyValue;
        v->SetPropertySet(inner.Get());
        set->SetValueById(1, v);
    }
    return set;
}

HRESULT LoadStream(IPropertySet* set, const Bytes& bytes)
{
    auto stream = NewStream(bytes);
    return set->Load(stream.Get());
}

// A set with every storable kind in each collection, a null value, a nested set and a
// name that is not ASCII.
ComPtr<IPropertySet> FullSet()
{
    auto set = NewSet();
    const BYTE block[] = { 0, 1, 2, 0xFF };
    set->SetStringById(1, "text", -1);
    set->SetStringById(2, "", 0);
    set->SetUInt32ById(3, 0xDEADBEEF);
    set->SetBoolById(4, TRUE);
    set->SetUInt16ById(5, 0xBEEF);
    set->SetUInt8ById(6, 0x7F);
    set->SetInt64ById(7, 1, 0x80000000);
    set->SetBinaryById(8, block, 4);
    set->SetBinaryById(9, nullptr, 0);
    set->SetDoubleById(10, 1e300);
    set->SetFloatById(11, -0.25f);
    set->SetValueById(12, nullptr);
    PropertyValue* empty = new PropertyValue;
    set->SetValueById(13, empty);
    auto inner = NewSet();
    inner->SetStringByName("inner", "x", -1);
    inner->Append(nullptr);
    PropertyValue* nested = new PropertyValue;
    nested->SetPropertySet(inner.Get());
    set->SetValueById(14, nested);
    PropertyValue* nullSet = new PropertyValue;
    nullSet->SetPropertySet(nullptr);
    set->SetValueById(15, nullSet);

    set->SetInt8ByName("i8", -1);
    set->SetInt16ByName("i16", -2);
    set->SetInt32ByName("i32", -3);
    set->SetIntByName("int", -4);
    set->SetUIntByName("uint", 4);
    set->SetStringByName("Gr\xc3\xb6\xc3\x9f"
                         "e",
        "gro\xc3\x9f", -1);
    set->SetDoubleByName("", 3.0);

    PropertyValue* listed = new PropertyValue;
    listed->SetText("list", 4);
    set->Append(listed);
    set->Append(nullptr);
    PropertyValue* listedSet = new PropertyValue;
    listedSet->SetPropertySet(inner.Get());
    set->Append(listedSet);
    return set;
}

} // namespace

TEST(PropertySetForm, SmallRecordsAreExactlyTheseBytes)
{
    auto set = NewSet();
    EXPECT_EQ(set->GetSaveSize(), 20u);
    EXPECT_EQ(SaveBytes(set.Get()), EmptyForm());

    set->SetUInt32ById(18, 0);
    const Bytes want = {
        'K', 'D', 'D', 'C', // magic
        0, 0, 0, 0, // version 0
        1, 0, 0, 0, // one id
        0x12, 0x00, // id 18
        0x02, 0x00, // kind 2: unsigned 32-bit
        0, 0, 0, 0, // the value 0
        0, 0, 0, 0, // no names
        0, 0, 0, 0, // empty list
    };
    EXPECT_EQ(SaveBytes(set.Get()), want);

    // A null value is the id and FF FF; an empty text is kind 1 and length 0.
    auto other = NewSet();
    other->SetValueById(1, nullptr);
    other->SetStringByName("t", "", 0);
    const Bytes withNull = {
        'K', 'D', 'D', 'C', 0, 0, 0, 0, //
        1, 0, 0, 0, // one id
        1, 0, 0xFF, 0xFF, // id 1, no value
        1, 0, 0, 0, // one name
        1, 0, 0, 0, 't', // length 1, "t"
        1, 0, 0, 0, 0, 0, // kind 1, length 0
        0, 0, 0, 0, // empty list
    };
    EXPECT_EQ(SaveBytes(other.Get()), withNull);
    auto back = NewSet();
    ASSERT_EQ(LoadStream(back.Get(), withNull), S_OK);
    PropertyValue* v = reinterpret_cast<PropertyValue*>(1);
    EXPECT_TRUE(back->GetValueById(1, &v));
    EXPECT_EQ(v, nullptr);
    EXPECT_STREQ(back->GetStringById(1, TRUE), "");
    CString text("x");
    EXPECT_TRUE(back->TryGetStringByName("t", text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(PropertySetForm, AHandWrittenRecordReadsBackAndWritesTheSameBytes)
{
    Bytes b;
    PutText(b, "KDDC");
    PutDword(b, 0);
    PutDword(b, 3); // three ids, in three different buckets (2, 4 and 6)
    b.insert(b.end(), { 1, 0, 1, 0, 2, 0, 0, 0, 'h', 'i' }); // id 1: text "hi"
    b.insert(b.end(), { 2, 0, 0xFF, 0xFF }); // id 2: no value
    b.insert(b.end(), { 3, 0, 4, 0, 1 }); // id 3: a nested set follows
    const Bytes inner = EmptyForm(); // ... with its own magic
    b.insert(b.end(), inner.begin(), inner.end());
    PutDword(b, 1); // one name
    b.insert(b.end(), { 4, 0, 0, 0, 'Z', 'o', 'o', 'm' });
    b.insert(b.end(), { 11, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x40 }); // double 2.5: low, high
    PutDword(b, 2); // two list positions
    b.insert(b.end(), { 5, 0, 0 }); // bool false
    b.insert(b.end(), { 0x07, 0x10, 0xFE, 0xFF }); // signed 16-bit -2

    for (bool memory : { false, true }) {
        SCOPED_TRACE(memory ? "memory" : "stream");
        auto set = NewSet();
        if (memory) {
            const BYTE* cursor = b.data();
            ASSERT_TRUE(set->LoadFromMemoryAt(&cursor, b.data() + b.size()));
            EXPECT_EQ(cursor, b.data() + b.size());
        } else {
            ASSERT_EQ(LoadStream(set.Get(), b), S_OK);
        }
        EXPECT_STREQ(set->GetStringById(1, FALSE), "hi");
        PropertyValue* v;
        ASSERT_TRUE(set->GetValueById(3, &v));
        ASSERT_EQ(v->kind, PVK_PROPERTY_SET);
        ASSERT_NE(v->set, nullptr);
        EXPECT_EQ(v->set->GetIdCount(), 0);
        double d = 0;
        EXPECT_TRUE(set->TryGetDoubleByName("Zoom", &d));
        EXPECT_EQ(d, 2.5);
        ASSERT_EQ(set->GetListCount(), 2);
        set->GetAt(1, &v);
        EXPECT_EQ(v->kind, PVK_INT16);
        EXPECT_EQ(v->value, 0xFFFEu);
        EXPECT_EQ(SaveBytes(set.Get()), b);
    }
}

TEST(PropertySetForm, TablesAreWrittenInEnumerationOrder)
{
    auto set = NewSet();
    set->SetUInt8ById(1, 0xA1); // bucket 2
    set->SetUInt8ById(18, 0xB2); // bucket 2, newer: written first
    set->SetUInt8ById(9, 0xC3); // bucket 1: before both
    const Bytes bytes = SaveBytes(set.Get());
    const Bytes ids(bytes.begin() + 12, bytes.begin() + 12 + 3 * 5);
    const Bytes want = {
        9, 0, 8, 0, 0xC3, //
        18, 0, 8, 0, 0xB2, //
        1, 0, 8, 0, 0xA1, //
    };
    EXPECT_EQ(ids, want);

    // Names: "Speed" and "Title" share bucket 3, "Zoom" is in 2.
    auto named = NewSet();
    for (const char* name : { "Speed", "Zoom", "Title" })
        named->SetUInt8ByName(name, 1);
    const Bytes nb = SaveBytes(named.Get());
    std::string order;
    for (size_t at = 16; at < nb.size() - 4;) { // after magic, version and both counts
        const DWORD n = nb[at];
        order += std::string(reinterpret_cast<const char*>(&nb[at + 4]), n) + ",";
        at += 4 + n + 3;
    }
    EXPECT_EQ(order, "Zoom,Title,Speed,");
}

TEST(PropertySetForm, EveryKindRoundTripsThroughStreamAndMemory)
{
    auto set = FullSet();
    const Bytes bytes = SaveBytes(set.Get());

    auto viaStream = NewSet();
    auto stream = NewStream(bytes);
    ASSERT_EQ(viaStream->Load(stream.Get()), S_OK);
    EXPECT_EQ(StreamPosition(stream.Get()), bytes.size());
    EXPECT_TRUE(SameSet(viaStream.Get(), set.Get()));

    auto viaMemory = NewSet();
    ASSERT_TRUE(viaMemory->LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size())));
    EXPECT_TRUE(SameSet(viaMemory.Get(), set.Get()));

    // Through the forwarding stream: the same bytes both ways.
    auto proxied = NewStream();
    ASSERT_EQ(set->SaveToStreamProxy(proxied.Get()), S_OK);
    EXPECT_EQ(StreamBytes(proxied.Get()), bytes);
    auto viaProxy = NewSet();
    LARGE_INTEGER zero {};
    proxied->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(viaProxy->LoadFromStreamProxy(proxied.Get()), S_OK);
    EXPECT_TRUE(SameSet(viaProxy.Get(), set.Get()));
    EXPECT_EQ(set->SaveToStreamProxy(nullptr), E_INVALIDARG);
    EXPECT_EQ(set->LoadFromStreamProxy(nullptr), E_INVALIDARG);
    EXPECT_EQ(set->Save(nullptr), E_INVALIDARG);
    EXPECT_EQ(set->Load(nullptr), E_INVALIDARG);

    // A text of length 0 comes back as the empty text, a block of size 0 without a buffer.
    PropertyValue* v;
    viaMemory->GetValueById(2, &v);
    ASSERT_NE(v->text, nullptr);
    EXPECT_EQ(v->text[0], '\0');
    viaMemory->GetValueById(9, &v);
    EXPECT_EQ(v->binary, nullptr);
}

TEST(PropertySetForm, LoadingAddsToTheSetAndReplacesKeysItReads)
{
    auto set = NewSet();
    set->SetUInt32ById(5, 1);
    set->SetUInt32ById(6, 2);
    for (int i = 0; i < 4; ++i) {
        PropertyValue* v = new PropertyValue;
        v->SetText("old", 3);
        set->Append(v); // the positions beyond the loaded list are freed, not leaked
    }
    auto source = NewSet();
    source->SetStringById(5, "new", -1);
    source->Append(nullptr);
    source->Append(nullptr);
    ASSERT_EQ(LoadStream(set.Get(), SaveBytes(source.Get())), S_OK);
    EXPECT_STREQ(set->GetStringById(5, FALSE), "new");
    EXPECT_EQ(set->GetUInt32ById(6), 2u);
    EXPECT_EQ(set->GetListCount(), 2);
}

TEST(PropertySetForm, WrongMagicOrVersionIsRefusedBeforeAnythingIsStored)
{
    Bytes badMagic = NestedForm(1);
    badMagic[3] = 'X';
    Bytes badVersion = NestedForm(1);
    badVersion[4] = 1;
    struct Row {
        const char* what;
        const Bytes& bytes;
        ptrdiff_t consumed; // by the memory reader's cursor
    };
    const Row rows[] = { { "magic", badMagic, 4 }, { "version", badVersion, 8 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto set = NewSet();
        EXPECT_EQ(LoadStream(set.Get(), row.bytes), E_INVALIDARG);
        EXPECT_EQ(set->GetIdCount(), 0);
        const BYTE* cursor = row.bytes.data();
        EXPECT_FALSE(set->LoadFromMemoryAt(&cursor, row.bytes.data() + row.bytes.size()));
        EXPECT_EQ(cursor - row.bytes.data(), row.consumed);
        EXPECT_EQ(set->GetIdCount(), 0);
    }
    // A nested set's header is checked the same way.
    Bytes badInner = NestedForm(2);
    badInner[20 + 4] = 2; // the version of the set under id 1
    auto set = NewSet();
    EXPECT_EQ(LoadStream(set.Get(), badInner), E_INVALIDARG);
    EXPECT_EQ(set->GetIdCount(), 0);
}

TEST(PropertySetForm, KindsWithoutStoredFormAreRefusedKeepingWhatCameBefore)
{
    struct Row {
        WORD kind;
        Bytes payload;
    };
    const Row rows[] = {
        { PVK_UNKNOWN, { 0, 0, 0, 0 } }, { PVK_RESERVED6, {} }, { 13, {} }, { 0x1001, { 0 } },
        { 0x4002, { 0, 0, 0, 0 } },
        { PVK_PROPERTY_SET, { 2 } }, // nested-set flag other than 0 or 1
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const Bytes bytes = FormWithIdValue(row.kind, row.payload);
        auto set = NewSet();
        EXPECT_EQ(LoadStream(set.Get(), bytes), E_INVALIDARG);
        EXPECT_EQ(set->GetIdCount(), 1); // id 9, read before the damage
        BYTE b = 0;
        EXPECT_TRUE(set->TryGetUInt8ById(9, &b));
        EXPECT_EQ(b, 5);
        auto fromMemory = NewSet();
        EXPECT_FALSE(fromMemory->LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size())));
        EXPECT_EQ(fromMemory->GetIdCount(), 1);
    }
    // The valid kinds of the same record load.
    auto set = NewSet();
    EXPECT_EQ(LoadStream(set.Get(), FormWithIdValue(PVK_UINT32, { 1, 0, 0, 0 })), S_OK);
    EXPECT_EQ(set->GetUInt32ById(1), 1u);
}

TEST(PropertySetForm, ACutAtEveryByteFailsAndKeepsOnlyWhatWasWhole)
{
    auto full = FullSet();
    const Bytes bytes = SaveBytes(full.Get());
    INT_PTR previous = 0;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
        auto fromStream = NewSet();
        EXPECT_EQ(LoadStream(fromStream.Get(), prefix), E_FAIL);

        // The memory reader gets exactly the cut bytes, so a read past them is a sanitizer
        // report.
        BYTE* exact = prefix.empty() ? nullptr : new BYTE[prefix.size()];
        if (exact)
            std::memcpy(exact, prefix.data(), prefix.size());
        auto fromMemory = NewSet();
        const BYTE* cursor = exact;
        EXPECT_FALSE(fromMemory->LoadFromMemoryAt(&cursor, exact + prefix.size()));
        EXPECT_LE(cursor, exact + prefix.size());
        delete[] exact;

        // What was read stays, and it is what the full set holds.
        for (IPropertySet* loaded : { fromStream.Get(), fromMemory.Get() }) {
            WORD id;
            CString name;
            PropertyValue* v;
            PropertyValue* want;
            for (POSITION pos = loaded->GetFirstIdPosition(); pos;) {
                loaded->GetNextById(pos, id, v);
                ASSERT_TRUE(full->GetValueById(id, &want));
                EXPECT_TRUE(SameValue(v, want)) << id;
            }
            for (POSITION pos = loaded->GetFirstNamePosition(); pos;) {
                loaded->GetNextByName(pos, name, v);
                ASSERT_TRUE(full->GetValueByName(name, &want));
                EXPECT_TRUE(SameValue(v, want)) << name.GetString();
            }
            for (INT_PTR i = 0; i < loaded->GetListCount(); ++i) {
                loaded->GetAt(i, &v);
                full->GetAt(i, &want);
                EXPECT_TRUE(SameValue(v, want)) << i;
            }
        }
        EXPECT_TRUE(SameSet(fromStream.Get(), fromMemory.Get()));
        const INT_PTR total
            = fromStream->GetIdCount() + fromStream->GetNameCount() + fromStream->GetListCount();
        EXPECT_GE(total, previous); // a longer prefix never keeps less
        previous = total;
    }
    // One byte short: only the last list value is missing.
    EXPECT_EQ(previous, full->GetIdCount() + full->GetNameCount() + full->GetListCount() - 1);
}

TEST(PropertySetForm, AbsurdCountsAndLengthsEndAtTheData)
{
    struct Row {
        const char* what;
        Bytes bytes;
    };
    Bytes longText = FormWithIdValue(PVK_TEXT, { 0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b' });
    Bytes longBinary = FormWithIdValue(PVK_BINARY, { 0xFF, 0xFF, 0xFF, 0xFF });
    Bytes manyIds = EmptyForm();
    manyIds[8] = manyIds[9] = manyIds[10] = manyIds[11] = 0xFF;
    Bytes longList = EmptyForm();
    longList[16] = longList[17] = longList[18] = longList[19] = 0xFF;
    Bytes longName = EmptyForm();
    longName[12] = 1;
    PutDword(longName, 0xFFFFFFFF);
    const Row rows[] = {
        { "text", longText },
        { "binary", longBinary },
        { "id count", manyIds },
        { "list count", longList },
        { "name length", longName },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto set = NewSet();
        EXPECT_EQ(LoadStream(set.Get(), row.bytes), E_FAIL);
        EXPECT_FALSE(set->LoadFromMemory(row.bytes.data(), static_cast<DWORD>(row.bytes.size())));
    }

    // A NUL inside a name would merge two names: refused.
    Bytes nulName = EmptyForm();
    nulName[12] = 1;
    nulName.insert(nulName.begin() + 16, { 3, 0, 0, 0, 'a', 0, 'b', 0, 0 });
    auto set = NewSet();
    EXPECT_EQ(LoadStream(set.Get(), nulName), E_INVALIDARG);
    EXPECT_EQ(set->GetNameCount(), 0);
    // The same name without the NUL loads.
    nulName[16] = 2;
    nulName.erase(nulName.begin() + 21);
    EXPECT_EQ(LoadStream(set.Get(), nulName), S_OK);
    EXPECT_EQ(set->GetNameCount(), 1);
}

TEST(PropertySetForm, NestingIsBoundedWhenReadingAndWriting)
{
    for (bool memory : { false, true }) {
        SCOPED_TRACE(memory ? "memory" : "stream");
        const Bytes deepest = NestedForm(kMaxPropertySetNesting);
        const Bytes tooDeep = NestedForm(kMaxPropertySetNesting + 1);
        auto ok = NewSet();
        auto refused = NewSet();
        if (memory) {
            EXPECT_TRUE(ok->LoadFromMemory(deepest.data(), static_cast<DWORD>(deepest.size())));
            EXPECT_FALSE(
                refused->LoadFromMemory(tooDeep.data(), static_cast<DWORD>(tooDeep.size())));
        } else {
            EXPECT_EQ(LoadStream(ok.Get(), deepest), S_OK);
            EXPECT_EQ(LoadStream(refused.Get(), tooDeep), E_INVALIDARG);
        }
        EXPECT_EQ(refused->GetIdCount(), 0);
        EXPECT_EQ(SaveBytes(ok.Get()), deepest);
    }
    auto deep = NestedSet(kMaxPropertySetNesting + 1);
    auto stream = NewStream();
    EXPECT_EQ(deep->Save(stream.Get()), E_INVALIDARG);
    EXPECT_TRUE(StreamBytes(stream.Get()).empty());
}

TEST(PropertySetForm, ValuesWithoutStoredFormStopTheWritersBeforeTheyWrite)
{
    auto set = NewSet();
    set->SetUInt32ById(1, 1);
    auto other = NewSet();
    PropertyValue* unknown = new PropertyValue;
    unknown->SetUnknown(other.Get());
    set->SetValueByName("iface", unknown);
    // The size counts the kind word alone.
    EXPECT_EQ(set->GetSaveSize(), 20u + 2 + 6 + 4 + 5 + 2);

    auto stream = NewStream();
    EXPECT_EQ(set->Save(stream.Get()), E_INVALIDARG);
    EXPECT_TRUE(StreamBytes(stream.Get()).empty());
    Bytes memory(64, 0xEE);
    EXPECT_FALSE(set->SaveToMemory(memory.data(), static_cast<DWORD>(memory.size())));
    EXPECT_EQ(memory, Bytes(64, 0xEE));

    // A nested set holding one is refused too.
    auto outer = NewSet();
    PropertyValue* nested = new PropertyValue;
    nested->SetPropertySet(set.Get());
    outer->SetValueById(1, nested);
    EXPECT_EQ(outer->Save(stream.Get()), E_INVALIDARG);
}

TEST(PropertySetForm, MemoryWritersNeedRoomForTheWholeForm)
{
    auto set = FullSet();
    const DWORD size = set->GetSaveSize();
    Bytes memory(size - 1, 0xEE);
    EXPECT_FALSE(set->SaveToMemory(memory.data(), size - 1));
    EXPECT_EQ(memory, Bytes(size - 1, 0xEE));
    BYTE* cursor = memory.data();
    EXPECT_FALSE(set->SaveToMemoryAt(&cursor, memory.data() + memory.size()));
    EXPECT_EQ(cursor, memory.data());
    EXPECT_FALSE(set->SaveToMemory(nullptr, 100));
    EXPECT_FALSE(set->LoadFromMemory(nullptr, 100));
}

TEST(PropertySetForm, StreamErrorsComeBackUnchanged)
{
    auto set = FullSet();
    const Bytes bytes = SaveBytes(set.Get());

    // Writing: the first failing Write ends the save with its code.
    auto failingWrite = NewBudgetStream({}, 10, STG_E_MEDIUMFULL);
    EXPECT_EQ(set->Save(failingWrite.Get()), STG_E_MEDIUMFULL);
    EXPECT_EQ(StreamBytes(failingWrite.Get()).size(), 8u); // magic and version stay

    // Reading: a stream error is passed on; the ids read before it stay.
    auto failingRead = NewBudgetStream(bytes, 40, STG_E_READFAULT);
    auto loaded = NewSet();
    EXPECT_EQ(loaded->Load(failingRead.Get()), STG_E_READFAULT);
    EXPECT_GT(loaded->GetIdCount(), 0);
    EXPECT_LT(loaded->GetIdCount(), set->GetIdCount());
}
