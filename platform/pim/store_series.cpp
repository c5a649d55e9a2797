// The series a range query expands, held in memory between queries and
// read from the file for the times the queries reach, not all at once: a
// month's query reads the series that can touch the month, the next month's
// only those that begin in it. What is held covers one stretch of time
// (SeriesCache::lo .. hi): every series whose span meets it is held. A
// query beyond it reads the series of the stretch it adds (a query far away
// starts a new stretch). Any change to the file, by this connection or
// another, lets go of everything held, as it did when every series was held.
#include <algorithm>

#include "platform/base/time_units.h"
#include "platform/pim/store_internal.h"

// More series than this are let go of after the query that read them
// (about 0.5 KB each); a query needs its own whatever their number.
static const size_t SeriesCacheLimit = 20000;

// A query this close to the stretch held reads the gap as well and keeps
// the stretch; one farther away starts a new one.
static const PimTime StretchJoinGap = 92 * SecondsPerDay;

static bool ById(const SeriesCache::Held &a, const SeriesCache::Held &b)
{
    return a.id < b.id;
}

// Reads one row of SERIES_COLUMNS into e. A rule this version cannot read
// marks the entry, which then yields nothing.
static void ReadSeriesEntry(PimStore *s, const Stmt &st, SeriesEntry *e)
{
    e->id = st.ColInt(0);
    ReadFields(st, 1, &e->fields);
    st.ColTextInto(10, &s->ruleText);
    e->tzid = st.ColText(11);
    e->exdates = SplitTimes(st.ColText(12));
    e->exdays = SplitTimes(st.ColText(13));
    e->rdates = SplitTimes(st.ColText(14));
    e->ruleLast = st.ColNull(15) ? PIM_TIME_MAX : st.ColInt(15);
    e->spanStart = st.ColInt(16);
    e->spanEnd = st.ColNull(17) ? PIM_TIME_MAX : st.ColInt(17);
    e->hasRule = !s->ruleText.empty();
    if (e->hasRule) {
        std::string error;
        e->rule = SharedRule(s, s->ruleText, &error);
        e->ruleValid = e->rule != nullptr;
    }
}

// Adds the series a statement selects (its two times bound to a and b) to
// the held ones, in the order of their ids.
static PimStatus AddSeries(PimStore *s, StmtId id, PimTime a, PimTime b)
{
    SeriesCache &c = s->seriesCache;
    Stmt st(s, id);
    if (!st.ok())
        return SqlFail(s, st.rc(), "query the calendar");
    st.Int(1, a);
    st.Int(2, b);
    const size_t before = c.byId.size();
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        SeriesEntry &e = c.entries.emplace_back();
        ReadSeriesEntry(s, st, &e);
        c.byId.push_back({e.id, e.spanStart, e.spanEnd, &e});
    }
    if (rc != SQLITE_DONE)
        return SqlFail(s, rc, "query the calendar");
    const auto added = c.byId.begin() + (std::ptrdiff_t)before;
    if (!std::is_sorted(added, c.byId.end(), ById))
        std::sort(added, c.byId.end(), ById);
    std::inplace_merge(c.byId.begin(), added, c.byId.end(), ById);
    return PIM_OK;
}

static void LetGoOfSeries(SeriesCache &c)
{
    c.loaded = false;
    c.byId.clear();
    c.entries.clear();
}

// Holds the series whose span meets lo .. hi and nothing else.
static PimStatus StartStretch(PimStore *s, PimTime lo, PimTime hi)
{
    SeriesCache &c = s->seriesCache;
    LetGoOfSeries(c);
    PimStatus status = AddSeries(s, STMT_SERIES_IN_RANGE, hi, lo);
    if (status != PIM_OK)
        return status;
    c.lo = lo;
    c.hi = hi;
    c.loaded = true;
    return PIM_OK;
}

// Widens the stretch held to take in lo .. hi, which meets it or lies near.
// A series meeting the wider stretch and not the held one begins after it
// or ends before it.
static PimStatus WidenStretch(PimStore *s, PimTime lo, PimTime hi)
{
    SeriesCache &c = s->seriesCache;
    PimStatus status = PIM_OK;
    if (hi > c.hi) {
        status = AddSeries(s, STMT_SERIES_STARTING, c.hi, hi);
        c.hi = hi;
    }
    if (status == PIM_OK && lo < c.lo) {
        // A store opened to read as an older version made it may lack the
        // index of span ends: the whole stretch is read again instead.
        if (!Stmt(s, STMT_SERIES_ENDING).ok())
            return StartStretch(s, lo, c.hi);
        status = AddSeries(s, STMT_SERIES_ENDING, lo, c.lo);
        c.lo = lo;
    }
    if (status != PIM_OK)
        LetGoOfSeries(c);
    return status;
}

PimStatus HeldSeriesFor(PimStore *s, const PimBounds &b, const std::vector<SeriesCache::Held> **series)
{
    SeriesCache &c = s->seriesCache;
    int64_t version = 0;
    PimStatus status = PimStoreDataVersion(s, &version);
    if (status != PIM_OK)
        return status;
    if (c.loaded && (c.dataVersion != version || c.generation != s->generation))
        LetGoOfSeries(c);
    // A series can give an occurrence within b only if its span reaches
    // from before startHi to after endLo: it meets the stretch between them.
    const PimTime lo = std::min(b.endLo, b.startHi), hi = std::max(b.endLo, b.startHi);
    if (!c.loaded || lo > SatAdd(c.hi, StretchJoinGap) || hi < SatSub(c.lo, StretchJoinGap))
        status = StartStretch(s, lo, hi);
    else if (lo < c.lo || hi > c.hi)
        status = WidenStretch(s, lo, hi);
    if (status == PIM_OK && c.loaded && c.entries.size() > SeriesCacheLimit && (lo > c.lo || hi < c.hi))
        status = StartStretch(s, lo, hi);  // the stretch grew too long: this query's alone
    if (status != PIM_OK)
        return status;
    c.dataVersion = version;
    c.generation = s->generation;
    *series = &c.byId;
    return PIM_OK;
}

void LetGoOfManySeries(PimStore *s)
{
    if (s->seriesCache.entries.size() > SeriesCacheLimit)
        LetGoOfSeries(s->seriesCache);
}
