// Real CalDAV servers for tests: Radicale or Xandikos started on 127.0.0.1
// at a free port, serving from a temporary folder of their own, stopped
// and removed by StopDavServer. Several test processes may run them at
// once.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/net/http.h"

enum DavServerKind { RADICALE, XANDIKOS };

struct DavServer {
    DavServerKind kind = RADICALE;
    std::string dir;       // the temporary folder (config, users, data)
    std::string baseUrl;   // "http://127.0.0.1:PORT"
    std::string calendarUrl;  // a calendar made at start
    std::string user = "alice";
    std::string password = "s3cret-pass";
    std::string caFile;    // with tls: the server's self-signed certificate
    int port = 0;
    pid_t pid = 0;
};

// Starts a server and makes one calendar (Radicale: alice's "work";
// Xandikos: its default calendar). tls (Radicale only) serves https with a
// new self-signed certificate for 127.0.0.1. Returns false with a reason
// in *error.
bool StartDavServer(DavServerKind kind, DavServer *server, std::string *error, bool tls = false);

// Options of a session as the server's user, with its password, at its
// root (no CA file: a test of TLS names it).
HttpOptions DavUserOptions(const DavServer &server);

// Puts calendar object files straight into the test calendar (as another
// client's bulk import would leave them), much faster than PUTs. Returns
// false when a file cannot be written.
bool SeedCalendar(const DavServer &server, const std::vector<std::pair<std::string, std::string>> &files);

// Stops the server and removes its folder. Safe on a server not started.
void StopDavServer(DavServer *server);

// A new empty temporary folder under $TMPDIR, "" on failure.
std::string MakeTempDir(const char *prefix);

// Removes a folder and everything in it.
void RemoveTree(const std::string &dir);
