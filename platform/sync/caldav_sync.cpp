// The two-way sync of one account's calendars.
#include "platform/sync/caldav_sync.h"

#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "platform/net/dav.h"
#include "platform/pim/ical.h"
#include "platform/sync/discover.h"
#include "platform/sync/event_text.h"

namespace {

// What one calendar's sync works on.
struct CalendarRun {
    PimStore *store = nullptr;
    HttpSession *http = nullptr;
    PimCalendar calendar;
    SyncResult *result = nullptr;
    SyncFailure failure = SYNC_FAIL_NONE;
    std::vector<PimSyncItem> items;
    std::map<std::string, size_t> byHref;
    std::set<int64_t> settled;  // appointments this run already brought to the server's state
    std::set<std::string> refused;  // objects of the server this run skipped
};

// A server object this side cannot take: skipped with a warning, nothing
// changed for it here or there.
void SkipServerObject(CalendarRun *run, const std::string &url, const std::string &why)
{
    if (!run->refused.insert(url).second)
        return;
    run->result->skipped.push_back(url + ": " + why);
}

bool NetFail(CalendarRun *run, const DavError &e)
{
    run->result->error = run->calendar.name + ": " + e.message;
    run->failure = SyncFailureOf(e);
    return false;
}

bool StoreFail(CalendarRun *run, const char *doing)
{
    run->result->error = run->calendar.name + ": " + doing + ": " + PimStoreError(run->store);
    run->failure = SYNC_FAIL_STORE;
    return false;
}

std::string RandomHex(void)
{
    static std::random_device device;
    char text[33];
    snprintf(text, sizeof text, "%08x%08x%08x%08x", device(), device(), device(), device());
    return text;
}

// The appointment of uid, if it is in this run's calendar.
bool AppointmentInCalendar(CalendarRun *run, const std::string &uid, int64_t *id, bool *elsewhere)
{
    int64_t calendar = 0;
    *elsewhere = false;
    if (PimStoreFindUid(run->store, uid, id, &calendar) != PIM_OK)
        return false;
    *elsewhere = calendar != run->calendar.id;
    return !*elsewhere;
}

// Stores an object of the server's. The store's put reads the object once
// to check that it holds one UID's events and again to import it; a first
// sync stores thousands, so when the text shows that plainly the object is
// imported at once. Unusual objects, failures and objects that stored
// nothing go through the put, which gives them its own answer.
PimStatus PutServerObject(CalendarRun *run, const DavObject &object, const std::string &uid,
                          std::vector<std::string> *warnings)
{
    IcalReport report;
    if (!EveryEventHasUid(object.data, uid) ||
        !IcalImport(run->store, object.data.data(), object.data.size(), &report, true) ||
        report.added + report.updated + report.removed == 0)
        return PimStorePutObject(run->store, object.data, nullptr, warnings);
    *warnings = report.warnings;
    return PIM_OK;
}

// Writes the server's version of an object into the calendar and records
// it as in step with the server. Returns false on a store failure; an
// object the store refuses is skipped (see SkipServerObject).
bool ApplyServerObject(CalendarRun *run, const DavObject &object, const std::string &uid)
{
    bool elsewhere = false;
    int64_t id = 0;
    bool existed = AppointmentInCalendar(run, uid, &id, &elsewhere);
    std::vector<std::string> warnings;
    const PimStatus put = PutServerObject(run, object, uid, &warnings);
    if (put == PIM_INVALID) {
        SkipServerObject(run, object.url, std::string("not an event the store can take (") +
                                              PimStoreError(run->store) + ")");
        return true;
    }
    if (put != PIM_OK)
        return StoreFail(run, ("cannot store " + object.url).c_str());
    for (const std::string &w : warnings)
        run->result->warnings.push_back(object.url + ": " + w);
    int64_t calendar = 0;
    if (PimStoreFindUid(run->store, uid, &id, &calendar) != PIM_OK) {
        // A cancelled event removes the appointment; no tombstone may follow.
        PimStoreDropTombstone(run->store, run->calendar.id, object.url);
        return true;
    }
    if (!existed && PimStoreMoveToCalendar(run->store, id, run->calendar.id) != PIM_OK)
        return StoreFail(run, "cannot file a new appointment");
    PimSyncItem item{id, uid, object.url, object.etag, false};
    if (PimStoreSetSyncItem(run->store, item) != PIM_OK ||
        PimStoreDropTombstone(run->store, run->calendar.id, object.url) != PIM_OK)
        return StoreFail(run, "cannot record a downloaded appointment");
    run->settled.insert(id);
    return true;
}

// Both sides changed: the server's version becomes the appointment, the
// local one a new appointment (uploaded later as a new event).
bool KeepBoth(CalendarRun *run, const DavObject &server, const std::string &uid)
{
    PimTransaction t(run->store);
    if (t.status() != PIM_OK)
        return StoreFail(run, "cannot write the store");
    std::string local;
    if (PimStoreGetObject(run->store, uid, &local) != PIM_OK)
        return StoreFail(run, "cannot read a changed appointment");
    if (SameObject(local, server.data))
        return ApplyServerObject(run, server, uid) && (t.Commit() == PIM_OK || StoreFail(run, "cannot write"));
    std::string copy = ConflictCopy(local, uid + "-" + RandomHex().substr(0, 12), SYNC_CONFLICT_PREFIX);
    if (!ApplyServerObject(run, server, uid))
        return false;
    if (run->refused.count(server.url))
        return t.Commit() == PIM_OK || StoreFail(run, "cannot write");  // the local version stays as it is
    std::string copyUid;
    if (copy.empty() || PimStorePutObject(run->store, copy, &copyUid, nullptr) != PIM_OK)
        return StoreFail(run, "cannot keep the local version of a conflict");
    int64_t copyId = 0, calendar = 0;
    if (PimStoreFindUid(run->store, copyUid, &copyId, &calendar) != PIM_OK ||
        PimStoreMoveToCalendar(run->store, copyId, run->calendar.id) != PIM_OK)
        return StoreFail(run, "cannot file the local version of a conflict");
    if (t.Commit() != PIM_OK)
        return StoreFail(run, "cannot keep both versions of a conflict");
    run->result->conflicts++;
    return true;
}

void IndexItems(CalendarRun *run)
{
    run->byHref.clear();
    for (size_t i = 0; i < run->items.size(); i++)
        run->byHref[run->items[i].href] = i;
}

const PimSyncItem *ItemAt(CalendarRun *run, const std::string &href)
{
    auto it = run->byHref.find(href);
    return it == run->byHref.end() ? nullptr : &run->items[it->second];
}

// What the server holds now compared to the record: changed (or new)
// objects by url and etag, removed urls, and the token to keep.
struct RemoteDelta {
    std::vector<DavObject> changed;
    std::vector<std::string> removed;
    std::string token;
};

// Every object of the calendar against the record. The token read
// before the listing covers it: a change made between the two is listed
// now and reported again next time, where its etag matches. (A listing by
// sync-collection without a token costs some servers seconds per
// thousand events; calendar-query does not.)
bool FullListing(CalendarRun *run, const DavCalendar &remote, RemoteDelta *delta)
{
    std::vector<DavObject> all;
    DavError e;
    // With nothing synced yet every event is needed: fetched in the same answer.
    int rc = run->items.empty() ? DavQueryAllObjects(run->http, run->calendar.url, &all, &e)
                                : DavListObjects(run->http, run->calendar.url, &all, &e);
    if (rc != DAV_OK)
        return NetFail(run, e);
    delta->token = remote.syncToken;
    std::set<std::string> present;
    for (const DavObject &o : all) {
        present.insert(o.url);
        const PimSyncItem *item = ItemAt(run, o.url);
        if (!item || item->etag != o.etag)
            delta->changed.push_back(o);
    }
    for (const PimSyncItem &item : run->items)
        if (!present.count(item.href))
            delta->removed.push_back(item.href);
    return true;
}

// The server's changes since the last sync.
bool ReadRemoteDelta(CalendarRun *run, const DavCalendar &remote, RemoteDelta *delta)
{
    const PimCalendar &cal = run->calendar;
    bool unchanged = (!remote.syncToken.empty() && remote.syncToken == cal.syncToken) ||
                     (remote.syncToken.empty() && !remote.ctag.empty() && remote.ctag == cal.ctag);
    if (unchanged) {
        delta->token = cal.syncToken;
        return true;
    }
    if (PimStoreSyncItems(run->store, cal.id, &run->items) != PIM_OK)
        return StoreFail(run, "cannot read the sync's record");
    IndexItems(run);
    if (!cal.syncToken.empty() && (remote.syncCollection || !remote.syncToken.empty())) {
        std::vector<DavObject> changed;
        DavError e;
        int rc = DavSyncCollection(run->http, cal.url, cal.syncToken, &changed, &delta->removed, &delta->token, &e);
        if (rc == DAV_OK) {
            for (const DavObject &o : changed) {
                const PimSyncItem *item = ItemAt(run, o.url);
                if (!item || item->etag != o.etag)
                    delta->changed.push_back(o);
            }
            return true;
        }
        if (rc != DAV_BAD_SYNC_TOKEN)
            return NetFail(run, e);
        delta->removed.clear();  // the token expired: everything is compared again
    }
    return FullListing(run, remote, delta);
}

// Applies what the server sent, in one transaction.
bool ApplyDownloads(CalendarRun *run, const std::vector<DavObject> &objects, const std::vector<std::string> &removed)
{
    PimTransaction t(run->store);
    if (t.status() != PIM_OK)
        return StoreFail(run, "cannot write the store");
    // An object deleted here but changed there comes back: its tombstone
    // is dropped when the server's version is stored.
    for (const DavObject &o : objects) {
        std::string uid;
        if (!ObjectUid(o.data, &uid)) {
            SkipServerObject(run, o.url, "not an event the store can read");
            continue;
        }
        const PimSyncItem *item = ItemAt(run, o.url);
        int64_t id = 0;
        bool elsewhere = false;
        bool here = AppointmentInCalendar(run, uid, &id, &elsewhere);
        if (elsewhere) {
            SkipServerObject(run, o.url, "its UID belongs to an appointment of another calendar");
            continue;
        }
        // Changed here too (or new here under the same UID): keep both.
        bool localChange = here && (!item || item->dirty) && !run->settled.count(id);
        if (localChange ? !KeepBoth(run, o, uid) : !ApplyServerObject(run, o, uid))
            return false;
        if (!localChange && !run->refused.count(o.url))
            run->result->downloaded++;
    }
    for (const std::string &href : removed) {
        const PimSyncItem *item = ItemAt(run, href);
        PimStoreDropTombstone(run->store, run->calendar.id, href);
        if (!item || run->settled.count(item->appointmentId))
            continue;
        if (PimStoreDropSyncItem(run->store, item->appointmentId) != PIM_OK)
            return StoreFail(run, "cannot update the sync's record");
        if (item->dirty)
            continue;  // changed here: kept, and uploaded again as a new event
        if (PimStoreDelete(run->store, item->appointmentId) != PIM_OK)
            return StoreFail(run, "cannot delete an appointment the server deleted");
        run->result->deleted++;
    }
    if (t.Commit() != PIM_OK)
        return StoreFail(run, "cannot write the store");
    return true;
}

// Uploads one object; ifMatch "" for a new one. On success records the
// item (dirty again when the appointment changed meanwhile). *lost is set
// when the condition failed.
bool UploadObject(CalendarRun *run, int64_t id, const std::string &uid, const std::string &href,
                  const std::string &ifMatch, bool *lost)
{
    *lost = false;
    std::string text;
    if (PimStoreGetObject(run->store, uid, &text) != PIM_OK)
        return StoreFail(run, "cannot read an appointment to upload");
    std::string etag;
    DavError e;
    if (DavPut(run->http, href, text, ifMatch, &etag, &e) != DAV_OK) {
        if (e.status == DAV_PRECONDITION || (e.status == DAV_NOT_FOUND && !ifMatch.empty())) {
            *lost = true;
            return true;
        }
        return NetFail(run, e);
    }
    std::string now;
    bool changed = PimStoreGetObject(run->store, uid, &now) == PIM_OK && now != text && !SameObject(now, text);
    if (PimStoreSetSyncItem(run->store, PimSyncItem{id, uid, href, etag, changed}) != PIM_OK)
        return StoreFail(run, "cannot record an uploaded appointment");
    run->result->uploaded++;
    return true;
}

// Deletes on the server what was deleted (or moved away) here.
bool UploadDeletions(CalendarRun *run)
{
    std::vector<PimTombstone> tombstones;
    if (PimStoreTombstones(run->store, run->calendar.id, &tombstones) != PIM_OK)
        return StoreFail(run, "cannot read the deleted appointments");
    for (const PimTombstone &ts : tombstones) {
        DavError e;
        int rc = DavDelete(run->http, ts.href, ts.etag, &e);
        if (rc == DAV_PRECONDITION) {
            // Changed on the server since: the change is kept and comes back.
            DavObject server;
            std::string uid;
            if (DavGet(run->http, ts.href, &server, &e) != DAV_OK)
                return NetFail(run, e);
            server.url = ts.href;
            if (!ObjectUid(server.data, &uid)) {
                SkipServerObject(run, ts.href, "not an event the store can read");
                continue;
            }
            if (!ApplyServerObject(run, server, uid))
                return false;
            if (!run->refused.count(ts.href))
                run->result->downloaded++;
            continue;
        }
        if (rc != DAV_OK && rc != DAV_NOT_FOUND)
            return NetFail(run, e);
        if (PimStoreDropTombstone(run->store, run->calendar.id, ts.href) != PIM_OK)
            return StoreFail(run, "cannot update the sync's record");
        if (rc == DAV_OK)
            run->result->deleted++;
    }
    return true;
}

// Uploads one changed appointment; when the server's copy changed too,
// keeps both, and when it is gone there, forgets the item so that the
// appointment is uploaded as new.
bool UploadChanged(CalendarRun *run, const PimSyncItem &item)
{
    if (run->refused.count(item.href))
        return true;  // the server's version could not be read: never written over
    bool lost = false;
    if (!UploadObject(run, item.appointmentId, item.uid, item.href, item.etag, &lost) || !lost)
        return run->failure == SYNC_FAIL_NONE;
    DavObject server;
    DavError e;
    int rc = DavGet(run->http, item.href, &server, &e);
    server.url = item.href;
    if (rc == DAV_NOT_FOUND)
        return PimStoreDropSyncItem(run->store, item.appointmentId) == PIM_OK ||
               StoreFail(run, "cannot update the sync's record");
    if (rc != DAV_OK)
        return NetFail(run, e);
    std::string uid;
    if (!ObjectUid(server.data, &uid)) {
        SkipServerObject(run, item.href, "not an event the store can read");
        return true;
    }
    return KeepBoth(run, server, item.uid);
}

// Uploads a new appointment under a name made of its UID, or a random
// one when that name is taken.
bool UploadNew(CalendarRun *run, const PimSyncItem &item)
{
    bool lost = false;
    if (!UploadObject(run, item.appointmentId, item.uid, run->calendar.url + ObjectFileName(item.uid), "", &lost))
        return false;
    if (lost && !UploadObject(run, item.appointmentId, item.uid, run->calendar.url + RandomHex() + ".ics", "", &lost))
        return false;
    return !lost || NetFail(run, DavError{DAV_PRECONDITION, 412, HTTP_FAIL_NONE, "the server refused a new event"});
}

// Uploads changed, then new appointments. Each is recorded on its own
// as soon as the server confirmed it (no transaction is held open while
// the network is waited for, so the program can save meanwhile).
bool UploadChanges(CalendarRun *run)
{
    std::vector<PimSyncItem> items, fresh;
    if (PimStoreSyncItems(run->store, run->calendar.id, &items) != PIM_OK)
        return StoreFail(run, "cannot read the sync's record");
    for (const PimSyncItem &item : items)
        if (item.dirty && !UploadChanged(run, item))
            return false;
    if (PimStoreUnsyncedAppointments(run->store, run->calendar.id, &fresh) != PIM_OK)
        return StoreFail(run, "cannot read the sync's record");
    for (const PimSyncItem &item : fresh)
        if (!UploadNew(run, item))
            return false;
    return true;
}

// After uploads, the token that covers them, when the server's changes
// since are only ours (else the older one, so nothing is missed).
std::string TokenAfterUploads(CalendarRun *run, const std::string &token)
{
    if (token.empty())
        return token;
    std::vector<DavObject> changed;
    std::vector<std::string> removed;
    std::string next;
    DavError e;
    if (DavSyncCollection(run->http, run->calendar.url, token, &changed, &removed, &next, &e) != DAV_OK)
        return token;
    std::vector<PimSyncItem> items;
    PimStoreSyncItems(run->store, run->calendar.id, &items);
    std::map<std::string, const PimSyncItem *> byHref;
    for (const PimSyncItem &i : items)
        byHref[i.href] = &i;
    std::vector<std::string> removedHere;
    PimTransaction t(run->store);
    for (const DavObject &o : changed) {
        auto it = byHref.find(o.url);
        if (it == byHref.end())
            return token;
        if (it->second->etag.empty()) {  // the server sent no etag on PUT: this is ours
            PimSyncItem item = *it->second;
            item.etag = o.etag;
            PimStoreSetSyncItem(run->store, item);
        } else if (it->second->etag != o.etag) {
            return token;
        }
    }
    for (const std::string &href : removed)
        if (byHref.count(href))
            return token;
    return t.Commit() == PIM_OK ? next : token;
}

// The calendar's state on the server. The token alone is asked for (the
// ctag too only when no token comes), unless the calendar is known to
// offer a ctag and no token.
bool ReadRemoteCalendar(CalendarRun *run, DavCalendar *remote)
{
    DavError e;
    const bool ctagOnly = run->calendar.syncToken.empty() && !run->calendar.ctag.empty();
    if (DavReadCalendar(run->http, run->calendar.url, remote, &e, ctagOnly ? DAV_ALL_PROPS : DAV_TOKEN_PROPS) !=
        DAV_OK)
        return NetFail(run, e);
    if (!ctagOnly && remote->syncToken.empty() &&
        DavReadCalendar(run->http, run->calendar.url, remote, &e, DAV_ALL_PROPS) != DAV_OK)
        return NetFail(run, e);
    return true;
}

bool SyncCalendar(CalendarRun *run)
{
    DavCalendar remote;
    DavError e;
    if (!ReadRemoteCalendar(run, &remote))
        return false;
    bool quiet = false;
    if (PimStoreCalendarQuiet(run->store, run->calendar.id, &quiet) != PIM_OK)
        return StoreFail(run, "cannot read the sync's record");
    RemoteDelta delta;
    if (!ReadRemoteDelta(run, remote, &delta))
        return false;
    std::vector<std::string> urls;
    std::vector<DavObject> objects, fetched;
    for (DavObject &o : delta.changed) {
        if (o.data.empty())
            urls.push_back(o.url);
        else
            objects.push_back(std::move(o));
    }
    if (!urls.empty() && DavFetchObjects(run->http, run->calendar.url, urls, &fetched, &e) != DAV_OK)
        return NetFail(run, e);
    for (DavObject &o : fetched)
        objects.push_back(std::move(o));
    if ((!objects.empty() || !delta.removed.empty()) && !ApplyDownloads(run, objects, delta.removed))
        return false;
    int uploadsBefore = run->result->uploaded + run->result->deleted;
    if (!quiet || run->result->conflicts > 0) {
        if (!UploadDeletions(run) || !UploadChanges(run))
            return false;
    }
    bool uploaded = run->result->uploaded + run->result->deleted != uploadsBefore;
    PimCalendar cal = run->calendar;
    cal.syncToken = uploaded ? TokenAfterUploads(run, delta.token) : delta.token;
    // A ctag read before our own uploads would hide a change made beside
    // them; after uploads the next sync compares etags again.
    cal.ctag = uploaded ? "" : remote.ctag;
    if (!remote.color.empty())
        cal.color = remote.color.substr(0, 7);
    if (PimStoreUpdateCalendar(run->store, cal) != PIM_OK)
        return StoreFail(run, "cannot record the calendar's state");
    return true;
}

// A subscription: the whole file replaces the calendar's appointments,
// in one transaction. The file's etag (kept as the calendar's ctag) skips
// a file that did not change.
bool RefreshSubscription(CalendarRun *run)
{
    DavObject file;
    DavError e;
    if (DavGet(run->http, SyncSubscriptionUrl(run->calendar.url), &file, &e) != DAV_OK)
        return NetFail(run, e);
    if (!file.etag.empty() && file.etag == run->calendar.ctag)
        return true;
    std::vector<std::pair<std::string, std::string>> objects;
    if (!SplitObjects(file.data, &objects)) {
        run->result->error = run->calendar.name + ": " + run->calendar.url + " is not an iCalendar file";
        run->failure = SYNC_FAIL_SERVER;
        return false;
    }
    PimTransaction t(run->store);
    std::vector<PimSyncItem> before;
    if (t.status() != PIM_OK || PimStoreUnsyncedAppointments(run->store, run->calendar.id, &before) != PIM_OK)
        return StoreFail(run, "cannot read the subscription's appointments");
    std::set<std::string> present;
    for (const auto &object : objects) {
        int64_t id = 0;
        bool elsewhere = false;
        bool here = AppointmentInCalendar(run, object.first, &id, &elsewhere);
        std::string old;
        if (elsewhere) {
            run->result->warnings.push_back(object.first + ": its UID belongs to an appointment of another calendar");
            continue;
        }
        present.insert(object.first);
        if (here && PimStoreGetObject(run->store, object.first, &old) == PIM_OK && SameObject(old, object.second))
            continue;
        std::string uid;
        if (PimStorePutObject(run->store, object.second, &uid, nullptr) != PIM_OK) {
            SkipServerObject(run, object.first, PimStoreError(run->store));
            continue;
        }
        int64_t calendar = 0;
        if (!here && PimStoreFindUid(run->store, uid, &id, &calendar) == PIM_OK &&
            PimStoreMoveToCalendar(run->store, id, run->calendar.id) != PIM_OK)
            return StoreFail(run, "cannot file a subscribed appointment");
        run->result->downloaded++;
    }
    for (const PimSyncItem &gone : before) {
        if (present.count(gone.uid))
            continue;
        if (PimStoreDelete(run->store, gone.appointmentId) != PIM_OK)
            return StoreFail(run, "cannot remove an appointment the subscription dropped");
        run->result->deleted++;
    }
    PimCalendar cal = run->calendar;
    cal.ctag = file.etag;
    if (PimStoreUpdateCalendar(run->store, cal) != PIM_OK || t.Commit() != PIM_OK)
        return StoreFail(run, "cannot write the subscription");
    return true;
}

}  // namespace

