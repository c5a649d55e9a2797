#include "appointments/month_query.h"

#include "appointments/session.h"
#include "calendar/dates.h"
#include "calendar/month_model.h"
#include "categories/colour_rules.h"
#include "platform/base/kernel.h"
#include "platform/base/time_units.h"
#include "platform/device/taskbar.h"
#include "platform/pim/calendars.h"
#include "platform/pim/poom.h"
#include "platform/ui/ui.h"
#include "resources/resources.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <string>

// Day number (days since 1970-01-01) of a date's day. A month's items come
// in start order, most of them starting and ending on the day of the one
// before: the last date's number is kept.
static long DayNumber(const SYSTEMTIME *t)
{
    static WORD year, month, day;
    static long number = DaysFromCivil(0, 0, 0);
    if (t->wYear != year || t->wMonth != month || t->wDay != day) {
        year = t->wYear;
        month = t->wMonth;
        day = t->wDay;
        number = DaysFromCivil(year, month, day);
    }
    return number;
}

// Seconds since 1970-01-01 00:00 of a local date and time on day number
// day (its DayNumber), for ordering.
static long long SecondsOf(const SYSTEMTIME *t, long day)
{
    return (long long)day * SecondsPerDay + t->wHour * 3600 + t->wMinute * 60 + t->wSecond;
}

static bool IsMidnight(const SYSTEMTIME *t)
{
    return t->wHour == 0 && t->wMinute == 0 && t->wSecond == 0;
}

// Day numbers of the displayed month's first and last days, worked out
// once a month: a query asks for them for every item.
static void DisplayedDays(long *firstDay, long *lastDay)
{
    static WORD year, month;
    static long first, last;
    const SYSTEMTIME *shown = &MonthModel.first;
    if (shown->wYear != year || shown->wMonth != month) {
        first = DaysFromCivil(shown->wYear, shown->wMonth, 1);
        last = first + DaysInMonth(shown) - 1;
        year = shown->wYear;
        month = shown->wMonth;
    }
    *firstDay = first;
    *lastDay = last;
}

// An item's start and end with their day numbers (DayNumber).
struct ItemDays {
    const SYSTEMTIME *start, *end;
    long startDay, endDay;
};

static ItemDays DaysOf(const SYSTEMTIME *start, const SYSTEMTIME *end)
{
    return {start, end, DayNumber(start), DayNumber(end)};
}

// The displayed month's days as the month's items are linked to them.
struct MonthDays {
    long first, last;  // day numbers of day 1 and of the last day
    int dayOne;        // the cell of day 1
};

static MonthDays DisplayedMonthDays(void)
{
    MonthDays m;
    DisplayedDays(&m.first, &m.last);
    m.dayOne = CellOfDay(1);
    return m;
}

static bool OutsideMonth(const ItemDays &d, const MonthDays &m)
{
    const long long monthStart = (long long)m.first * SecondsPerDay;
    const long long nextMonthStart = (long long)(m.last + 1) * SecondsPerDay;
    const long long s = SecondsOf(d.start, d.startDay);
    if (s >= nextMonthStart)
        return true;
    return s < monthStart && SecondsOf(d.end, d.endDay) <= monthStart;
}

bool OccurrenceOutsideMonth(const SYSTEMTIME *start, const SYSTEMTIME *end)
{
    return OutsideMonth(DaysOf(start, end), DisplayedMonthDays());
}

// The day number of the last day of an item from d (see LinkApptToCells).
static long LastDayOf(const ApptItem *item, const ItemDays &d)
{
    const bool later = SecondsOf(d.end, d.endDay) > SecondsOf(d.start, d.startDay);
    if (later && (item->allDay || IsMidnight(d.end)))
        return d.endDay - 1;
    return d.endDay;
}

// --- The month's category texts ----------------------------------------------

// What a category text gives an item: its colour and the date colour of its
// days.
struct CategoryLooks {
    const WCHAR *text;  // in the month's blocks
    size_t length;      // of text (kept looks only)
    COLORREF colour;    // CategoryColour
    BYTE hasDateColour;
    COLORREF dateColour;
};

