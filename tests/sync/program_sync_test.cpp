// The program's syncs through the headless driver, against Radicale: one
// at start, 同期 in the メニュー, the task bar while it runs and after it
// failed (a tap tells why), the views showing what came down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/device_config.h"
#include "platform/desktop/secrets.h"
#include "platform/device/device.h"
#include "platform/net/dav.h"
#include "platform/pim/calendars.h"
#include "platform/pim/store.h"
#include "platform/sync/accounts.h"
#include "platform/sync/discover.h"
#include "resources/dialogs.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/drive_commands.h"
#include "sync/sync_runner.h"
#include "tests/common/view_commands.h"
#include "tests/net/dav_server.h"
#include "tests/sync/dav_account.h"

namespace {

const int FixedClock = setenv("MEBIRAKO_NOW", "2026-12-22T09:00", 1);

// The layer reads MEBIRAKO_STORE once a process: one folder for the whole
// run (store, configuration), removed at exit; no Secret Service.
const std::string &Folder()
{
    static const std::string folder = [] {
        std::string dir = MakeTempDir("mebirako-program-sync");
        setenv("MEBIRAKO_STORE", (dir + "/pim.vol").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        static std::string removed = dir;
        atexit([] { RemoveTree(removed); });
        return dir;
    }();
    return folder;
}

std::string Event(const std::string &uid, const std::string &summary)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261224T100000\r\nDTEND:20261224T110000\r\nSUMMARY:" + summary +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

class ProgramSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string store = Folder() + "/pim.vol";
        for (const char *suffix : {"", "-wal", "-shm"})
            remove((store + suffix).c_str());
        std::string error;
        ASSERT_TRUE(StartDavServer(RADICALE, &server, &error)) << error;
        PimAccount account;
        account.name = "work";
        account.url = server.baseUrl + "/";
        SecretPlace place;
        ASSERT_NO_FATAL_FAILURE(AddAccount(server, account, &place));
        EXPECT_EQ(place, SECRET_FILE);
        phone = HttpSessionOpen(DavUserOptions(server));
    }
    void TearDown() override
    {
        HttpSessionClose(phone);
        StopDavServer(&server);
    }
    void PhonePut(const std::string &uid, const std::string &summary, const std::string &ifMatch = "")
    {
        std::string etag;
        DavError e;
        ASSERT_EQ(DavPut(phone, server.calendarUrl + uid + ".ics", Event(uid, summary), ifMatch, &etag, &e), DAV_OK)
            << e.message;
    }
    // Adds account (its name and url set) for server's user to the
    // program's store, with its password where the program finds it.
    static void AddAccount(const DavServer &server, PimAccount account, SecretPlace *place)
    {
        PimStore *s = PimStoreOpen((Folder() + "/pim.vol").c_str(), nullptr, nullptr);
        ASSERT_NE(s, nullptr);
        std::vector<PimCalendar> calendars;
        std::string error;
        const bool added = AddDavAccount(s, server, &account, &calendars, &error);
        PimStoreClose(s);
        ASSERT_TRUE(added) << error;
        ASSERT_TRUE(SecretSave(account.name, server.password, place, &error)) << error;
    }
    static std::string Drive(const std::string &script)
    {
        EXPECT_EQ(FixedClock, 0);
        SetDeviceConfig(480, 640, 192);
        RegisterDriveCommands();
        RegisterViewTestCommands();
        std::string output, errors;
        EXPECT_EQ(DriveProgram(WinMain, ProgramResources(), script, &output, &errors), 0) << errors;
        return output;
    }
    DavServer server;
    HttpSession *phone = nullptr;
};

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

const std::string SyncCommand = "command " + std::to_string(IDM_SYNC) + "\n";
const std::string EditCommand = "command " + std::to_string(IDM_EDIT) + "\n";

// Waits until the task bar no longer says that a sync runs.
const std::string WaitForSync = "wait 200\nwait 3000\n";

