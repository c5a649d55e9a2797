// Account passwords in the Secret Service or the passwords file.
#include "platform/desktop/secrets.h"

#include "platform/base/shared_library.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static const SecretSchema *AccountSchema(void)
{
    static const SecretSchema schema = {
        "org.mebirako.Account",
        SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"NULL", (SecretSchemaAttributeType)0}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// libsecret, opened the first time a password is kept, read or forgotten
// with a session bus there: the program starts without it and GIO.
struct SecretFunctions {
    decltype(&secret_password_store_sync) store;
    decltype(&secret_password_lookup_sync) lookup;
    decltype(&secret_password_clear_sync) clear;
    decltype(&secret_password_free) free;
    decltype(&g_error_free) error_free;
};

// libsecret's functions; null when it cannot be loaded (the passwords
// file is used then). Thread-safe.
static const SecretFunctions *Secret(void)
{
    static SecretFunctions f;
    static const bool loaded = [] {
        const SharedFunction functions[] = {
            {"secret_password_store_sync", (void **)&f.store}, {"secret_password_lookup_sync", (void **)&f.lookup},
            {"secret_password_clear_sync", (void **)&f.clear}, {"secret_password_free", (void **)&f.free},
            {"g_error_free", (void **)&f.error_free},
        };
        return OpenSharedFunctions("libsecret-1.so.0", functions, sizeof functions / sizeof functions[0]);
    }();
    return loaded ? &f : nullptr;
}

// True when a session bus is there to ask. Without one, libsecret would
// try to start a bus of its own; we use the file instead.
static bool SessionBusPresent(void)
{
    const char *address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    struct stat st;
    return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// --- The Secret Service -------------------------------------------------------

static bool ServiceSave(const std::string &account, const std::string &password)
{
    const SecretFunctions *secret = SessionBusPresent() ? Secret() : nullptr;
    if (!secret)
        return false;
    GError *error = nullptr;
    std::string label = "Mebirako: " + account;
    gboolean ok = secret->store(AccountSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr,
                                &error, "account", account.c_str(), nullptr);
    if (error)
        secret->error_free(error);
    return ok;
}

// Returns true when the service answered (with or without a password).
static bool ServiceLoad(const std::string &account, std::string *password, bool *found)
{
    *found = false;
    const SecretFunctions *secret = SessionBusPresent() ? Secret() : nullptr;
    if (!secret)
        return false;
    GError *error = nullptr;
    gchar *value = secret->lookup(AccountSchema(), nullptr, &error, "account", account.c_str(), nullptr);
    if (error) {
        secret->error_free(error);
        return false;
    }
    if (value) {
        *password = value;
        *found = true;
        secret->free(value);
    }
    return true;
}

static void ServiceForget(const std::string &account)
{
    const SecretFunctions *secret = SessionBusPresent() ? Secret() : nullptr;
    if (!secret)
        return;
    GError *error = nullptr;
    secret->clear(AccountSchema(), nullptr, &error, "account", account.c_str(), nullptr);
    if (error)
        secret->error_free(error);
}

// --- The passwords file -------------------------------------------------------

std::string SecretFilePath(void)
{
    const char *config = getenv("XDG_CONFIG_HOME");
    const char *home = getenv("HOME");
    std::string base = config && *config ? config : std::string(home ? home : "") + "/.config";
    return base + "/mebirako/passwords";
}

// The file's lines "ACCOUNT<TAB>PASSWORD". Returns false with *error when
// the file exists but cannot be trusted or read; a missing file is empty.
static bool ReadPasswordFile(std::vector<std::pair<std::string, std::string>> *entries, std::string *error)
{
    entries->clear();
    const std::string path = SecretFilePath();
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        *error = "cannot read " + path + ": " + strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077)) {
        close(fd);
        *error = path + " may be read by others; it is not used (make it yours alone: chmod 600)";
        return false;
    }
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, (size_t)n);
    close(fd);
    for (size_t b = 0; b < text.size();) {
        size_t e = text.find('\n', b);
        if (e == std::string::npos)
            e = text.size();
        std::string line = text.substr(b, e - b);
        size_t tab = line.find('\t');
        if (tab != std::string::npos)
            entries->emplace_back(line.substr(0, tab), line.substr(tab + 1));
        b = e + 1;
    }
    return true;
}

// Makes the folder of the file (0700) when it is missing.
static bool MakeFolder(const std::string &file, std::string *error)
{
    for (size_t i = 1; i < file.size(); i++) {
        if (file[i] != '/')
            continue;
        std::string dir = file.substr(0, i);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "cannot make " + dir + ": " + strerror(errno);
            return false;
        }
    }
    return true;
}

// Writes the entries through a new file of mode 0600 and a rename.
static bool WritePasswordFile(const std::vector<std::pair<std::string, std::string>> &entries, std::string *error)
{
    const std::string path = SecretFilePath(), temp = path + ".new";
    if (!MakeFolder(path, error))
        return false;
    unlink(temp.c_str());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot write " + temp + ": " + strerror(errno);
        return false;
    }
    std::string text;
    for (const auto &e : entries)
        text += e.first + "\t" + e.second + "\n";
    bool ok = fchmod(fd, 0600) == 0 && write(fd, text.data(), text.size()) == (ssize_t)text.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Replaces (or with password null, removes) an account's line.
static bool ChangePasswordFile(const std::string &account, const std::string *password, std::string *error)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (!ReadPasswordFile(&entries, error))
        return false;
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto &e : entries)
        if (e.first != account)
            kept.push_back(e);
    if (!password && kept.size() == entries.size())
        return true;
    if (password)
        kept.emplace_back(account, *password);
    return WritePasswordFile(kept, error);
}

// --- Either ---------------------------------------------------------------------

bool SecretSave(const std::string &account, const std::string &password, SecretPlace *place, std::string *error)
{
    if (account.find_first_of("\t\n") != std::string::npos || password.find('\n') != std::string::npos) {
        *error = "an account name or password may not hold tabs or line breaks";
        return false;
    }
    if (ServiceSave(account, password)) {
        *place = SECRET_SERVICE;
        std::string ignored;
        ChangePasswordFile(account, nullptr, &ignored);  // no stale copy left behind
        return true;
    }
    *place = SECRET_FILE;
    return ChangePasswordFile(account, &password, error);
}

bool SecretLoad(const std::string &account, std::string *password, std::string *error)
{
    error->clear();
    bool found = false;
    if (ServiceLoad(account, password, &found) && found)
        return true;
    std::vector<std::pair<std::string, std::string>> entries;
    if (!ReadPasswordFile(&entries, error))
        return false;
    for (const auto &e : entries) {
        if (e.first == account) {
            *password = e.second;
            return true;
        }
    }
    return false;
}

bool SecretForget(const std::string &account, std::string *error)
{
    ServiceForget(account);
    return ChangePasswordFile(account, nullptr, error);
}
