// A private directory that stands in for the executable's directory, and
// byte-level access to the settings file in it.
#pragma once

#include "platform/codepage/files.h"
#include "settings/settings.h"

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
    std::string dir;

    void SetUp() override
    {
        char pattern[] = "/tmp/mebirako-set-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        UseExecutableIn(dir);
        ResetSettingsToDefaults();
    }

    void TearDown() override
    {
        SetExecutablePathForTesting(nullptr);
        SetWriteFailureForTesting(-1);
        ResetSettingsToDefaults();
        std::filesystem::remove_all(dir);
    }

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
