// Two-way sync against real servers on loopback: Radicale (and Xandikos
// for the main paths), a second client writing to the server beside us,
// and a relay that makes the server fail in the middle of a sync.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "platform/net/dav.h"
#include "platform/pim/calendars.h"
#include "platform/pim/store.h"
#include "platform/sync/caldav_sync.h"
#include "tests/net/dav_server.h"
#include "tests/net/http_relay.h"
#include "tests/sync/dav_account.h"

namespace {

std::string Wrap(const std::string &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// A one-hour event on a day of January 2026 (UTC times).
std::string Vevent(const std::string &uid, const std::string &summary, int day, const std::string &extra = "")
{
    char when[64];
    snprintf(when, sizeof when, "DTSTART:202601%02dT010000Z\r\nDTEND:202601%02dT020000Z\r\n", day, day);
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\n" + when + "SUMMARY:" + summary + "\r\n" +
           extra + "END:VEVENT\r\n";
}

class SyncTest : public ::testing::Test {
protected:
    void Start(DavServerKind kind)
    {
        std::string error;
        ASSERT_TRUE(StartDavServer(kind, &server, &error)) << error;
        // Our side reaches the server through a relay that can fail a
        // request on demand; the phone talks to the server itself.
        relay = StartRelay(server.port, [this](const RelayRequest &r) -> std::string {
            if (noTokens && r.method == "PROPFIND")
                return PropfindWithoutToken(r);
            int mode = failMultiget.load();
            if (mode && r.method == "REPORT" && r.body.find("calendar-data") != std::string::npos) {
                failMultiget = 0;
                return mode == 1 ? RelayAnswer(500, "Content-Type: text/plain\r\n", "boom") : RELAY_DROP;
            }
            return RELAY_FORWARD;
        });
        ASSERT_NE(relay, nullptr);
        const std::string relayed = "http://127.0.0.1:" + std::to_string(RelayPort(relay));
        dir = MakeTempDir("mebirako-sync");
        store = PimStoreOpen((dir + "/pim.vol").c_str(), nullptr, &error);
        ASSERT_NE(store, nullptr) << error;
        account.name = "work";
        account.url = relayed + server.calendarUrl.substr(server.baseUrl.size());
        std::vector<PimCalendar> calendars;
        ASSERT_TRUE(AddDavAccount(store, server, &account, &calendars, &error)) << error;
        ASSERT_EQ(calendars.size(), 1u);
        calendar = calendars[0];
        phone = HttpSessionOpen(DavUserOptions(server));
        upstream = HttpSessionOpen(DavUserOptions(server));
    }
    void SetUp() override { Start(RADICALE); }
    void TearDown() override
    {
        StopRelay(relay);
        HttpSessionClose(phone);
        HttpSessionClose(upstream);
        PimStoreClose(store);
        StopDavServer(&server);
        RemoveTree(dir);
    }
    // A server that offers no sync token (only a ctag): the token is
    // left out of what our side asks, and the server asked directly.
    std::string PropfindWithoutToken(const RelayRequest &r)
    {
        HttpRequest request;
        request.method = r.method;
        request.url = server.baseUrl + r.target;
        request.headers = {"Depth: 0", "Content-Type: application/xml; charset=utf-8"};
        request.body = r.body;
        for (size_t at; (at = request.body.find("<d:sync-token/>")) != std::string::npos;)
            request.body.erase(at, 15);
        HttpResponse response;
        if (!HttpPerform(upstream, request, &response))
            return RELAY_DROP;
        return RelayAnswer((int)response.status, "Content-Type: " + response.contentType + "\r\n", response.body);
    }
    SyncResult Sync(const std::string &password = "")
    {
        SyncResult result;
        SyncAccount(store, account, password.empty() ? server.password : password, &result);
        return result;
    }
    // The phone writes an event (new, or over the version it last saw).
    void PhonePut(const std::string &name, const std::string &vevents)
    {
        std::string etag, old;
        DavObject current;
        DavError e;
        if (DavGet(phone, server.calendarUrl + name, &current, &e) == DAV_OK)
            old = current.etag;
        ASSERT_EQ(DavPut(phone, server.calendarUrl + name, Wrap(vevents), old, &etag, &e), DAV_OK) << e.message;
    }
    std::string ServerText(const std::string &url)
    {
        DavObject o;
        DavError e;
        return DavGet(phone, url, &o, &e) == DAV_OK ? o.data : "";
    }
    // Every object on the server, as url -> text.
    std::vector<DavObject> ServerObjects()
    {
        std::vector<DavObject> list, full;
        DavError e;
        DavListObjects(phone, server.calendarUrl, &list, &e);
        std::vector<std::string> urls;
        for (const DavObject &o : list)
            urls.push_back(o.url);
        DavFetchObjects(phone, server.calendarUrl, urls, &full, &e);
        return full;
    }
    std::vector<PimAppointment> Local()
    {
        std::vector<PimAppointment> all;
        PimStoreListAll(store, &all);
        return all;
    }
    const PimAppointment *LocalBySubject(const std::vector<PimAppointment> &all, const std::string &subject)
    {
        for (const PimAppointment &a : all)
            if (a.subject == subject)
                return &a;
        return nullptr;
    }
    int64_t AddLocal(const std::string &subject, int day, const std::string &rrule = "")
    {
        PimAppointment a;
        a.subject = subject;
        a.start = PimTimeFromCivil(2026, 1, (unsigned)day, 10);
        a.end = a.start + 3600;
        a.rrule = rrule;
        EXPECT_EQ(PimStoreInsert(store, &a), PIM_OK);
        EXPECT_EQ(PimStoreMoveToCalendar(store, a.id, calendar.id), PIM_OK);
        return a.id;
    }

    DavServer server;
    std::string dir;
    PimStore *store = nullptr;
    PimAccount account;
    PimCalendar calendar;
    HttpSession *phone = nullptr;
    HttpRelay *relay = nullptr;
    HttpSession *upstream = nullptr;  // the relay's own session to the server
    std::atomic<bool> noTokens{false};
    std::atomic<int> failMultiget{0};  // at the next REPORT of events' text: 1 answer 500, 2 drop the connection
};

TEST_F(SyncTest, FirstSyncOfAThousandEventsThenASecondThatTransfersNothing)
{
    // 900 single events, 100 weekly series each with a moved occurrence
    // and an alarm, as the phone's bulk import left them.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 900; i++)
        files.emplace_back("single-" + std::to_string(i) + ".ics",
                           Wrap(Vevent("single-" + std::to_string(i), "予定 " + std::to_string(i), 1 + i % 28)));
    for (int i = 0; i < 100; i++) {
        std::string uid = "series-" + std::to_string(i);
        files.emplace_back(uid + ".ics",
                           Wrap(Vevent(uid, "定例 " + std::to_string(i), 5,
                                       "RRULE:FREQ=WEEKLY;COUNT=6\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                                       "DESCRIPTION:x\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n") +
                                "BEGIN:VEVENT\r\nUID:" + uid +
                                "\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID:20260112T010000Z\r\n"
                                "DTSTART:20260113T030000Z\r\nDTEND:20260113T040000Z\r\nSUMMARY:定例 (moved)\r\n"
                                "END:VEVENT\r\n"));
    }
    ASSERT_TRUE(SeedCalendar(server, files));

    SyncResult first = Sync();
    ASSERT_EQ(first.error, "");
    EXPECT_EQ(first.downloaded, 1000);
    EXPECT_EQ(first.uploaded + first.deleted + first.conflicts, 0);
    std::vector<PimAppointment> local = Local();
    ASSERT_EQ(local.size(), 1000u);
    const PimAppointment *series = LocalBySubject(local, "定例 7");
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->rrule, "FREQ=WEEKLY;COUNT=6");
    ASSERT_EQ(series->overrides.size(), 1u);
    EXPECT_EQ(series->overrides[0].subject, "定例 (moved)");

    SyncResult second = Sync();
    ASSERT_EQ(second.error, "");
    EXPECT_EQ(second.downloaded + second.uploaded + second.deleted + second.conflicts, 0);
    EXPECT_EQ(second.requests, 1);  // one PROPFIND of the calendar's token
}

// Objects as other clients write them: a folded UID, a UID with a
// parameter, an alarm with a UID of its own. An object of two UIDs is
// refused whole, never stored as two appointments.
TEST_F(SyncTest, ServerObjectsAreStoredByTheirOneUid)
{
    const std::string alarm = "BEGIN:VALARM\r\nUID:alarm-own-uid\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\n"
                              "TRIGGER:-PT10M\r\nEND:VALARM\r\n";
    std::string folded = Vevent("folded-uid-x", "折り返し", 2);
    folded.replace(folded.find("folded-uid-x"), 12, "folded-uid-\r\n x");
    std::string param = Vevent("param-uid", "引数付き", 3);
    param.replace(param.find("UID:"), 4, "UID;X-ORIGIN=phone:");
    ASSERT_TRUE(SeedCalendar(server, {{"folded.ics", Wrap(folded)},
                                      {"param.ics", Wrap(param)},
                                      {"alarm.ics", Wrap(Vevent("alarm-uid", "通知付き", 4, alarm))}}));
    SyncResult first = Sync();
    ASSERT_EQ(first.error, "");
    EXPECT_EQ(first.downloaded, 3);
    std::set<std::string> uids;
    for (const PimAppointment &a : Local())
        uids.insert(a.uid);
    EXPECT_EQ(uids, (std::set<std::string>{"folded-uid-x", "param-uid", "alarm-uid"}));

    ASSERT_TRUE(SeedCalendar(server, {{"two.ics", Wrap(Vevent("one-of-two", "一つ目", 5) + Vevent("two-of-two", "二つ目", 6))}}));
    Sync();
    EXPECT_EQ(Local().size(), 3u);
}

// Objects this side cannot take, put into the server's collection by
// hand: each is skipped with a warning naming it while the rest syncs; a
// local copy it would replace stays as it is, changed here or not, and is
// never written back over the server's.
TEST_F(SyncTest, AServerObjectThatCannotBeTakenIsSkippedAndTheRestSyncs)
{
    PhonePut("kept.ics", Vevent("kept", "ここにある", 3));
    PhonePut("edited.ics", Vevent("edited", "ここで変える", 4));
    ASSERT_EQ(Sync().error, "");
    const struct {
        const char *name, *text;
    } bad[] = {
        // Times before the store's first year, which the server takes.
        {"kept.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\nBEGIN:VEVENT\r\nUID:kept\r\nDTSTAMP:20260101T000000Z\r\n"
                     "DTSTART:15000105T010000Z\r\nSUMMARY:old\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"edited.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\nBEGIN:VEVENT\r\nUID:edited\r\nDTSTAMP:20260101T000000Z\r\n"
                       "DTSTART:15000106T010000Z\r\nSUMMARY:old\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"new.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\nBEGIN:VEVENT\r\nUID:new\r\nDTSTAMP:20260101T000000Z\r\n"
                    "DTSTART:20260105T010000Z\r\nRDATE:15000105T010000Z\r\nSUMMARY:new\r\nEND:VEVENT\r\n"
                    "END:VCALENDAR\r\n"},
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto &b : bad)
        files.emplace_back(b.name, b.text);
    ASSERT_TRUE(SeedCalendar(server, files));
    std::vector<std::string> served;
    for (const auto &b : bad)
        served.push_back(ServerText(server.calendarUrl + b.name));
    PhonePut("good.ics", Vevent("good", "読める", 7));
    std::vector<PimAppointment> local = Local();
    PimAppointment edited = *LocalBySubject(local, "ここで変える");
    edited.subject = "ここで変えた";
    ASSERT_EQ(PimStoreUpdate(store, &edited), PIM_OK);

    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        SyncResult r = Sync();
        EXPECT_EQ(r.error, "");
        if (round == 0) {
            EXPECT_EQ(r.downloaded, 1);
            EXPECT_EQ(r.skipped.size(), 3u);
            std::string warnings;
            for (const std::string &w : r.skipped)
                warnings += w + "\n";
            for (const auto &b : bad)
                EXPECT_NE(warnings.find(server.calendarUrl.substr(server.baseUrl.size()) + b.name + ": "),
                          std::string::npos)
                    << warnings;
        }
        EXPECT_EQ(r.uploaded + r.conflicts, 0);
        local = Local();
        std::set<std::string> subjects;
        for (const PimAppointment &a : local)
            subjects.insert(a.subject);
        EXPECT_EQ(subjects, (std::set<std::string>{"ここにある", "ここで変えた", "読める"}));
        for (size_t i = 0; i < served.size(); i++)
            EXPECT_EQ(ServerText(server.calendarUrl + bad[i].name), served[i]) << bad[i].name;
    }
}

TEST_F(SyncTest, LocalAddMoveDeleteAndOneOccurrenceReachTheServer)
{
    int64_t single = AddLocal("歯医者", 6);
    int64_t series = AddLocal("定例", 7, "FREQ=WEEKLY;COUNT=4");
    int64_t doomed = AddLocal("消す予定", 8);
    SyncResult r = Sync();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.uploaded, 3);
    ASSERT_EQ(ServerObjects().size(), 3u);

