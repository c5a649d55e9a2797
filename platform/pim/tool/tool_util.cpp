// Helpers of the command files of mebirako-pim.
#include "platform/pim/tool/tool_util.h"

#include <cstdio>
#include <cstring>

#include "platform/base/device_config.h"

int ToolFailed(const std::string &message)
{
    fprintf(stderr, "mebirako-pim: %s\n", message.c_str());
    return 1;
}

int ToolUsage(const std::string &message)
{
    fprintf(stderr, "mebirako-pim: %s\nTry 'mebirako-pim help'.\n", message.c_str());
    return 2;
}

bool ToolUserAgrees(const std::string &question)
{
    fprintf(stderr, "%s [y/N] ", question.c_str());
    fflush(stderr);
    char answer[16] = "";
    if (!fgets(answer, sizeof answer, stdin))
        return false;
    answer[strcspn(answer, "\r\n")] = 0;
    return strcmp(answer, "y") == 0 || strcmp(answer, "Y") == 0 || strcmp(answer, "yes") == 0;
}

PimStore *ToolOpenStore(void)
{
    PimStatus status = PIM_OK;
    std::string error;
    PimStore *store = PimStoreOpen(nullptr, &status, &error);
    if (!store)
        ToolFailed(std::string("cannot open the store ") + DeviceStorePath() + ": " + error);
    return store;
}
