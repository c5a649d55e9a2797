// The calendar object model and the store under it, against temporary
// stores: the month query the program runs, the commands' operations, the
// store's refusal of foreign files and two processes at once.
#include <memory>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/kernel.h"
#include "platform/pim/poom.h"
#include "platform/pim/store.h"
#include "tests/common/temp_folder.h"

namespace {

// A folder of its own, removed when the test binary ends.
std::string TempDir()
{
    static std::vector<std::unique_ptr<TempFolder>> made;
    made.push_back(std::make_unique<TempFolder>("mebirako-pimtest"));
    return made.back()->path();
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

PimTime At(int y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0)
{
    return PimTimeFromCivil(y, mo, d, h, mi);
}

// What the program keeps of one item of a month's restriction.
struct Seen {
    PimTime start, end;
    std::wstring subject;
    long oid;
    bool recurring, allDay;
};

class Poom : public ::testing::Test {
protected:
    std::string dir, path;
    PimStore *store = nullptr;
    IPOutlookApp2 *app = nullptr;
    IPOutlookItemCollection *items = nullptr;

    void SetUp() override
    {
        dir = TempDir();
        path = dir + "/sub/pim.vol";
        PimStatus status;
        std::string error;
        store = PimStoreOpen(path.c_str(), &status, &error);
        ASSERT_NE(nullptr, store) << error;
        ASSERT_EQ(S_OK, PoomCreateApplicationOnStore(store, &app));
        ASSERT_EQ(S_OK, app->Logon(nullptr));
        IFolder *folder;
        ASSERT_EQ(S_OK, app->GetDefaultFolder(olFolderCalendar, &folder));
        ASSERT_EQ(S_OK, folder->get_Items(&items));
        folder->Release();
        ASSERT_EQ(S_OK, items->put_IncludeRecurrences(VARIANT_TRUE));
    }

    void TearDown() override
    {
        if (items)
            items->Release();
        if (app) {
            app->Logoff();
            app->Release();
        }
        PimStoreClose(store);
        PoomSetScreens(nullptr, nullptr);
        std::string cmd = "rm -rf " + dir;
        ASSERT_EQ(0, system(cmd.c_str()));
    }

    int64_t Add(const char *subject, PimTime start, PimTime end, const char *rrule = "", bool allDay = false)
    {
        PimAppointment a;
        a.subject = subject;
        a.start = start;
        a.end = end;
        a.rrule = rrule;
        a.allDay = allDay;
        EXPECT_EQ(PIM_OK, PimStoreInsert(store, &a)) << PimStoreError(store);
        return a.id;
    }

    // The collection's summary of item index says what its object a says
    // (its dates as the application converts them), and fails where that
    // conversion fails.
    void ExpectSummaryOf(IPOutlookItemCollection *c, int index, IAppointment *a)
    {
        PoomItemSummary summary = {};
        const HRESULT summarized = c->ItemSummary(index, &summary);
        DATE startDate, endDate;
        SYSTEMTIME start, end;
        ASSERT_EQ(S_OK, a->get_Start(&startDate));
        ASSERT_EQ(S_OK, a->get_End(&endDate));
        if (FAILED(app->VariantTimeToSystemTime(startDate, &start)) ||
            FAILED(app->VariantTimeToSystemTime(endDate, &end))) {
            EXPECT_EQ(E_INVALIDARG, summarized);
            return;
        }
        ASSERT_EQ(S_OK, summarized);
        VARIANT_BOOL allDay, recurring;
        long oid, sensitivity, busy;
        BSTR categories;
        ASSERT_EQ(S_OK, a->get_AllDayEvent(&allDay));
        ASSERT_EQ(S_OK, a->get_IsRecurring(&recurring));
        ASSERT_EQ(S_OK, a->get_Oid(&oid));
        ASSERT_EQ(S_OK, a->get_Sensitivity(&sensitivity));
        ASSERT_EQ(S_OK, a->get_BusyStatus(&busy));
        ASSERT_EQ(S_OK, a->get_Categories(&categories));
        EXPECT_EQ(0, memcmp(&start, &summary.start, sizeof start)) << startDate;
        EXPECT_EQ(0, memcmp(&end, &summary.end, sizeof end)) << endDate;
        EXPECT_EQ(allDay, summary.allDay);
        EXPECT_EQ(recurring, summary.recurring);
        EXPECT_EQ(oid, summary.oid);
        EXPECT_EQ(sensitivity, summary.sensitivity);
        EXPECT_EQ(busy, summary.busyStatus);
        EXPECT_EQ(std::wstring(categories), std::wstring(summary.categories, summary.categoriesLength));
        EXPECT_EQ(0, summary.categories[summary.categoriesLength]);
        SysFreeString(categories);
    }

    // The month's items as the program reads them: the filter formatted
    // exactly as it does, then every item's properties.
    std::vector<Seen> Month(int year, int month)
    {
        SYSTEMTIME first = {(WORD)year, (WORD)month, 0, 1, 0, 0, 0, 0};
        SYSTEMTIME next = {(WORD)(month == 12 ? year + 1 : year), (WORD)(month == 12 ? 1 : month + 1), 0, 1, 0, 0, 0, 0};
        DATE d1, d2;
        EXPECT_EQ(S_OK, app->SystemTimeToVariantTime(&first, &d1));
        EXPECT_EQ(S_OK, app->SystemTimeToVariantTime(&next, &d2));
        WCHAR filter[200];
        swprintf(filter, 200, L"[Start] <= <%.2f AND [End] >= <%.2f ", d2, d1);
        IPOutlookItemCollection *month_items = nullptr;
        EXPECT_EQ(S_OK, items->Restrict(filter, &month_items));
        std::vector<Seen> seen;
        if (!month_items)
            return seen;
        int count = -1;
        EXPECT_EQ(S_OK, month_items->get_Count(&count));
        for (int i = 1; i <= count; i++) {
            IDispatch *item;
            EXPECT_EQ(S_OK, month_items->Item(i, &item));
            IAppointment *a;
            EXPECT_EQ(S_OK, item->QueryInterface(IID_IAppointment, (void **)&a));
            item->Release();
            Seen s;
            DATE start, end;
            BSTR subject;
            VARIANT_BOOL recurring, allDay;
            EXPECT_EQ(S_OK, a->get_Start(&start));
            EXPECT_EQ(S_OK, a->get_End(&end));
            EXPECT_EQ(S_OK, a->get_Subject(&subject));
            EXPECT_EQ(S_OK, a->get_IsRecurring(&recurring));
            EXPECT_EQ(S_OK, a->get_AllDayEvent(&allDay));
            EXPECT_EQ(S_OK, a->get_Oid(&s.oid));
            ExpectSummaryOf(month_items, i, a);
            PimTimeFromDate(start, &s.start);
            PimTimeFromDate(end, &s.end);
            s.subject = subject;
            s.recurring = recurring != 0;
            s.allDay = allDay != 0;
            SysFreeString(subject);
            a->Release();
            seen.push_back(s);
        }
        IDispatch *none;
        EXPECT_EQ(E_INVALIDARG, month_items->Item(count + 1, &none));
        EXPECT_EQ(E_INVALIDARG, month_items->Item(0, &none));
        month_items->Release();
        return seen;
    }

    // The occurrence of series oid at start, as the commands fetch it.
    IAppointment *Occurrence(long oid, PimTime start)
    {
        IDispatch *series;
        EXPECT_EQ(S_OK, app->GetItemFromOid(oid, &series));
        IAppointment *a;
        EXPECT_EQ(S_OK, series->QueryInterface(IID_IAppointment, (void **)&a));
        series->Release();
        IRecurrencePattern *pattern;
        EXPECT_EQ(S_OK, a->GetRecurrencePattern(&pattern));
        a->Release();
        IAppointment *occurrence = nullptr;
        EXPECT_EQ(S_OK, pattern->GetOccurrence(PimTimeToDate(start), &occurrence));
        pattern->Release();
        return occurrence;
    }
};

TEST_F(Poom, MonthOfASeriesWithExdatesAndAnOccurrenceMovedAcrossTheMonthBorder)
{
    // Weekly on Wednesdays 10:00-11:00 from 2 January 2008, ten times.
    const int64_t id = Add("定例", At(2008, 1, 2, 10), At(2008, 1, 2, 11), "FREQ=WEEKLY;COUNT=10");
    PimAppointment a;
    ASSERT_EQ(PIM_OK, PimStoreGet(store, id, &a));
    a.exdates = {At(2008, 2, 13, 10), At(2008, 1, 16, 10)};
    ASSERT_EQ(PIM_OK, PimStoreUpdate(store, &a));
    // The 30 January occurrence is moved to 1 February 09:00 by the commands.
    IAppointment *moved = Occurrence((long)id, At(2008, 1, 30, 10));
    ASSERT_NE(nullptr, moved);
    ASSERT_EQ(S_OK, moved->put_Start(PimTimeToDate(At(2008, 2, 1, 9))));
    ASSERT_EQ(S_OK, moved->Save());
    moved->Release();
    Add("単発", At(2008, 2, 6, 9), At(2008, 2, 6, 12));

    const std::vector<Seen> jan = Month(2008, 1);
    ASSERT_EQ(3u, jan.size());  // 2, 9, 23 January (16th excluded, 30th moved away)
    EXPECT_EQ(At(2008, 1, 2, 10), jan[0].start);
    EXPECT_EQ(At(2008, 1, 9, 10), jan[1].start);
    EXPECT_EQ(At(2008, 1, 23, 10), jan[2].start);

    const std::vector<Seen> feb = Month(2008, 2);
    std::vector<PimTime> starts;
    for (const Seen &s : feb)
        starts.push_back(s.start);
    // 1 Feb (moved), 6 Feb 09:00 single before the 10:00 occurrence, 20, 27 (13 excluded).
    EXPECT_EQ((std::vector<PimTime>{At(2008, 2, 1, 9), At(2008, 2, 6, 9), At(2008, 2, 6, 10), At(2008, 2, 20, 10),
                                    At(2008, 2, 27, 10)}),
              starts);
    EXPECT_EQ(At(2008, 2, 1, 10), feb[0].end);  // the moved one keeps its hour
    for (const Seen &s : feb) {
        EXPECT_EQ(s.subject == L"定例", s.recurring);
        if (s.recurring) {
            EXPECT_EQ(id, s.oid);
        }
    }
    // COUNT=10 counts the excluded ones: the last is 5 March.
    const std::vector<Seen> mar = Month(2008, 3);
    ASSERT_EQ(1u, mar.size());
    EXPECT_EQ(At(2008, 3, 5, 10), mar[0].start);
}

// A summary's categories: equal texts among a collection's first sixteen
// share a key and an address that stays while the collection lives; later
// texts come with key 0. A series read as one item (a collection that does
// not expand them) is summarized as its object says.
TEST_F(Poom, ItemSummaryKeysTheFirstCategoryTextsAndReadsSeriesWhole)
{
    const int texts = 20;
    for (int i = 0; i < 2 * texts; i++) {
        PimAppointment a;
        a.subject = "会議";
        // The first text is none at all.
        if (i % texts != 0)
            a.categories = "分類" + std::to_string(i % texts) + (i % texts % 3 == 0 ? ", Business" : "");
        a.start = At(2009, 3, 1 + i % 28, 9);
        a.end = a.start + 3600;
        ASSERT_EQ(PIM_OK, PimStoreInsert(store, &a)) << PimStoreError(store);
    }
    IPOutlookItemCollection *month = nullptr;
    ASSERT_EQ(S_OK, items->Restrict(L"[Start] <= 39903 AND [End] >= 39873", &month));
    int count = 0;
    ASSERT_EQ(S_OK, month->get_Count(&count));
    ASSERT_EQ(2 * texts, count);
    std::map<int, std::pair<const WCHAR *, std::wstring>> keyed;
    std::set<std::wstring> unkeyed;
    for (int i = 1; i <= count; i++) {
        PoomItemSummary summary = {};
        ASSERT_EQ(S_OK, month->ItemSummary(i, &summary));
        const std::wstring text(summary.categories, summary.categoriesLength);
        ASSERT_GE(summary.categoriesKey, 0);
        ASSERT_LE(summary.categoriesKey, 16);
        if (summary.categoriesKey == 0) {
            unkeyed.insert(text);
            continue;
        }
        auto seen = keyed.emplace(summary.categoriesKey, std::make_pair(summary.categories, text)).first;
        EXPECT_EQ(seen->second.first, summary.categories);
        EXPECT_EQ(seen->second.second, text);
    }
    EXPECT_EQ(16u, keyed.size());
    for (const auto &k : keyed) {
        EXPECT_EQ(k.second.second, std::wstring(k.second.first)) << "moved or overwritten";
        EXPECT_EQ(0u, unkeyed.count(k.second.second));
    }
    EXPECT_FALSE(unkeyed.empty());
    PoomItemSummary none;
    EXPECT_EQ(E_INVALIDARG, month->ItemSummary(0, &none));
    EXPECT_EQ(E_INVALIDARG, month->ItemSummary(count + 1, &none));
    month->Release();

    Add("定例", At(2009, 3, 2, 10), At(2009, 3, 2, 11), "FREQ=WEEKLY;COUNT=4");
    // Dates before 1900 count their days down; years 100 and 9999 are the
    // ends of what the conversion takes, 99 lies outside it.
    Add("昔", At(1850, 6, 1, 6, 30) + 15, At(1850, 6, 2, 0, 0));
    Add("最初", At(100, 1, 1), At(100, 1, 1, 1));
    Add("最後", At(9999, 12, 31, 23, 59) + 59, At(9999, 12, 31, 23, 59) + 59);
    Add("範囲外", At(99, 12, 31, 23), At(100, 1, 1, 1));
    ASSERT_EQ(S_OK, items->put_IncludeRecurrences(VARIANT_FALSE));
    ASSERT_EQ(S_OK, items->Restrict(L"[Start] <= 39903 AND [End] >= -18110", &month));
    // The folder's whole collection holds every item, however far.
    for (IPOutlookItemCollection *c : {month, items}) {
        ASSERT_EQ(S_OK, c->get_Count(&count));
        EXPECT_EQ(c == month ? 2 * texts + 2 : 2 * texts + 5, count);
        for (int i = 1; i <= count; i++) {
            IDispatch *item;
            ASSERT_EQ(S_OK, c->Item(i, &item));
            IAppointment *a;
            ASSERT_EQ(S_OK, item->QueryInterface(IID_IAppointment, (void **)&a));
            item->Release();
            ExpectSummaryOf(c, i, a);
            a->Release();
        }
    }
    month->Release();
}

TEST_F(Poom, AllDayAndMidnightEdgesOfTheRestriction)
{
    Add("3月10日終日", At(2008, 3, 10), At(2008, 3, 11), "", true);
    Add("2月末日終日", At(2008, 2, 29), At(2008, 3, 1), "", true);
    Add("深夜まで", At(2008, 2, 29, 22), At(2008, 3, 1));
    Add("翌月初め", At(2008, 4, 1), At(2008, 4, 1, 1));
    Add("前月", At(2008, 2, 10, 9), At(2008, 2, 10, 10));
    const std::vector<Seen> mar = Month(2008, 3);
    std::vector<std::wstring> subjects;
    for (const Seen &s : mar)
        subjects.push_back(s.subject);
    // Ends exactly at 00:00 on day 1 and starts exactly at 00:00 of the next
    // month both meet the inclusive filter; the program sorts them out.
    EXPECT_EQ((std::vector<std::wstring>{L"2月末日終日", L"深夜まで", L"3月10日終日", L"翌月初め"}), subjects);
    EXPECT_TRUE(mar[0].allDay);
    EXPECT_FALSE(mar[1].allDay);
    EXPECT_EQ(At(2008, 3, 11), mar[2].end);
}

TEST_F(Poom, CopyAndPutStartKeepTheDuration)
{
    const int64_t id = Add("打合せ", At(2008, 3, 10, 14, 30), At(2008, 3, 10, 15, 45));
    IDispatch *item;
    ASSERT_EQ(S_OK, app->GetItemFromOid((CEOID)id, &item));
    IAppointment *original;
    ASSERT_EQ(S_OK, item->QueryInterface(IID_IAppointment, (void **)&original));
    item->Release();
    for (int i = 0; i < 2; i++) {  // pasted twice
        IAppointment *copy;
        ASSERT_EQ(S_OK, original->Copy(&copy));
        ASSERT_EQ(S_OK, copy->put_Start(PimTimeToDate(At(2008, 3, 12, 14, 30))));
        ASSERT_EQ(S_OK, copy->Save());
        copy->Release();
    }
    // A cut and paste moves the original itself.
    ASSERT_EQ(S_OK, original->put_Start(PimTimeToDate(At(2008, 3, 20, 14, 30))));
    ASSERT_EQ(S_OK, original->Save());
    original->Release();
    const std::vector<Seen> mar = Month(2008, 3);
    ASSERT_EQ(3u, mar.size());
    EXPECT_EQ(At(2008, 3, 12, 14, 30), mar[0].start);
    EXPECT_EQ(At(2008, 3, 12, 15, 45), mar[0].end);
    EXPECT_EQ(At(2008, 3, 12, 15, 45), mar[1].end);
    EXPECT_NE(mar[0].oid, mar[1].oid);
    EXPECT_EQ(id, mar[2].oid);
    EXPECT_EQ(At(2008, 3, 20, 15, 45), mar[2].end);
}

TEST_F(Poom, OccurrenceDeleteAndCopyVersusSeriesDelete)
{
    const int64_t id = Add("週次", At(2008, 3, 3, 9), At(2008, 3, 3, 10), "FREQ=WEEKLY;BYDAY=MO");
    IAppointment *occurrence = Occurrence((long)id, At(2008, 3, 10, 9));
    ASSERT_NE(nullptr, occurrence);
    IAppointment *copy;
    ASSERT_EQ(S_OK, occurrence->Copy(&copy));
    ASSERT_EQ(S_OK, copy->put_Start(PimTimeToDate(At(2008, 3, 12, 13))));
    ASSERT_EQ(S_OK, copy->Save());
    VARIANT_BOOL recurring;
    ASSERT_EQ(S_OK, copy->get_IsRecurring(&recurring));
    EXPECT_EQ(VARIANT_FALSE, recurring);  // a copy of an occurrence is a single appointment
    copy->Release();
    ASSERT_EQ(S_OK, occurrence->Delete());
    occurrence->Release();
    EXPECT_EQ(nullptr, [&] {
        IAppointment *gone = nullptr;
        IDispatch *series;
        app->GetItemFromOid((CEOID)id, &series);
        IAppointment *a;
        series->QueryInterface(IID_IAppointment, (void **)&a);
        series->Release();
        IRecurrencePattern *p;
        a->GetRecurrencePattern(&p);
        a->Release();
        EXPECT_EQ(E_FAIL, p->GetOccurrence(PimTimeToDate(At(2008, 3, 10, 9)), &gone));
        p->Release();
        return gone;
    }());
    std::vector<Seen> mar = Month(2008, 3);
    ASSERT_EQ(5u, mar.size());  // 3, 12 (copy), 17, 24, 31
    EXPECT_EQ(At(2008, 3, 12, 13), mar[1].start);
    EXPECT_FALSE(mar[1].recurring);

    // Deleting the series through IItem removes every occurrence, not the copy.
    IItem *item;
    ASSERT_EQ(S_OK, app->GetItemFromOidEx((CEOID)id, 0, &item));
    ASSERT_EQ(S_OK, item->Delete());
    item->Release();
    mar = Month(2008, 3);
    ASSERT_EQ(1u, mar.size());
    EXPECT_EQ(At(2008, 3, 12, 13), mar[0].start);
}

TEST_F(Poom, NewItemTakesItsStartFromSetPropsAndOpensTheRegisteredEditor)
{
    IDispatch *created;
    ASSERT_EQ(S_OK, app->CreateItem(olAppointmentItem, &created));
    IItem *item;
    ASSERT_EQ(S_OK, created->QueryInterface(IID_IItem, (void **)&item));
    created->Release();
    SYSTEMTIME st = {2008, 12, 0, 31, 23, 0, 0, 0};
    CEPROPVAL value = {};
    value.propid = PIMPR_START;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &value.val.filetime));
    ASSERT_EQ(S_OK, item->SetProps(0, 1, &value));
    EXPECT_EQ(E_FAIL, item->Edit(nullptr));  // no screens registered yet
    static PoomScreenItem edited;
    PoomSetScreens(nullptr, [](HWND, PimStore *, const PoomScreenItem &i) {
        edited = i;
        return S_OK;
    });
    ASSERT_EQ(S_OK, item->Edit(nullptr));
    EXPECT_EQ(0, edited.id);
    EXPECT_EQ(At(2008, 12, 31, 23), edited.fields.start);
    EXPECT_EQ(At(2009, 1, 1, 0), edited.fields.end);
    EXPECT_EQ(E_FAIL, item->Display(nullptr));
    value.propid = 0x12345678;
    EXPECT_EQ(E_INVALIDARG, item->SetProps(0, 1, &value));
    item->Release();
}

