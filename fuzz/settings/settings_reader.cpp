// Feeds arbitrary bytes to the settings reader as the settings file of a
// private directory, then writes what it read and reads that back: the
// numbers and colours must survive unchanged, and a second round trip must
// change nothing more (the first may cut the face name or replace what
// the code page lacks). Seeds: fuzz/settings/corpus.
#include "platform/codepage/files.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>

static std::string Directory;

static void RemoveDirectory(void)
{
    std::error_code ignored;
    std::filesystem::remove_all(Directory, ignored);
}

// A private directory under $TMPDIR, removed when the fuzzer ends. Each run
// replaces the settings file there without flushing it to the disk: the
// reader and writer are under test, not the disk.
static void SetUpDirectory(void)
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mebirako-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        abort();
    Directory = pattern;
    atexit(RemoveDirectory);
    std::wstring exe(Directory.begin(), Directory.end());
    exe += L"/mebirako";
    SetExecutablePathForTesting(exe.c_str());
    SetFileSyncForTesting(FALSE);
}

// The record without its face name, and the face name, as values.
struct Snapshot {
    Settings fields;
    std::wstring face;
};

static Snapshot Take(void)
{
    Snapshot s{AppSettings, AppSettings.BaseFontName};
    s.fields.BaseFontName = nullptr;
    return s;
}

static bool SameFields(const Snapshot &a, const Snapshot &b)
{
    return memcmp(&a.fields, &b.fields, sizeof a.fields) == 0;
}

// Writes the record and reads it back; aborts when writing fails.
static void RoundTrip(void)
{
    if (WriteSettingsFile() != 1)
        abort();
    ReadSettingsFile();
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
    const Snapshot read = Take();
    RoundTrip();
    const Snapshot first = Take();
    if (!SameFields(read, first))
        abort();
    RoundTrip();
    const Snapshot second = Take();
    if (!SameFields(first, second) || first.face != second.face)
        abort();
    return 0;
}
