#include "tests/common/temp_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

TempFolder::TempFolder(const char *prefix) : owner_((int)getpid())
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        perror(("cannot make a temporary folder " + pattern).c_str());
        exit(1);
    }
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    if ((int)getpid() != owner_)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

struct ProcessStore {
    TempFolder folder{"mebirako-store"};
    std::string path = folder.File("pim.vol");
    ProcessStore()
    {
        setenv("MEBIRAKO_STORE", path.c_str(), 1);
        // Qt's run-time files, the instance socket, data and configuration
        // stay in it too: tests running side by side never meet there.
        setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
        setenv("XDG_DATA_HOME", folder.File("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
    }
};

}  // namespace

const std::string &TestStorePath(void)
{
    static ProcessStore store;
    return store.path;
}

const std::string &TestStoreFolder(void)
{
    static const std::string folder = std::filesystem::path(TestStorePath()).parent_path().string();
    return folder;
}

// Named when the binary starts, before main and before any test.
static const bool StoreNamed = !TestStorePath().empty();