// Items of a restriction read the collection's snapshot until they are
// changed: a changed item keeps its change alone, outlives the collection,
// and saves as a changed occurrence.
TEST_F(Poom, ItemOfARestrictionChangesAloneAndOutlivesIt)
{
    const int64_t id = Add("週次", At(2008, 3, 3, 9), At(2008, 3, 3, 10), "FREQ=WEEKLY;COUNT=3");
    const std::wstring filter = L"[Start] <= <" + std::to_wstring(PimTimeToDate(At(2008, 4, 1))) + L" AND [End] >= <" +
                                std::to_wstring(PimTimeToDate(At(2008, 3, 1)));
    IPOutlookItemCollection *month;
    ASSERT_EQ(S_OK, items->Restrict(filter.c_str(), &month));
    auto item = [&](int i) {
        IDispatch *d;
        EXPECT_EQ(S_OK, month->Item(i, &d));
        return static_cast<IAppointment *>(d);
    };
    auto subject = [](IAppointment *a) {
        BSTR b;
        EXPECT_EQ(S_OK, a->get_Subject(&b));
        std::wstring text = b;
        SysFreeString(b);
        return text;
    };
    IAppointment *second = item(2), *again = item(2);
    ASSERT_EQ(S_OK, second->put_Subject(L"変更"));
    ASSERT_EQ(S_OK, second->put_Start(PimTimeToDate(At(2008, 3, 11, 13))));
    EXPECT_EQ(L"変更", subject(second));
    EXPECT_EQ(L"週次", subject(again));
    DATE start;
    ASSERT_EQ(S_OK, again->get_Start(&start));
    EXPECT_EQ(PimTimeToDate(At(2008, 3, 10, 9)), start);
    again->Release();
    month->Release();
    long oid;
    ASSERT_EQ(S_OK, second->get_Oid(&oid));
    EXPECT_EQ(id, oid);
    ASSERT_EQ(S_OK, second->Save());
    second->Release();
    const std::vector<Seen> mar = Month(2008, 3);
    ASSERT_EQ(3u, mar.size());
    EXPECT_EQ(L"変更", mar[1].subject);
    EXPECT_EQ(At(2008, 3, 11, 13), mar[1].start);
    EXPECT_EQ(At(2008, 3, 11, 14), mar[1].end);
    EXPECT_EQ(L"週次", mar[2].subject);
}