TEST_F(ProgramSync, AtStartAndFromTheMenuTheViewsShowWhatCameDown)
{
    PhonePut("p1", "電話の予定");
    std::string out = Drive(WaitForSync + "goto 2026 12 24\ndump\n" + SyncCommand + "dump\n");
    EXPECT_TRUE(Contains(out, "10:00 - 11:00 電話の予定")) << out;
    EXPECT_FALSE(Contains(out, "status \"同期失敗\"")) << out;

    // A change on the phone comes down when 同期 is chosen.
    DavObject current;
    DavError e;
    ASSERT_EQ(DavGet(phone, server.calendarUrl + "p1.ics", &current, &e), DAV_OK);
    out = Drive("wait 3000\n");  // the start's sync finds nothing new
    PhonePut("p1", "電話で変更", current.etag);
    out = Drive(SyncCommand + "dump\n" + WaitForSync + "goto 2026 12 24\ndump\n");
    EXPECT_TRUE(Contains(out, "status \"同期中…\"")) << out;
    EXPECT_TRUE(Contains(out.substr(out.rfind("id=1013")), "電話で変更")) << out;
}

// What a sync brings down while a summary is open over the views waits for
// it to close, in the month view as in the week view: rebuilding them would
// take away the appointment it shows.
TEST_F(ProgramSync, AnOpenSummaryHoldsTheRefreshUntilItCloses)
{
    PhonePut("p1", "電話の予定");
    Drive(WaitForSync);
    DriveRegisterCommand("sync-now", [](const std::string &) {
        SyncNow();
        return std::string();
    });
    const std::string fromMonth = "dblclick 100 445\n", fromWeek = "command 32785\nkey Return\nkey Right\n";
    int round = 0;
    for (const std::string &open : {fromMonth, fromWeek}) {
        SCOPED_TRACE(open);
        DavObject current;
        DavError e;
        ASSERT_EQ(DavGet(phone, server.calendarUrl + "p1.ics", &current, &e), DAV_OK);
        const std::string was = round == 0 ? "電話の予定" : "電話で変更", now = round == 0 ? "電話で変更" : "電話で再変更";
        DriveRegisterCommand("phone-change", [this, etag = current.etag, now](const std::string &) {
            PhonePut("p1", now, etag);
            return std::string();
        });
        const std::string out = Drive(WaitForSync + "goto 2026 12 24\n" + open + "phone-change\nsync-now\n" +
                                      WaitForSync + "dump\nanswer 1\nwait 1500\ndump\n");
        const size_t closed = out.rfind("modal screen");
        ASSERT_NE(closed, std::string::npos) << out;
        EXPECT_TRUE(Contains(out.substr(0, closed), was)) << out;
        EXPECT_FALSE(Contains(out.substr(0, closed), now)) << out;
        EXPECT_TRUE(Contains(out.substr(closed), now)) << out;
        round++;
    }
}

TEST_F(ProgramSync, AFailureShowsInTheTaskBarAndATapSaysWhy)
{
    StopDavServer(&server);
    std::string out = Drive(WaitForSync + "dump\ntap 400 10\ndump\nanswer 1\n");
    EXPECT_TRUE(Contains(out, "status \"同期失敗\"")) << out;
    EXPECT_TRUE(Contains(out, "サーバーに接続できませんでした。")) << out;
}

// A server object the store cannot take: the rest comes down, and the task
// bar says so; a tap names the object and why.
TEST_F(ProgramSync, ASkippedServerObjectShowsInTheTaskBarAndATapNamesIt)
{
    PhonePut("good", "読める予定");
    ASSERT_TRUE(SeedCalendar(server, {{"old.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\n"
                                                  "BEGIN:VEVENT\r\nUID:old\r\nDTSTAMP:20260101T000000Z\r\n"
                                                  "DTSTART:15000105T010000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"}}));
    const char *shot = getenv("MEBIRAKO_SHOT");
    std::string out = Drive(WaitForSync + "goto 2026 12 24\ndump\ntap 400 10\ndump\n" +
                            (shot ? "shot " + std::string(shot) + "\n" : "") + "answer 1\n");
    EXPECT_TRUE(Contains(out, "status \"同期: 読めない予定あり\"")) << out;
    EXPECT_TRUE(Contains(out, "サーバーの予定のうち 1 件は読めないため")) << out;
    EXPECT_TRUE(Contains(out, "work: old.ics: not an event the store can take")) << out;
    EXPECT_TRUE(Contains(out, "読める予定")) << out;
}

