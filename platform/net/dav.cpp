// WebDAV and CalDAV requests and their multistatus answers, on libxml2.
#include "platform/net/dav.h"

#include <cstring>

#include "platform/xml/libxml.h"

static const char NsDav[] = "DAV:";
static const char NsCaldav[] = "urn:ietf:params:xml:ns:caldav";
static const char NsServer[] = "http://calendarserver.org/ns/";
static const char NsApple[] = "http://apple.com/ns/ical/";

static const char XmlHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// --- Parsing ------------------------------------------------------------------

// The library, open since the answer that leads here was parsed.
static const LibXml &Xml(void)
{
    return *LibXmlFunctions();
}

// True when node is the element ns:name.
static bool Is(const xmlNode *node, const char *ns, const char *name)
{
    return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           strcmp((const char *)node->ns->href, ns) == 0 && strcmp((const char *)node->name, name) == 0;
}

// The first child element ns:name, or null.
static const xmlNode *Child(const xmlNode *node, const char *ns, const char *name)
{
    for (const xmlNode *c = node ? node->children : nullptr; c; c = c->next)
        if (Is(c, ns, name))
            return c;
    return nullptr;
}

// The text content of a node, spaces at both ends trimmed.
static std::string Text(const xmlNode *node)
{
    if (!node)
        return "";
    xmlChar *content = Xml().nodeGetContent(node);
    std::string s = content ? (const char *)content : "";
    (*Xml().free)(content);
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The code of an HTTP status line ("HTTP/1.1 404 Not Found" -> 404), 0
// when it reads as none.
static long StatusCode(const std::string &line)
{
    size_t sp = line.find(' ');
    return sp == std::string::npos ? 0 : strtol(line.c_str() + sp + 1, nullptr, 10);
}

// The href inside a property such as current-user-principal.
static std::string InnerHref(const xmlNode *prop)
{
    return Text(Child(prop, NsDav, "href"));
}

// Reads the properties of one 2xx propstat into r.
static void ReadProps(const xmlNode *prop, DavResponse *r)
{
    for (const xmlNode *p = prop->children; p; p = p->next) {
        if (Is(p, NsDav, "getetag"))
            r->etag = Text(p);
        else if (Is(p, NsServer, "getctag"))
            r->ctag = Text(p);
        else if (Is(p, NsDav, "sync-token"))
            r->syncToken = Text(p);
        else if (Is(p, NsDav, "displayname"))
            r->displayName = Text(p);
        else if (Is(p, NsApple, "calendar-color"))
            r->color = Text(p);
        else if (Is(p, NsCaldav, "calendar-data"))
            r->calendarData = Text(p);
        else if (Is(p, NsDav, "current-user-principal"))
            r->principal = InnerHref(p);
        else if (Is(p, NsCaldav, "calendar-home-set"))
            r->home = InnerHref(p);
        else if (Is(p, NsDav, "resourcetype")) {
            r->collection = Child(p, NsDav, "collection") != nullptr;
            r->calendar = Child(p, NsCaldav, "calendar") != nullptr;
        } else if (Is(p, NsDav, "supported-report-set")) {
            // <supported-report><report><sync-collection/>, or without the
            // <report> level as some servers write it.
            for (const xmlNode *s = p->children; s; s = s->next) {
                if (!Is(s, NsDav, "supported-report"))
                    continue;
                const xmlNode *report = Child(s, NsDav, "report");
                if (Child(report ? report : s, NsDav, "sync-collection"))
                    r->syncCollection = true;
            }
        } else if (Is(p, NsCaldav, "supported-calendar-component-set")) {
            r->eventsKnown = true;
            for (const xmlNode *c = p->children; c; c = c->next) {
                xmlChar *name = Is(c, NsCaldav, "comp") ? Xml().getProp(c, (const xmlChar *)"name") : nullptr;
                if (name && strcmp((const char *)name, "VEVENT") == 0)
                    r->events = true;
                (*Xml().free)(name);
            }
        }
    }
}

static DavResponse ReadResponse(const xmlNode *node)
{
    DavResponse r;
    r.href = Text(Child(node, NsDav, "href"));
    r.status = StatusCode(Text(Child(node, NsDav, "status")));
    for (const xmlNode *ps = node->children; ps; ps = ps->next) {
        if (!Is(ps, NsDav, "propstat"))
            continue;
        long code = StatusCode(Text(Child(ps, NsDav, "status")));
        const xmlNode *prop = Child(ps, NsDav, "prop");
        if (code >= 200 && code < 300 && prop)
            ReadProps(prop, &r);
    }
    return r;
}

bool DavParseMultistatus(const char *data, size_t size, DavMultistatus *out, std::string *error)
{
    *out = DavMultistatus();
    if (size > (size_t)INT32_MAX) {
        *error = "the server's answer is too large";
        return false;
    }
    // XML_PARSE_NONET: no external entity or DTD is fetched; no NOENT, so
    // entities are never expanded into the text. HUGE lets one event's
    // text pass 10 MB.
    const LibXml *xml = LibXmlFunctions();
    if (xml == nullptr) {
        *error = "libxml2 cannot be loaded";
        return false;
    }
    xmlDoc *doc = xml->readMemory(data, (int)size, "multistatus.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!doc) {
        const xmlError *e = xml->getLastError();
        *error = "the server's answer is not XML";
        if (e && e->message)
            *error += std::string(": ") + e->message, error->erase(error->find_last_not_of('\n') + 1);
        return false;
    }
    const xmlNode *root = xml->docGetRootElement(doc);
    bool ok = Is(root, NsDav, "multistatus");
    if (!ok) {
        *error = "the server's answer is not a WebDAV multistatus";
    } else {
        for (const xmlNode *n = root->children; n; n = n->next) {
            if (Is(n, NsDav, "response"))
                out->responses.push_back(ReadResponse(n));
            else if (Is(n, NsDav, "sync-token"))
                out->syncToken = Text(n);
        }
    }
    xml->freeDoc(doc);
    return ok;
}

// --- Requests ---------------------------------------------------------------

// Fills *error from a failed or unexpected answer. Returns its status.
static int Fail(DavError *error, const HttpResponse &r, const std::string &what)
{
    error->httpStatus = r.status;
    error->failure = r.failure;
    if (r.failure != HTTP_FAIL_NONE) {
        error->status = DAV_FAILED;
        error->message = what + ": " + r.error;
    } else {
        error->status = r.status == 401                     ? DAV_AUTH
                        : r.status == 412                   ? DAV_PRECONDITION
                        : r.status == 404 || r.status == 410 ? DAV_NOT_FOUND
                                                            : DAV_FAILED;
        error->message = what + ": the server answered " + HttpDescribeStatus(r);
        if (r.status == 401)
            error->message = what + ": the server refused the user name and password (HTTP 401)";
    }
    return error->status;
}

static int HexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A URL in the one form servers may write it in several (RFC 3986 6.2.2):
// percent-encoded letters, digits and "-._~" decoded, other escapes in
// upper case, so that hrefs compare equal whatever the server chose.
static std::string NormalizeUrl(const std::string &url)
{
    std::string out;
    for (size_t i = 0; i < url.size(); i++) {
        int hi, lo;
        if (url[i] == '%' && i + 2 < url.size() && (hi = HexValue(url[i + 1])) >= 0 && (lo = HexValue(url[i + 2])) >= 0) {
            char c = (char)(hi * 16 + lo);
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~') {
                out += c;
            } else {
                static const char digits[] = "0123456789ABCDEF";
                out += '%';
                out += digits[hi];
                out += digits[lo];
            }
            i += 2;
        } else {
            out += url[i];
        }
    }
    return out;
}