    PimAppointment a;
    ASSERT_EQ(PimStoreGet(store, single, &a), PIM_OK);
    a.start += 2 * 3600, a.end += 2 * 3600;
    ASSERT_EQ(PimStoreUpdate(store, &a), PIM_OK);
    PimOccurrence occ;
    ASSERT_EQ(PimStoreFindOccurrence(store, series, PimTimeFromCivil(2026, 1, 14, 10), &occ), PIM_OK);
    PimOverride moved;
    static_cast<PimEventFields &>(moved) = occ;
    moved.recurrenceId = occ.recurrenceId;
    moved.start += 3600, moved.end += 3600;
    ASSERT_EQ(PimStoreSaveOverride(store, series, moved), PIM_OK);
    ASSERT_EQ(PimStoreDelete(store, doomed), PIM_OK);

    r = Sync();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.uploaded, 2) << r.downloaded << " " << r.deleted << " " << r.conflicts;
    EXPECT_EQ(r.deleted, 1);
    std::vector<DavObject> objects = ServerObjects();
    ASSERT_EQ(objects.size(), 2u);
    bool sawMove = false, sawOccurrence = false;
    for (const DavObject &o : objects) {
        sawMove |= o.data.find("歯医者") != std::string::npos && o.data.find("T120000") != std::string::npos;
        sawOccurrence |= o.data.find("RECURRENCE-ID") != std::string::npos;
    }
    EXPECT_TRUE(sawMove);
    EXPECT_TRUE(sawOccurrence);
    r = Sync();
    EXPECT_EQ(r.downloaded + r.uploaded + r.deleted + r.conflicts, 0);
}