// The texts of a month's items, in every form a stored text can take:
// each reads as the general decoder reads the stored bytes, broken
// sequences and characters beyond three bytes included.
TEST_F(Poom, TextsOfAMonthReadAsTheDecoderReadsThem)
{
    const char *const texts[] = {
        "",                   // empty
        "plain ASCII",        // one byte
        "予定 12 会議室",     // three bytes with ASCII between
        "café Ωmega",         // two bytes
        "絵 😀 文字",         // four bytes
        "\xE4\xBA",           // three bytes cut at the end
        "a\xE4\xBAz",         // three bytes broken by ASCII
        "\x80lone",           // a continuation byte alone
        "tail\xC3",           // two bytes cut at the end
        "\xF0\x9F\x98",       // four bytes cut
        "\xED\xA0\x80 surr",  // a surrogate's bytes
        "\xE0\x80\xAF over",  // an overlong form
        "\xFF\xFE 予",        // bytes no sequence begins with
    };
    std::vector<int64_t> ids;
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++) {
        const PimTime start = At(2008, 3, 1 + (unsigned)i, 9);
        ids.push_back(Add(texts[i], start, start + 3600));
    }
    const std::vector<Seen> mar = Month(2008, 3);
    ASSERT_EQ(ids.size(), mar.size());
    for (size_t i = 0; i < ids.size(); i++) {
        PimAppointment stored;
        ASSERT_EQ(PIM_OK, PimStoreGet(store, ids[i], &stored));
        WCHAR *expected = WideFromUtf8(stored.subject.c_str());
        EXPECT_EQ(std::wstring(expected), mar[i].subject) << "text " << i;
        free(expected);
    }
}

