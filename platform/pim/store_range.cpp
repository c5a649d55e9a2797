// Range queries of the calendar store, with series expansion.
//
// Range queries over single appointments use the index on
// (series, start, end, id, ...): an occurrence with end >= endLo starts no
// earlier than endLo minus the longest duration stored, which the index on
// (series, duration) gives at once, so the scan covers the range and never
// the whole table; the index holds the rows' fields, so the table is not
// visited. Series are few: those of the times queried are held in memory
// between queries (store_series.cpp), and each is expanded for the range
// alone.
#include <algorithm>

#include "platform/base/time_units.h"
#include "platform/pim/store_internal.h"

// --- Range queries ----------------------------------------------------------------

// The longest duration of the rows a statement measures (0 when none).
static PimStatus MaxDuration(PimStore *s, StmtId id, int64_t *out)
{
    Stmt st(s, id);
    if (!st.ok())
        return SqlFail(s, st.rc(), "query the calendar");
    const int rc = st.Step();
    if (rc != SQLITE_ROW)
        return SqlFail(s, rc, "query the calendar");
    *out = st.ColNull(0) ? 0 : std::max<int64_t>(0, st.ColInt(0));
    return PIM_OK;
}

// The next of the query's rows (s->rangeRows), a record kept from an
// earlier query when there is one: its strings are written over.
static PimOccurrence &NextRow(PimStore *s)
{
    std::vector<PimOccurrence> &rows = s->rangeRows;
    if (s->rangeRowCount == rows.size())
        rows.emplace_back();
    return rows[s->rangeRowCount++];
}

// Rows of one kind (single or series as one item) within bounds, added to
// the query's rows. Each kind has statements of its own: one that bound
// the kind would be prepared again whenever the kind changed, since the
// index of series ends covers series only.
static PimStatus QueryRows(PimStore *s, const PimBounds &b, bool series)
{
    int64_t longest;
    PimStatus status = MaxDuration(s, series ? STMT_SERIES_MAX_DURATION : STMT_MAX_DURATION, &longest);
    if (status != PIM_OK)
        return status;
    Stmt st(s, series ? STMT_SERIES_RANGE : STMT_RANGE);
    if (!st.ok())
        return SqlFail(s, st.rc(), "query the calendar");
    st.Int(1, std::max(b.startLo, SatSub(b.endLo, longest)));
    st.Int(2, b.startHi);
    st.Int(3, b.endLo);
    st.Int(4, b.endHi);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        PimOccurrence &o = NextRow(s);
        o.id = st.ColInt(0);
        ReadFields(st, 1, &o);
        o.recurring = series;
        o.recurrenceId = o.start;
        o.changed = false;
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "query the calendar");
}

// Whether a series can be expanded, its plan made the first time it is
// asked (the plan points into the entry's rule, which the entry keeps
// while it is held).
static bool Planned(SeriesEntry *e)
{
    if (e->plan == SeriesEntry::PlanNotMade)
        e->plan = e->ruleValid && PimPrepareSeries(e->hasRule ? e->rule.get() : nullptr, e->tzid, e->fields.start,
                                                   e->ruleLast, &e->expansion, nullptr)
                      ? SeriesEntry::PlanMade
                      : SeriesEntry::PlanImpossible;
    return e->plan == SeriesEntry::PlanMade;
}

// The file's data version: it changes when another connection commits.
static PimStatus DataVersion(PimStore *s, int64_t *version)
{
    Stmt st(s, STMT_DATA_VERSION);
    if (!st.ok())
        return SqlFail(s, st.rc(), "query the calendar");
    const int rc = st.Step();
    if (rc != SQLITE_ROW)
        return SqlFail(s, rc, "query the calendar");
    *version = st.ColInt(0);
    return PIM_OK;
}

PimStatus PimStoreDataVersion(PimStore *store, int64_t *version)
{
    return DataVersion(store, version);
}

// The latest moment a start of the series can fall on: its last start, or
// for an endless one the end of the years its rule runs to or its last
// RDATE.
static PimTime LatestStart(const SeriesEntry &e)
{
    if (e.spanEnd != PIM_TIME_MAX)
        return e.spanEnd - (e.fields.end - e.fields.start);
    PimTime latest = PimRuleHorizon();
    for (PimTime r : e.rdates)
        latest = std::max(latest, r);
    return latest;
}

