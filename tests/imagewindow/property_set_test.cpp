// tests/imagewindow/property_set_test.cpp
//
// The property set in memory: typed setters and getters (exact kinds only), texts and binary
// blocks, the enumeration order of the two hash tables, deep copies, the list, ownership of
// values handed in and out, interface queries, and the IPropertyBag face.
#include "platform/ole/property_bag.h"
#include "platform/win32/kernel/kernel.h"
#include "property_set/forwarding_stream.h"
#include "property_set/property_set.h"
#include "tests/imageedit/property_set_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace property_set_test;

namespace {

std::vector<WORD> IdOrder(IPropertySet* set)
{
    std::vector<WORD> ids;
    WORD id;
    PropertyValue* v;
    for (POSITION pos = set->GetFirstIdPosition(); pos;) {
        set->GetNextById(pos, id, v);
        ids.push_back(id);
    }
    return ids;
}

std::vector<std::string> NameOrder(IPropertySet* set)
{
    std::vector<std::string> names;
    CString name;
    PropertyValue* v;
    for (POSITION pos = set->GetFirstNamePosition(); pos;) {
        set->GetNextByName(pos, name, v);
        names.emplace_back(name.GetString());
    }
    return names;
}

// Every typed by-id getter on one id: which of them succeed.
struct GetterResults {
    BOOL u32, u16, u8, text, boolean, binary, i64, dbl, flt;
};
GetterResults TryAll(IPropertySet* set, WORD id)
{
    DWORD u32 = 1;
    WORD u16 = 1;
    BYTE u8 = 1, buffer[2] = { 1, 1 };
    CString text("x");
    BOOL b = 1;
    LONGLONG i64 = 1;
    double d = 1;
    float f = 1;
    GetterResults r { set->TryGetUInt32ById(id, &u32), set->TryGetUInt16ById(id, &u16),
        set->TryGetUInt8ById(id, &u8), set->TryGetStringById(id, text), set->TryGetBoolById(id, &b),
        set->GetBinaryById(id, buffer, 2), set->TryGetInt64ById(id, &i64),
        set->TryGetDoubleById(id, &d), set->TryGetFloatById(id, &f) };
    // A getter that fails leaves a zero (or empty) output.
    if (!r.u32)
        EXPECT_EQ(u32, 0u);
    if (!r.u16)
        EXPECT_EQ(u16, 0u);
    if (!r.u8)
        EXPECT_EQ(u8, 0u);
    if (!r.text)
        EXPECT_TRUE(text.IsEmpty());
    if (!r.boolean)
        EXPECT_EQ(b, 0);
    if (!r.binary)
        EXPECT_EQ(buffer[0] | buffer[1], 0);
    if (!r.i64)
        EXPECT_EQ(i64, 0);
    if (!r.dbl)
        EXPECT_EQ(d, 0.0);
    if (!r.flt)
        EXPECT_EQ(f, 0.0f);
    return r;
}

} // namespace

TEST(PropertySet, CreateGivesOneReferenceAndRefusesNullOut)
{
    EXPECT_EQ(CreatePropertySet(nullptr), E_INVALIDARG);
    ComPtr<IPropertySet> set;
    ASSERT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    EXPECT_EQ(set->GetIdCount(), 0);
    EXPECT_EQ(set->GetNameCount(), 0);
    EXPECT_EQ(set->GetListCount(), 0);
    EXPECT_EQ(set->GetFirstIdPosition(), nullptr);
    // The counts themselves are checked: one more and back, then the creator's the last.
    EXPECT_EQ(set->AddRef(), 2u);
    EXPECT_EQ(set->Release(), 1u);
    EXPECT_EQ(set.Reset(), 0u);
}