// While a query reads the month: its distinct category texts, each copied
// once with its looks, since most items of a month share a few of them.
// Texts beyond the first KeptCategoryTexts are copied item by item.
enum { KeptCategoryTexts = 16 };
static CategoryLooks MonthCategories[KeptCategoryTexts];
static int MonthCategoryCount;

static CategoryLooks LooksOf(const WCHAR *text, size_t length)
{
    CategoryLooks looks = {text, length, CategoryColour(text), CategoryHasDateColour(text), 0};
    if (looks.hasDateColour)
        looks.dateColour = CategoryDateColour(text);
    return looks;
}

// The kept looks of a category text kept for the month (by its address);
// null for any other.
static const CategoryLooks *KeptLooks(const WCHAR *text)
{
    // The text asked for last is tried first.
    static int last;
    if (last < MonthCategoryCount && MonthCategories[last].text == text)
        return &MonthCategories[last];
    for (int i = 0; i < MonthCategoryCount; i++) {
        if (MonthCategories[i].text == text)
            return &MonthCategories[last = i];
    }
    return nullptr;
}

// The month's copy of a category text: the kept one of an equal text, else
// a new copy, kept while there is room. Null when memory runs out.
static const WCHAR *MonthCategoryText(const WCHAR *text, size_t length)
{
    for (int i = 0; i < MonthCategoryCount; i++) {
        const CategoryLooks &kept = MonthCategories[i];
        if (kept.length == length && wmemcmp(kept.text, text, length) == 0)
            return kept.text;
    }
    const WCHAR *copy = CopyMonthString(text, length);
    if (copy != nullptr && MonthCategoryCount < KeptCategoryTexts)
        MonthCategories[MonthCategoryCount++] = LooksOf(copy, length);
    return copy;
}

// The looks of a category text the month holds (CopyMonthString).
static CategoryLooks LooksOfText(const WCHAR *text)
{
    const CategoryLooks *kept = KeptLooks(text);
    return kept != nullptr ? *kept : LooksOf(text, 0);
}

// The looks of an item's categories.
static CategoryLooks ItemLooks(const ApptItem *item)
{
    return LooksOfText(item->categories);
}

// The month's copies of the texts the source's keys stand for (see
// PoomItemSummary) with their looks, found once a key; text null until
// then.
struct KeyedText {
    const WCHAR *text;
    CategoryLooks looks;
};
static KeyedText TextOfKey[KeptCategoryTexts + 1];

// MonthCategoryText of an item's categories and their looks, found by
// their key when the source gave the text before. Null when memory runs
// out.
static const WCHAR *SummaryCategoryText(const PoomItemSummary &summary, CategoryLooks *looks)
{
    const int key = summary.categoriesKey;
    const bool keyed = key > 0 && key <= KeptCategoryTexts;
    if (keyed && TextOfKey[key].text != nullptr) {
        *looks = TextOfKey[key].looks;
        return TextOfKey[key].text;
    }
    const WCHAR *text = MonthCategoryText(summary.categories, summary.categoriesLength);
    if (text == nullptr)
        return nullptr;
    *looks = LooksOfText(text);
    if (keyed)
        TextOfKey[key] = {text, *looks};
    return text;
}

// LinkApptToCells of an item from d whose categories have looks.
static int LinkToCells(ApptItem *item, const ItemDays &d, const CategoryLooks &looks, const MonthDays &m)
{
    const long startDay = d.startDay, endDay = LastDayOf(item, d);
    const long from = startDay > m.first ? startDay : m.first;
    const long to = endDay < m.last ? endDay : m.last;
    if (from > to)
        return 0;
    // The month's days lie in consecutive cells from day 1's.
    const int firstCell = m.dayOne + (int)(from - m.first);
    const int lastCell = m.dayOne + (int)(to - m.first);
    for (int cell = firstCell; cell <= lastCell; cell++) {
        DayApptLink *link = AppendDayApptLink(cell, item);
        if (link == nullptr)
            return IDS_NO_MEMORY;
        link->startsBefore = cell == firstCell && startDay >= m.first ? 0 : 1;
        link->continuesAfter = cell == lastCell && endDay <= m.last ? 0 : 1;
        DayCell *c = &MonthModel.cells[cell];
        if (looks.hasDateColour && !c->hasDateColour) {
            c->hasDateColour = 1;
            c->dateColour = looks.dateColour;
        }
    }
    return 0;
}

