// Where the settings files are read and written: the user's folder first,
// else beside the executable; back where they came from, or to the user's
// folder when the executable's folder is read-only; broken files kept
// aside; what a killed save left removed at the next start.
#include "settings/settings_file.h"
#include "settings/settings_place.h"
#include "tests/settings/settings_test_util.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

const char ValidFile[] = "<?xml version=\"1.0\" encoding=\"shift_jis\"?><mebirako><mode FSHead=\"%d\"/></mebirako>";

std::string SettingsWithHead(int head)
{
    char text[200];
    snprintf(text, sizeof text, ValidFile, head);
    return text;
}

class SettingsPlaceTest : public ExeDirTest {
protected:
    std::string user;      // the user's folder of the program
    std::string mounted;   // a read-only mount to undo, if any

    void SetUp() override
    {
        ExeDirTest::SetUp();
        user = dir + "/config/mebirako";
    }

    void TearDown() override
    {
        if (!mounted.empty())
            umount2(mounted.c_str(), MNT_DETACH);
        ExeDirTest::TearDown();
    }

    void WriteUser(const std::string &bytes) const
    {
        std::filesystem::create_directories(user);
        std::ofstream(user + "/Mebirako.config", std::ios::binary) << bytes;
    }

    std::string Read(const std::string &path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A folder with the executable and a settings file in it that the
    // process cannot write: a read-only mount for root (whom permissions do
    // not stop), a folder without write permission for anyone else.
    bool ReadOnlyExecutableFolder(const std::string &settings)
    {
        const std::string folder = dir + "/ro";
        mkdir(folder.c_str(), 0700);
        if (geteuid() == 0) {
            if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
                return false;
            mounted = folder;
        }
        std::ofstream(folder + "/Mebirako.config", std::ios::binary) << settings;
        if (geteuid() == 0 ? mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0
                           : chmod(folder.c_str(), 0555) != 0)
            return false;
        UseExecutableIn(folder);
        return access(folder.c_str(), W_OK) != 0;
    }
};

TEST_F(SettingsPlaceTest, TheUserFolderComesFirstAndIsWrittenBack)
{
    WriteConfig(SettingsWithHead(20));
    WriteUser(SettingsWithHead(30));
    ReadSettingsFile();
    EXPECT_EQ(AppSettings.FSHead, 30);
    AppSettings.FSHead = 31;
    ASSERT_EQ(WriteSettingsFile(), 1);
    ReadSettingsFile();
    EXPECT_EQ(AppSettings.FSHead, 31);
    EXPECT_EQ(ReadConfig(), SettingsWithHead(20)) << "the file beside the executable stays as it was";
}

TEST_F(SettingsPlaceTest, WithoutAnAbsoluteXdgConfigHomeTheUserFolderIsInHome)
{
    // A relative XDG_CONFIG_HOME is ignored, as the base directory rules
    // say: it would name a different folder in every working directory.
    const std::string home = dir + "/home";
    const std::string defaultUser = home + "/.config/mebirako";
    const char *oldHome = getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    const char *cases[] = {nullptr, "", "config"};
    for (const char *value : cases) {
        SCOPED_TRACE(value ? std::string("XDG_CONFIG_HOME=") + value : "XDG_CONFIG_HOME unset");
        std::filesystem::remove_all(home);
        value ? setenv("XDG_CONFIG_HOME", value, 1) : unsetenv("XDG_CONFIG_HOME");
        std::filesystem::create_directories(defaultUser);
        std::ofstream(defaultUser + "/Mebirako.config", std::ios::binary) << SettingsWithHead(33);
        WriteConfig(SettingsWithHead(20));
        ResetSettingsToDefaults();
        ReadSettingsFile();
        EXPECT_EQ(AppSettings.FSHead, 33);
        AppSettings.FSHead = 34;
        ASSERT_EQ(WriteSettingsFile(), 1);
        EXPECT_NE(Read(defaultUser + "/Mebirako.config").find("FSHead =\"34\""), std::string::npos);
        EXPECT_EQ(ReadConfig(), SettingsWithHead(20));
    }
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
    UseUserFolder(dir + "/config");
}

TEST_F(SettingsPlaceTest, BesideTheExecutableWithoutAUserFile)
{
    WriteConfig(SettingsWithHead(20));
    ReadSettingsFile();
    EXPECT_EQ(AppSettings.FSHead, 20);
    AppSettings.FSHead = 21;
    ASSERT_EQ(WriteSettingsFile(), 1);
    ReadSettingsFile();
    EXPECT_EQ(AppSettings.FSHead, 21);
    EXPECT_NE(ReadConfig().find("FSHead =\"21\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "/config")) << "a portable copy leaves the user's folder alone";
}

TEST_F(SettingsPlaceTest, AReadOnlyExecutableFolderSavesToTheUserFolder)
{
    if (!ReadOnlyExecutableFolder(SettingsWithHead(20)))
        GTEST_SKIP() << "cannot make a read-only folder here";
    ReadSettingsFile();
    EXPECT_EQ(AppSettings.FSHead, 20);
    AppSettings.FSHead = 22;
    ASSERT_EQ(WriteSettingsFile(), 1);
    EXPECT_NE(Read(user + "/Mebirako.config").find("FSHead =\"22\""), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(user.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the user's folder is private";
    EXPECT_EQ(Read(dir + "/ro/Mebirako.config"), SettingsWithHead(20));
    // From now on the copy in the user's folder is the one read.
    ResetSettingsToDefaults();
    ReadSettingsFile();
    EXPECT_EQ(AppSettings.FSHead, 22);
}

TEST_F(SettingsPlaceTest, AnInstalledProgramWritesNothingIntoItsBinFolder)
{
    // Installed under a prefix the user may write (~/.local/bin).
    std::filesystem::create_directories(dir + "/bin");
    UseExecutableIn(dir + "/bin");
    AppSettings.FSHead = 23;
    ASSERT_EQ(WriteSettingsFile(), 1);
    EXPECT_NE(Read(user + "/Mebirako.config").find("FSHead =\"23\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/bin"));
}

TEST_F(SettingsPlaceTest, ABrokenFileIsKeptAsBrokenAtTheNextSaveAndToldOnce)
{
    const std::string broken[] = {
        "<?xml version=\"1.0\" encoding=\"shift_jis\"?><other><mode FSHead=\"12\"/></other>",
        "<?xml version=\"1.0\" encoding=\"shift_jis\"?><mebirako><mode FSHead=\"12\"/>",
        "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><mebirako/>",
        "",
    };
    for (bool inUserFolder : {false, true}) {
        for (const std::string &file : broken) {
            SCOPED_TRACE(inUserFolder ? "user folder: " + file : "beside: " + file);
            ForgetBrokenSettingsFiles();
            std::filesystem::remove_all(dir + "/config");
            std::filesystem::remove(ConfigPath());
            std::filesystem::remove(ConfigPath() + ".broken");
            const std::string path = inUserFolder ? user + "/Mebirako.config" : ConfigPath();
            inUserFolder ? WriteUser(file) : WriteConfig(file);
            ReadSettingsFile();
            WCHAR text[2048];
            ASSERT_TRUE(TakeBrokenSettingsReport(text, 2048));
            std::wstring message(text);
            EXPECT_NE(message.find(std::wstring(path.begin(), path.end())), std::wstring::npos);
            EXPECT_NE(message.find(L".broken"), std::wstring::npos);
            EXPECT_FALSE(TakeBrokenSettingsReport(text, 2048)) << "told once";

            ASSERT_EQ(WriteSettingsFile(), 1);
            EXPECT_EQ(Read(path + ".broken"), file);
            EXPECT_NE(Read(path).find("<mebirako>"), std::string::npos);
            // A second save replaces the program's own file, not the kept one.
            AppSettings.FSHead = 40;
            ASSERT_EQ(WriteSettingsFile(), 1);
            EXPECT_EQ(Read(path + ".broken"), file);
        }
    }
    // A sound file is never kept aside.
    ForgetBrokenSettingsFiles();
    std::filesystem::remove(ConfigPath() + ".broken");
    std::filesystem::remove_all(dir + "/config");
    WriteConfig("<mebirako/>");
    ReadSettingsFile();
    WCHAR text[2048];
    EXPECT_FALSE(TakeBrokenSettingsReport(text, 2048));
    ASSERT_EQ(WriteSettingsFile(), 1);
    EXPECT_FALSE(std::filesystem::exists(ConfigPath() + ".broken"));
}

TEST_F(SettingsPlaceTest, WhatAKilledSaveLeftIsRemovedAtTheNextStart)
{
    WriteConfig(SettingsWithHead(20));
    WriteUser(SettingsWithHead(30));
    const std::string old = "Mebirako.config.tmp-Ab12Yz";
    const std::string kept[] = {
        "Mebirako.config.tmp-Fresh1",   // young: another copy may be saving it
        "Mebirako.config.tmp-toolong7", // not a name a save makes
        "Mebirako.config.backup",       // the user's own copy
        "catcol.config.tmp-Ab12Yz",     // another file's, left to its own reader
    };
    for (const std::string &folder : {dir, user}) {
        std::ofstream(folder + "/" + old) << "half a save";
        const struct utimbuf hourAgo = {time(nullptr) - 3600, time(nullptr) - 3600};
        ASSERT_EQ(utime((folder + "/" + old).c_str(), &hourAgo), 0);
        for (const std::string &name : kept) {
            std::ofstream(folder + "/" + name) << "keep";
            if (name.rfind("Mebirako.config.tmp-Fresh1", 0) != 0)
                utime((folder + "/" + name).c_str(), &hourAgo);
        }
    }
    ReadSettingsFile();
    EXPECT_EQ(AppSettings.FSHead, 30);
    for (const std::string &folder : {dir, user}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + old));
        for (const std::string &name : kept)
            EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    }
}

}  // namespace