TEST_F(SyncTest, ServerAddChangeAndDeleteReachTheStore)
{
    PhonePut("a.ics", Vevent("a", "電話で追加", 9));
    PhonePut("b.ics", Vevent("b", "消される", 10));
    SyncResult r = Sync();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.downloaded, 2);

    PhonePut("a.ics", Vevent("a", "電話で変更", 9));
    DavObject b;
    DavError e;
    ASSERT_EQ(DavGet(phone, server.calendarUrl + "b.ics", &b, &e), DAV_OK);
    ASSERT_EQ(DavDelete(phone, server.calendarUrl + "b.ics", b.etag, &e), DAV_OK);
    r = Sync();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.downloaded, 1);
    EXPECT_EQ(r.deleted, 1);
    std::vector<PimAppointment> local = Local();
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].subject, "電話で変更");
    EXPECT_EQ(ServerObjects().size(), 1u);  // nothing deleted there by us
}

TEST_F(SyncTest, ChangesOnBothSidesAreBothKept)
{
    PhonePut("m.ics", Vevent("m", "会議", 12));
    ASSERT_EQ(Sync().error, "");
    PhonePut("m.ics", Vevent("m", "会議 (電話)", 12));
    PimAppointment a;
    ASSERT_EQ(PimStoreGetByUid(store, "m", &a), PIM_OK);
    a.subject = "会議 (ここ)";
    ASSERT_EQ(PimStoreUpdate(store, &a), PIM_OK);

    SyncResult r = Sync();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.conflicts, 1);
    std::vector<PimAppointment> local = Local();
    ASSERT_EQ(local.size(), 2u);
    EXPECT_NE(LocalBySubject(local, "会議 (電話)"), nullptr);
    const PimAppointment *copy = LocalBySubject(local, SYNC_CONFLICT_PREFIX "会議 (ここ)");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->uid, "m");
    std::vector<DavObject> objects = ServerObjects();
    ASSERT_EQ(objects.size(), 2u);  // the server's version and the copy
    r = Sync();
    EXPECT_EQ(r.downloaded + r.uploaded + r.deleted + r.conflicts, 0);
}

