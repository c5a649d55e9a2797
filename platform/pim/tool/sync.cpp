// mebirako-pim sync: each account's calendars with their server.
#include "platform/pim/tool/sync.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/desktop/secrets.h"
#include "platform/pim/tool/tool_util.h"
#include "platform/sync/caldav_sync.h"

std::string WithFixHint(const std::string &error, SyncFailure failure, const std::string &account)
{
    const std::string set = "'mebirako-pim account set " + account;
    if (failure == SYNC_FAIL_TLS)
        return error + "\n(to trust the server's certificate, name the file of its CA certificate with " +
               (account.empty() ? "--ca FILE)" : set + " --ca FILE')");
    if (failure == SYNC_FAIL_AUTH && !account.empty())
        return error + "\n(if the password changed, give the new one with " + set + " --password')";
    return error;
}

int SyncOneAccount(PimStore *store, const PimAccount &account)
{
    std::string password, error;
    if (!account.user.empty() && !SecretLoad(account.name, &password, &error))
        return ToolFailed(account.name + ": " +
                          (error.empty() ? "no password is kept; give it with 'mebirako-pim account set " + account.name +
                                           " --password'"
                                         : error));
    SyncResult result;
    SyncFailure failure = SYNC_FAIL_NONE;
    bool ok = SyncAccount(store, account, password, &result, &failure);
    password.assign(password.size(), '\0');
    for (const std::string &w : result.warnings)
        fprintf(stderr, "mebirako-pim: %s: warning: %s\n", account.name.c_str(), w.c_str());
    for (const std::string &skip : result.skipped)
        fprintf(stderr, "mebirako-pim: %s: warning: %s; skipped, left as it is here and on the server\n",
                account.name.c_str(), skip.c_str());
    printf("%s: %d downloaded, %d uploaded, %d deleted, %d conflicts", account.name.c_str(), result.downloaded,
           result.uploaded, result.deleted, result.conflicts);
    if (!result.skipped.empty())
        printf(", %d skipped (see the warnings)", (int)result.skipped.size());
    printf("\n");
    return ok ? 0 : ToolFailed(WithFixHint(account.name + ": " + result.error, failure, account.name));
}

int CommandSync(int argc, char **argv)
{
    if (argc > 1)
        return ToolUsage("sync takes at most one account name");
    PimStore *store = ToolOpenStore();
    if (!store)
        return 1;
    std::vector<PimAccount> accounts;
    PimAccount one;
    int code = 0;
    if (argc == 1) {
        if (PimStoreGetAccount(store, argv[0], &one) == PIM_OK)
            accounts.push_back(one);
        else
            code = ToolFailed(std::string("no account ") + argv[0]);
    } else if (PimStoreListAccounts(store, &accounts) != PIM_OK) {
        code = ToolFailed(std::string("cannot read the store: ") + PimStoreError(store));
    }
    for (const PimAccount &a : accounts)
        if (SyncOneAccount(store, a) != 0)
            code = 1;
    fflush(stdout);
    PimStoreClose(store);
    return code;
}
