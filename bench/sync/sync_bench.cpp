// CalDAV sync against Radicale and Xandikos on loopback, with 10,000
// events on the server (2% weekly series with a moved occurrence, a tenth
// with an alarm):
//   BM_ServerReportAll - one calendar-query REPORT of every event with its
//                        data (the server's own cost of a full read);
//   BM_ServerProp      - one PROPFIND (depth 0) of the calendar for one
//                        property: bare (resourcetype, the floor of any
//                        request on the calendar), its sync token, its ctag
//                        (what any "did it change" question costs there);
//   BM_FirstSync       - a first sync into an empty store;
//   BM_IdleResync      - a sync when nothing changed on either side (one
//                        PROPFIND of the token and a look at the store).
// Each server is started and warmed (its caches built) once, outside the
// timed parts; Radicale runs under eatmydata when that is installed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/dav.h"
#include "platform/pim/calendars.h"
#include "platform/pim/store.h"
#include "platform/sync/caldav_sync.h"
#include "tests/net/dav_server.h"
#include "tests/sync/dav_account.h"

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

// A server with its events, started once for every benchmark here.
struct Fixture {
    DavServer server;
    std::string dir;
    std::string error;
    bool ready = false;

    explicit Fixture(DavServerKind kind)
    {
        if (!StartDavServer(kind, &server, &error))
            return;
        std::vector<std::pair<std::string, std::string>> files;
        for (int i = 0; i < EventCount; i++)
            files.emplace_back("bench-" + std::to_string(i) + ".ics", EventFile(i));
        dir = MakeTempDir("mebirako-sync-bench");
        if (!SeedCalendar(server, files) || dir.empty()) {
            error = "cannot seed the calendar";
            return;
        }
        // Servers build their caches on first use; a first sync pays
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
        HttpOptions options = DavUserOptions(server);
        options.timeoutSeconds = timeoutSeconds;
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
        std::vector<PimCalendar> calendars;
        std::string why;
        if (!store || !AddDavAccount(store, server, account, &calendars, &why)) {
            PimStoreClose(store);
            return nullptr;
        }
        return store;
    }
};

// The fixture of a server kind, started on first use and stopped at exit.
Fixture *Server(DavServerKind kind, benchmark::State &state)
{
    static std::unique_ptr<Fixture> fixtures[2];
    if (!fixtures[kind])
        fixtures[kind] = std::make_unique<Fixture>(kind);
    if (!fixtures[kind]->ready) {
        state.SkipWithError(fixtures[kind]->error.c_str());
        return nullptr;
    }
    return fixtures[kind].get();
}

// Times one request with a body, in a session kept open across the loop.
void TimeRequest(benchmark::State &state, Fixture *f, const char *method, const char *depth, const std::string &body)
{
    HttpSession *http = f->Session();
    HttpRequest request;
    request.method = method;
    request.url = f->server.calendarUrl;
    request.headers = {std::string("Depth: ") + depth, "Content-Type: application/xml; charset=utf-8"};
    request.body = body;
    for (auto _ : state) {
        HttpResponse response;
        if (!HttpPerform(http, request, &response) || response.status != 207) {
            state.SkipWithError((std::string(method) + " failed").c_str());
            break;
        }
        benchmark::DoNotOptimize(response.body.size());
    }
    HttpSessionClose(http);
}

const char PropfindHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:propfind xmlns:d=\"DAV:\" "
                            "xmlns:cs=\"http://calendarserver.org/ns/\"><d:prop>";
const char PropfindTail[] = "</d:prop></d:propfind>";

void BM_ServerReportAll(benchmark::State &state, DavServerKind kind)
{
    if (Fixture *f = Server(kind, state))
        TimeRequest(state, f, "REPORT", "1",
                    "<c:calendar-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
                    "<d:getetag/><c:calendar-data/></d:prop><c:filter><c:comp-filter name=\"VCALENDAR\"/>"
                    "</c:filter></c:calendar-query>");
}
BENCHMARK_CAPTURE(BM_ServerReportAll, radicale, RADICALE)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ServerReportAll, xandikos, XANDIKOS)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ServerProp(benchmark::State &state, DavServerKind kind, const char *prop)
{
    if (Fixture *f = Server(kind, state))
        TimeRequest(state, f, "PROPFIND", "0", std::string(PropfindHead) + prop + PropfindTail);
}
BENCHMARK_CAPTURE(BM_ServerProp, radicale_bare, RADICALE, "<d:resourcetype/>")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ServerProp, radicale_token, RADICALE, "<d:sync-token/>")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ServerProp, radicale_ctag, RADICALE, "<cs:getctag/>")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ServerProp, xandikos_bare, XANDIKOS, "<d:resourcetype/>")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ServerProp, xandikos_token, XANDIKOS, "<d:sync-token/>")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ServerProp, xandikos_ctag, XANDIKOS, "<cs:getctag/>")->Unit(benchmark::kMillisecond);

void BM_FirstSync(benchmark::State &state, DavServerKind kind)
{
    Fixture *f = Server(kind, state);
    if (!f)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        PimAccount account;
        PimStore *store = f->NewStore("first.vol", &account);
        state.ResumeTiming();
        SyncResult result;
        bool ok = store && SyncAccount(store, account, f->server.password, &result) &&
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
BENCHMARK_CAPTURE(BM_FirstSync, radicale, RADICALE)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_FirstSync, xandikos, XANDIKOS)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_IdleResync(benchmark::State &state, DavServerKind kind)
{
    Fixture *f = Server(kind, state);
    PimAccount account;
    PimStore *store = f ? f->NewStore("idle.vol", &account) : nullptr;
    SyncResult result;
    if (!store || !SyncAccount(store, account, f->server.password, &result)) {
        if (f)
            state.SkipWithError(result.error.c_str());
        PimStoreClose(store);
        return;
    }
    for (auto _ : state) {
        if (!SyncAccount(store, account, f->server.password, &result) || result.requests != 1) {
            state.SkipWithError("the idle sync did more than read the calendar's token");
            break;
        }
    }
    PimStoreClose(store);
}
BENCHMARK_CAPTURE(BM_IdleResync, radicale, RADICALE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleResync, xandikos, XANDIKOS)->Unit(benchmark::kMillisecond);

}  // namespace
