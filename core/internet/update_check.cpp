// core/internet/update_check.cpp
//
// The update check: the request, the version mark and the build date.
#include "core/internet/update_check.h"

#include "core/internet/internet_access.h"
#include "core/settings.h"
#include "core/string_resources.h"

#include "platform/inet/inet.h"
#include "platform/ole/com_ptr.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

// Reads a run of digits (at most nine, so the value never overflows); FALSE when none.
BOOL ReadNumber(const char*& p, int* value)
{
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return FALSE;
    int v = 0;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // A tenth digit fails the whole run instead of cutting it, since 999999999 is the longest
        // run sure to fit an int. On success p stands on the first character after the digits,
        // which the callers test as a separator; on failure *value is untouched.
        if (++digits > 9)
            return FALSE;
        v = v * 10 + (*p++ - '0');
    }
    *value = v;
    return TRUE;
}

// Compares three letters with their case, so "Mar" gives 3 and "mar" gives 0, the answer for no
// match.
int MonthOf(const char* name)
{
    static const char* const kMonths[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    for (int i = 0; i < 12; ++i)
        if (std::strncmp(name, kMonths[i], 3) == 0)
            return i + 1;
    return 0;
}

// "Mar 10 2007" -> 20070310.
long BuildDateKey()
{
    const char* d = kProgramBuildDate;
    const int month = MonthOf(d);
    // Day and year are taken from fixed columns. atoi skips a leading blank, so a padded day as in
    // "Mar  5 2007" still reads as 5.
    const int day = std::atoi(d + 4);
    const int year = std::atoi(d + 7);
    return year * 10000L + month * 100L + day;
}

// The page's ", build date: Y-M-D" as YYYYMMDD, or 0.
long PageBuildDate(const CString& lower)
{
    // The search text is lower case because the caller passes a lowered copy of the page.
    const int at = lower.Find(", build date: ");
    if (at < 0)
        return 0;
    const char* p = static_cast<LPCTSTR>(lower) + at + std::strlen(", build date: ");
    int year = 0, month = 0, day = 0;
    // The last test steps over one separator, whatever character it is, and gives up at the end of
    // the text, so the next read never starts behind the terminator. ", build date: 2007-03-11"
    // gives 20070311.
    if (!ReadNumber(p, &year) || year < 1000 || year > 9999 || !*p++)
        return 0;
    if (!ReadNumber(p, &month) || month < 1 || month > 12 || !*p++)
        return 0;
    if (!ReadNumber(p, &day) || day < 1)
        return 0;
    return year * 10000L + month * 100L + day;
}

} // namespace

// Lowers a copy of the page, so the mark is found in whatever case the page writes it. Nothing
// after the minor number is looked at: content "1.10.3" gives 1 and 10. When the minor number
// fails, *major has already been written, so the outputs count only with TRUE.
BOOL ParseOfferedVersion(LPCTSTR page, int* major, int* minor)
{
    if (!page || !major || !minor)
        return FALSE;
    CString lower = page;
    lower.MakeLower();
    const char* mark = "<meta name=\"glimmoraversion\" content=\"";
    const int at = lower.Find(mark);
    if (at < 0)
        return FALSE;
    const char* p = static_cast<LPCTSTR>(lower) + at + std::strlen(mark);
    // The major may have any number of digits: "10.0" is version ten.
    if (!ReadNumber(p, major) || *p++ != '.')
        return FALSE;
    return ReadNumber(p, minor);
}

// The minor numbers decide only between equal majors: 1.10 against 1.9 compares 10 with 9 and
// gives 1.
int CompareVersions(int majorA, int minorA, int majorB, int minorB)
{
    if (majorA != majorB)
        return majorA < majorB ? -1 : 1;
    if (minorA != minorB)
        return minorA < minorB ? -1 : 1;
    return 0;
}

BOOL ExamineUpdatePage(LPCTSTR page)
{
    int major = 0, minor = 0;
    if (!ParseOfferedVersion(page, &major, &minor))
        return FALSE;
    const int order = CompareVersions(major, minor, kProgramMajorVersion, kProgramMinorVersion);
    // Any difference in version settles the answer; the build dates matter only for a page that
    // offers this very version.
    if (order != 0)
        return order > 0;
    CString lower = page;
    lower.MakeLower();
    // Both dates are year, month, day keys, so a plain comparison orders them: 20070311 is above
    // 20070310. A page without a readable date gives 0 and is never newer.
    return PageBuildDate(lower) > BuildDateKey();
}

