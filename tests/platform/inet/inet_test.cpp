// tests/platform/inet/inet_test.cpp
//
// The internet layer against a local server: a page and its headers, a posted body, a
// failing status, the size bound, a refused connection and HTTPS to a plain server.
#include "platform/inet/inet.h"
#include "tests/support/http_test_server.h"

#include <gtest/gtest.h>
#include <string>

using glimmora::test::HttpTestServer;

namespace {

// All but the last test drive a request through Fetch, which opens a session, a connection and a
// request, sends it, and gathers the outcome into an Exchange that outlives the handles. The tests
// then compare that record with the page the local server was given and, through LastRequest, with
// the text the server received. When sent is FALSE only error carries a result; when it is TRUE,
// error stays 0 and the other fields describe the reply. The last test calls the layer directly,
// because it checks which arguments yield a handle.
struct Exchange {
    BOOL sent = FALSE;
    DWORD error = 0;
    DWORD status = 0;
    std::string body;
    std::string contentType;
};

Exchange Fetch(unsigned short port, const char* verb, const char* object, DWORD flags = 0,
    const std::string& post = "")
{
    Exchange out;
    HINTERNET session
        = InternetOpen("test agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connection
        = InternetConnect(session, "127.0.0.1", port, "", "", INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request
        = HttpOpenRequest(connection, verb, object, nullptr, nullptr, nullptr, flags, 0);
    EXPECT_NE(request, nullptr);
    const char* headers = "Content-type: application/x-www-form-urlencoded\r\n";
    // A header length of -1 means the header text is zero-terminated and is measured by the call,
    // while the body goes with an explicit length. An empty post sends null pointers and zero
    // lengths for both.
    out.sent = HttpSendRequest(request, post.empty() ? nullptr : headers, post.empty() ? 0 : -1,
        post.empty() ? nullptr : const_cast<char*>(post.data()), static_cast<DWORD>(post.size()));
    if (!out.sent) {
        // Read before the handles are closed below, since a later call may replace the last error.
        out.error = GetLastError();
    } else {
        // Holds the buffer size on entry; with the number flag the status arrives as a DWORD, not
        // as text.
        DWORD size = sizeof(out.status);
        EXPECT_TRUE(HttpQueryInfo(
            request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &out.status, &size, nullptr));
        char type[128] = {};
        DWORD typeSize = sizeof type;
        // A reply without this header leaves contentType empty and does not fail the exchange.
        if (HttpQueryInfo(request, HTTP_QUERY_CONTENT_TYPE, type, &typeSize, nullptr))
            out.contentType = type;
        // Smaller than the test page, so a body must be joined from several reads: 24 characters
        // arrive in at least four. A successful read of zero bytes marks the end.
        char buffer[7];
        DWORD read = 0;
        while (InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0)
            out.body.append(buffer, read);
    }
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
    return out;
}

} // namespace

TEST(Inet, FetchesAPageWithItsHeaders)
{
    HttpTestServer server;
    server.SetPage("<html>hello, page</html>");
    const Exchange e = Fetch(server.Port(), "GET", "default.htm");
    ASSERT_TRUE(e.sent);
    EXPECT_EQ(e.status, 200u);
    EXPECT_EQ(e.body, "<html>hello, page</html>");
    EXPECT_EQ(e.contentType, "text/html");
    // Searching backwards from position 0 can match only at the start. The object was given
    // without a leading slash, yet the request line must have one.
    EXPECT_EQ(server.LastRequest().rfind("GET /default.htm HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(server.LastRequest().find("User-Agent: test agent"), std::string::npos);
}

TEST(Inet, PostsItsData)
{
    HttpTestServer server;
    server.SetPage("ok");
    const Exchange e = Fetch(server.Port(), "POST", "/form", 0, "a=1&b=2");
    ASSERT_TRUE(e.sent);
    const std::string request = server.LastRequest();
    EXPECT_EQ(request.rfind("POST /form", 0), 0u);
    EXPECT_NE(request.find("Content-Length: 7"), std::string::npos);
    EXPECT_EQ(request.substr(request.size() - 7), "a=1&b=2");
}

TEST(Inet, StatusIsReportedNotHidden)
{
    HttpTestServer server; // answers 404
    const Exchange e = Fetch(server.Port(), "GET", "/missing");
    // A 404 is still a completed exchange, so the send succeeds and the status carries the
    // failure.
    ASSERT_TRUE(e.sent);
    EXPECT_EQ(e.status, 404u);
    EXPECT_TRUE(e.body.empty());
}

TEST(Inet, RepliesAboveTheBoundFail)
{
    HttpTestServer server;
    server.SetPage(std::string(5u << 20, 'x'));
    const Exchange e = Fetch(server.Port(), "GET", "/big");
    // The 5 MB reply already fails in the send, before any InternetReadFile.
    EXPECT_FALSE(e.sent);
    EXPECT_EQ(e.error, static_cast<DWORD>(ERROR_INTERNET_REPLY_TOO_LARGE));
}

TEST(Inet, RefusedAndInsecureConnectionsFail)
{
    // A port held by a socket that does not listen: connections to it are refused, and no
    // other program can take it meanwhile.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one; getsockname then tells which.
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    Exchange e = Fetch(ntohs(address.sin_port), "GET", "/");
    close(holder);
    EXPECT_FALSE(e.sent);
    EXPECT_EQ(e.error, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));

    HttpTestServer plain;
    plain.SetPage("not tls");
    // The server speaks plain HTTP, so the TLS handshake cannot complete.
    e = Fetch(plain.Port(), "GET", "/", INTERNET_FLAG_SECURE);
    EXPECT_FALSE(e.sent);
}

TEST(Inet, BadArgumentsAreRefused)
{
    HINTERNET session = InternetOpen("a", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    EXPECT_EQ(
        InternetConnect(session, "evil.example/path", 80, "", "", INTERNET_SERVICE_HTTP, 0, 0),
        nullptr);
    EXPECT_EQ(InternetConnect(session, "", 80, "", "", INTERNET_SERVICE_HTTP, 0, 0), nullptr);
    // Port 1 is never contacted: this connection only serves as the parent for the requests below,
    // none of which is sent.
    HINTERNET connection
        = InternetConnect(session, "127.0.0.1", 1, "", "", INTERNET_SERVICE_HTTP, 0, 0);
    EXPECT_EQ(HttpOpenRequest(connection, "DELETE", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
    // A space would split the request line.
    EXPECT_EQ(HttpOpenRequest(connection, "GET", "/a b", nullptr, nullptr, nullptr, 0, 0), nullptr);
    // A session stands where a connection is needed; the error is read straight after, while it
    // still belongs to this call.
    EXPECT_EQ(HttpOpenRequest(session, "GET", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
}
