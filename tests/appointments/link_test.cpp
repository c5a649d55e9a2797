// Linking items to the day cells, straight from ApptItems: the borders of
// the month, the flags of each link, counts and date colours.

#include "appointments/appt_lists.h"
#include "appointments/month_query.h"
#include "calendar/month_model.h"
#include "categories/categories.h"
#include "categories/colour_rules.h"
#include "settings/settings.h"
#include "tests/appointments/month_cases.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

SYSTEMTIME Time(const Moment &m)
{
    SYSTEMTIME t = {};
    t.wYear = (WORD)m.year;
    t.wMonth = (WORD)m.month;
    t.wDay = (WORD)m.day;
    t.wHour = (WORD)m.hour;
    t.wMinute = (WORD)m.minute;
    return t;
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsToDefaults();
        MonthQueryHook = nullptr;
        FreeDayApptsHook = FreeDayAppts;
    }

    void TearDown() override
    {
        ClearMonthCells();
        FreeMonthAppointments();
        FreeCategories();
        FreeDayApptsHook = nullptr;
    }

    // Builds the month, then reads the item in as the query does.
    static ApptItem *Add(const SYSTEMTIME &start, const SYSTEMTIME &end, bool allDay, const wchar_t *categories)
    {
        if (OccurrenceOutsideMonth(&start, &end))
            return nullptr;
        ApptItem *item = AppendApptItem();
        item->start = start;
        item->end = end;
        item->allDay = allDay;
        item->categories = CopyMonthString(categories, wcslen(categories));
        EXPECT_EQ(LinkApptToCells(item), 0);
        return item;
    }
};

TEST_F(LinkTest, MonthBorders)
{
    for (const MonthCase &c : MonthCases()) {
        SCOPED_TRACE(c.what);
        const SYSTEMTIME month = Month(c.year, c.month);
        BuildMonthModel(&month);
        ApptItem *item = Add(Time(c.start), Time(c.end), c.allDay, L"");
        EXPECT_EQ(item != nullptr, c.shown);
        EXPECT_EQ(LinkedDays(), c.days);
        for (const DayCell &cell : MonthModel.cells) {
            for (const DayApptLink *l = cell.appts; l != nullptr; l = l->next)
                EXPECT_EQ(l->appt, item);
        }
        ClearMonthCells();
        FreeMonthAppointments();
    }
}

// Each cell's links keep the read order, its count follows them, and the
// first appointment with a date colour gives the day its colour.
TEST_F(LinkTest, CountsAndDateColours)
{
    CategoryEntry *season = AppendCategoryEntry(&CategoryList);
    season->name = wcsdup(L"季節");
    season->colour = RGB(53, 167, 236);
    season->forDate = 1;
    CategoryEntry *holiday = AppendCategoryEntry(&CategoryList);
    holiday->name = wcsdup(L"祝日");
    holiday->colour = RGB(19, 255, 13);
    holiday->forDate = 1;

    const SYSTEMTIME month = Month(2008, 3);
    BuildMonthModel(&month);
    ApptItem *a = Add(Time({2008, 3, 10, 9, 0}), Time({2008, 3, 10, 10, 0}), false, L"個人");
    ApptItem *b = Add(Time({2008, 3, 10, 0, 0}), Time({2008, 3, 12, 0, 0}), true, L"季節, 個人");
    ApptItem *c = Add(Time({2008, 3, 11, 8, 0}), Time({2008, 3, 11, 9, 0}), false, L"祝日");

    const DayCell &tenth = MonthModel.cells[CellOfDay(10)];
    const DayCell &eleventh = MonthModel.cells[CellOfDay(11)];
    ASSERT_EQ(tenth.apptCount, 2);
    EXPECT_EQ(tenth.appts->appt, a);
    EXPECT_EQ(tenth.appts->next->appt, b);
    EXPECT_EQ(tenth.appts->prev, tenth.appts->next);
    EXPECT_EQ(tenth.hasDateColour, 1);
    EXPECT_EQ(tenth.dateColour, RGB(53, 167, 236));
    ASSERT_EQ(eleventh.apptCount, 2);
    EXPECT_EQ(eleventh.appts->appt, b);
    EXPECT_EQ(eleventh.appts->next->appt, c);
    EXPECT_EQ(eleventh.dateColour, RGB(53, 167, 236));  // the first one read wins
    EXPECT_EQ(MonthModel.cells[CellOfDay(12)].apptCount, 0);
    EXPECT_EQ(MonthModel.cells[CellOfDay(12)].hasDateColour, 0);

    // The month's list holds the three in read order, head back to tail.
    EXPECT_EQ(MonthAppointments, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(a->prev, c);
    EXPECT_EQ(c->prev, b);
}

} // namespace
