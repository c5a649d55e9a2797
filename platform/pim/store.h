// The calendar store: one SQLite database file holding the device's
// appointments and categories. This is the layer's own interface, used by
// the object model (poom.h), the category database (platform/edb) and the
// iCalendar import/export and command-line tool. The program's folders never
// include it.
//
// Times. Every time in this interface is a local wall-clock time, the way the
// program sees appointments: a PimTime counts seconds since 1970-01-01 00:00
// of the local calendar, as if local time were UTC (no time zone, no summer
// time). 2008-02-01 00:00 local is DaysFromCivil(2008, 2, 1) * 86400. An
// all-day appointment runs from 00:00 of its first day to 00:00 after its
// last day. Only created/modified are true instants (seconds since the Unix
// epoch, UTC).
//
// Strings are UTF-8. Categories are names joined by ", " (the object model
// hands them to the program exactly so).
//
// Threads and processes: a PimStore is used by one thread at a time. Several
// processes may open the same file at once; a busy file is waited for up to
// PIM_BUSY_TIMEOUT_MS, then the call fails with PIM_BUSY and changes nothing.
//
// Every changing call is one transaction on its own, or part of the caller's
// transaction when one is open (PimTransaction, nested calls become
// savepoints), so a failed call never leaves half a change.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

typedef int64_t PimTime;

// Sentinels for open bounds.
#define PIM_TIME_MIN INT64_MIN
#define PIM_TIME_MAX INT64_MAX

// How long a call waits for another process holding the store.
#define PIM_BUSY_TIMEOUT_MS 5000

enum PimStatus {
    PIM_OK = 0,
    PIM_NOT_FOUND,   // no appointment, occurrence or category of that key
    PIM_EXISTS,      // the category (or UID on insert) exists already
    PIM_INVALID,     // bad argument: malformed rule, end before start, a value the store's tables refuse
    PIM_BUSY,        // another process held the store past the timeout
    PIM_NOT_A_STORE, // the file is not a calendar store (left untouched)
    PIM_ERROR,       // I/O, corruption, out of memory; see PimStoreError
    PIM_NEWER_STORE, // made by a newer version of the store (left untouched)
    PIM_DAMAGED,     // the database file is damaged
    PIM_DENIED,      // no permission to read the file
    PIM_READ_ONLY    // a change to a store that could only be opened to read
};

// --- Time helpers ---------------------------------------------------------

// Seconds of a civil date and time. No range check beyond what fits.
// This function can't fail.
PimTime PimTimeFromCivil(int year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0,
                         unsigned second = 0);

// Splits a PimTime into its civil fields. Any argument may be null.
// This function can't fail.
void PimTimeToCivil(PimTime t, int *year, unsigned *month, unsigned *day, unsigned *hour = nullptr,
                    unsigned *minute = nullptr, unsigned *second = nullptr);

// 00:00 of the day holding t. This function can't fail.
PimTime PimDayStart(PimTime t);

// SYSTEMTIME <-> PimTime. Milliseconds are dropped. The first returns false
// for an invalid date (month 1..12, day within the month, hour < 24, minute
// and second < 60); the second returns false outside years 1601..30827 and
// fills wDayOfWeek.
bool PimTimeFromSystemTime(const SYSTEMTIME *in, PimTime *out);
bool PimTimeToSystemTime(PimTime t, SYSTEMTIME *out);

// Automation date (days since 1899-12-30, the fraction the time of day)
// <-> PimTime, rounded to the nearest second. The first returns false for a
// NaN or a date outside years 100..9999. The second can't fail for times
// in years 100..9999.
bool PimTimeFromDate(DATE in, PimTime *out);
DATE PimTimeToDate(PimTime t);

// The instant (UTC seconds) of a local wall-clock time and back, by the
// process's time zone (TZ). A wall-clock time that does not exist (skipped
// by summer time) moves forward by the gap; a repeated one takes the first.
// These functions can't fail.
int64_t PimLocalToUtc(PimTime local);
PimTime PimUtcToLocal(int64_t utc);

// The current time as a UTC instant. This function can't fail.
int64_t PimNowUtc(void);

// --- Records --------------------------------------------------------------

