#include "settingsui/working_copy.h"

#include "categories/colour_rules.h"
#include "settings/settings.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

WorkingCopy WorkingSettings;

// Every field that mirrors AppSettings, in one list so that copying there
// and back cannot miss one.
#define WORKING_FIELDS(X)                                                                            \
    X(BaseBg) X(DayBgTop) X(DayBgBtm) X(WeekBgTop) X(WeekBgBtm) X(TodayBgTop) X(TodayBgBtm) X(MondayFg) \
    X(TuedayFg) X(WeddayFg) X(ThudayFg) X(FridayFg) X(SatdayFg) X(SundayFg) X(HolidayFg) X(DayInfFg)    \
    X(Cursor) X(YMHeadFg) X(YoteiDefFg) X(FirstDayWeek) X(BarStartTime) X(BarEndTime) X(YColKbn) X(WeekNumbers) \
    X(BaseColKbn) X(TaianFg) X(ButsumetsuFg) X(RokuyoInCells) X(AlarmDefault) X(AlarmAllDay) X(SyncInterval)

// A new copy of name, or null for null. *failed is set when memory runs out.
static WCHAR *CopyName(const WCHAR *name, bool *failed)
{
    if (name == nullptr)
        return nullptr;
    WCHAR *copy = wcsdup(name);
    if (copy == nullptr)
        *failed = true;
    return copy;
}

// Appends entry at the end of the list whose first entry is *head. This
// function can't fail.
template <typename Entry> static void AppendWorking(Entry **head, Entry *entry)
{
    entry->next = nullptr;
    entry->last = nullptr;
    if (*head == nullptr) {
        *head = entry;
    } else {
        Entry *tail = (*head)->last ? (*head)->last : *head;
        tail->next = entry;
    }
    (*head)->last = entry;
}

static bool CopyCategories(void)
{
    for (const CategoryEntry *e = CategoryList; e; e = e->next) {
        WorkingCategory *w = (WorkingCategory *)calloc(1, sizeof *w);
        bool failed = false;
        if (w == nullptr)
            return false;
        w->id = e->id;
        w->name = CopyName(e->name, &failed);
        w->colour = e->colour;
        w->forDate = e->forDate;
        if (failed) {
            free(w);
            return false;
        }
        AppendWorking(&WorkingSettings.categories, w);
    }
    return true;
}

static bool CopyRules(const ColourRule *live, WorkingRule **list)
{
    for (const ColourRule *r = live; r; r = r->next) {
        WorkingRule *w = (WorkingRule *)calloc(1, sizeof *w);
        bool failed = false;
        if (w == nullptr)
            return false;
        w->value = r->value;
        w->name = CopyName(r->name, &failed);
        w->colour = r->colour;
        if (failed) {
            free(w);
            return false;
        }
        AppendWorking(list, w);
    }
    return true;
}

BOOL TakeWorkingCopy(void)
{
#define TAKE(field) WorkingSettings.field = AppSettings.field;
    WORKING_FIELDS(TAKE)
#undef TAKE
    return CopyCategories() && CopyRules(BusyRules, &WorkingSettings.busyRules) &&
           CopyRules(SensitivityRules, &WorkingSettings.sensitivityRules) &&
           CopyRules(CalendarRules, &WorkingSettings.calendarRules);
}

static void CommitRules(const WorkingRule *w, ColourRule *live)
{
    for (; w && live; w = w->next, live = live->next)
        live->colour = w->colour;
}

void CommitWorkingCopy(void)
{
#define COMMIT(field) AppSettings.field = WorkingSettings.field;
    WORKING_FIELDS(COMMIT)
#undef COMMIT
    CategoryEntry *live = CategoryList;
    for (const WorkingCategory *w = WorkingSettings.categories; w && live; w = w->next, live = live->next) {
        live->colour = w->colour;
        live->forDate = w->forDate;
    }
    CommitRules(WorkingSettings.busyRules, BusyRules);
    CommitRules(WorkingSettings.sensitivityRules, SensitivityRules);
    CommitRules(WorkingSettings.calendarRules, CalendarRules);
}

template <typename Entry> static void FreeWorkingList(Entry **head)
{
    for (Entry *e = *head; e;) {
        Entry *next = e->next;
        free(e->name);
        free(e);
        e = next;
    }
    *head = nullptr;
}

void FreeWorkingCopy(void)
{
    FreeWorkingList(&WorkingSettings.categories);
    FreeWorkingList(&WorkingSettings.busyRules);
    FreeWorkingList(&WorkingSettings.sensitivityRules);
    FreeWorkingList(&WorkingSettings.calendarRules);
    memset(&WorkingSettings, 0, sizeof WorkingSettings);
}
