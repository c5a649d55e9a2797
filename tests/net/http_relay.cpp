// The test relay: one thread polls the listening socket and every client
// connection; a readable client's request is read whole, handled and
// answered before the next.
#include "tests/net/http_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <strings.h>
#include <thread>
#include <vector>

struct HttpRelay {
    int listener = -1;
    int port = 0;
    int upstreamPort = 0;
    RelayHandler handler;
    std::atomic<bool> stop{false};
    std::thread thread;
    int count = 0;
};

std::string RelayAnswer(int status, const std::string &headers, const std::string &body)
{
    return "HTTP/1.1 " + std::to_string(status) + " Test\r\n" + headers + "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

static bool SendAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

// Reads one request (headers, then Content-Length bytes). False at the
// end of the connection.
static bool ReadRequest(int fd, RelayRequest *r)
{
    std::string data;
    char buf[65536];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        data.append(buf, (size_t)n);
    }
    std::string head = data.substr(0, headEnd + 2);
    size_t length = 0;
    for (size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();
         at = head.find("\r\n", at + 2)) {
        if (strncasecmp(head.c_str() + at + 2, "Content-Length:", 15) == 0)
            length = strtoul(head.c_str() + at + 17, nullptr, 10);
    }
    r->body = data.substr(headEnd + 4);
    while (r->body.size() < length) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        r->body.append(buf, (size_t)n);
    }
    size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    r->method = head.substr(0, sp1);
    r->target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    r->headers = head.substr(head.find("\r\n") + 2);
    return true;
}

// Passes a request to the upstream server on a connection of its own and
// returns its whole answer ("" when it could not be reached).
static std::string Forward(int upstreamPort, const RelayRequest &r)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)upstreamPort);
    std::string answer;
    if (connect(fd, (sockaddr *)&a, sizeof a) == 0) {
        std::string headers;
        // The answer is read to the end of the connection.
        for (size_t b = 0, e; (e = r.headers.find("\r\n", b)) != std::string::npos; b = e + 2) {
            std::string line = r.headers.substr(b, e - b);
            if (strncasecmp(line.c_str(), "Connection:", 11) != 0)
                headers += line + "\r\n";
        }
        SendAll(fd, r.method + " " + r.target + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n" + r.body);
        char buf[65536];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
            answer.append(buf, (size_t)n);
    }
    close(fd);
    return answer;
}

static void Serve(HttpRelay *relay)
{
    std::vector<int> clients;
    while (!relay->stop) {
        std::vector<pollfd> fds = {{relay->listener, POLLIN, 0}};
        for (int c : clients)
            fds.push_back({c, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            int c = accept(relay->listener, nullptr, nullptr);
            if (c >= 0)
                clients.push_back(c);
        }
        for (size_t i = 1; i < fds.size(); i++) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            int fd = fds[i].fd;
            RelayRequest r;
            bool keep = ReadRequest(fd, &r);
            if (keep) {
                r.index = relay->count++;
                std::string answer = relay->handler(r);
                if (answer == RELAY_FORWARD)
                    answer = Forward(relay->upstreamPort, r);
                keep = answer != RELAY_DROP && !answer.empty() && SendAll(fd, answer) &&
                       answer.find("Connection: close") == std::string::npos;
            }
            if (!keep) {
                close(fd);
                clients.erase(std::find(clients.begin(), clients.end(), fd));
            }
        }
    }
    for (int c : clients)
        close(c);
}

HttpRelay *StartRelay(int upstreamPort, RelayHandler handler)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, (sockaddr *)&a, sizeof a) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, (sockaddr *)&a, &len) != 0) {
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    HttpRelay *relay = new HttpRelay;
    relay->listener = fd;
    relay->port = ntohs(a.sin_port);
    relay->upstreamPort = upstreamPort;
    relay->handler = std::move(handler);
    relay->thread = std::thread(Serve, relay);
    return relay;
}

int RelayPort(const HttpRelay *relay)
{
    return relay->port;
}

void StopRelay(HttpRelay *relay)
{
    if (!relay)
        return;
    relay->stop = true;
    relay->thread.join();
    close(relay->listener);
    delete relay;
}