// The properties an appointment and each of its changed occurrences carry.
struct PimEventFields {
    std::string subject;
    std::string location;
    std::string categories;  // names joined by ", "
    std::string notes;
    PimTime start = 0;
    PimTime end = 0;  // >= start; all-day: 00:00 after the last day
    bool allDay = false;
    int busyStatus = 2;   // 0 free, 1 tentative, 2 busy, 3 out of office
    int sensitivity = 0;  // 0 normal, 1 personal, 2 private, 3 confidential
};

// A changed occurrence of a series: the occurrence that would start at
// recurrenceId (its original start, local) is replaced by these fields, or
// removed when cancelled (then the fields are not used).
struct PimOverride : PimEventFields {
    PimTime recurrenceId = 0;
    bool cancelled = false;
    // Its VEVENT (with RECURRENCE-ID) as iCalendar text, see
    // PimAppointment::ical; "" for one changed in the program for the
    // first time (the store makes it from the series' text).
    std::string ical;
};

// One appointment: a single one (rrule empty, no rdates) or a series.
struct PimAppointment : PimEventFields {
    int64_t id = 0;   // assigned by the store; 0 for a record not yet stored
    std::string uid;  // unique; made by the store when empty on insert
    // The recurrence rule as the value of an RFC 5545 RRULE property,
    // without "RRULE:" (e.g. "FREQ=WEEKLY;COUNT=10;BYDAY=MO,WE"). Empty for
    // none. A date or floating UNTIL is a wall-clock time of the clock the
    // rule runs on (local, or tzid's); a UTC UNTIL ("...Z") is converted to
    // that clock first. A date UNTIL includes its whole day.
    std::string rrule;
    // The zone the rule is expanded in (an IANA name such as
    // "Europe/Madrid"), empty for local time. All times of this record stay
    // local; with a zone, the series' first start is taken to that zone's
    // wall clock, the rule runs there, and each occurrence comes back to
    // local time, so a 09:00 meeting there stays 09:00 there across
    // summer-time changes. An unknown zone is PIM_INVALID on save.
    std::string tzid;
    std::vector<PimTime> exdates;  // starts of removed occurrences (local)
    std::vector<PimTime> exdays;   // days (00:00 local) whose occurrences are all removed
    std::vector<PimTime> rdates;   // extra occurrence starts (local), same duration
    int64_t created = 0;   // UTC instant; set by the store on insert when 0
    int64_t modified = 0;  // UTC instant; set by the store on every save
    std::vector<PimOverride> overrides;  // changed occurrences, by recurrenceId
    // The appointment's VEVENT as iCalendar text, kept whole: its unfolded
    // content lines, each ending in CRLF, alarms and every property the
    // store does not use included, times in the form they came in. The
    // fields above are read from it. "" on insert: the store makes it from
    // the fields (times in the machine's zone). On update, the text as read
    // (or "") means a change through the program: the store rewrites the
    // properties whose fields changed and stamps SEQUENCE, LAST-MODIFIED
    // and DTSTAMP; another text replaces the kept one as it is (an import).
    std::string ical;

    bool IsSeries() const { return !rrule.empty() || !rdates.empty(); }
};

// One occurrence in a range: a single appointment, or one occurrence of a
// series with its own (possibly changed) start and end.
struct PimOccurrence : PimEventFields {
    int64_t id = 0;           // the appointment's id (the series' id for an occurrence)
    bool recurring = false;   // true for an occurrence of a series
    PimTime recurrenceId = 0; // original start of the occurrence; start for singles
    bool changed = false;     // true when a changed occurrence supplied the fields
};

// A category of the category database: its number and its name.
struct PimCategory {
    int64_t number = 0;
    std::string name;
};

// --- Opening and transactions ---------------------------------------------

struct PimStore;

