// platform/inet/inet.cpp
//
// The WinINet subset over libcurl: one easy handle per request, the reply gathered in memory
// within the layer's bounds.
#include "platform/inet/inet.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

// Given in seconds, but multiplied by 1000 before use, as the timeouts handed to libcurl are in
// milliseconds. This one is also the ceiling InternetSetOption clamps to.
constexpr long kTotalSeconds = 30;
constexpr long kConnectSeconds = 10;
// In bytes: 4 << 20 is 4194304. TakeBody and TakeHeader each hold their own buffer to it, so
// headers do not use up the body's share.
constexpr size_t kMaxReply = 4u << 20;

// The tag that tells one handle from another at run time. Connection and Request count on from
// Session's value: 0x1A7E0002 and 0x1A7E0003.
enum class Kind : DWORD { Session = 0x1A7E0001, Connection, Request };

// Common start of the three handle types. A handle is the object's address passed as void* and
// read back as InternetObject*, so this base has to stay at the very beginning of each derived
// object. Its destructor is not virtual, so deletion must go through the exact derived type, as
// InternetCloseHandle does.
struct InternetObject {
    explicit InternetObject(Kind k)
        : kind(k)
    {
    }
    Kind kind;
};

// Holds the settings that InternetConnect copies into a connection and HttpOpenRequest then copies
// into a request. Because they are copies and not pointers back, a later InternetSetOption does
// not reach objects already made.
struct Session : InternetObject {
    Session()
        : InternetObject(Kind::Session)
    {
    }
    std::string agent;
    INTERNET_STATUS_CALLBACK callback = nullptr;
    long totalMs = kTotalSeconds * 1000;
    std::string caFile;
};

struct Connection : InternetObject {
    Connection()
        : InternetObject(Kind::Connection)
    {
    }
    std::string agent;
    long totalMs = kTotalSeconds * 1000;
    std::string caFile;
    std::string host;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
};

// One request and its last reply. HttpOpenRequest fills the settings, url and verb;
// HttpSendRequest and its two callbacks fill the reply; HttpQueryInfo and InternetReadFile serve
// it from here.
struct Request : InternetObject {
    Request()
        : InternetObject(Kind::Request)
    {
    }
    std::string agent;
    long totalMs = kTotalSeconds * 1000;
    std::string caFile;
    std::string url;
    std::string verb;
    long status = 0;
    std::string headers;
    std::string body;
    // Offset in body of the next byte to hand out. It stays at or below body.size(), which the
    // subtraction in InternetReadFile relies on, so it must be reset whenever body is emptied.
    size_t readAt = 0;
    // Set once an exchange has succeeded; HttpQueryInfo refuses to answer before that.
    bool sent = false;
    // Lets TakeBody tell HttpSendRequest why it stopped the transfer, as libcurl itself reports
    // just a failed write.
    bool tooLarge = false;
};

