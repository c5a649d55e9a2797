#include "platform/codepage/files.h"

#include "platform/base/kernel.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// The path a test set, or NULL for the real executable. Owned here.
static WCHAR *TestExecutablePath;

// Bytes that may still be written before the injected failure; negative
// when no failure is injected.
static long long WriteBudget = -1;
// FALSE: replacements are committed without flushing to the disk.
static BOOL SyncOnCommit = TRUE;

struct FileReplacement {
    int fd;
    char *target;    // UTF-8 path of the file replaced
    char *temporary; // UTF-8 path of the file being written
};

void SetExecutablePathForTesting(const WCHAR *path)
{
    free(TestExecutablePath);
    TestExecutablePath = path != nullptr ? wcsdup(path) : nullptr;
}

DWORD GetExecutablePath(WCHAR *buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    buffer[0] = 0;
    if (TestExecutablePath != nullptr) {
        const size_t len = wcslen(TestExecutablePath);
        if (len + 1 > size)
            return 0;
        wmemcpy(buffer, TestExecutablePath, len + 1);
        return (DWORD)len;
    }
    // GetModuleFileNameW cuts a path that does not fit; one that fills the
    // whole buffer may have been cut, so it counts as not fitting.
    const DWORD len = GetModuleFileNameW(nullptr, buffer, size);
    if (len == 0 || len + 1 >= size) {
        buffer[0] = 0;
        return 0;
    }
    return len;
}

void SetWriteFailureForTesting(long long bytes)
{
    WriteBudget = bytes;
}

void SetFileSyncForTesting(BOOL sync)
{
    SyncOnCommit = sync;
}

static void FreeReplacement(FileReplacement *file)
{
    free(file->target);
    free(file->temporary);
    free(file);
}

// What follows the replaced file's name in a temporary file's name: the
// marker, then six characters mkostemp chooses.
static const char TemporaryMarker[] = ".tmp-";
#define TEMPORARY_RANDOM 6

// A temporary file younger than this may be another process's save in
// progress.
#define STRAY_AGE_SECONDS 10

// The UTF-8 form of a wide path; empty when it does not convert.
static std::string Utf8Path(const WCHAR *path)
{
    if (path == nullptr)
        return std::string();
    char *utf8 = Utf8FromWide(path);
    std::string text = utf8 != nullptr ? utf8 : "";
    free(utf8);
    return text;
}

// The folder part of a UTF-8 path ("." for a bare name).
static std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

DWORD GetUserConfigPath(const WCHAR *fileName, WCHAR *buffer, DWORD size)
{
    if (fileName == nullptr || buffer == nullptr || size == 0)
        return 0;
    buffer[0] = 0;
    std::string folder;
    if (const char *config = getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        folder = config;
    else if (const char *home = getenv("HOME"); home != nullptr && home[0] == '/')
        folder = std::string(home) + "/.config";
    else
        return 0;
    WCHAR *wide = WideFromUtf8((folder + "/mebirako/" + Utf8Path(fileName)).c_str());
    if (wide == nullptr)
        return 0;
    const size_t len = wcslen(wide);
    const bool fits = len + 1 <= size;
    if (fits)
        wmemcpy(buffer, wide, len + 1);
    free(wide);
    return fits ? (DWORD)len : 0;
}

BOOL PathIsPresent(const WCHAR *path)
{
    struct stat st;
    const std::string p = Utf8Path(path);
    return !p.empty() && lstat(p.c_str(), &st) == 0 ? TRUE : FALSE;
}

BOOL CanReplaceFile(const WCHAR *path)
{
    const std::string p = Utf8Path(path);
    if (p.empty() || access(FolderOf(p).c_str(), W_OK | X_OK) != 0)
        return FALSE;
    struct stat st;
    if (stat(p.c_str(), &st) != 0)
        return errno == ENOENT ? TRUE : FALSE;
    return S_ISREG(st.st_mode) && access(p.c_str(), W_OK) == 0 ? TRUE : FALSE;
}

BOOL MakeFoldersAbove(const WCHAR *path)
{
    const std::string p = Utf8Path(path);
    if (p.empty())
        return FALSE;
    for (size_t i = 1; i < p.size(); i++) {
        if (p[i] != '/')
            continue;
        if (mkdir(p.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST)
            return FALSE;
    }
    return TRUE;
}

BOOL KeepAsBroken(const WCHAR *path)
{
    const std::string p = Utf8Path(path);
    return !p.empty() && rename(p.c_str(), (p + ".broken").c_str()) == 0 ? TRUE : FALSE;
}

// True when name is base, the marker and six more characters.
static bool IsTemporaryOf(const char *name, const std::string &base)
{
    const size_t markerLength = sizeof TemporaryMarker - 1;
    return strncmp(name, base.c_str(), base.size()) == 0 &&
           strncmp(name + base.size(), TemporaryMarker, markerLength) == 0 &&
           strlen(name) == base.size() + markerLength + TEMPORARY_RANDOM;
}

void RemoveStrayReplacements(const WCHAR *path)
{
    const std::string p = Utf8Path(path);
    if (p.empty())
        return;
    const std::string folder = FolderOf(p);
    const std::string base = p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1);
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const time_t now = time(nullptr);
    while (const struct dirent *entry = readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, base))
            continue;
        const std::string stray = folder + "/" + entry->d_name;
        struct stat st;
        if (lstat(stray.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
            now - st.st_mtime >= STRAY_AGE_SECONDS)
            unlink(stray.c_str());
    }
    closedir(dir);
}

