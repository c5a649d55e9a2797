// HTTP sessions on libcurl: requests, redirects, authentication.
#include "platform/net/http.h"

#include "platform/base/shared_library.h"

#include <curl/curl.h>

#include <cstring>

struct HttpSession {
    CURL *curl = nullptr;
    HttpOptions options;
    // The authentication the server asked for: both until its first 401
    // tells, then the one it offers (basic is then sent up front).
    unsigned long authMethods = CURLAUTH_BASIC | CURLAUTH_DIGEST;
    long requests = 0;
};

// What the body and header callbacks collect for one answer.
struct Collect {
    HttpResponse *response;
    std::string location;
    bool tooBig = false;
};

// libcurl, opened the first time a URL is looked at: the program starts
// without it and the TLS, Kerberos, LDAP and SSH libraries it brings.
struct CurlFunctions {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_reset) easy_reset;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_url) url;
    decltype(&curl_url_set) url_set;
    decltype(&curl_url_get) url_get;
    decltype(&curl_url_cleanup) url_cleanup;
    decltype(&curl_free) free;
};

// libcurl's functions, started once; null when it cannot be loaded.
// Thread-safe (a sync in the background may be first).
static const CurlFunctions *Curl(void)
{
    static CurlFunctions f;
    static const bool loaded = [] {
        const SharedFunction functions[] = {
            {"curl_global_init", (void **)&f.global_init},   {"curl_easy_init", (void **)&f.easy_init},
            {"curl_easy_cleanup", (void **)&f.easy_cleanup}, {"curl_easy_reset", (void **)&f.easy_reset},
            {"curl_easy_setopt", (void **)&f.easy_setopt},   {"curl_easy_perform", (void **)&f.easy_perform},
            {"curl_easy_getinfo", (void **)&f.easy_getinfo}, {"curl_easy_strerror", (void **)&f.easy_strerror},
            {"curl_slist_append", (void **)&f.slist_append}, {"curl_slist_free_all", (void **)&f.slist_free_all},
            {"curl_url", (void **)&f.url},                   {"curl_url_set", (void **)&f.url_set},
            {"curl_url_get", (void **)&f.url_get},           {"curl_url_cleanup", (void **)&f.url_cleanup},
            {"curl_free", (void **)&f.free},
        };
        return OpenSharedFunctions("libcurl.so.4", functions, sizeof functions / sizeof functions[0]) &&
               f.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }();
    return loaded ? &f : nullptr;
}

static size_t CollectBody(char *data, size_t size, size_t count, void *user)
{
    Collect *c = static_cast<Collect *>(user);
    size_t n = size * count;
    if (c->response->body.size() + n > HTTP_MAX_BODY_BYTES) {
        c->tooBig = true;
        return 0;  // aborts the transfer
    }
    c->response->body.append(data, n);
    return n;
}

// Trims spaces and the line end off a header value.
static std::string HeaderValue(const char *data, size_t n, size_t nameLen)
{
    size_t b = nameLen, e = n;
    while (b < e && (data[b] == ' ' || data[b] == '\t'))
        b++;
    while (e > b && (data[e - 1] == '\r' || data[e - 1] == '\n' || data[e - 1] == ' '))
        e--;
    return std::string(data + b, e - b);
}

static size_t CollectHeader(char *data, size_t size, size_t count, void *user)
{
    Collect *c = static_cast<Collect *>(user);
    size_t n = size * count;
    // A new status line starts a new answer (after a 401 or a 100).
    if (n >= 5 && strncmp(data, "HTTP/", 5) == 0) {
        c->response->etag.clear();
        c->response->contentType.clear();
        c->location.clear();
    } else if (n > 5 && strncasecmp(data, "ETag:", 5) == 0) {
        c->response->etag = HeaderValue(data, n, 5);
    } else if (n > 13 && strncasecmp(data, "Content-Type:", 13) == 0) {
        c->response->contentType = HeaderValue(data, n, 13);
    } else if (n > 9 && strncasecmp(data, "Location:", 9) == 0) {
        c->location = HeaderValue(data, n, 9);
    }
    return n;
}

HttpSession *HttpSessionOpen(const HttpOptions &options)
{
    const CurlFunctions *lib = Curl();
    CURL *curl = lib ? lib->easy_init() : nullptr;
    if (!curl)
        return nullptr;
    HttpSession *s = new HttpSession;
    s->curl = curl;
    s->options = options;
    return s;
}