// A server whose certificate is no longer trusted: the tap on the task bar
// says how to trust it.
TEST_F(ProgramSync, AnUntrustedCertificateSaysHowToTrustIt)
{
    DavServer secure, other;
    std::string error;
    ASSERT_TRUE(StartDavServer(RADICALE, &secure, &error, true)) << error;
    ASSERT_TRUE(StartDavServer(RADICALE, &other, &error, true)) << error;
    PimAccount account;
    account.name = "secure";
    account.url = secure.baseUrl + "/";
    account.caFile = Folder() + "/ca.pem";
    std::filesystem::copy_file(secure.caFile, account.caFile, std::filesystem::copy_options::overwrite_existing);
    SecretPlace place;
    ASSERT_NO_FATAL_FAILURE(AddAccount(secure, account, &place));
    std::filesystem::copy_file(other.caFile, account.caFile, std::filesystem::copy_options::overwrite_existing);
    const std::string out = Drive(WaitForSync + "dump\ntap 400 10\ndump\nanswer 1\n");
    StopDavServer(&secure);
    StopDavServer(&other);
    EXPECT_TRUE(Contains(out, "status \"同期失敗\"")) << out;
    EXPECT_TRUE(Contains(out, "secure: サーバーの証明書を確認できませんでした。\nサーバーの証明書を信頼するには、設定の「アカウント」"
                              "でアカウントを選んで「変更」を押し、その CA 証明書のファイルを「CAファイル」に指定してください"))
        << out;
}

