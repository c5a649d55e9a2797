// WebDAV/CalDAV against real servers (Radicale and Xandikos on loopback),
// the multistatus parser on small fixtures, and where credentials may go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/net/dav.h"
#include "tests/net/dav_server.h"
#include "tests/net/http_relay.h"

namespace {

std::string Event(const std::string &uid, const std::string &summary)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260105T100000Z\r\nDTEND:20260105T110000Z\r\nSUMMARY:" +
           summary + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

TEST(DavCredentials, GoOnlyToTheAccountsHostsOverTls)
{
    struct Case {
        const char *account, *url;
        bool allowed;
    } cases[] = {
        {"https://caldav.icloud.com/", "https://caldav.icloud.com/123/calendars/", true},
        {"https://caldav.icloud.com/", "https://p42-caldav.icloud.com/123/", true},   // a numbered host
        {"https://caldav.icloud.com/", "https://evil.example/123/", false},
        {"https://caldav.icloud.com/", "https://icloud.com.evil.example/", false},
        {"https://caldav.icloud.com/", "http://p42-caldav.icloud.com/", false},       // plain http
        {"https://example.com/dav/", "https://other.com/dav/", false},                 // no parent to share
        {"https://example.com/dav/", "https://www.example.com/", false},
        {"https://dav.example.com/", "https://DAV.Example.com/x", true},
        {"http://127.0.0.1:5232/", "http://127.0.0.1:5232/alice/", true},              // loopback may be plain
        {"http://127.0.0.1:5232/", "http://localhost:5232/alice/", false},
        {"http://dav.example.com/", "http://dav.example.com/", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HttpCredentialsAllowed(c.account, c.url), c.allowed) << c.account << " -> " << c.url;
}

bool HasAuthorization(const RelayRequest &r)
{
    return r.headers.find("Authorization:") != std::string::npos;
}

TEST(DavCredentials, RedirectsKeepThemOnlyWithinTheAccount)
{
    bool elsewhereGotAuth = true, sameGotAuth = false;
    HttpRelay *elsewhere = StartRelay(0, [&](const RelayRequest &r) {
        elsewhereGotAuth = HasAuthorization(r);
        return RelayAnswer(200, "Content-Type: text/plain\r\n", "ok");
    });
    ASSERT_NE(elsewhere, nullptr);
    const std::string other = "http://localhost:" + std::to_string(RelayPort(elsewhere)) + "/other";
    HttpRelay *home = StartRelay(0, [&](const RelayRequest &r) {
        if (r.target == "/start")
            return RelayAnswer(301, "Location: /same\r\n", "");
        if (!HasAuthorization(r))
            return RelayAnswer(401, "WWW-Authenticate: Basic realm=\"t\"\r\n", "");
        sameGotAuth = true;
        return RelayAnswer(302, "Location: " + other + "\r\n", "");
    });
    ASSERT_NE(home, nullptr);
    HttpOptions options;
    options.accountUrl = "http://127.0.0.1:" + std::to_string(RelayPort(home)) + "/";
    options.user = "alice";
    options.password = "pw";
    HttpSession *session = HttpSessionOpen(options);
    HttpRequest request;
    request.url = options.accountUrl + "start";
    HttpResponse response;
    ASSERT_TRUE(HttpPerform(session, request, &response)) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.url, other);
    EXPECT_TRUE(sameGotAuth);
    EXPECT_FALSE(elsewhereGotAuth);
    HttpSessionClose(session);
    StopRelay(home);
    StopRelay(elsewhere);
}

TEST(DavParse, MultistatusPropertiesByPropstatStatus)
{
    const std::string xml =
        "<?xml version=\"1.0\"?>"
        "<x:multistatus xmlns:x=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\" "
        "xmlns:cs=\"http://calendarserver.org/ns/\" xmlns:a=\"http://apple.com/ns/ical/\">"
        "<x:response><x:href>/cal/</x:href>"
        "<x:propstat><x:prop><x:resourcetype><x:collection/><C:calendar/></x:resourcetype>"
        "<x:displayname> 仕事 </x:displayname><a:calendar-color>#FF8800FF</a:calendar-color>"
        "<cs:getctag>c1</cs:getctag><C:supported-calendar-component-set><C:comp name=\"VTODO\"/>"
        "<C:comp name=\"VEVENT\"/></C:supported-calendar-component-set>"
        "<x:supported-report-set><x:supported-report><x:report><x:sync-collection/></x:report>"
        "</x:supported-report></x:supported-report-set></x:prop>"
        "<x:status>HTTP/1.1 200 OK</x:status></x:propstat>"
        "<x:propstat><x:prop><x:sync-token>must-not-be-read</x:sync-token></x:prop>"
        "<x:status>HTTP/1.1 404 Not Found</x:status></x:propstat></x:response>"
        "<x:response><x:href>/cal/gone.ics</x:href><x:status>HTTP/1.1 404 Not Found</x:status></x:response>"
        "<x:sync-token>tok-2</x:sync-token></x:multistatus>";
    DavMultistatus ms;
    std::string error;
    ASSERT_TRUE(DavParseMultistatus(xml.data(), xml.size(), &ms, &error)) << error;
    ASSERT_EQ(ms.responses.size(), 2u);
    const DavResponse &cal = ms.responses[0];
    EXPECT_TRUE(cal.collection && cal.calendar && cal.syncCollection && cal.eventsKnown && cal.events);
    EXPECT_EQ(cal.displayName, "仕事");
    EXPECT_EQ(cal.color, "#FF8800FF");
    EXPECT_EQ(cal.ctag, "c1");
    EXPECT_EQ(cal.syncToken, "");
    EXPECT_EQ(ms.responses[1].status, 404);
    EXPECT_EQ(ms.syncToken, "tok-2");
}

TEST(DavParse, RefusesWhatIsNotAMultistatusAndExpandsNoEntity)
{
    const char *bad[] = {"", "<html><body>Sign in</body></html>", "<d:multistatus xmlns:d=\"DAV:\"><d:response>",
                         "not xml at all"};
    for (const char *text : bad) {
        DavMultistatus ms;
        std::string error;
        EXPECT_FALSE(DavParseMultistatus(text, strlen(text), &ms, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
    const std::string xxe =
        "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
        "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/x</d:href><d:propstat><d:prop>"
        "<d:displayname>&e;</d:displayname></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
        "</d:response></d:multistatus>";
    DavMultistatus ms;
    std::string error;
    if (DavParseMultistatus(xxe.data(), xxe.size(), &ms, &error)) {
        ASSERT_EQ(ms.responses.size(), 1u);
        EXPECT_EQ(ms.responses[0].displayName.find("root:"), std::string::npos);
    }
}

class DavServerTest : public ::testing::TestWithParam<DavServerKind> {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartDavServer(GetParam(), &server, &error)) << error;
        session = Open(server.password);
    }
    void TearDown() override
    {
        HttpSessionClose(session);
        StopDavServer(&server);
    }
    HttpSession *Open(const std::string &password)
    {
        HttpOptions options = DavUserOptions(server);
        options.password = password;
        return HttpSessionOpen(options);
    }
    DavServer server;
    HttpSession *session = nullptr;
};

TEST_P(DavServerTest, DiscoversTheCalendarFromTheServerOrItsOwnUrl)
{
    std::vector<DavCalendar> calendars;
    DavError error;
    ASSERT_EQ(DavDiscover(session, server.baseUrl + "/", &calendars, &error), DAV_OK) << error.message;
    auto found = std::find_if(calendars.begin(), calendars.end(),
                              [&](const DavCalendar &c) { return c.url == server.calendarUrl; });
    ASSERT_NE(found, calendars.end()) << (calendars.empty() ? "none" : calendars[0].url);
    EXPECT_TRUE(found->syncCollection);
    EXPECT_FALSE(found->syncToken.empty());

    ASSERT_EQ(DavDiscover(session, server.calendarUrl, &calendars, &error), DAV_OK) << error.message;
    ASSERT_EQ(calendars.size(), 1u);
    EXPECT_EQ(calendars[0].url, server.calendarUrl);
    if (GetParam() == RADICALE) {
        EXPECT_EQ(calendars[0].displayName, "仕事");
    }
}

TEST_P(DavServerTest, ConditionalWritesAndChangeTracking)
{
    const std::string url = server.calendarUrl + "one.ics";
    DavError error;
    std::string token, etag1, etag2;
    std::vector<DavObject> changed;
    std::vector<std::string> removed;
    ASSERT_EQ(DavSyncCollection(session, server.calendarUrl, "", &changed, &removed, &token, &error), DAV_OK)
        << error.message;
    EXPECT_TRUE(changed.empty());

    ASSERT_EQ(DavPut(session, url, Event("one", "最初"), "", &etag1, &error), DAV_OK) << error.message;
    EXPECT_EQ(DavPut(session, url, Event("one", "上書き"), "", &etag2, &error), DAV_PRECONDITION);

    std::vector<DavObject> listed;
    ASSERT_EQ(DavListObjects(session, server.calendarUrl, &listed, &error), DAV_OK) << error.message;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].url, url);
    if (!etag1.empty()) {
        EXPECT_EQ(listed[0].etag, etag1);
    }
    etag1 = listed[0].etag;