// Sends an XML request (PROPFIND, REPORT) and parses its 207 answer.
static int XmlRequest(HttpSession *session, const char *method, const std::string &url, const char *depth,
                      const std::string &body, DavMultistatus *out, HttpResponse *raw, DavError *error)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers = {"Content-Type: application/xml; charset=utf-8", std::string("Depth: ") + depth};
    request.body = XmlHead + body;
    HttpResponse response;
    bool ok = HttpPerform(session, request, &response);
    if (raw)
        *raw = response;
    if (!ok || response.status != 207)
        return Fail(error, response, std::string(method) + " " + url);
    std::string why;
    if (!DavParseMultistatus(response.body.data(), response.body.size(), out, &why)) {
        error->status = DAV_FAILED;
        error->httpStatus = response.status;
        error->message = std::string(method) + " " + url + ": " + why;
        return DAV_FAILED;
    }
    // Hrefs become absolute against the URL that answered.
    for (DavResponse &r : out->responses) {
        r.href = NormalizeUrl(HttpResolveUrl(response.url, r.href));
        if (!r.principal.empty())
            r.principal = HttpResolveUrl(response.url, r.principal);
        if (!r.home.empty())
            r.home = HttpResolveUrl(response.url, r.home);
    }
    return DAV_OK;
}