TEST(PropertySet, EachGetterAnswersOnlyItsOwnKind)
{
    auto set = NewSet();
    const BYTE bytes[] = { 9, 8 };
    set->SetUInt32ById(1, 7);
    set->SetUInt16ById(2, 0xBEEF);
    set->SetUInt8ById(3, 0xAB);
    set->SetStringById(4, "hi", -1);
    set->SetBoolById(5, TRUE);
    set->SetBinaryById(6, bytes, 2);
    set->SetInt64ById(7, 0x89ABCDEF, 0x01234567);
    set->SetDoubleById(8, -2.75);
    set->SetFloatById(9, 0.5f);

    struct Row {
        WORD id;
        GetterResults expected;
    };
    const Row rows[] = {
        { 1, { 1, 0, 0, 0, 0, 0, 0, 0, 0 } }, { 2, { 0, 1, 0, 0, 0, 0, 0, 0, 0 } },
        { 3, { 0, 0, 1, 0, 0, 0, 0, 0, 0 } }, { 4, { 0, 0, 0, 1, 0, 0, 0, 0, 0 } },
        { 5, { 0, 0, 0, 0, 1, 0, 0, 0, 0 } }, { 6, { 0, 0, 0, 0, 0, 1, 0, 0, 0 } },
        { 7, { 0, 0, 0, 0, 0, 0, 1, 0, 0 } }, { 8, { 0, 0, 0, 0, 0, 0, 0, 1, 0 } },
        { 9, { 0, 0, 0, 0, 0, 0, 0, 0, 1 } }, { 99, { 0, 0, 0, 0, 0, 0, 0, 0, 0 } }, // missing
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const GetterResults got = TryAll(set.Get(), row.id);
        EXPECT_EQ(std::memcmp(&got, &row.expected, sizeof got), 0);
    }

    EXPECT_EQ(set->GetUInt32ById(1), 7u);
    EXPECT_EQ(set->GetUInt16ById(1), 0u);
    EXPECT_EQ(set->GetUInt16ById(2), 0xBEEF);
    BYTE u8;
    set->TryGetUInt8ById(3, &u8);
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(set->GetInt64ById(7), 0x0123456789ABCDEFLL);
    EXPECT_EQ(set->GetDoubleById(8), -2.75);
    float f;
    set->TryGetFloatById(9, &f);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(set->GetDoubleById(9), 0.0);

    // The stored layout: 64-bit kinds keep the low word in value, the high word in extra.
    PropertyValue* v;
    ASSERT_TRUE(set->GetValueById(8, &v));
    EXPECT_EQ(v->kind, PVK_DOUBLE);
    EXPECT_EQ(v->extra, 0xC0060000u); // -2.75
    EXPECT_EQ(v->value, 0u);
}

TEST(PropertySet, BooleansAreNormalisedWhenSet)
{
    auto set = NewSet();
    // 0x100 has a zero low byte: stored as it came, it would read back as false.
    set->SetBoolById(1, 0x100);
    BOOL b = FALSE;
    EXPECT_TRUE(set->TryGetBoolById(1, &b));
    EXPECT_TRUE(b);
}

TEST(PropertySet, TextsHonourLengthsAndNulls)
{
    auto set = NewSet();
    EXPECT_TRUE(set->SetStringById(1, nullptr, -1));
    EXPECT_STREQ(set->GetStringById(1, FALSE), "");
    EXPECT_STREQ(set->GetStringById(1, TRUE), "");
    EXPECT_EQ(set->GetStringById(2, FALSE), nullptr);
    EXPECT_STREQ(set->GetStringById(2, TRUE), "");

    // An explicit length copies exactly that many bytes and appends a NUL.
    set->SetStringById(3, "abcdef", 3);
    EXPECT_STREQ(set->GetStringById(3, FALSE), "abc");
    PropertyValue* v;
    set->GetValueById(3, &v);
    EXPECT_EQ(v->extra, 3u);

    // Embedded NULs survive in the value and in the string object.
    set->SetStringById(4, "a\0b", 3);
    CString s;
    EXPECT_TRUE(set->TryGetStringById(4, s));
    EXPECT_EQ(s.GetLength(), 3);

    // A null text is the empty text whatever the length; other negative lengths read to NUL.
    EXPECT_TRUE(set->SetStringById(5, nullptr, 5));
    EXPECT_STREQ(set->GetStringById(5, FALSE), "");
    EXPECT_TRUE(set->SetStringById(6, "xyz", -7));
    EXPECT_STREQ(set->GetStringById(6, FALSE), "xyz");

    // A string of another kind reads as missing.
    set->SetUInt32ById(7, 1);
    EXPECT_EQ(set->GetStringById(7, FALSE), nullptr);
}

