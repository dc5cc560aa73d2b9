// core/internet/internet_access.cpp
//
// The internet access object, the threaded HTTP request and HTML escaping.
#include "core/internet/internet_access.h"
#include "platform/ole/com_ptr.h"

#include <cstring>

// --- CInternetAccess ----------------------------------------------------------------------------

HRESULT CInternetAccess::Create(CInternetAccess** out)
{
    // The no-throw new turns a failed allocation into a null result and E_OUTOFMEMORY rather than
    // an exception.
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) CInternetAccess;
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Sets which groups of wrappers pass their calls on; until it succeeds they all refuse. The first
// success fixes the mask: loading the basic group and later basic plus HTTP returns S_FALSE and
// leaves the HTTP wrappers closed. An unknown bit fails the whole call, but m_loaded stays unset,
// so another attempt is possible.
HRESULT CInternetAccess::Load(DWORD mask)
{
    if (m_loaded)
        return S_FALSE;
    // The internet layer is part of this build: every group is at hand.
    constexpr DWORD kKnown
        = kInetGroupBasic | kInetGroupHttp | kInetGroupGetCookie | kInetGroupSetCookie;
    if (mask & ~kKnown) {
        m_mask = 0;
        return E_FAIL;
    }
    m_mask = mask;
    m_loaded = TRUE;
    return S_OK;
}

BOOL CInternetAccess::InternetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length)
{
    // The leading :: reaches the global function; without it the wrapper would call itself. The
    // other wrappers follow the same pattern.
    return (m_mask & kInetGroupBasic) ? ::InternetSetOption(handle, option, buffer, length) : FALSE;
}

HINTERNET CInternetAccess::InternetOpen(
    LPCSTR agent, DWORD access, LPCSTR proxy, LPCSTR bypass, DWORD flags)
{
    return (m_mask & kInetGroupBasic) ? ::InternetOpen(agent, access, proxy, bypass, flags)
                                      : nullptr;
}

HINTERNET CInternetAccess::InternetConnect(HINTERNET session, LPCSTR server, INTERNET_PORT port,
    LPCSTR user, LPCSTR password, DWORD service, DWORD flags, DWORD_PTR context)
{
    return (m_mask & kInetGroupBasic)
        ? ::InternetConnect(session, server, port, user, password, service, flags, context)
        : nullptr;
}

BOOL CInternetAccess::InternetReadFile(HINTERNET file, LPVOID buffer, DWORD toRead, LPDWORD read)
{
    return (m_mask & kInetGroupBasic) ? ::InternetReadFile(file, buffer, toRead, read) : FALSE;
}

BOOL CInternetAccess::InternetCloseHandle(HINTERNET handle)
{
    return (m_mask & kInetGroupBasic) ? ::InternetCloseHandle(handle) : FALSE;
}

INTERNET_STATUS_CALLBACK CInternetAccess::InternetSetStatusCallback(
    HINTERNET, INTERNET_STATUS_CALLBACK)
{
    // Never resolved: the request runs without status reports.
    return INTERNET_INVALID_STATUS_CALLBACK;
}

// Checks the HTTP group only, but the connection handle comes from a wrapper of the basic group,
// so a request needs both groups loaded.
HINTERNET CInternetAccess::HttpOpenRequest(HINTERNET connection, LPCSTR verb, LPCSTR object,
    LPCSTR version, LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context)
{
    return (m_mask & kInetGroupHttp) ? ::HttpOpenRequest(
               connection, verb, object, version, referrer, acceptTypes, flags, context)
                                     : nullptr;
}

BOOL CInternetAccess::HttpSendRequest(
    HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength)
{
    return (m_mask & kInetGroupHttp)
        ? ::HttpSendRequest(request, headers, headersLength, optional, optionalLength)
        : FALSE;
}

BOOL CInternetAccess::HttpQueryInfo(
    HINTERNET request, DWORD level, LPVOID buffer, LPDWORD length, LPDWORD index)
{
    return (m_mask & kInetGroupHttp) ? ::HttpQueryInfo(request, level, buffer, length, index)
                                     : FALSE;
}

