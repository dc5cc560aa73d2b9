// tests/player/engine/token_registry_test.cpp
//
// Template expansion through the token registry: the worked examples, the order in which
// providers are asked, registering twice, clearing, and null arguments.
#include "player/engine/token_registry.h"

#include "platform/ole/com_ptr.h"
#include "platform/ole/ref_counted.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Answers tokens from a fixed map whose keys are whole dotted names, so a test can state its data
// in one line. A name that is not in the map returns FALSE and leaves value as it was.
class CMapProvider final : public CRefCounted<Implements<ITokenProvider>> {
public:
    explicit CMapProvider(std::map<std::string, std::string> names)
        : m_names(std::move(names))
    {
    }
    STDMETHODIMP_(BOOL) ResolveToken(const TokenParts& parts, CString& value) override
    {
        std::string name;
        // Joins the parts back into the key: "List" and "Count" become "List.Count". The dot goes
        // in only once name holds text, so the key never starts with one.
        for (const CString& part : parts)
            name += (name.empty() ? "" : ".") + std::string(part.GetString());
        auto found = m_names.find(name);
        if (found == m_names.end())
            return FALSE;
        value = found->second.c_str();
        return TRUE;
    }

private:
    std::map<std::string, std::string> m_names;
};

ComPtr<ITokenRegistry> TokenRegistryRegistry()
{
    ComPtr<ITokenRegistry> registry;
    EXPECT_EQ(CreateTokenRegistry(registry.GetAddressOf()), S_OK);
    return registry;
}

ComPtr<ITokenProvider> Provider(std::map<std::string, std::string> names)
{
    ComPtr<ITokenProvider> provider;
    // Attach takes over the reference the new object starts with instead of adding another, which
    // would leak the provider.
    provider.Attach(new CMapProvider(std::move(names)));
    return provider;
}

CString Expand(ITokenRegistry* registry, const char* templ)
{
    CString out;
    ExpandTemplate(registry, templ, out);
    return out;
}

TEST(TokenRegistry, WorkedExamples)
{
    ComPtr<ITokenRegistry> registry = TokenRegistryRegistry();
    ComPtr<ITokenProvider> provider = Provider(
        { { "List.Current", "3" }, { "List.Count", "12" }, { "Data.Title", "Harbour at dusk" } });
    ASSERT_EQ(registry->AddProvider(provider.Get()), S_OK);
    struct Case {
        const char* templ;
        const char* out;
    };
    // Data.Note and Data.Size are unknown to the provider: such a token vanishes with one
    // neighbouring space, or with its whole line when it stood there alone. An unclosed "<" drops
    // the rest, but "<a " before another "<" stays as text. Spaces inside the brackets belong to
    // the name, so "< List.Count >" finds nothing.
    const Case cases[] = {
        { "[<List.Current> of <List.Count>]", "[3 of 12]" },
        { "Slide <List.Current>: <Data.Title>", "Slide 3: Harbour at dusk" },
        { "Caption: <Data.Note> end", "Caption: end" },
        { "Size <Data.Size>", "Size" },
        { "Title\r\n<Data.Note>\r\nEnd", "Title\r\nEnd" },
        { "Title\r\n<Data.Title>\r\nEnd", "Title\r\nHarbour at dusk\r\nEnd" },
        { "  <List.Count>\r\n", "12" },
        { "a > b", "a > b" },
        { "a < b", "a" },
        { "x <a <List.Count> y", "x <a 12 y" },
        { "<List..Count>", "12" },
        { "< List.Count >", "" },
        { "<>", "" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Expand(registry.Get(), c.templ), c.out) << c.templ;
}

TEST(TokenRegistry, SmallerProviderAddressWinsAndRegisteringTwiceKeepsOne)
{
    ComPtr<ITokenProvider> a = Provider({ { "Name", "a" } });
    ComPtr<ITokenProvider> b = Provider({ { "Name", "b" } });
    // Addresses differ from run to run, so the expected winner is worked out here. Adding b before
    // a shows that the order of registering does not decide.
    const bool aFirst = a.Get() < b.Get();
    ComPtr<ITokenRegistry> registry = TokenRegistryRegistry();
    registry->AddProvider(b.Get());
    registry->AddProvider(a.Get());
    EXPECT_STREQ(Expand(registry.Get(), "<Name>"), aFirst ? "a" : "b");

    // The second add must not count: after a single removal only b may answer.
    registry->AddProvider(a.Get());
    registry->RemoveProvider(a.Get());
    EXPECT_STREQ(Expand(registry.Get(), "<Name>"), "b");
    registry->RemoveProvider(a.Get()); // unknown now: nothing changes
    EXPECT_STREQ(Expand(registry.Get(), "<Name>"), "b");
    registry->Clear();
    EXPECT_STREQ(Expand(registry.Get(), "x <Name>"), "x");
    EXPECT_EQ(registry->AddProvider(nullptr), E_INVALIDARG);
}

TEST(TokenRegistry, NullArgumentsLeaveTheOutputAlone)
{
    ComPtr<ITokenRegistry> registry = TokenRegistryRegistry();
    // The outer spaces tell the cases apart: null arguments leave them, while an empty template
    // keeps the old text but trims it.
    CString out = " kept ";
    ExpandTemplate(registry.Get(), nullptr, out);
    EXPECT_STREQ(out, " kept ");
    ExpandTemplate(nullptr, "<x>", out);
    EXPECT_STREQ(out, " kept ");
    ExpandTemplate(registry.Get(), "", out);
    EXPECT_STREQ(out, "kept");
    EXPECT_EQ(CreateTokenRegistry(nullptr), E_INVALIDARG);

    TokenParts parts;
    // Empty pieces are dropped and spaces kept, giving "a", " b" and "c".
    SplitTokenName("..a. b..c.", parts);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_STREQ(parts[1], " b");
    // A null name leaves the three parts from the call before.
    SplitTokenName(nullptr, parts);
    EXPECT_EQ(parts.size(), 3u);
}

} // namespace
