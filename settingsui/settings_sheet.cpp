#include "settingsui/settings_sheet.h"

#include "categories/colour_rules.h"
#include "platform/base/device_config.h"
#include "platform/pim/store.h"
#include "resources/dialogs.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "settings/settings_file.h"
#include "settingsui/pages.h"
#include "settingsui/working_copy.h"
#include "views/surfaces.h"
#include "views/view_window.h"

// The instance the open sheet loads its menu from, and that menu: the menu
// bar does not own it, so the sheet frees it when it has closed.
static HINSTANCE SheetInstance;
static HMENU SheetMenu;

int SettingsSheetCallback(HWND sheet, UINT message, LPARAM)
{
    if (message == PSCB_INITIALIZED) {
        SheetMenu = LoadMenu(SheetInstance, MAKEINTRESOURCE(IDM_SHEET_MENU));
        CreateMenuBarOf(sheet, SheetMenu, SheetInstance);
        return 0;
    }
    if (message == PSCB_GETVERSION)
        return COMCTL32_VERSION;
    return 0;
}

// Commits the working copy and writes all five files, each tried whatever
// became of the others. Returns TRUE when every file was written.
static BOOL CommitAndSave(HWND owner)
{
    CommitWorkingCopy();
    const int categories = SaveCategoryRules();
    const int busy = SaveBusyRules();
    const int sensitivity = SaveSensitivityRules();
    const int calendars = SaveCalendarRules();
    const int settings = WriteSettingsFile();
    CreateViewSurfaces(owner);
    return categories && busy && sensitivity && calendars && settings;
}

// The calendars' colours from the store (none when it cannot be read).
static void LoadStoreCalendarRules(void)
{
    const char *path = DeviceStorePath();
    PimStore *store = PimStoreOpen(path && *path ? path : nullptr, nullptr, nullptr);
    std::vector<PimCalendar> calendars;
    if (store == nullptr || PimStoreListCalendars(store, &calendars) != PIM_OK)
        calendars.clear();
    PimStoreClose(store);
    LoadCalendarRules(calendars);
}

static PROPSHEETPAGE SheetPage(HINSTANCE instance, int dialog, UINT title, DLGPROC proc)
{
    PROPSHEETPAGE page = {};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_USETITLE | PSP_PREMATURE;
    page.hInstance = instance;
    page.pszTemplate = MAKEINTRESOURCE(dialog);
    page.pszTitle = ProgramString(title);
    page.pfnDlgProc = proc;
    return page;
}

void OpenSettingsSheet(HWND owner, HINSTANCE instance)
{
    const PROPSHEETPAGE pages[] = {
        SheetPage(instance, IDD_BEHAVIOUR, IDS_PAGE_BEHAVIOUR, BehaviourPage),
        SheetPage(instance, IDD_BACKGROUND, IDS_PAGE_BACKGROUND, BackgroundPage),
        SheetPage(instance, IDD_TEXT_COLOUR, IDS_PAGE_TEXT_COLOUR, TextColourPage),
        SheetPage(instance, IDD_APPT_COLOUR, IDS_PAGE_APPT_COLOUR, ApptColourPage),
        SheetPage(instance, IDD_ACCOUNTS, IDS_PAGE_ACCOUNTS, AccountPage),
        SheetPage(instance, IDD_ABOUT, IDS_PAGE_ABOUT, AboutPage),
    };
    PROPSHEETHEADER header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_MAXIMIZE | PSH_USECALLBACK | PSH_PROPSHEETPAGE;
    header.hwndParent = owner;
    header.hInstance = instance;
    header.pszCaption = ProgramString(IDS_SETTINGS_CAPTION);
    header.nPages = sizeof pages / sizeof pages[0];
    header.nStartPage = 0;
    header.ppsp = pages;
    header.pfnCallback = SettingsSheetCallback;

    // Categories made on the device since the last look appear on the page,
    // and the calendars of the accounts as they are now.
    LoadCategories();
    LoadStoreCalendarRules();
    WorkingSettings.changed = 0;
    TakeWorkingCopy();
    SheetInstance = instance;
    const intptr_t confirmed = PropertySheet(&header);
    if (SheetMenu) {
        DestroyMenu(SheetMenu);
        SheetMenu = nullptr;
    }
    // Only a confirmed sheet commits: the colour-by switch of the appointment
    // page may have raised the flag before the user cancelled.
    if (confirmed == 1 && WorkingSettings.changed) {
        if (!CommitAndSave(owner))
            MessageBox(owner, ProgramString(IDS_SETTINGS_NOT_SAVED), ProgramString(IDS_ERROR_CAPTION),
                       MB_OK | MB_ICONERROR);
    }
    WorkingSettings.changed = 0;
    FreeWorkingCopy();
}

// ---- The About page ----------------------------------------------------------

// The program's icon drawn on the page's background, made once and kept for
// the process (the page is made each time the sheet opens).
static HBITMAP AboutIconBitmap(HWND picture)
{
    static HBITMAP bitmap;
    if (bitmap)
        return bitmap;
    RECT r;
    GetClientRect(picture, &r);
    HDC screen = GetDC(picture);
    if (screen == nullptr)
        return nullptr;
    bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    ReleaseDC(picture, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    if (bitmap == nullptr || dc == nullptr) {
        if (dc)
            DeleteDC(dc);
        return bitmap;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    HICON icon = LoadIcon((HINSTANCE)GetWindowLong(picture, GWL_HINSTANCE), MAKEINTRESOURCE(IDI_MEBIRAKO));
    const int size = r.right < r.bottom ? r.right : r.bottom;
    if (icon)
        DrawIconEx(dc, (r.right - size) / 2, (r.bottom - size) / 2, icon, size, size, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

BOOL AboutPage(HWND page, UINT msg, WPARAM, LPARAM)
{
    if (msg != WM_INITDIALOG)
        return FALSE;
    SHINITDLGINFO info = {SHIDIM_FLAGS, page, SHIDIF_WANTSCROLLBAR | SHIDIF_SIPDOWN | SHIDIF_SIZEDLGFULLSCREEN};
    SHInitDialog(&info);
    if (HWND picture = GetDlgItem(page, IDC_ABOUT_ICON))
        SendMessage(picture, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)AboutIconBitmap(picture));
    return TRUE;
}
