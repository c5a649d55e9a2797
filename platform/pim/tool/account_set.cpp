// mebirako-pim account set: a new user, password or CA file for an account
// whose server is the same. The store keeps its calendars, sync tokens and
// appointments, so nothing is downloaded again.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/pim/tool/account.h"
#include "platform/pim/tool/tool_util.h"
#include "platform/sync/accounts.h"

static const char Usage[] = "account set takes NAME [--user USER] [--password] [--ca FILE | --no-ca]";

// Reads the options into *change; "" when they are sound, else why not.
static std::string ReadChange(int argc, char **argv, SyncAccountChange *change, bool *password)
{
    for (int i = 0; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--user" && i + 1 < argc && argv[i + 1][0] != '\0')
            change->user = argv[++i];
        else if ((arg == "--ca" && i + 1 < argc && argv[i + 1][0] != '\0' && !change->caFile) ||
                 (arg == "--no-ca" && !change->caFile))
            change->caFile = arg == "--ca" ? argv[++i] : "";
        else if (arg == "--password")
            *password = true;
        else
            return arg.compare(0, 2, "--") == 0 ? "cannot take " + arg + " here; " + Usage : Usage;
    }
    if (!change->user && !change->caFile && !*password)
        return "name what to change: " + std::string(Usage);
    if (change->caFile && !change->caFile->empty() && !SyncCaFileReadable(*change->caFile))
        return "cannot read the certificate file " + *change->caFile;
    return "";
}

// What was changed, for the line that says so.
static std::string ChangedParts(const SyncAccountChange &change)
{
    std::string parts;
    for (const auto &[set, name] : {std::pair{change.user.has_value(), "user"},
                                    std::pair{change.password.has_value(), "password"},
                                    std::pair{change.caFile.has_value(), "CA file"}})
        if (set)
            parts += (parts.empty() ? "" : ", ") + std::string(name);
    return parts;
}

// account set NAME [--user USER] [--password] [--ca FILE | --no-ca]
int CommandAccountSet(int argc, char **argv)
{
    if (argc < 1 || argv[0][0] == '-')
        return ToolUsage(Usage);
    const std::string name = argv[0];
    SyncAccountChange change;
    bool readPassword = false;
    const std::string bad = ReadChange(argc - 1, argv + 1, &change, &readPassword);
    if (!bad.empty())
        return ToolUsage(bad);
    PimAccount account;
    PimStore *store = OpenStoreWithAccount(name, &account);
    if (!store)
        return 1;
    const std::string user = change.user.value_or(account.user);
    if (readPassword && user.empty()) {
        PimStoreClose(store);
        return ToolUsage(name + " has no user; name it with --user");
    }
    std::string password;
    if (readPassword) {
        if (!ReadPassword(user, &password)) {
            PimStoreClose(store);
            return ToolUsage("--password needs the password on standard input (one line)");
        }
        change.password = password;
        password.assign(password.size(), '\0');
    }
    const bool fileExisted = access(SecretFilePath().c_str(), F_OK) == 0;
    SecretPlace place = SECRET_NOWHERE;
    std::string error;
    const bool ok = SyncChangeAccount(store, name, change, &place, &error);
    PimStoreClose(store);
    if (change.password)
        change.password->assign(change.password->size(), '\0');
    if (!ok)
        return ToolFailed("cannot change " + name + ": " + error);
    NoteWherePasswordsAre(place, fileExisted);
    if (!error.empty())
        ToolFailed(error);
    printf("%s: changed %s\n", name.c_str(), ChangedParts(change).c_str());
    return 0;
}
