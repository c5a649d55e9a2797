#include "tests/ical/ical_test_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

// Local time is fixed for every test of this binary: Tokyo has no summer
// time, so the expected local times below are plain offsets.
static int FixTimeZone()
{
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    return 0;
}
static int TimeZoneFixed = FixTimeZone();

PimStore *OpenTestStore(const std::string &path)
{
    PimStatus status;
    std::string error;
    PimStore *store = PimStoreOpen(path.c_str(), &status, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
}

std::string Calendar(const std::string &body)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n";
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            text += line + "\r\n";
    return text + "END:VCALENDAR\r\n";
}

static std::string Stamp(PimTime t)
{
    int y;
    unsigned mo, d, h, mi;
    PimTimeToCivil(t, &y, &mo, &d, &h, &mi);
    char text[32];
    snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u", y, mo, d, h, mi);
    return text;
}

std::vector<std::string> Occurrences(PimStore *store, PimTime from, PimTime to)
{
    std::vector<PimOccurrence> items;
    EXPECT_EQ(PimStoreQueryOverlap(store, from, to, &items), PIM_OK) << PimStoreError(store);
    std::vector<std::string> lines;
    for (const PimOccurrence &o : items)
        lines.push_back(Stamp(o.start) + " " + Stamp(o.end) + " " + (o.allDay ? "1 " : "0 ") + o.subject);
    return lines;
}

std::string StableExport(PimStore *store)
{
    std::string text, error;
    EXPECT_TRUE(IcalExport(store, &text, &error)) << error;
    std::istringstream in(text);
    std::string line, kept;
    bool skipping = false;
    while (std::getline(in, line)) {
        if (skipping && !line.empty() && line[0] == ' ')
            continue;
        skipping = line.rfind("DTSTAMP", 0) == 0 || line.rfind("LAST-MODIFIED", 0) == 0 ||
                   line.rfind("CREATED", 0) == 0;
        if (!skipping)
            kept += line + "\n";
    }
    return kept;
}

std::string StoreContent(const std::string &path)
{
    PimStore *store = OpenTestStore(path);
    std::string text = store ? StableExport(store) : std::string();
    PimStoreClose(store);
    return text;
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// Forks and execs the tool with stdout/stderr to the given descriptors
// (-1: /dev/null). Returns the child's pid.
static pid_t SpawnTool(const std::string &store, const std::vector<std::string> &args, int outFd, int errFd,
                       int inFd = -1, const std::vector<std::string> &env = {})
{
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(inFd >= 0 ? inFd : null, 0);
        dup2(outFd >= 0 ? outFd : null, 1);
        dup2(errFd >= 0 ? errFd : null, 2);
        setenv("MEBIRAKO_STORE", store.c_str(), 1);
        for (const std::string &setting : env) {
            const size_t eq = setting.find('=');
            setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
        }
        std::vector<char *> argv;
        argv.push_back((char *)MEBIRAKO_PIM_TOOL);
        for (const std::string &a : args)
            argv.push_back((char *)a.c_str());
        argv.push_back(nullptr);
        execv(MEBIRAKO_PIM_TOOL, argv.data());
        _exit(127);
    }
    return pid;
}

static std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, (size_t)n);
    return text;
}

static int RunToolIn(const std::string &store, const std::vector<std::string> &args, const std::string &input,
                     std::string *out, std::string *err, const std::vector<std::string> &env)
{
    TempFolder folder("mebirako-tool");
    std::string inName = folder.File("in"), outName = folder.File("out"), errName = folder.File("err");
    int inFd = open(inName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int outFd = open(outName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int errFd = open(errName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_EQ(write(inFd, input.data(), input.size()), (ssize_t)input.size());
    lseek(inFd, 0, SEEK_SET);
    pid_t pid = SpawnTool(store, args, outFd, errFd, inFd, env);
    int status = 0;
    waitpid(pid, &status, 0);
    close(inFd);
    lseek(outFd, 0, SEEK_SET);
    lseek(errFd, 0, SEEK_SET);
    std::string o = ReadAll(outFd), e = ReadAll(errFd);
    close(outFd);
    close(errFd);
    if (out)
        *out = o;
    if (err)
        *err = e;
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

int RunTool(const std::string &store, const std::vector<std::string> &args, std::string *out, std::string *err,
            const std::vector<std::string> &env)
{
    return RunToolIn(store, args, "", out, err, env);
}

int RunToolWithInput(const std::string &store, const std::vector<std::string> &args, const std::string &input,
                     std::string *out, std::string *err)
{
    return RunToolIn(store, args, input, out, err, {});
}

int StartTool(const std::string &store, const std::vector<std::string> &args)
{
    return SpawnTool(store, args, -1, -1);
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
