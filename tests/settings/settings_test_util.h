// A private directory that stands in for the executable's directory, and
// byte-level access to the settings file in it.
#pragma once

#include "platform/codepage/files.h"
#include "settings/settings.h"
#include "settings/settings_place.h"
#include "tests/common/temp_folder.h"

#include <memory>
#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class ExeDirTest : public ::testing::Test {
protected:
    std::unique_ptr<TempFolder> folder;
    std::string dir;

    void SetUp() override
    {
        folder = std::make_unique<TempFolder>("mebirako-set");
        dir = folder->path();
        UseExecutableIn(dir);
        // The user's own configuration stays out of the test: the user
        // folder is one of the test's, made only when a save goes there.
        UseUserFolder(dir + "/config");
        ForgetBrokenSettingsFiles();
        ResetSettingsToDefaults();
    }

    void TearDown() override
    {
        SetExecutablePathForTesting(nullptr);
        SetWriteFailureForTesting(-1);
        ForgetBrokenSettingsFiles();
        ResetSettingsToDefaults();
        folder.reset();
    }

    // XDG_CONFIG_HOME for this test's process.
    static void UseUserFolder(const std::string &folder) { setenv("XDG_CONFIG_HOME", folder.c_str(), 1); }

    static void UseExecutableIn(const std::string &directory)
    {
        std::wstring exe(directory.begin(), directory.end());
        exe += L"/mebirako";
        SetExecutablePathForTesting(exe.c_str());
    }

    std::string ConfigPath() const { return dir + "/Mebirako.config"; }

    void WriteConfig(const std::string &bytes) const
    {
        std::ofstream(ConfigPath(), std::ios::binary) << bytes;
    }

    std::string ReadConfig() const
    {
        std::ifstream in(ConfigPath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    bool ConfigExists() const { return std::filesystem::exists(ConfigPath()); }

    std::vector<std::string> DirectoryEntries() const
    {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    }
};
