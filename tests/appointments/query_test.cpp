// The month query over a temporary calendar store: what each occurrence
// becomes in MonthAppointments and on the day cells.

#include "appointments/appt_lists.h"
#include "appointments/month_query.h"
#include "appointments/session.h"
#include "calendar/month_model.h"
#include "categories/categories.h"
#include "categories/colour_rules.h"
#include "platform/pim/calendars.h"
#include "platform/pim/store.h"
#include "settings/settings.h"
#include "tests/appointments/month_cases.h"
#include "tests/common/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

PimTime At(const Moment &m)
{
    return PimTimeFromCivil(m.year, (unsigned)m.month, (unsigned)m.day, (unsigned)m.hour, (unsigned)m.minute);
}

size_t ItemCount()
{
    size_t n = 0;
    for (const ApptItem *i = MonthAppointments; i != nullptr; i = i->next)
        n++;
    return n;
}

class QueryTest : public ::testing::Test {
protected:
    PimStore *store = nullptr;

    void SetUp() override
    {
        ResetSettingsToDefaults();
        PimStatus status;
        store = PimStoreOpen(nullptr, &status, nullptr);
        ASSERT_NE(store, nullptr);
        std::vector<PimAppointment> all;
        ASSERT_EQ(PimStoreListAll(store, &all), PIM_OK);
        for (const PimAppointment &a : all)
            ASSERT_EQ(PimStoreDelete(store, a.id), PIM_OK);
        InstallMonthQuery();
        ASSERT_EQ(PoomCreate(nullptr), 0);
        ASSERT_EQ(PoomOpenCalendar(), 0);
    }

    void TearDown() override
    {
        PoomClose();
        ClearMonthCells();
        FreeMonthAppointments();
        FreeCategories();
        FreeBusyRules();
        FreeSensitivityRules();
        FreeCalendarRules();
        PimStoreClose(store);
    }

    int64_t Insert(const Moment &start, const Moment &end, bool allDay = false, const char *subject = "予定",
                   const char *categories = "", int busy = 2, int sensitivity = 0, const char *rrule = "")
    {
        PimAppointment a;
        a.subject = subject;
        a.location = "会議室";
        a.categories = categories;
        a.start = At(start);
        a.end = At(end);
        a.allDay = allDay;
        a.busyStatus = busy;
        a.sensitivity = sensitivity;
        a.rrule = rrule;
        EXPECT_EQ(PimStoreInsert(store, &a), PIM_OK);
        return a.id;
    }

    void Clear()
    {
        std::vector<PimAppointment> all;
        ASSERT_EQ(PimStoreListAll(store, &all), PIM_OK);
        for (const PimAppointment &a : all)
            ASSERT_EQ(PimStoreDelete(store, a.id), PIM_OK);
    }

    static void Build(int year, int month)
    {
        const SYSTEMTIME m = Month(year, month);
        BuildMonthModel(&m);
    }
};

TEST_F(QueryTest, MonthBorders)
{
    for (const MonthCase &c : MonthCases()) {
        SCOPED_TRACE(c.what);
        Clear();
        Insert(c.start, c.end, c.allDay);
        Build(c.year, c.month);
        EXPECT_EQ(ItemCount(), c.shown ? 1u : 0u);
        EXPECT_EQ(LinkedDays(), c.days);
    }
}

TEST_F(QueryTest, CopiesTheProperties)
{
    const int64_t id = Insert({2008, 3, 10, 14, 30}, {2008, 3, 10, 16, 45}, false, "打合せ", "個人, 季節", 3, 2);
    Insert({2008, 3, 12, 0, 0}, {2008, 3, 13, 0, 0}, true, "休み");
    Build(2008, 3);
    ASSERT_EQ(ItemCount(), 2u);
    const ApptItem *a = MonthAppointments;
    // The texts come from the month as it was read, though the store has
    // changed before a row asks for them.
    PimAppointment changed;
    ASSERT_EQ(PimStoreGet(store, id, &changed), PIM_OK);
    changed.subject = "変更後";
    changed.location = "";
    ASSERT_EQ(PimStoreUpdate(store, &changed), PIM_OK);
    EXPECT_STREQ(ApptSubject(a), L"打合せ");
    EXPECT_STREQ(ApptLocation(a), L"会議室");
    EXPECT_STREQ(a->categories, L"個人, 季節");
    EXPECT_EQ(a->start.wDay, 10);
    EXPECT_EQ(a->start.wHour, 14);
    EXPECT_EQ(a->start.wMinute, 30);
    EXPECT_EQ(a->end.wHour, 16);
    EXPECT_FLOAT_EQ(a->startHour, 14.5f);
    EXPECT_FLOAT_EQ(a->endHour, 16.75f);
    EXPECT_EQ(a->allDay, 0);
    EXPECT_EQ(a->recurring, 0);
    EXPECT_EQ(a->busyStatus, 3);
    EXPECT_EQ(a->sensitivity, 2);
    EXPECT_NE(a->oid, 0);
    const ApptItem *b = a->next;
    EXPECT_STREQ(ApptSubject(b), L"休み");
    EXPECT_EQ(b->allDay, 1);
    EXPECT_EQ(MonthAppointments->prev, b);
}