// Opens the store at path (UTF-8; null means DeviceStorePath()), creating
// it with its folders when the file does not exist (a new store holds the
// four standard categories). An existing file must be a calendar store of
// this or an older schema version (older ones are migrated in one
// transaction); anything else - not SQLite, another program's SQLite file, a
// newer store - is refused with PIM_NOT_A_STORE, PIM_NEWER_STORE,
// PIM_DAMAGED, PIM_DENIED (not readable) or PIM_ERROR and a reason in
// *error, and the file is not written to. A store that this process may
// not write (its file or its folder) is opened to read: every change then
// fails with PIM_READ_ONLY (see PimStoreReadOnly). A file of zero bytes counts as
// missing. Returns the store, or null with *status and *error set (either
// may be null). The caller closes the store with PimStoreClose.
PimStore *PimStoreOpen(const char *path, PimStatus *status, std::string *error);

// PimStoreOpen(nullptr, ...) for the program's parts that keep the device's
// store open at once on one thread: while one of them holds it, the others
// get the same connection. Each closes it with PimStoreCloseShared, which
// closes the connection when its last user lets go (null is allowed).
PimStore *PimStoreOpenShared(PimStatus *status, std::string *error);
void PimStoreCloseShared(PimStore *store);

// Whether the store was opened to read only. This function can't fail.
bool PimStoreReadOnly(PimStore *store);

// A number that changes whenever another connection (another process, or
// another PimStore of this one) commits a change to the store's file; this
// connection's own changes leave it. Cheap: no table is read.
PimStatus PimStoreDataVersion(PimStore *store, int64_t *version);

// The ids of the appointments this connection added, changed or removed
// since the last call (or the opening), each once, in *ids; the list is
// then empty again. Returns false when the writes included what such a
// list cannot name (a changed occurrence, a zone, very many rows): the
// caller reads everything it depends on again. Writes rolled back may be
// among them. This function can't fail.
bool PimStoreTakeWritten(PimStore *store, std::vector<int64_t> *ids);

// The platform's error code (ERROR_*) of a failure status, for
// GetLastError; ERROR_SUCCESS for PIM_OK. This function can't fail.
unsigned long PimStatusErrorCode(PimStatus status);

// Closes the store and frees it; null is allowed. An open transaction is
// rolled back. This function can't fail.
void PimStoreClose(PimStore *store);

// The message of the last failure on this store (English, for logs and the
// command-line tool); "" after success. Owned by the store.
const char *PimStoreError(PimStore *store);

// The file the store was opened on. Owned by the store.
const char *PimStorePath(PimStore *store);

// Hands back the pages of the store's file that readings mapped into this
// process (they stay in the system's page cache, and the next reading maps
// again what it reads) and the connection's cached pages that nothing
// uses. For a program at rest, whose resident memory would otherwise hold
// every page it ever read. Does nothing inside a transaction. This function
// can't fail.
void PimStoreReleaseMapping(PimStore *store);

// Transactions nest: the outermost begin takes the write lock (waiting
// PIM_BUSY_TIMEOUT_MS at most), inner ones are savepoints. Each begin must be
// matched by one commit or one rollback.
PimStatus PimStoreBegin(PimStore *store);
PimStatus PimStoreCommit(PimStore *store);
void PimStoreRollback(PimStore *store);  // can't fail

// A transaction scope: begins on construction (check status()), rolls back
// on destruction unless committed.
class PimTransaction {
public:
    explicit PimTransaction(PimStore *store);
    ~PimTransaction();
    PimTransaction(const PimTransaction &) = delete;
    PimTransaction &operator=(const PimTransaction &) = delete;
    PimStatus status() const { return status_; }
    PimStatus Commit();

private:
    PimStore *store_;
    PimStatus status_;
    bool open_;
};

// For an import of about `rows` appointments in one transaction: when they
// are at least as many as the store holds (and not few), the indexes of the
// appointments' ranges are dropped now and built again when the innermost
// transaction open now commits (a rollback brings them back as they were).
// Until then range queries of this connection read the whole table. Only
// inside a transaction.
PimStatus PimStoreHoldBackIndexes(PimStore *store, size_t rows);

// --- Appointments ---------------------------------------------------------

// Inserts a new appointment with its overrides; sets appt->id, and
// appt->uid, created and modified when they were empty/0. The categories
// it names are added to the category list. PIM_EXISTS when the UID is
// taken, PIM_INVALID for a malformed rule, an unknown zone or end < start.
PimStatus PimStoreInsert(PimStore *store, PimAppointment *appt);