int LinkApptToCells(ApptItem *item)
{
    return LinkToCells(item, DaysOf(&item->start, &item->end), ItemLooks(item), DisplayedMonthDays());
}

// --- Reading the month -------------------------------------------------------

// Room for the month's selection filter: two dates of at most 7 digits
// with their fraction.
#define RESTRICTION_UNITS 200

// Hour and minute of a time as a fraction of hours.
static float FractionalHour(const SYSTEMTIME *t)
{
    return (float)(t->wHour + t->wMinute * 0.016666666666666666);
}

// Values of BaseColKbn beside category (0).
#define COLOUR_BY_BUSY 1
#define COLOUR_BY_SENSITIVITY 2
#define COLOUR_BY_CALENDAR 3

// While a query colours by calendar: the store the month comes from, of
// which each item's calendar is asked.
static PimStore *CalendarStore;

static COLORREF CalendarColourOf(LONG oid)
{
    int64_t calendar = 0;
    if (CalendarStore == nullptr || PimStoreCalendarOf(CalendarStore, oid, &calendar) != PIM_OK)
        return AppSettings.YoteiDefFg;
    return CalendarColour((LONG)calendar);
}

// The colour under the colour mode BaseColKbn of an item whose categories
// have looks.
static COLORREF ItemColour(const ApptItem *item, const CategoryLooks &looks)
{
    switch (AppSettings.BaseColKbn) {
    case COLOUR_BY_BUSY: return BusyStatusColour(item->busyStatus);
    case COLOUR_BY_SENSITIVITY: return SensitivityColour(item->sensitivity);
    case COLOUR_BY_CALENDAR: return CalendarColourOf(item->oid);
    default: return looks.colour;
    }
}

// Copies the summary into item, a new one of the month's, with categories
// of looks, and gives it its colour; its texts are read when shown
// (ApptSubject).
static void FillItem(ApptItem *item, int index, const PoomItemSummary &summary, const WCHAR *categories,
                     const CategoryLooks &looks)
{
    item->start = summary.start;
    item->end = summary.end;
    item->index = index;
    item->categories = categories;
    item->allDay = summary.allDay != 0 ? 1 : 0;
    item->recurring = summary.recurring != 0 ? 1 : 0;
    item->oid = (LONG)summary.oid;
    item->sensitivity = (LONG)summary.sensitivity;
    item->busyStatus = (LONG)summary.busyStatus;
    item->startHour = FractionalHour(&item->start);
    item->endHour = FractionalHour(&item->end);
    item->colour = ItemColour(item, looks);
}

// Reads occurrence index of the month's collection into a new item linked
// to its cells, or passes over it when it lies outside the month. Only a
// complete item joins the list: the item is appended once nothing more
// can fail. Returns 0 or the query's failure number.
static int ReadOccurrence(IPOutlookItemCollection *month, int index, const MonthDays &m)
{
    PoomItemSummary summary;
    if (FAILED(month->ItemSummary(index, &summary)))
        return IDS_APPT_FETCH_FAILED;
    const ItemDays days = DaysOf(&summary.start, &summary.end);
    if (OutsideMonth(days, m))
        return 0;
    CategoryLooks looks;
    // The strings of an item that fails stay in the month's blocks until
    // the month's end.
    const WCHAR *categories = SummaryCategoryText(summary, &looks);
    ApptItem *item = categories != nullptr ? AppendApptItem() : nullptr;
    if (item == nullptr)
        return 3;
    FillItem(item, index, summary, categories, looks);
    return LinkToCells(item, days, looks, m);
}