// The summary names an appointment's calendar; the editor moves it to
// another one (and the next sync uploads it there) and refuses to change
// an appointment of a read-only subscription.
TEST_F(ProgramSync, TheScreensShowTheCalendarAndTheEditorMovesItOrRefusesASubscription)
{
    PimStore *s = PimStoreOpen((Folder() + "/pim.vol").c_str(), nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    PimAccount holidays;
    holidays.name = "祝日";
    holidays.url = "http://127.0.0.1:9/holidays.ics";  // nothing answers: the file stays as it is
    holidays.subscription = true;
    std::vector<PimCalendar> subscribed(1);
    subscribed[0].name = "祝日";
    subscribed[0].account = "祝日";
    subscribed[0].url = holidays.url;
    subscribed[0].readOnly = true;
    ASSERT_EQ(PimStoreAddAccount(s, holidays, &subscribed), PIM_OK);
    PimAppointment fixed, mine;
    fixed.subject = "振替休日";
    fixed.start = PimTimeFromCivil(2026, 12, 23, 0);
    fixed.end = fixed.start + 86400;
    fixed.allDay = true;
    mine.subject = "ここの予定";
    mine.start = PimTimeFromCivil(2026, 12, 24, 10);
    mine.end = mine.start + 3600;
    ASSERT_EQ(PimStoreInsert(s, &fixed), PIM_OK);
    ASSERT_EQ(PimStoreMoveToCalendar(s, fixed.id, subscribed[0].id), PIM_OK);
    ASSERT_EQ(PimStoreInsert(s, &mine), PIM_OK);
    PimStoreClose(s);

    // The subscription's appointment: the summary names its calendar, and
    // its 編集 says why it cannot be changed.
    std::string out = Drive(WaitForSync + "goto 2026 12 23\ndblclick 100 445\ndump\nanswer 3\ndump\nanswer 1\nanswer 1\n");
    EXPECT_TRUE(Contains(out, "label \"予定表\"\n  label \"祝日 (読み取り専用)\"")) << out;
    EXPECT_TRUE(Contains(out, "text=\"この予定は読み取り専用の予定表「祝日」の予定のため、変更できません。\"")) << out;
    EXPECT_FALSE(Contains(out, "title=\"予定の編集\"")) << out;

    // The local one goes to the account's calendar, and up with the next sync.
    out = Drive(WaitForSync + "goto 2026 12 24\nkey Enter\n" + EditCommand + "key Tab\nkey Down\ndump\nanswer 1\n" +
                SyncCommand + WaitForSync);
    EXPECT_TRUE(Contains(out, "label \"予定表\"\n  combo \"work/仕事\" focus")) << out;
    s = PimStoreOpen((Folder() + "/pim.vol").c_str(), nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    int64_t calendar = 0;
    PimCalendar work;
    EXPECT_EQ(PimStoreCalendarOf(s, mine.id, &calendar), PIM_OK);
    EXPECT_EQ(PimStoreFindCalendar(s, "work/仕事", &work), PIM_OK);
    EXPECT_EQ(calendar, work.id);
    PimStoreClose(s);
    std::vector<DavObject> list, objects;
    DavError e;
    ASSERT_EQ(DavListObjects(phone, server.calendarUrl, &list, &e), DAV_OK);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(DavFetchObjects(phone, server.calendarUrl, {list[0].url}, &objects, &e), DAV_OK);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_TRUE(Contains(objects[0].data, "SUMMARY:ここの予定")) << objects[0].data;
}


// The centre of the control with that id in a dump, as "tap X Y" (of its
// first row, for a list).
std::string TapControl(const std::string &dump, int id, bool firstRow = false)
{
    const size_t at = dump.find(" id=" + std::to_string(id) + " ");
    int l = 0, t = 0, r = 0, b = 0;
    if (at == std::string::npos || sscanf(dump.c_str() + dump.find("rect=", at) + 5, "%d,%d,%d,%d", &l, &t, &r, &b) != 4)
        ADD_FAILURE() << "no control " << id << " in\n" << dump;
    return "tap " + std::to_string((l + r) / 2) + " " + std::to_string(firstRow ? t + 15 : (t + b) / 2) + "\n";
}

// "type TEXT" sends TEXT's characters to the focused field.
void RegisterTypeCommand()
{
    DriveRegisterCommand("type", [](const std::string &text) {
        for (char c : text)
            SendMessage(GetFocus(), WM_CHAR, (WPARAM)(unsigned char)c, 1);
        return std::string();
    });
}

// Opens the settings sheet at its アカウント page.
const std::string OpenAccountPage = "command 32806\nanswer 1004\n";

// The アカウント page: the account listed with its last sync; 削除 after a
// yes removes it with its appointments and password; a URL, user and
// password typed and 追加 bring it back, its calendars found on the server,
// and the sync that follows brings its appointments. The password shows as
// marks only. A server with an unknown certificate is refused.
TEST_F(ProgramSync, TheAccountPageListsRemovesAndAddsAnAccount)
{
    PhonePut("a1", "サーバーの予定");
    RegisterTypeCommand();
    const std::string open = OpenAccountPage;
    const std::string page = Drive(WaitForSync + open + "dump\nanswer 2\n");
    EXPECT_TRUE(Contains(page, "| アカウント @")) << page;
    EXPECT_TRUE(Contains(page, "row 0: \"work  " + server.user + "  12/")) << page;  // synced at start
    EXPECT_TRUE(Contains(page, "id=1093 title=\"ローカル\"")) << page;

    std::string out = Drive(WaitForSync + open + TapControl(page, IDC_ACCOUNT_LIST, true) + TapControl(page, IDC_ACCOUNT_REMOVE) +
                            "dump\nanswer 6\ndump\nanswer 1\n");
    EXPECT_TRUE(Contains(out, "アカウント「work」と、その予定をこの端末から削除しますか？")) << out;
    const std::string after = out.substr(out.rfind("id=1091"));
    EXPECT_TRUE(Contains(after.substr(0, after.find('\n')), "rows=0")) << out;
    PimStore *s = PimStoreOpen((Folder() + "/pim.vol").c_str(), nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    std::vector<PimAccount> accounts;
    std::vector<PimAppointment> all;
    EXPECT_EQ(PimStoreListAccounts(s, &accounts), PIM_OK);
    EXPECT_TRUE(accounts.empty());
    PimStoreListAll(s, &all);
    EXPECT_TRUE(all.empty());
    PimStoreClose(s);
    std::string password, error;
    EXPECT_FALSE(SecretLoad("work", &password, &error));

    // A server whose certificate is not trusted is not added, and the box
    // says how to name its CA; a CA file that cannot be read is refused at
    // once; the server's own certificate named as CA file adds it.
    DavServer untrusted;
    ASSERT_TRUE(StartDavServer(RADICALE, &untrusted, &error, true)) << error;
    const std::string typeUntrusted = open + TapControl(page, IDC_ACCOUNT_URL) + "type " + untrusted.baseUrl + "/\n";
    out = Drive(typeUntrusted + TapControl(page, IDC_ACCOUNT_ADD) + "wait 3000\ndump\nanswer 1\nanswer 2\n");
    EXPECT_TRUE(Contains(out, "サーバーの証明書を確認できませんでした。")) << out;
    EXPECT_TRUE(Contains(out, "その CA 証明書のファイルを「CAファイル」に指定してください")) << out;
    out = Drive(typeUntrusted + TapControl(page, IDC_ACCOUNT_CA_FILE) + "type " + Folder() + "/no-such.pem\n" +
                TapControl(page, IDC_ACCOUNT_ADD) + "dump\nanswer 1\nanswer 2\n");
    EXPECT_TRUE(Contains(out, "CAファイルを読めません。")) << out;
    const char *shot = getenv("MEBIRAKO_SHOT");
    out = Drive(typeUntrusted + TapControl(page, IDC_ACCOUNT_USER) + "type " + untrusted.user + "\n" +
                TapControl(page, IDC_ACCOUNT_PASSWORD) + "type " + untrusted.password + "\n" +
                TapControl(page, IDC_ACCOUNT_CA_FILE) + "type " + untrusted.caFile + "\n" +
                (shot ? "shot " + std::string(shot) + "\n" : "") + TapControl(page, IDC_ACCOUNT_ADD) +
                "wait 3000\ndump\nanswer 2\n");
    StopDavServer(&untrusted);
    EXPECT_TRUE(Contains(out, "row 0: \"127.0.0.1  ")) << out;
    EXPECT_FALSE(Contains(out, "modal messagebox")) << out;
    s = PimStoreOpen((Folder() + "/pim.vol").c_str(), nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    int64_t removed = 0;
    ASSERT_TRUE(SyncRemoveAccount(s, "127.0.0.1", &removed, &error)) << error;
    PimStoreClose(s);

    const std::string url = server.baseUrl + "/";
    out = Drive(open + TapControl(page, IDC_ACCOUNT_URL) + "type " + url + "\n" + TapControl(page, IDC_ACCOUNT_USER) +
                "type " + server.user + "\n" + TapControl(page, IDC_ACCOUNT_PASSWORD) + "type " + server.password +
                "\ndump\n" + TapControl(page, IDC_ACCOUNT_ADD) + "dump\nwait 3000\ndump\nanswer 1\n" + WaitForSync +
                "goto 2026 12 24\ndump\n");
    EXPECT_FALSE(Contains(out, server.password)) << out;
    std::string marks;
    for (size_t i = 0; i < server.password.size(); i++)
        marks += "\u25CF";
    EXPECT_TRUE(Contains(out, "id=1096 title=\"" + marks + "\"")) << out;
    EXPECT_TRUE(Contains(out, "row 0: \"127.0.0.1  " + server.user)) << out;
    EXPECT_TRUE(Contains(out, "10:00 - 11:00 サーバーの予定")) << out;
    ASSERT_TRUE(SecretLoad("127.0.0.1", &password, &error)) << error;
    EXPECT_EQ(password, server.password);
}

// A password changed on the server: the task bar's tap says how to mend
// it; 変更 on the アカウント page shows the account's login with its URL
// fixed, and the new password typed and 保存 let the sync go on from where
// it was: what the phone added comes down, nothing twice, nothing lost.
TEST_F(ProgramSync, TheAccountPageChangesAPassword)
{
    PhonePut("c1", "前からの予定");
    RegisterTypeCommand();
    const std::string open = OpenAccountPage;
    const std::string page = Drive(WaitForSync + open + "dump\nanswer 2\n");
    PhonePut("c2", "電話で足した予定");
    const std::string changed = "n3w-pass";
    FILE *users = fopen((server.dir + "/users").c_str(), "wb");
    ASSERT_NE(users, nullptr);
    fprintf(users, "%s:%s\n", server.user.c_str(), changed.c_str());
    fclose(users);

    std::string out = Drive(WaitForSync + "tap 400 10\ndump\nanswer 1\n");
    EXPECT_TRUE(Contains(out, "work: ユーザー名またはパスワードが違います。\nパスワードが変わったときは、設定の「アカウント」"
                              "でアカウントを選んで「変更」を押し、新しいパスワードを入力してください"))
        << out;

    const char *shot = getenv("MEBIRAKO_SHOT");
    out = Drive(WaitForSync + open + TapControl(page, IDC_ACCOUNT_CHANGE) + "dump\nanswer 1\n" +
                TapControl(page, IDC_ACCOUNT_LIST, true) + TapControl(page, IDC_ACCOUNT_CHANGE) + "dump\n" +
                TapControl(page, IDC_ACCOUNT_PASSWORD) + "type " + changed + "\n" +
                (shot ? "shot " + std::string(shot) + "\n" : "") + TapControl(page, IDC_ACCOUNT_ADD) + WaitForSync +
                "dump\nanswer 1\n" + WaitForSync + open + "dump\nanswer 2\ngoto 2026 12 24\ndump\n");
    EXPECT_TRUE(Contains(out, "変更するアカウントを一覧から選んでください。")) << out;
    EXPECT_TRUE(Contains(out, "id=1094 title=\"" + server.baseUrl + "/\"")) << out;
    const std::string url = out.substr(out.find("id=1094 title=\"" + server.baseUrl));
    EXPECT_TRUE(Contains(url.substr(0, url.find('\n')), " disabled")) << url;
    EXPECT_TRUE(Contains(out, "id=1095 title=\"" + server.user + "\"")) << out;
    EXPECT_TRUE(Contains(out, "title=\"アカウントの変更\"")) << out;
    EXPECT_TRUE(Contains(out, "id=1097 title=\"保存\"")) << out;
    EXPECT_TRUE(Contains(out, "パスワードは変えるときだけ入力します。")) << out;
    EXPECT_FALSE(Contains(out, changed)) << out;
    // After 保存 the form adds again, and the sync it started went through:
    // its row says so at once and when the page is opened again.
    const std::string saved = out.substr(out.find("id=1097 title=\"保存\""));
    const std::string button = saved.substr(saved.find("id=1097", 10));
    EXPECT_TRUE(Contains(button.substr(0, button.find('\n')), "title=\"追加\"")) << saved;
    const std::string row = saved.substr(saved.find("row 0: \"work"));
    EXPECT_TRUE(Contains(row.substr(0, row.find('\n')), "work  alice  12/")) << row;
    const std::string reopened = out.substr(out.rfind("row 0: \"work"));
    EXPECT_TRUE(Contains(reopened.substr(0, reopened.find('\n')), "work  alice  12/")) << reopened;
    EXPECT_FALSE(Contains(reopened, "同期失敗")) << reopened;
    EXPECT_TRUE(Contains(out, "10:00 - 11:00 前からの予定")) << out;
    EXPECT_TRUE(Contains(out, "10:00 - 11:00 電話で足した予定")) << out;

    std::string password, error;
    ASSERT_TRUE(SecretLoad("work", &password, &error)) << error;
    EXPECT_EQ(password, changed);
    PimStore *s = PimStoreOpen((Folder() + "/pim.vol").c_str(), nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    std::vector<PimAppointment> all;
    PimStoreListAll(s, &all);
    std::vector<std::string> uids;
    for (const PimAppointment &a : all)
        uids.push_back(a.uid);
    PimStoreClose(s);
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(uids, (std::vector<std::string>{"c1", "c2"}));
}

}  // namespace
