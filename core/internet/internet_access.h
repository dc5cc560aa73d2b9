// core/internet/internet_access.h
//
// The internet access object (the functions of the internet layer, taken in groups) and the
// HTTP request object that runs one request on a thread of its own and keeps the reply;
// both counted (CCounted), made by factories that return HRESULTs. Also the HTML escaping of
// text.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/inet/inet.h"
#include "platform/ole/guid.h"
#include "platform/win32/kernel/counted.h"
#include "platform/win32/kernel/kernel.h"

#include <mutex>
#include <string>

// Function groups of CInternetAccess::Load.
inline constexpr DWORD kInetGroupBasic = 0x1; // open, connect, read, close
inline constexpr DWORD kInetGroupHttp = 0x2; // open request, send, query
inline constexpr DWORD kInetGroupGetCookie = 0x10000;
inline constexpr DWORD kInetGroupSetCookie = 0x20000;

class CInternetAccess : public CCounted<CInternetAccess> {
public:
    static HRESULT Create(CInternetAccess** out);

    virtual HRESULT QueryInterface(REFIID, void**) { return E_NOTIMPL; }
    // S_FALSE when already loaded, whatever the mask; E_FAIL for a group this build lacks.
    virtual HRESULT Load(DWORD mask);

    HINTERNET InternetOpen(LPCSTR agent, DWORD access, LPCSTR proxy, LPCSTR bypass, DWORD flags);
    HINTERNET InternetConnect(HINTERNET session, LPCSTR server, INTERNET_PORT port, LPCSTR user,
        LPCSTR password, DWORD service, DWORD flags, DWORD_PTR context);
    BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD toRead, LPDWORD read);
    BOOL InternetCloseHandle(HINTERNET handle);
    // With the basic group: the session's time bound and trusted authorities.
    BOOL InternetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length);
    INTERNET_STATUS_CALLBACK InternetSetStatusCallback(
        HINTERNET session, INTERNET_STATUS_CALLBACK cb);
    HINTERNET HttpOpenRequest(HINTERNET connection, LPCSTR verb, LPCSTR object, LPCSTR version,
        LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context);
    BOOL HttpSendRequest(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional,
        DWORD optionalLength);
    BOOL HttpQueryInfo(
        HINTERNET request, DWORD level, LPVOID buffer, LPDWORD length, LPDWORD index);
    DWORD GetLoadedMask() const { return m_mask; }

protected:
    friend class CCounted<CInternetAccess>;
    virtual ~CInternetAccess() = default;

private:
    DWORD m_mask = 0;
    BOOL m_loaded = FALSE;
};

struct HttpRequestParams {
    LPCSTR userAgent;
    LPCSTR host;
    LPCSTR object;
    const void* postData;
    DWORD postLength;
    BYTE secure; // HTTPS
    BYTE readResponse;
    BYTE statusCallback;
    BYTE reserved; // kept, never read
    DWORD reservedWord; // kept, never read
    INTERNET_PORT port = 0; // 0: 443 when secure, else 80
    DWORD timeoutMs = 0; // bound of the whole exchange; 0: the internet layer's own
    LPCSTR caFile = nullptr; // PEM file of trusted authorities; null: the system's
};

// The status record; error is the system error of the call that failed.
struct HttpRequestStatus {
    DWORD words[19] = {};
    DWORD& Error() { return words[2]; }
    DWORD Error() const { return words[2]; }
};

// The Release that reaches 0 waits for a running worker (the destructor does).
class CHttpRequest : public CCounted<CHttpRequest> {
public:
    static HRESULT Create(CHttpRequest** out);

    virtual HRESULT QueryInterface(REFIID, void**) { return E_NOTIMPL; }
    virtual HRESULT SetRequest(const HttpRequestParams* params);
    virtual HRESULT Start();
    virtual HRESULT Wait();
    virtual HRESULT GetStatus(HttpRequestStatus* status);
    virtual HRESULT GetResponse(CString* response);

protected:
    friend class CCounted<CHttpRequest>;
    virtual ~CHttpRequest();

private:
    static DWORD WorkerThread(LPVOID self);
    int Worker();

    CString m_userAgent;
    CString m_host;
    CString m_object;
    std::string m_postData;
    BYTE m_secure = 0;
    BYTE m_readResponse = 0;
    BYTE m_callback = 0;
    BYTE m_reserved = 1;
    DWORD m_reservedWord = static_cast<DWORD>(-1);
    INTERNET_PORT m_port = 0;
    DWORD m_timeoutMs = 0;
    CString m_caFile;
    CString m_response;
    HttpRequestStatus m_status;
    HANDLE m_thread = nullptr;
    std::mutex m_lock; // the thread handle, the status and the response
};

// Copies source to destination with <, >, & and " as entities; FALSE for a null argument.
// The destination holds up to six times the source.
BOOL HtmlEscape(LPCSTR source, LPSTR destination);
