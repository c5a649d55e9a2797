// Changing one occurrence of a series, the occurrences from one on, or the
// whole series, so that what the user did not choose stays exactly as it
// was.
#include "platform/apptscreens/appt_screens.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

typedef std::vector<std::pair<std::string, std::string>> RuleParts;

RuleParts SplitRule(const std::string &rule)
{
    RuleParts parts;
    std::stringstream in(rule);
    std::string part;
    while (std::getline(in, part, ';')) {
        const size_t eq = part.find('=');
        if (eq != std::string::npos)
            parts.emplace_back(part.substr(0, eq), part.substr(eq + 1));
    }
    return parts;
}

std::string JoinRule(const RuleParts &parts)
{
    std::string rule;
    for (const auto &p : parts)
        rule += (rule.empty() ? "" : ";") + p.first + "=" + p.second;
    return rule;
}

std::string RuleValue(const RuleParts &parts, const std::string &key)
{
    for (const auto &p : parts)
        if (p.first == key)
            return p.second;
    return std::string();
}

RuleParts WithoutEnd(RuleParts parts)
{
    parts.erase(std::remove_if(parts.begin(), parts.end(),
                               [](const auto &p) { return p.first == "COUNT" || p.first == "UNTIL"; }),
                parts.end());
    return parts;
}

// A local time as an RRULE UNTIL value.
std::string UntilValue(PimTime t)
{
    int y;
    unsigned mo, d, h, mi, s;
    PimTimeToCivil(t, &y, &mo, &d, &h, &mi, &s);
    char text[32];
    snprintf(text, sizeof text, "%04d%02u%02uT%02u%02u%02u", y, mo, d, h, mi, s);
    return text;
}

// The rule's occurrences before `before`, counted as COUNT counts them
// (before any removal).
long RuleOccurrencesBefore(const PimAppointment &series, PimTime before)
{
    PimAppointment bare = series;
    bare.exdates.clear();
    bare.exdays.clear();
    bare.rdates.clear();
    std::vector<PimTime> starts;
    if (!PimExpandSeries(bare, bare.start, before, &starts, nullptr))
        return 0;
    return (long)starts.size();
}

void CopyFields(PimEventFields &to, const PimEventFields &from)
{
    static_cast<PimEventFields &>(to) = from;
}

// Moves every time that names an occurrence by delta, so that removed and
// changed occurrences stay attached to theirs when the series moves.
void ShiftOccurrenceKeys(PimAppointment &a, PimTime delta)
{
    for (PimTime &t : a.exdates)
        t += delta;
    for (PimTime &t : a.rdates)
        t += delta;
    for (PimOverride &o : a.overrides)
        o.recurrenceId += delta;
    const PimTime days = delta / 86400 * 86400;
    for (PimTime &t : a.exdays)
        t += days;
}

// Keeps what lies before `at` (keep true) or from `at` on (keep false).
template <typename T, typename Key>
void KeepSide(std::vector<T> &items, PimTime at, bool before, Key key)
{
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const T &item) { return (key(item) < at) != before; }),
                items.end());
}

void KeepBefore(PimAppointment &a, PimTime at, bool before)
{
    auto self = [](PimTime t) { return t; };
    KeepSide(a.exdates, at, before, self);
    KeepSide(a.rdates, at, before, self);
    KeepSide(a.exdays, PimDayStart(at), before, self);
    KeepSide(a.overrides, at, before, [](const PimOverride &o) { return o.recurrenceId; });
}

PimStatus ApplyToWholeSeries(PimStore *store, PimAppointment &series, PimTime recurrenceId,
                             const PimEventFields &fields, const std::string &rrule)
{
    const PimTime delta = fields.start - recurrenceId;
    const PimTime duration = fields.end - fields.start;
    const PimTime newStart = series.start + delta;
    CopyFields(series, fields);
    series.start = newStart;
    series.end = newStart + duration;
    series.rrule = rrule;
    ShiftOccurrenceKeys(series, delta);
    return PimStoreUpdate(store, &series);
}

PimStatus ApplyFromOccurrenceOn(PimStore *store, PimAppointment &series, PimTime recurrenceId,
                                const PimEventFields &fields, const std::string &rrule, int64_t *newId)
{
    const long before = RuleOccurrencesBefore(series, recurrenceId);
    if (before == 0)
        return ApplyToWholeSeries(store, series, recurrenceId, fields, rrule);

    // The new series takes over from the occurrence on: its rule as edited,
    // and what COUNT had left of the old one.
    PimAppointment following = series;
    following.id = 0;
    following.uid.clear();
    following.created = 0;
    CopyFields(following, fields);
    RuleParts rule = SplitRule(rrule);
    const std::string oldCount = RuleValue(SplitRule(series.rrule), "COUNT");
    if (!oldCount.empty() && RuleValue(rule, "COUNT") == oldCount) {
        rule = WithoutEnd(rule);
        rule.emplace_back("COUNT", std::to_string(std::max(1L, atol(oldCount.c_str()) - before)));
    }
    following.rrule = JoinRule(rule);
    KeepBefore(following, recurrenceId, false);
    ShiftOccurrenceKeys(following, fields.start - recurrenceId);

    // The old series ends just before the occurrence.
    RuleParts ended = WithoutEnd(SplitRule(series.rrule));
    ended.emplace_back("UNTIL", UntilValue(recurrenceId - 1));
    series.rrule = JoinRule(ended);
    KeepBefore(series, recurrenceId, true);

    PimStatus status = PimStoreUpdate(store, &series);
    if (status == PIM_OK)
        status = PimStoreInsert(store, &following);
    *newId = following.id;
    return status;
}

}  // namespace

PimStatus ApplySeriesEdit(PimStore *store, int64_t id, PimTime recurrenceId, const PimEventFields &fields,
                          const std::string &rrule, SeriesEditScope scope, ApptScreenTarget *edited)
{
    if (fields.end < fields.start)
        return PIM_INVALID;
    ApptScreenTarget ignored;
    edited = edited ? edited : &ignored;
    edited->id = id;
    edited->occurrence = true;
    edited->recurrenceId = recurrenceId;
    if (scope == SeriesEditScope::ThisOccurrence) {
        PimOverride change;
        CopyFields(change, fields);
        change.recurrenceId = recurrenceId;
        return PimStoreSaveOverride(store, id, change);
    }
    // A series' occurrence is known by its start, which the edit moves.
    edited->recurrenceId = fields.start;
    PimTransaction transaction(store);
    if (transaction.status() != PIM_OK)
        return transaction.status();
    PimAppointment series;
    PimStatus status = PimStoreGet(store, id, &series);
    if (status == PIM_OK)
        status = scope == SeriesEditScope::WholeSeries
                     ? ApplyToWholeSeries(store, series, recurrenceId, fields, rrule)
                     : ApplyFromOccurrenceOn(store, series, recurrenceId, fields, rrule, &edited->id);
    return status == PIM_OK ? transaction.Commit() : status;
}
