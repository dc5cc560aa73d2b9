// filters/field_record.cpp
//
// The record class and the BSTR helpers of the filter interfaces.
#include "filters/internal/field_record.h"
#include "filters/internal/bstr_text.h"

#include <new>

namespace corvacnv {

std::string Utf8FromBstr(BSTR text)
{
    if (!text)
        return {};
    return glimmora::os::Utf8FromWide(std::u16string_view(text, SysStringLen(text)));
}

BSTR BstrFromUtf8(const std::string& text)
{
    const std::u16string wide = glimmora::os::WideFromUtf8(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

HRESULT ReturnText(const std::string& text, BSTR* out)
{
    *out = BstrFromUtf8(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

IKdxRecord* CFieldRecord::Create()
{
    return new (std::nothrow) CFieldRecord();
}

void CFieldRecord::SetValue(int number, std::string value)
{
    m_values.emplace(number, std::move(value));
}

STDMETHODIMP CFieldRecord::GetFieldValue(int iNumber, BSTR* pbstrValue)
{
    if (!pbstrValue)
        return E_INVALIDARG;
    const auto it = m_values.find(iNumber);
    if (it == m_values.end())
        return S_FALSE;
    return ReturnText(it->second, pbstrValue);
}

STDMETHODIMP CFieldRecord::SetFieldValue(int iNumber, BSTR bstrValue)
{
    try {
        SetValue(iNumber, Utf8FromBstr(bstrValue));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP CFieldRecord::GetNextField(LONG* pposition, int* piNumber, BSTR* pbstrValue)
{
    if (!pposition || !piNumber || !pbstrValue)
        return E_INVALIDARG;
    try {
        auto state = m_enumerations.find(*pposition);
        if (state == m_enumerations.end()) {
            // A fresh cookie from the tick count, moved on while it is taken (two enumerations
            // begun in the same millisecond must not share one) and never 0, which callers
            // use to start.
            LONG cookie = static_cast<LONG>(GetTickCount());
            while (cookie == 0 || m_enumerations.count(cookie))
                ++cookie;
            state = m_enumerations.emplace(cookie, Enumeration {}).first;
            *pposition = cookie;
        }
        Enumeration& e = state->second;
        const auto next = e.started ? m_values.upper_bound(e.last) : m_values.begin();
        if (next == m_values.end()) {
            // Stays past the end: further calls with this cookie keep answering S_FALSE.
            if (!m_values.empty()) {
                e.started = true;
                e.last = m_values.rbegin()->first;
            }
            return S_FALSE;
        }
        const HRESULT hr = ReturnText(next->second, pbstrValue);
        if (FAILED(hr))
            return hr;
        e.started = true;
        e.last = next->first;
        *piNumber = next->first;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CFieldRecord::ResetPosition(LONG position)
{
    m_enumerations.erase(position);
    return S_OK;
}

} // namespace corvacnv