// Paths compare without a trailing slash ("/cal/" is "/cal").
static bool SameCollection(const std::string &a, const std::string &b)
{
    auto trim = [](const std::string &s) { return !s.empty() && s.back() == '/' ? s.substr(0, s.size() - 1) : s; };
    return trim(a) == trim(b);
}

static const char CalendarProps[] =
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
    "xmlns:cs=\"http://calendarserver.org/ns/\" xmlns:a=\"http://apple.com/ns/ical/\"><d:prop>"
    "<d:resourcetype/><d:displayname/><a:calendar-color/><cs:getctag/><d:sync-token/>"
    "<d:supported-report-set/><c:supported-calendar-component-set/>"
    "<d:current-user-principal/><c:calendar-home-set/>"
    "</d:prop></d:propfind>";

static DavCalendar CalendarOf(const DavResponse &r)
{
    DavCalendar c;
    c.url = r.href;
    c.displayName = r.displayName;
    c.color = r.color;
    c.ctag = r.ctag;
    c.syncToken = r.syncToken;
    c.syncCollection = r.syncCollection;
    c.events = !r.eventsKnown || r.events;
    return c;
}

// What a sync asks first: no ctag, which some servers (Radicale) compute
// over every event just as they do the token, and no name, which a sync
// does not use and some servers (Xandikos) read anew for each request.
static const char TokenProps[] =
    "<d:propfind xmlns:d=\"DAV:\" xmlns:a=\"http://apple.com/ns/ical/\"><d:prop>"
    "<d:resourcetype/><a:calendar-color/><d:sync-token/><d:supported-report-set/>"
    "</d:prop></d:propfind>";

int DavReadCalendar(HttpSession *session, const std::string &url, DavCalendar *out, DavError *error,
                    DavCalendarProps which)
{
    DavMultistatus ms;
    const char *props = which == DAV_TOKEN_PROPS ? TokenProps : CalendarProps;
    if (int rc = XmlRequest(session, "PROPFIND", url, "0", props, &ms, nullptr, error))
        return rc;
    for (const DavResponse &r : ms.responses) {
        if (r.calendar) {
            *out = CalendarOf(r);
            out->url = url;
            return DAV_OK;
        }
    }
    error->status = DAV_NOT_CALDAV;
    error->message = url + " is not a calendar";
    return DAV_NOT_CALDAV;
}

// PROPFIND depth 0 on url: its own response (the one for url, else the
// first). Returns 0 or a DavStatus.
static int PropfindSelf(HttpSession *session, const std::string &url, DavResponse *self, DavError *error)
{
    DavMultistatus ms;
    HttpResponse raw;
    if (int rc = XmlRequest(session, "PROPFIND", url, "0", CalendarProps, &ms, &raw, error))
        return rc;
    if (ms.responses.empty()) {
        error->status = DAV_NOT_CALDAV;
        error->message = "PROPFIND " + url + ": the server's answer names no resource";
        return DAV_NOT_CALDAV;
    }
    *self = ms.responses[0];
    for (const DavResponse &r : ms.responses)
        if (SameCollection(r.href, raw.url))
            *self = r;
    self->href = raw.url;  // after redirects
    return DAV_OK;
}

// The calendars in a calendar home (PROPFIND, depth 1).
static int ListHome(HttpSession *session, const std::string &home, std::vector<DavCalendar> *calendars,
                    DavError *error)
{
    DavMultistatus ms;
    if (int rc = XmlRequest(session, "PROPFIND", home, "1", CalendarProps, &ms, nullptr, error))
        return rc;
    for (const DavResponse &r : ms.responses)
        if (r.calendar && !SameCollection(r.href, home)) {
            DavCalendar c = CalendarOf(r);
            if (c.events)
                calendars->push_back(c);
        }
    return DAV_OK;
}

