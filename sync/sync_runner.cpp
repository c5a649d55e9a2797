#include "sync/sync_runner.h"

#include <cwchar>
#include <string>

#include "appointments/session.h"
#include "monthview/commands.h"
#include "monthview/main_window.h"
#include "monthview/navigation.h"
#include "platform/base/device_config.h"
#include "platform/device/taskbar.h"
#include "platform/sync/background.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "settingsui/settings_sheet.h"
#include "views/program.h"
#include "weekview/week_window.h"

// What the last failed sync said, shown on a tap on the task bar.
static std::wstring LastReport;

// A view refresh that waits while a modal window (an editor, a message)
// is open over the views: they hold appointments of the month.
static bool RefreshPending = false;

static const int RefreshRetryMs = 1000;

// Minutes since the last sync started.
static int MinutesSinceSync = 0;

static void ShowLastReport(void)
{
    MessageBox(MainWindow, LastReport.c_str(), ProgramString(IDS_SYNC_CAPTION), MB_OK | MB_ICONINFORMATION);
}

// The minutes between syncs: the setting when it is one the 動作 page
// offers, else 15.
static int SyncMinutes(void)
{
    const int minutes = AppSettings.SyncInterval;
    return minutes == 0 || minutes == 5 || minutes == 15 || minutes == 60 ? minutes : 15;
}

static void RefreshViewsWhenFree(void)
{
    if (!RefreshPending || MainWindow == nullptr)
        return;
    if (!ViewsTakeInput()) {
        SyncCallLater(RefreshRetryMs, RefreshViewsWhenFree);
        return;
    }
    RefreshPending = false;
    RefreshMonth();
    RefreshWeek();
}

// The objects a sync skipped, the first few of them by name.
static std::wstring SkippedReport(const SyncOutcome &outcome)
{
    enum { NamedSkips = 5 };
    WCHAR line[200];
    swprintf(line, 200, ProgramString(IDS_SYNC_SKIPPED), outcome.skipped);
    std::wstring report = line;
    size_t at = 0;
    for (int named = 0; named < NamedSkips && at < outcome.skips.size(); named++) {
        const size_t end = outcome.skips.find(L'\n', at);
        report += L"\n" + outcome.skips.substr(at, end - at);
        at = end == std::wstring::npos ? end : end + 1;
    }
    if (outcome.skipped > NamedSkips) {
        swprintf(line, 200, ProgramString(IDS_SYNC_SKIPPED_MORE), outcome.skipped - NamedSkips);
        report += std::wstring(L"\n") + line;
    }
    return report;
}

// What the task bar keeps after a sync, and a tap on it shows.
static void SyncEnded(const SyncOutcome &outcome)
{
    const std::wstring skipped = outcome.skipped > 0 ? L"\n\n" + SkippedReport(outcome) : L"";
    if (!outcome.ok) {
        LastReport = ProgramString(IDS_SYNC_FAILED) + (L"\n" + outcome.message) + skipped;
        DeviceSetTaskBarStatus(ProgramString(IDS_SYNC_FAILED_STATUS), ShowLastReport);
    } else if (outcome.conflicts > 0) {
        LastReport = ProgramString(IDS_SYNC_CONFLICTS) + skipped;
        DeviceSetTaskBarStatus(ProgramString(IDS_SYNC_CONFLICTS_STATUS), ShowLastReport);
    } else if (outcome.skipped > 0) {
        LastReport = SkippedReport(outcome);
        DeviceSetTaskBarStatus(ProgramString(IDS_SYNC_SKIPPED_STATUS), ShowLastReport);
    } else {
        DeviceSetTaskBarStatus(L"", nullptr);
    }
    RefreshAccountRows();
    if (outcome.downloaded || outcome.deleted || outcome.conflicts) {
        RefreshPending = true;
        RefreshViewsWhenFree();
    }
}

void SyncNow(void)
{
    MinutesSinceSync = 0;
    if (SyncStartBackground(DeviceStorePath(), SyncEnded, PoomStoreOf(PoomApp)))
        DeviceSetTaskBarStatus(ProgramString(IDS_SYNC_RUNNING_STATUS), nullptr);
}

// Once a minute: a sync when the interval the settings name has passed.
static void MinuteTick(void)
{
    const int minutes = SyncMinutes();
    if (minutes > 0 && ++MinutesSinceSync >= minutes)
        SyncNow();
}

static void SyncCommand(HWND)
{
    SyncNow();
}

void InstallSyncCommand(void)
{
    AddViewCommand(IDM_SYNC, SyncCommand);
    // An account added on the settings sheet brings its appointments at once.
    AccountAddedHook = SyncNow;
}

void StartSyncSchedule(void)
{
    SyncNow();
    SyncEveryMinutes(1, MinuteTick);
}

void StopSyncs(void)
{
    SyncWaitForEnd();
}