    std::string token2;
    ASSERT_EQ(DavSyncCollection(session, server.calendarUrl, token, &changed, &removed, &token2, &error), DAV_OK);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].url, url);
    EXPECT_NE(token2, token);

    ASSERT_EQ(DavPut(session, url, Event("one", "二番目"), etag1, &etag2, &error), DAV_OK) << error.message;
    EXPECT_EQ(DavPut(session, url, Event("one", "古い版から"), etag1, &etag2, &error), DAV_PRECONDITION);
    EXPECT_EQ(DavDelete(session, url, etag1, &error), DAV_PRECONDITION);

    std::vector<DavObject> fetched;
    ASSERT_EQ(DavFetchObjects(session, server.calendarUrl, {url, server.calendarUrl + "missing.ics"}, &fetched,
                              &error),
              DAV_OK)
        << error.message;
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_NE(fetched[0].data.find("SUMMARY:二番目"), std::string::npos);

    ASSERT_EQ(DavDelete(session, url, fetched[0].etag, &error), DAV_OK) << error.message;
    std::string token3;
    ASSERT_EQ(DavSyncCollection(session, server.calendarUrl, token2, &changed, &removed, &token3, &error), DAV_OK);
    EXPECT_TRUE(changed.empty());
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], url);

    // A token the server never gave (or has forgotten) asks for a resync.
    std::string junk = GetParam() == RADICALE ? "http://radicale.org/ns/sync/0000" : "0000000000000000000000000000";
    EXPECT_EQ(DavSyncCollection(session, server.calendarUrl, junk, &changed, &removed, &token3, &error),
              DAV_BAD_SYNC_TOKEN);
}

