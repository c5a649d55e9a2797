/*
 * Builds months with BuildMonthModel and reads the results from the global MonthModel: the cell
 * grid, the marks for today and holidays, the selection and the colours that follow from them.
 * MonthModel, AppSettings and the two hooks outlive a test, so the fixture resets settings, hooks
 * and selection before each one. The cells are not reset there, so a test must build a month
 * before it reads them or calls CellOfDay.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "calendar/month_model.h"
#include "settings/settings.h"

// The device clock reads 10 February 2009; set before the first reading.
static const int FixedClock = setenv("MEBIRAKO_NOW", "2009-02-10T12:00", 1);

static SYSTEMTIME Month(int year, int month, int day = 17)
{
    SYSTEMTIME t = {};
    t.wYear = (WORD)year;
    t.wMonth = (WORD)month;
    t.wDay = (WORD)day;
    // A day and hour other than the 1st at midnight let the layout test see that the model resets
    // both.
    t.wHour = 13;
    return t;
}

class MonthModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setenv returns 0 on success. A failed ASSERT in SetUp skips the test body, which would
        // otherwise run with the wrong date.
        ASSERT_EQ(FixedClock, 0);
        ResetSettingsToDefaults();
        MonthQueryHook = nullptr;
        FreeDayApptsHook = nullptr;
        MonthModel.selection = NoSelection;
    }
    void TearDown() override
    {
        MonthQueryHook = nullptr;
        FreeDayApptsHook = nullptr;
        ResetSettingsToDefaults();
    }
};

// Checks the cell kinds and days for a month of length days after lead cells.
static void ExpectLayout(int lead, int length)
{
    for (int i = 0; i < MonthCellCount; i++) {
        const DayCell &c = MonthModel.cells[i];
        if (i < lead || i >= lead + length) {
            EXPECT_EQ(c.kind, i < lead ? CellBeforeMonth : CellAfterMonth) << i;
            EXPECT_EQ(c.day, 0) << i;
            EXPECT_EQ(c.holiday, 0) << i;
            EXPECT_EQ(c.holidayName, nullptr) << i;
        } else {
            EXPECT_EQ(c.kind, CellInMonth) << i;
            EXPECT_EQ(c.day, i - lead + 1) << i;
        }
    }
}

TEST_F(MonthModelTest, LayoutFollowsFirstDayWeek)
{
    // The lead is the weekday of the 1st minus the first day of the week, modulo 7. Sunday 1
    // February 2009 with Monday first gives (0 - 1 + 7) % 7 = 6; a setting of 9 counts as 2 and
    // gives 5.
    const struct { int year, month, firstDayWeek, lead, length; } cases[] = {
        {2009, 2, 0, 0, 28},  // 1 February 2009 is a Sunday
        {2009, 2, 1, 6, 28},
        {2011, 1, 0, 6, 31},  // Saturday start: the 31st in cell 36
        {2009, 4, 3, 0, 30},  // Wednesday start
        {2009, 2, 9, 5, 28},  // out of range: taken modulo 7 (Tuesday first)
    };
    for (const auto &c : cases) {
        AppSettings.FirstDayWeek = (BYTE)c.firstDayWeek;
        const SYSTEMTIME t = Month(c.year, c.month);
        // Each round builds over the one before: January 2011 fills cells 6 to 36, and April must
        // then leave cells 30 to 36 blank again.
        BuildMonthModel(&t);
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << " first " << c.firstDayWeek);
        EXPECT_EQ(MonthModel.first.wYear, c.year);
        EXPECT_EQ(MonthModel.first.wMonth, c.month);
        EXPECT_EQ(MonthModel.first.wDay, 1);
        EXPECT_EQ(MonthModel.first.wHour, 0);
        ExpectLayout(c.lead, c.length);
    }
}

TEST_F(MonthModelTest, TodayAndHolidaysAreMarked)
{
    const SYSTEMTIME t = Month(2009, 2);
    BuildMonthModel(&t);
    EXPECT_EQ(MonthModel.first.wDayOfWeek, 0);
    for (int i = 0; i < MonthCellCount; i++) {
        // With no lead cells, day d sits in cell d - 1: today, the 10th, in cell 9 and the holiday
        // on the 11th in cell 10.
        EXPECT_EQ(MonthModel.cells[i].today, i == 9) << i;
        EXPECT_EQ(MonthModel.cells[i].holiday, i == 10) << i;
    }
    EXPECT_EQ(MonthModel.cells[10].holidayName, HolidayNames[FoundationDay]);
    EXPECT_EQ(MonthModel.selection, 9);

    // Another month has no today cell.
    const SYSTEMTIME march = Month(2009, 3);
    BuildMonthModel(&march);
    for (const DayCell &c : MonthModel.cells)
        EXPECT_EQ(c.today, 0);
    EXPECT_EQ(MonthModel.cells[CellOfDay(20)].holidayName, HolidayNames[VernalEquinoxDayName]);
}

TEST_F(MonthModelTest, SelectionIsKeptUnlessNone)
{
    const SYSTEMTIME jan = Month(2009, 1), feb = Month(2009, 2);
    BuildMonthModel(&jan);  // today is not in January
    EXPECT_EQ(MonthModel.selection, NoSelection);
    MonthModel.selection = 20;
    BuildMonthModel(&feb);
    // The selection is a cell index, not a date, so cell 20 stays selected when the month changes.
    EXPECT_EQ(MonthModel.selection, 20);
    MonthModel.selection = NoSelection;
    BuildMonthModel(&feb);
    EXPECT_EQ(MonthModel.selection, 9);
}

TEST_F(MonthModelTest, CellOfDay)
{
    const SYSTEMTIME april = Month(2009, 4);  // starts on a Wednesday: lead 3
    BuildMonthModel(&april);
    EXPECT_EQ(CellOfDay(1), 3);
    EXPECT_EQ(CellOfDay(30), 32);
    // Days that April does not have, 31 and 0, give the cell of its last day.
    EXPECT_EQ(CellOfDay(31), 32);
    EXPECT_EQ(CellOfDay(0), 32);
}

TEST_F(MonthModelTest, DateColours)
{
    AppSettings.SundayFg = RGB(1, 0, 0);
    AppSettings.MondayFg = RGB(2, 0, 0);
    AppSettings.SatdayFg = RGB(7, 0, 0);
    AppSettings.WeekDayFg = RGB(9, 9, 9);
    AppSettings.HolidayFg = RGB(0, 0, 99);
    EXPECT_EQ(WeekdayColour(0), RGB(1, 0, 0));
    EXPECT_EQ(WeekdayColour(1), RGB(2, 0, 0));
    EXPECT_EQ(WeekdayColour(6), RGB(7, 0, 0));
    // Weekdays outside 0 to 6 fall back to WeekDayFg.
    EXPECT_EQ(WeekdayColour(7), RGB(9, 9, 9));
    EXPECT_EQ(WeekdayColour(-1), RGB(9, 9, 9));

    const SYSTEMTIME feb = Month(2009, 2);
    BuildMonthModel(&feb);
    EXPECT_EQ(CellDateColour(11, 4), AppSettings.ThudayFg);
    EXPECT_EQ(CellDateColour(10, 3), RGB(0, 0, 99));  // 11 February
    // A cell's own colour goes before the holiday colour, which goes before the weekday colour.
    MonthModel.cells[10].hasDateColour = 1;
    MonthModel.cells[10].dateColour = RGB(5, 5, 5);
    EXPECT_EQ(CellDateColour(10, 3), RGB(5, 5, 5));
}

// The appointment store's hooks: every cell freed before the rebuild, then
// one query with day 1 of the month.
static int QueryCalls, FreeCalls;
static SYSTEMTIME QueriedFirst;
static int FakeQuery(const SYSTEMTIME *first)
{
    QueryCalls++;
    QueriedFirst = *first;
    // This count is still there after the build only if the query runs once the cells have been
    // cleared.
    MonthModel.cells[5].apptCount = 1;
    return 14;
}
static void FakeFree(int cell)
{
    EXPECT_GE(cell, 0);
    EXPECT_LT(cell, MonthCellCount);
    FreeCalls++;
}

TEST_F(MonthModelTest, AppointmentHooks)
{
    const SYSTEMTIME feb = Month(2009, 2);
    BuildMonthModel(&feb);  // without hooks: no appointments, nothing called
    for (const DayCell &c : MonthModel.cells) {
        EXPECT_EQ(c.apptCount, 0);
        EXPECT_EQ(c.appts, nullptr);
    }
    QueryCalls = FreeCalls = 0;
    MonthQueryHook = FakeQuery;
    FreeDayApptsHook = FakeFree;
    BuildMonthModel(&feb);
    EXPECT_EQ(QueryCalls, 1);
    EXPECT_EQ(FreeCalls, MonthCellCount);
    EXPECT_EQ(QueriedFirst.wDay, 1);
    EXPECT_EQ(QueriedFirst.wMonth, 2);
    EXPECT_EQ(QueriedFirst.wDayOfWeek, 0);
    EXPECT_EQ(MonthModel.cells[5].apptCount, 1);

    // Clearing calls the free hook again for each cell, which doubles the total, and wipes both
    // the count set by FakeQuery and the holiday mark of the 11th.
    ClearMonthCells();
    EXPECT_EQ(FreeCalls, 2 * MonthCellCount);
    EXPECT_EQ(MonthModel.cells[5].apptCount, 0);
    EXPECT_EQ(MonthModel.cells[10].holiday, 0);
}
