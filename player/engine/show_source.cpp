// player/engine/show_source.cpp
//
// CShowSource and the one-line show summary.
#include "player/engine/show_source.h"

#include "player/engine/packaged_show.h"
#include "player/engine/show_listing.h"
#include "player/engine/show_settings.h"

#include "platform/ole/ref_counted.h"
#include "platform/win32/kernel/stub.h"

#include <cstdio>
#include <new>

namespace {

// Ties one show database to the path it is opened on. In a packaged program the path is fixed at
// construction and neither SetPath, Open nor Close alters it; otherwise Open records the path and
// Close empties it. Open and Close must alternate, with m_open keeping the state.
class CShowSource final : public CRefCounted<Implements<IShowSource>> {
public:
    CShowSource()
    {
        // The result is not checked here: a missing database shows up later, as E_OUTOFMEMORY from
        // Open and E_POINTER from QueryInterface.
        CreateShowDatabase(m_database.GetAddressOf());
        m_packaged = GetPackagedShowInfo(nullptr) != 0;
        if (m_packaged)
            m_path = GetOwnProgramPath().c_str();
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_INVALIDARG;
        *ppv = nullptr;
        if (riid == IID_IShowDatabase) {
            if (!m_database)
                return E_POINTER;
            *ppv = ComPtr<IShowDatabase>(m_database).Detach();
            return S_OK;
        }
        return CRefCounted::QueryInterface(riid, ppv);
    }
    STDMETHODIMP SetPath(LPCSTR path) override
    {
        if (!m_packaged)
            m_path = path ? path : "";
        return S_OK;
    }
    STDMETHODIMP_(void) Stop() override { Close(); }
    STDMETHODIMP_(BYTE) UsesIniSettings() override { return FALSE; }
    STDMETHODIMP Open(LPCSTR path) override
    {
        if (!path)
            return E_INVALIDARG;
        // A second Open is refused until Close, so the path always matches the database that is
        // open.
        if (m_open)
            return E_FAIL;
        if (!m_database)
            return E_OUTOFMEMORY;
        DWORD offset = 0;
        GetPackagedShowInfo(&offset);
        if (!m_packaged)
            m_path = path;
        // The offset applies only to a show packed into the program; an ordinary show file is read
        // from its start, at 0.
        const HRESULT hr = m_database->Open(m_path, GENERIC_READ, m_packaged ? offset : 0);
        // Set on success only, so a failed Open can be tried again without Close, though GetPath
        // then still gives the path that failed.
        if (SUCCEEDED(hr))
            m_open = TRUE;
        return hr;
    }
    STDMETHODIMP_(void) Close() override
    {
        if (m_database)
            m_database->Close();
        // A packaged path has to survive, because Open would not set it again.
        if (!m_packaged)
            m_path.Empty();
        m_open = FALSE;
    }
    STDMETHODIMP_(BYTE) IsOpen() override { return m_open ? TRUE : FALSE; }
    STDMETHODIMP_(void) GetPath(CString& path) override { path = m_path; }
    // The views and the show player come with the player's windows.
    STDMETHODIMP CreateViews(std::vector<ViewEntry>&) override { return GLIMMORA_STUB(); }

private:
    ComPtr<IShowDatabase> m_database;
    BOOL m_open = FALSE;
    BOOL m_packaged = FALSE;
    CString m_path;
};

// The creation time as the user's long date, in local time.
CString LongDate(ULONGLONG created)
{
    // FILETIME holds the 64-bit time as two halves: 0x0000000200000001 splits into low 1 and high
    // 2.
    FILETIME utc { static_cast<DWORD>(created), static_cast<DWORD>(created >> 32) };
    FILETIME local {};
    SYSTEMTIME st {};
    char text[256] = {};
    // Each conversion needs the result of the one before; if one fails the date is empty, and the
    // summary then ends in "at ]".
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)
        || !GetDateFormat(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, text, sizeof text))
        return CString();
    return CString(text);
}

} // namespace

HRESULT CreateShowSource(IShowSource** source)
{
    return NewObject<CShowSource>(source);
}

// Works on a temporary source of its own, and assigns text only as the last step, so every early
// return leaves the caller's string alone.
HRESULT GetShowSummary(LPCSTR path, CString& text)
{
    if (!path)
        return E_INVALIDARG;
    ComPtr<IShowSource> source;
    HRESULT hr = CreateShowSource(source.GetAddressOf());
    if (FAILED(hr))
        return hr;
    hr = source->Open(path);
    if (FAILED(hr))
        return hr;
    ComPtr<IShowDatabase> database;
    if (FAILED(source->QueryInterface(
            IID_IShowDatabase, reinterpret_cast<void**>(database.GetAddressOf())))) {
        source->Close();
        return E_NOINTERFACE;
    }
    CString shown;
    // Asked back from the source because in a packaged program the file opened is the program
    // itself, not the path passed in.
    source->GetPath(shown);
    DWORD offset = 0;
    GetPackagedShowInfo(&offset);
    ShowContent content;
    std::string message;
    hr = LoadShowContent(database.Get(), shown, offset, content, message);
    // Closed before the result is looked at, so failure and success both release the show; the
    // line below is built from content alone.
    source->Close();
    if (FAILED(hr))
        return hr;
    const ShowSettings& s = content.settings;
    CString line = s.title.IsEmpty() ? CString(kTextUnknownTitle) : s.title;
    line += " [";
    char buffer[1024];
    const CString date = LongDate(s.created);
    // An author too long for the buffer is cut by snprintf, while the title is appended separately
    // at full length. Title "Trip" and author "Ann" give "Trip [Created by Ann at ...]".
    if (!s.author.IsEmpty())
        std::snprintf(buffer, sizeof buffer, kTextCreatedBy, LPCSTR(s.author), LPCSTR(date));
    else
        std::snprintf(buffer, sizeof buffer, kTextCreatedAt, LPCSTR(date));
    line += buffer;
    line += "]";
    text = line;
    return S_OK;
}