// A month's items read the collection's snapshot: each still names its
// appointment, and an occurrence finds its series' pattern, a single none.
TEST_F(Poom, ItemsOfARestrictionNameTheirAppointment)
{
    const int64_t single = Add("単発", At(2008, 3, 4, 9), At(2008, 3, 4, 10));
    const int64_t series = Add("週次", At(2008, 3, 3, 9), At(2008, 3, 3, 10), "FREQ=WEEKLY;COUNT=2");
    const std::wstring filter = L"[Start] <= <" + std::to_wstring(PimTimeToDate(At(2008, 4, 1))) + L" AND [End] >= <" +
                                std::to_wstring(PimTimeToDate(At(2008, 3, 1)));
    IPOutlookItemCollection *month;
    ASSERT_EQ(S_OK, items->Restrict(filter.c_str(), &month));
    int count = 0;
    ASSERT_EQ(S_OK, month->get_Count(&count));
    ASSERT_EQ(3, count);
    const struct {
        int index;
        int64_t oid;
        bool recurring;
    } cases[] = {{1, series, true}, {2, single, false}, {3, series, true}};
    for (const auto &c : cases) {
        IDispatch *d;
        ASSERT_EQ(S_OK, month->Item(c.index, &d));
        IAppointment *a = static_cast<IAppointment *>(d);
        long oid;
        VARIANT_BOOL recurring;
        ASSERT_EQ(S_OK, a->get_Oid(&oid));
        ASSERT_EQ(S_OK, a->get_IsRecurring(&recurring));
        EXPECT_EQ(c.oid, oid) << "item " << c.index;
        EXPECT_EQ(c.recurring, recurring != 0) << "item " << c.index;
        IRecurrencePattern *pattern = nullptr;
        const HRESULT hr = a->GetRecurrencePattern(&pattern);
        EXPECT_EQ(c.recurring ? S_OK : E_FAIL, hr) << "item " << c.index;
        if (pattern) {
            IAppointment *first = nullptr;
            ASSERT_EQ(S_OK, pattern->GetOccurrence(PimTimeToDate(At(2008, 3, 3, 9)), &first));
            ASSERT_EQ(S_OK, first->get_Oid(&oid));
            EXPECT_EQ(series, oid);
            first->Release();
            pattern->Release();
        }
        a->Release();
    }
    month->Release();
}