void HttpSessionClose(HttpSession *session)
{
    if (!session)
        return;
    Curl()->easy_cleanup(session->curl);
    delete session;
}

long HttpRequestCount(const HttpSession *session)
{
    return session->requests;
}

std::string HttpResolveUrl(const std::string &base, const std::string &reference)
{
    const CurlFunctions *curl = Curl();
    if (!curl)
        return "";
    CURLU *u = curl->url();
    std::string out;
    char *full = nullptr;
    if (u && curl->url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl->url_set(u, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK &&
        curl->url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK)
        out = full;
    curl->free(full);
    curl->url_cleanup(u);
    return out;
}

// One part of a URL, "" when it has none.
static std::string UrlPart(const std::string &url, CURLUPart part)
{
    const CurlFunctions *curl = Curl();
    if (!curl)
        return "";
    CURLU *u = curl->url();
    std::string out;
    char *value = nullptr;
    if (u && curl->url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl->url_get(u, part, &value, 0) == CURLUE_OK)
        out = value;
    curl->free(value);
    curl->url_cleanup(u);
    return out;
}

std::string HttpUrlHost(const std::string &url)
{
    std::string host = UrlPart(url, CURLUPART_HOST);
    for (char &c : host)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return host;
}

// True for a host that is this machine.
static bool IsLoopbackHost(const std::string &host)
{
    return host == "localhost" || host == "[::1]" || host.compare(0, 4, "127.") == 0;
}

// The domain above a host name ("example.com" for "caldav.example.com"),
// "" when that would be a top-level domain or the host is an address.
static std::string ParentDomain(const std::string &host)
{
    if (host.empty() || host[0] == '[' || host.find_first_not_of("0123456789.") == std::string::npos)
        return "";
    size_t dot = host.find('.');
    if (dot == std::string::npos)
        return "";
    std::string parent = host.substr(dot + 1);
    return parent.find('.') == std::string::npos ? "" : parent;
}

static bool EndsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool HttpCredentialsAllowed(const std::string &accountUrl, const std::string &url)
{
    std::string scheme = UrlPart(url, CURLUPART_SCHEME);
    std::string host = HttpUrlHost(url), home = HttpUrlHost(accountUrl);
    if (host.empty() || home.empty())
        return false;
    if (scheme != "https" && !(scheme == "http" && IsLoopbackHost(host)))
        return false;
    if (host == home)
        return true;
    std::string parent = ParentDomain(home);
    return !parent.empty() && EndsWith(host, "." + parent);
}

std::string HttpDescribeStatus(const HttpResponse &response)
{
    std::string text = "HTTP " + std::to_string(response.status);
    // A short plain answer usually says what went wrong; XML and HTML
    // pages are left out.
    if (!response.body.empty() && response.body.size() < 2000 &&
        response.contentType.compare(0, 10, "text/plain") == 0) {
        std::string line = response.body.substr(0, response.body.find_first_of("\r\n"));
        if (!line.empty())
            text += ": " + line;
    }
    return text;
}

// Sets the options of one request on the reset handle.
static void PrepareRequest(HttpSession *s, const HttpRequest &request, const std::string &url,
                           curl_slist *headers, Collect *collect, char *errorBuffer)
{
    const CurlFunctions &curl = *Curl();  // loaded: the session exists
    CURL *c = s->curl;
    curl.easy_reset(c);
    curl.easy_setopt(c, CURLOPT_URL, url.c_str());
    curl.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s->options.caFile.empty())
        curl.easy_setopt(c, CURLOPT_CAINFO, s->options.caFile.c_str());
    curl.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl.easy_setopt(c, CURLOPT_TIMEOUT, s->options.timeoutSeconds);
    // A server may think for a while over a large calendar; one that sends
    // nothing at all for a fifth of the time allowed (two minutes by
    // default) is taken as gone.
    curl.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, s->options.timeoutSeconds / 5 > 0 ? s->options.timeoutSeconds / 5 : 1L);
    curl.easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl.easy_setopt(c, CURLOPT_USERAGENT, "Mebirako/1.04");
    curl.easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl.easy_setopt(c, CURLOPT_WRITEFUNCTION, CollectBody);
    curl.easy_setopt(c, CURLOPT_WRITEDATA, collect);
    curl.easy_setopt(c, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl.easy_setopt(c, CURLOPT_HEADERDATA, collect);
    curl.easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    if (request.method == "GET") {
        curl.easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl.easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        curl.easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty() || request.method == "PUT") {
            curl.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)request.body.size());
            curl.easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        }
    }
    if (!s->options.user.empty() && HttpCredentialsAllowed(s->options.accountUrl, url)) {
        curl.easy_setopt(c, CURLOPT_HTTPAUTH, s->authMethods);
        curl.easy_setopt(c, CURLOPT_USERNAME, s->options.user.c_str());
        curl.easy_setopt(c, CURLOPT_PASSWORD, s->options.password.c_str());
    }
}