// --- CHttpRequest -------------------------------------------------------------------------------

HRESULT CHttpRequest::Create(CHttpRequest** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) CHttpRequest;
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The worker uses this object through a plain pointer, so destruction blocks until it has ended,
// however long the request takes. The worker thread itself must not destroy the object, as it
// would wait for itself.
CHttpRequest::~CHttpRequest()
{
    if (m_thread) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
}

// A null user agent, host or object keeps the earlier value, whereas the other fields are replaced
// each time. Worker reads them all without the lock, so call this before Start and not while the
// request runs.
HRESULT CHttpRequest::SetRequest(const HttpRequestParams* params)
{
    if (!params)
        return E_INVALIDARG;
    if (params->userAgent)
        m_userAgent = params->userAgent;
    if (params->host)
        m_host = params->host;
    if (params->object)
        m_object = params->object;
    // The explicit length keeps zero bytes inside the data. Null data counts as empty whatever
    // postLength says, and empty data makes Worker send a GET.
    m_postData.assign(params->postData ? static_cast<const char*>(params->postData) : "",
        params->postData ? params->postLength : 0);
    m_secure = params->secure;
    m_readResponse = params->readResponse;
    m_callback = params->statusCallback;
    m_reserved = params->reserved;
    m_reservedWord = params->reservedWord;
    m_port = params->port;
    m_timeoutMs = params->timeoutMs;
    m_caFile = params->caFile ? params->caFile : "";
    return S_OK;
}

// An object runs one request: m_thread is not reset when the worker ends, so a second call fails
// even then. If thread creation fails the handle stays null and Start may be called again.
HRESULT CHttpRequest::Start()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_thread)
        return E_FAIL;
    m_thread = CreateThread(nullptr, 0, &CHttpRequest::WorkerThread, this, 0, nullptr);
    return m_thread ? S_OK : E_FAIL;
}

// S_OK means that the thread has ended, not that the request succeeded.
HRESULT CHttpRequest::Wait()
{
    HANDLE thread;
    {
        // Only the handle is fetched under the lock. Worker takes the same lock to store its error
        // and response, so waiting while holding it would deadlock.
        std::lock_guard<std::mutex> guard(m_lock);
        thread = m_thread;
    }
    if (!thread)
        return E_FAIL;
    WaitForSingleObject(thread, INFINITE);
    return S_OK;
}

HRESULT CHttpRequest::GetStatus(HttpRequestStatus* status)
{
    if (!status)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_lock);
    *status = m_status;
    return S_OK;
}

// Worker stores the body in one step after reading has stopped, so a call during the download does
// not see a growing text.
HRESULT CHttpRequest::GetResponse(CString* response)
{
    if (!response)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_lock);
    *response = m_response;
    return S_OK;
}

// Worker's result becomes the thread's exit code, with -1 appearing as 0xFFFFFFFF.
DWORD CHttpRequest::WorkerThread(LPVOID self)
{
    return static_cast<DWORD>(static_cast<CHttpRequest*>(self)->Worker());
}

