// mebirako-pim backup and restore: the whole store to a file and back, also
// while the program runs.
#include "platform/pim/tool/backup.h"

#include "platform/base/device_config.h"
#include "platform/pim/store_backup.h"

#include <cstdio>
#include <cstring>
#include <string>

static int Failed(const std::string &message)
{
    fprintf(stderr, "mebirako-pim: %s\n", message.c_str());
    return 1;
}

static int Usage(const char *message)
{
    fprintf(stderr, "mebirako-pim: %s\nTry 'mebirako-pim help'.\n", message);
    return 2;
}

static std::string Appointments(int64_t n)
{
    return std::to_string(n) + (n == 1 ? " appointment" : " appointments");
}

int CommandBackup(int argc, char **argv)
{
    if (argc != 1)
        return Usage("backup takes one file");
    std::string error;
    if (PimStoreBackup(nullptr, argv[0], &error) != PIM_OK)
        return Failed(error);
    return 0;
}

// Asks on the terminal (or whatever stdin is); only "y" or "yes" agrees.
static bool UserAgrees(const std::string &question)
{
    fprintf(stderr, "%s [y/N] ", question.c_str());
    fflush(stderr);
    char answer[16] = "";
    if (!fgets(answer, sizeof answer, stdin))
        return false;
    answer[strcspn(answer, "\r\n")] = 0;
    return strcmp(answer, "y") == 0 || strcmp(answer, "Y") == 0 || strcmp(answer, "yes") == 0;
}

int CommandRestore(int argc, char **argv)
{
    const bool yes = argc == 2 && strcmp(argv[0], "--yes") == 0;
    if (argc != (yes ? 2 : 1))
        return Usage("restore takes [--yes] FILE");
    const char *source = argv[argc - 1];
    const std::string store = DeviceStorePath();
    PimRestore restore;
    std::string error;
    if (PimStorePrepareRestore(nullptr, source, &restore, &error) != PIM_OK)
        return Failed(error + "; the store is unchanged");
    const std::string now = restore.current < 0 ? "nothing" : Appointments(restore.current);
    const std::string question = "Replace the store " + store + " (" + now + ") by " + source + " (" +
                                 Appointments(restore.appointments) + ")? What the store holds now is kept as " +
                                 store + ".before-restore.";
    if (!yes && !UserAgrees(question)) {
        PimStoreAbandonRestore(&restore);
        fprintf(stderr, "mebirako-pim: nothing was restored; the store is unchanged\n");
        return 1;
    }
    if (PimStoreFinishRestore(nullptr, &restore, &error) != PIM_OK)
        return Failed("cannot restore " + std::string(source) + ": " + error);
    printf("%s: %s restored\n", source, Appointments(restore.appointments).c_str());
    return 0;
}