TEST(PropertySet, BinaryBlocksCopyFillAndTravelThroughStreams)
{
    auto set = NewSet();
    const BYTE block[] = { 1, 2, 3, 4 };
    set->SetBinaryById(1, block, 4);

    BYTE big[6] = { 9, 9, 9, 9, 9, 9 };
    EXPECT_TRUE(set->GetBinaryById(1, big, 6));
    const BYTE bigWant[] = { 1, 2, 3, 4, 0, 0 };
    EXPECT_EQ(std::memcmp(big, bigWant, 6), 0);
    BYTE small[2] = {};
    EXPECT_TRUE(set->GetBinaryById(1, small, 2));
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(small[1], 2);

    // Null bytes or size 0: an empty block with a null buffer.
    EXPECT_TRUE(set->SetBinaryById(2, nullptr, 10));
    PropertyValue* v;
    set->GetValueById(2, &v);
    EXPECT_EQ(v->kind, PVK_BINARY);
    EXPECT_EQ(v->binary, nullptr);
    EXPECT_EQ(v->extra, 0u);

    // From a stream: the bytes from its position to its end; the stream is left at its end.
    auto in = NewStream({ 10, 11, 12, 13, 14 });
    LARGE_INTEGER two {};
    two.QuadPart = 2;
    in->Seek(two, STREAM_SEEK_SET, nullptr);
    EXPECT_TRUE(set->SetBinaryFromStreamById(3, in.Get()));
    EXPECT_EQ(StreamPosition(in.Get()), 5u);
    BYTE three[3];
    set->GetBinaryById(3, three, 3);
    EXPECT_EQ(three[0], 12);
    EXPECT_EQ(three[2], 14);
    EXPECT_TRUE(set->SetBinaryFromStreamById(4, in.Get())); // nothing left: an empty block
    set->GetValueById(4, &v);
    EXPECT_EQ(v->extra, 0u);
    EXPECT_FALSE(set->SetBinaryFromStreamById(5, nullptr));

    // Out to a stream at its position, and as a new stream at its start.
    auto out = NewStream({ 0xAA });
    LARGE_INTEGER end {};
    out->Seek(end, STREAM_SEEK_END, nullptr);
    EXPECT_TRUE(set->WriteBinaryToStreamById(1, out.Get()));
    EXPECT_EQ(StreamBytes(out.Get()), Bytes({ 0xAA, 1, 2, 3, 4 }));
    EXPECT_TRUE(set->WriteBinaryToStreamById(2, out.Get())); // null buffer: nothing, success
    EXPECT_FALSE(set->WriteBinaryToStreamById(99, out.Get()));

    ComPtr<IStream> copy;
    EXPECT_TRUE(set->GetBinaryAsStreamById(1, copy.GetAddressOf()));
    EXPECT_EQ(StreamPosition(copy.Get()), 0u);
    EXPECT_EQ(StreamBytes(copy.Get()), Bytes({ 1, 2, 3, 4 }));
    IStream* none = reinterpret_cast<IStream*>(1);
    EXPECT_FALSE(set->GetBinaryAsStreamById(99, &none));
    EXPECT_EQ(none, nullptr);
}