// Replaces the stored appointment appt->id (all fields, overrides
// included; created is kept when 0); sets modified. PIM_NOT_FOUND when
// there is none.
PimStatus PimStoreUpdate(PimStore *store, PimAppointment *appt);

// Inserts, or replaces the appointment of the same UID (which keeps its id
// and, when appt->created is 0, its created time). appt->uid must not be
// empty. Sets appt->id. *inserted (may be null) tells which happened.
PimStatus PimStoreUpsertByUid(PimStore *store, PimAppointment *appt, bool *inserted);

// Deletes an appointment; a series goes with all its occurrences.
// PIM_NOT_FOUND when there is none.
PimStatus PimStoreDelete(PimStore *store, int64_t id);

// Reads one appointment with everything it holds. PIM_NOT_FOUND when
// there is none.
PimStatus PimStoreGet(PimStore *store, int64_t id, PimAppointment *out);

// Reads one appointment by UID. PIM_NOT_FOUND when there is none.
PimStatus PimStoreGetByUid(PimStore *store, const std::string &uid, PimAppointment *out);

// Every appointment, complete, in id order (for export). *out is replaced.
PimStatus PimStoreListAll(PimStore *store, std::vector<PimAppointment> *out);

// The appointments whose kept text, or the text of one of their changed
// occurrences, holds a VALARM ("BEGIN:VALARM" as written), complete, in id
// order. *out is replaced. An index finds them: a few appointments with
// alarms in a large store cost little.
PimStatus PimStoreListAlarmed(PimStore *store, std::vector<PimAppointment> *out);

// Number of stored appointments (series count once).
PimStatus PimStoreCount(PimStore *store, int64_t *count);

// --- Range queries ----------------------------------------------------------

// Inclusive bounds on an occurrence's start and end: an occurrence matches
// when startLo <= start <= startHi and endLo <= end <= endHi. Open bounds
// are PIM_TIME_MIN / PIM_TIME_MAX.
struct PimBounds {
    PimTime startLo = PIM_TIME_MIN;
    PimTime startHi = PIM_TIME_MAX;
    PimTime endLo = PIM_TIME_MIN;
    PimTime endHi = PIM_TIME_MAX;
};

// The occurrences within bounds, in start order, then id, then
// recurrenceId. With expand, a series yields each of its occurrences
// (EXDATEs, exdays and cancelled ones left out, changed ones with their
// changed fields, COUNT counted before EXDATE); without, a series is one item
// with its first start and end, recurring still true. *out is replaced.
PimStatus PimStoreQuery(PimStore *store, const PimBounds &bounds, bool expand, std::vector<PimOccurrence> *out);

// Whether the last range query left occurrences out: a series with more
// than PIM_EXPAND_LIMIT occurrences in the range (a rule repeating every
// second) gives PIM_DAY_LIMIT of them a day. This function can't fail.
#define PIM_DAY_LIMIT 1000
bool PimStoreQueryWasCut(PimStore *store);

// The expanded occurrences touching [rangeStart, rangeEnd): those with
// start < rangeEnd and end > rangeStart, and instants (start == end) with
// rangeStart <= start < rangeEnd. In start order, then id. (What the
// command-line tool's month list shows.)
PimStatus PimStoreQueryOverlap(PimStore *store, PimTime rangeStart, PimTime rangeEnd,
                               std::vector<PimOccurrence> *out);

// --- Occurrences of a series --------------------------------------------------

// The occurrence of series `id` that now starts at `start` (a changed
// occurrence by its changed start, else an unchanged one by its original
// start). PIM_NOT_FOUND when the series has no such occurrence or id is not a
// series.
PimStatus PimStoreFindOccurrence(PimStore *store, int64_t id, PimTime start, PimOccurrence *out);

// Stores a changed occurrence of series `id` (override->recurrenceId must be
// one of its occurrences' original starts), replacing any earlier change of
// that occurrence. The categories it names are added. PIM_NOT_FOUND when
// there is no such series or occurrence.
PimStatus PimStoreSaveOverride(PimStore *store, int64_t id, const PimOverride &override);

