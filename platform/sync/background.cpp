// Syncs in a worker thread with its own connection to the store; the
// outcome goes back to the user-interface thread through Qt's event loop.
#include "platform/sync/background.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/layer_text.h"
#include "platform/desktop/secrets.h"
#include "platform/sync/caldav_sync.h"

static std::thread Worker;
// True from the start of a sync until its queued callback runs, which is later than the worker's
// last use of the store; a new sync is refused until then.
static std::atomic<bool> Running{false};
static QTimer *Ticker = nullptr;

// The reason of a failure as the user reads it.
std::wstring SyncFailureText(SyncFailure failure)
{
    switch (failure) {
    case SYNC_FAIL_NETWORK:
        return LayerText(LT_SYNC_NETWORK);
    case SYNC_FAIL_TLS:
        return LayerText(LT_SYNC_TLS);
    case SYNC_FAIL_AUTH:
        return LayerText(LT_SYNC_AUTH);
    case SYNC_FAIL_STORE:
        return LayerText(LT_SYNC_STORE);
    // Any other value, SYNC_FAIL_NONE included, reads as a server failure.
    default:
        return LayerText(LT_SYNC_SERVER);
    }
}

static std::wstring Wide(const std::string &utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

// "URL: reason" with the URL cut to the object's own name, which is what
// tells the user's objects apart on a small screen.
static std::string ObjectNameOf(const std::string &skip)
{
    // A scheme's colon is followed by a slash, so the first ": " ends the URL. The slash is sought
    // backwards from there, out of reach of slashes in the reason: ".../work/ab.ics: bad a/b"
    // gives "ab.ics: bad a/b". Text lacking either mark comes back whole.
    const size_t colon = skip.find(": ");
    const size_t slash = skip.rfind('/', colon);
    return slash == std::string::npos || colon == std::string::npos ? skip : skip.substr(slash + 1);
}

// Syncs each account; runs in the worker.
static SyncOutcome SyncAll(const std::string &storePath)
{
    SyncOutcome outcome;
    PimStore *store = PimStoreOpen(storePath.empty() ? nullptr : storePath.c_str(), nullptr, nullptr);
    std::vector<PimAccount> accounts;
    if (!store || PimStoreListAccounts(store, &accounts) != PIM_OK) {
        outcome.ok = false;
        outcome.message = SyncFailureText(SYNC_FAIL_STORE);
        PimStoreClose(store);
        return outcome;
    }
    for (const PimAccount &account : accounts) {
        std::string password, error;
        SyncResult result;
        SyncFailure failure = SYNC_FAIL_NONE;
        bool ok;
        if (!account.user.empty() && !SecretLoad(account.name, &password, &error)) {
            ok = false;
            failure = SYNC_FAIL_AUTH;
            // The result is written here because SyncAccount, which writes it at the end of a
            // sync, is not run for this account.
            PimStoreSetSyncResult(store, account.name, PimNowUtc(), error.empty() ? "no password is kept" : error);
        } else {
            ok = SyncAccount(store, account, password, &result, &failure);
        }
        password.assign(password.size(), '\0');
        // Failed accounts count too: SyncAccount goes on past a calendar that fails, so others may
        // have changed appointments.
        outcome.downloaded += result.downloaded;
        outcome.uploaded += result.uploaded;
        outcome.deleted += result.deleted;
        outcome.conflicts += result.conflicts;
        outcome.skipped += (int)result.skipped.size();
        for (const std::string &skip : result.skipped)
            outcome.skips += Wide(account.name) + L": " + Wide(ObjectNameOf(skip)) + L"\n";
        // A failure does not stop the loop: the remaining accounts are still synced, while ok
        // stays false and each failed account adds its own text to message.
        if (!ok) {
            outcome.ok = false;
            if (!outcome.message.empty())
                outcome.message += L"\n";
            outcome.message += Wide(account.name) + L": " + SyncFailureText(failure);
            // An untrusted certificate is trusted only by the user's naming
            // of its CA; a refused password is mended by giving the new one.
            if (failure == SYNC_FAIL_TLS || failure == SYNC_FAIL_AUTH)
                outcome.message +=
                    std::wstring(L"\n") + LayerText(failure == SYNC_FAIL_TLS ? LT_SYNC_TLS_HINT : LT_SYNC_AUTH_HINT);
        }
    }
    PimStoreClose(store);
    return outcome;
}

bool SyncStartBackground(const std::string &storePath, SyncDoneProc done, PimStore *open)
{
    if (Running)
        return false;
    // The previous worker has posted its callback and has little left to do, but its thread stays
    // joinable until joined, and assigning to a joinable std::thread ends the program.
    if (Worker.joinable())
        Worker.join();
    // A store open at another path would answer with the wrong accounts, so the file at storePath
    // is opened instead.
    if (open && PimStorePath(open) != storePath)
        open = nullptr;
    {
        PimStore *store = open ? open : PimStoreOpen(storePath.empty() ? nullptr : storePath.c_str(), nullptr, nullptr);
        std::vector<PimAccount> accounts;
        bool any = store && PimStoreListAccounts(store, &accounts) == PIM_OK && !accounts.empty();
        // Closes only a connection opened here; the caller's stays open.
        if (store != open)
            PimStoreClose(store);
        if (!any)
            return false;
    }
    Running = true;
    QCoreApplication *app = QCoreApplication::instance();
    // Captured by value, since the worker runs on after this call and its reference parameters are
    // gone.
    Worker = std::thread([storePath, done, app] {
        SyncOutcome outcome = SyncAll(storePath);
        QMetaObject::invokeMethod(
            app,
            [outcome, done] {
                // Cleared before done is called, so that done may itself start the next sync.
                Running = false;
                if (done)
                    done(outcome);
            },
            Qt::QueuedConnection);
    });
    return true;
}

// One account added at a time, beside the syncs.
static std::thread Adder;
// Separate from Running, so an account can be added while a sync runs; each worker opens its own
// connection to the store.
static std::atomic<bool> Adding{false};

static SyncAddOutcome AddInWorker(const std::string &storePath, const PimAccount &account, std::string *password)
{
    SyncAddOutcome outcome;
    outcome.name = account.name;
    PimStore *store = PimStoreOpen(storePath.empty() ? nullptr : storePath.c_str(), nullptr, nullptr);
    SyncAddResult added;
    if (!store) {
        // added.error stays empty on this path, so the message is the failure's text alone.
        added.failure = SYNC_FAIL_STORE;
    } else if (SyncAddAccount(store, account, *password, &added)) {
        outcome.ok = true;
        outcome.calendars = (int)added.calendars.size();
    }
    PimStoreClose(store);
    // Overwrites the worker's own copy of the password, which is why it comes as a pointer.
    password->assign(password->size(), '\0');
    if (!outcome.ok) {
        outcome.failure = added.failure;
        outcome.message = SyncFailureText(added.failure) + (added.error.empty() ? L"" : L"\n" + Wide(added.error));
    }
    return outcome;
}

bool SyncAddAccountBackground(const std::string &storePath, const PimAccount &account, const std::string &password,
                              SyncAddDoneProc done)
{
    if (Adding)
        return false;
    if (Adder.joinable())
        Adder.join();
    Adding = true;
    QCoreApplication *app = QCoreApplication::instance();
    // Capturing password by name would make a const member; secret is a plain string which, with
    // mutable, AddInWorker can overwrite.
    Adder = std::thread([storePath, account, secret = std::string(password), done, app]() mutable {
        SyncAddOutcome outcome = AddInWorker(storePath, account, &secret);
        QMetaObject::invokeMethod(
            app,
            [outcome, done] {
                Adding = false;
                if (done)
                    done(outcome);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void SyncEveryMinutes(int minutes, void (*tick)(void))
{
    // The old timer goes first, so a second call replaces the interval instead of adding another
    // tick. The new one belongs to the calling thread and fires from that thread's event loop; 15
    // minutes become 900000 ms.
    delete Ticker;
    Ticker = nullptr;
    if (minutes <= 0 || !tick)
        return;
    Ticker = new QTimer;
    QObject::connect(Ticker, &QTimer::timeout, tick);
    Ticker->start(minutes * 60 * 1000);
}

void SyncCallLater(int ms, void (*fn)(void))
{
    QTimer::singleShot(ms, fn);
}

// Joining waits for the threads, not for their callbacks: an outcome already posted is delivered
// only if the event loop runs again. Both threads must be joined before the program exits, as
// destroying a joinable std::thread ends it abruptly. With the timer deleted, no later tick can
// start another sync.
void SyncWaitForEnd(void)
{
    if (Worker.joinable())
        Worker.join();
    if (Adder.joinable())
        Adder.join();
    delete Ticker;
    Ticker = nullptr;
}