TEST_F(Poom, RestrictReadsComparisonsAndRefusesMalformedFilters)
{
    Add("a", At(2008, 2, 10, 9), At(2008, 2, 10, 10));
    Add("b", At(2008, 2, 11, 9), At(2008, 2, 11, 10));
    const DATE d = PimTimeToDate(At(2008, 2, 11, 9));
    struct Case {
        std::wstring filter;
        int count;  // -1: refused
    } cases[] = {
        {L"[Start] >= " + std::to_wstring(d), 1},
        {L"[Start] > " + std::to_wstring(d), 0},
        {L"[start] < " + std::to_wstring(d) + L" and [End] > 0", 1},
        {L"[Start] = " + std::to_wstring(d), 1},
        {L"[End] <= <39000.5", 0},
        {L"", -1},
        {L"[Start] <= ", -1},
        {L"[Start] <= 39500 OR [End] >= 1", -1},
        {L"[Start] <= 39500 AND", -1},
        {L"[Subject] = 1", -1},
        {L"[Start] <= 39500; DROP TABLE appointment", -1},
        {L"[Start] <= 1e999", -1},
        {L"[Start] << 39500", -1},
    };
    for (const Case &c : cases) {
        IPOutlookItemCollection *r = nullptr;
        const HRESULT hr = items->Restrict(c.filter.c_str(), &r);
        if (c.count < 0) {
            EXPECT_EQ(E_INVALIDARG, hr) << std::string(c.filter.begin(), c.filter.end());
            EXPECT_EQ(nullptr, r);
            continue;
        }
        ASSERT_EQ(S_OK, hr);
        int n;
        ASSERT_EQ(S_OK, r->get_Count(&n));
        EXPECT_EQ(c.count, n) << std::string(c.filter.begin(), c.filter.end());
        r->Release();
    }
}