TEST_P(DavServerTest, CtagFollowsEveryChange)
{
    DavCalendar before, after;
    DavError error;
    ASSERT_EQ(DavReadCalendar(session, server.calendarUrl, &before, &error), DAV_OK) << error.message;
    std::string etag;
    ASSERT_EQ(DavPut(session, server.calendarUrl + "c.ics", Event("c", "x"), "", &etag, &error), DAV_OK);
    ASSERT_EQ(DavReadCalendar(session, server.calendarUrl, &after, &error), DAV_OK);
    EXPECT_FALSE(before.ctag.empty());
    EXPECT_NE(before.ctag, after.ctag);
    EXPECT_NE(before.syncToken, after.syncToken);
}

INSTANTIATE_TEST_SUITE_P(Servers, DavServerTest, ::testing::Values(RADICALE, XANDIKOS),
                         [](const auto &info) { return info.param == RADICALE ? "Radicale" : "Xandikos"; });

TEST(DavRadicale, WrongPasswordIsAClearErrorWithoutThePassword)
{
    DavServer server;
    std::string why;
    ASSERT_TRUE(StartDavServer(RADICALE, &server, &why)) << why;
    HttpOptions options = DavUserOptions(server);
    options.password = "wrong-password-123";
    HttpSession *session = HttpSessionOpen(options);
    std::vector<DavCalendar> calendars;
    DavError error;
    EXPECT_EQ(DavDiscover(session, server.baseUrl + "/", &calendars, &error), DAV_AUTH);
    EXPECT_NE(error.message.find("refused the user name and password"), std::string::npos) << error.message;
    EXPECT_EQ(error.message.find("wrong-password-123"), std::string::npos);
    HttpSessionClose(session);
    StopDavServer(&server);
}

TEST(DavRadicale, SelfSignedCertificateNeedsItsFileNamed)
{
    DavServer server;
    std::string why;
    ASSERT_TRUE(StartDavServer(RADICALE, &server, &why, true)) << why;
    HttpOptions options = DavUserOptions(server);
    DavCalendar calendar;
    DavError error;
    HttpSession *untrusting = HttpSessionOpen(options);
    EXPECT_EQ(DavReadCalendar(untrusting, server.calendarUrl, &calendar, &error), DAV_FAILED);
    EXPECT_EQ(error.failure, HTTP_FAIL_TLS) << error.message;
    HttpSessionClose(untrusting);

    options.caFile = server.caFile;
    HttpSession *trusting = HttpSessionOpen(options);
    EXPECT_EQ(DavReadCalendar(trusting, server.calendarUrl, &calendar, &error), DAV_OK) << error.message;
    HttpSessionClose(trusting);
    StopDavServer(&server);
}

}  // namespace
