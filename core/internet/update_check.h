// core/internet/update_check.h
//
// The update check: the maker's start page is fetched (over HTTPS) and its version mark
// examined. The mark is <meta name="glimmoraversion" content="MAJOR.MINOR"...; a version
// above this program's (1.9) is newer, numbers compared as numbers (10.0 is above 9.12);
// for 1.9 itself the page's ", build date: YYYY-MM-DD" must be later than this build's.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

inline constexpr int kProgramMajorVersion = 1;
inline constexpr int kProgramMinorVersion = 9;
inline constexpr const char* kProgramBuildDate = "Mar 10 2007";
inline constexpr const char* kUpdateUserAgent = "Glimmora 1.9.4 (check for update)";
inline constexpr const char* kUpdateHost = "www.glimmora.example";
inline constexpr const char* kUpdateObject = "default.htm";
inline constexpr const char* kUpdateDownloadPage = "https://www.glimmora.example/download.htm";

// The offered version of a page: FALSE without a mark or a number, a point and a number.
BOOL ParseOfferedVersion(LPCTSTR page, int* major, int* minor);
// Below 0, 0 or above 0 as a is below, equal to or above b.
int CompareVersions(int majorA, int minorA, int majorB, int minorB);
// TRUE when the page offers a newer version than this program.
BOOL ExamineUpdatePage(LPCTSTR page);

struct UpdateServer {
    CString host = kUpdateHost;
    CString object = kUpdateObject;
    BOOL secure = TRUE;
    WORD port = 0; // 0: the scheme's own
    DWORD timeoutMs = 0; // the whole exchange; 0: the internet layer's own bound
    CString caFile; // PEM file of trusted authorities; empty: the system's
};

// Where the check asks, from section "General": `UpdateCheckUrl` (an https:// address, the
// maker's start page by default), `UpdateCheckCaFile` (trusted authorities, empty for the
// system's) and `UpdateCheckTimeout` (seconds, 1 to 30, default 30). FALSE for an address that
// is not https://host[:port][/object]; the check then fails with "The URL is invalid."
inline constexpr const char* kDefaultUpdateUrl = "https://www.glimmora.example/default.htm";
BOOL ParseUpdateUrl(LPCTSTR url, UpdateServer* server);
BOOL ReadUpdateServer(UpdateServer* server);

// Writes today's date (local, "year:month:day") to General\CheckForUpdate, the day of the last
// check.
void NoteUpdateCheckToday();

// Asks the server; S_OK with *updateFound, or a failure with *errorText (the system's text of
// the kept error, else of the result). Writes the date of the check to General\CheckForUpdate.
HRESULT CheckForUpdate(const UpdateServer& server, BOOL* updateFound, CString* errorText);
// The same against the server of the settings.
HRESULT CheckForUpdate(BOOL* updateFound, CString* errorText);