// A series with more occurrences in the range than one query takes (a rule
// repeating every second): PIM_DAY_LIMIT of them a day instead of the first
// ones only, so that no day stays empty, and the query says it cut.
// Only the days a start falls on are walked.
static void SpreadOverDays(PimStore *s, const PimSeriesPlan &plan, const SeriesEntry &e, PimTime from,
                           PimTime toIncl, std::vector<PimTime> *starts)
{
    s->queryCut = true;
    starts->clear();
    from = std::max(from, e.spanStart);
    toIncl = std::min(toIncl, LatestStart(e));
    PimTime day = PimDayStart(from);
    while (day <= toIncl && starts->size() < PIM_EXPAND_LIMIT) {
        const PimTime lo = std::max(from, day), hi = std::min(SatAdd(toIncl, 1), day + SecondsPerDay);
        PimSeriesStarts(plan, e.fields.start, e.exdates, e.exdays, e.rdates, lo, hi, starts, PIM_DAY_LIMIT);
        const PimTime next = PimSeriesNextStart(plan, e.fields.start, e.rdates, hi);
        day = next == PIM_TIME_MAX ? SatAdd(toIncl, 1) : std::max(hi, PimDayStart(next));
    }
}

// The starts of the series' unchanged occurrences within bounds, each with
// its series (held by the store, valid until the next query); changed
// occurrences come from the overrides query.
static PimStatus QuerySeries(PimStore *s, const PimBounds &b, std::vector<SeriesStart> *out)
{
    int64_t longest;
    PimStatus status = MaxDuration(s, STMT_SERIES_MAX_DURATION, &longest);
    if (status != PIM_OK)
        return status;
    // Occurrences that a change replaces or cancels, by (series, original start).
    std::vector<std::pair<int64_t, PimTime>> changed;
    {
        Stmt st(s, STMT_OVERRIDE_KEYS);
        if (!st.ok())
            return SqlFail(s, st.rc(), "query the calendar");
        st.Int(1, std::max(b.startLo, SatSub(b.endLo, longest)));
        st.Int(2, b.startHi);
        int rc;
        while ((rc = st.Step()) == SQLITE_ROW)
            changed.emplace_back(st.ColInt(0), st.ColInt(1));
        if (rc != SQLITE_DONE)
            return SqlFail(s, rc, "query the calendar");
        std::sort(changed.begin(), changed.end());
    }
    const std::vector<SeriesCache::Held> *series;
    status = HeldSeriesFor(s, b, &series);
    if (status != PIM_OK)
        return status;
    std::vector<PimTime> starts;
    for (const SeriesCache::Held &held : *series) {
        if (held.spanStart > b.startHi || (held.spanEnd != PIM_TIME_MAX && held.spanEnd < b.endLo))
            continue;
        SeriesEntry &e = *held.entry;
        const int64_t duration = e.fields.end - e.fields.start;
        // start s qualifies when startLo <= s <= startHi and endLo <= s + duration <= endHi.
        const PimTime from = std::max(b.startLo, SatSub(b.endLo, duration));
        const PimTime toIncl = std::min(b.startHi, SatSub(b.endHi, duration));
        if (from > toIncl || !Planned(&e))
            continue;  // no start can qualify, or a rule or zone this version cannot read
        starts.clear();
        PimSeriesStarts(e.expansion, e.fields.start, e.exdates, e.exdays, e.rdates, from, SatAdd(toIncl, 1), &starts,
                        PIM_EXPAND_LIMIT);
        if (starts.size() >= PIM_EXPAND_LIMIT)
            SpreadOverDays(s, e.expansion, e, from, toIncl, &starts);
        for (PimTime t : starts) {
            if (!changed.empty() && std::binary_search(changed.begin(), changed.end(), std::make_pair(e.id, t)))
                continue;
            out->push_back({&e, t});
        }
    }
    return PIM_OK;
}

