// tests/core/update_check_test.cpp
//
// The update check: the version mark and the build date of a page, the version comparison
// (numbers compared as numbers), the request object, and whole checks against a local server.
#include "core/internet/internet_access.h"
#include "core/internet/update_check.h"
#include "core/settings.h"
#include "platform/ole/com_ptr.h"
#include "tests/support/http_test_server.h"

#include <gtest/gtest.h>
#include <string>

using glimmora::test::HttpTestServer;

namespace {

// The tail lands right after the closing bracket of the META tag, still inside HEAD. Page("1.9",
// ", build date: 2007-03-11") therefore reads: CONTENT="1.9">, build date: 2007-03-11</HEAD>.
std::string Page(const std::string& version, const std::string& tail = "")
{
    return "<HTML><HEAD><META NAME=\"GlimmoraVersion\" CONTENT=\"" + version + "\">" + tail
        + "</HEAD></HTML>";
}

} // namespace

TEST(UpdateCheck, VersionsCompareAsNumbers)
{
    // Digits must stand on both sides of the dot: "10" and "1." are refused, as is a major too
    // large for an int. A letter after the minor is dropped, so "1.10b" gives 1 and 10.
    struct Case {
        const char* page;
        bool parsed;
        int major;
        int minor;
    } cases[] = {
        { "<meta name=\"glimmoraversion\" content=\"10.0\">", true, 10, 0 },
        { "<meta name=\"glimmoraversion\" content=\"9.12\">", true, 9, 12 },
        { "<meta name=\"glimmoraversion\" content=\"1.10b\">", true, 1, 10 },
        { "<meta name=\"glimmoraversion\" content=\"x1.0\">", false, 0, 0 },
        { "<meta name=\"glimmoraversion\" content=\"10\">", false, 0, 0 },
        { "<meta name=\"glimmoraversion\" content=\"1.\">", false, 0, 0 },
        { "<meta name=\"glimmoraversion\" content=\"99999999999.1\">", false, 0, 0 },
        { "<meta name=\"other\" content=\"2.0\">", false, 0, 0 },
    };
    for (const Case& c : cases) {
        int major = -1, minor = -1;
        EXPECT_EQ(ParseOfferedVersion(c.page, &major, &minor) != FALSE, c.parsed) << c.page;
        if (c.parsed) {
            EXPECT_EQ(major, c.major) << c.page;
            EXPECT_EQ(minor, c.minor) << c.page;
        }
    }
    // Compared as text, "10.0" would sort before "9.12" and "1.10" before "1.9". The major decides
    // first, so 9.99 stays below 10.0.
    EXPECT_GT(CompareVersions(10, 0, 9, 12), 0);
    EXPECT_LT(CompareVersions(9, 99, 10, 0), 0);
    EXPECT_GT(CompareVersions(1, 10, 1, 9), 0);
    EXPECT_EQ(CompareVersions(1, 9, 1, 9), 0);
}

TEST(UpdateCheck, PagesTable)
{
    // The rows fix what the page is measured against: version 1.9 with the build date 2007-03-10.
    // The same version is newer only with a later date, so the equal date gives FALSE. Slashes and
    // one-digit months are read too, while month 13 makes the date count for nothing, although its
    // year is later.
    struct Case {
        std::string page;
        BOOL newer;
    } cases[] = {
        { Page("2.0"), TRUE },
        { Page("1.10"), TRUE },
        { Page("10.0"), TRUE }, // two-digit majors are versions too
        { Page("1.8"), FALSE },
        { Page("0.99"), FALSE },
        { Page("1.9", ", build date: 2007-03-11"), TRUE },
        { Page("1.9", ", build date: 2007-03-10"), FALSE },
        { Page("1.9", ", Build Date: 2008/1/1"), TRUE },
        { Page("1.9", ", build date: 2008-13-01"), FALSE },
        { Page("1.9", ", build date: 999-12-31"), FALSE },
        { Page("1.9"), FALSE },
        { "no mark at all", FALSE },
        { "", FALSE },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExamineUpdatePage(c.page.c_str()), c.newer) << c.page;
}

TEST(UpdateCheck, AccessLoadsOnce)
{
    ComPtr<CInternetAccess> access;
    EXPECT_EQ(CInternetAccess::Create(nullptr), E_INVALIDARG);
    ASSERT_EQ(CInternetAccess::Create(access.GetAddressOf()), S_OK);
    EXPECT_EQ(access->Load(kInetGroupBasic), S_OK);
    // One object loads one group: the second Load answers S_FALSE even though it asks for a
    // different group, and the mask keeps only the first.
    EXPECT_EQ(access->Load(kInetGroupHttp), S_FALSE);
    EXPECT_EQ(access->GetLoadedMask(), kInetGroupBasic);
    // The other group stays unresolved: its forwarders answer nothing.
    EXPECT_EQ(
        access->HttpOpenRequest(nullptr, "GET", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
}

TEST(UpdateCheck, HtmlEscape)
{
    char out[64];
    EXPECT_TRUE(HtmlEscape("a<b>&\"c\"", out));
    // The ampersands of the entities are not escaped again: "<" gives "&lt;", not "&amp;lt;".
    EXPECT_STREQ(out, "a&lt;b&gt;&amp;&quot;c&quot;");
    EXPECT_FALSE(HtmlEscape(nullptr, out));
    EXPECT_FALSE(HtmlEscape("a", nullptr));
}

TEST(UpdateCheck, AgainstALocalServer)
{
    HttpTestServer server;
    UpdateServer where;
    where.host = "127.0.0.1";
    where.secure = FALSE;
    where.port = server.Port();

    struct Case {
        std::string page;
        BOOL found;
    } cases[] = { { Page("10.1"), TRUE }, { Page("1.9"), FALSE } };
    for (const Case& c : cases) {
        server.SetPage(c.page);
        // Neither TRUE nor FALSE, so the comparison below passes only if the check has written its
        // answer.
        BOOL found = -1;
        CString error;
        EXPECT_EQ(CheckForUpdate(where, &found, &error), S_OK);
        EXPECT_EQ(found, c.found);
        EXPECT_TRUE(error.IsEmpty());
    }
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // request begins. The request is that of the last page in the loop.
    EXPECT_EQ(server.LastRequest().rfind("GET /default.htm HTTP/1.1", 0), 0u);
    EXPECT_NE(server.LastRequest().find("User-Agent: Glimmora 1.9.4 (check for update)"),
        std::string::npos);
    // The default is empty, so a setting that was not written reads as empty here.
    EXPECT_FALSE(ReadSettingString("General", "CheckForUpdate", "").IsEmpty());

    // A 404 and an empty page are failures with a text for the user.
    server.SetReply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Starts as TRUE, to show that a failed check sets it back to FALSE.
    BOOL found = TRUE;
    CString error;
    EXPECT_TRUE(FAILED(CheckForUpdate(where, &found, &error)));
    EXPECT_FALSE(found);
    EXPECT_FALSE(error.IsEmpty());
    // ExamineUpdatePage answers a plain FALSE for an empty text; the whole check must report it as
    // an error instead.
    server.SetPage("");
    EXPECT_TRUE(FAILED(CheckForUpdate(where, &found, &error)));
}
