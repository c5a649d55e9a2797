// mebirako-pim account add/list/remove and subscribe: the calendars kept
// on servers. Passwords come from one line of standard input, never from
// the command line, and go to the Secret Service or the passwords file.
#include "platform/pim/tool/account.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/desktop/secrets.h"
#include "platform/pim/calendars.h"
#include "platform/pim/tool/sync.h"
#include "platform/pim/tool/tool_util.h"
#include "platform/sync/discover.h"

// Reads one line from stdin (without echo on a terminal). False at its end.
static bool ReadPassword(const std::string &user, std::string *password)
{
    bool terminal = isatty(STDIN_FILENO);
    termios saved = {};
    if (terminal) {
        fprintf(stderr, "Password for %s: ", user.c_str());
        fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~(tcflag_t)ECHO;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    char line[1024];
    bool ok = fgets(line, sizeof line, stdin) != nullptr;
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        fputc('\n', stderr);
    }
    if (ok) {
        line[strcspn(line, "\r\n")] = 0;
        *password = line;
    }
    memset(line, 0, sizeof line);
    return ok;
}

// An account name names calendars ("NAME/...") and a line of the
// passwords file: no slash, tab, line break or control character.
static bool ValidAccountName(const std::string &name)
{
    if (name.empty() || name.size() > 64 || name == PIM_LOCAL_CALENDAR_NAME)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/')
            return false;
    return true;
}

// http(s) (or webcal for a subscription) without a user or password in it.
static bool ValidServerUrl(const std::string &url, bool subscription, std::string *why)
{
    bool scheme = url.compare(0, 8, "https://") == 0 || url.compare(0, 7, "http://") == 0 ||
                  (subscription && (url.compare(0, 9, "webcal://") == 0 || url.compare(0, 10, "webcals://") == 0));
    if (!scheme) {
        *why = subscription ? "the URL must begin with https://, http:// or webcal://"
                            : "the URL must begin with https:// or http://";
        return false;
    }
    size_t host = url.find("://") + 3;
    size_t end = url.find_first_of("/?#", host);
    if (url.substr(host, end == std::string::npos ? std::string::npos : end - host).find('@') != std::string::npos) {
        *why = "put no user or password in the URL; name the user with --user";
        return false;
    }
    return true;
}