// Changed occurrences within bounds, added to the query's rows.
static PimStatus QueryOverrides(PimStore *s, const PimBounds &b)
{
    int64_t longest;
    PimStatus status = MaxDuration(s, STMT_OVERRIDE_MAX_DURATION, &longest);
    if (status != PIM_OK)
        return status;
    Stmt st(s, STMT_OVERRIDES_IN_RANGE);
    if (!st.ok())
        return SqlFail(s, st.rc(), "query the calendar");
    st.Int(1, std::max(b.startLo, SatSub(b.endLo, longest)));
    st.Int(2, b.startHi);
    st.Int(3, b.endLo);
    st.Int(4, b.endHi);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        // The columns of ReadOverride, read straight into the row.
        PimOccurrence &o = NextRow(s);
        o.id = st.ColInt(0);
        o.recurrenceId = st.ColInt(1);
        ReadFields(st, 3, &o);
        o.recurring = true;
        o.changed = true;
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "query the calendar");
}

// The widest digit of the radix sort: its counts (2^11 of them a pass)
// stay in the first-level cache.
static const int RadixDigitBits = 11;
// Passes of the radix sort at most: 33 bits of starts, a year. Wider spans
// go to a comparison sort.
static const int RadixMaxPasses = 3;

// Bits needed for the values 0..v. This function can't fail.
static int BitsFor(uint64_t v)
{
    return v == 0 ? 0 : 64 - __builtin_clzll(v);
}

// Sorts keys by (start, id, recurrenceId): a stable radix sort on the
// start, counted from the smallest (a range's starts lie close together, so
// two passes of 11 bits cover a month), then each run of equal starts by
// the rest of the key (such runs are short: appointments at the same
// hour). A comparison sort of a month's keys spends most of its time on
// mispredicted branches. Returns false, leaving keys unsorted, when the
// starts span more than RadixMaxPasses passes.
static bool RadixSortKeys(PimStore *s, std::vector<OccurrenceKey> *keys)
{
    const size_t n = keys->size();
    PimTime minStart = PIM_TIME_MAX, maxStart = PIM_TIME_MIN;
    for (const OccurrenceKey &k : *keys) {
        minStart = std::min(minStart, k.start);
        maxStart = std::max(maxStart, k.start);
    }
    const int bits = BitsFor((uint64_t)maxStart - (uint64_t)minStart);
    const int passes = (bits + RadixDigitBits - 1) / RadixDigitBits;
    if (passes > RadixMaxPasses)
        return false;
    const int digitBits = passes ? (bits + passes - 1) / passes : 0;
    const uint64_t mask = ((uint64_t)1 << digitBits) - 1;
    const size_t buckets = (size_t)1 << digitBits;
    std::vector<OccurrenceKey> &a = *keys, &b = s->sortedKeys;
    b.resize(n);
    // The counts of every pass are taken in one read; a pass whose digit
    // is the same for every key is skipped.
    std::vector<size_t> &counts = s->radixCounts;
    counts.assign((size_t)passes << digitBits, 0);
    for (const OccurrenceKey &k : a) {
        const uint64_t v = (uint64_t)k.start - (uint64_t)minStart;
        for (int p = 0; p < passes; p++)
            counts[((size_t)p << digitBits) + ((v >> (p * digitBits)) & mask)]++;
    }
    for (int p = 0; p < passes; p++) {
        size_t *count = &counts[(size_t)p << digitBits];
        if (std::find(count, count + buckets, n) != count + buckets)
            continue;
        size_t sum = 0;
        for (size_t d = 0; d < buckets; d++) {
            const size_t c = count[d];
            count[d] = sum;
            sum += c;
        }
        const int shift = p * digitBits;
        for (const OccurrenceKey &k : a)
            b[count[(((uint64_t)k.start - (uint64_t)minStart) >> shift) & mask]++] = k;
        a.swap(b);
    }
    b.clear();
    // Runs of one start, by id and recurrenceId (an insertion sort: the
    // runs are a few keys long).
    for (size_t i = 1; i < n; i++) {
        if (a[i].start != a[i - 1].start || !(a[i] < a[i - 1]))
            continue;
        const OccurrenceKey k = a[i];
        size_t j = i;
        for (; j > 0 && k < a[j - 1]; j--)
            a[j] = a[j - 1];
        a[j] = k;
    }
    return true;
}