TEST(PropertySet, IdsEnumerateByBucketNewestFirst)
{
    auto set = NewSet();
    // Buckets of (id * 0x10001) % 17: 0 and 17 share bucket 0, 9 is in 1, 1 and 18 share 2.
    for (WORD id : { 1, 9, 18, 0, 17 })
        set->SetUInt32ById(id, id);
    EXPECT_EQ(IdOrder(set.Get()), (std::vector<WORD> { 17, 0, 9, 18, 1 }));

    // Replacing a value keeps its place; removing and adding again moves it to the front.
    set->SetStringById(1, "again", -1);
    EXPECT_EQ(IdOrder(set.Get()), (std::vector<WORD> { 17, 0, 9, 18, 1 }));
    EXPECT_EQ(set->GetIdCount(), 5);
    set->RemoveById(0);
    set->SetUInt32ById(0, 0);
    EXPECT_EQ(IdOrder(set.Get()), (std::vector<WORD> { 0, 17, 9, 18, 1 }));

    // 0 and 0xFFFF are ordinary ids.
    set->SetUInt16ById(0xFFFF, 3);
    EXPECT_EQ(set->GetUInt16ById(0xFFFF), 3);
}

TEST(PropertySet, NamesEnumerateByBucketNewestFirstAndAreCaseSensitive)
{
    auto set = NewSet();
    // Framework string hash % 17: "Zoom" 2, "Speed" and "Title" 3, "Name" 11.
    for (const char* name : { "Speed", "Zoom", "Title", "Name" })
        set->SetUInt32ByName(name, 1);
    EXPECT_EQ(
        NameOrder(set.Get()), (std::vector<std::string> { "Zoom", "Title", "Speed", "Name" }));
    set->SetUInt32ByName("name", 2);
    EXPECT_EQ(set->GetNameCount(), 5);
    DWORD v;
    EXPECT_TRUE(set->TryGetUInt32ByName("Name", &v));
    EXPECT_EQ(v, 1u);
    EXPECT_FALSE(set->SetUInt32ByName(nullptr, 1));
    EXPECT_FALSE(set->TryGetUInt32ByName(nullptr, &v));
}

TEST(PropertySet, NamedSignedAndMachineKindsKeepTheirCodes)
{
    auto set = NewSet();
    struct Row {
        const char* name;
        WORD kind;
        DWORD value;
    };
    set->SetInt8ByName("i8", -2);
    set->SetInt16ByName("i16", -3);
    set->SetIntByName("int", -4);
    set->SetUIntByName("uint", 5);
    set->SetInt32ByName("i32", -6);
    const Row rows[] = {
        { "i8", PVK_INT8, 0xFE },
        { "i16", PVK_INT16, 0xFFFD },
        { "int", PVK_INT, 0xFFFFFFFC },
        { "uint", PVK_UINT, 5 },
        { "i32", PVK_INT32, 0xFFFFFFFA },
    };
    for (const Row& row : rows) {
        PropertyValue* v;
        ASSERT_TRUE(set->GetValueByName(row.name, &v));
        EXPECT_EQ(v->kind, row.kind) << row.name;
        EXPECT_EQ(v->value, row.value) << row.name;
        DWORD u32;
        EXPECT_FALSE(set->TryGetUInt32ByName(row.name, &u32)); // no typed getter reads them
    }
}