static std::string FormatInstant(int64_t utc)
{
    if (utc == 0)
        return "never";
    time_t t = (time_t)utc;
    tm local;
    localtime_r(&t, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// Adds an account (or subscription) after finding its calendars.
static int AddAccount(const PimAccount &account, const std::string &password)
{
    std::vector<PimCalendar> calendars;
    std::string error;
    if (!SyncDiscoverCalendars(account, password, &calendars, &error))
        return ToolFailed("cannot add " + account.name + ": " + error);
    PimStore *store = ToolOpenStore();
    if (!store)
        return 1;
    PimStatus st = PimStoreAddAccount(store, account, &calendars);
    std::string storeError = PimStoreError(store);
    PimStoreClose(store);
    if (st != PIM_OK)
        return ToolFailed("cannot add " + account.name + ": " + storeError);
    if (!account.user.empty()) {
        SecretPlace place = SECRET_NOWHERE;
        bool fileExisted = access(SecretFilePath().c_str(), F_OK) == 0;
        if (!SecretSave(account.name, password, &place, &error)) {
            store = ToolOpenStore();
            if (store)
                PimStoreRemoveAccount(store, account.name, nullptr), PimStoreClose(store);
            return ToolFailed("cannot keep the password: " + error + "; the account was not added");
        }
        if (place == SECRET_FILE && !fileExisted)
            fprintf(stderr,
                    "mebirako-pim: no Secret Service runs; passwords are kept in %s, which only you can read\n",
                    SecretFilePath().c_str());
    }
    printf("%s: %zu %s\n", account.name.c_str(), calendars.size(), calendars.size() == 1 ? "calendar" : "calendars");
    for (const PimCalendar &c : calendars)
        printf("  %s\n", c.name.c_str());
    if (!account.subscription)
        return 0;
    // A subscription is read at once; an account's first sync is the user's call.
    store = ToolOpenStore();
    if (!store)
        return 1;
    int code = SyncOneAccount(store, account);
    PimStoreClose(store);
    return code;
}

// account add NAME URL [--user USER] [--ca FILE]
static int CommandAccountAdd(int argc, char **argv, bool subscription)
{
    PimAccount account;
    account.subscription = subscription;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; i++) {
        std::string arg = argv[i];
        if ((arg == "--user" || arg == "--ca") && i + 1 < argc)
            (arg == "--user" ? account.user : account.caFile) = argv[++i];
        else if (arg.compare(0, 2, "--") == 0)
            return ToolUsage("unknown option " + arg);
        else
            positional.push_back(arg);
    }
    const char *usage = subscription ? "subscribe takes NAME URL [--user USER] [--ca FILE]"
                                     : "account add takes NAME URL [--user USER] [--ca FILE]";
    if (positional.size() != 2)
        return ToolUsage(usage);
    account.name = positional[0];
    account.url = positional[1];
    std::string why;
    if (!ValidAccountName(account.name))
        return ToolUsage("an account name has 1 to 64 characters, no '/' and no control characters");
    if (!ValidServerUrl(account.url, subscription, &why))
        return ToolUsage(why);
    if (!account.caFile.empty() && access(account.caFile.c_str(), R_OK) != 0)
        return ToolUsage("cannot read the certificate file " + account.caFile);
    std::string password;
    if (!account.user.empty() && !ReadPassword(account.user, &password))
        return ToolUsage("--user needs the password on standard input (one line)");
    int code = AddAccount(account, password);
    password.assign(password.size(), '\0');
    return code;
}

static int CommandAccountList(void)
{
    PimStore *store = ToolOpenStore();
    if (!store)
        return 1;
    std::vector<PimAccount> accounts;
    std::vector<PimCalendar> calendars;
    if (PimStoreListAccounts(store, &accounts) != PIM_OK || PimStoreListCalendars(store, &calendars) != PIM_OK) {
        std::string error = PimStoreError(store);
        PimStoreClose(store);
        return ToolFailed("cannot read the store: " + error);
    }
    int64_t defaultId = PIM_LOCAL_CALENDAR;
    PimStoreDefaultCalendar(store, &defaultId);
    PimStoreClose(store);
    for (const PimAccount &a : accounts) {
        printf("%s\t%s\t%s\t%s%s\n", a.name.c_str(), a.url.c_str(), a.user.empty() ? "-" : a.user.c_str(),
               a.subscription ? "subscription, last sync " : "last sync ", FormatInstant(a.lastSync).c_str());
        if (!a.lastError.empty())
            printf("\tlast error: %s\n", a.lastError.c_str());
        for (const PimCalendar &c : calendars)
            if (c.account == a.name)
                printf("\t%s%s%s\n", c.name.c_str(), c.readOnly ? " (read-only)" : "",
                       c.id == defaultId ? " (default)" : "");
    }
    if (defaultId == PIM_LOCAL_CALENDAR)
        printf("%s (default)\n", PIM_LOCAL_CALENDAR_NAME);
    return 0;
}

static int CommandAccountRemove(int argc, char **argv)
{
    const bool yes = argc == 2 && strcmp(argv[1], "--yes") == 0;
    if (argc != (yes ? 2 : 1))
        return ToolUsage("account remove takes NAME [--yes]");
    const std::string name = argv[0];
    PimStore *store = ToolOpenStore();
    if (!store)
        return 1;
    PimAccount account;
    if (PimStoreGetAccount(store, name, &account) != PIM_OK) {
        PimStoreClose(store);
        return ToolFailed("no account " + name);
    }
    if (!yes && !ToolUserAgrees("Remove the account " + name +
                                " and its appointments from this computer? (The server keeps them.)")) {
        PimStoreClose(store);
        fprintf(stderr, "mebirako-pim: nothing was removed\n");
        return 1;
    }
    int64_t removed = 0;
    PimStatus st = PimStoreRemoveAccount(store, name, &removed);
    std::string error = PimStoreError(store);
    PimStoreClose(store);
    if (st != PIM_OK)
        return ToolFailed("cannot remove " + name + ": " + error);
    if (!SecretForget(name, &error))
        ToolFailed("the account is removed, but its password is still kept: " + error);
    printf("%s: removed with %lld appointments\n", name.c_str(), (long long)removed);
    return 0;
}

int CommandAccount(int argc, char **argv)
{
    std::string verb = argc > 0 ? argv[0] : "";
    if (verb == "add")
        return CommandAccountAdd(argc - 1, argv + 1, false);
    if (verb == "list" && argc == 1)
        return CommandAccountList();
    if (verb == "remove")
        return CommandAccountRemove(argc - 1, argv + 1);
    return ToolUsage("account takes add, list or remove");
}

int CommandSubscribe(int argc, char **argv)
{
    return CommandAccountAdd(argc, argv, true);
}