// Removes one occurrence of series `id` (by its original start): it becomes
// an EXDATE and any change of it is dropped. PIM_NOT_FOUND as above.
PimStatus PimStoreDeleteOccurrence(PimStore *store, int64_t id, PimTime recurrenceId);

// --- Moving series ------------------------------------------------------------

// Moves an appointment by delta seconds so that every occurrence of a
// series moves with it: start and end, RDATEs, EXDATEs (a time by delta, a
// date to the day its occurrence lands on), the rule's UNTIL, the weekdays
// and days of the month it names (when the move crosses days), and each
// changed or cancelled occurrence (its original start, and a changed one's
// own times). This function can't fail.
void PimShiftSeries(PimAppointment *a, PimTime delta);

// Splits series at the occurrence whose original start is at (after its
// first): *following becomes a new series (no id, UID or text yet) of the
// occurrences from at on, with what COUNT had left, their EXDATEs, RDATEs
// and changed occurrences; series keeps those before, its rule ending just
// before at. Returns false, changing nothing, with a reason in *error (may
// be null) when the store cannot expand the series' rule or at is not a
// later occurrence's start.
bool PimSplitSeries(PimAppointment *series, PimTime at, PimAppointment *following, std::string *error);

// True when following, split by PimSplitSeries from series as it was
// before, makes the starts series made from at on (EXDATEs aside). Each
// rule of following starts again at at: a rule of several that at is not
// an occurrence of (at being another rule's, or an RDATE) can then fall on
// other days or count at among its COUNT.
bool PimSplitKeepsStarts(const PimAppointment &series, const PimAppointment &following, PimTime at);

// Moves appointment id by delta, the whole of it (from == PIM_TIME_MIN, or
// from its first occurrence) or the occurrences from the one whose
// original start is `from` on (split off as a new series, its id in *newId;
// may be null). One transaction. PIM_INVALID with a reason for "this and
// following" on a rule the store cannot expand; PIM_NOT_FOUND as usual.
PimStatus PimStoreMoveSeries(PimStore *store, int64_t id, PimTime from, PimTime delta, int64_t *newId);

// Deletes the occurrences of series id from the one whose original start is
// `from` on: the series ends just before it, keeping what names the earlier
// ones; from its first occurrence, the whole series goes. One transaction.
// PIM_INVALID with a reason, changing nothing, on a rule the store cannot
// expand; PIM_NOT_FOUND as usual.
PimStatus PimStoreDeleteFollowing(PimStore *store, int64_t id, PimTime from);

// --- Recurrence -----------------------------------------------------------

// Checks an RRULE value (as in PimAppointment::rrule). Returns true when
// the store can expand it; else false with a reason in *error (may be null).
bool PimRuleValid(const std::string &rrule, std::string *error);

// The parts of an RRULE value by name, upper case ("FREQ" -> "WEEKLY",
// "BYDAY" -> "MO,WE"); a part named twice keeps its last value. This
// function can't fail.
std::map<std::string, std::string> PimRuleParts(const std::string &rrule);

// rrule with part name set to value, in its place (at the end when it had
// none), or removed when value is empty; the other parts stay as written.
// This function can't fail.
std::string PimRuleWithPart(const std::string &rrule, const std::string &name, const std::string &value);

// The starts of the series' occurrences that lie in [from, to), ascending:
// the rule from dtstart (dtstart itself counts as the first occurrence, as
// RFC 5545 has it, even when the rule would not produce it) plus rdates,
// minus exdates/exdays; COUNT counts the rule's occurrences before anything
// is removed. tzid as in PimAppointment. Returns false for an invalid rule
// or zone (reason in *error, may be null). Expansion stops after
// PIM_EXPAND_LIMIT occurrences in one call (a guard against runaway rules).
#define PIM_EXPAND_LIMIT 100000
bool PimExpandSeries(const PimAppointment &series, PimTime from, PimTime to, std::vector<PimTime> *starts,
                     std::string *error);