// Below this many keys a comparison sort is quicker than the radix sort's
// passes over its buckets (up to 2,048 a pass).
static const size_t RadixSortMin = 1024;

// Makes *out (whatever it held) the rows and series occurrences of a
// query, by start, id and original start. Occurrences are large records:
// the order is found on small keys, then each record is written once, in
// its place (a row moved, a series occurrence made from its series). The
// query's rows are left empty (their records keep the room of the strings
// they were given for theirs).
static void PutInOrder(PimStore *s, const std::vector<SeriesStart> &starts, std::vector<PimOccurrence> *out)
{
    std::vector<OccurrenceKey> &keys = s->sortKeys;
    std::vector<PimOccurrence> *rows = &s->rangeRows;
    const size_t nRows = s->rangeRowCount;
    keys.resize(nRows + starts.size());
    for (size_t i = 0; i < nRows; i++) {
        const PimOccurrence &o = (*rows)[i];
        keys[i] = {o.start, o.id, o.recurrenceId, i};
    }
    for (size_t i = 0; i < starts.size(); i++)
        keys[nRows + i] = {starts[i].start, starts[i].series->id, starts[i].start, nRows + i};
    bool sorted = true;
    for (size_t i = 1; sorted && i < keys.size(); i++)
        sorted = !(keys[i] < keys[i - 1]);
    if (!sorted && (keys.size() < RadixSortMin || !RadixSortKeys(s, &keys)))
        std::sort(keys.begin(), keys.end());
    // The records out holds already are written over, so that their strings
    // keep their room (a collection's array comes back for the next query).
    out->reserve(keys.size());
    size_t used = 0;
    for (const OccurrenceKey &k : keys) {
        PimOccurrence &o = used < out->size() ? (*out)[used] : out->emplace_back();
        used++;
        if (k.index < nRows) {
            o = std::move((*rows)[k.index]);
            continue;
        }
        const SeriesEntry &e = *starts[k.index - nRows].series;
        static_cast<PimEventFields &>(o) = e.fields;
        o.start = k.start;
        o.end = k.start + (e.fields.end - e.fields.start);
        o.id = e.id;
        o.recurring = true;
        o.recurrenceId = k.start;
        o.changed = false;
    }
    out->erase(out->begin() + (std::ptrdiff_t)used, out->end());
    s->rangeRowCount = 0;
    keys.clear();
}

bool PimStoreQueryWasCut(PimStore *s)
{
    return s->queryCut;
}

PimStatus PimStoreQuery(PimStore *s, const PimBounds &bounds, bool expand, std::vector<PimOccurrence> *out)
{
    s->queryCut = false;
    if (bounds.startLo > bounds.startHi || bounds.endLo > bounds.endHi) {
        out->clear();
        return PIM_OK;
    }
    ReadScope read(s);
    std::vector<SeriesStart> &starts = s->rangeStarts;
    s->rangeRowCount = 0;
    starts.clear();
    PimStatus status = QueryRows(s, bounds, false);
    if (status == PIM_OK)
        status = expand ? QuerySeries(s, bounds, &starts) : QueryRows(s, bounds, true);
    if (status == PIM_OK && expand)
        status = QueryOverrides(s, bounds);
    if (status != PIM_OK) {
        out->clear();
        s->rangeRowCount = 0;
        starts.clear();
        LetGoOfManySeries(s);
        return status;
    }
    PutInOrder(s, starts, out);
    starts.clear();
    LetGoOfManySeries(s);
    s->error.clear();
    return PIM_OK;
}

PimStatus PimStoreQueryOverlap(PimStore *s, PimTime rangeStart, PimTime rangeEnd, std::vector<PimOccurrence> *out)
{
    out->clear();
    if (rangeStart >= rangeEnd)
        return PIM_OK;
    PimBounds b;
    b.startHi = rangeEnd - 1;
    b.endLo = rangeStart;
    PimStatus status = PimStoreQuery(s, b, true, out);
    // An appointment that ends exactly as the range begins does not touch it;
    // an instant at the range's beginning does.
    out->erase(std::remove_if(out->begin(), out->end(),
                              [&](const PimOccurrence &o) { return o.end == rangeStart && o.start < o.end; }),
               out->end());
    return status;
}
