// Changing one occurrence of a series, the occurrences from one on, or the
// whole series, so that what the user did not choose stays exactly as it
// was.
#include "platform/apptscreens/appt_screens.h"


namespace {

void CopyFields(PimEventFields &to, const PimEventFields &from)
{
    static_cast<PimEventFields &>(to) = from;
}

// The edited fields on a series the store has moved: its own start, the
// edited length, and the user's rule when they changed it (else the moved
// one). A COUNT the user left as it was is what the series has left.
void TakeEdit(PimAppointment &series, const PimEventFields &fields, const std::string &rrule,
              const std::string &originalRule)
{
    const PimTime start = series.start;
    CopyFields(series, fields);
    series.start = start;
    series.end = start + (fields.end - fields.start);
    if (rrule == originalRule)
        return;
    const std::string left = PimRuleParts(series.rrule)["COUNT"];
    const std::string count = PimRuleParts(originalRule)["COUNT"];
    series.rrule = !count.empty() && PimRuleParts(rrule)["COUNT"] == count ? PimRuleWithPart(rrule, "COUNT", left)
                                                                           : rrule;
}

PimStatus ApplyToWholeSeries(PimStore *store, PimAppointment &series, PimTime recurrenceId,
                             const PimEventFields &fields, const std::string &rrule)
{
    const std::string originalRule = series.rrule;
    PimShiftSeries(&series, fields.start - recurrenceId);
    TakeEdit(series, fields, rrule, originalRule);
    return PimStoreUpdate(store, &series);
}

PimStatus ApplyFromOccurrenceOn(PimStore *store, PimAppointment &series, PimTime recurrenceId,
                                const PimEventFields &fields, const std::string &rrule, int64_t *newId)
{
    if (recurrenceId <= series.start)
        return ApplyToWholeSeries(store, series, recurrenceId, fields, rrule);
    // The old series ends just before the occurrence; a new one takes over
    // from it on. A rule the store cannot expand cannot be split: refused.
    const std::string originalRule = series.rrule;
    PimAppointment following;
    if (!PimSplitSeries(&series, recurrenceId, &following, nullptr))
        return PIM_INVALID;
    PimShiftSeries(&following, fields.start - recurrenceId);
    TakeEdit(following, fields, rrule, originalRule);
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