// An automation date comes back as its nearest second, a second that
// rounds to the next day carries into it, and before 30 December 1899 the
// time still counts up.
TEST(VariantTime, RoundsToTheNearestSecondAndCarriesIntoTheNextDay)
{
    const double second = 1.0 / 86400;
    const struct {
        double date;
        SYSTEMTIME want;  // year, month, weekday, day, hour, minute, second, ms
    } cases[] = {
        {45726.5, {2025, 3, 1, 10, 12, 0, 0, 0}},
        {45726.5 + 0.6 * second, {2025, 3, 1, 10, 12, 0, 1, 0}},
        {45726.5 + 0.4 * second, {2025, 3, 1, 10, 12, 0, 0, 0}},
        {45726.5 + 61.6 * second, {2025, 3, 1, 10, 12, 1, 2, 0}},
        {45726.0 + 86399.6 * second, {2025, 3, 2, 11, 0, 0, 0, 0}},
        {-1.25, {1899, 12, 5, 29, 6, 0, 0, 0}},
        {-1.0 - 0.6 * second, {1899, 12, 5, 29, 0, 0, 1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        SYSTEMTIME got;
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &got));
        EXPECT_EQ(memcmp(&got, &c.want, sizeof got), 0)
            << got.wYear << "-" << got.wMonth << "-" << got.wDay << " " << got.wHour << ":" << got.wMinute << ":"
            << got.wSecond << " weekday " << got.wDayOfWeek;
    }
}