bool SyncAccount(PimStore *store, const PimAccount &account, const std::string &password, SyncResult *result,
                 SyncFailure *failure)
{
    *result = SyncResult();
    std::vector<PimCalendar> all;
    if (PimStoreListCalendars(store, &all) != PIM_OK) {
        result->error = std::string("cannot read the calendars: ") + PimStoreError(store);
        if (failure)
            *failure = SYNC_FAIL_STORE;
        return false;
    }
    HttpSession *http = SyncOpenSession(account, password);
    if (!http) {
        result->error = "cannot start HTTP";
        return false;
    }
    SyncFailure first = SYNC_FAIL_NONE;
    for (const PimCalendar &cal : all) {
        if (cal.account != account.name)
            continue;
        CalendarRun run;
        run.store = store;
        run.http = http;
        run.calendar = cal;
        run.result = result;
        std::string before = result->error;
        result->error.clear();
        bool ok = account.subscription ? RefreshSubscription(&run) : SyncCalendar(&run);
        if (!ok && first == SYNC_FAIL_NONE)
            first = run.failure;
        if (!before.empty())
            result->error = before + (result->error.empty() ? "" : "; " + result->error);
    }
    result->requests = HttpRequestCount(http);
    HttpSessionClose(http);
    if (failure)
        *failure = first;
    PimStoreSetSyncResult(store, account.name, PimNowUtc(), result->error);
    return result->error.empty();
}
