#include "calendar/almanac.h"

#include <cmath>
#include <cstring>

#include "calendar/astronomy.h"
#include "calendar/solar_terms.h"
#include "platform/base/kernel.h"
#include "platform/base/time_units.h"

// The term instants of the years around the present, made at build time.
#include "calendar/solar_terms_table.inc"

// Named 節気 indices used below.
enum { Shunbun = 0, Rikka = 3, Geshi = 6, Risshu = 9, Shubun = 12, Rittou = 15, Touji = 18, Risshun = 21 };

// The instants (JD, Universal Time) and JST days of one year's terms; only
// the terms in `computed` hold values.
struct YearTerms {
    int year;
    unsigned computed; // bit (1 << term)
    double instant[TermCount];
    long day[TermCount];
};

// Sets of terms: every one, the 中気 alone (the even terms) and 冬至 alone.
static const unsigned AllTerms = (1u << TermCount) - 1;
static const unsigned ZhongqiTerms = 0x555555;
static const unsigned ToujiTerm = 1u << Touji;

// -1 when the instant's day could be the day before (the instant lies within
// its uncertainty after midnight), 1 when it could be the day after, else 0.
static int NearMidnight(double jd)
{
    const double x = jd + JstOffset - JulianDayOf1970;
    const double seconds = (x - std::floor(x)) * SecondsPerDay;
    const double sigma = AlmanacUncertainty(jd);
    if (seconds < sigma)
        return -1;
    if (SecondsPerDay - seconds < sigma)
        return 1;
    return 0;
}

// Computes the terms of `wanted` that t does not hold yet, one by one: the
// sun's series are the almanac's main cost, and most callers need a few.
static void ComputeYearTerms(YearTerms *t, unsigned wanted)
{
    const bool tabled = t->year >= TableFirstYear && t->year <= TableLastYear;
    for (int term = 0; term < TermCount; term++) {
        if (!(wanted & ~t->computed & (1u << term)))
            continue;
        const double jd = tabled ? TermTable[t->year - TableFirstYear][term] : ComputeTermInstant(t->year, term);
        t->instant[term] = jd;
        t->day[term] = JstDay(jd);
        t->computed |= 1u << term;
    }
}

// A few years of terms are kept: building one year reads its neighbours.
enum { TermCacheSize = 6 };
static YearTerms TermCache[TermCacheSize];
static int TermCacheNext;

// The terms of year, holding at least those of `wanted`.
static const YearTerms *TermsOfYear(int year, unsigned wanted)
{
    YearTerms *slot = nullptr;
    for (YearTerms &t : TermCache) {
        if (t.computed != 0 && t.year == year)
            slot = &t;
    }
    if (!slot) {
        slot = &TermCache[TermCacheNext];
        TermCacheNext = (TermCacheNext + 1) % TermCacheSize;
        slot->year = year;
        slot->computed = 0;
    }
    ComputeYearTerms(slot, wanted);
    return slot;
}

// One lunar month of the window around a year.
struct LunarMonth {
    long start;        // JST day of its new moon
    int near;          // NearMidnight of that new moon
    BYTE number;       // 1..12
    BYTE leap;
    BYTE disputed;
    BYTE zhongqiCount; // 中気 days inside the month
};

// The window reaches from the 11th month two years before a year (so that a
// dispute begun before the year is seen whole) to past the 11th month after
// it: 37 months, three of them possibly leap, and a few to spare.
enum { WindowYears = 3, WindowMonths = 42 };

struct LunarWindow {
    LunarMonth months[WindowMonths + 1]; // the last entry only gives an end
    int count;
};

// Collects the 中気 days from the 冬至 two years before year to the 冬至 of
// the next year, in order: days[12 * n] is a 冬至. Returns their count.
enum { WindowZhongqi = 12 * WindowYears + 1 };
static int ZhongqiDays(int year, long days[], int terms[])
{
    int count = 0;
    days[count] = TermsOfYear(year - 2, ToujiTerm)->day[Touji];
    terms[count++] = Touji;
    for (int y = year - 1; y <= year + 1; y++) {
        const YearTerms *t = TermsOfYear(y, ZhongqiTerms);
        // In a year's order: 大寒, 雨水, then 春分 .. 冬至.
        static const int order[12] = {20, 22, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18};
        for (int term : order) {
            days[count] = t->day[term];
            terms[count++] = term;
        }
    }
    return count;
}

