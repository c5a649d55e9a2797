// mebirako-pim search [--tsv] TEXT: the appointments whose subject,
// location, notes or categories hold TEXT, latest first, a series once.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/base/kernel.h"
#include "platform/pim/search.h"
#include "platform/pim/tool/tool_common.h"

// start, end, all-day, subject, location, categories, id.
static void PrintSearchTsv(const PimOccurrence &o)
{
    printf("%s\t%s\t%d\t%s\t%s\t%s\t%lld\n", FormatTime(o.start, true, true).c_str(),
           FormatTime(o.end, true, true).c_str(), o.allDay ? 1 : 0, OneCell(o.subject).c_str(),
           OneCell(o.location).c_str(), OneCell(o.categories).c_str(), (long long)o.id);
}

int CommandSearch(int argc, char **argv)
{
    bool tsv = false;
    if (argc == 2 && strcmp(argv[0], "--tsv") == 0) {
        tsv = true;
        argv++, argc--;
    }
    if (argc != 1)
        return Error(EXIT_USAGE, "search takes [--tsv] TEXT");
    PimStore *store = OpenStore();
    if (!store)
        return EXIT_FAILED;
    SYSTEMTIME now;
    GetLocalTime(&now);
    PimTime nowLocal = 0;
    PimTimeFromSystemTime(&now, &nowLocal);
    std::vector<PimOccurrence> found;
    const PimStatus st = PimStoreSearch(store, argv[0], PIM_SEARCH_NEWEST_FIRST, 0, nowLocal, &found);
    const std::string error = PimStoreError(store);
    PimStoreClose(store);
    if (st != PIM_OK)
        return Error(EXIT_FAILED, "cannot search the store: " + error);
    for (const PimOccurrence &o : found)
        tsv ? PrintSearchTsv(o) : PrintReadable(o);
    return fflush(stdout) == 0 ? 0 : Error(EXIT_FAILED, "cannot write to stdout");
}
