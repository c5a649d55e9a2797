// A small HTTP relay for tests, on 127.0.0.1 at a free port: each request
// is shown to a handler that answers it itself, passes it on to an
// upstream server (a real Radicale), or drops the connection, so tests can
// make a server fail in the middle of a sync or redirect elsewhere.
#pragma once

#include <functional>
#include <string>

struct RelayRequest {
    std::string method;
    std::string target;   // the request line's path
    std::string headers;  // the header lines as sent
    std::string body;
    int index = 0;        // 0 for the first request the relay saw
};

// What the handler returns: a whole raw answer ("HTTP/1.1 500 ..."), or
// one of these.
#define RELAY_FORWARD "forward"
#define RELAY_DROP "drop"

typedef std::function<std::string(const RelayRequest &)> RelayHandler;

struct HttpRelay;

// Starts a relay to upstreamPort (0: none; the handler answers all).
// Returns null when no socket could be opened.
HttpRelay *StartRelay(int upstreamPort, RelayHandler handler);

int RelayPort(const HttpRelay *relay);

// Stops the relay's thread and closes its sockets; null is allowed.
void StopRelay(HttpRelay *relay);

// A plain answer with a body: "HTTP/1.1 <status>" and the given headers.
std::string RelayAnswer(int status, const std::string &headers, const std::string &body);