// Fills the window's months from the one holding firstSolstice (a JST day)
// on, with their new moons' days.
static void ReadNewMoons(long firstSolstice, LunarWindow *w)
{
    // Start a month early and drop the months that end before the solstice.
    long k = NewMoonNumberBefore(JulianDayOf1970 + (double)firstSolstice) - 1;
    LunarMonth found[WindowMonths + 3];
    for (int i = 0; i < WindowMonths + 3; i++, k++) {
        const double jd = UniversalFromTerrestrial(JdeOfNewMoon(k));
        found[i].start = JstDay(jd);
        found[i].near = NearMidnight(jd);
    }
    int first = 0;
    while (found[first + 1].start <= firstSolstice)
        first++;
    w->count = WindowMonths;
    for (int i = 0; i <= WindowMonths; i++) {
        w->months[i] = found[first + i];
        w->months[i].number = 0;
        w->months[i].leap = 0;
        w->months[i].disputed = 0;
        w->months[i].zhongqiCount = 0;
    }
}

// Index of the window's month holding day, or -1.
static int MonthOfDay(const LunarWindow *w, long day)
{
    for (int i = 0; i < w->count; i++) {
        if (w->months[i].start <= day && day < w->months[i + 1].start)
            return i;
    }
    return -1;
}

// Numbers the months from the 11th month `from` to the 11th month `to`
// (exclusive): with 13 months in between, the first without a 中気 is leap.
static void NumberYear(LunarWindow *w, int from, int to)
{
    int leap = -1;
    if (to - from == 13) {
        for (int i = from + 1; i < to && leap < 0; i++) {
            if (w->months[i].zhongqiCount == 0)
                leap = i;
        }
    }
    int number = 10;
    for (int i = from; i < to; i++) {
        if (i == leap)
            w->months[i].leap = 1;
        else
            number = number % 12 + 1;
        w->months[i].number = (BYTE)number;
    }
}

// The month a 中気 fixes by itself: 春分 the 2nd, 夏至 the 5th, 秋分 the
// 8th (冬至 fixes the 11th by construction); 0 for the other 中気.
static int MonthFixedBy(int term)
{
    switch (term) {
    case Shunbun: return 2;
    case Geshi: return 5;
    case Shubun: return 8;
    default: return 0;
    }
}

// The number the month holding a fixing 中気 should have, or 0 when it
// holds none.
static int FixedNumberOfMonth(const LunarWindow *w, int i, const long days[], const int terms[], int count)
{
    for (int z = 0; z < count; z++) {
        if (days[z] >= w->months[i].start && days[z] < w->months[i + 1].start && MonthFixedBy(terms[z]) != 0)
            return MonthFixedBy(terms[z]);
    }
    return 0;
}

// Marks the months the rules cannot name unambiguously. When the month
// holding 春分, 夏至 or 秋分 does not get the number that 中気 fixes, the
// rules contradict each other, and the rival resolutions differ from the
// month without a 中気 before it (a leap candidate) up to the next month
// that a fixing 中気 names as the rules say.
static void MarkDisputes(LunarWindow *w, int end, const long days[], const int terms[], int count)
{
    for (int i = 0; i < end; i++) {
        const int fixed = FixedNumberOfMonth(w, i, days, terms, count);
        if (fixed == 0 || fixed == w->months[i].number)
            continue;
        int from = i, to = i + 1;
        while (from > 0 && w->months[from].zhongqiCount != 0)
            from--;
        while (to < end && FixedNumberOfMonth(w, to, days, terms, count) != w->months[to].number)
            to++;
        for (int m = from; m < to; m++)
            w->months[m].disputed = 1;
    }
}

// Builds and numbers the lunar months of the window around year.
static void BuildLunarWindow(int year, LunarWindow *w)
{
    long days[WindowZhongqi];
    int terms[WindowZhongqi];
    const int zhongqiCount = ZhongqiDays(year, days, terms);
    ReadNewMoons(days[0], w);
    for (int z = 0; z < zhongqiCount; z++) {
        const int i = MonthOfDay(w, days[z]);
        if (i >= 0)
            w->months[i].zhongqiCount++;
    }
    // The 11th months of the window, one per 冬至; each year between two
    // of them is numbered on its own.
    int eleventh[WindowYears + 1];
    for (int n = 0; n <= WindowYears; n++)
        eleventh[n] = MonthOfDay(w, days[12 * n]);
    for (int n = 0; n < WindowYears; n++)
        NumberYear(w, eleventh[n], eleventh[n + 1]);
    MarkDisputes(w, eleventh[WindowYears], days, terms, zhongqiCount);
}