TEST(PimStore, NewStoreHasTheStandardCategoriesAndLearnsNewOnes)
{
    const std::string dir = TempDir();
    const std::string path = dir + "/pim.vol";
    PimStore *store = PimStoreOpen(path.c_str(), nullptr, nullptr);
    ASSERT_NE(nullptr, store);
    PimAppointment a;
    a.subject = "x";
    a.start = At(2024, 5, 1, 9);
    a.end = a.start + 3600;
    a.categories = "個人, 旅行,出張";
    a.uid = "uid-1";
    bool inserted = false;
    ASSERT_EQ(PIM_OK, PimStoreUpsertByUid(store, &a, &inserted));
    EXPECT_TRUE(inserted);
    a.subject = "y";
    ASSERT_EQ(PIM_OK, PimStoreUpsertByUid(store, &a, &inserted));
    EXPECT_FALSE(inserted);
    int64_t count;
    ASSERT_EQ(PIM_OK, PimStoreCount(store, &count));
    EXPECT_EQ(1, count);
    int64_t number;
    EXPECT_EQ(PIM_EXISTS, PimStoreAddCategory(store, "季節", &number));
    EXPECT_EQ(2, number);
    EXPECT_EQ(PIM_INVALID, PimStoreAddCategory(store, "", nullptr));
    std::vector<PimCategory> list;
    ASSERT_EQ(PIM_OK, PimStoreListCategories(store, &list));
    std::vector<std::string> names;
    for (const PimCategory &c : list)
        names.push_back(c.name);
    EXPECT_EQ((std::vector<std::string>{"会社関係 (取引先)", "季節", "個人", "祝日", "旅行", "出張"}), names);
    PimStoreClose(store);
    // Reopened, the same store in the same order.
    store = PimStoreOpen(path.c_str(), nullptr, nullptr);
    ASSERT_NE(nullptr, store);
    std::vector<PimCategory> again;
    ASSERT_EQ(PIM_OK, PimStoreListCategories(store, &again));
    EXPECT_EQ(list.size(), again.size());
    PimStoreClose(store);
    ASSERT_EQ(0, system(("rm -rf " + dir).c_str()));
}

