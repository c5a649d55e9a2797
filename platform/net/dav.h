// WebDAV and CalDAV (RFC 4918, 4791, 6578, 6764) over an HTTP session:
// finding an account's calendars, listing and fetching their events,
// following changes by sync token or by ctag and etags, and conditional
// writes. XML on libxml2.
//
// URLs handed out are absolute. Every call returns 0 when it succeeded or
// fills *error (English, with the server's answer) and returns nonzero.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/net/http.h"

// Events fetched by one calendar-multiget request.
#define DAV_MULTIGET_BATCH 500

// Why a call failed.
enum DavStatus {
    DAV_OK = 0,
    DAV_FAILED,          // network failure or an unexpected answer
    DAV_AUTH,            // the server refused the user and password (401/403 on sign-in)
    DAV_PRECONDITION,    // a conditional write lost: the resource changed or exists (412)
    DAV_BAD_SYNC_TOKEN,  // the sync token is no longer valid: a full resync is needed
    DAV_NOT_FOUND,       // 404 / 410
    DAV_NOT_CALDAV,      // the URL leads to no calendar
};

struct DavError {
    DavStatus status = DAV_OK;
    long httpStatus = 0;
    HttpFailure failure = HTTP_FAIL_NONE;
    std::string message;
};

// A calendar collection and what its server says of it.
struct DavCalendar {
    std::string url;
    std::string displayName;
    std::string color;      // "#RRGGBB" or "#RRGGBBAA" as the server keeps it; "" for none
    std::string ctag;       // CalendarServer getctag, "" when not offered
    std::string syncToken;  // RFC 6578 sync-token, "" when not offered
    bool syncCollection = false;  // the server offers the sync-collection report
    bool events = true;           // takes VEVENT (false: a tasks-only calendar)
};

// One calendar object resource: its URL, etag and (when fetched) its text.
struct DavObject {
    std::string url;
    std::string etag;
    std::string data;
};

// --- Parsing (also what the fuzzer drives) --------------------------------

// One <response> of a multistatus answer, with the properties its 2xx
// propstats carry.
struct DavResponse {
    std::string href;  // as sent (a path or URL, percent-encoding kept)
    long status = 0;   // the response's own status, 0 when it has propstats only
    std::string etag, ctag, syncToken, displayName, color, calendarData;
    std::string principal, home;  // current-user-principal / calendar-home-set hrefs
    bool collection = false, calendar = false;
    bool syncCollection = false;  // supported-report-set names sync-collection
    bool eventsKnown = false, events = false;  // supported-calendar-component-set
};

struct DavMultistatus {
    std::vector<DavResponse> responses;
    std::string syncToken;  // the multistatus' own token (sync-collection)
};

// Parses a 207 Multi-Status body. Returns false with the reason in
// *error for text that is not such an answer. No entity is expanded and
// nothing is fetched from the network.
bool DavParseMultistatus(const char *data, size_t size, DavMultistatus *out, std::string *error);

// --- Requests ---------------------------------------------------------------

// The calendars of an account at url: a calendar collection itself, or a
// server (tried as given, then at /.well-known/caldav) whose
// current-user-principal leads to a calendar-home-set. *calendars holds the
// calendars that take events.
int DavDiscover(HttpSession *session, const std::string &url, std::vector<DavCalendar> *calendars, DavError *error);

// What DavReadCalendar asks for: everything, or the colour, the sync token
// and the reports offered (what a sync needs when a token comes).
enum DavCalendarProps { DAV_ALL_PROPS, DAV_TOKEN_PROPS };

// Reads a calendar's name, colour, ctag and sync token (PROPFIND, depth 0).
int DavReadCalendar(HttpSession *session, const std::string &url, DavCalendar *out, DavError *error,
                    DavCalendarProps which = DAV_ALL_PROPS);

// The URL and etag of every event of a calendar (calendar-query).
int DavListObjects(HttpSession *session, const std::string &calendarUrl, std::vector<DavObject> *out,
                   DavError *error);

// Every event of a calendar with its text, in one calendar-query (a
// first sync: one answer instead of a listing and many multigets).
int DavQueryAllObjects(HttpSession *session, const std::string &calendarUrl, std::vector<DavObject> *out,
                       DavError *error);

// The text and etag of the events at urls, in batches of
// DAV_MULTIGET_BATCH (calendar-multiget). Events the server no longer has
// are left out of *out.
int DavFetchObjects(HttpSession *session, const std::string &calendarUrl, const std::vector<std::string> &urls,
                    std::vector<DavObject> *out, DavError *error);

// The changes since token (sync-collection, depth 1; "" for all):
// changed objects (url and etag, no data) and removed urls, with the new
// token. DAV_BAD_SYNC_TOKEN when the server no longer knows the token.
int DavSyncCollection(HttpSession *session, const std::string &calendarUrl, const std::string &token,
                      std::vector<DavObject> *changed, std::vector<std::string> *removed, std::string *newToken,
                      DavError *error);

// Writes an event: with ifMatch (an etag) only over that version, without
// only when nothing is at url yet (If-None-Match: *). *etag receives the
// new etag, "" when the server sent none. DAV_PRECONDITION when the
// condition failed.
int DavPut(HttpSession *session, const std::string &url, const std::string &data, const std::string &ifMatch,
           std::string *etag, DavError *error);

// Deletes an event, only if it is still the version of etag.
// DAV_PRECONDITION when it changed; DAV_NOT_FOUND when it is gone already.
int DavDelete(HttpSession *session, const std::string &url, const std::string &etag, DavError *error);

// GET of a whole resource (an event, or a subscribed iCalendar file).
int DavGet(HttpSession *session, const std::string &url, DavObject *out, DavError *error);

// Creates a calendar collection (MKCALENDAR) with a display name.
int DavMakeCalendar(HttpSession *session, const std::string &url, const std::string &displayName, DavError *error);
