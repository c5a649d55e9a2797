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

#include "platform/pim/calendars.h"
#include "platform/pim/tool/sync.h"
#include "platform/pim/tool/tool_util.h"
#include "platform/sync/accounts.h"

bool ReadPassword(const std::string &user, std::string *password)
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

void NoteWherePasswordsAre(SecretPlace place, bool fileExisted)
{
    if (place == SECRET_FILE && !fileExisted)
        fprintf(stderr, "mebirako-pim: no Secret Service runs; passwords are kept in %s, which only you can read\n",
                SecretFilePath().c_str());
}

PimStore *OpenStoreWithAccount(const std::string &name, PimAccount *account)
{
    PimStore *store = ToolOpenStore();
    if (store && PimStoreGetAccount(store, name, account) != PIM_OK) {
        PimStoreClose(store);
        ToolFailed("no account " + name);
        return nullptr;
    }
    return store;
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
    PimStore *store = ToolOpenStore();
    if (!store)
        return 1;
    bool fileExisted = access(SecretFilePath().c_str(), F_OK) == 0;
    SyncAddResult added;
    if (!SyncAddAccount(store, account, password, &added)) {
        PimStoreClose(store);
        return ToolFailed(WithFixHint("cannot add " + account.name + ": " + added.error, added.failure, ""));
    }
    NoteWherePasswordsAre(added.place, fileExisted);
    printf("%s: %zu %s\n", account.name.c_str(), added.calendars.size(),
           added.calendars.size() == 1 ? "calendar" : "calendars");
    for (const PimCalendar &c : added.calendars)
        printf("  %s\n", c.name.c_str());
    // A subscription is read at once; an account's first sync is the user's call.
    int code = account.subscription ? SyncOneAccount(store, account) : 0;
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
    if (!SyncValidAccountName(account.name))
        return ToolUsage("an account name has 1 to 64 characters, no '/' and no control characters");
    if (!SyncValidServerUrl(account.url, subscription, &why))
        return ToolUsage(why);
    if (!account.caFile.empty() && !SyncCaFileReadable(account.caFile))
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
    PimAccount account;
    PimStore *store = OpenStoreWithAccount(name, &account);
    if (!store)
        return 1;
    if (!yes && !ToolUserAgrees("Remove the account " + name +
                                " and its appointments from this computer? (The server keeps them.)")) {
        PimStoreClose(store);
        fprintf(stderr, "mebirako-pim: nothing was removed\n");
        return 1;
    }
    int64_t removed = 0;
    std::string error;
    bool ok = SyncRemoveAccount(store, name, &removed, &error);
    PimStoreClose(store);
    if (!ok)
        return ToolFailed("cannot remove " + name + ": " + error);
    if (!error.empty())
        ToolFailed(error);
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
    if (verb == "set")
        return CommandAccountSet(argc - 1, argv + 1);
    return ToolUsage("account takes add, list, set or remove");
}

int CommandSubscribe(int argc, char **argv)
{
    return CommandAccountAdd(argc, argv, true);
}