// From a resource's properties to its calendars: a calendar is itself;
// else the home set, found directly or through the principal.
static int CalendarsFrom(HttpSession *session, const DavResponse &self, std::vector<DavCalendar> *calendars,
                         DavError *error)
{
    if (self.calendar) {
        calendars->push_back(CalendarOf(self));
        return DAV_OK;
    }
    std::string home = self.home;
    if (home.empty() && !self.principal.empty()) {
        DavResponse principal;
        if (int rc = PropfindSelf(session, self.principal, &principal, error))
            return rc;
        home = principal.home;
    }
    if (home.empty()) {
        error->status = DAV_NOT_CALDAV;
        error->message = self.href + " names no CalDAV calendar home";
        return DAV_NOT_CALDAV;
    }
    return ListHome(session, home, calendars, error);
}

int DavDiscover(HttpSession *session, const std::string &url, std::vector<DavCalendar> *calendars, DavError *error)
{
    calendars->clear();
    DavResponse self;
    int rc = PropfindSelf(session, url, &self, error);
    if (rc == DAV_OK && (self.calendar || !self.home.empty() || !self.principal.empty()))
        return CalendarsFrom(session, self, calendars, error);
    if (rc == DAV_AUTH || (rc != DAV_OK && error->failure != HTTP_FAIL_NONE))
        return rc;
    // RFC 6764: a server's base URL leads on through /.well-known/caldav.
    DavError wellKnownError;
    std::string wellKnown = HttpResolveUrl(url, "/.well-known/caldav");
    if (PropfindSelf(session, wellKnown, &self, &wellKnownError) == DAV_OK &&
        (self.calendar || !self.home.empty() || !self.principal.empty()))
        return CalendarsFrom(session, self, calendars, error);
    if (rc == DAV_OK) {
        error->status = DAV_NOT_CALDAV;
        error->message = url + " is neither a calendar nor a CalDAV server";
        return DAV_NOT_CALDAV;
    }
    return rc;
}

// The events of a calendar-query or multiget answer.
static void CollectObjects(const DavMultistatus &ms, const std::string &calendarUrl, std::vector<DavObject> *out)
{
    for (const DavResponse &r : ms.responses) {
        if (SameCollection(r.href, calendarUrl) || r.etag.empty())
            continue;  // the collection itself, or a response without the event (404)
        out->push_back(DavObject{r.href, r.etag, r.calendarData});
    }
}

