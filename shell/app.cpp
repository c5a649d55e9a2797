#include "shell/app.h"

#include "appointments/appt_commands.h"
#include "appointments/month_query.h"
#include "appointments/session.h"
#include "calendar/almanac.h"
#include "calendar/month_model.h"
#include "categories/categories.h"
#include "categories/colour_rules.h"
#include "categories/volume.h"
#include "monthview/day_pane.h"
#include "monthview/main_window.h"
#include "monthview/month_grid.h"
#include "monthview/open_file.h"
#include "platform/apptscreens/appt_screens.h"
#include "platform/base/kernel.h"
#include "platform/base/resource.h"
#include "print/print_menu.h"
#include "reminders/program_reminders.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "search/find.h"
#include "settings/settings_file.h"
#include "settings/settings_place.h"
#include "sync/sync_runner.h"
#include "views/surfaces.h"
#include "weekview/week_window.h"
#include "yearview/year_window.h"

#include <cwchar>

// The class record both window classes share.
// The summary screen's note of a day: its 六曜 (none outside the almanac's
// years).
static void RokuyoNote(int year, unsigned month, unsigned day, WCHAR *out, int size)
{
    KoyomiDay k;
    out[0] = 0;
    if (size > 0 && KoyomiOfDay(year, (int)month, (int)day, &k))
        swprintf(out, (size_t)size, L"%ls", RokuyoName(k.rokuyo));
}

static ATOM RegisterViewClass(HINSTANCE instance, LPCWSTR className, WNDPROC proc)
{
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(IDI_MEBIRAKO));
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = className;
    return RegisterClass(&wc);
}

ATOM RegisterMainWindowClass(HINSTANCE instance, LPCWSTR className)
{
    return RegisterViewClass(instance, className, MainWndProc);
}

ATOM RegisterWeekWindowClass(HINSTANCE instance, LPCWSTR className)
{
    return RegisterViewClass(instance, className, WeekWindowProc);
}

// Hands the file of the command line, if any, to the running program.
static void PassFileTo(HWND running, LPCWSTR file)
{
    if (file == nullptr || file[0] == 0)
        return;
    COPYDATASTRUCT data = {COPYDATA_OPEN_FILE, (DWORD)((wcslen(file) + 1) * sizeof(WCHAR)), (void *)file};
    SendMessage(running, WM_COPYDATA, 0, (LPARAM)&data);
}

BOOL InitInstance(HINSTANCE instance, int show, LPCWSTR file)
{
    AppInstance = instance;
    SetOutOfMemoryReport(ShowOutOfMemory);
    SHInitExtraControls();
    InstallFindCommand();
    InstallYearViewCommand();
    InstallPrintCommand();
    InstallSyncCommand();
    WCHAR title[StringBufferSize], mainClass[StringBufferSize], weekClass[StringBufferSize];
    LoadString(instance, IDS_APP_TITLE, title, StringBufferSize);
    LoadString(instance, IDS_MAIN_CLASS, mainClass, StringBufferSize);
    LoadString(instance, IDS_WEEK_CLASS, weekClass, StringBufferSize);

    if (HWND running = FindWindow(mainClass, title)) {
        SetForegroundWindow((HWND)((uintptr_t)running | 1));
        if (!PassAlarmTo(running, file))
            PassFileTo(running, file);
        return FALSE;
    }
    ReadSettingsFile();
    SetSummaryDayNote(RokuyoNote);
    if (!RegisterMainWindowClass(instance, mainClass) || !RegisterWeekWindowClass(instance, weekClass))
        return FALSE;
    MainWindow = CreateWindow(mainClass, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (MainWindow == nullptr)
        return FALSE;
    FitAboveMenuBar(MainWindow, MainMenuBar);
    PrevMonthImages = LoadScaledImageList(instance, MAKEINTRESOURCE(IDB_PREV_MONTH), 36, 0, CLR_NONE, IMAGE_BITMAP, 0);
    NextMonthImages = LoadScaledImageList(instance, MAKEINTRESOURCE(IDB_NEXT_MONTH), 36, 0, CLR_NONE, IMAGE_BITMAP, 0);
    CreateViewSurfaces(MainWindow);

    const int error = LoadStartupData(MainWindow);
    if (error != 0) {
        ShowErrorString(MainWindow, error);
        return FALSE;
    }
    ShowWindow(MainWindow, show);
    UpdateWindow(MainWindow);
    ReportBrokenSettings(MainWindow);
    StartProgramReminders(MainWindow);
    if (!OpenAlarmOfCommandLine(file))
        OpenCalendarFile(MainWindow, file);
    StartSyncSchedule();
    return TRUE;
}

void ReportBrokenSettings(HWND owner)
{
    WCHAR text[4 * SETTINGS_PATH_CAPACITY + 200];
    if (TakeBrokenSettingsReport(text, sizeof text / sizeof text[0]))
        MessageBox(owner, text, ProgramString(IDS_SETTINGS_FILE_CAPTION), MB_OK | MB_ICONWARNING);
}

int LoadStartupData(HWND mainWindow)
{
    int error;
    if ((error = MountPimVolume()) != 0 || (error = LoadCategories()) != 0 || (error = LoadColourRules()) != 0 ||
        (error = PoomCreate(mainWindow)) != 0 || (error = PoomOpenCalendar()) != 0)
        return error;
    InstallMonthQuery();
    MonthModel.selection = NoSelection;
    SYSTEMTIME now;
    GetLocalTime(&now);
    BuildMonthModel(&now);
    RenderMonthGrid();
    RenderDayPane();
    DrawCursor(NoSelection);
    return 0;
}

// Releases everything start-up made, in the fixed order.
static void Shutdown(void)
{
    StopSyncs();
    StopProgramReminders();
    UnmountPimVolume();
    FreeCategories();
    ReleaseApptClipboard();  // a pending cut stays where it is
    PoomClose();
    ClearMonthCells();
    FreeMonthAppointments();
    FreeBusyRules();
    FreeSensitivityRules();
    FreeCalendarRules();
    CoUninitialize();
}

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int show)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (!InitInstance(instance, show, commandLine))
        return 0;
    HACCEL accelerators = LoadAccelerators(instance, MAKEINTRESOURCE(IDA_MAIN));
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        if (!TranslateAccelerator(msg.hwnd, accelerators, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    Shutdown();
    return (int)msg.wParam;
}
