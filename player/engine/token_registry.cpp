// player/engine/token_registry.cpp
//
// The token registry (providers kept in address order) and the template expansion.
#include "player/engine/token_registry.h"

#include "player/engine/player_helpers.h"

#include "platform/ole/com_ptr.h"
#include "platform/ole/ref_counted.h"

#include <algorithm>
#include <new>

// {8EEE91F2-0333-4905-B97C-42B07A0C3F6B}
const IID IID_ITokenRegistry
    = { 0x8EEE91F2, 0x0333, 0x4905, { 0xB9, 0x7C, 0x42, 0xB0, 0x7A, 0x0C, 0x3F, 0x6B } };

namespace {

constexpr char kBlankSet[] = " \n\r";

// Each entry holds a reference, so a provider stays alive at least until RemoveProvider, Clear or
// the registry's end drops it. The address order lets AddProvider find duplicates by binary
// search.
class CTokenRegistry final : public CRefCounted<Implements<ITokenRegistry>> {
public:
    STDMETHODIMP AddProvider(ITokenProvider* provider) override
    {
        if (!provider)
            return E_INVALIDARG;
        auto at = std::lower_bound(m_providers.begin(), m_providers.end(), provider,
            [](const ComPtr<ITokenProvider>& p, ITokenProvider* q) { return p.Get() < q; });
        // lower_bound gives the first entry not below provider: either the provider itself, or the
        // place where inserting keeps the order.
        if (at == m_providers.end() || at->Get() != provider)
            m_providers.insert(at, ComPtr<ITokenProvider>(provider));
        return S_OK;
    }

    STDMETHODIMP_(void) RemoveProvider(ITokenProvider* provider) override
    {
        std::erase_if(
            m_providers, [&](const ComPtr<ITokenProvider>& p) { return p.Get() == provider; });
    }

    STDMETHODIMP_(void) Clear() override { m_providers.clear(); }

    STDMETHODIMP_(void) Resolve(const TokenParts& parts, CString& value) override
    {
        // A copy: a provider may add or remove providers while it answers.
        const std::vector<ComPtr<ITokenProvider>> providers = m_providers;
        // value is not cleared between providers, so text written by one that answered FALSE is
        // still there for the next.
        for (const ComPtr<ITokenProvider>& provider : providers)
            if (provider->ResolveToken(parts, value))
                return;
    }

private:
    std::vector<ComPtr<ITokenProvider>> m_providers; // ascending by address, no duplicates
};

} // namespace

HRESULT CreateTokenRegistry(ITokenRegistry** registry)
{
    return NewObject<CTokenRegistry>(registry);
}

void SplitTokenName(LPCSTR name, TokenParts& parts)
{
    if (!name)
        return;
    const char* start = name;
    for (const char* p = name;; ++p) {
        // The terminating zero counts as a separator, so the last piece is added too;
        // "List..Count." gives "List" and "Count".
        if (*p == '.' || *p == '\0') {
            if (p > start)
                parts.emplace_back(start, static_cast<int>(p - start));
            if (*p == '\0')
                return;
            start = p + 1;
        }
    }
}

void ExpandTemplate(ITokenRegistry* registry, LPCSTR templ, CString& out)
{
    if (!registry || !templ)
        return;
    bool inToken = false;
    CString token;
    for (const char* p = templ; *p; ++p) {
        const char c = *p;
        if (c == '<') {
            // A second '<' shows that the first opened no token, so it goes out as plain text:
            // with List.Count answered as 3, "a <b <List.Count>" gives "a <b 3".
            if (inToken) {
                out += '<';
                out += token;
            }
            inToken = true;
            token.Empty();
        } else if (c == '>' && inToken) {
            TokenParts parts;
            SplitTokenName(token, parts);
            // If X expands to nothing, "A\n<X>\nB" loses the break after A, then gets the one
            // before B, giving "A\nB". A token at the very end is left to the final trim.
            CString value;
            registry->Resolve(parts, value);
            // A token that expands to nothing takes the blank or line break before it along,
            // so an empty caption line leaves no empty line.
            if (value.IsEmpty() && p[1] != '\0')
                TrimChars(out, FALSE, kBlankSet);
            out += value;
            inToken = false;
        } else if (inToken) {
            token += c;
        } else {
            out += c;
        }
    }
    // Both trims work on the whole of out, so blanks at the ends of text the caller already had
    // there go too.
    TrimChars(out, TRUE, kBlankSet);
    TrimChars(out, FALSE, kBlankSet);
}
