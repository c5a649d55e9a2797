// mebirako-pim's account commands as a user runs them against Radicale:
// the password from standard input only, kept where only the user can
// read it and nowhere else, the calendars in list and add.
#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pim/calendars.h"
#include "tests/net/dav_server.h"
#include "tests/common/read_text.h"

extern char **environ;

namespace {

class AccountTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartDavServer(RADICALE, &server, &error)) << error;
        dir = MakeTempDir("mebirako-account");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        StopDavServer(&server);
        RemoveTree(dir);
    }
    // Runs the tool with input on stdin, in a session without a Secret
    // Service; returns its exit status with stdout and stderr.
    int Run(const std::vector<std::string> &args, const std::string &input = "", std::string *out = nullptr,
            std::string *err = nullptr)
    {
        const std::string in = dir + "/stdin", o = dir + "/stdout", e = dir + "/stderr";
        FILE *f = fopen(in.c_str(), "wb");
        fwrite(input.data(), 1, input.size(), f);
        fclose(f);
        std::vector<std::string> env = {"MEBIRAKO_STORE=" + dir + "/pim.vol", "XDG_CONFIG_HOME=" + dir + "/config",
                                        "XDG_RUNTIME_DIR=" + dir, "HOME=" + dir, "LANG=C.UTF-8", "TZ=Asia/Tokyo"};
        std::vector<char *> envp, argv;
        for (std::string &s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string tool = MEBIRAKO_PIM_TOOL;
        argv.push_back(tool.data());
        std::vector<std::string> copy = args;
        for (std::string &a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, o.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, e.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        int status = -1;
        if (posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0)
            waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&fa);
        if (out)
            *out = ReadFileText(o);
        if (err)
            *err = ReadFileText(e);
        unlink(in.c_str()), unlink(o.c_str()), unlink(e.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static void WriteFile(const std::string &path, const std::string &text)
    {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    DavServer server;
    std::string dir;
};

TEST_F(AccountTool, AddListAndRemoveKeepThePasswordOutOfSight)
{
    std::string out, err;
    ASSERT_EQ(Run({"account", "add", "work", server.baseUrl + "/", "--user", server.user}, server.password + "\n",
                  &out, &err),
              0)
        << err;
    EXPECT_NE(out.find("work: 1 calendar"), std::string::npos) << out;
    EXPECT_NE(out.find("work/仕事"), std::string::npos) << out;
    EXPECT_NE(err.find("no Secret Service runs"), std::string::npos) << err;

    // The password is in the user-only file, and nowhere in the store.
    const std::string file = dir + "/config/mebirako/passwords";
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFileText(file).find(server.password), std::string::npos);
    for (const char *part : {"/pim.vol", "/pim.vol-wal"})
        EXPECT_EQ(ReadFileText(dir + part).find(server.password), std::string::npos) << part;

    ASSERT_EQ(Run({"account", "list"}, "", &out), 0);
    EXPECT_NE(out.find("work\t" + server.baseUrl + "/\talice\tlast sync never"), std::string::npos) << out;
    EXPECT_NE(out.find("\twork/仕事"), std::string::npos) << out;
    EXPECT_EQ(out.find(server.password), std::string::npos);

    // New appointments go where they are told; list names the calendar.
    ASSERT_EQ(Run({"add", "--calendar", "work/仕事", "2026-01-05T10:00", "2026-01-05T11:00", "会議"}, "", &out, &err),
              0)
        << err;
    ASSERT_EQ(Run({"add", "2026-01-06T10:00", "2026-01-06T11:00", "散歩"}), 0);
    EXPECT_EQ(Run({"add", "--calendar", "none", "2026-01-06T10:00", "2026-01-06T11:00", "x"}, "", &out, &err), 2);
    EXPECT_NE(err.find("no calendar none"), std::string::npos) << err;
    ASSERT_EQ(Run({"list", "--tsv", "2026-01"}, "", &out), 0);
    EXPECT_EQ(out,
              "2026-01-05T10:00\t2026-01-05T11:00\t0\t会議\t\t\t2\t0\twork/仕事\n"
              "2026-01-06T10:00\t2026-01-06T11:00\t0\t散歩\t\t\t2\t0\tローカル\n");

    // Removing asks; "no" keeps everything, --yes removes the account's
    // appointments (not the local ones) and its password.
    EXPECT_EQ(Run({"account", "remove", "work"}, "n\n", &out, &err), 1);
    ASSERT_EQ(Run({"list", "--tsv", "2026-01"}, "", &out), 0);
    EXPECT_NE(out.find("会議"), std::string::npos);
    ASSERT_EQ(Run({"account", "remove", "work", "--yes"}, "", &out, &err), 0) << err;
    EXPECT_NE(out.find("removed with 1 appointments"), std::string::npos) << out;
    ASSERT_EQ(Run({"list", "--tsv", "2026-01"}, "", &out), 0);
    EXPECT_EQ(out, "2026-01-06T10:00\t2026-01-06T11:00\t0\t散歩\t\t\t2\t0\tローカル\n");
    EXPECT_EQ(ReadFileText(file).find(server.password), std::string::npos);
}

TEST_F(AccountTool, RefusalsAddNothing)
{
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int code;
        const char *message;
    } cases[] = {
        {{"account", "add", "work", server.baseUrl + "/", "--user", server.user}, "wrong-pass\n", 1,
         "refused the user name and password"},
        {{"account", "add", "work", server.baseUrl + "/", "--user", server.user}, "", 2, "password on standard input"},
        {{"account", "add", "work", "http://alice:pw@127.0.0.1:1/"}, "", 2, "put no user or password in the URL"},
        {{"account", "add", "a/b", server.baseUrl + "/"}, "", 2, "no '/'"},
        {{"account", "add", "work", "ftp://example.com/"}, "", 2, "must begin with https://"},
        {{"account", "add", "work", "http://127.0.0.1:1/"}, "", 1, "cannot add work"},
    };
    for (const Case &c : cases) {
        std::string out, err;
        EXPECT_EQ(Run(c.args, c.input, &out, &err), c.code) << c.args[3];
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(err.find("wrong-pass"), std::string::npos);
        ASSERT_EQ(Run({"account", "list"}, "", &out), 0);
        EXPECT_EQ(out.find("work\t"), std::string::npos) << out;
    }
}

TEST_F(AccountTool, APasswordFileOthersCanReadIsRefused)
{
    ASSERT_EQ(Run({"account", "add", "work", server.baseUrl + "/", "--user", server.user}, server.password + "\n"), 0);
    const std::string file = dir + "/config/mebirako/passwords";
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    std::string out, err;
    EXPECT_EQ(Run({"account", "add", "home", server.baseUrl + "/", "--user", server.user}, server.password + "\n",
                  &out, &err),
              1);
    EXPECT_NE(err.find("may be read by others"), std::string::npos) << err;
    ASSERT_EQ(Run({"account", "list"}, "", &out), 0);
    EXPECT_EQ(out.find("home\t"), std::string::npos) << out;
    // A new login that can't be kept changes nothing of the account.
    EXPECT_EQ(Run({"account", "set", "work", "--user", "bob", "--password"}, "n3w-pass\n", &out, &err), 1);
    EXPECT_NE(err.find("may be read by others"), std::string::npos) << err;
    ASSERT_EQ(Run({"account", "list"}, "", &out), 0);
    EXPECT_NE(out.find("work\t" + server.baseUrl + "/\t" + server.user + "\t"), std::string::npos) << out;
}

TEST_F(AccountTool, SyncSaysWhatItDidAndFailsWithTheServersAnswer)
{
    ASSERT_EQ(Run({"account", "add", "work", server.baseUrl + "/", "--user", server.user}, server.password + "\n"), 0);
    ASSERT_EQ(Run({"add", "--calendar", "work/仕事", "2026-01-05T10:00", "2026-01-05T11:00", "会議"}), 0);
    std::string out, err;
    ASSERT_EQ(Run({"sync"}, "", &out, &err), 0) << err;
    EXPECT_EQ(out, "work: 0 downloaded, 1 uploaded, 0 deleted, 0 conflicts\n");
    ASSERT_EQ(Run({"sync", "work"}, "", &out, &err), 0) << err;
    EXPECT_EQ(out, "work: 0 downloaded, 0 uploaded, 0 deleted, 0 conflicts\n");
    ASSERT_EQ(Run({"account", "list"}, "", &out), 0);
    EXPECT_EQ(out.find("last sync never"), std::string::npos) << out;

    StopDavServer(&server);
    EXPECT_EQ(Run({"sync"}, "", &out, &err), 1);
    EXPECT_NE(err.find("mebirako-pim: work: work/仕事: PROPFIND"), std::string::npos) << err;
    EXPECT_EQ(Run({"sync", "nobody"}, "", &out, &err), 1);
    EXPECT_NE(err.find("no account nobody"), std::string::npos) << err;
}

// A server of a certificate no one trusts: add says to name its CA with
// --ca, and a sync that no longer trusts it says to name it with account
// set, which mends it. TLS is never turned off.
TEST_F(AccountTool, AnUntrustedCertificateSaysHowToTrustIt)
{
    DavServer secure, other;
    std::string error, out, err;
    ASSERT_TRUE(StartDavServer(RADICALE, &secure, &error, true)) << error;
    ASSERT_TRUE(StartDavServer(RADICALE, &other, &error, true)) << error;
    const std::vector<std::string> add = {"account", "add", "secure", secure.baseUrl + "/", "--user", secure.user};
    EXPECT_EQ(Run(add, secure.password + "\n", &out, &err), 1);
    EXPECT_NE(err.find("(to trust the server's certificate, name the file of its CA certificate with --ca FILE)"),
              std::string::npos)
        << err;
    const std::string ca = dir + "/ca.pem", mended = dir + "/mended.pem";
    std::filesystem::copy_file(secure.caFile, ca);
    std::filesystem::copy_file(secure.caFile, mended);
    std::vector<std::string> withCa = add;
    withCa.insert(withCa.end(), {"--ca", ca});
    ASSERT_EQ(Run(withCa, secure.password + "\n", &out, &err), 0) << err;
    ASSERT_EQ(Run({"sync"}, "", &out, &err), 0) << err;
    // The file now names another server's certificate.
    std::filesystem::copy_file(other.caFile, ca, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(Run({"sync"}, "", &out, &err), 1);
    EXPECT_NE(err.find("(to trust the server's certificate, name the file of its CA certificate with "
                       "'mebirako-pim account set secure --ca FILE')"),
              std::string::npos)
        << err;
    ASSERT_EQ(Run({"account", "set", "secure", "--ca", mended}, "", &out, &err), 0) << err;
    EXPECT_EQ(Run({"sync"}, "", &out, &err), 0) << err;
    // Without a CA file the system's certificates are trusted, not this one.
    ASSERT_EQ(Run({"account", "set", "secure", "--no-ca"}, "", &out, &err), 0) << err;
    EXPECT_EQ(Run({"sync"}, "", &out, &err), 1);
    StopDavServer(&secure);
    StopDavServer(&other);
}

// account set changes what it names and nothing else; each refusal
// changes nothing. The password never shows.
TEST_F(AccountTool, SetChangesOnlyWhatItNames)
{
    ASSERT_EQ(Run({"account", "add", "work", server.baseUrl + "/", "--user", server.user}, server.password + "\n"), 0);
    ASSERT_EQ(Run({"add", "--calendar", "work/仕事", "2026-01-05T10:00", "2026-01-05T11:00", "会議"}), 0);
    const std::string ca = dir + "/ca.pem";
    WriteFile(ca, "not checked until a sync over https\n");
    // An account without a user (as a public calendar's).
    PimStore *store = PimStoreOpen((dir + "/pim.vol").c_str(), nullptr, nullptr);
    ASSERT_NE(store, nullptr);
    std::vector<PimCalendar> none;
    PimAccount open;
    open.name = "open";
    open.url = server.baseUrl + "/";
    EXPECT_EQ(PimStoreAddAccount(store, open, &none), PIM_OK);
    PimStoreClose(store);
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int code;
        const char *message;  // in stdout when it succeeds, else in stderr
        const char *user;     // as account list shows it afterwards
        const char *password; // kept afterwards
    } cases[] = {
        {{"work", "--password"}, "n3w-pass\n", 0, "work: changed password", "alice", "n3w-pass"},
        {{"work", "--user", "bob"}, "", 0, "work: changed user", "bob", "n3w-pass"},
        {{"work", "--ca", ca, "--user", "carol", "--password"}, "an0ther\n", 0, "changed user, password, CA file",
         "carol", "an0ther"},
        {{"work", "--no-ca"}, "", 0, "work: changed CA file", "carol", "an0ther"},
        {{"nobody", "--password"}, "wrong-pass\n", 1, "no account nobody", "carol", "an0ther"},
        {{"work", "--ca", dir + "/none.pem"}, "", 2, "cannot read the certificate file", "carol", "an0ther"},
        {{"work"}, "", 2, "name what to change", "carol", "an0ther"},
        {{"work", "--password"}, "", 2, "password on standard input", "carol", "an0ther"},
        {{"work", "--ca", ca, "--no-ca"}, "", 2, "account set takes NAME", "carol", "an0ther"},
        {{"work", "--url", "http://127.0.0.1:1/"}, "", 2, "cannot take --url", "carol", "an0ther"},
        {{"open", "--user", "bob"}, "", 1, "a new user needs its password", "carol", "an0ther"},
        {{"open", "--password"}, "wrong-pass\n", 2, "open has no user", "carol", "an0ther"},
    };
    const std::string file = dir + "/config/mebirako/passwords";
    for (const Case &c : cases) {
        std::vector<std::string> args = {"account", "set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string out, err;
        EXPECT_EQ(Run(args, c.input, &out, &err), c.code) << c.message << err;
        EXPECT_NE((c.code == 0 ? out : err).find(c.message), std::string::npos) << out << err;
        for (const char *secret : {"n3w-pass", "an0ther", "wrong-pass"})
            EXPECT_EQ((out + err).find(secret), std::string::npos) << secret;
        ASSERT_EQ(Run({"account", "list"}, "", &out), 0);
        EXPECT_NE(out.find("work\t" + server.baseUrl + "/\t" + c.user + "\t"), std::string::npos) << c.message << out;
        EXPECT_NE(out.find("\twork/仕事"), std::string::npos) << out;
        EXPECT_EQ(ReadFileText(file), std::string("work\t") + c.password + "\n") << c.message;
        for (const char *part : {"/pim.vol", "/pim.vol-wal"})
            EXPECT_EQ(ReadFileText(dir + part).find(c.password), std::string::npos) << part;
        ASSERT_EQ(Run({"list", "--tsv", "2026-01"}, "", &out), 0);
        EXPECT_EQ(out, "2026-01-05T10:00\t2026-01-05T11:00\t0\t会議\t\t\t2\t0\twork/仕事\n") << c.message;
    }
    std::string out;
    ASSERT_EQ(Run({"account", "list"}, "", &out), 0);
    EXPECT_NE(out.find("open\t" + server.baseUrl + "/\t-\t"), std::string::npos) << out;
}

// A password changed on the server: the sync fails saying so and how to
// mend it; account set --password mends it and the sync goes on from where
// it was (only what changed on the server comes down, nothing twice).
TEST_F(AccountTool, ANewPasswordLetsTheSyncGoOn)
{
    ASSERT_EQ(Run({"account", "add", "work", server.baseUrl + "/", "--user", server.user}, server.password + "\n"), 0);
    ASSERT_EQ(Run({"add", "--calendar", "work/仕事", "2026-01-05T10:00", "2026-01-05T11:00", "会議"}), 0);
    std::string out, err;
    ASSERT_EQ(Run({"sync"}, "", &out, &err), 0) << err;
    EXPECT_EQ(out, "work: 0 downloaded, 1 uploaded, 0 deleted, 0 conflicts\n");

    WriteFile(server.dir + "/users", server.user + ":n3w-pass\n");
    ASSERT_TRUE(SeedCalendar(server, {{"phone.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\n"
                                                    "BEGIN:VEVENT\r\nUID:phone-1\r\nDTSTAMP:20260101T000000Z\r\n"
                                                    "DTSTART:20260106T090000\r\nDTEND:20260106T093000\r\n"
                                                    "SUMMARY:電話の予定\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"}}));
    EXPECT_EQ(Run({"sync"}, "", &out, &err), 1);
    EXPECT_NE(err.find("refused the user name and password"), std::string::npos) << err;
    EXPECT_NE(err.find("(if the password changed, give the new one with 'mebirako-pim account set work --password')"),
              std::string::npos)
        << err;

    ASSERT_EQ(Run({"account", "set", "work", "--password"}, "n3w-pass\n", &out, &err), 0) << err;
    ASSERT_EQ(Run({"sync"}, "", &out, &err), 0) << err;
    EXPECT_EQ(out, "work: 1 downloaded, 0 uploaded, 0 deleted, 0 conflicts\n");
    ASSERT_EQ(Run({"sync"}, "", &out, &err), 0) << err;
    EXPECT_EQ(out, "work: 0 downloaded, 0 uploaded, 0 deleted, 0 conflicts\n");
    ASSERT_EQ(Run({"list", "--tsv", "2026-01"}, "", &out), 0);
    EXPECT_EQ(out,
              "2026-01-05T10:00\t2026-01-05T11:00\t0\t会議\t\t\t2\t0\twork/仕事\n"
              "2026-01-06T09:00\t2026-01-06T09:30\t0\t電話の予定\t\t\t2\t0\twork/仕事\n");
}

}  // namespace
