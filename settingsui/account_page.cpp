// The "アカウント" page: the accounts whose calendars the program syncs
// (list, add with URL, user and password, change the user, password or CA
// file, remove) and the calendar that new appointments go to. An account
// is added, changed or removed at once, as the server and the user answer
// (the sheet's キャンセル does not bring a removed one back); the default
// calendar changes with the sheet's OK. 変更 fills the add's fields with
// the chosen account's, its URL fixed, and its 保存 keeps what they hold;
// the password field left empty keeps the password.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/base/device_config.h"
#include "platform/base/kernel.h"
#include "platform/pim/calendars.h"
#include "platform/pim/store.h"
#include "platform/sync/accounts.h"
#include "platform/sync/background.h"
#include "resources/dialogs.h"
#include "resources/resources.h"
#include "settingsui/pages.h"
#include "settingsui/settings_sheet.h"

void (*AccountAddedHook)(void) = nullptr;

// The page while it is open (an add's answer may come after it closed),
// the accounts of its list and the calendars of its default choice, in
// the order shown.
static HWND OpenPage;
static std::vector<PimAccount> ListedAccounts;
static std::vector<int64_t> DefaultChoices;
static int64_t DefaultShown = PIM_LOCAL_CALENDAR;
// The account the fields change, "" while they add one.
static std::string Changing;

static std::wstring Wide(const std::string &utf8)
{
    WCHAR *w = WideFromUtf8(utf8.c_str());
    std::wstring out = w ? w : L"";
    free(w);
    return out;
}

static std::string Utf8(const std::wstring &wide)
{
    char *u = Utf8FromWide(wide.c_str());
    std::string out = u ? u : "";
    free(u);
    return out;
}

static std::wstring FieldText(HWND page, int id)
{
    WCHAR text[1024] = {0};
    GetDlgItemText(page, id, text, 1024);
    std::wstring out = text;
    explicit_bzero(text, sizeof text);
    return out;
}

static PimStore *OpenStore(std::string *error)
{
    const char *path = DeviceStorePath();
    return PimStoreOpen(path && *path ? path : nullptr, nullptr, error);
}

// Shows text in a warning box titled as the page.
static void Warn(HWND owner, LPCWSTR text)
{
    MessageBox(owner, text, ProgramString(IDS_PAGE_ACCOUNTS), MB_OK | MB_ICONWARNING);
}

// An account's row: name, user and when it last synced.
static std::wstring AccountRow(const PimAccount &a)
{
    std::wstring row = Wide(a.name);
    if (!a.user.empty())
        row += L"  " + Wide(a.user);
    if (!a.lastError.empty()) {
        row += std::wstring(L"  ") + ProgramString(IDS_ACCOUNT_SYNC_FAILED);
    } else if (a.lastSync == 0) {
        row += std::wstring(L"  ") + ProgramString(IDS_ACCOUNT_NOT_SYNCED);
    } else {
        time_t t = (time_t)a.lastSync;
        tm local;
        localtime_r(&t, &local);
        WCHAR when[32];
        wcsftime(when, 32, L"%m/%d %H:%M", &local);
        row += std::wstring(L"  ") + when;
    }
    return row;
}

