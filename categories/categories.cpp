#include "categories/categories.h"
#include "resources/messages.h"

#include <cstdlib>
#include <cwchar>

#include "categories/colour_rules.h"
#include "categories/list_links.h"
#include "categories/volume.h"
#include "platform/base/kernel.h"
#include "platform/edb/edb.h"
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

// Copies a read name property into *name: null (no name) when the
// property is missing or longer than the program keeps. Returns false when
// memory runs out.
static bool CopyCategoryName(const CEPROPVAL *value, WCHAR **name)
{
    *name = nullptr;
    if ((value->wFlags & CEDB_PROPNOTFOUND) != 0 || value->val.lpwstr == nullptr)
        return true;
    const size_t length = wcsnlen(value->val.lpwstr, CATEGORY_NAME_MAX + 1);
    if (length > CATEGORY_NAME_MAX)
        return true;
    *name = (WCHAR *)calloc(length + 1, sizeof **name);
    if (*name == nullptr)
        return false;
    wmemcpy(*name, value->val.lpwstr, length);
    return true;
}

// The built-in colour of a category name, or fallback.
static COLORREF BuiltInColour(const WCHAR *name, COLORREF fallback)
{
    for (const BuiltInCategory &b : BuiltInCategories) {
        if (name != nullptr && wcscmp(name, b.name) == 0)
            return b.colour;
    }
    return fallback;
}

// Appends the four built-in categories. Returns 0 or 3.
static int AppendBuiltInCategories(void)
{
    for (const BuiltInCategory &b : BuiltInCategories) {
        CategoryEntry *entry = AppendCategoryEntry(&CategoryList);
        if (entry == nullptr)
            return IDS_NO_MEMORY;
        entry->name = wcsdup(b.name);
        if (entry->name == nullptr)
            return IDS_NO_MEMORY;
        entry->colour = b.colour;
    }
    return 0;
}

// Appends an entry for the record read into values (number, then name).
// Returns 0 or 3.
static int AppendReadCategory(const CEPROPVAL *values)
{
    CategoryEntry *entry = AppendCategoryEntry(&CategoryList);
    if (entry == nullptr)
        return IDS_NO_MEMORY;
    if ((values[0].wFlags & CEDB_PROPNOTFOUND) == 0)
        entry->id = values[0].val.ulVal;
    if (!CopyCategoryName(&values[1], &entry->name))
        return IDS_NO_MEMORY;
    entry->colour = BuiltInColour(entry->name, entry->colour);
    return 0;
}

// Reads every record of the open category database in order. Returns 0,
// 8 without a process heap, 3 when memory runs out.
static int ReadCategoryRecords(HANDLE database)
{
    CEOID record = CeSeekDatabaseEx(database, CEDB_SEEK_BEGINNING, 0, 0, nullptr);
    while (record != 0) {
        HANDLE heap = GetProcessHeap();
        if (heap == nullptr)
            return IDS_NO_HEAP;
        CEPROPID ids[2] = {PROPID_CATEGORY_NUMBER, PROPID_CATEGORY_NAME};
        WORD count = 2;
        BYTE *buffer = nullptr;
        DWORD size = 0;
        int error = 0;
        if (CeReadRecordPropsEx(database, CEDB_ALLOWREALLOC, &count, ids, &buffer, &size, heap) != 0 &&
            count >= 2)
            error = AppendReadCategory((const CEPROPVAL *)buffer);
        if (buffer != nullptr)
            HeapFree(heap, 0, buffer);
        if (error != 0)
            return error;
        record = CeSeekDatabaseEx(database, CEDB_SEEK_CURRENT, 1, 0, nullptr);
    }
    return 0;
}

int LoadCategories(void)
{
    FreeCategories();
    HANDLE session = CeCreateSession(&PimVolume);
    if (session == INVALID_HANDLE_VALUE || session == nullptr)
        return IDS_EDB_SESSION_FAILED;
    CEOID oid = 0;
    HANDLE database = CeOpenDatabaseInSession(session, &PimVolume, &oid, L"CategoryMainDB", nullptr, 0, nullptr);
    int error;
    if (database == INVALID_HANDLE_VALUE || database == nullptr) {
        error = AppendBuiltInCategories();
    } else {
        error = ReadCategoryRecords(database);
        CloseHandle(database);
    }
    CloseHandle(session);
    if (error != 0)
        return error;
    ApplyCategoryRules();
    return 0;
}
