/*
 * Looks resources up in the ResourceTable that an instance handle carries. The numbered kinds
 * share FindById, while raw data is matched on type and name. The finders return pointers into the
 * table, not copies; LoadStringW builds on FindResString and copies the text out. A null instance,
 * or one without a table, finds nothing.
 */
#include "platform/base/resource.h"

#include <cwchar>

static const ResourceTable *TableOf(HINSTANCE instance)
{
    return instance ? instance->resources : nullptr;
}

// The entry of number id in one of the instance's tables (items and count
// name the table's fields). A linear search: the tables hold a few dozen
// entries at most.
template <typename T>
static const T *FindById(HINSTANCE instance, const T *const ResourceTable::*items, const int ResourceTable::*count,
                         UINT id)
{
    const ResourceTable *t = TableOf(instance);
    for (int i = 0; t && i < t->*count; i++)
        if ((t->*items)[i].id == id)
            return &(t->*items)[i];
    return nullptr;
}

const ResString *FindResString(HINSTANCE instance, UINT id)
{
    // The two member pointers must name the same kind: every count is an int, so a mismatched one
    // would still compile and give a wrong bound.
    return FindById(instance, &ResourceTable::strings, &ResourceTable::stringCount, id);
}

const ResMenu *FindResMenu(HINSTANCE instance, UINT id)
{
    return FindById(instance, &ResourceTable::menus, &ResourceTable::menuCount, id);
}

const ResAccelTable *FindResAccel(HINSTANCE instance, UINT id)
{
    return FindById(instance, &ResourceTable::accels, &ResourceTable::accelCount, id);
}

const ResBitmap *FindResBitmap(HINSTANCE instance, UINT id)
{
    return FindById(instance, &ResourceTable::bitmaps, &ResourceTable::bitmapCount, id);
}

const ResIcon *FindResIcon(HINSTANCE instance, UINT id)
{
    return FindById(instance, &ResourceTable::icons, &ResourceTable::iconCount, id);
}

const ResDialog *FindResDialog(HINSTANCE instance, UINT id)
{
    return FindById(instance, &ResourceTable::dialogs, &ResourceTable::dialogCount, id);
}

// Names are numbers (MAKEINTRESOURCE) or strings; both must match.
static bool SameName(LPCWSTR a, LPCWSTR b)
{
    // Tested before wcscmp, which would read a number as an address. MAKEINTRESOURCE(5) is the
    // pointer value 5, so it matches another 5 but not the string "5".
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b))
        return a == b;
    return wcscmp(a, b) == 0;
}

const ResData *FindResData(HINSTANCE instance, LPCWSTR type, LPCWSTR name)
{
    const ResourceTable *t = TableOf(instance);
    if (t == nullptr)
        return nullptr;
    for (int i = 0; i < t->dataCount; i++)
        if (SameName(t->data[i].type, type) && SameName(t->data[i].name, name))
            return &t->data[i];
    return nullptr;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    // Emptied before the lookup, so a missing id still leaves a terminated string.
    buffer[0] = 0;
    const ResString *s = FindResString(instance, id);
    if (s == nullptr)
        return 0;
    // With size 4 and the text Hello, n stops at 3: Hel and the terminator fill the buffer, and 3
    // is returned.
    int n = 0;
    for (; s->text[n] && n < size - 1; n++)
        buffer[n] = s->text[n];
    buffer[n] = 0;
    return n;
}
