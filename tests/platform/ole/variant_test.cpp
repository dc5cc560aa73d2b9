// tests/platform/ole/variant_test.cpp
//
// BSTR lengths and allocation, the VARIANT life cycle (a copied BSTR is its own, a copied
// interface holds its own reference, clearing frees both), refused types, and the published
// identifiers of the property-bag interfaces.
#include "platform/ole/property_bag.h"
#include "platform/ole/variant.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts its references and says when it would have been deleted.
class CountedUnknown final : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    ULONG refs = 1;
};

std::u16string Text(BSTR b)
{
    return std::u16string(b, SysStringLen(b));
}

} // namespace

TEST(Bstr, LengthsAreKeptInFrontAndTextIsTerminated)
{
    BSTR s = SysAllocString(u"Tr\u00e4ume");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 6u);
    EXPECT_EQ(SysStringByteLen(s), 12u);
    EXPECT_EQ(s[6], u'\0');
    EXPECT_EQ(Text(s), u"Tr\u00e4ume");
    SysFreeString(s);

    // Embedded NULs belong to the string; a null source gives zeroed characters.
    const OLECHAR withNul[] = { u'a', u'\0', u'b' };
    BSTR n = SysAllocStringLen(withNul, 3);
    EXPECT_EQ(SysStringLen(n), 3u);
    EXPECT_EQ(Text(n), std::u16string(withNul, 3));
    SysFreeString(n);
    BSTR z = SysAllocStringLen(nullptr, 2);
    EXPECT_EQ(Text(z), std::u16string(2, u'\0'));
    SysFreeString(z);

    // Odd byte lengths survive.
    BSTR odd = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(odd), 3u);
    EXPECT_EQ(SysStringLen(odd), 1u);
    SysFreeString(odd);

    // Null is the empty string for every reader; absurd sizes are refused.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFF0u), nullptr);
}

TEST(Variant, CopyDuplicatesStringsAndReferencesAndClearFreesThem)
{
    VARIANT src;
    VariantInit(&src);
    EXPECT_EQ(src.vt, VT_EMPTY);
    src.vt = VT_BSTR;
    src.bstrVal = SysAllocString(u"name");

    VARIANT dst;
    VariantInit(&dst);
    ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
    EXPECT_EQ(dst.vt, VT_BSTR);
    EXPECT_NE(dst.bstrVal, src.bstrVal);
    EXPECT_EQ(Text(dst.bstrVal), u"name");

    // Copying over a BSTR frees it first (the sanitizer build reports a leak otherwise).
    CountedUnknown unk;
    VARIANT withUnk;
    VariantInit(&withUnk);
    withUnk.vt = VT_UNKNOWN;
    withUnk.punkVal = &unk;
    ASSERT_EQ(VariantCopy(&dst, &withUnk), S_OK);
    EXPECT_EQ(unk.refs, 2u);
    EXPECT_EQ(VariantClear(&dst), S_OK);
    EXPECT_EQ(dst.vt, VT_EMPTY);
    EXPECT_EQ(unk.refs, 1u);

    // Scalars copy as they are; a null BSTR stays null.
    VARIANT r8;
    VariantInit(&r8);
    r8.vt = VT_R8;
    r8.dblVal = 2.5;
    ASSERT_EQ(VariantCopy(&dst, &r8), S_OK);
    EXPECT_EQ(dst.dblVal, 2.5);
    VARIANT nullBstr;
    VariantInit(&nullBstr);
    nullBstr.vt = VT_BSTR;
    nullBstr.bstrVal = nullptr;
    ASSERT_EQ(VariantCopy(&dst, &nullBstr), S_OK);
    EXPECT_EQ(dst.bstrVal, nullptr);

    EXPECT_EQ(VariantClear(&src), S_OK);
    EXPECT_EQ(VariantClear(&dst), S_OK);
}

TEST(Variant, TypesWithoutCarrierAreRefusedAndNothingIsFreed)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    EXPECT_EQ(v.vt, VT_DISPATCH);

    VARIANT dst;
    VariantInit(&dst);
    dst.vt = VT_I4;
    dst.lVal = 9;
    EXPECT_EQ(VariantCopy(&dst, &v), DISP_E_BADVARTYPE);
    EXPECT_EQ(dst.vt, VT_I4);
    EXPECT_EQ(dst.lVal, 9);

    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
    EXPECT_EQ(VariantCopy(nullptr, &dst), E_INVALIDARG);
    EXPECT_EQ(VariantCopy(&dst, nullptr), E_INVALIDARG);

    // A by-reference value is borrowed: clearing it frees nothing.
    BSTR owned = SysAllocString(u"x");
    VARIANT byref;
    VariantInit(&byref);
    byref.vt = VT_BSTR | VT_BYREF;
    byref.byref = &owned;
    EXPECT_EQ(VariantClear(&byref), S_OK);
    EXPECT_EQ(Text(owned), u"x");
    SysFreeString(owned);
}

TEST(PropertyBag, InterfaceIdentifiersAreThePublishedOnes)
{
    char text[39];
    ASSERT_EQ(StringFromGUID2(IID_IPropertyBag, text, 39), 39);
    EXPECT_STREQ(text, "{55272A00-42CB-11CE-8135-00AA004BB851}");
    ASSERT_EQ(StringFromGUID2(IID_IErrorLog, text, 39), 39);
    EXPECT_STREQ(text, "{3127CA40-446E-11CE-8135-00AA004BB851}");
}
