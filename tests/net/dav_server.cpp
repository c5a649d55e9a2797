// Starting and stopping Radicale and Xandikos for the tests.
#include "tests/net/dav_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ftw.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/net/dav.h"
#include "tests/common/read_text.h"

extern char **environ;

std::string MakeTempDir(const char *prefix)
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

static int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
    remove(path);
    return 0;
}

void RemoveTree(const std::string &dir)
{
    if (!dir.empty())
        nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A port on 127.0.0.1 that nothing listens on right now. Another process
// may take it before the server does; the caller then tries again.
static int FreePort(void)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && bind(fd, (sockaddr *)&a, sizeof a) == 0 && getsockname(fd, (sockaddr *)&a, &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

static bool Accepts(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    bool ok = fd >= 0 && connect(fd, (sockaddr *)&a, sizeof a) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

// Starts argv with its output into log, in dir. Returns its pid or 0.
static pid_t Spawn(const std::vector<std::string> &args, const std::string &log, const std::string &dir)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    // The servers look at $HOME for configuration of their own.
    std::vector<std::string> env = {"HOME=" + dir, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : 0;
}

static bool RunToEnd(const std::vector<std::string> &args, const std::string &dir)
{
    pid_t pid = Spawn(args, dir + "/setup.log", dir);
    int status = 0;
    return pid && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

static bool WriteText(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        return false;
    bool ok = fputs(text.c_str(), f) >= 0;
    return fclose(f) == 0 && ok;
}

static std::vector<std::string> RadicaleCommand(const DavServer &s, bool tls)
{
    std::string config = "[server]\nhosts = 127.0.0.1:" + std::to_string(s.port) + "\n";
    if (tls)
        config += "ssl = True\ncertificate = " + s.dir + "/cert.pem\nkey = " + s.dir + "/key.pem\n";
    config += "[auth]\ntype = htpasswd\nhtpasswd_filename = " + s.dir +
              "/users\nhtpasswd_encryption = plain\ndelay = 0\n"
              "[storage]\nfilesystem_folder = " + s.dir +
              "/collections\n[rights]\ntype = owner_only\n[web]\ntype = none\n[logging]\nlevel = warning\n";
    WriteText(s.dir + "/config", config);
    WriteText(s.dir + "/users", s.user + ":" + s.password + "\n");
    // Radicale syncs every cache file it writes; a test server's data
    // need not survive a crash, and eatmydata (when there) skips that.
    if (access("/usr/bin/eatmydata", X_OK) == 0)
        return {"eatmydata", "radicale", "--config", s.dir + "/config"};
    return {"radicale", "--config", s.dir + "/config"};
}

static std::vector<std::string> XandikosCommand(const DavServer &s)
{
    return {"xandikos", "-d", s.dir + "/data", "--defaults", "-l", "127.0.0.1", "-p", std::to_string(s.port)};
}

// Waits until the server takes connections; false when it died first.
static bool WaitUntilUp(DavServer *s)
{
    for (int i = 0; i < 600; i++) {
        int status;
        if (waitpid(s->pid, &status, WNOHANG) == s->pid) {
            s->pid = 0;
            return false;
        }
        if (Accepts(s->port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

static bool MakeSelfSignedCertificate(const std::string &dir)
{
    return RunToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                     "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                     "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem"},
                    dir);
}

bool StartDavServer(DavServerKind kind, DavServer *s, std::string *error, bool tls)
{
    s->kind = kind;
    s->dir = MakeTempDir(kind == RADICALE ? "mebirako-radicale" : "mebirako-xandikos");
    if (s->dir.empty()) {
        *error = "cannot make a temporary folder";
        return false;
    }
    if (tls) {
        if (!MakeSelfSignedCertificate(s->dir)) {
            *error = "openssl could not make a certificate: " + ReadFileText(s->dir + "/setup.log");
            return false;
        }
        s->caFile = s->dir + "/cert.pem";
    }
    for (int attempt = 0; attempt < 5 && !s->pid; attempt++) {
        s->port = FreePort();
        std::vector<std::string> command = kind == RADICALE ? RadicaleCommand(*s, tls) : XandikosCommand(*s);
        s->pid = Spawn(command, s->dir + "/server.log", s->dir);
        if (s->pid && !WaitUntilUp(s)) {
            if (s->pid)
                kill(s->pid, SIGKILL), waitpid(s->pid, nullptr, 0);
            s->pid = 0;
        }
    }
    if (!s->pid) {
        *error = "the server did not start: " + ReadFileText(s->dir + "/server.log");
        return false;
    }
    s->baseUrl = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(s->port);
    if (kind == XANDIKOS) {
        s->user.clear();
        s->password.clear();
        s->calendarUrl = s->baseUrl + "/user/calendars/calendar/";
        return true;
    }
    s->calendarUrl = s->baseUrl + "/" + s->user + "/work/";
    HttpOptions options = DavUserOptions(*s);
    options.caFile = s->caFile;
    HttpSession *session = HttpSessionOpen(options);
    DavError dav;
    bool made = DavMakeCalendar(session, s->calendarUrl, "仕事", &dav) == DAV_OK;
    HttpSessionClose(session);
    if (!made)
        *error = "cannot make the test calendar: " + dav.message;
    return made;
}

HttpOptions DavUserOptions(const DavServer &s)
{
    HttpOptions options;
    options.accountUrl = s.baseUrl;
    options.user = s.user;
    options.password = s.password;
    return options;
}

bool SeedCalendar(const DavServer &s, const std::vector<std::pair<std::string, std::string>> &files)
{
    const std::string folder = s.kind == RADICALE ? s.dir + "/collections/collection-root/" + s.user + "/work/"
                                                  : s.dir + "/data/user/calendars/calendar/";
    for (const auto &f : files)
        if (!WriteText(folder + f.first, f.second))
            return false;
    // Xandikos serves what its calendar's git repository has committed.
    return s.kind == RADICALE ||
           (RunToEnd({"git", "-C", folder, "add", "-A"}, s.dir) &&
            RunToEnd({"git", "-C", folder, "-c", "user.name=seed", "-c", "user.email=seed@localhost", "commit",
                      "-q", "-m", "seed"},
                     s.dir));
}

void StopDavServer(DavServer *s)
{
    if (s->pid) {
        kill(s->pid, SIGTERM);
        int status;
        for (int i = 0; i < 200 && waitpid(s->pid, &status, WNOHANG) == 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(s->pid, &status, WNOHANG) == 0)
            kill(s->pid, SIGKILL), waitpid(s->pid, &status, 0);
        s->pid = 0;
    }
    RemoveTree(s->dir);
    s->dir.clear();
}