// A calendar-query for every event, with or without its text.
static int QueryEvents(HttpSession *session, const std::string &calendarUrl, bool withData,
                       std::vector<DavObject> *out, DavError *error)
{
    std::string body = std::string("<c:calendar-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                                   "<d:prop><d:getetag/>") +
                       (withData ? "<c:calendar-data/>" : "") +
                       "</d:prop><c:filter><c:comp-filter name=\"VCALENDAR\"><c:comp-filter name=\"VEVENT\"/>"
                       "</c:comp-filter></c:filter></c:calendar-query>";
    out->clear();
    DavMultistatus ms;
    if (int rc = XmlRequest(session, "REPORT", calendarUrl, "1", body, &ms, nullptr, error))
        return rc;
    CollectObjects(ms, calendarUrl, out);
    return DAV_OK;
}

int DavListObjects(HttpSession *session, const std::string &calendarUrl, std::vector<DavObject> *out,
                   DavError *error)
{
    return QueryEvents(session, calendarUrl, false, out, error);
}

int DavQueryAllObjects(HttpSession *session, const std::string &calendarUrl, std::vector<DavObject> *out,
                       DavError *error)
{
    return QueryEvents(session, calendarUrl, true, out, error);
}

// Escapes text for an XML element's content.
static std::string XmlEscape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// The path of a URL for an href element (servers expect paths).
static std::string PathOf(const std::string &url)
{
    size_t scheme = url.find("://");
    size_t slash = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
    return slash == std::string::npos ? url : url.substr(slash);
}

int DavFetchObjects(HttpSession *session, const std::string &calendarUrl, const std::vector<std::string> &urls,
                    std::vector<DavObject> *out, DavError *error)
{
    out->clear();
    for (size_t first = 0; first < urls.size(); first += DAV_MULTIGET_BATCH) {
        std::string body =
            "<c:calendar-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
            "<d:prop><d:getetag/><c:calendar-data/></d:prop>";
        for (size_t i = first; i < urls.size() && i < first + DAV_MULTIGET_BATCH; i++)
            body += "<d:href>" + XmlEscape(PathOf(urls[i])) + "</d:href>";
        body += "</c:calendar-multiget>";
        DavMultistatus ms;
        if (int rc = XmlRequest(session, "REPORT", calendarUrl, "1", body, &ms, nullptr, error))
            return rc;
        CollectObjects(ms, calendarUrl, out);
    }
    return DAV_OK;
}

int DavSyncCollection(HttpSession *session, const std::string &calendarUrl, const std::string &token,
                      std::vector<DavObject> *changed, std::vector<std::string> *removed, std::string *newToken,
                      DavError *error)
{
    std::string body = "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" + XmlEscape(token) +
                       "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop>"
                       "</d:sync-collection>";
    changed->clear();
    removed->clear();
    DavMultistatus ms;
    HttpResponse raw;
    int rc = XmlRequest(session, "REPORT", calendarUrl, "0", body, &ms, &raw, error);
    if (rc != DAV_OK) {
        // RFC 6578 3.2: an unknown token is refused with the
        // valid-sync-token precondition (403 or 409; some servers answer
        // 400, 412 or even 500). Any refusal of a token other than a sign-in
        // one is taken as expired: the full resync it leads to is always
        // right, and fails in turn when the server is broken.
        if (!token.empty() && raw.failure == HTTP_FAIL_NONE && raw.status >= 400 && raw.status != 401) {
            error->status = DAV_BAD_SYNC_TOKEN;
            return DAV_BAD_SYNC_TOKEN;
        }
        return rc;
    }
    for (const DavResponse &r : ms.responses) {
        if (SameCollection(r.href, calendarUrl))
            continue;
        if (r.status == 404 || r.status == 410)
            removed->push_back(r.href);
        else if (!r.etag.empty())
            changed->push_back(DavObject{r.href, r.etag, ""});
    }
    *newToken = ms.syncToken;
    return DAV_OK;
}

int DavPut(HttpSession *session, const std::string &url, const std::string &data, const std::string &ifMatch,
           std::string *etag, DavError *error)
{
    HttpRequest request;
    request.method = "PUT";
    request.url = url;
    request.headers = {"Content-Type: text/calendar; charset=utf-8",
                       ifMatch.empty() ? "If-None-Match: *" : "If-Match: " + ifMatch};
    request.body = data;
    HttpResponse response;
    if (!HttpPerform(session, request, &response) || response.status < 200 || response.status >= 300)
        return Fail(error, response, "PUT " + url);
    *etag = response.etag;
    // A weak etag says the server changed the text on its way in; the
    // caller must fetch it before trusting it as ours.
    if (etag->compare(0, 2, "W/") == 0)
        etag->clear();
    return DAV_OK;
}

int DavDelete(HttpSession *session, const std::string &url, const std::string &etag, DavError *error)
{
    HttpRequest request;
    request.method = "DELETE";
    request.url = url;
    request.headers = {"If-Match: " + etag};
    HttpResponse response;
    if (!HttpPerform(session, request, &response) || response.status < 200 || response.status >= 300)
        return Fail(error, response, "DELETE " + url);
    return DAV_OK;
}

int DavGet(HttpSession *session, const std::string &url, DavObject *out, DavError *error)
{
    HttpRequest request;
    request.url = url;
    HttpResponse response;
    if (!HttpPerform(session, request, &response) || response.status != 200)
        return Fail(error, response, "GET " + url);
    out->url = response.url;
    out->etag = response.etag;
    out->data = std::move(response.body);
    return DAV_OK;
}

int DavMakeCalendar(HttpSession *session, const std::string &url, const std::string &displayName, DavError *error)
{
    HttpRequest request;
    request.method = "MKCALENDAR";
    request.url = url;
    request.headers = {"Content-Type: application/xml; charset=utf-8"};
    request.body = std::string(XmlHead) +
                   "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop>"
                   "<d:displayname>" + XmlEscape(displayName) + "</d:displayname>"
                   "<c:supported-calendar-component-set><c:comp name=\"VEVENT\"/></c:supported-calendar-component-set>"
                   "</d:prop></d:set></c:mkcalendar>";
    HttpResponse response;
    if (!HttpPerform(session, request, &response) || response.status != 201)
        return Fail(error, response, "MKCALENDAR " + url);
    return DAV_OK;
}