// The almanac of one year, day by day.
struct YearAlmanac {
    int year;
    long firstDay;
    int dayCount;
    KoyomiDay days[366];
};

// First days of the eras; 明治 counts its years from 1868 but shows only
// from the first day of the solar calendar.
struct EraStart {
    int year, month, day;
    int firstYear;
};
static const EraStart EraStarts[EraCount] = {
    {0, 0, 0, 0}, {1873, 1, 1, 1868}, {1912, 7, 30, 1912},
    {1926, 12, 25, 1926}, {1989, 1, 8, 1989}, {2019, 5, 1, 2019},
};

static void SetEra(int year, long day, KoyomiDay *k)
{
    for (int era = EraCount - 1; era > NoEra; era--) {
        const EraStart &e = EraStarts[era];
        if (day >= DaysFromCivil(e.year, (unsigned)e.month, (unsigned)e.day)) {
            k->era = (BYTE)era;
            k->eraYear = (WORD)(year - e.firstYear + 1);
            return;
        }
    }
}

// Index 0..59 of a day in the sexagenary cycle (0 = 甲子): 1970-01-01 was
// 辛巳, number 17.
static int CycleOfDay(long day)
{
    const long c = (day + 17) % 60;
    return (int)(c < 0 ? c + 60 : c);
}

static void AddZassetsu(YearAlmanac *y, long day, int zassetsu)
{
    const long i = day - y->firstDay;
    if (i >= 0 && i < y->dayCount)
        y->days[i].zassetsu |= (WORD)(1u << zassetsu);
}

// Marks day, and the neighbour an instant near midnight could move to.
static void MarkEstimated(YearAlmanac *y, long day, int near)
{
    for (long d = day; ; d += near) {
        const long i = d - y->firstDay;
        if (i >= 0 && i < y->dayCount)
            y->days[i].estimated = 1;
        if (near == 0 || d != day)
            break;
    }
}

// 社日: the 戊 day nearest the equinox; of two equally near (the equinox on
// a 癸 day), the earlier when the instant falls before noon JST.
static long ShanichiDay(long equinoxDay, double instant)
{
    const int stem = CycleOfDay(equinoxDay) % 10;
    const int ahead = (4 - stem + 10) % 10; // days to the next 戊 (stem 4)
    if (ahead < 5)
        return equinoxDay + ahead;
    if (ahead > 5)
        return equinoxDay + ahead - 10;
    const double x = instant + JstOffset - JulianDayOf1970;
    return x - std::floor(x) < 0.5 ? equinoxDay - 5 : equinoxDay + 5;
}

static void AddYearZassetsu(YearAlmanac *y, const YearTerms *t)
{
    const long risshun = t->day[Risshun];
    AddZassetsu(y, risshun - 1, Setsubun);
    AddZassetsu(y, risshun + 87, Hachijuhachiya);
    AddZassetsu(y, risshun + 209, Nihyakutoka);
    AddZassetsu(y, risshun + 219, Nihyakuhatsuka);
    static const int equinoxes[2] = {Shunbun, Shubun};
    for (int term : equinoxes) {
        AddZassetsu(y, t->day[term] - 3, HiganStart);
        AddZassetsu(y, t->day[term], Higan);
        AddZassetsu(y, t->day[term] + 3, HiganEnd);
        AddZassetsu(y, ShanichiDay(t->day[term], t->instant[term]), Shanichi);
    }
    AddZassetsu(y, t->day[NyubaiTerm], Nyubai);
    AddZassetsu(y, t->day[HangeshoTerm], Hangesho);
    // Each 土用 runs from its start to the day before the next season's 節気.
    static const int doyo[4][2] = {
        {DoyoWinter, Risshun}, {DoyoSpring, Rikka}, {DoyoSummer, Risshu}, {DoyoAutumn, Rittou}};
    for (const auto &d : doyo) {
        AddZassetsu(y, t->day[d[0]], DoyoStart);
        for (long day = t->day[d[0]]; day < t->day[d[1]]; day++) {
            if (CycleOfDay(day) % 12 == 1) // 丑
                AddZassetsu(y, day, DoyoUshi);
        }
    }
}

static void AddYearTerms(YearAlmanac *y, const YearTerms *t)
{
    for (int term = 0; term < TermCount; term++) {
        const long i = t->day[term] - y->firstDay;
        if (term < SolarTermCount && i >= 0 && i < y->dayCount)
            y->days[i].solarTerm = (signed char)term;
        const int near = NearMidnight(t->instant[term]);
        if (near != 0)
            MarkEstimated(y, t->day[term], near);
    }
}

