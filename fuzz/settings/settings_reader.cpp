// Feeds arbitrary bytes to the settings reader as the settings file of a
// private directory, and writes the settings it read back out, so that
// every value the reader accepts also passes through the writer.
#include "platform/codepage/files.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static std::string Directory;

static void SetUpDirectory(void)
{
    char pattern[] = "/tmp/mebirako-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        abort();
    Directory = pattern;
    std::wstring exe(Directory.begin(), Directory.end());
    exe += L"/mebirako";
    SetExecutablePathForTesting(exe.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (Directory.empty())
        SetUpDirectory();
    const std::string path = Directory + "/Mebirako.config";
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
    ReadSettingsFile();
    if (WriteSettingsFile() != 1)
        abort();
    ReadSettingsFile();
    return 0;
}