// --- Kept iCalendar ---------------------------------------------------------
//
// The store keeps each event's iCalendar text whole (PimAppointment::ical):
// attendees, organizer, URL, status, priority, sequence, stamps, alarms,
// X- and unknown properties with their parameters, and every time in the
// form it came in (UTC, a TZID with its VTIMEZONE, floating, a date). The
// local times of the records are read from it for the machine's zone (TZ):
// when that zone changes, the store computes them again on opening.

// One alarm (VALARM) of an event, read from its kept text.
struct PimAlarm {
    std::string action;        // ACTION as written, upper case ("DISPLAY", "AUDIO", "EMAIL", ...)
    bool absolute = false;     // TRIGGER;VALUE=DATE-TIME: at holds the instant
    int64_t at = 0;            // UTC instant of an absolute trigger
    bool fromEnd = false;      // TRIGGER;RELATED=END: offset counts from the end
    int64_t offset = 0;        // seconds from each occurrence's start (or end); negative before it
    int repeat = 0;            // REPEAT: how many more times after the first
    int64_t interval = 0;      // DURATION between repeats, seconds
    std::string summary;       // SUMMARY, unescaped ("" when none)
    std::string description;   // DESCRIPTION, unescaped ("" when none)
    std::string uid;           // the alarm's own UID property, "" when none
    std::string ical;          // the whole VALARM as kept (unfolded lines, CRLF)
};

// The alarms of appointment id, in the order its text holds them. With
// recurrenceId other than PIM_TIME_MIN, those of that occurrence: a changed
// occurrence's own alarms (its text), else the series'. An alarm without a
// TRIGGER the store can read is left out. PIM_NOT_FOUND when there is no
// such appointment.
PimStatus PimStoreGetAlarms(PimStore *store, int64_t id, PimTime recurrenceId, std::vector<PimAlarm> *out);

// The alarms of one VEVENT's text (see PimStoreGetAlarms). This function
// can't fail.
std::vector<PimAlarm> PimAlarmsOfText(const std::string &vevent);

// The calendar object of one UID, as a CalDAV server holds it: a whole
// VCALENDAR with the VTIMEZONEs its times name, the event and each changed
// or cancelled occurrence, every line as kept (CRLF, folded). PIM_NOT_FOUND
// when no appointment has that UID.
PimStatus PimStoreGetObject(PimStore *store, const std::string &uid, std::string *ics);

// Stores a calendar object (the VEVENTs of one UID with their VTIMEZONEs):
// the appointment of that UID is replaced by what the object holds (its
// changed occurrences included), or added; an object whose event is
// cancelled (STATUS:CANCELLED) removes it. *uid (may be null) receives the
// UID; warnings (may be null) what was read on a guess. PIM_INVALID with
// the reason in PimStoreError for an object that cannot be read or holds
// no event, or events of more than one UID; the store is then unchanged.
PimStatus PimStorePutObject(PimStore *store, const std::string &ics, std::string *uid,
                            std::vector<std::string> *warnings);

// Keeps the VTIMEZONE text a file gives for a zone the zone database does
// not know, under its TZID (replacing an earlier one of that TZID), and
// makes it known to the expansion of series in that zone. PIM_INVALID for
// a definition that cannot be used (no rules, rules more often than daily).
PimStatus PimStoreDefineZone(PimStore *store, const std::string &tzid, const std::string &vtimezone);

// --- Categories -------------------------------------------------------------

// The category list in its stable order (the order the categories were
// added; a new store begins with its four standard ones). *out is replaced.
PimStatus PimStoreListCategories(PimStore *store, std::vector<PimCategory> *out);

// Adds a category at the end of the list; *number (may be null) receives
// its number. PIM_EXISTS (with *number set) when the name is there already;
// PIM_INVALID for an empty name or one longer than PIM_CATEGORY_NAME_MAX
// characters (the program keeps at most 99).
#define PIM_CATEGORY_NAME_MAX 99
PimStatus PimStoreAddCategory(PimStore *store, const std::string &name, int64_t *number);

// Adds each name of a ", "-joined list that is not there yet (empty and
// over-long names are skipped).
PimStatus PimStoreEnsureCategories(PimStore *store, const std::string &joined);

// Splits a category list at commas, trimming spaces; empty names dropped.
// This function can't fail.
std::vector<std::string> PimSplitCategories(const std::string &joined);