static void AddLunarDates(YearAlmanac *y, const LunarWindow *w)
{
    for (int i = 0; i < w->count; i++) {
        const LunarMonth &m = w->months[i];
        for (long day = m.start; day < w->months[i + 1].start; day++) {
            const long d = day - y->firstDay;
            if (d < 0 || d >= y->dayCount)
                continue;
            KoyomiDay &k = y->days[d];
            k.lunarMonth = m.number;
            k.lunarDay = (BYTE)(day - m.start + 1);
            k.leapMonth = m.leap;
            k.disputed = m.disputed;
            k.rokuyo = (BYTE)((m.number + k.lunarDay) % RokuyoCount);
            // A month whose first day may move moves all its dates; the
            // next month's may take this month's last day.
            if (m.near != 0 || (w->months[i + 1].near != 0 && day + 1 == w->months[i + 1].start))
                k.estimated = 1;
        }
    }
}

static void BuildYear(int year, YearAlmanac *y)
{
    y->year = year;
    y->firstDay = DaysFromCivil(year, 1, 1);
    y->dayCount = (int)(DaysFromCivil(year + 1, 1, 1) - y->firstDay);
    memset(y->days, 0, sizeof y->days);
    for (int i = 0; i < y->dayCount; i++) {
        y->days[i].solarTerm = NoSolarTerm;
        SetEra(year, y->firstDay + i, &y->days[i]);
    }
    static LunarWindow window;
    BuildLunarWindow(year, &window);
    AddLunarDates(y, &window);
    const YearTerms *terms = TermsOfYear(year, AllTerms);
    AddYearTerms(y, terms);
    AddYearZassetsu(y, terms);
}

// The almanac is used by the one user-interface thread; a few years stay
// cached (the month on screen, its neighbours and the week view's).
enum { YearCacheSize = 4 };
static YearAlmanac YearCache[YearCacheSize];
static int YearCacheNext;

static const YearAlmanac *AlmanacOfYear(int year)
{
    for (const YearAlmanac &y : YearCache) {
        if (y.year == year)
            return &y;
    }
    YearAlmanac *slot = &YearCache[YearCacheNext];
    YearCacheNext = (YearCacheNext + 1) % YearCacheSize;
    BuildYear(year, slot);
    return slot;
}

static bool ValidMonth(int year, int month)
{
    return year >= KoyomiFirstYear && year <= KoyomiLastYear && month >= 1 && month <= 12;
}

static int DaysOf(int year, int month)
{
    const int next = month == 12 ? 1 : month + 1;
    return (int)(DaysFromCivil(month == 12 ? year + 1 : year, (unsigned)next, 1) -
                 DaysFromCivil(year, (unsigned)month, 1));
}

BOOL KoyomiOfDay(int year, int month, int day, KoyomiDay *out)
{
    memset(out, 0, sizeof *out);
    out->solarTerm = NoSolarTerm;
    if (!ValidMonth(year, month) || day < 1 || day > DaysOf(year, month))
        return FALSE;
    const YearAlmanac *y = AlmanacOfYear(year);
    *out = y->days[DaysFromCivil(year, (unsigned)month, (unsigned)day) - y->firstDay];
    return TRUE;
}

int KoyomiOfMonth(int year, int month, KoyomiDay out[31])
{
    if (!ValidMonth(year, month))
        return 0;
    const YearAlmanac *y = AlmanacOfYear(year);
    const int count = DaysOf(year, month);
    memcpy(out, &y->days[DaysFromCivil(year, (unsigned)month, 1) - y->firstDay], sizeof(KoyomiDay) * count);
    return count;
}

static const WCHAR *const RokuyoNames[RokuyoCount] = {L"大安", L"赤口", L"先勝", L"友引", L"先負", L"仏滅"};

static const WCHAR *const SolarTermNames[SolarTermCount] = {
    L"春分", L"清明", L"穀雨", L"立夏", L"小満", L"芒種", L"夏至", L"小暑",
    L"大暑", L"立秋", L"処暑", L"白露", L"秋分", L"寒露", L"霜降", L"立冬",
    L"小雪", L"大雪", L"冬至", L"小寒", L"大寒", L"立春", L"雨水", L"啓蟄",
};

static const WCHAR *const ZassetsuNames[ZassetsuCount] = {
    L"節分", L"彼岸入り", L"彼岸", L"彼岸明け", L"社日", L"土用入り", L"八十八夜",
    L"二百十日", L"二百二十日", L"入梅", L"半夏生", L"土用の丑の日",
};