// Opens a new temporary file "<target>.tmp-XXXXXX" with the permissions a new
// file of the process gets. Returns the descriptor, -1 on failure.
static int CreateTemporary(char *temporary)
{
    const int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd < 0)
        return -1;
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}

HREPLACEMENT BeginFileReplacement(const WCHAR *path)
{
    if (path == nullptr || path[0] == 0)
        return nullptr;
    FileReplacement *file = (FileReplacement *)calloc(1, sizeof *file);
    if (file == nullptr)
        return nullptr;
    file->fd = -1;
    file->target = Utf8FromWide(path);
    if (file->target != nullptr) {
        const size_t len = strlen(file->target);
        file->temporary = (char *)malloc(len + 12);
        if (file->temporary != nullptr) {
            memcpy(file->temporary, file->target, len);
            memcpy(file->temporary + len, ".tmp-XXXXXX", 12);
            file->fd = CreateTemporary(file->temporary);
        }
    }
    if (file->fd < 0) {
        FreeReplacement(file);
        return nullptr;
    }
    return file;
}

// write() with the injected failure: returns what write() returns, or -1
// with ENOSPC once the budget is spent.
static ssize_t WriteSome(int fd, const char *bytes, size_t count)
{
    if (WriteBudget >= 0) {
        if (WriteBudget == 0) {
            errno = ENOSPC;
            return -1;
        }
        if ((long long)count > WriteBudget)
            count = (size_t)WriteBudget;
    }
    const ssize_t n = write(fd, bytes, count);
    if (n > 0 && WriteBudget >= 0)
        WriteBudget -= n;
    return n;
}

BOOL WriteFileReplacement(HREPLACEMENT file, const void *bytes, DWORD count)
{
    if (file == nullptr || file->fd < 0 || (bytes == nullptr && count > 0))
        return FALSE;
    const char *p = (const char *)bytes;
    size_t left = count;
    while (left > 0) {
        const ssize_t n = WriteSome(file->fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return FALSE;
        p += n;
        left -= (size_t)n;
    }
    return TRUE;
}

// Flushes the directory that holds path, so that a rename in it lasts.
// Failure is ignored: the rename itself has already happened.
static void SyncDirectoryOf(const char *path)
{
    const char *slash = strrchr(path, '/');
    char *dir = slash == nullptr ? strdup(".")
                                 : strndup(path, slash == path ? 1 : (size_t)(slash - path));
    if (dir == nullptr)
        return;
    const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    free(dir);
}

BOOL CommitFileReplacement(HREPLACEMENT file)
{
    if (file == nullptr)
        return FALSE;
    bool ok = !SyncOnCommit || fsync(file->fd) == 0;
    if (close(file->fd) != 0)
        ok = false;
    file->fd = -1;
    if (ok && rename(file->temporary, file->target) != 0)
        ok = false;
    if (ok && SyncOnCommit)
        SyncDirectoryOf(file->target);
    else
        unlink(file->temporary);
    FreeReplacement(file);
    return ok ? TRUE : FALSE;
}

void AbandonFileReplacement(HREPLACEMENT file)
{
    if (file == nullptr)
        return;
    if (file->fd >= 0)
        close(file->fd);
    unlink(file->temporary);
    FreeReplacement(file);
}