void NoteUpdateCheckToday()
{
    const std::time_t now = std::time(nullptr);
    // tm counts years from 1900 and months from 0, so 107, 2, 10 is written as "2007:3:10",
    // without padding.
    std::tm local {};
    localtime_r(&now, &local);
    CString today;
    today.Format("%d:%d:%d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    WriteSettingString("General", "CheckForUpdate", today);
}

HRESULT CheckForUpdate(const UpdateServer& server, BOOL* updateFound, CString* errorText)
{
    if (!updateFound || !errorText)
        return E_INVALIDARG;
    *updateFound = FALSE;
    errorText->Empty();

    // Noted before the request is made, so a check that fails later also counts as today's.
    NoteUpdateCheckToday();

    ComPtr<CHttpRequest> request;
    HRESULT hr = CHttpRequest::Create(request.GetAddressOf());
    DWORD error = 0;
    CString response;
    if (SUCCEEDED(hr)) {
        HttpRequestParams params {};
        params.userAgent = kUpdateUserAgent;
        params.host = server.host;
        params.object = server.object;
        params.secure = server.secure ? 1 : 0;
        params.readResponse = 1;
        params.reserved = 1;
        params.port = server.port;
        params.timeoutMs = server.timeoutMs;
        params.caFile = server.caFile.IsEmpty() ? nullptr : static_cast<LPCSTR>(server.caFile);
        // The parameters must be set before Start. Their strings point into server, which the
        // caller keeps alive through this call.
        request->SetRequest(&params);
        hr = request->Start();
        if (SUCCEEDED(hr))
            hr = request->Wait();
        if (SUCCEEDED(hr))
            hr = request->GetResponse(&response);
        // An empty reply counts as a failure, otherwise it would look like a page that offers
        // nothing new.
        if (SUCCEEDED(hr) && response.IsEmpty())
            hr = E_FAIL;
        if (FAILED(hr)) {
            HttpRequestStatus status;
            request->GetStatus(&status);
            // The request keeps the error of the call that failed. It stays 0 when the request
            // could not be created or the reply was empty, and the text is then made from hr.
            error = status.Error();
        }
    }
    if (FAILED(hr)) {
        // The internet errors' texts live in the internet layer's message table.
        AppendErrorMessage(error ? error : static_cast<DWORD>(hr),
            error ? ::GetModuleHandle(nullptr) : nullptr, *errorText);
        return hr;
    }
    *updateFound = ExamineUpdatePage(response);
    return S_OK;
}

BOOL ParseUpdateUrl(LPCTSTR url, UpdateServer* server)
{
    if (!url || !server)
        return FALSE;
    const CString text = url;
    const char* kScheme = "https://";
    // The scheme is eight characters, compared without regard to case, and something must follow
    // it.
    if (text.GetLength() <= 8 || strncasecmp(text, kScheme, 8) != 0)
        return FALSE;
    CString rest = text.Mid(8);
    // The first slash parts the server from the object and belongs to neither: "host:8443/a/b.htm"
    // gives "host:8443" and "a/b.htm". Without a slash the object is empty.
    const int slash = rest.Find('/');
    CString authority = slash < 0 ? rest : rest.Left(slash);
    CString object = slash < 0 ? CString() : rest.Mid(slash + 1);
    // User names, and a query or fragment directly after the host, are refused. Blanks and line
    // breaks are refused in the object because they separate the fields of an HTTP request.
    if (authority.IsEmpty() || authority.FindOneOf("@?# \t") >= 0
        || object.FindOneOf(" \t\r\n") >= 0)
        return FALSE;
    WORD port = 0;
    const int colon = authority.Find(':');
    if (colon >= 0) {
        const CString digits = authority.Mid(colon + 1);
        const char* p = digits;
        int value = 0;
        // The digits must reach the end of the authority, so "8443x" and a bare colon both fail.
        // The range is checked before narrowing to WORD, and 0 is refused because it stands for
        // the scheme's own port.
        if (!ReadNumber(p, &value) || *p || value < 1 || value > 65535)
            return FALSE;
        port = static_cast<WORD>(value);
        authority = authority.Left(colon);
        if (authority.IsEmpty())
            return FALSE;
    }
    // Reached only after every check, so a refused address leaves *server as it was. The time
    // bound and the authorities file are not touched here.
    server->host = authority;
    server->object = object;
    server->port = port;
    server->secure = TRUE;
    return TRUE;
}

BOOL ReadUpdateServer(UpdateServer* server)
{
    if (!server)
        return FALSE;
    const DWORD seconds = ReadSettingDword("General", "UpdateCheckTimeout", 30);
    // Clamped before the multiplication, so a huge setting cannot overflow, and a 0 becomes 1000
    // ms instead of meaning "no own bound". 45 seconds becomes 30000 ms.
    server->timeoutMs = std::clamp<DWORD>(seconds, 1, 30) * 1000;
    ReadSettingString("General", "UpdateCheckCaFile", "", server->caFile);
    CString url;
    ReadSettingString("General", "UpdateCheckUrl", kDefaultUpdateUrl, url);
    return ParseUpdateUrl(url, server);
}

HRESULT CheckForUpdate(BOOL* updateFound, CString* errorText)
{
    if (!updateFound || !errorText)
        return E_INVALIDARG;
    UpdateServer server;
    // A bad address ends the check here: no request is made and the date of the check is not
    // written.
    if (!ReadUpdateServer(&server)) {
        *updateFound = FALSE;
        errorText->Empty();
        AppendErrorMessage(ERROR_INTERNET_INVALID_URL, ::GetModuleHandle(nullptr), *errorText);
        return HRESULT_FROM_WIN32(ERROR_INTERNET_INVALID_URL);
    }
    return CheckForUpdate(server, updateFound, errorText);
}