TEST_F(SyncTest, DeletionLosesToAChangeOnTheOtherSide)
{
    PhonePut("x.ics", Vevent("x", "ここで消す", 14));
    PhonePut("y.ics", Vevent("y", "電話で消す", 15));
    ASSERT_EQ(Sync().error, "");

    // Deleted here, changed there: the change comes back.
    PimAppointment x, y;
    ASSERT_EQ(PimStoreGetByUid(store, "x", &x), PIM_OK);
    ASSERT_EQ(PimStoreDelete(store, x.id), PIM_OK);
    PhonePut("x.ics", Vevent("x", "電話で変更", 14));
    // Deleted there, changed here: the change goes back up.
    ASSERT_EQ(PimStoreGetByUid(store, "y", &y), PIM_OK);
    y.subject = "ここで変更";
    ASSERT_EQ(PimStoreUpdate(store, &y), PIM_OK);
    DavObject old;
    DavError e;
    ASSERT_EQ(DavGet(phone, server.calendarUrl + "y.ics", &old, &e), DAV_OK);
    ASSERT_EQ(DavDelete(phone, server.calendarUrl + "y.ics", old.etag, &e), DAV_OK);

    SyncResult r = Sync();
    ASSERT_EQ(r.error, "");
    std::vector<PimAppointment> local = Local();
    EXPECT_NE(LocalBySubject(local, "電話で変更"), nullptr);
    EXPECT_NE(LocalBySubject(local, "ここで変更"), nullptr);
    std::vector<DavObject> objects = ServerObjects();
    ASSERT_EQ(objects.size(), 2u);
    std::string texts = objects[0].data + objects[1].data;
    EXPECT_NE(texts.find("電話で変更"), std::string::npos);
    EXPECT_NE(texts.find("ここで変更"), std::string::npos);
}