// Opens session, connection and request in turn, each only if the one before exists, and always
// reaches the closing steps once the session has been tried. Returns 0 for status 200 with the
// body, if wanted, read to its end; otherwise -1.
int CHttpRequest::Worker()
{
    ComPtr<CInternetAccess> access;
    if (FAILED(CInternetAccess::Create(access.GetAddressOf())))
        return -1;
    if (FAILED(access->Load(kInetGroupBasic | kInetGroupHttp)))
        return -1;
    // Call it straight after the failing call, because later system calls may replace the thread's
    // last error.
    auto fail = [&]() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_status.Error() = GetLastError();
    };
    int result = -1;
    HINTERNET request = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET session
        = access->InternetOpen(m_userAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session) {
        fail();
    } else {
        if (m_callback)
            access->InternetSetStatusCallback(session, nullptr);
        // Session options are set before connecting so that the handles made from the session take
        // them over. A timeout of 0 leaves the default in force.
        if (m_timeoutMs) {
            DWORD ms = m_timeoutMs;
            access->InternetSetOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms);
        }
        if (!m_caFile.IsEmpty())
            access->InternetSetOption(session, INTERNET_OPTION_CA_FILE,
                const_cast<char*>(static_cast<LPCTSTR>(m_caFile)), m_caFile.GetLength() + 1);
        // Port 0 means the default for the scheme: 443 when secure, 80 otherwise.
        const INTERNET_PORT port = m_port
            ? m_port
            : (m_secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
        connection = access->InternetConnect(session, m_host, port, "", "", INTERNET_SERVICE_HTTP,
            0, reinterpret_cast<DWORD_PTR>(this));
        if (!connection)
            fail();
    }
    if (connection) {
        // Fetches from the server rather than the cache, and keeps the answer out of the cache.
        DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
        if (m_secure)
            flags |= INTERNET_FLAG_SECURE;
        request = access->HttpOpenRequest(connection, m_postData.empty() ? "GET" : "POST", m_object,
            nullptr, nullptr, nullptr, flags, reinterpret_cast<DWORD_PTR>(this));
        if (!request)
            fail();
    }
    if (request) {
        BOOL sent;
        if (m_postData.empty()) {
            sent = access->HttpSendRequest(request, nullptr, 0, nullptr, 0);
        } else {
            CString headers;
            headers.Format(
                "Content-type: application/x-www-form-urlencoded\r\nContent-length: %lu\r\n",
                static_cast<unsigned long>(m_postData.size()));
            sent
                = access->HttpSendRequest(request, headers, static_cast<DWORD>(headers.GetLength()),
                    m_postData.data(), static_cast<DWORD>(m_postData.size()));
        }
        // The number flag makes the query fill a DWORD instead of text, so size must state its
        // four bytes beforehand.
        DWORD status = 0;
        DWORD size = sizeof(status);
        // A failed send records the system error; a status other than 200 only leaves result at
        // -1.
        if (!sent) {
            fail();
        } else if (access->HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                       &status, &size, nullptr)
            && status == 200) {
            result = 0;
            if (m_readResponse) {
                CString body;
                // The extra byte holds the terminator after a full read of 32768 bytes, which the
                // append below needs.
                char buffer[32768 + 1];
                DWORD read = 0;
                BOOL ok;
                // A successful read of 0 bytes marks the end of the body; a failed read ends the
                // loop with ok FALSE.
                while ((ok = access->InternetReadFile(request, buffer, 32768, &read)) && read > 0) {
                    buffer[read] = '\0';
                    body += buffer;
                }
                if (!ok)
                    result = -1;
                // Text received before a failed read is stored too, although result is then -1.
                // The lock is taken only now, so the getters are not held up during the download.
                std::lock_guard<std::mutex> guard(m_lock);
                m_response = body;
            }
        }
    }
    // Handles are closed in the reverse order of opening, each child before its parent.
    if (request)
        access->InternetCloseHandle(request);
    if (connection)
        access->InternetCloseHandle(connection);
    if (session)
        access->InternetCloseHandle(session);
    return result;
}

// The caller must provide the room, since no size is passed: at worst six characters for each
// source character, as a double quote becomes &quot;, plus the terminator. The buffers must not
// overlap, because output can outrun input. Single quotes are copied unchanged.
BOOL HtmlEscape(LPCSTR source, LPSTR destination)
{
    if (!source || !destination)
        return FALSE;
    for (; *source; ++source) {
        const char* entity = nullptr;
        switch (*source) {
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '&':
            entity = "&amp;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            *destination++ = *source;
            // This continues the for loop, skipping the entity copy below.
            continue;
        }
        const size_t n = std::strlen(entity);
        std::memcpy(destination, entity, n);
        destination += n;
    }
    *destination = '\0';
    return TRUE;
}