TEST(PropertySet, CopiesAreDeepAndNestedSetsAreNeverShared)
{
    auto inner = NewSet();
    inner->SetUInt32ById(1, 10);
    auto source = NewSet();
    PropertyValue* nested = new PropertyValue;
    nested->SetPropertySet(inner.Get());
    source->SetValueById(7, nested);
    source->SetStringByName("t", "text", -1);
    source->SetValueById(8, nullptr);
    source->Append(nullptr);
    PropertyValue* listed = new PropertyValue;
    listed->SetBinary("ab", 2);
    source->Append(listed);

    auto copy = ComPtr<IPropertySet>::Adopt(source->Clone());
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_TRUE(SameSet(copy.Get(), source.Get()));
    PropertyValue* copied;
    ASSERT_TRUE(copy->GetValueById(7, &copied));
    ASSERT_NE(copied->set, nullptr);
    EXPECT_NE(copied->set, inner.Get());
    copied->set->SetUInt32ById(1, 11);
    EXPECT_EQ(inner->GetUInt32ById(1), 10u);
    PropertyValue* original;
    source->GetValueByName("t", &original);
    copy->GetValueByName("t", &copied);
    EXPECT_NE(copied->text, original->text);
    EXPECT_STREQ(copied->text, "text");

    // Copying into a set first clears it; copying a set from itself changes nothing.
    auto target = NewSet();
    target->SetUInt32ById(99, 1);
    target->CopyFrom(source.Get());
    EXPECT_TRUE(SameSet(target.Get(), source.Get()));
    source->CopyFrom(source.Get());
    EXPECT_EQ(source->GetIdCount(), 2);
    EXPECT_EQ(source->GetListCount(), 2);
    source->CopyFromIfAny(nullptr);
    EXPECT_EQ(source->GetIdCount(), 2);
}

TEST(PropertySet, CopyingFromASetNestedOnlyHereKeepsItAliveUntilCopied)
{
    auto outer = NewSet();
    {
        auto inner = NewSet();
        inner->SetStringById(2, "inside", -1);
        PropertyValue* v = new PropertyValue;
        v->SetPropertySet(inner.Get());
        outer->SetValueById(1, v);
    } // now the outer set holds the only reference
    PropertyValue* nested;
    ASSERT_TRUE(outer->GetValueById(1, &nested));
    outer->CopyFrom(nested->set); // clearing the outer set releases the source
    EXPECT_STREQ(outer->GetStringById(2, FALSE), "inside");
    EXPECT_EQ(outer->GetIdCount(), 1);
}

TEST(PropertySet, ASetHoldingItselfCannotRecurseForEver)
{
    auto set = NewSet();
    PropertyValue* self = new PropertyValue;
    self->SetPropertySet(set.Get());
    set->SetValueById(1, self);
    auto copy = ComPtr<IPropertySet>::Adopt(set->Clone()); // stops at the nesting limit
    ASSERT_NE(copy.Get(), nullptr);
    auto stream = NewStream();
    EXPECT_EQ(set->Save(stream.Get()), E_INVALIDARG);
    EXPECT_TRUE(StreamBytes(stream.Get()).empty());
    set->RemoveById(1); // breaks the cycle so that the set can go
}

