#include "categories/categories.h"

#include <cstdlib>
#include <cwchar>

#include "categories/list_links.h"
#include "settings/settings.h"

CategoryEntry *CategoryList;

struct BuiltInCategory {
    const WCHAR *name;
    COLORREF colour;
};

// The categories that stand in for a missing category database, in this
// order; database categories of these names take the same colours.
static const BuiltInCategory BuiltInCategories[] = {
    {L"会社関係 (取引先)", RGB(228, 135, 10)},
    {L"季節", RGB(53, 167, 236)},
    {L"個人", RGB(255, 47, 239)},
    {L"祝日", RGB(19, 255, 13)},
};
#define BUILT_IN_CATEGORY_COUNT (sizeof BuiltInCategories / sizeof BuiltInCategories[0])

CategoryEntry *AppendCategoryEntry(CategoryEntry **list)
{
    CategoryEntry *entry = (CategoryEntry *)calloc(1, sizeof *entry);
    if (entry == nullptr)
        return nullptr;
    entry->colour = AppSettings.YoteiDefFg;
    ListAppend(list, entry);
    return entry;
}

static void ReleaseCategoryEntry(CategoryEntry *entry)
{
    free(entry->name);
    free(entry);
}

void FreeCategoryEntries(CategoryEntry **list)
{
    ListFree(list, ReleaseCategoryEntry);
}

void FreeCategories(void)
{
    FreeCategoryEntries(&CategoryList);
}