TEST_F(SyncTest, AnExpiredTokenFallsBackToAFullResync)
{
    PhonePut("t1.ics", Vevent("t1", "一", 16));
    AddLocal("二", 17);
    ASSERT_EQ(Sync().error, "");
    PhonePut("t3.ics", Vevent("t3", "三", 18));
    PimCalendar cal;
    ASSERT_EQ(PimStoreGetCalendar(store, calendar.id, &cal), PIM_OK);
    cal.syncToken = "http://radicale.org/ns/sync/0000000000000000000000000000000000000000";
    ASSERT_EQ(PimStoreUpdateCalendar(store, cal), PIM_OK);

    SyncResult r = Sync();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.downloaded, 1);
    EXPECT_EQ(r.uploaded + r.deleted + r.conflicts, 0);
    EXPECT_EQ(Local().size(), 3u);
    EXPECT_EQ(ServerObjects().size(), 3u);
}

TEST_F(SyncTest, PropertiesTheProgramDoesNotShowSurviveAMove)
{
    PhonePut("p.ics", Vevent("p", "打ち合わせ", 19,
                             "ATTENDEE;CN=Hanako;PARTSTAT=ACCEPTED:mailto:hanako@example.com\r\n"
                             "X-PHONE-COLOUR:teal\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:もうすぐ\r\n"
                             "TRIGGER:-PT15M\r\nEND:VALARM\r\n"));
    ASSERT_EQ(Sync().error, "");
    PimAppointment a;
    ASSERT_EQ(PimStoreGetByUid(store, "p", &a), PIM_OK);
    a.start += 86400, a.end += 86400;
    ASSERT_EQ(PimStoreUpdate(store, &a), PIM_OK);
    SyncResult r = Sync();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.uploaded, 1);
    std::string text = ServerText(server.calendarUrl + "p.ics");
    EXPECT_NE(text.find("20260120"), std::string::npos) << text;
    EXPECT_NE(text.find("ATTENDEE;CN=Hanako"), std::string::npos) << text;
    EXPECT_NE(text.find("X-PHONE-COLOUR:teal"), std::string::npos) << text;
    EXPECT_NE(text.find("TRIGGER:-PT15M"), std::string::npos) << text;
}

