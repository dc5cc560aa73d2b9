// platform/inet/inet.h
//
// WinINet, the part an update check uses: a session (InternetOpen), a connection to a host
// (InternetConnect), an HTTP request on it (HttpOpenRequest, HttpSendRequest, HttpQueryInfo)
// and its body (InternetReadFile), over libcurl. HttpSendRequest makes the whole exchange:
// the reply is held in memory and then read. Every exchange is bounded: 30 seconds in all,
// 10 seconds to connect, at most 4 MiB of reply; HTTPS always checks the server's
// certificate and name against the system's trusted authorities; redirections are not
// followed. Handles are opaque and closed with InternetCloseHandle (a request before its
// connection before its session; closing a parent leaves its children usable).
#pragma once

#include "platform/win32/kernel/kernel.h"

using HINTERNET = void*;
using INTERNET_PORT = WORD;
using INTERNET_STATUS_CALLBACK = void (*)(HINTERNET, DWORD_PTR, DWORD, LPVOID, DWORD);

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_SERVICE_HTTP 3

#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u

#define HTTP_QUERY_CONTENT_TYPE 1
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_RAW_HEADERS_CRLF 22
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define INTERNET_INVALID_STATUS_CALLBACK (reinterpret_cast<INTERNET_STATUS_CALLBACK>(-1))

#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_INTERNAL_ERROR 12004L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_INTERNET_SEC_CERT_ERRORS 12055L
#define ERROR_HTTP_HEADER_NOT_FOUND 12150L
#define ERROR_INTERNET_REPLY_TOO_LARGE 12152L // our own: the reply passed the size bound

HINTERNET InternetOpen(
    LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy, LPCSTR lpszProxyBypass, DWORD dwFlags);
HINTERNET InternetConnect(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort,
    LPCSTR lpszUserName, LPCSTR lpszPassword, DWORD dwService, DWORD dwFlags, DWORD_PTR dwContext);
HINTERNET HttpOpenRequest(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName,
    LPCSTR lpszVersion, LPCSTR lpszReferrer, LPCSTR* lplpszAcceptTypes, DWORD dwFlags,
    DWORD_PTR dwContext);
// Sends the request and takes the whole reply (FALSE with the error in GetLastError).
BOOL HttpSendRequest(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength,
    LPVOID lpOptional, DWORD dwOptionalLength);
// With HTTP_QUERY_FLAG_NUMBER the value is a DWORD; else text with its terminator
// (*lpdwBufferLength: in the buffer's size, out the length without it, or the size needed
// with ERROR_INSUFFICIENT_BUFFER).
BOOL HttpQueryInfo(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
    LPDWORD lpdwIndex);
// The next bytes of the reply's body; 0 bytes read at its end.
BOOL InternetReadFile(
    HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, LPDWORD lpdwNumberOfBytesRead);
BOOL InternetCloseHandle(HINTERNET hInternet);
// Accepted and kept; the layer reports no status.
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(
    HINTERNET hInternet, INTERNET_STATUS_CALLBACK lpfnInternetCallback);

// Options of a session, taken over by the connections and requests made from it afterwards.
// INTERNET_OPTION_RECEIVE_TIMEOUT: a DWORD of milliseconds bounding each whole exchange (at
// most the layer's own 30 seconds; 0 counts as 1). INTERNET_OPTION_CA_FILE (ours): the path of
// a PEM file of trusted authorities used instead of the system's, or null / "" for the
// system's; certificates are checked either way.
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6
#define INTERNET_OPTION_CA_FILE 0x10001
BOOL InternetSetOption(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength);

#define InternetOpenA InternetOpen
#define InternetSetOptionA InternetSetOption
#define InternetConnectA InternetConnect
#define HttpOpenRequestA HttpOpenRequest
#define HttpSendRequestA HttpSendRequest
#define HttpQueryInfoA HttpQueryInfo
