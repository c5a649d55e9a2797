#include "platform/base/resource.h"

#include <cwchar>

// Linear searches: the tables hold a few dozen entries at most.
template <typename T>
static const T *FindById(const T *items, int count, UINT id)
{
    for (int i = 0; i < count; i++)
        if (items[i].id == id)
            return &items[i];
    return nullptr;
}

static const ResourceTable *TableOf(HINSTANCE instance)
{
    return instance ? instance->resources : nullptr;
}

const ResString *FindResString(HINSTANCE instance, UINT id)
{
    const ResourceTable *t = TableOf(instance);
    return t ? FindById(t->strings, t->stringCount, id) : nullptr;
}

const ResMenu *FindResMenu(HINSTANCE instance, UINT id)
{
    const ResourceTable *t = TableOf(instance);
    return t ? FindById(t->menus, t->menuCount, id) : nullptr;
}

const ResAccelTable *FindResAccel(HINSTANCE instance, UINT id)
{
    const ResourceTable *t = TableOf(instance);
    return t ? FindById(t->accels, t->accelCount, id) : nullptr;
}

const ResBitmap *FindResBitmap(HINSTANCE instance, UINT id)
{
    const ResourceTable *t = TableOf(instance);
    return t ? FindById(t->bitmaps, t->bitmapCount, id) : nullptr;
}

const ResIcon *FindResIcon(HINSTANCE instance, UINT id)
{
    const ResourceTable *t = TableOf(instance);
    return t ? FindById(t->icons, t->iconCount, id) : nullptr;
}

const ResDialog *FindResDialog(HINSTANCE instance, UINT id)
{
    const ResourceTable *t = TableOf(instance);
    return t ? FindById(t->dialogs, t->dialogCount, id) : nullptr;
}

// Names are numbers (MAKEINTRESOURCE) or strings; both must match.
static bool SameName(LPCWSTR a, LPCWSTR b)
{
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
    buffer[0] = 0;
    const ResString *s = FindResString(instance, id);
    if (s == nullptr)
        return 0;
    int n = 0;
    for (; s->text[n] && n < size - 1; n++)
        buffer[n] = s->text[n];
    buffer[n] = 0;
    return n;
}