TEST_F(SyncTest, WrongPasswordIsAClearErrorAndChangesNothing)
{
    PhonePut("w.ics", Vevent("w", "x", 20));
    SyncResult r = Sync("not-the-password");
    EXPECT_NE(r.error.find("refused the user name and password"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("not-the-password"), std::string::npos);
    EXPECT_TRUE(Local().empty());
    PimAccount stored;
    ASSERT_EQ(PimStoreGetAccount(store, "work", &stored), PIM_OK);
    EXPECT_EQ(stored.lastSync, 0);
    EXPECT_FALSE(stored.lastError.empty());
}

// The server fails in the middle of a sync (an error answer, or the
// connection dropped) when the events' text is asked for: nothing changes
// here, and the next sync completes.
TEST_F(SyncTest, AServerFailingMidSyncChangesNothingAndTheNextSyncCompletes)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "500" : "dropped");
        std::string uid = "f" + std::to_string(mode);
        PhonePut(uid + ".ics", Vevent(uid, "失敗の後", 21));
        AddLocal("ここの " + uid, 22);
        std::vector<PimAppointment> before = Local();
        failMultiget = mode;
        SyncResult r = Sync();
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(failMultiget.load(), 0);
        std::vector<PimAppointment> after = Local();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); i++)
            EXPECT_EQ(after[i].subject, before[i].subject);
        r = Sync();
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.downloaded, 1);
        EXPECT_EQ(r.uploaded, 1);
    }
}

TEST_F(SyncTest, AServerWithoutTokensIsFollowedByCtagAndEtags)
{
    noTokens = true;
    PhonePut("a.ics", Vevent("a", "電話で追加", 9));
    SyncResult r = Sync();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.downloaded, 1);
    std::vector<PimCalendar> calendars;
    ASSERT_EQ(PimStoreListCalendars(store, &calendars), PIM_OK);
    for (const PimCalendar &c : calendars)
        EXPECT_EQ(c.syncToken, "");
    r = Sync();
    EXPECT_EQ(r.downloaded + r.uploaded + r.deleted + r.conflicts, 0);
    EXPECT_EQ(r.requests, 1);  // one PROPFIND of the ctag

    PhonePut("a.ics", Vevent("a", "電話で変更", 9));
    AddLocal("ここから", 10);
    r = Sync();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.downloaded, 1);
    EXPECT_EQ(r.uploaded, 1);
    EXPECT_NE(LocalBySubject(Local(), "電話で変更"), nullptr);
    r = Sync();  // after uploads, etags compared once
    EXPECT_EQ(r.downloaded + r.uploaded + r.deleted + r.conflicts, 0);
    r = Sync();
    EXPECT_EQ(r.requests, 1);
    EXPECT_EQ(ServerObjects().size(), 2u);
}