static const WCHAR *const EraNames[EraCount] = {L"", L"明治", L"大正", L"昭和", L"平成", L"令和"};

const WCHAR *RokuyoName(int rokuyo)
{
    return rokuyo >= 0 && rokuyo < RokuyoCount ? RokuyoNames[rokuyo] : L"";
}

const WCHAR *SolarTermName(int term)
{
    return term >= 0 && term < SolarTermCount ? SolarTermNames[term] : L"";
}

const WCHAR *ZassetsuName(int zassetsu)
{
    return zassetsu >= 0 && zassetsu < ZassetsuCount ? ZassetsuNames[zassetsu] : L"";
}

const WCHAR *EraName(int era)
{
    return era >= 0 && era < EraCount ? EraNames[era] : L"";
}

// A bounded writer: text is cut to fit size characters with the terminator.
struct TextOut {
    WCHAR *out;
    int size, length;
    bool narrow;
};

static void Put(TextOut *t, const WCHAR *text)
{
    for (; *text && t->length + 1 < t->size; text++)
        t->out[t->length++] = *text;
    if (t->size > 0)
        t->out[t->length] = 0;
}

static void PutNumber(TextOut *t, unsigned n)
{
    WCHAR digits[12];
    int i = 11;
    digits[i] = 0;
    do {
        digits[--i] = (WCHAR)(L'0' + n % 10);
        n /= 10;
    } while (n != 0);
    Put(t, digits + i);
}

// Appends the 雑節 joined by '・'.
static void PutZassetsu(TextOut *t, const KoyomiDay *day)
{
    bool first = true;
    for (int z = 0; z < ZassetsuCount; z++) {
        if (!(day->zassetsu & (1u << z)))
            continue;
        if (!first)
            Put(t, L"・");
        Put(t, ZassetsuNames[z]);
        first = false;
    }
}

int FormatZassetsu(const KoyomiDay *day, WCHAR *out, int size)
{
    TextOut t = {out, size, 0, false};
    Put(&t, L"");
    PutZassetsu(&t, day);
    return t.length;
}

static void PutEraYear(TextOut *t, const KoyomiDay *day)
{
    if (day->era == NoEra || day->era >= EraCount)
        return;
    Put(t, EraNames[day->era]);
    if (day->eraYear == 1)
        Put(t, L"元");
    else
        PutNumber(t, day->eraYear);
    Put(t, L"年");
}

int FormatEraYear(const KoyomiDay *day, WCHAR *out, int size)
{
    TextOut t = {out, size, 0, false};
    Put(&t, L"");
    PutEraYear(&t, day);
    return t.length;
}

static void PutLunarDate(TextOut *t, const KoyomiDay *day)
{
    if (day->leapMonth)
        Put(t, L"閏");
    PutNumber(t, day->lunarMonth);
    Put(t, L"月");
    PutNumber(t, day->lunarDay);
    Put(t, L"日");
}

int FormatLunarDate(const KoyomiDay *day, WCHAR *out, int size)
{
    TextOut t = {out, size, 0, false};
    Put(&t, L"");
    PutLunarDate(&t, day);
    return t.length;
}

// Appends a part, after an ideographic space (a plain one when narrow)
// unless it is the first.
static void Separate(TextOut *t)
{
    if (t->length > 0)
        Put(t, t->narrow ? L" " : L"　");
}

int FormatKoyomi(const KoyomiDay *day, int parts, WCHAR *out, int size)
{
    TextOut t = {out, size, 0, (parts & KoyomiNarrow) != 0};
    Put(&t, L"");
    if (parts & KoyomiDate) {
        if (day->era != NoEra) {
            PutEraYear(&t, day);
            Separate(&t);
        }
        Put(&t, L"旧");
        PutLunarDate(&t, day);
    }
    if (parts & KoyomiNotes) {
        Separate(&t);
        Put(&t, RokuyoName(day->rokuyo));
        if (day->solarTerm != NoSolarTerm) {
            Separate(&t);
            Put(&t, SolarTermName(day->solarTerm));
        }
        if (day->zassetsu != 0) {
            Separate(&t);
            PutZassetsu(&t, day);
        }
    }
    if (parts & KoyomiMarks) {
        if (day->estimated) {
            Separate(&t);
            Put(&t, L"推定");
        }
        if (day->disputed) {
            Separate(&t);
            Put(&t, L"異説");
        }
    }
    return t.length;
}
