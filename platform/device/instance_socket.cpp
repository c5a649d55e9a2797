#include "platform/device/instance_socket.h"

#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One connection of the server, until its request line is in.
struct Client {
    int fd = -1;
    std::string buffer;
    std::unique_ptr<QSocketNotifier> notifier;
};

struct Server {
    int fd = -1;
    std::string path;
    size_t maxRequest = 0;
    std::function<std::string(const std::string &)> handle;
    std::unique_ptr<QSocketNotifier> notifier;
    std::vector<std::unique_ptr<Client>> clients;
};

Server *Serving = nullptr;

// The socket address of path. False when path does not fit.
bool AddressOf(const std::string &path, sockaddr_un *address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address->sun_path)
        return false;
    memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Writes all of text, giving up on an error. This function can't fail in
// a way the caller could mend.
void SendAll(int fd, const std::string &text)
{
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0)
                return;
            continue;
        }
        if (n <= 0)
            return;
        sent += (size_t)n;
    }
}

// Closes a connection of the server. The notifier goes later: this may run
// inside its own signal.
void Drop(Client *client)
{
    for (auto it = Serving->clients.begin(); it != Serving->clients.end(); ++it) {
        if (it->get() != client)
            continue;
        client->notifier->setEnabled(false);
        client->notifier.release()->deleteLater();
        close(client->fd);
        Serving->clients.erase(it);
        return;
    }
}

// Reads what a connection has sent; once a whole line is in, answers it
// and closes the connection.
void ReadClient(Client *client)
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = recv(client->fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            Drop(client);
            return;
        }
        client->buffer.append(chunk, (size_t)n);
        const size_t end = client->buffer.find('\n');
        if (end == std::string::npos) {
            if (client->buffer.size() <= Serving->maxRequest)
                continue;
            Drop(client);
            return;
        }
        if (end > Serving->maxRequest) {
            Drop(client);
            return;
        }
        const std::string answer = Serving->handle(client->buffer.substr(0, end));
        // The handler may have stopped the server.
        if (Serving == nullptr)
            return;
        if (!answer.empty())
            SendAll(client->fd, answer + "\n");
        Drop(client);
        return;
    }
}

// Takes every connection waiting on the server's socket.
void AcceptClients()
{
    for (;;) {
        const int fd = accept4(Serving->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        Client *c = client.get();
        QObject::connect(c->notifier.get(), &QSocketNotifier::activated, [c] { ReadClient(c); });
        Serving->clients.push_back(std::move(client));
    }
}

// A listening socket at address, made with the user's rights alone (the
// umask is the process's: the socket is made before any other thread of
// ours could make a file). -1 when it cannot be made.
int Listen(const sockaddr_un &address)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const mode_t mask = umask(077);
    const bool bound = bind(fd, (const sockaddr *)&address, sizeof address) == 0;
    umask(mask);
    if (!bound || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool ServeInstanceSocket(const std::string &path, size_t maxRequest,
                         std::function<std::string(const std::string &)> handle)
{
    sockaddr_un address;
    if (Serving != nullptr || !AddressOf(path, &address))
        return false;
    int fd = Listen(address);
    if (fd < 0) {
        unlink(path.c_str());  // a dead instance's socket
        fd = Listen(address);
    }
    if (fd < 0)
        return false;
    Serving = new Server;
    Serving->fd = fd;
    Serving->path = path;
    Serving->maxRequest = maxRequest;
    Serving->handle = std::move(handle);
    Serving->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(Serving->notifier.get(), &QSocketNotifier::activated, AcceptClients);
    return true;
}

void StopInstanceSocket(void)
{
    if (Serving == nullptr)
        return;
    for (auto &client : Serving->clients)
        close(client->fd);
    close(Serving->fd);
    unlink(Serving->path.c_str());
    delete Serving;
    Serving = nullptr;
}

// Connects to address, trying again for up to waitMs. -1 when it cannot.
static int Connect(const sockaddr_un &address, int waitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    do {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (connect(fd, (const sockaddr *)&address, sizeof address) == 0)
            return fd;
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return -1;
}

// Reads one line from fd within ms. False when none came whole.
static bool ReadLine(int fd, int ms, std::string *line)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    line->clear();
    char c;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p = {fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, (int)left.count()) <= 0)
            return false;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        *line += c;
    }
}

bool AskInstance(const std::string &path, const std::string &request, int waitMs, int answerMs,
                 std::string *answer)
{
    sockaddr_un address;
    if (!AddressOf(path, &address))
        return false;
    const int fd = Connect(address, waitMs);
    if (fd < 0)
        return false;
    SendAll(fd, request + "\n");
    const bool ok = answer == nullptr || ReadLine(fd, answerMs, answer);
    close(fd);
    return ok;
}