// Sends one request to url without following redirects. Returns false on
// a transport failure (response->failure and error set).
static bool PerformOnce(HttpSession *s, const HttpRequest &request, const std::string &url, curl_slist *headers,
                        HttpResponse *response, std::string *location)
{
    *response = HttpResponse();
    response->url = url;
    Collect collect{response, "", false};
    char errorBuffer[CURL_ERROR_SIZE] = "";
    PrepareRequest(s, request, url, headers, &collect, errorBuffer);
    s->requests++;
    const CurlFunctions &curl = *Curl();
    CURLcode rc = curl.easy_perform(s->curl);
    if (rc != CURLE_OK) {
        response->status = 0;
        response->body.clear();
        if (collect.tooBig)
            response->failure = HTTP_FAIL_TOO_BIG;
        else if (rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE ||
                 rc == CURLE_SSL_CONNECT_ERROR || rc == CURLE_SSL_CERTPROBLEM)
            response->failure = HTTP_FAIL_TLS;
        else if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL)
            response->failure = HTTP_FAIL_REFUSED;
        else
            response->failure = HTTP_FAIL_CONNECT;
        response->error = collect.tooBig ? "the server's answer is too large"
                                         : std::string(errorBuffer[0] ? errorBuffer : curl.easy_strerror(rc));
        return false;
    }
    curl.easy_getinfo(s->curl, CURLINFO_RESPONSE_CODE, &response->status);
    // The first answer that asked for a password tells which method the
    // server takes; later requests use that one alone (basic is then sent
    // up front instead of after a refusal).
    long avail = 0;
    if (s->authMethods == (CURLAUTH_BASIC | CURLAUTH_DIGEST) &&
        curl.easy_getinfo(s->curl, CURLINFO_HTTPAUTH_AVAIL, &avail) == CURLE_OK && avail)
        s->authMethods = (avail & CURLAUTH_DIGEST) ? CURLAUTH_DIGEST : CURLAUTH_BASIC;
    *location = collect.location;
    return true;
}

static bool IsRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool HttpPerform(HttpSession *s, const HttpRequest &request, HttpResponse *response)
{
    std::string url = request.url;
    std::string scheme = UrlPart(url, CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") {
        *response = HttpResponse();
        response->failure = HTTP_FAIL_REFUSED;
        response->error = "not an http or https URL: " + url;
        return false;
    }
    if (!s->options.user.empty() && !HttpCredentialsAllowed(s->options.accountUrl, url) &&
        HttpUrlHost(url) == HttpUrlHost(s->options.accountUrl)) {
        *response = HttpResponse();
        response->failure = HTTP_FAIL_REFUSED;
        response->error = "refusing to send a password over plain http to " + HttpUrlHost(url) + "; use https";
        return false;
    }
    const CurlFunctions &curl = *Curl();
    curl_slist *headers = nullptr;
    for (const std::string &h : request.headers)
        headers = curl.slist_append(headers, h.c_str());
    // Expect: 100-continue costs a round trip on every PUT; servers here
    // answer a refused PUT after the body just as well.
    headers = curl.slist_append(headers, "Expect:");
    HttpRequest current = request;
    bool ok = false;
    for (int hop = 0;; hop++) {
        std::string location;
        ok = PerformOnce(s, current, url, headers, response, &location);
        if (!ok || !IsRedirect(response->status) || location.empty())
            break;
        std::string next = HttpResolveUrl(url, location);
        if (hop >= HTTP_MAX_REDIRECTS || next.empty() ||
            (UrlPart(url, CURLUPART_SCHEME) == "https" && UrlPart(next, CURLUPART_SCHEME) != "https")) {
            response->failure = HTTP_FAIL_REDIRECT;
            response->error = hop >= HTTP_MAX_REDIRECTS ? "too many redirects"
                                                        : "refusing a redirect from https to " + location;
            ok = false;
            break;
        }
        if (response->status == 303) {
            current.method = "GET";
            current.body.clear();
        }
        url = next;
    }
    curl.slist_free_all(headers);
    return ok;
}
