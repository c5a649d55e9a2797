// The calendar store as a user may find it: not a store, made by a newer
// version, damaged, not readable, or in a folder not the user's to write.
// Each case runs the program in a child process; as root the child takes
// the rights of an ordinary user, so that the file modes mean what they say.
#include "platform/device/device.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/drive_commands.h"
#include "tests/shell/child.h"
#include "tests/common/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

// A folder of the test's own that an ordinary user may enter.
struct StoreFolder {
    TempFolder folder{"mebirako-access"};
    std::string dir = folder.path(), file;
    StoreFolder()
    {
        chmod(dir.c_str(), 0777);
        file = dir + "/pim.vol";
        // The child's runtime folder, its own.
        mkdir((dir + "/run").c_str(), 0700);
        if (geteuid() == 0 && chown((dir + "/run").c_str(), 65534, 65534) != 0)
            ADD_FAILURE() << "cannot hand the runtime folder over";
    }
    ~StoreFolder() { chmod(dir.c_str(), 0700); }
};

// Whether the ordinary user the program runs as can reach dir. As root the
// tests run it as nobody, who must pass through every folder above dir (a
// TMPDIR of mode 700 stops it).
bool OrdinaryUserReaches(const std::string &dir)
{
    if (geteuid() != 0)
        return true;
    for (std::string d = dir; !d.empty() && d != "/"; d = d.substr(0, d.rfind('/'))) {
        struct stat st;
        if (stat(d.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
    }
    return true;
}

// A store with one appointment on 10 March 2009.
void MakeStore(const std::string &file)
{
    PimStore *store = PimStoreOpen(file.c_str(), nullptr, nullptr);
    ASSERT_NE(store, nullptr);
    PimAppointment a;
    a.subject = "会議";
    a.start = PimTimeFromCivil(2009, 3, 10, 14, 0);
    a.end = PimTimeFromCivil(2009, 3, 10, 15, 0);
    EXPECT_EQ(PimStoreInsert(store, &a), PIM_OK);
    PimStoreClose(store);
    chmod(file.c_str(), 0644);
}

void Sql(const std::string &file, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Overwrites the first page's tree with ones, as a broken disk might.
void Damage(const std::string &file)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);
    const std::string ones(3000, '\xFF');
    f.write(ones.data(), (std::streamsize)ones.size());
}

// The driver's output of script run on the store at file, with the rights
// of an ordinary user.
std::string DriveAsUser(const StoreFolder &folder, const std::string &script)
{
    const std::string &file = folder.file;
    setenv("XDG_RUNTIME_DIR", (folder.dir + "/run").c_str(), 1);
    return RunInChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return std::string("cannot become an ordinary user");
        setenv("MEBIRAKO_STORE", file.c_str(), 1);
        setenv("MEBIRAKO_NOW", "2009-03-10T09:00", 1);
        RegisterDriveCommands();
        std::string out, errors;
        DriveProgram(WinMain, ProgramResources(), script, &out, &errors);
        return out + errors;
    });
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(StoreAccess, MountFailureSaysWhy)
{
    if (!OrdinaryUserReaches(StoreFolder().dir))
        GTEST_SKIP() << "an ordinary user cannot enter the temporary folder";
    const struct {
        const char *name;
        void (*make)(const std::string &file);
        const char *reason;
    } cases[] = {
        {"a text file",
         [](const std::string &f) { std::ofstream(f) << "BEGIN:VCALENDAR\n"; },
         "予定表のファイルではありません。"},
        {"another program's database",
         [](const std::string &f) { Sql(f, "CREATE TABLE t (x)"); },
         "予定表のファイルではありません。"},
        {"a newer store",
         [](const std::string &f) {
             MakeStore(f);
             Sql(f, "PRAGMA user_version = 99");
         },
         "新しいバージョンで作られた予定表です。"},
        {"a damaged store",
         [](const std::string &f) {
             MakeStore(f);
             Damage(f);
         },
         "予定表のファイルが壊れています。"},
        {"a store no one may read",
         [](const std::string &f) {
             MakeStore(f);
             chmod(f.c_str(), 0);
         },
         "予定表のファイルを読む権限がありません。"},
    };
    for (const auto &c : cases) {
        StoreFolder folder;
        c.make(folder.file);
        const std::string out = DriveAsUser(folder, "dump\n");
        EXPECT_TRUE(Contains(out, std::string("text=\"PIM.VOLをマウントできませんでした。\n") + c.reason + "\""))
            << c.name << ":\n" << out;
    }
}

TEST(StoreAccess, StoreInAFolderNotOursOpensToReadAndChangesSayItIsReadOnly)
{
    if (!OrdinaryUserReaches(StoreFolder().dir))
        GTEST_SKIP() << "an ordinary user cannot enter the temporary folder";
    // The 10th is selected at start; its appointment is listed. Each change
    // fails with the reason, and nothing changes.
    const std::string readOnly = "予定表は読み取り専用です。変更は保存できません。";
    const struct {
        const char *name;
        const char *script;
        std::vector<std::string> messages;
    } cases[] = {
        {"delete, and the editor's save",
         "key Enter\ndump\ncommand 32805\ndump\nanswer 1\n"
         "command 32803\ntext 新しい予定\nkey F1\ndump\nanswer 1\nkey F2\n",
         {"会議", "予定の削除に失敗しました。\n" + readOnly, "text=\"予定表は読み取り専用のため保存できませんでした。\""}},
        // Cut, then copy the same: the delete that ends the cut is refused;
        // then paste the copy: the new appointment is refused.
        {"the end of a cut, and a paste",
         "key Enter\ncommand 32801\nkey Enter\ncommand 32808\ndump\nanswer 1\ncommand 32802\ndump\nanswer 1\n",
         {"text=\"予定の削除に失敗しました。\n" + readOnly + "\"", "text=\"予定の登録に失敗しました。\n" + readOnly + "\""}},
    };
    for (const auto &c : cases) {
        StoreFolder folder;
        MakeStore(folder.file);
        chmod(folder.dir.c_str(), 0555);
        const std::string out = DriveAsUser(folder, c.script);
        for (const std::string &m : c.messages)
            EXPECT_TRUE(Contains(out, m)) << c.name << ": " << m << "\n" << out;
        chmod(folder.dir.c_str(), 0777);
        PimStore *store = PimStoreOpen(folder.file.c_str(), nullptr, nullptr);
        ASSERT_NE(store, nullptr);
        int64_t count = 0;
        EXPECT_EQ(PimStoreCount(store, &count), PIM_OK);
        EXPECT_EQ(count, 1) << c.name;
        PimStoreClose(store);
    }
}