// Reads the accounts and calendars into the list and the default choice.
static void FillPage(HWND page)
{
    SendDlgItemMessage(page, IDC_ACCOUNT_LIST, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(page, IDC_DEFAULT_CALENDAR, CB_RESETCONTENT, 0, 0);
    ListedAccounts.clear();
    DefaultChoices.clear();
    std::string error;
    PimStore *store = OpenStore(&error);
    std::vector<PimCalendar> calendars;
    int64_t chosen = PIM_LOCAL_CALENDAR;
    if (store == nullptr || PimStoreListAccounts(store, &ListedAccounts) != PIM_OK ||
        PimStoreListCalendars(store, &calendars) != PIM_OK || PimStoreDefaultCalendar(store, &chosen) != PIM_OK) {
        PimStoreClose(store);
        ListedAccounts.clear();
        SetDlgItemText(page, IDC_ACCOUNT_STATUS, ProgramString(IDS_ACCOUNT_STORE_UNREADABLE));
        return;
    }
    PimStoreClose(store);
    for (const PimAccount &a : ListedAccounts)
        SendDlgItemMessage(page, IDC_ACCOUNT_LIST, LB_ADDSTRING, 0, (LPARAM)AccountRow(a).c_str());
    for (const PimCalendar &c : calendars) {
        if (c.readOnly)
            continue;
        DefaultChoices.push_back(c.id);
        SendDlgItemMessage(page, IDC_DEFAULT_CALENDAR, CB_ADDSTRING, 0, (LPARAM)Wide(c.name).c_str());
        if (c.id == chosen)
            SendDlgItemMessage(page, IDC_DEFAULT_CALENDAR, CB_SETCURSEL, DefaultChoices.size() - 1, 0);
    }
    DefaultShown = chosen;
}

void RefreshAccountRows(void)
{
    if (OpenPage == nullptr)
        return;
    std::string error;
    PimStore *store = OpenStore(&error);
    std::vector<PimAccount> accounts;
    const bool read = store && PimStoreListAccounts(store, &accounts) == PIM_OK;
    PimStoreClose(store);
    // Only the rows' words change: the same accounts, in the same order.
    bool same = read && accounts.size() == ListedAccounts.size();
    for (size_t i = 0; same && i < accounts.size(); i++)
        same = accounts[i].name == ListedAccounts[i].name;
    if (!same)
        return;
    const LRESULT selected = SendDlgItemMessage(OpenPage, IDC_ACCOUNT_LIST, LB_GETCURSEL, 0, 0);
    ListedAccounts = accounts;
    SendDlgItemMessage(OpenPage, IDC_ACCOUNT_LIST, LB_RESETCONTENT, 0, 0);
    for (const PimAccount &a : ListedAccounts)
        SendDlgItemMessage(OpenPage, IDC_ACCOUNT_LIST, LB_ADDSTRING, 0, (LPARAM)AccountRow(a).c_str());
    SendDlgItemMessage(OpenPage, IDC_ACCOUNT_LIST, LB_SETCURSEL, selected, 0);
}

// The name of a new account: its server's host, numbered when taken.
static std::string NameFor(const std::string &url)
{
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    std::string host = url.substr(start, url.find_first_of("/:?#", start) - start);
    if (!SyncValidAccountName(host))
        host = "account";
    std::string name = host;
    for (int n = 2;; n++) {
        bool taken = false;
        for (const PimAccount &a : ListedAccounts)
            taken |= a.name == name;
        if (!taken)
            return name;
        name = host + " " + std::to_string(n);
    }
}

// The fields back to adding a new account, empty.
static void ShowAddForm(HWND page)
{
    Changing.clear();
    for (int id : {IDC_ACCOUNT_URL, IDC_ACCOUNT_USER, IDC_ACCOUNT_PASSWORD, IDC_ACCOUNT_CA_FILE})
        SetDlgItemText(page, id, L"");
    EnableWindow(GetDlgItem(page, IDC_ACCOUNT_URL), TRUE);
    SetDlgItemText(page, IDC_ACCOUNT_FORM_TITLE, ProgramString(IDS_ACCOUNT_ADD_TITLE));
    SetDlgItemText(page, IDC_ACCOUNT_ADD, ProgramString(IDS_ACCOUNT_ADD_BUTTON));
    SetDlgItemText(page, IDC_ACCOUNT_CHANGE, ProgramString(IDS_ACCOUNT_CHANGE_BUTTON));
    SetDlgItemText(page, IDC_ACCOUNT_STATUS, L"");
}

static void AddEnded(const SyncAddOutcome &outcome)
{
    if (OpenPage == nullptr)
        return;
    EnableWindow(GetDlgItem(OpenPage, IDC_ACCOUNT_ADD), TRUE);
    SetDlgItemText(OpenPage, IDC_ACCOUNT_STATUS, L"");
    if (!outcome.ok) {
        std::wstring text = ProgramString(IDS_ACCOUNT_ADD_FAILED) + (L"\n" + outcome.message);
        if (outcome.failure == SYNC_FAIL_TLS)
            text += std::wstring(L"\n\n") + ProgramString(IDS_ACCOUNT_NAME_THE_CA);
        Warn(OpenPage, text.c_str());
        return;
    }
    ShowAddForm(OpenPage);
    FillPage(OpenPage);
    if (AccountAddedHook)
        AccountAddedHook();
}

// The fields holding the chosen account's login to change (変更), or back
// to adding (取消). Not while an add waits for its server.
static void ToggleChangeForm(HWND page)
{
    if (!Changing.empty() || !IsWindowEnabled(GetDlgItem(page, IDC_ACCOUNT_ADD))) {
        if (!Changing.empty())
            ShowAddForm(page);
        return;
    }
    const LRESULT row = SendDlgItemMessage(page, IDC_ACCOUNT_LIST, LB_GETCURSEL, 0, 0);
    if (row < 0 || (size_t)row >= ListedAccounts.size()) {
        MessageBox(page, ProgramString(IDS_ACCOUNT_CHOOSE_TO_CHANGE), ProgramString(IDS_PAGE_ACCOUNTS),
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    const PimAccount &a = ListedAccounts[(size_t)row];
    Changing = a.name;
    SetDlgItemText(page, IDC_ACCOUNT_URL, Wide(a.url).c_str());
    EnableWindow(GetDlgItem(page, IDC_ACCOUNT_URL), FALSE);
    SetDlgItemText(page, IDC_ACCOUNT_USER, Wide(a.user).c_str());
    SetDlgItemText(page, IDC_ACCOUNT_PASSWORD, L"");
    SetDlgItemText(page, IDC_ACCOUNT_CA_FILE, Wide(a.caFile).c_str());
    SetDlgItemText(page, IDC_ACCOUNT_FORM_TITLE, ProgramString(IDS_ACCOUNT_CHANGE_TITLE));
    SetDlgItemText(page, IDC_ACCOUNT_ADD, ProgramString(IDS_ACCOUNT_SAVE_BUTTON));
    SetDlgItemText(page, IDC_ACCOUNT_CHANGE, ProgramString(IDS_ACCOUNT_STOP_BUTTON));
    SetDlgItemText(page, IDC_ACCOUNT_STATUS, ProgramString(IDS_ACCOUNT_PASSWORD_TO_CHANGE));
}

// 保存: the changed account's user, password (when one is typed) and CA
// file, then a sync that tries them.
static void ChangeAccount(HWND page)
{
    PimAccount old;
    for (const PimAccount &a : ListedAccounts)
        if (a.name == Changing)
            old = a;
    SyncAccountChange change;
    change.user = Utf8(FieldText(page, IDC_ACCOUNT_USER));
    change.caFile = Utf8(FieldText(page, IDC_ACCOUNT_CA_FILE));
    if (!change.caFile->empty() && !SyncCaFileReadable(*change.caFile)) {
        Warn(page, ProgramString(IDS_ACCOUNT_CA_UNREADABLE));
        return;
    }
    std::wstring typed = FieldText(page, IDC_ACCOUNT_PASSWORD);
    if (!typed.empty())
        change.password = Utf8(typed);
    explicit_bzero(&typed[0], typed.size() * sizeof(WCHAR));
    if (!change.user->empty() && old.user.empty() && !change.password) {
        Warn(page, ProgramString(IDS_ACCOUNT_NO_PASSWORD));
        return;
    }
    std::string error;
    PimStore *store = OpenStore(&error);
    SecretPlace place = SECRET_NOWHERE;
    const bool ok = store && SyncChangeAccount(store, Changing, change, &place, &error);
    PimStoreClose(store);
    if (change.password)
        change.password->assign(change.password->size(), '\0');
    if (!ok) {
        Warn(page, (ProgramString(IDS_ACCOUNT_CHANGE_FAILED) + (L"\n" + Wide(error))).c_str());
        return;
    }
    ShowAddForm(page);
    FillPage(page);
    if (AccountAddedHook)
        AccountAddedHook();
}

static void AddAccount(HWND page)
{
    if (!Changing.empty()) {
        ChangeAccount(page);
        return;
    }
    PimAccount account;
    account.url = Utf8(FieldText(page, IDC_ACCOUNT_URL));
    account.user = Utf8(FieldText(page, IDC_ACCOUNT_USER));
    account.caFile = Utf8(FieldText(page, IDC_ACCOUNT_CA_FILE));
    account.subscription = account.url.compare(0, 6, "webcal") == 0;
    account.name = NameFor(account.url);
    std::string why;
    if (!SyncValidServerUrl(account.url, account.subscription, &why)) {
        Warn(page, ProgramString(IDS_ACCOUNT_BAD_URL));
        return;
    }
    if (!account.caFile.empty() && !SyncCaFileReadable(account.caFile)) {
        Warn(page, ProgramString(IDS_ACCOUNT_CA_UNREADABLE));
        return;
    }
    std::wstring typed = FieldText(page, IDC_ACCOUNT_PASSWORD);
    std::string password = Utf8(typed);
    explicit_bzero(&typed[0], typed.size() * sizeof(WCHAR));
    if (!account.user.empty() && password.empty()) {
        Warn(page, ProgramString(IDS_ACCOUNT_NO_PASSWORD));
        return;
    }
    const char *path = DeviceStorePath();
    if (SyncAddAccountBackground(path ? path : "", account, password, AddEnded)) {
        EnableWindow(GetDlgItem(page, IDC_ACCOUNT_ADD), FALSE);
        SetDlgItemText(page, IDC_ACCOUNT_STATUS, ProgramString(IDS_ACCOUNT_CHECKING));
    }
    password.assign(password.size(), '\0');
}

static void RemoveAccount(HWND page)
{
    const LRESULT row = SendDlgItemMessage(page, IDC_ACCOUNT_LIST, LB_GETCURSEL, 0, 0);
    if (row < 0 || (size_t)row >= ListedAccounts.size()) {
        MessageBox(page, ProgramString(IDS_ACCOUNT_CHOOSE_TO_REMOVE), ProgramString(IDS_PAGE_ACCOUNTS),
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    const std::string name = ListedAccounts[(size_t)row].name;
    const std::wstring wideName = Wide(name);
    std::vector<WCHAR> question(wcslen(ProgramString(IDS_ACCOUNT_REMOVE_QUESTION)) + wideName.size() + 1);
    swprintf(question.data(), question.size(), ProgramString(IDS_ACCOUNT_REMOVE_QUESTION), wideName.c_str());
    if (MessageBox(page, question.data(), ProgramString(IDS_PAGE_ACCOUNTS), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::string error;
    PimStore *store = OpenStore(&error);
    int64_t removed = 0;
    const bool ok = store && SyncRemoveAccount(store, name, &removed, &error);
    PimStoreClose(store);
    if (!ok)
        Warn(page, ProgramString(IDS_ACCOUNT_REMOVE_FAILED));
    else if (!error.empty())
        Warn(page, ProgramString(IDS_ACCOUNT_PASSWORD_KEPT));
    if (Changing == name)
        ShowAddForm(page);
    FillPage(page);
}

// The sheet's OK: the calendar chosen for new appointments.
static void Apply(HWND page)
{
    const LRESULT choice = SendDlgItemMessage(page, IDC_DEFAULT_CALENDAR, CB_GETCURSEL, 0, 0);
    if (choice < 0 || (size_t)choice >= DefaultChoices.size() || DefaultChoices[(size_t)choice] == DefaultShown)
        return;
    std::string error;
    PimStore *store = OpenStore(&error);
    const bool ok = store && PimStoreSetDefaultCalendar(store, DefaultChoices[(size_t)choice]) == PIM_OK;
    PimStoreClose(store);
    if (!ok)
        Warn(page, ProgramString(IDS_DEFAULT_CALENDAR_FAILED));
}

BOOL AccountPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SHINITDLGINFO info = {SHIDIM_FLAGS, page, SHIDIF_WANTSCROLLBAR | SHIDIF_SIPDOWN | SHIDIF_SIZEDLGFULLSCREEN};
        SHInitDialog(&info);
        OpenPage = page;
        Changing.clear();
        FillPage(page);
        return TRUE;
    }
    case WM_DESTROY:
        if (OpenPage == page)
            OpenPage = nullptr;
        return FALSE;
    case WM_NOTIFY: {
        const NMHDR *n = (const NMHDR *)lParam;
        if (n && n->code == PSN_APPLY)
            Apply(page);
        SetWindowLong(page, DWL_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ACCOUNT_ADD:
            AddAccount(page);
            return TRUE;
        case IDC_ACCOUNT_REMOVE:
            RemoveAccount(page);
            return TRUE;
        case IDC_ACCOUNT_CHANGE:
            ToggleChangeForm(page);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
