// The device's categories, read from the category database, each with its
// colour rule from "catcol.config".
#pragma once

#include "platform/base/wintypes.h"

// Longest category name the program keeps, in characters; a longer name is
// left out (its entry gets no name and matches nothing).
#define CATEGORY_NAME_MAX 99

struct CategoryEntry {
    DWORD id;         // the database's category number; 0 for a built-in one
    WCHAR *name;      // owned; null when the record had no usable name
    COLORREF colour;  // appointment colour, or the date colour when forDate is 1
    BYTE forDate;     // 1: colour is the date colour of days with this category
    CategoryEntry *prev, *next;
};

// Head of the list, in database order (or the built-in order); owns the
// entries and their names. Null while empty.
extern CategoryEntry *CategoryList;

// Appends a new entry to *list: id 0, no name, colour YoteiDefFg, forDate
// 0. Returns it, or null when memory runs out (the list is unchanged).
CategoryEntry *AppendCategoryEntry(CategoryEntry **list);

// Frees every entry of *list with its name and empties it. This function
// can't fail.
void FreeCategoryEntries(CategoryEntry **list);

// Rebuilds CategoryList from the category database (the four built-in
// categories when the database is missing) and applies "catcol.config".
// Returns 0, or 6 when no database session could be started, 8 when there
// is no process heap, 3 when memory runs out; the entries read before a
// failure stay, and the rule file is then not applied.
int LoadCategories(void);

// Frees CategoryList. This function can't fail.
void FreeCategories(void);