TEST(PimStore, FilesThatAreNotStoresAreRefusedAndLeftUnchanged)
{
    const std::string dir = TempDir();
    const std::string text = dir + "/notes.txt", foreign = dir + "/other.db", newer = dir + "/newer.vol";
    {
        std::ofstream(text) << "BEGIN:VCALENDAR\nthis is not a database\n";
        sqlite3 *db;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(foreign.c_str(), &db));
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1)", 0, 0, 0));
        sqlite3_close(db);
        PimStore *store = PimStoreOpen(newer.c_str(), nullptr, nullptr);
        ASSERT_NE(nullptr, store);
        PimStoreClose(store);
        ASSERT_EQ(SQLITE_OK, sqlite3_open(newer.c_str(), &db));
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "PRAGMA user_version = 99", 0, 0, 0));
        sqlite3_close(db);
    }
    struct Case {
        std::string path;
        PimStatus status;
        const char *reason;
    } cases[] = {
        {text, PIM_NOT_A_STORE, "not an SQLite database"},
        {foreign, PIM_NOT_A_STORE, "another program"},
        {newer, PIM_NEWER_STORE, "newer version"},
        {dir, PIM_NOT_A_STORE, "not a regular file"},
    };
    for (const Case &c : cases) {
        const std::string before = ReadFile(c.path);
        PimStatus status = PIM_OK;
        std::string error;
        EXPECT_EQ(nullptr, PimStoreOpen(c.path.c_str(), &status, &error));
        EXPECT_EQ(c.status, status) << c.path;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
        EXPECT_EQ(before, ReadFile(c.path)) << c.path;
        EXPECT_NE(0, access((c.path + "-wal").c_str(), F_OK)) << "no journal made beside " << c.path;
    }
    ASSERT_EQ(0, system(("rm -rf " + dir).c_str()));
}

TEST(PimStore, OneProcessWritesWhileAnotherReadsMonths)
{
    const std::string dir = TempDir();
    const std::string path = dir + "/pim.vol";
    PimStore *first = PimStoreOpen(path.c_str(), nullptr, nullptr);
    ASSERT_NE(nullptr, first);
    PimStoreClose(first);
    const int writes = 300;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PimStore *store = PimStoreOpen(path.c_str(), nullptr, nullptr);
        int failures = store ? 0 : 1;
        for (int i = 0; store && i < writes; i++) {
            PimAppointment a;
            a.subject = "w" + std::to_string(i);
            a.start = At(2024, 1 + i % 12, 1 + i % 28, 9);
            a.end = a.start + 1800;
            if (i % 10 == 0)
                a.rrule = "FREQ=WEEKLY;COUNT=5";
            failures += PimStoreInsert(store, &a) != PIM_OK;
        }
        PimStoreClose(store);
        _exit(failures == 0 ? 0 : 1);
    }
    PimStore *store = PimStoreOpen(path.c_str(), nullptr, nullptr);
    ASSERT_NE(nullptr, store);
    size_t lastSeen = 0;
    int reads = 0, status = 0;
    for (;;) {
        std::vector<PimOccurrence> year;
        ASSERT_EQ(PIM_OK, PimStoreQueryOverlap(store, At(2024, 1, 1), At(2025, 1, 1), &year)) << PimStoreError(store);
        EXPECT_GE(year.size(), lastSeen);  // appointments only ever arrive
        lastSeen = year.size();
        for (size_t i = 1; i < year.size(); i++)
            ASSERT_LE(year[i - 1].start, year[i].start);
        reads++;
        if (waitpid(child, &status, WNOHANG) == child)
            break;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    int64_t count;
    ASSERT_EQ(PIM_OK, PimStoreCount(store, &count));
    EXPECT_EQ(writes, count);
    EXPECT_GT(reads, 1);
    PimStoreClose(store);
    ASSERT_EQ(0, system(("rm -rf " + dir).c_str()));
}

}  // namespace
