// mebirako-pim backup and restore: the whole store to a file and back, also
// while the program runs.
#include "platform/pim/tool/backup.h"

#include "platform/base/device_config.h"
#include "platform/pim/store_backup.h"
#include "platform/pim/tool/tool_util.h"

#include <cstdio>
#include <cstring>
#include <string>

static std::string Appointments(int64_t n)
{
    return std::to_string(n) + (n == 1 ? " appointment" : " appointments");
}

int CommandBackup(int argc, char **argv)
{
    if (argc != 1)
        return ToolUsage("backup takes one file");
    std::string error;
    if (PimStoreBackup(nullptr, argv[0], &error) != PIM_OK)
        return ToolFailed(error);
    return 0;
}

int CommandRestore(int argc, char **argv)
{
    const bool yes = argc == 2 && strcmp(argv[0], "--yes") == 0;
    if (argc != (yes ? 2 : 1))
        return ToolUsage("restore takes [--yes] FILE");
    const char *source = argv[argc - 1];
    const std::string store = DeviceStorePath();
    PimRestore restore;
    std::string error;
    if (PimStorePrepareRestore(nullptr, source, &restore, &error) != PIM_OK)
        return ToolFailed(error + "; the store is unchanged");
    const std::string now = restore.current < 0 ? "nothing" : Appointments(restore.current);
    const std::string question = "Replace the store " + store + " (" + now + ") by " + source + " (" +
                                 Appointments(restore.appointments) + ")? What the store holds now is kept as " +
                                 store + ".before-restore.";
    if (!yes && !ToolUserAgrees(question)) {
        PimStoreAbandonRestore(&restore);
        fprintf(stderr, "mebirako-pim: nothing was restored; the store is unchanged\n");
        return 1;
    }
    if (PimStoreFinishRestore(nullptr, &restore, &error) != PIM_OK)
        return ToolFailed("cannot restore " + std::string(source) + ": " + error);
    printf("%s: %s restored\n", source, Appointments(restore.appointments).c_str());
    return 0;
}
