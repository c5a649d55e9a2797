// Every test process keeps its data and configuration in a folder of its
// own, removed when it ends: no test reads or writes the user's calendar
// store or settings, and tests running side by side never meet there.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct PrivateHome {
    std::string dir;
    PrivateHome()
    {
        char pattern[] = "/tmp/mebirako-test-home-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        dir = pattern;
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    }
    ~PrivateHome()
    {
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
};

const PrivateHome Home;

}  // namespace
