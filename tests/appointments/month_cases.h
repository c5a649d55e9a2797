// The month query's cases: where an occurrence lands in the displayed
// month, as a table shared by the tests that link items directly and those
// that read them back from a temporary calendar store.
#pragma once

#include "calendar/month_model.h"

#include <gtest/gtest.h>
#include <vector>

// One linked cell: its day and its two flags.
struct LinkedDay {
    int day;
    int startsBefore;
    int continuesAfter;
    bool operator==(const LinkedDay &) const = default;
};

struct Moment {
    int year, month, day, hour, minute;
};

struct MonthCase {
    const char *what;
    int year, month;  // the displayed month
    Moment start, end;
    bool allDay;
    bool shown;                  // false: skipped, no item at all
    std::vector<LinkedDay> days; // the cells it is linked to, in order
};

inline const std::vector<MonthCase> &MonthCases()
{
    static const std::vector<MonthCase> cases = {
        {"30 January to 2 February, shown in February", 2008, 2, {2008, 1, 30, 10, 0}, {2008, 2, 2, 12, 0},
         false, true, {{1, 1, 1}, {2, 1, 0}}},
        {"all-day 10 March", 2008, 3, {2008, 3, 10, 0, 0}, {2008, 3, 11, 0, 0}, true, true, {{10, 0, 0}}},
        {"all-day on the previous month's last day", 2008, 3, {2008, 2, 29, 0, 0}, {2008, 3, 1, 0, 0}, true,
         false, {}},
        {"timed, ending at 00:00 of day 1", 2008, 3, {2008, 2, 28, 23, 0}, {2008, 3, 1, 0, 0}, false, false, {}},
        {"timed, ending just after 00:00 of day 1", 2008, 3, {2008, 2, 28, 23, 0}, {2008, 3, 1, 0, 30}, false,
         true, {{1, 1, 0}}},
        {"starting at the next month's first moment", 2008, 3, {2008, 4, 1, 0, 0}, {2008, 4, 1, 1, 0}, false,
         false, {}},
        {"running into the next month", 2008, 3, {2008, 3, 30, 10, 0}, {2008, 4, 3, 10, 0}, false, true,
         {{30, 0, 1}, {31, 1, 1}}},
        {"23:00 to 24:00 stays on its day", 2008, 3, {2008, 3, 10, 23, 0}, {2008, 3, 11, 0, 0}, false, true,
         {{10, 0, 0}}},
        {"23:00 to 24:00 on the month's last day", 2008, 3, {2008, 3, 31, 23, 0}, {2008, 4, 1, 0, 0}, false,
         true, {{31, 0, 0}}},
        {"all-day on the month's last day", 2008, 3, {2008, 3, 31, 0, 0}, {2008, 4, 1, 0, 0}, true, true,
         {{31, 0, 0}}},
        {"all-day over the month's end", 2008, 3, {2008, 3, 30, 0, 0}, {2008, 4, 2, 0, 0}, true, true,
         {{30, 0, 1}, {31, 1, 1}}},
        {"zero length at 00:00", 2008, 3, {2008, 3, 10, 0, 0}, {2008, 3, 10, 0, 0}, false, true, {{10, 0, 0}}},
        {"zero length at 00:00 of day 1", 2008, 3, {2008, 3, 1, 0, 0}, {2008, 3, 1, 0, 0}, false, true,
         {{1, 0, 0}}},
        {"two timed days", 2008, 3, {2008, 3, 5, 9, 0}, {2008, 3, 6, 9, 0}, false, true, {{5, 0, 1}, {6, 1, 0}}},
        {"from the same month a year before", 2026, 3, {2025, 3, 15, 9, 0}, {2026, 3, 3, 9, 0}, false, true,
         {{1, 1, 1}, {2, 1, 1}, {3, 1, 0}}},
        {"into the same month a year later", 2026, 3, {2026, 3, 29, 9, 0}, {2027, 3, 2, 9, 0}, false, true,
         {{29, 0, 1}, {30, 1, 1}, {31, 1, 1}}},
        {"over the new year, shown in December", 2025, 12, {2025, 12, 31, 10, 0}, {2026, 1, 1, 10, 0}, false,
         true, {{31, 0, 1}}},
        {"over the new year, shown in January", 2026, 1, {2025, 12, 31, 10, 0}, {2026, 1, 1, 10, 0}, false,
         true, {{1, 1, 0}}},
    };
    return cases;
}

// Day 1 of a month, as the month model is built for it.
inline SYSTEMTIME Month(int year, int month)
{
    SYSTEMTIME t = {};
    t.wYear = (WORD)year;
    t.wMonth = (WORD)month;
    t.wDay = 1;
    return t;
}

// The linked cells of the displayed month, in cell order; each cell's count
// is checked against its links on the way.
inline std::vector<LinkedDay> LinkedDays()
{
    std::vector<LinkedDay> days;
    for (const DayCell &c : MonthModel.cells) {
        int count = 0;
        for (const DayApptLink *l = c.appts; l != nullptr; l = l->next, count++)
            days.push_back({c.day, l->startsBefore, l->continuesAfter});
        EXPECT_EQ(count, c.apptCount);
    }
    return days;
}
