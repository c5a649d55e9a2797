// Kept iCalendar text of events: lines, folding, time forms, and the
// rewriting of the properties a change through the program touches.
#include "platform/pim/ical_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/base/time_units.h"
#include "platform/pim/alarm_text.h"
#include "platform/pim/zones.h"

namespace {

// Lines of one event, BEGIN:VEVENT first and END:VEVENT last.
typedef std::vector<std::string> Lines;

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes of UTF-8 text are where char is signed.
std::string Upper(std::string s)
{
    for (char &c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

// Where a content line's value begins (after the first ':' outside
// quotes), npos for none.
size_t ValueStart(const std::string &line)
{
    // A quoted parameter may hold a colon: in DTSTART;TZID="A:B":20240301T100000 the value starts
    // after the second one.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); i++) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i + 1;
    }
    return std::string::npos;
}

std::string ValueOf(const std::string &line)
{
    // A line without a colon and a line with an empty value both give "", so callers cannot tell
    // the two apart.
    const size_t at = ValueStart(line);
    return at == std::string::npos ? std::string() : line.substr(at);
}

// The value of parameter name (upper case) of a line, unquoted; false when
// the line has none.
bool ParamOf(const std::string &line, const char *name, std::string *value)
{
    const size_t valueAt = ValueStart(line);
    // end is the index of the colon before the value. For DTSTART;TZID=X:2024 ValueStart gives 15
    // and end is 14, so a ';' or '=' inside the value is never taken for a parameter.
    const size_t end = valueAt == std::string::npos ? line.size() : valueAt - 1;
    // A ':' found first means the line has no parameters, and the loop does not run.
    size_t i = line.find_first_of(";:");
    while (i != std::string::npos && i < end && line[i] == ';') {
        size_t j = i + 1;
        bool quoted = false;
        // Runs to the next ';' outside quotes, so a quoted value holding a ';' stays one
        // parameter.
        while (j < end && (quoted || (line[j] != ';'))) {
            if (line[j] == '"')
                quoted = !quoted;
            j++;
        }
        const std::string param = line.substr(i + 1, j - i - 1);
        const size_t eq = param.find('=');
        // Only the parameter's name is compared in upper case; its value keeps the spelling of the
        // line.
        if (eq != std::string::npos && Upper(param.substr(0, eq)) == name) {
            std::string v = param.substr(eq + 1);
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            *value = v;
            // The first match wins. When there is none, *value is left untouched, which
            // IcalTimeFormOf relies on to keep an empty tzid.
            return true;
        }
        i = j;
    }
    return false;
}

// Escapes TEXT for a property value.
std::string EscapeText(const std::string &text)
{
    std::string out;
    // The result must stay on one content line, so a newline becomes the two characters \n and a
    // carriage return is dropped: a CRLF in the text yields a single \n.
    for (char c : text) {
        if (c == '\\' || c == ';' || c == ',')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// Indexes of the event's own property lines named name (not those of an
// alarm inside it).
std::vector<size_t> OwnLines(const Lines &lines, const std::string &name)
{
    std::vector<size_t> found;
    int depth = 0;
    // The first and last lines are left out so that the event's own BEGIN and END do not count
    // towards depth; depth 0 then means directly inside the event. The indexes come out ascending,
    // which SetProperty needs.
    for (size_t i = 1; i + 1 < lines.size(); i++) {
        const std::string n = IcalLineName(lines[i]);
        if (n == "BEGIN")
            depth++;
        else if (n == "END")
            depth--;
        else if (depth == 0 && n == name)
            found.push_back(i);
    }
    return found;
}

// The first of the event's own lines with that name, or null. The pointer goes into lines, so it
// must not be used after a SetProperty or SetOne on them.
const std::string *OwnLine(const Lines &lines, const std::string &name)
{
    const std::vector<size_t> at = OwnLines(lines, name);
    return at.empty() ? nullptr : &lines[at[0]];
}

// Replaces the event's own lines named name by replacement, in the place
// of the first of them (or before the first alarm, or at the end).
void SetProperty(Lines &lines, const std::string &name, const Lines &replacement)
{
    const std::vector<size_t> at = OwnLines(lines, name);
    // The default place is that of the last line, END:VEVENT, so lines must not be empty.
    size_t where = lines.size() - 1;
    if (!at.empty()) {
        where = at[0];
    } else {
        // The event's properties stay ahead of its nested components, so a new one goes before the
        // first inner BEGIN.
        for (size_t i = 1; i + 1 < lines.size(); i++) {
            if (IcalLineName(lines[i]) == "BEGIN") {
                where = i;
                break;
            }
        }
    }
    // Erasing from the last index to the first keeps the remaining indexes valid. where is the
    // smallest of them, so it still names the right place afterwards; an empty replacement simply
    // removes the property.
    for (size_t k = at.size(); k-- > 0;)
        lines.erase(lines.begin() + (std::ptrdiff_t)at[k]);
    lines.insert(lines.begin() + (std::ptrdiff_t)where, replacement.begin(), replacement.end());
}

void SetOne(Lines &lines, const std::string &name, const std::string &line)
{
    SetProperty(lines, name, Lines{line});
}

// A TEXT property, or none when empty.
void SetText(Lines &lines, const char *name, const std::string &text)
{
    // The whole line is replaced, so parameters the old one carried go with it.
    SetProperty(lines, name, text.empty() ? Lines{} : Lines{std::string(name) + ":" + EscapeText(text)});
}

// DURATION value of seconds: whole days for an all-day event.
std::string DurationValue(int64_t seconds, bool allDay)
{
    // Two whole days give P2D. An all-day length that is not a multiple of a day falls through to
    // the general form.
    if (allDay && seconds % SecondsPerDay == 0)
        return "P" + std::to_string(seconds / SecondsPerDay) + "D";
    return IcalDuration(seconds);
}

// The form the event's times take after a change: the form of its
// DTSTART, dates for an all-day event, fallback for a timed event that
// had dates (or had no DTSTART).
IcalTimeForm FormAfter(const Lines &lines, bool allDay, const IcalTimeForm &fallback)
{
    IcalTimeForm form = fallback;
    // Reads the DTSTART as it is in lines now, so the result depends on whether PatchTimes has
    // already run.
    const std::string *start = OwnLine(lines, "DTSTART");
    if (start)
        form = IcalTimeFormOf(*start);
    if (allDay) {
        form = IcalTimeForm();
        form.date = true;
    } else if (form.date) {
        // Dates cannot carry a time of day, so a fallback that is itself dates gives way to the
        // machine's zone.
        form = fallback.date ? IcalLocalForm() : fallback;
    }
    return form;
}

void PatchTimes(Lines &lines, const PimEventFields &after, const IcalTimeForm &form)
{
    // Keeps the way the event states its length: DURATION if it had only that, DTEND if it had
    // one. With neither, a DTEND is added only for an all-day event or when end differs from
    // start, so a timed event from 10:00 to 10:00 gets none.
    const bool hadDuration = OwnLine(lines, "DURATION") && !OwnLine(lines, "DTEND");
    const bool hadEnd = OwnLine(lines, "DTEND") != nullptr;
    SetOne(lines, "DTSTART", IcalTimeLine("DTSTART", after.start, form));
    if (hadDuration)
        SetOne(lines, "DURATION", "DURATION:" + DurationValue(after.end - after.start, after.allDay));
    else if (hadEnd || after.allDay || after.end != after.start)
        SetOne(lines, "DTEND", IcalTimeLine("DTEND", after.end, form));
}

// Rewrites the fields every event and changed occurrence carries where
// they differ from before (all of them without before). Returns whether
// anything was rewritten.
bool PatchFields(Lines &lines, const PimEventFields *before, const PimEventFields &after,
                 const IcalTimeForm &fallback)
{
    bool changed = false;
    // Start, end and the all-day flag are rewritten together, since the flag decides the form of
    // both time lines. FormAfter is evaluated before PatchTimes replaces the DTSTART it reads.
    if (!before || before->start != after.start || before->end != after.end || before->allDay != after.allDay) {
        PatchTimes(lines, after, FormAfter(lines, after.allDay, fallback));
        changed = true;
    }
    // Pairs a property with a pointer to its field, so one loop compares and writes all the plain
    // text fields.
    struct TextField {
        const char *name;
        const std::string PimEventFields::*field;
    };
    static const TextField texts[] = {{"SUMMARY", &PimEventFields::subject},
                                      {"LOCATION", &PimEventFields::location},
                                      {"DESCRIPTION", &PimEventFields::notes}};
    for (const TextField &t : texts) {
        if (!before || before->*t.field != after.*t.field) {
            SetText(lines, t.name, after.*t.field);
            changed = true;
        }
    }
    if (!before || before->categories != after.categories) {
        std::string value;
        // The commas between names are separators and stay bare, while EscapeText escapes a comma
        // within a name. No names at all removes the property.
        for (const std::string &name : PimSplitCategories(after.categories))
            value += (value.empty() ? "" : ",") + EscapeText(name);
        SetProperty(lines, "CATEGORIES", value.empty() ? Lines{} : Lines{"CATEGORIES:" + value});
        changed = true;
    }
    if (!before || before->sensitivity != after.sensitivity) {
        static const char *const classes[] = {"CLASS:PUBLIC", "CLASS:X-PERSONAL", "CLASS:PRIVATE",
                                              "CLASS:CONFIDENTIAL"};
        // A value outside 0..3 is written as PUBLIC, which also keeps the index inside the table.
        SetOne(lines, "CLASS", classes[after.sensitivity >= 0 && after.sensitivity <= 3 ? after.sensitivity : 0]);
        changed = true;
    }
    if (!before || before->busyStatus != after.busyStatus) {
        static const char *const busy[] = {"FREE", "TENTATIVE", "BUSY", "OOF"};
        // A value outside 0..3 counts as 2, BUSY, and so blocks the time.
        const int b = after.busyStatus >= 0 && after.busyStatus <= 3 ? after.busyStatus : 2;
        // Only FREE is transparent. An X- line already present is rewritten even for free or busy,
        // or it would go on stating the old status: going from 3 to 2 turns its OOF into BUSY.
        SetOne(lines, "TRANSP", b == 0 ? "TRANSP:TRANSPARENT" : "TRANSP:OPAQUE");
        // TRANSP cannot say tentative or out of office.
        if (!before || b == 1 || b == 3 || OwnLine(lines, "X-MICROSOFT-CDO-BUSYSTATUS"))
            SetOne(lines, "X-MICROSOFT-CDO-BUSYSTATUS", std::string("X-MICROSOFT-CDO-BUSYSTATUS:") + busy[b]);
        changed = true;
    }
    return changed;
}

// Makes lists comparable whatever their order and repeats: {3, 1, 3} and {1, 3} both become {1,
// 3}.
std::vector<PimTime> Sorted(std::vector<PimTime> v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// Lines of a list of times, one a line.
Lines TimeLines(const char *name, const std::vector<PimTime> &times, const IcalTimeForm &form)
{
    // An empty list gives no lines, which SetProperty takes as removal.
    Lines out;
    for (PimTime t : Sorted(times))
        out.push_back(IcalTimeLine(name, t, form));
    return out;
}

// Rewrites what only a series carries: its rule, removed and extra dates.
bool PatchSeries(Lines &lines, const PimAppointment *before, const PimAppointment &after)
{
    bool changed = false;
    // Must run after PatchFields: the form is taken from the DTSTART just written, so the dates
    // written here match it.
    IcalTimeForm form = FormAfter(lines, after.allDay, IcalLocalForm());
    if (!before || before->rrule != after.rrule) {
        Lines rules;
        // The field may hold several rules, one a line; each gets its own RRULE property.
        for (const std::string &rule : IcalTextLines(after.rrule))
            rules.push_back("RRULE:" + rule);
        SetProperty(lines, "RRULE", rules);
        changed = true;
    }
    // Both lists are written as EXDATE, and SetProperty replaces every own line of that name. A
    // change in either therefore has to write both, or the other list would be lost.
    if (!before || Sorted(before->exdates) != Sorted(after.exdates) || Sorted(before->exdays) != Sorted(after.exdays)) {
        Lines ex = TimeLines("EXDATE", after.exdates, form);
        IcalTimeForm dates;
        dates.date = true;
        const Lines days = TimeLines("EXDATE", after.exdays, dates);
        ex.insert(ex.end(), days.begin(), days.end());
        SetProperty(lines, "EXDATE", ex);
        changed = true;
    }
    // Extra dates use the same form as the start, unlike exdays, which are written as dates
    // whatever the form.
    if (!before || Sorted(before->rdates) != Sorted(after.rdates)) {
        SetProperty(lines, "RDATE", TimeLines("RDATE", after.rdates, form));
        changed = true;
    }
    return changed;
}

// SEQUENCE one up, LAST-MODIFIED and DTSTAMP now: what a change through
// the program stamps.
void StampChange(Lines &lines, int64_t now)
{
    const std::string *seq = OwnLine(lines, "SEQUENCE");
    // SEQUENCE:4 becomes 5. A missing or non-numeric one becomes 1, and so does a negative one,
    // through the lower bound below. The number is taken before SetOne, which invalidates seq.
    const long next = seq ? atol(ValueOf(*seq).c_str()) + 1 : 1;
    SetOne(lines, "SEQUENCE", "SEQUENCE:" + std::to_string(next < 1 ? 1 : next));
    SetOne(lines, "LAST-MODIFIED", "LAST-MODIFIED:" + IcalUtcValue(now));
    SetOne(lines, "DTSTAMP", "DTSTAMP:" + IcalUtcValue(now));
}

std::string Joined(const Lines &lines)
{
    // Each line gets its CRLF, the last included, so the result can be split again by
    // IcalTextLines.
    std::string text;
    for (const std::string &l : lines)
        text += l + "\r\n";
    return text;
}

// The form of the DTSTART of kept text; the machine's for none.
IcalTimeForm StartFormOf(const Lines &lines)
{
    const std::string *start = OwnLine(lines, "DTSTART");
    return start ? IcalTimeFormOf(*start) : IcalLocalForm();
}

}  // namespace

std::vector<std::string> IcalTextLines(const std::string &text)
{
    Lines lines;
    size_t i = 0;
    while (i < text.size()) {
        // Takes CRLF and bare LF alike, and a last line with no line end. Empty lines are dropped:
        // "A\r\n\r\nB" gives A and B. Folded lines are not joined here.
        size_t end = text.find('\n', i);
        if (end == std::string::npos)
            end = text.size();
        // The test end > i keeps an empty line at the very start of the text from reading before
        // it.
        size_t stop = end > i && text[end - 1] == '\r' ? end - 1 : end;
        if (stop > i)
            lines.push_back(text.substr(i, stop - i));
        i = end + 1;
    }
    return lines;
}

std::string IcalLineName(const std::string &line)
{
    // Without a ';' or ':' the whole line counts as the name.
    size_t i = 0;
    while (i < line.size() && line[i] != ';' && line[i] != ':')
        i++;
    return Upper(line.substr(0, i));
}

std::string IcalFold(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 64);
    for (const std::string &line : IcalTextLines(text)) {
        // The first piece may take 75 octets, later ones 74, because the leading space counts too.
        // A line of 200 ASCII characters is cut into 75, 74 and 51.
        size_t pos = 0, room = 75;
        while (line.size() - pos > room) {
            size_t cut = pos + room;
            // Bytes of the form 10xxxxxx continue a character. If a three-byte character starts at
            // offset 74, the cut moves back from 75 to 74 and the character goes whole to the next
            // line.
            while (cut > pos && ((unsigned char)line[cut] & 0xC0) == 0x80)
                cut--;  // never inside a UTF-8 character
            out.append(line, pos, cut - pos);
            out += "\r\n ";
            pos = cut;
            room = 74;
        }
        out.append(line, pos, std::string::npos);
        out += "\r\n";
    }
    return out;
}

std::vector<std::string> IcalTzidsOf(const std::string &text)
{
    std::vector<std::string> tzids;
    for (const std::string &line : IcalTextLines(text)) {
        std::string tzid;
        // Alarm lines are searched as well as the event's own. A line without ';' cannot have
        // parameters and is skipped early; spellings that differ in case count as different zones.
        if (line.find(';') != std::string::npos && ParamOf(line, "TZID", &tzid) && !tzid.empty() &&
            std::find(tzids.begin(), tzids.end(), tzid) == tzids.end())
            tzids.push_back(tzid);
    }
    return tzids;
}

IcalTimeForm IcalTimeFormOf(const std::string &line)
{
    IcalTimeForm form;
    std::string v;
    const std::string value = ValueOf(line);
    // Eight characters without a T, such as 20240301, count as a date even when VALUE=DATE is
    // absent.
    form.date = (ParamOf(line, "VALUE", &v) && Upper(v) == "DATE") ||
                (value.size() == 8 && value.find('T') == std::string::npos);
    if (form.date)
        return form;
    // A trailing Z wins over a TZID, which is then not read. With neither, the form stays at its
    // defaults, meaning floating.
    form.utc = !value.empty() && (value.back() == 'Z' || value.back() == 'z');
    // ParamOf strips the quotes, so the raw line is searched for them; IcalTimeLine then writes
    // the TZID quoted as it was.
    if (!form.utc && ParamOf(line, "TZID", &form.tzid))
        form.quoted = Upper(line).find(";TZID=\"") != std::string::npos;
    return form;
}

IcalTimeForm IcalLocalForm(void)
{
    IcalTimeForm form;
    // An empty zone name leaves tzid empty, which makes the form floating.
    const std::string name = PimLocalZoneName();
    if (name == "Etc/UTC")
        form.utc = true;
    else
        form.tzid = name;
    return form;
}

std::string IcalCivilValue(PimTime t, bool withTime)
{
    int y;
    unsigned mo, d, h, mi, s;
    PimTimeToCivil(t, &y, &mo, &d, &h, &mi, &s);
    char text[40];
    if (withTime)
        snprintf(text, sizeof text, "%04d%02u%02uT%02u%02u%02u", y, mo, d, h, mi, s);
    else
        snprintf(text, sizeof text, "%04d%02u%02u", y, mo, d);
    return text;
}

std::string IcalTimeValue(PimTime local, const IcalTimeForm &form)
{
    // The tests run in the same order as in IcalTimeLine, date before UTC before zone, so the
    // value agrees with the parameters written there.
    if (form.date)
        return IcalCivilValue(PimDayStart(local), false);
    if (form.utc)
        return IcalCivilValue(PimLocalToUtc(local), true) + "Z";
    if (!form.tzid.empty()) {
        _icaltimezone *zone = PimZoneFind(form.tzid);
        // Goes through UTC: the local time becomes an instant, and the instant is read on the
        // clock of the named zone.
        if (zone)
            return IcalCivilValue(PimZoneWallFromUtc(PimLocalToUtc(local), zone), true);
    }
    return IcalCivilValue(local, true);
}

std::string IcalTimeLine(const char *name, PimTime local, const IcalTimeForm &form)
{
    std::string line = name;
    if (form.date) {
        line += ";VALUE=DATE";
    } else if (!form.utc && !form.tzid.empty()) {
        // A ',', ';' or ':' in the name would end the parameter early when the line is read back,
        // so such a name is quoted even if it was not before.
        const bool quote = form.quoted || form.tzid.find_first_of(",;:") != std::string::npos;
        line += ";TZID=" + (quote ? "\"" + form.tzid + "\"" : form.tzid);
    }
    return line + ":" + IcalTimeValue(local, form);
}

std::string IcalUtcValue(int64_t instant)
{
    // No conversion happens here; the Z is right only because instant is already in UTC.
    return IcalCivilValue(instant, true) + "Z";
}

std::string IcalPatchEvent(const std::string &text, const PimAppointment *before, const PimAppointment &after,
                           int64_t now)
{
    Lines lines = IcalTextLines(text);
    // Used only where the text offers no timed DTSTART to copy the form from. The event's own zone
    // comes first, then the machine's.
    const IcalTimeForm fallback = after.tzid.empty() || after.allDay ? IcalLocalForm() : [&] {
        IcalTimeForm zoned;
        zoned.tzid = after.tzid;
        return zoned;
    }();
    bool changed = PatchFields(lines, before, after, fallback);
    // PatchSeries stands left of the || so that it runs even when PatchFields has already changed
    // something.
    changed = PatchSeries(lines, before, after) || changed;
    // A new event gets its UID and stamps but no SEQUENCE; its first later change writes
    // SEQUENCE:1. An existing event with no difference is not stamped at all.
    if (!before) {
        SetOne(lines, "UID", "UID:" + after.uid);
        SetOne(lines, "DTSTAMP", "DTSTAMP:" + IcalUtcValue(now));
        SetOne(lines, "CREATED", "CREATED:" + IcalUtcValue(after.created ? after.created : now));
        SetOne(lines, "LAST-MODIFIED", "LAST-MODIFIED:" + IcalUtcValue(after.modified ? after.modified : now));
    } else if (changed) {
        StampChange(lines, now);
    }
    return Joined(lines);
}

std::string IcalPatchOccurrence(const std::string &text, const std::string &seriesText, const PimOverride *before,
                                const PimOverride &after, int64_t now)
{
    const Lines series = IcalTextLines(seriesText);
    const IcalTimeForm seriesForm = StartFormOf(series);
    Lines lines;
    if (text.empty() || !before) {
        // The occurrence's first change: the series' text without what
        // makes it a series, named by its original start.
        static const char *const seriesOnly[] = {"RRULE", "RDATE", "EXDATE", "EXRULE", "RECURRENCE-ID", "SEQUENCE",
                                                 "DTSTAMP", "LAST-MODIFIED", "CREATED", "STATUS"};
        lines = series;
        // SetProperty touches only the event's own lines, so the series' UID and alarms stay in
        // the copy.
        for (const char *name : seriesOnly)
            SetProperty(lines, name, Lines{});
        SetOne(lines, "RECURRENCE-ID", IcalTimeLine("RECURRENCE-ID", after.recurrenceId, seriesForm));
        // From here on the occurrence counts as new, even if the caller passed a before with empty
        // text: all fields are written and the new stamps are used.
        before = nullptr;
    } else {
        lines = IcalTextLines(text);
        if (before->recurrenceId != after.recurrenceId) {
            const std::string *rid = OwnLine(lines, "RECURRENCE-ID");
            // The form is copied out of the old line before SetOne replaces it.
            IcalTimeForm form = rid ? IcalTimeFormOf(*rid) : seriesForm;
            // A floating one of a zoned series is read on the series' clock,
            // and a series of dates reads the date a time is written with
            // (in UTC or a zone not always the local day it stands for):
            // both go out in the series' form.
            const bool floating = !form.date && !form.utc && form.tzid.empty();
            if (seriesForm.date || (floating && !seriesForm.tzid.empty()))
                form = seriesForm;
            SetOne(lines, "RECURRENCE-ID", IcalTimeLine("RECURRENCE-ID", after.recurrenceId, form));
        }
    }
    // An occurrence given a clock time in a series of dates cannot borrow the series' form and
    // takes the machine's zone.
    bool changed = PatchFields(lines, before, after, seriesForm.date ? IcalLocalForm() : seriesForm);
    if (after.cancelled && (!before || !before->cancelled)) {
        SetOne(lines, "STATUS", "STATUS:CANCELLED");
        changed = true;
    }
    if (!before) {
        SetOne(lines, "DTSTAMP", "DTSTAMP:" + IcalUtcValue(now));
        SetOne(lines, "LAST-MODIFIED", "LAST-MODIFIED:" + IcalUtcValue(now));
    } else if (changed || before->recurrenceId != after.recurrenceId) {
        // PatchFields does not look at recurrenceId, so a moved identifier is tested for
        // separately to get its stamps.
        StampChange(lines, now);
    }
    return Joined(lines);
}

std::string IcalMakeEvent(const PimAppointment &a, int64_t now)
{
    // The empty properties fix the order of the text: IcalPatchEvent fills each in its place, and
    // the other fields are inserted after them, before END:VEVENT.
    return IcalPatchEvent("BEGIN:VEVENT\r\nUID:\r\nDTSTAMP:\r\nCREATED:\r\nLAST-MODIFIED:\r\nEND:VEVENT\r\n", nullptr,
                          a, now);
}
