// HTTP for the calendar servers, on libcurl: one session per account keeps
// its connection open between requests (HTTP/1.1 keep-alive), signs in with
// basic or digest authentication, follows redirects itself and verifies
// every TLS certificate.
//
// Credentials. A session's user and password go only to the account's own
// hosts: the host of the account's URL, and hosts of the same parent domain
// (caldav.example.com may send us on to p42-caldav.example.com). A redirect
// anywhere else is followed without them. They are never sent in clear
// over plain http to another machine than this one, never written to an
// error message, and a redirect from https to http is refused.
//
// Errors are English (for the command-line tool and logs) and never hold
// the password.
#pragma once

#include <string>
#include <vector>

// Largest answer a request reads: answers are held in memory whole. A
// calendar of tens of thousands of events stays far below.
#define HTTP_MAX_BODY_BYTES (256u << 20)

// Redirects followed for one request before it fails.
#define HTTP_MAX_REDIRECTS 5

// What kind of failure a request met, so that a caller can explain it in
// its own words.
enum HttpFailure {
    HTTP_FAIL_NONE = 0,
    HTTP_FAIL_CONNECT,   // no connection: name unknown, refused, dropped, timed out
    HTTP_FAIL_TLS,       // the server's certificate could not be verified
    HTTP_FAIL_REDIRECT,  // too many redirects, or one to plain http
    HTTP_FAIL_REFUSED,   // the request was not sent (credentials over plain http, bad URL)
    HTTP_FAIL_TOO_BIG,   // the answer was larger than HTTP_MAX_BODY_BYTES
};

struct HttpOptions {
    std::string accountUrl;  // decides which hosts receive the credentials
    std::string user;        // empty: no authentication
    std::string password;
    std::string caFile;      // PEM certificates to trust besides the system's
    long timeoutSeconds = 600;  // for a whole request; one silent for a fifth of it fails sooner
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
};

struct HttpResponse {
    long status = 0;          // 0 when no answer came
    std::string url;          // where the answer came from, after redirects
    std::string etag;         // the ETag header as sent (quotes kept)
    std::string contentType;
    std::string body;
    HttpFailure failure = HTTP_FAIL_NONE;
    std::string error;  // set with failure
};

struct HttpSession;

// Opens a session. Returns null only when libcurl cannot start (out of
// memory). The caller closes it with HttpSessionClose.
HttpSession *HttpSessionOpen(const HttpOptions &options);

// Closes the session and its connections; null is allowed.
void HttpSessionClose(HttpSession *session);

// Sends one request and reads its answer, following redirects. Returns
// true when an answer came (of any status, *response filled); false on a
// failure (response->failure and response->error set).
bool HttpPerform(HttpSession *session, const HttpRequest &request, HttpResponse *response);

// How many requests the session has sent (for tests and benchmarks that
// check a quiet sync sends little). This function can't fail.
long HttpRequestCount(const HttpSession *session);

// Resolves a reference (absolute URL, absolute path or relative path)
// against base. Returns "" when either cannot be read as a URL.
std::string HttpResolveUrl(const std::string &base, const std::string &reference);

// The lower-cased host of a URL, "" when there is none.
std::string HttpUrlHost(const std::string &url);

// True when the account's credentials may go to url: https (or http to
// this machine), and url's host is the account's host or shares its parent
// domain of at least two labels. This function can't fail.
bool HttpCredentialsAllowed(const std::string &accountUrl, const std::string &url);

// "HTTP 412 Precondition Failed" style text for a status, with the first
// line of a short plain-text answer appended when there is one.
std::string HttpDescribeStatus(const HttpResponse &response);
