// mebirako-pim print: drawn by a helper of its own (mebirako-pim-print),
// since the program's pages need Qt's GUI libraries, which the other
// commands would otherwise load and bind at every start.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pim/tool/tool_common.h"

// Where the helper lies from this executable: in the build, next to it;
// installed, where the install places it (a path from the executables'
// folder, so a tree installed anywhere finds its own). "" when this
// executable's own path cannot be read.
static std::string PrintHelper(void)
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, n > 0 ? (size_t)n : 0);
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return "";
    const std::string folder = path.substr(0, slash + 1);
    const std::string beside = folder + "mebirako-pim-print";
    return access(beside.c_str(), X_OK) == 0 ? beside : folder + MEBIRAKO_PRINT_HELPER;
}

int CommandPrint(int argc, char **argv)
{
    const std::string helper = PrintHelper();
    if (helper.empty())
        return Error(EXIT_FAILED, "cannot find mebirako-pim-print: this program's own path cannot be read");
    std::vector<char *> args{const_cast<char *>(helper.c_str())};
    args.insert(args.end(), argv, argv + argc);
    args.push_back(nullptr);
    execv(helper.c_str(), args.data());
    return Error(EXIT_FAILED, "cannot run " + helper + ": " + strerror(errno));
}