// Turns a handle into its typed object, or sets the last error and returns null, so callers can
// return at once. A null handle gives ERROR_INVALID_HANDLE, and one of another kind gives
// ERROR_INTERNET_INCORRECT_HANDLE_TYPE.
template <class T> T* As(HINTERNET handle, Kind kind)
{
    auto* object = static_cast<InternetObject*>(handle);
    if (!object || object->kind != kind) {
        SetLastError(handle ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return static_cast<T*>(object);
}

// libcurl is loaded when the first session is opened rather than with the program: it brings
// some thirty libraries of its own (TLS, Kerberos, LDAP, IDN), and loading and relocating them
// cost every process that links this layer about a tenth of a second of processor time,
// though few of them ever open a session. The functions used, as the header declares them.
struct CurlFunctions {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// The library's major version of the interface the header describes.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// libcurl's functions, loaded and initialised once; null when the library or one of its
// functions cannot be found.
const CurlFunctions* Curl()
{
    // The initialiser of a function-local static runs once, even when several threads arrive
    // together. A failure is remembered too: after a null result later calls return null without
    // trying to load again.
    static const CurlFunctions* const loaded = []() -> const CurlFunctions* {
        // Kept loaded for the rest of the process, as a library linked with it would be.
        void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        // Static because its address is returned and used long after this lambda has ended.
        static CurlFunctions f;
        // Takes the pointer type from the field it is given, so each symbol is cast to the
        // signature declared in curl's header.
        const auto find = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                dlsym(library, name));
            return function != nullptr;
        };
        // Stops at the first missing symbol, so a caller that gets a non-null table may use every
        // pointer in it without checking.
        if (!find(f.globalInit, "curl_global_init") || !find(f.easyInit, "curl_easy_init")
            || !find(f.easySetopt, "curl_easy_setopt")
            || !find(f.easyPerform, "curl_easy_perform")
            || !find(f.easyGetinfo, "curl_easy_getinfo")
            || !find(f.easyCleanup, "curl_easy_cleanup")
            || !find(f.slistAppend, "curl_slist_append")
            || !find(f.slistFreeAll, "curl_slist_free_all"))
            return nullptr;
        // Must succeed before any easy handle is made; doing it inside the static's initialiser
        // keeps it to one call per process.
        if (f.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return nullptr;
        return &f;
    }();
    return loaded;
}

// Write callback of libcurl, called with successive pieces of the body. Returning anything other
// than the number of bytes offered makes the transfer fail with CURLE_WRITE_ERROR.
size_t TakeBody(char* data, size_t size, size_t count, void* user)
{
    auto* request = static_cast<Request*>(user);
    const size_t n = size * count;
    // Checked before appending, so body does not grow past the bound. With 4194300 bytes held, a
    // piece of 4 still fits and one of 5 ends the transfer.
    if (request->body.size() + n > kMaxReply) {
        request->tooLarge = true;
        return 0; // ends the transfer
    }
    request->body.append(data, n);
    return n;
}

// Header callback of libcurl, called once for each complete header line, status line and closing
// blank line included, so headers keeps the block as received. A refusal here leaves tooLarge
// unset; the caller still sees ERROR_INTERNET_REPLY_TOO_LARGE, because ErrorForCurl maps
// CURLE_WRITE_ERROR to it.
size_t TakeHeader(char* data, size_t size, size_t count, void* user)
{
    auto* request = static_cast<Request*>(user);
    const size_t n = size * count;
    if (request->headers.size() + n > kMaxReply)
        return 0;
    // A new status line (after an interim 1xx reply) starts the headers again.
    if (n >= 5 && std::strncmp(data, "HTTP/", 5) == 0)
        request->headers.clear();
    request->headers.append(data, n);
    return n;
}

// Folds libcurl's many results into the few WinINet codes callers test for. HttpSendRequest calls
// it only after a failed transfer.
DWORD ErrorForCurl(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    // Handshake failures and an unusable CA file share one code with a rejected certificate, so
    // the caller cannot tell them apart.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return ERROR_INTERNET_SEC_CERT_ERRORS;
    // A write error arises when a callback returns short, which here means the size bound; the
    // other code comes from CURLOPT_MAXFILESIZE_LARGE.
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
        return ERROR_INTERNET_REPLY_TOO_LARGE;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// The value of a header of the reply (case-insensitive name), or false.
bool FindHeader(const std::string& headers, const char* name, std::string& value)
{
    const size_t nameLength = std::strlen(name);
    size_t at = 0;
    while (at < headers.size()) {
        size_t end = headers.find("\r\n", at);
        if (end == std::string::npos)
            end = headers.size();
        const std::string line = headers.substr(at, end - at);
        // The colon must follow the name directly, so a longer name with the same beginning does
        // not match. For "Content-Length: 42" the name has 14 characters, line[14] is the colon,
        // and skipping the blank at 15 leaves "42". The first matching line wins.
        if (line.size() > nameLength && line[nameLength] == ':'
            && strncasecmp(line.c_str(), name, nameLength) == 0) {
            size_t v = nameLength + 1;
            while (v < line.size() && (line[v] == ' ' || line[v] == '\t'))
                ++v;
            value = line.substr(v);
            return true;
        }
        // Steps over the line break. After a last line without one, this lands beyond the end and
        // the loop stops.
        at = end + 2;
    }
    return false;
}

// Copies text with its terminator under the WinINet length convention. For "200" a null or too
// small buffer yields length 4 and ERROR_INSUFFICIENT_BUFFER, while success yields 3, the
// terminator not counted. Callers may thus ask for the size first and call again.
BOOL GiveText(const std::string& text, LPVOID buffer, LPDWORD length)
{
    if (!length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!buffer || *length < text.size() + 1) {
        *length = static_cast<DWORD>(text.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *length = static_cast<DWORD>(text.size());
    return TRUE;
}

} // namespace

// Loads libcurl on first use, so a machine without it fails here and not at the first request.
// Only the agent is used; access type, proxy and flags are ignored.
HINTERNET InternetOpen(LPCSTR lpszAgent, DWORD, LPCSTR, LPCSTR, DWORD)
{
    if (!Curl()) {
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return nullptr;
    }
    auto* session = new Session;
    session->agent = lpszAgent ? lpszAgent : "";
    return session;
}

HINTERNET InternetConnect(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort,
    LPCSTR, LPCSTR, DWORD dwService, DWORD, DWORD_PTR)
{
    auto* session = As<Session>(hInternet, Kind::Session);
    if (!session)
        return nullptr;
    // The name is later placed in a URL between scheme and port, where these characters would end
    // the host part, turn it into user information or break the line.
    if (!lpszServerName || !*lpszServerName || dwService != INTERNET_SERVICE_HTTP
        || std::strpbrk(lpszServerName, "/?#@ \t\r\n")) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto* connection = new Connection;
    connection->agent = session->agent;
    connection->totalMs = session->totalMs;
    connection->caFile = session->caFile;
    connection->host = lpszServerName;
    connection->port = nServerPort ? nServerPort : INTERNET_DEFAULT_HTTP_PORT;
    return connection;
}

HINTERNET HttpOpenRequest(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName, LPCSTR,
    LPCSTR, LPCSTR*, DWORD dwFlags, DWORD_PTR)
{
    auto* connection = As<Connection>(hConnect, Kind::Connection);
    if (!connection)
        return nullptr;
    // A null or empty verb means GET. The comparison is case-sensitive, so "get" is refused.
    const std::string verb = lpszVerb && *lpszVerb ? lpszVerb : "GET";
    if (verb != "GET" && verb != "POST") {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string object = lpszObjectName ? lpszObjectName : "";
    if (object.find_first_of(" \t\r\n") != std::string::npos) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    // The path follows the port directly in the URL and needs its slash: "a.txt" becomes "/a.txt"
    // and an empty name becomes "/".
    if (object.empty() || object[0] != '/')
        object = "/" + object;
    auto* request = new Request;
    request->agent = connection->agent;
    request->totalMs = connection->totalMs;
    request->caFile = connection->caFile;
    request->verb = verb;
    // The flag alone picks the scheme; the port number has no say in it. The port is written into
    // the URL even when it is the scheme's usual one.
    const bool secure = (dwFlags & INTERNET_FLAG_SECURE) != 0;
    request->url = std::string(secure ? "https://" : "http://") + connection->host + ":"
        + std::to_string(connection->port) + object;
    return request;
}

// Blocks until the exchange has ended or timed out. The callbacks write into the request during
// easyPerform, so the request must stay open until this returns.
BOOL HttpSendRequest(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength,
    LPVOID lpOptional, DWORD dwOptionalLength)
{
    auto* request = As<Request>(hRequest, Kind::Request);
    if (!request)
        return FALSE;
    const CurlFunctions* api = Curl();
    CURL* curl = api ? api->easyInit() : nullptr;
    if (!curl) {
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return FALSE;
    }
    // Clears what an earlier send left behind; otherwise the callbacks would append the new reply
    // to the old one.
    request->status = 0;
    request->headers.clear();
    request->body.clear();
    request->readAt = 0;
    request->tooLarge = false;
    // easySetopt is variadic, so the compiler does not convert its arguments: numbers must already
    // be long or curl_off_t, which is why the literals carry an L and sizes are cast.
    api->easySetopt(curl, CURLOPT_URL, request->url.c_str());
    api->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api->easySetopt(curl, CURLOPT_USERAGENT, request->agent.c_str());
    api->easySetopt(curl, CURLOPT_TIMEOUT_MS, request->totalMs);
    // Connecting may not take longer than the whole exchange: a total of 30000 ms leaves 10000 for
    // it, a total of 3000 leaves 3000.
    api->easySetopt(
        curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(request->totalMs, kConnectSeconds * 1000));
    if (!request->caFile.empty())
        api->easySetopt(curl, CURLOPT_CAINFO, request->caFile.c_str());
    // Keeps libcurl from using signals for its timeouts, which would disturb a process with
    // several threads.
    api->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    api->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 asks that the certificate name the host being contacted.
    api->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    api->easySetopt(curl, CURLOPT_WRITEFUNCTION, &TakeBody);
    api->easySetopt(curl, CURLOPT_WRITEDATA, request);
    api->easySetopt(curl, CURLOPT_HEADERFUNCTION, &TakeHeader);
    api->easySetopt(curl, CURLOPT_HEADERDATA, request);
    // Refuses early when the server announces a larger size; TakeBody catches replies that
    // announce none.
    api->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReply));

    curl_slist* headerList = nullptr;
    if (lpszHeaders) {
        // A length of 0 or -1 means the text ends at its terminator; any other value is taken as a
        // count of characters.
        const std::string all = dwHeadersLength == static_cast<DWORD>(-1) || dwHeadersLength == 0
            ? std::string(lpszHeaders)
            : std::string(lpszHeaders, dwHeadersLength);
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find("\r\n", at);
            if (end == std::string::npos)
                end = all.size();
            const std::string line = all.substr(at, end - at);
            // curl writes the length of the body itself.
            if (!line.empty() && strncasecmp(line.c_str(), "Content-length:", 15) != 0)
                headerList = api->slistAppend(headerList, line.c_str());
            at = end + 2;
        }
        // libcurl keeps the pointer and does not copy the list, so the list is freed only after
        // easyPerform.
        api->easySetopt(curl, CURLOPT_HTTPHEADER, headerList);
    }
    // A body is sent with POST only; for GET the optional data is ignored.
    if (request->verb == "POST") {
        api->easySetopt(curl, CURLOPT_POST, 1L);
        // With a null pointer libcurl would ask its read callback for the body, hence the empty
        // string. The data is not copied, so the caller's buffer must last through easyPerform.
        api->easySetopt(curl, CURLOPT_POSTFIELDS, lpOptional ? lpOptional : "");
        // The explicit size lets the body contain zero bytes, at which libcurl would otherwise
        // stop.
        api->easySetopt(
            curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(lpOptional ? dwOptionalLength : 0));
    }
    const CURLcode code = api->easyPerform(curl);
    long status = 0;
    // Has to be read before easyCleanup destroys the handle that holds it.
    api->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    api->slistFreeAll(headerList);
    api->easyCleanup(curl);
    // Only a failed transfer counts as an error. A 404 or a redirect is a complete reply, returns
    // TRUE, and is told apart through HTTP_QUERY_STATUS_CODE.
    if (code != CURLE_OK) {
        SetLastError(request->tooLarge ? ERROR_INTERNET_REPLY_TOO_LARGE : ErrorForCurl(code));
        // Drops a partly received body so that InternetReadFile cannot pass it off as a whole one.
        request->body.clear();
        return FALSE;
    }
    request->status = status;
    request->sent = true;
    return TRUE;
}

BOOL HttpQueryInfo(
    HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength, LPDWORD)
{
    auto* request = As<Request>(hRequest, Kind::Request);
    if (!request)
        return FALSE;
    if (!request->sent) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    // The low 16 bits name the item wanted; the high bits carry flags such as
    // HTTP_QUERY_FLAG_NUMBER.
    const DWORD level = dwInfoLevel & 0xFFFF;
    std::string text;
    switch (level) {
    case HTTP_QUERY_STATUS_CODE:
        text = std::to_string(request->status);
        break;
    case HTTP_QUERY_RAW_HEADERS_CRLF:
        text = request->headers;
        break;
    case HTTP_QUERY_CONTENT_LENGTH:
        if (!FindHeader(request->headers, "Content-Length", text)) {
            SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
            return FALSE;
        }
        break;
    case HTTP_QUERY_CONTENT_TYPE:
        if (!FindHeader(request->headers, "Content-Type", text)) {
            SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
            return FALSE;
        }
        break;
    default:
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    if (dwInfoLevel & HTTP_QUERY_FLAG_NUMBER) {
        if (!lpBuffer || !lpdwBufferLength || *lpdwBufferLength < sizeof(DWORD)) {
            if (lpdwBufferLength)
                *lpdwBufferLength = sizeof(DWORD);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        // Reads leading digits only: "1234" gives 1234, while text without a number, such as a
        // content type, gives 0. The result is copied bytewise, so the buffer needs no alignment.
        const DWORD value = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
        std::memcpy(lpBuffer, &value, sizeof value);
        *lpdwBufferLength = sizeof(DWORD);
        return TRUE;
    }
    return GiveText(text, lpBuffer, lpdwBufferLength);
}

BOOL InternetReadFile(
    HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, LPDWORD lpdwNumberOfBytesRead)
{
    auto* request = As<Request>(hFile, Kind::Request);
    // A null buffer is accepted when no bytes are asked for. The error is set only for a valid
    // request, since As has already set one otherwise.
    if (!request || !lpdwNumberOfBytesRead || (!lpBuffer && dwNumberOfBytesToRead)) {
        if (request)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Serves from memory, without touching the network. A body of 10 bytes read 4 at a time gives
    // 4, 4, 2 and then 0, each time with TRUE, so callers detect the end by the count.
    const size_t left = request->body.size() - request->readAt;
    const size_t n = left < dwNumberOfBytesToRead ? left : dwNumberOfBytesToRead;
    if (n)
        std::memcpy(lpBuffer, request->body.data() + request->readAt, n);
    request->readAt += n;
    *lpdwNumberOfBytesRead = static_cast<DWORD>(n);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET hInternet)
{
    auto* object = static_cast<InternetObject*>(hInternet);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Each case casts back to the type that was allocated, so that its strings are destroyed as
    // well. A new Kind needs its own case here.
    switch (object->kind) {
    case Kind::Session:
        delete static_cast<Session*>(object);
        return TRUE;
    case Kind::Connection:
        delete static_cast<Connection*>(object);
        return TRUE;
    case Kind::Request:
        delete static_cast<Request*>(object);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// Returns the callback set before, which is null at first; a bad handle therefore gives the
// separate value INTERNET_INVALID_STATUS_CALLBACK.
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(
    HINTERNET hInternet, INTERNET_STATUS_CALLBACK lpfnInternetCallback)
{
    auto* session = As<Session>(hInternet, Kind::Session);
    if (!session)
        return INTERNET_INVALID_STATUS_CALLBACK;
    INTERNET_STATUS_CALLBACK previous = session->callback;
    session->callback = lpfnInternetCallback;
    return previous;
}

// Accepts a session handle only; connections and requests fail in As with the wrong-type error.
BOOL InternetSetOption(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength)
{
    auto* session = As<Session>(hInternet, Kind::Session);
    if (!session)
        return FALSE;
    switch (dwOption) {
    case INTERNET_OPTION_RECEIVE_TIMEOUT: {
        if (!lpBuffer || dwBufferLength < sizeof(DWORD)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        DWORD ms = 0;
        // Copied because the buffer may be unaligned. The value is then capped at 0x7FFFFFFF, so
        // that it stays positive where long has 32 bits, and clamped: 0 becomes 1, 5000 stays,
        // 45000 becomes 30000.
        std::memcpy(&ms, lpBuffer, sizeof ms);
        // Never unbounded, never above the layer's own bound.
        session->totalMs = std::clamp<long>(
            static_cast<long>(std::min<DWORD>(ms, 0x7FFFFFFF)), 1, kTotalSeconds * 1000);
        return TRUE;
    }
    // The buffer is read up to its terminator and dwBufferLength is not consulted, so the path
    // must be null-terminated. The file itself is not opened here; a bad path shows up when an
    // HTTPS request is sent.
    case INTERNET_OPTION_CA_FILE:
        session->caFile
            = lpBuffer ? std::string(static_cast<const char*>(lpBuffer)) : std::string();
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}
