// CalDAV sync against Radicale on loopback, with 10,000 events on the
// server (2% weekly series with a moved occurrence, a tenth with an
// alarm):
//   BM_RadicaleReportAll  - one calendar-query REPORT of every event with
//                           its data (the server's own cost of a full read);
//   BM_FirstSync          - a first sync into an empty store;
//   BM_RadicaleReadToken  - one PROPFIND of the calendar's sync token (as an
//                           idle sync asks it);
//   BM_IdleResync         - a sync when nothing changed on either side
//                           (that PROPFIND and a look at the store).
// The server is started and warmed (its caches built) once, outside the
// timed parts; it runs under eatmydata when that is installed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/dav.h"
#include "platform/pim/calendars.h"
#include "platform/pim/store.h"
#include "platform/sync/caldav_sync.h"
#include "tests/net/dav_server.h"

namespace {

const int EventCount = 10000;

std::string EventFile(int i)
{
    char when[96];
    int day = 1 + i % 28, month = 1 + (i / 28) % 12, hour = 8 + i % 10;
    snprintf(when, sizeof when, "DTSTART:2026%02d%02dT%02d0000Z\r\nDTEND:2026%02d%02dT%02d3000Z\r\n", month, day, hour,
             month, day, hour);
    std::string uid = "bench-" + std::to_string(i);
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
                       "\r\nDTSTAMP:20260101T000000Z\r\n" + when + "SUMMARY:予定 " + std::to_string(i) +
                       "\r\nLOCATION:会議室 " + std::to_string(i % 7) + "\r\n";
    if (i % 50 == 0)
        text += "RRULE:FREQ=WEEKLY;COUNT=10\r\n";
    if (i % 10 == 0)
        text += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
    text += "END:VEVENT\r\n";
    if (i % 50 == 0) {
        char moved[160];
        snprintf(moved, sizeof moved,
                 "RECURRENCE-ID:2026%02d%02dT%02d0000Z\r\nDTSTART:2026%02d%02dT%02d0000Z\r\n"
                 "DTEND:2026%02d%02dT%02d3000Z\r\n",
                 month, day, hour, month, day, hour + 1, month, day, hour + 1);
        text += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\n" + moved +
                "SUMMARY:移動\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// The server with its events, started once for every benchmark here.
struct Fixture {
    DavServer server;
    std::string dir;
    std::string error;
    bool ready = false;

    Fixture()
    {
        if (!StartDavServer(RADICALE, &server, &error))
            return;
        std::vector<std::pair<std::string, std::string>> files;
        for (int i = 0; i < EventCount; i++)
            files.emplace_back("bench-" + std::to_string(i) + ".ics", EventFile(i));
        dir = MakeTempDir("mebirako-sync-bench");
        if (!SeedRadicaleCalendar(server, files) || dir.empty()) {
            error = "cannot seed the calendar";
            return;
        }
        // Radicale builds its caches on first use; a first sync pays
        // that once per calendar, which is the server's, not ours.
        HttpSession *http = Session(3600);
        DavCalendar c;
        DavError e;
        std::vector<DavObject> all;
        ready = DavReadCalendar(http, server.calendarUrl, &c, &e) == DAV_OK &&
                DavListObjects(http, server.calendarUrl, &all, &e) == DAV_OK && (int)all.size() == EventCount;
        HttpSessionClose(http);
        if (!ready)
            error = "the server did not list the events: " + e.message;
    }
    ~Fixture()
    {
        StopDavServer(&server);
        RemoveTree(dir);
    }
    HttpSession *Session(long timeoutSeconds = 300)
    {
        HttpOptions options;
        options.timeoutSeconds = timeoutSeconds;
        options.accountUrl = server.baseUrl;
        options.user = server.user;
        options.password = server.password;
        return HttpSessionOpen(options);
    }
    // A new store with the account; null on failure.
    PimStore *NewStore(const std::string &name, PimAccount *account)
    {
        std::string path = dir + "/" + name;
        for (const char *suffix : {"", "-wal", "-shm"})
            remove((path + suffix).c_str());
        PimStore *store = PimStoreOpen(path.c_str(), nullptr, nullptr);
        account->name = "bench";
        account->url = server.calendarUrl;
        account->user = server.user;
        std::vector<PimCalendar> calendars;
        std::string why;
        if (!store || !SyncDiscoverCalendars(*account, server.password, &calendars, &why) ||
            PimStoreAddAccount(store, *account, &calendars) != PIM_OK) {
            PimStoreClose(store);
            return nullptr;
        }
        return store;
    }
};

Fixture &Server()
{
    static Fixture fixture;
    return fixture;
}

void BM_RadicaleReportAll(benchmark::State &state)
{
    Fixture &f = Server();
    if (!f.ready) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    HttpSession *http = f.Session();
    HttpRequest request;
    request.method = "REPORT";
    request.url = f.server.calendarUrl;
    request.headers = {"Depth: 1", "Content-Type: application/xml; charset=utf-8"};
    request.body = "<c:calendar-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop><d:getetag/>"
                   "<c:calendar-data/></d:prop><c:filter><c:comp-filter name=\"VCALENDAR\"/></c:filter>"
                   "</c:calendar-query>";
    for (auto _ : state) {
        HttpResponse response;
        if (!HttpPerform(http, request, &response) || response.status != 207) {
            state.SkipWithError("the REPORT failed");
            break;
        }
        benchmark::DoNotOptimize(response.body.size());
    }
    HttpSessionClose(http);
}
BENCHMARK(BM_RadicaleReportAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// What an idle sync asks: the calendar's sync token (Radicale hashes every
// event's etag to answer), for the share of the idle sync that is the server's.
void BM_RadicaleReadToken(benchmark::State &state)
{
    Fixture &f = Server();
    if (!f.ready) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    HttpSession *http = f.Session();
    for (auto _ : state) {
        DavCalendar c;
        DavError e;
        if (DavReadCalendar(http, f.server.calendarUrl, &c, &e, DAV_TOKEN_PROPS) != DAV_OK) {
            state.SkipWithError(e.message.c_str());
            break;
        }
    }
    HttpSessionClose(http);
}
BENCHMARK(BM_RadicaleReadToken)->Unit(benchmark::kMillisecond);

void BM_FirstSync(benchmark::State &state)
{
    Fixture &f = Server();
    if (!f.ready) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        PimAccount account;
        PimStore *store = f.NewStore("first.vol", &account);
        state.ResumeTiming();
        SyncResult result;
        bool ok = store && SyncAccount(store, account, f.server.password, &result) &&
                  result.downloaded == EventCount;
        state.PauseTiming();
        PimStoreClose(store);
        if (!ok) {
            state.SkipWithError(("the first sync failed: " + result.error).c_str());
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_IdleResync(benchmark::State &state)
{
    Fixture &f = Server();
    PimAccount account;
    PimStore *store = f.ready ? f.NewStore("idle.vol", &account) : nullptr;
    SyncResult result;
    if (!store || !SyncAccount(store, account, f.server.password, &result)) {
        state.SkipWithError(f.ready ? result.error.c_str() : f.error.c_str());
        PimStoreClose(store);
        return;
    }
    for (auto _ : state) {
        if (!SyncAccount(store, account, f.server.password, &result) || result.requests != 1) {
            state.SkipWithError("the idle sync did more than read the calendar's token");
            break;
        }
    }
    PimStoreClose(store);
}
BENCHMARK(BM_IdleResync)->Unit(benchmark::kMillisecond);

}  // namespace