TEST(PropertySet, ValuesHandedInAndOutChangeOwner)
{
    auto set = NewSet();
    PropertyValue* v = new PropertyValue;
    v->SetScalar(PVK_UINT32, 5);
    set->SetValueById(1, v);
    set->SetValueById(1, v); // the same object again: kept, not freed
    EXPECT_EQ(set->GetUInt32ById(1), 5u);

    PropertyValue* out = nullptr;
    EXPECT_TRUE(set->DetachById(1, &out));
    EXPECT_EQ(out, v);
    EXPECT_EQ(set->GetIdCount(), 0);
    EXPECT_EQ(set->GetFirstIdPosition(), nullptr);
    EXPECT_FALSE(set->DetachById(1, &out));
    EXPECT_EQ(out, nullptr);
    delete v;

    set->SetUInt8ByName("n", 1);
    EXPECT_TRUE(set->DetachByName("n", &out));
    delete out;
    EXPECT_FALSE(set->RemoveByName("n"));

    // An id entry without a value is still an entry.
    set->SetValueById(3, nullptr);
    EXPECT_TRUE(set->GetValueById(3, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(set->GetValueById(4, &out));

    // Removing while enumerating is allowed for the entry just returned.
    for (WORD id = 10; id < 40; ++id)
        set->SetUInt32ById(id, id);
    WORD id;
    PropertyValue* value;
    for (POSITION pos = set->GetFirstIdPosition(); pos;) {
        set->GetNextById(pos, id, value);
        set->RemoveById(id);
    }
    EXPECT_EQ(set->GetIdCount(), 0);
}

TEST(PropertySet, ListInsertsSetsDetachesAndRemoves)
{
    auto set = NewSet();
    auto make = [](DWORD n) {
        PropertyValue* v = new PropertyValue;
        v->SetScalar(PVK_UINT32, n);
        return v;
    };
    auto at = [&](INT_PTR i) {
        PropertyValue* v = nullptr;
        set->GetAt(i, &v);
        return v ? static_cast<int>(v->value) : -1;
    };
    EXPECT_TRUE(set->Append(make(2)));
    EXPECT_TRUE(set->InsertFirst(make(1)));
    EXPECT_TRUE(set->InsertAt(4, make(5))); // beyond the end: null positions first
    EXPECT_EQ(set->GetListCount(), 5);
    EXPECT_EQ(at(0), 1);
    EXPECT_EQ(at(1), 2);
    EXPECT_EQ(at(2), -1);
    EXPECT_EQ(at(4), 5);

    EXPECT_TRUE(set->SetAt(1, make(20))); // the old value is freed
    EXPECT_TRUE(set->SetAt(6, make(7))); // grows
    EXPECT_EQ(set->GetListCount(), 7);
    EXPECT_EQ(at(1), 20);
    EXPECT_EQ(at(6), 7);

    PropertyValue* out;
    EXPECT_TRUE(set->DetachAt(0, &out));
    EXPECT_EQ(out->value, 1u);
    delete out;
    EXPECT_TRUE(set->RemoveAt(0));
    EXPECT_EQ(set->GetListCount(), 5);
    EXPECT_FALSE(set->RemoveAt(5));
    EXPECT_FALSE(set->GetAt(-1, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(set->SetAt(-1, make(0))); // refused, and the value is freed
    EXPECT_FALSE(set->InsertAt(-1, make(0)));
    EXPECT_FALSE(set->SetListSize(-1, -1));
    EXPECT_FALSE(set->ReservedListOperation(0));

    // Shrinking drops positions without freeing: detach first.
    EXPECT_TRUE(set->DetachAt(4, &out));
    delete out;
    EXPECT_TRUE(set->SetListSize(4, 8));
    EXPECT_EQ(set->GetListCount(), 4);
    set->RemoveAllList();
    EXPECT_EQ(set->GetListCount(), 0);
}

TEST(PropertySet, AnswersItselfAndThePropertyBagOnly)
{
    auto set = NewSet();
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(set->QueryInterface(IID_IStream, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(set->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);

    ComPtr<IUnknown> unk;
    ASSERT_EQ(set.As(IID_IUnknown, &unk), S_OK);
    EXPECT_EQ(unk.Get(), static_cast<IUnknown*>(set.Get()));
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(set.As(IID_IPropertyBag, &bag), S_OK);
    // Both faces count on the one set: the count itself is checked, so taken and given back
    // by hand.
    EXPECT_EQ(bag->AddRef(), 4u);
    bag->Release();
}

TEST(PropertySet, PropertyBagWritesAndReadsEveryStoredType)
{
    auto set = NewSet();
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(set.As(IID_IPropertyBag, &bag), S_OK);

    struct Row {
        const char16_t* name;
        VARTYPE vt;
        ULONGLONG bits; // the VARIANT's union as written
        size_t size; // the bytes of it that the type uses
        WORD kind;
    };
    const Row rows[] = {
        { u"i2", VT_I2, 0xFFFE, 2, PVK_INT16 },
        { u"i4", VT_I4, 0xFFFFFFF0, 4, PVK_INT32 },
        { u"r4", VT_R4, 0x3FC00000, 4, PVK_FLOAT }, // 1.5f
        { u"r8", VT_R8, 0x4004000000000000, 8, PVK_DOUBLE }, // 2.5
        { u"i1", VT_I1, 0x80, 1, PVK_INT8 },
        { u"ui1", VT_UI1, 0xFF, 1, PVK_UINT8 },
        { u"ui2", VT_UI2, 0x1234, 2, PVK_UINT16 },
        { u"ui4", VT_UI4, 0x89ABCDEF, 4, PVK_UINT32 },
        { u"int", VT_INT, 0x80000000, 4, PVK_INT },
        { u"uint", VT_UINT, 7, 4, PVK_UINT },
    };
    for (const Row& row : rows) {
        VARIANT in;
        VariantInit(&in);
        in.vt = row.vt;
        in.ullVal = row.bits;
        ASSERT_EQ(bag->Write(row.name, &in), S_OK);
        const std::string name = glimmora::os::Utf8FromWide(row.name);
        PropertyValue* v;
        ASSERT_TRUE(set->GetValueByName(name.c_str(), &v));
        EXPECT_EQ(v->kind, row.kind);

        VARIANT out;
        VariantInit(&out);
        ASSERT_EQ(bag->Read(row.name, &out, nullptr), S_OK);
        EXPECT_EQ(out.vt, row.vt);
        EXPECT_EQ(std::memcmp(&out.ullVal, &in.ullVal, row.size), 0) << row.vt;
    }

    // Booleans: any non-zero VARIANT value is true, read back as -1.
    VARIANT b;
    VariantInit(&b);
    b.vt = VT_BOOL;
    b.boolVal = 2;
    ASSERT_EQ(bag->Write(u"flag", &b), S_OK);
    VariantInit(&b);
    ASSERT_EQ(bag->Read(u"flag", &b, nullptr), S_OK);
    EXPECT_EQ(b.vt, VT_BOOL);
    EXPECT_EQ(b.boolVal, VARIANT_TRUE);

    // Text crosses as UTF-16 and is kept as UTF-8 bytes.
    VARIANT s;
    VariantInit(&s);
    s.vt = VT_BSTR;
    s.bstrVal = SysAllocString(u"B\u00e4r");
    ASSERT_EQ(bag->Write(u"Titel", &s), S_OK);
    VariantClear(&s);
    CString stored;
    EXPECT_TRUE(set->TryGetStringByName("Titel", stored));
    EXPECT_STREQ(stored.GetString(), "B\xc3\xa4r");
    ASSERT_EQ(bag->Read(u"Titel", &s, nullptr), S_OK);
    EXPECT_EQ(s.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(s.bstrVal, SysStringLen(s.bstrVal)), u"B\u00e4r");
    VariantClear(&s);
    s.vt = VT_BSTR;
    s.bstrVal = nullptr; // the empty text
    ASSERT_EQ(bag->Write(u"empty", &s), S_OK);
    CString text("x");
    EXPECT_TRUE(set->TryGetStringByName("empty", text));
    EXPECT_TRUE(text.IsEmpty());

    // Kinds without a VARIANT type, unknown names and other VARIANT types fail.
    set->SetBinaryByName("bin", "x", 1);
    set->SetInt64ByName("i64", 1, 0);
    set->SetValueByName("null", nullptr);
    VARIANT r;
    VariantInit(&r);
    for (const char16_t* name : { u"bin", u"i64", u"null", u"missing" })
        EXPECT_EQ(bag->Read(name, &r, nullptr), E_FAIL);
    VARIANT date;
    VariantInit(&date);
    date.vt = VT_DATE;
    date.date = 1.0;
    const INT_PTR names = set->GetNameCount();
    EXPECT_EQ(bag->Write(u"when", &date), E_FAIL);
    EXPECT_EQ(set->GetNameCount(), names);
    EXPECT_EQ(bag->Write(nullptr, &date), E_INVALIDARG);
    EXPECT_EQ(bag->Write(u"x", nullptr), E_INVALIDARG);
    EXPECT_EQ(bag->Read(nullptr, &r, nullptr), E_INVALIDARG);
    EXPECT_EQ(bag->Read(u"x", nullptr, nullptr), E_INVALIDARG);

    // The same mapping by id and by name.
    VARIANT i4;
    VariantInit(&i4);
    i4.vt = VT_I4;
    i4.lVal = -1;
    EXPECT_TRUE(set->SetVariantById(3, &i4));
    PropertyValue* v;
    set->GetValueById(3, &v);
    EXPECT_EQ(v->kind, PVK_INT32);
    EXPECT_FALSE(set->SetVariantById(4, &date));
    EXPECT_FALSE(set->GetValueById(4, &v));
    EXPECT_TRUE(set->SetVariantByName("by name", &i4));
    EXPECT_FALSE(set->SetVariantByName(nullptr, &i4));
}

TEST(ForwardingStream, AttachesOnceAndForwardsThreeOperations)
{
    auto proxy = ComPtr<CForwardingStream>::Adopt(new CForwardingStream);
    BYTE b[2];
    ULONG n = 0;
    EXPECT_EQ(proxy->Read(b, 2, &n), E_FAIL);
    EXPECT_EQ(proxy->Attach(nullptr), E_INVALIDARG);
    auto inner = NewStream({ 1, 2, 3 });
    EXPECT_EQ(proxy->Attach(inner.Get()), S_OK);
    EXPECT_EQ(proxy->Attach(inner.Get()), E_FAIL);
    EXPECT_EQ(proxy->Read(b, 2, &n), S_OK);
    EXPECT_EQ(b[1], 2);
    STATSTG stat;
    EXPECT_EQ(proxy->Stat(&stat, STATFLAG_NONAME), E_NOTIMPL);
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(proxy->QueryInterface(IID_IStream, nullptr), E_INVALIDARG);
    EXPECT_EQ(proxy->QueryInterface(IID_IPropertyBag, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    ComPtr<IStream> face;
    ASSERT_EQ(proxy.As(IID_IStream, &face), S_OK);
    face.Reset();
    proxy.Reset(); // releases the inner stream too (the leak check would say otherwise)
}

TEST(PropertyValue, ClearingAndCopyingKeepReferencesAndBuffersRight)
{
    auto target = NewSet();
    PropertyValue a;
    a.SetUnknown(target.Get());
    {
        PropertyValue b;
        EXPECT_TRUE(b.Copy(a)); // shared, one more reference
        EXPECT_EQ(b.unknown, a.unknown);
        EXPECT_EQ(target->AddRef(), 4u); // the count itself is checked
        target->Release();
    }
    a.Clear();
    EXPECT_EQ(a.kind, PVK_EMPTY);
    EXPECT_EQ(a.extra, 0u);
    EXPECT_EQ(target->AddRef(), 2u); // the count itself is checked
    target->Release();

    // An interface value without a pointer is harmless to copy and to clear.
    PropertyValue none;
    none.SetUnknown(nullptr);
    PropertyValue copy;
    EXPECT_TRUE(copy.Copy(none));
    copy.Clear();

    // A binary block that records size 0 but owns a buffer still frees it (the leak check
    // of the sanitizer build fails otherwise).
    PropertyValue* odd = new PropertyValue;
    odd->kind = PVK_BINARY;
    odd->binary = new BYTE[3];
    odd->extra = 0;
    target->SetValueById(1, odd);
    target->RemoveById(1);

    // A text without a buffer copies as the empty text.
    PropertyValue noText;
    noText.kind = PVK_TEXT;
    PropertyValue textCopy;
    EXPECT_TRUE(textCopy.Copy(noText));
    ASSERT_NE(textCopy.text, nullptr);
    EXPECT_STREQ(textCopy.text, "");
}