// The selection filter of the month of first: occurrences starting at or
// before the next month's first moment and ending at or after this one's.
// Returns 0 or 14.
static int FormatMonthRestriction(IPOutlookApp2 *app, const SYSTEMTIME *first, WCHAR *filter)
{
    SYSTEMTIME from = {}, to = {};
    from.wYear = first->wYear;
    from.wMonth = first->wMonth;
    from.wDay = 1;
    to = from;
    if (++to.wMonth > 12) {
        to.wMonth = 1;
        to.wYear++;
    }
    DATE d1, d2;
    if (FAILED(app->SystemTimeToVariantTime(&from, &d1)) || FAILED(app->SystemTimeToVariantTime(&to, &d2)))
        return IDS_MONTH_QUERY_FAILED;
    swprintf(filter, RESTRICTION_UNITS, L"[Start] <= <%.2f AND [End] >= <%.2f ", d2, d1);
    return 0;
}

static void ShowWhyCut(void)
{
    MessageBox(GetActiveWindow(), ProgramString(IDS_MONTH_CUT_REASON), ProgramString(IDS_MONTH_CUT_CAPTION),
               MB_OK | MB_ICONINFORMATION);
}

// Shows the task bar's word for a cut month while the month is cut, and takes it away after; another
// word on the task bar (a sync's) stays.
static void SayWhetherCut(bool cut)
{
    const std::wstring now = DeviceTaskBarStatus();
    if (cut && now.empty())
        DeviceSetTaskBarStatus(ProgramString(IDS_MONTH_CUT_STATUS), ShowWhyCut);
    else if (!cut && now == ProgramString(IDS_MONTH_CUT_STATUS))
        DeviceSetTaskBarStatus(L"", nullptr);
}

// The query over an open application and its calendar collection.
static int QueryMonthFrom(IPOutlookApp2 *app, IPOutlookItemCollection *calendar, const SYSTEMTIME *first)
{
    FreeMonthAppointments();
    if (app == nullptr || calendar == nullptr)
        return IDS_MONTH_QUERY_FAILED;
    WCHAR filter[RESTRICTION_UNITS];
    if (FormatMonthRestriction(app, first, filter) != 0)
        return IDS_MONTH_QUERY_FAILED;
    IPOutlookItemCollection *month = nullptr;
    if (FAILED(calendar->Restrict(filter, &month)) || month == nullptr)
        return IDS_MONTH_QUERY_FAILED;
    // The calendars' colours as the store has them now (an account added,
    // a colour a sync brought).
    std::vector<PimCalendar> calendars;
    CalendarStore = AppSettings.BaseColKbn == COLOUR_BY_CALENDAR ? PoomStoreOf(app) : nullptr;
    if (CalendarStore != nullptr && PimStoreListCalendars(CalendarStore, &calendars) == PIM_OK)
        LoadCalendarRules(calendars);
    SetMonthSource(month);
    MonthCategoryCount = 0;
    std::fill(std::begin(TextOfKey), std::end(TextOfKey), KeyedText{});
    int count = 0;
    int error = FAILED(month->get_Count(&count)) ? 16 : 0;
    const MonthDays days = DisplayedMonthDays();
    for (int i = 1; error == 0 && i <= count; i++)
        error = ReadOccurrence(month, i, days);
    MonthCategoryCount = 0;
    VARIANT_BOOL cut = VARIANT_FALSE;
    SayWhetherCut(SUCCEEDED(month->get_Cut(&cut)) && cut == VARIANT_TRUE);
    month->Release();
    CalendarStore = nullptr;
    return error;
}

int QueryMonthAppointments(const SYSTEMTIME *first)
{
    return QueryMonthFrom(PoomApp, CalendarItems, first);
}

void InstallMonthQuery(void)
{
    MonthQueryHook = QueryMonthAppointments;
    FreeDayApptsHook = FreeDayAppts;
}