// The main paths against Xandikos (no sign-in; the relay sits between).
class XandikosSync : public SyncTest {
protected:
    void SetUp() override { Start(XANDIKOS); }
};

TEST_F(XandikosSync, BothWaysThenQuiet)
{
    AddLocal("ここから", 6);
    PhonePut("x.ics", Vevent("x", "電話から", 7));
    SyncResult r = Sync();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.uploaded, 1);
    EXPECT_EQ(r.downloaded, 1);
    PhonePut("x.ics", Vevent("x", "電話で変更", 7));
    r = Sync();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.downloaded, 1);
    EXPECT_NE(LocalBySubject(Local(), "電話で変更"), nullptr);
    EXPECT_EQ(ServerObjects().size(), 2u);
    r = Sync();
    EXPECT_EQ(r.downloaded + r.uploaded + r.deleted + r.conflicts, 0);
    EXPECT_EQ(r.requests, 1);
}

// A read-only subscription served by a plain web server: read whole,
// replaced whole when the file changes, left alone when its etag did not.
TEST(Subscription, FollowsTheFileAndSkipsItWhenUnchanged)
{
    std::string file = Wrap(Vevent("h1", "祝日一", 1) + Vevent("h2", "祝日二", 2));
    std::string etag = "\"v1\"";
    int gets = 0;
    HttpRelay *web = StartRelay(0, [&](const RelayRequest &) {
        gets++;
        return RelayAnswer(200, "Content-Type: text/calendar\r\nETag: " + etag + "\r\n", file);
    });
    ASSERT_NE(web, nullptr);
    std::string dir = MakeTempDir("mebirako-subscribe");
    PimStore *store = PimStoreOpen((dir + "/pim.vol").c_str(), nullptr, nullptr);
    ASSERT_NE(store, nullptr);
    PimAccount account;
    account.name = "祝日";
    account.url = "http://127.0.0.1:" + std::to_string(RelayPort(web)) + "/holidays.ics";
    account.subscription = true;
    std::vector<PimCalendar> calendars;
    std::string error;
    ASSERT_TRUE(SyncDiscoverCalendars(account, "", &calendars, &error)) << error;
    ASSERT_EQ(PimStoreAddAccount(store, account, &calendars), PIM_OK);
    EXPECT_TRUE(calendars[0].readOnly);

    SyncResult r;
    ASSERT_TRUE(SyncAccount(store, account, "", &r)) << r.error;
    EXPECT_EQ(r.downloaded, 2);
    file = Wrap(Vevent("h2", "祝日二 (改)", 2) + Vevent("h3", "祝日三", 3));
    ASSERT_TRUE(SyncAccount(store, account, "", &r)) << r.error;
    EXPECT_EQ(r.downloaded, 0);  // same etag: not read again
    etag = "\"v2\"";
    ASSERT_TRUE(SyncAccount(store, account, "", &r)) << r.error;
    EXPECT_EQ(r.downloaded, 2);
    EXPECT_EQ(r.deleted, 1);
    std::vector<PimAppointment> all;
    PimStoreListAll(store, &all);
    std::vector<std::string> subjects;
    for (const PimAppointment &a : all)
        subjects.push_back(a.subject);
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string>{"祝日三", "祝日二 (改)"}));
    EXPECT_EQ(gets, 4);  // discovery and three refreshes
    PimStoreClose(store);
    StopRelay(web);
    RemoveTree(dir);
}

}  // namespace