TEST_F(QueryTest, WeeklySeries)
{
    Insert({2008, 2, 25, 10, 0}, {2008, 2, 25, 11, 0}, false, "週例", "", 2, 0, "FREQ=WEEKLY;COUNT=10");
    Build(2008, 3);
    ASSERT_EQ(ItemCount(), 5u);  // 3, 10, 17, 24 and 31 March
    const int days[] = {3, 10, 17, 24, 31};
    int i = 0;
    for (const ApptItem *a = MonthAppointments; a != nullptr; a = a->next, i++) {
        EXPECT_EQ(a->start.wDay, days[i]);
        EXPECT_EQ(a->recurring, 1);
        EXPECT_EQ(a->oid, MonthAppointments->oid);
        EXPECT_EQ(MonthModel.cells[CellOfDay(days[i])].apptCount, 1);
    }
}

TEST_F(QueryTest, EmptyMonth)
{
    Insert({2008, 2, 10, 9, 0}, {2008, 2, 10, 10, 0});
    Build(2008, 3);
    EXPECT_EQ(MonthAppointments, nullptr);
    for (const DayCell &c : MonthModel.cells) {
        EXPECT_EQ(c.apptCount, 0);
        EXPECT_EQ(c.appts, nullptr);
    }
}

// The colour of each appointment under each colour mode, and the day's date
// colour from a "季節" that comes before "個人".
TEST_F(QueryTest, ColourModes)
{
    ASSERT_EQ(LoadColourRules(), 0);
    BusyRules->next->next->colour = RGB(0, 0, 255);  // busy
    for (const wchar_t *name : {L"季節", L"個人"}) {
        CategoryEntry *e = AppendCategoryEntry(&CategoryList);
        e->name = wcsdup(name);
    }
    CategoryList->colour = RGB(53, 167, 236);
    CategoryList->forDate = 1;
    CategoryList->next->colour = RGB(255, 47, 239);
    AppSettings.YoteiDefFg = RGB(128, 0, 0);
    const int64_t a = Insert({2008, 3, 10, 9, 0}, {2008, 3, 10, 10, 0}, false, "a", "季節, 個人", 2, 3);
    Insert({2008, 3, 11, 9, 0}, {2008, 3, 11, 10, 0}, false, "b", "不明", 1, 1);
    // "a" lives in an account's calendar of the server's colour, "b" in the
    // local one, which has none.
    PimAccount account;
    account.name = "work";
    account.url = "https://dav.example.com/";
    std::vector<PimCalendar> calendars(1);
    calendars[0].name = "work/仕事";
    calendars[0].account = "work";
    calendars[0].url = "https://dav.example.com/cal/";
    calendars[0].color = "#00FF00";
    PimStoreRemoveAccount(store, "work", nullptr);
    ASSERT_EQ(PimStoreAddAccount(store, account, &calendars), PIM_OK);
    ASSERT_EQ(PimStoreMoveToCalendar(store, a, calendars[0].id), PIM_OK);

    struct Case {
        BYTE mode;
        COLORREF first, second;
    } cases[] = {
        {0, RGB(255, 47, 239), RGB(128, 0, 0)},
        {1, RGB(0, 0, 255), RGB(107, 142, 35)},
        {2, RGB(178, 34, 34), RGB(107, 142, 35)},
        {3, RGB(0, 255, 0), RGB(128, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        AppSettings.BaseColKbn = c.mode;
        Build(2008, 3);
        ASSERT_EQ(ItemCount(), 2u);
        EXPECT_EQ(MonthAppointments->colour, c.first);
        EXPECT_EQ(MonthAppointments->next->colour, c.second);
        const DayCell &tenth = MonthModel.cells[CellOfDay(10)];
        EXPECT_EQ(tenth.hasDateColour, 1);
        EXPECT_EQ(tenth.dateColour, RGB(53, 167, 236));
        EXPECT_EQ(MonthModel.cells[CellOfDay(11)].hasDateColour, 0);
    }
}

} // namespace
