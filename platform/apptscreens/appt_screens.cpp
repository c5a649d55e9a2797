// The appointment screens: a window of the layer with two soft keys whose
// content is Qt widgets, so that the desktop's input method works in every
// text field.
#include "platform/apptscreens/appt_screens.h"
#include "platform/apptscreens/alarm_choice.h"
#include "platform/apptscreens/screen_window.h"

#include "platform/base/device_config.h"
#include "platform/base/kernel.h"
#include "platform/base/layer_text.h"
#include "platform/base/time_units.h"
#include "platform/pim/calendars.h"
#include "platform/ui/internal.h"
#include "platform/ui/layer_widget.h"
#include "platform/ui/look.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimeEdit>
#include <QSignalBlocker>
#include <QDateTime>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <sstream>

namespace {

enum { CommandOk = 1, CommandCancel = 2, CommandEdit = 3 };

const char *const WeekdayCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

QString Q(const std::wstring &s)
{
    return ToQString(s);
}

QString Q(LayerTextId id)
{
    return ToQString(LayerText(id));
}

// The name of weekday w (0 Sunday).
const WCHAR *WeekdayName(int w)
{
    return LayerText((LayerTextId)(LT_WEEKDAY_SUNDAY + w));
}

// The names of a busy status and of a sensitivity (0 to 3).
const WCHAR *BusyName(int status)
{
    return LayerText((LayerTextId)(LT_BUSY_FREE + std::clamp(status, 0, 3)));
}

const WCHAR *SensitivityName(int sensitivity)
{
    return LayerText((LayerTextId)(LT_SENSITIVITY_NORMAL + std::clamp(sensitivity, 0, 3)));
}

QString FromUtf8(const std::string &s)
{
    return QString::fromStdString(s);
}

// ---- Words for times and rules -------------------------------------------

std::wstring DateText(PimTime t)
{
    int y;
    unsigned m, d;
    PimTimeToCivil(t, &y, &m, &d);
    const long days = DaysFromCivil(y, m, d);
    WCHAR text[32];
    swprintf(text, 32, LayerText(LT_DATE_FORMAT), y, m, d, WeekdayName(((days + 4) % 7 + 7) % 7));
    return text;
}

std::wstring TimeText(PimTime t)
{
    unsigned h, mi;
    PimTimeToCivil(t, nullptr, nullptr, nullptr, &h, &mi);
    WCHAR text[8];
    swprintf(text, 8, LayerText(LT_TIME_FORMAT), h, mi);
    return text;
}

std::wstring WhenText(const PimEventFields &f)
{
    if (f.allDay) {
        const PimTime last = f.end > f.start ? f.end - SecondsPerDay : f.start;
        std::wstring s = DateText(f.start);
        if (PimDayStart(last) != PimDayStart(f.start))
            s += LayerText(LT_RANGE_SEPARATOR) + DateText(last);
        return s + L" " + LayerText(LT_ALL_DAY);
    }
    std::wstring s = DateText(f.start) + L" " + TimeText(f.start) + LayerText(LT_RANGE_SEPARATOR);
    if (PimDayStart(f.end) != PimDayStart(f.start))
        s += DateText(f.end) + L" ";
    return s + TimeText(f.end);
}

int WeekdayOfCode(const std::string &code)
{
    for (int i = 0; i < 7; i++)
        if (code == WeekdayCodes[i])
            return i;
    return -1;
}

// A monthly rule's BYDAY ("2TU,-1FR") as the days it names: 第2火曜日・最終金曜日.
std::wstring MonthlyWeekdays(const std::string &byday)
{
    std::wstring days;
    std::stringstream in(byday);
    std::string code;
    while (std::getline(in, code, ',')) {
        if (code.size() < 2)
            continue;
        const int w = WeekdayOfCode(code.substr(code.size() - 2));
        if (w < 0)
            continue;
        const int ordinal = atoi(code.substr(0, code.size() - 2).c_str());
        WCHAR which[64] = L"";
        if (ordinal == -1)
            wcscpy(which, LayerText(LT_LAST_WEEKDAY));
        else if (ordinal != 0)
            swprintf(which, 64, LayerText(ordinal < 0 ? LT_NTH_FROM_LAST_FORMAT : LT_NTH_FORMAT), std::abs(ordinal));
        days += (days.empty() ? L"" : LayerText(LT_LIST_SEPARATOR)) + std::wstring(which) + WeekdayName(w) +
                LayerText(LT_WEEKDAY_SUFFIX);
    }
    return days;
}

}  // namespace

std::wstring DescribeRecurrence(const std::string &rrule, PimTime start)
{
    if (rrule.empty())
        return LayerText(LT_NONE);
    // Several rules (one a line) are shown as written.
    if (rrule.find('\n') != std::string::npos) {
        std::string shown = rrule;
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        return Widen(shown);
    }
    auto parts = PimRuleParts(rrule);
    const int interval = parts.count("INTERVAL") ? atoi(parts["INTERVAL"].c_str()) : 1;
    const std::string freq = parts["FREQ"];
    int y;
    unsigned m, d;
    PimTimeToCivil(start, &y, &m, &d);
    std::wstring s;
    WCHAR n[64];
    if (freq == "DAILY") {
        swprintf(n, 64, LayerText(interval > 1 ? LT_DAYS_FORMAT : LT_DAILY), interval);
        s = n;
    } else if (freq == "WEEKLY") {
        swprintf(n, 64, LayerText(interval > 1 ? LT_WEEKS_FORMAT : LT_WEEKLY), interval);
        s = n + std::wstring(L" ");
        std::wstring days;
        std::stringstream in(parts.count("BYDAY") ? parts["BYDAY"] : std::string());
        std::string code;
        while (std::getline(in, code, ','))
            if (int w = WeekdayOfCode(code); w >= 0)
                days += (days.empty() ? L"" : LayerText(LT_LIST_SEPARATOR)) + std::wstring(WeekdayName(w));
        if (days.empty()) {
            const long dn = DaysFromCivil(y, m, d);
            days = WeekdayName(((dn + 4) % 7 + 7) % 7);
        }
        s += days + LayerText(LT_WEEKDAY_SUFFIX);
    } else if (freq == "MONTHLY") {
        swprintf(n, 64, LayerText(interval > 1 ? LT_MONTHS_FORMAT : LT_MONTHLY), interval);
        s = n + std::wstring(L" ");
        s += parts.count("BYMONTHDAY") ? Widen(parts["BYMONTHDAY"]) + LayerText(LT_DAY_SUFFIX)
             : parts.count("BYDAY")    ? MonthlyWeekdays(parts["BYDAY"])
                                       : std::to_wstring(d) + LayerText(LT_DAY_SUFFIX);
    } else if (freq == "YEARLY") {
        swprintf(n, 64, LayerText(LT_YEARLY_FORMAT), m, d);
        s = n;
    } else {
        s = Widen(rrule);
    }
    if (parts.count("COUNT"))
        s += LayerText(LT_CLAUSE_SEPARATOR) + Widen(parts["COUNT"]) + LayerText(LT_TIMES_SUFFIX);
    else if (parts.count("UNTIL") && parts["UNTIL"].size() >= 8) {
        const std::string u = parts["UNTIL"];
        s += LayerText(LT_CLAUSE_SEPARATOR) + Widen(u.substr(0, 4) + "/" + u.substr(4, 2) + "/" + u.substr(6, 2)) +
             LayerText(LT_UNTIL_SUFFIX);
    }
    return s;
}

namespace {

// ---- Reading what to show --------------------------------------------------

struct Loaded {
    PimAppointment appt;    // the appointment, or the series
    PimEventFields shown;   // the fields of the appointment or occurrence
    std::string alarmText;  // the text whose alarms the occurrence has
    PimCalendar calendar;   // where it lives (a new one: the default calendar); id 0 unknown
    std::vector<PimCalendar> calendars;  // every calendar of the store
};

// The appointment's calendar and the store's calendars; left empty when
// the store cannot say (the screens then show no calendar).
void LoadCalendars(PimStore *store, int64_t id, Loaded *out)
{
    int64_t calendar = 0;
    const PimStatus st = id == 0 ? PimStoreDefaultCalendar(store, &calendar) : PimStoreCalendarOf(store, id, &calendar);
    if (st != PIM_OK || PimStoreGetCalendar(store, calendar, &out->calendar) != PIM_OK ||
        PimStoreListCalendars(store, &out->calendars) != PIM_OK) {
        out->calendar = PimCalendar();
        out->calendars.clear();
    }
}

bool LoadTarget(PimStore *store, const ApptScreenTarget &target, Loaded *out)
{
    if (store != nullptr)
        LoadCalendars(store, target.id, out);
    if (target.id == 0) {
        static_cast<PimEventFields &>(out->appt) = target.fields;
        out->shown = target.fields;
        return true;
    }
    if (store == nullptr || PimStoreGet(store, target.id, &out->appt) != PIM_OK)
        return false;
    out->shown = out->appt;
    out->alarmText = out->appt.ical;
    if (target.occurrence) {
        PimOccurrence occ;
        // An occurrence is found by the start it has now; a changed one may
        // have moved, so look among the overrides first.
        for (const PimOverride &o : out->appt.overrides)
            if (o.recurrenceId == target.recurrenceId && !o.cancelled) {
                out->shown = o;
                if (!o.ical.empty())
                    out->alarmText = o.ical;
                return true;
            }
        if (PimStoreFindOccurrence(store, target.id, target.recurrenceId, &occ) == PIM_OK)
            out->shown = occ;
        else {
            const PimTime duration = out->appt.end - out->appt.start;
            out->shown.start = target.recurrenceId;
            out->shown.end = target.recurrenceId + duration;
        }
    }
    return true;
}

QLabel *Heading(const QString &text)
{
    // A caption nearly as large as the value under it (a style sheet's font
    // would be the desktop's, not the device's scaled one).
    auto *label = new QLabel(text);
    label->setFont(LookFont(8, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x24, 0x4A, 0x86));
    label->setPalette(palette);
    return label;
}

QLabel *Value(const QString &text)
{
    auto *label = new QLabel(text.isEmpty() ? Q(LT_EMPTY_VALUE) : text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

SummaryDayNoteFunction SummaryDayNote = nullptr;

// The note of the day t falls on, empty without a note function.
QString DayNoteText(PimTime t)
{
    if (SummaryDayNote == nullptr)
        return QString();
    int y;
    unsigned m, d;
    PimTimeToCivil(t, &y, &m, &d);
    WCHAR note[32] = {};
    SummaryDayNote(y, m, d, note, 32);
    return Q(note);
}

// A calendar as the screens name it.
QString CalendarText(const PimCalendar &c)
{
    return FromUtf8(c.name) + (c.readOnly ? Q(LT_READ_ONLY_SUFFIX) : QString());
}

void FillSummary(QScrollArea *scroll, const Loaded &loaded)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    const PimEventFields &f = loaded.shown;
    auto *subject = new QLabel(f.subject.empty() ? Q(LT_NO_SUBJECT) : FromUtf8(f.subject));
    subject->setFont(LookFont(11, true));
    subject->setWordWrap(true);
    layout->addWidget(subject);
    const std::pair<LayerTextId, QString> rows[] = {
        {LT_FIELD_WHEN, Q(WhenText(f))},
        {LT_FIELD_LOCATION, FromUtf8(f.location)},
        {LT_FIELD_CATEGORIES, FromUtf8(f.categories)},
        {LT_FIELD_REPEAT, Q(DescribeRecurrence(loaded.appt.rrule, loaded.appt.start))},
        {LT_FIELD_ALARM, Q(DescribeAlarms(loaded.alarmText, f.allDay))},
        {LT_FIELD_BUSY, Q(BusyName(f.busyStatus))},
        {LT_FIELD_SENSITIVITY, Q(SensitivityName(f.sensitivity))},
        {LT_FIELD_NOTES, FromUtf8(f.notes)},
    };
    const QString note = DayNoteText(f.start);
    for (const auto &row : rows) {
        layout->addWidget(Heading(Q(row.first)));
        layout->addWidget(Value(row.second));
        if (row.first == LT_FIELD_WHEN && !note.isEmpty()) {
            layout->addWidget(Heading(Q(LT_FIELD_DAY_NOTE)));
            layout->addWidget(Value(note));
        }
    }
    // Where it lives, once there is more than the local calendar.
    if (loaded.calendars.size() > 1) {
        layout->addWidget(Heading(Q(LT_FIELD_CALENDAR)));
        layout->addWidget(Value(CalendarText(loaded.calendar)));
    }
    layout->addStretch(1);
    scroll->setWidget(page);
}

}  // namespace

std::wstring DescribeWhen(const PimEventFields &fields)
{
    return WhenText(fields);
}

// The editor; on a save, saved (when given) is where the appointment or
// occurrence lives now.
static HRESULT EditAppointment(HWND owner, PimStore *store, const ApptScreenTarget &target, ApptScreenTarget *saved);

HRESULT ShowAppointmentSummary(HWND owner, PimStore *store, const ApptScreenTarget &target)
{
    ApptScreenTarget shown = target;
    Loaded loaded;
    if (!LoadTarget(store, target, &loaded))
        return E_FAIL;
    for (;;) {
        HWND screen = PimScreenCreate(owner, LayerText(LT_APPT_CAPTION), LayerText(LT_EDIT), CommandEdit,
                                      LayerText(LT_OK), CommandOk);
        if (screen == nullptr)
            return E_FAIL;
        FillSummary(PimScreenContent(screen), loaded);
        const int command = PimScreenRun(screen);
        PimScreenDestroy(screen);
        PimScreenReactivateOwner(owner);
        if (command != CommandEdit)
            return S_OK;
        // The summary shows the appointment as the edit stored it.
        if (EditAppointment(owner, store, shown, &shown) == S_OK && !LoadTarget(store, shown, &loaded))
            return S_OK;  // the edit removed what was shown
    }
}

namespace {

// ---- The editor ------------------------------------------------------------

enum RepeatKind { RepeatNone, RepeatDaily, RepeatWeekly, RepeatMonthly, RepeatYearly, RepeatCustom };
enum EndKind { EndNever, EndOnDate, EndAfterCount };

struct EditorForm {
    QLineEdit *subject, *location, *newCategory;
    QDateEdit *startDate, *endDate, *untilDate;
    QTimeEdit *startTime, *endTime;
    QCheckBox *allDay;
    QComboBox *repeat, *ending, *busy, *sensitivity, *alarm;
    int alarmInitial;  // the choice as the editor opened (a new one's default counts as a change)
    QSpinBox *interval, *count;
    QCheckBox *weekdays[7];
    QComboBox *calendar;               // null when there is one calendar to write to
    std::vector<int64_t> calendarIds;  // of the calendar choices, in order
    QListWidget *categories;
    QPlainTextEdit *notes;
    std::string originalRule;
    QDateTime start;             // the start as last shown, which the end keeps its distance to
    bool weekdaysChosen = false;  // the user ticked weekday boxes himself
};

QDate DateOf(PimTime t)
{
    int y;
    unsigned m, d;
    PimTimeToCivil(t, &y, &m, &d);
    return QDate(y, (int)m, (int)d);
}

QTime TimeOf(PimTime t)
{
    unsigned h, mi;
    PimTimeToCivil(t, nullptr, nullptr, nullptr, &h, &mi);
    return QTime((int)h, (int)mi);
}

PimTime TimeFrom(const QDate &date, const QTime &time)
{
    return PimTimeFromCivil(date.year(), (unsigned)date.month(), (unsigned)date.day(), (unsigned)time.hour(),
                            (unsigned)time.minute());
}

QComboBox *Combo(std::initializer_list<LayerTextId> items)
{
    auto *combo = new QComboBox;
    for (LayerTextId item : items)
        combo->addItem(Q(item));
    return combo;
}

void SetRuleWidgets(EditorForm &form, const std::string &rule, PimTime start)
{
    auto parts = PimRuleParts(rule);
    const std::string freq = parts["FREQ"];
    const bool plain = parts.count("BYSETPOS") == 0 && parts.count("BYWEEKNO") == 0 && parts.count("BYYEARDAY") == 0 &&
                       rule.find('\n') == std::string::npos;
    int kind = rule.empty() ? RepeatNone
               : !plain     ? RepeatCustom
               : freq == "DAILY"   ? RepeatDaily
               : freq == "WEEKLY"  ? RepeatWeekly
               : freq == "MONTHLY" ? RepeatMonthly
               : freq == "YEARLY"  ? RepeatYearly
                                   : RepeatCustom;
    // A BYDAY with ordinals ("2MO") is more than the editor can show.
    if (kind == RepeatWeekly || kind == RepeatMonthly)
        if (parts.count("BYDAY") && (kind == RepeatMonthly || parts["BYDAY"].find_first_of("0123456789-+") != std::string::npos))
            kind = RepeatCustom;
    form.repeat->setCurrentIndex(kind);
    form.interval->setValue(parts.count("INTERVAL") ? std::max(1, atoi(parts["INTERVAL"].c_str())) : 1);
    const long days = DaysFromCivil(DateOf(start).year(), DateOf(start).month(), DateOf(start).day());
    const int startWeekday = (int)(((days + 4) % 7 + 7) % 7);
    for (int i = 0; i < 7; i++)
        form.weekdays[i]->setChecked(false);
    std::stringstream in(parts.count("BYDAY") ? parts["BYDAY"] : std::string(WeekdayCodes[startWeekday]));
    std::string code;
    while (std::getline(in, code, ','))
        if (int w = WeekdayOfCode(code); w >= 0)
            form.weekdays[w]->setChecked(true);
    if (parts.count("COUNT")) {
        form.ending->setCurrentIndex(EndAfterCount);
        form.count->setValue(atoi(parts["COUNT"].c_str()));
    } else if (parts.count("UNTIL") && parts["UNTIL"].size() >= 8) {
        form.ending->setCurrentIndex(EndOnDate);
        const std::string u = parts["UNTIL"];
        form.untilDate->setDate(QDate(atoi(u.substr(0, 4).c_str()), atoi(u.substr(4, 2).c_str()),
                                      atoi(u.substr(6, 2).c_str())));
    }
}

// The rule the widgets describe; the original rule when the editor could
// not show it and the user left it alone.
std::string RuleFromWidgets(const EditorForm &form, PimTime start)
{
    const int kind = form.repeat->currentIndex();
    if (kind == RepeatNone)
        return std::string();
    if (kind == RepeatCustom)
        return form.originalRule;
    static const char *const freqs[] = {"", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    std::string rule = std::string("FREQ=") + freqs[kind];
    if (form.interval->value() > 1)
        rule += ";INTERVAL=" + std::to_string(form.interval->value());
    const QDate d = DateOf(start);
    if (kind == RepeatWeekly) {
        std::string days;
        for (int i = 0; i < 7; i++)
            if (form.weekdays[i]->isChecked())
                days += (days.empty() ? "" : ",") + std::string(WeekdayCodes[i]);
        if (!days.empty())
            rule += ";BYDAY=" + days;
    } else if (kind == RepeatMonthly) {
        rule += ";BYMONTHDAY=" + std::to_string(d.day());
    } else if (kind == RepeatYearly) {
        rule += ";BYMONTH=" + std::to_string(d.month()) + ";BYMONTHDAY=" + std::to_string(d.day());
    }
    if (form.ending->currentIndex() == EndAfterCount)
        rule += ";COUNT=" + std::to_string(form.count->value());
    else if (form.ending->currentIndex() == EndOnDate)
        rule += ";UNTIL=" + form.untilDate->date().toString(QStringLiteral("yyyyMMdd")).toStdString() + "T235959";
    return rule;
}

// A date field over the store's range of dates, 1601-01-01 to 9999-12-31
// (Qt's own begins in 1752 and would move earlier dates silently).
QDateEdit *DateField(const QDate &date)
{
    auto *field = new QDateEdit;
    field->setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
    field->setDate(date);
    return field;
}

// The start or end fields as one wall-clock moment (zone-free arithmetic).
QDateTime Moment(const QDateEdit *date, const QTimeEdit *time)
{
    return QDateTime(date->date(), time->time(), Qt::UTC);
}

int WeekdayOf(const QDate &date)
{
    return date.dayOfWeek() % 7;  // Qt counts Monday 1 to Sunday 7
}

// The start moved: the end moves as far, so the appointment keeps its
// length; a weekly repeat that still ticks only the old start's weekday
// (the user has not chosen days himself) ticks the new one.
void FollowStart(EditorForm &form)
{
    const QDateTime start = Moment(form.startDate, form.startTime);
    const qint64 moved = form.start.secsTo(start);
    const QDateTime end = Moment(form.endDate, form.endTime).addSecs(moved);
    const int before = WeekdayOf(form.start.date()), after = WeekdayOf(start.date());
    form.start = start;
    if (moved != 0) {
        QSignalBlocker blockDate(form.endDate), blockTime(form.endTime);
        form.endDate->setDate(end.date());
        form.endTime->setTime(end.time());
    }
    if (form.weekdaysChosen || before == after)
        return;
    for (int i = 0; i < 7; i++)
        if (form.weekdays[i]->isChecked() != (i == before))
            return;
    form.weekdays[before]->setChecked(false);
    form.weekdays[after]->setChecked(true);
}

void UpdateRuleVisibility(EditorForm &form)
{
    const int kind = form.repeat->currentIndex();
    const bool repeats = kind != RepeatNone && kind != RepeatCustom;
    form.interval->setEnabled(repeats);
    for (QCheckBox *box : form.weekdays)
        box->setVisible(kind == RepeatWeekly);
    form.ending->setEnabled(repeats);
    form.untilDate->setVisible(repeats && form.ending->currentIndex() == EndOnDate);
    form.count->setVisible(repeats && form.ending->currentIndex() == EndAfterCount);
}

// 通知: the appointment's alarms as a choice, その他 when none fits (kept
// unless another is picked); a new appointment starts with the default of
// its kind, following 終日 until the user picks one.
void BuildAlarmChoice(EditorForm &form, const Loaded &loaded)
{
    form.alarm = new QComboBox;
    const bool allDay = loaded.shown.allDay;
    for (int i = 0; i < AlarmChoiceCount(allDay); i++)
        form.alarm->addItem(Q(AlarmChoices()[(size_t)i].label));
    const bool isNew = loaded.appt.id == 0;
    int index = isNew ? NewAppointmentAlarm(allDay) : AlarmChoiceOfText(loaded.alarmText, allDay);
    if (index < 0) {
        form.alarm->addItem(Q(LT_OTHER_UNCHANGED));
        index = form.alarm->count() - 1;
    }
    form.alarm->setCurrentIndex(index);
    form.alarmInitial = isNew ? 0 : index;
    if (!isNew)
        return;
    QComboBox *alarm = form.alarm;
    QObject::connect(form.allDay, &QCheckBox::toggled, alarm, [alarm](bool allDay) {
        bool followed = alarm->currentIndex() == NewAppointmentAlarm(!allDay);
        if (allDay) {
            alarm->addItem(Q(AlarmChoices()[ALARM_CHOICE_DAY_BEFORE].label));
        } else {
            followed = followed || alarm->currentIndex() == ALARM_CHOICE_DAY_BEFORE;
            alarm->removeItem(ALARM_CHOICE_DAY_BEFORE);
        }
        if (followed)
            alarm->setCurrentIndex(NewAppointmentAlarm(allDay));
    });
}

// The calendars an appointment can be moved to (those not read-only),
// its own chosen; none when that is the only one.
void BuildCalendarChoice(EditorForm &form, const Loaded &loaded)
{
    form.calendar = nullptr;
    form.calendarIds.clear();
    for (const PimCalendar &c : loaded.calendars)
        if (!c.readOnly)
            form.calendarIds.push_back(c.id);
    if (form.calendarIds.size() < 2)
        return;
    form.calendar = new QComboBox;
    for (const PimCalendar &c : loaded.calendars)
        if (!c.readOnly) {
            form.calendar->addItem(CalendarText(c));
            if (c.id == loaded.calendar.id)
                form.calendar->setCurrentIndex(form.calendar->count() - 1);
        }
}

void BuildEditor(QScrollArea *scroll, EditorForm &form, const Loaded &loaded, PimStore *store, bool series,
                 QObject *guard)
{
    auto *page = new QWidget;
    auto *layout = new QFormLayout(page);
    layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    const PimEventFields &f = loaded.shown;
    form.subject = new QLineEdit(FromUtf8(f.subject));
    form.location = new QLineEdit(FromUtf8(f.location));
    form.startDate = DateField(DateOf(f.start));
    form.startTime = new QTimeEdit(TimeOf(f.start));
    const PimTime shownEnd = f.allDay && f.end > f.start ? f.end - SecondsPerDay : f.end;
    form.endDate = DateField(DateOf(shownEnd));
    form.endTime = new QTimeEdit(TimeOf(f.end));
    for (QDateEdit *e : {form.startDate, form.endDate})
        e->setDisplayFormat(Q(LT_DATE_FIELD_FORMAT));
    for (QTimeEdit *e : {form.startTime, form.endTime})
        e->setDisplayFormat(Q(LT_TIME_FIELD_FORMAT));
    form.allDay = new QCheckBox(Q(LT_ALL_DAY));
    form.allDay->setChecked(f.allDay);
    BuildAlarmChoice(form, loaded);
    form.repeat = Combo({LT_NONE, LT_DAILY, LT_WEEKLY, LT_MONTHLY, LT_YEARLY, LT_OTHER_UNCHANGED});
    form.interval = new QSpinBox;
    form.interval->setRange(1, 99);
    form.ending = Combo({LT_END_NEVER, LT_END_ON_DATE, LT_END_AFTER_COUNT});
    form.untilDate = DateField(DateOf(f.start).addMonths(1));
    form.untilDate->setDisplayFormat(Q(LT_DATE_FIELD_FORMAT));
    form.count = new QSpinBox;
    form.count->setRange(1, 999);
    form.count->setValue(10);
    auto *days = new QWidget;
    auto *daysLayout = new QHBoxLayout(days);
    daysLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 7; i++) {
        form.weekdays[i] = new QCheckBox(Q(WeekdayName(i)));
        daysLayout->addWidget(form.weekdays[i]);
    }
    form.originalRule = loaded.appt.rrule;
    SetRuleWidgets(form, series ? loaded.appt.rrule : std::string(), f.start);
    // "その他 (変更しない)" stands only for a rule the choices cannot show.
    if (form.repeat->currentIndex() != RepeatCustom)
        form.repeat->removeItem(RepeatCustom);
    form.categories = new QListWidget;
    form.categories->setMaximumHeight(LookScale(80));
    std::vector<PimCategory> known;
    if (store)
        PimStoreListCategories(store, &known);
    const std::vector<std::string> chosen = PimSplitCategories(f.categories);
    std::vector<std::string> names;
    for (const PimCategory &c : known)
        names.push_back(c.name);
    for (const std::string &c : chosen)
        if (std::find(names.begin(), names.end(), c) == names.end())
            names.push_back(c);
    for (const std::string &name : names) {
        auto *item = new QListWidgetItem(FromUtf8(name), form.categories);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(std::find(chosen.begin(), chosen.end(), name) != chosen.end() ? Qt::Checked : Qt::Unchecked);
    }
    form.newCategory = new QLineEdit;
    form.newCategory->setPlaceholderText(Q(LT_NEW_CATEGORY));
    auto *add = new QPushButton(Q(LT_ADD));
    QObject::connect(add, &QPushButton::clicked, [&form] {
        const QString name = form.newCategory->text().trimmed();
        if (name.isEmpty() || !form.categories->findItems(name, Qt::MatchExactly).isEmpty())
            return;
        auto *item = new QListWidgetItem(name, form.categories);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        form.newCategory->clear();
    });
    auto *newRow = new QWidget;
    auto *newLayout = new QHBoxLayout(newRow);
    newLayout->setContentsMargins(0, 0, 0, 0);
    newLayout->addWidget(form.newCategory);
    newLayout->addWidget(add);
    form.busy = Combo({LT_BUSY_FREE, (LayerTextId)(LT_BUSY_FREE + 1), (LayerTextId)(LT_BUSY_FREE + 2), LT_BUSY_LAST});
    form.busy->setCurrentIndex(std::clamp(f.busyStatus, 0, 3));
    form.sensitivity = Combo({LT_SENSITIVITY_NORMAL, (LayerTextId)(LT_SENSITIVITY_NORMAL + 1), (LayerTextId)(LT_SENSITIVITY_NORMAL + 2),
                              LT_SENSITIVITY_LAST});
    form.sensitivity->setCurrentIndex(std::clamp(f.sensitivity, 0, 3));
    form.notes = new QPlainTextEdit(FromUtf8(f.notes));
    form.notes->setMaximumHeight(LookScale(70));
    BuildCalendarChoice(form, loaded);

    auto pair = [](QWidget *a, QWidget *b) {
        auto *w = new QWidget;
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(a);
        l->addWidget(b);
        return w;
    };
    layout->addRow(Q(LT_FIELD_SUBJECT), form.subject);
    if (form.calendar)
        layout->addRow(Q(LT_FIELD_CALENDAR), form.calendar);
    layout->addRow(Q(LT_FIELD_LOCATION), form.location);
    layout->addRow(Q(LT_FIELD_START), pair(form.startDate, form.startTime));
    layout->addRow(Q(LT_FIELD_END), pair(form.endDate, form.endTime));
    layout->addRow(QString(), form.allDay);
    layout->addRow(Q(LT_FIELD_REPEAT), pair(form.repeat, form.interval));
    layout->addRow(QString(), days);
    layout->addRow(Q(LT_FIELD_REPEAT_END), pair(form.ending, form.untilDate));
    layout->addRow(QString(), form.count);
    layout->addRow(Q(LT_FIELD_CATEGORIES), form.categories);
    layout->addRow(QString(), newRow);
    layout->addRow(Q(LT_FIELD_BUSY), form.busy);
    layout->addRow(Q(LT_FIELD_SENSITIVITY), form.sensitivity);
    layout->addRow(Q(LT_FIELD_NOTES), form.notes);
    layout->addRow(Q(LT_FIELD_ALARM), form.alarm);
    for (QWidget *w : std::initializer_list<QWidget *>{form.subject, form.location, form.newCategory})
        w->installEventFilter(guard);
    form.notes->installEventFilter(guard);
    auto update = [&form] {
        UpdateRuleVisibility(form);
        form.startTime->setEnabled(!form.allDay->isChecked());
        form.endTime->setEnabled(!form.allDay->isChecked());
    };
    form.start = Moment(form.startDate, form.startTime);
    QObject::connect(form.startDate, &QDateEdit::dateChanged, [&form] { FollowStart(form); });
    QObject::connect(form.startTime, &QTimeEdit::timeChanged, [&form] { FollowStart(form); });
    for (QCheckBox *box : form.weekdays)
        QObject::connect(box, &QCheckBox::clicked, [&form] { form.weekdaysChosen = true; });
    QObject::connect(form.repeat, &QComboBox::currentIndexChanged, update);
    QObject::connect(form.ending, &QComboBox::currentIndexChanged, update);
    QObject::connect(form.allDay, &QCheckBox::toggled, update);
    update();
    scroll->setWidget(page);
}

// The fields as edited; false (with a message shown) when they cannot be
// saved.
bool ReadEditor(HWND screen, const EditorForm &form, PimEventFields *out)
{
    out->subject = form.subject->text().toStdString();
    out->location = form.location->text().toStdString();
    out->notes = form.notes->toPlainText().toStdString();
    out->allDay = form.allDay->isChecked();
    if (out->allDay) {
        out->start = TimeFrom(form.startDate->date(), QTime(0, 0));
        out->end = TimeFrom(form.endDate->date(), QTime(0, 0)) + SecondsPerDay;
    } else {
        out->start = TimeFrom(form.startDate->date(), form.startTime->time());
        out->end = TimeFrom(form.endDate->date(), form.endTime->time());
    }
    std::string categories;
    for (int i = 0; i < form.categories->count(); i++)
        if (form.categories->item(i)->checkState() == Qt::Checked)
            categories += (categories.empty() ? "" : ", ") + form.categories->item(i)->text().toStdString();
    out->categories = categories;
    out->busyStatus = form.busy->currentIndex();
    out->sensitivity = form.sensitivity->currentIndex();
    if (out->end < out->start) {
        MessageBox(screen, LayerText(LT_END_BEFORE_START), LayerText(LT_APPT_CAPTION), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (form.repeat->currentIndex() == RepeatWeekly &&
        std::none_of(std::begin(form.weekdays), std::end(form.weekdays), [](QCheckBox *b) { return b->isChecked(); })) {
        MessageBox(screen, LayerText(LT_CHOOSE_WEEKDAYS), LayerText(LT_APPT_CAPTION), MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

// Asks how far a change of one occurrence reaches; false for キャンセル.
bool AskSeriesScope(HWND screen, SeriesEditScope *scope)
{
    const int answer = ChoiceBox(screen, LayerText(LT_SERIES_CHANGE_CAPTION), LayerText(LT_SERIES_CHANGE_QUESTION),
                                 {{IDYES, LayerText(LT_CHANGE_THIS)},
                                  {IDNO, LayerText(LT_CHANGE_FOLLOWING)},
                                  {IDOK, LayerText(LT_CHANGE_ALL)},
                                  {IDCANCEL, LayerText(LT_CANCEL)}});
    if (answer == IDCANCEL)
        return false;
    *scope = answer == IDYES ? SeriesEditScope::ThisOccurrence
             : answer == IDNO ? SeriesEditScope::ThisAndFollowing
                              : SeriesEditScope::WholeSeries;
    return true;
}

// Whether two readings of one record hold the same: its modification time
// and, for two changes within one second, what the editor shows of it.
bool SameRecord(const PimAppointment &a, const PimAppointment &b)
{
    return a.modified == b.modified && a.subject == b.subject && a.location == b.location && a.notes == b.notes &&
           a.categories == b.categories && a.start == b.start && a.end == b.end && a.allDay == b.allDay &&
           a.busyStatus == b.busyStatus && a.sensitivity == b.sensitivity && a.rrule == b.rrule &&
           a.exdates == b.exdates && a.exdays == b.exdays && a.rdates == b.rdates &&
           a.overrides.size() == b.overrides.size();
}

enum class Conflict { None, KeepMine, TakeTheirs, Cancel, Gone };

// Whether the appointment changed in the store since the editor read it
// (another program saved it meanwhile), and if so what the user wants.
Conflict CheckLostUpdate(HWND screen, PimStore *store, const ApptScreenTarget &target, const Loaded &loaded)
{
    if (target.id == 0)
        return Conflict::None;
    PimAppointment now;
    if (PimStoreGet(store, target.id, &now) != PIM_OK) {
        MessageBox(screen, LayerText(LT_DELETED_ELSEWHERE), LayerText(LT_APPT_CAPTION), MB_OK | MB_ICONWARNING);
        return Conflict::Gone;
    }
    if (SameRecord(now, loaded.appt))
        return Conflict::None;
    const int answer = ChoiceBox(screen, LayerText(LT_CONFLICT_CAPTION), LayerText(LT_CONFLICT_QUESTION),
                                 {{IDYES, LayerText(LT_KEEP_MINE)},
                                  {IDNO, LayerText(LT_KEEP_THEIRS)},
                                  {IDCANCEL, LayerText(LT_CANCEL)}});
    return answer == IDYES ? Conflict::KeepMine : answer == IDNO ? Conflict::TakeTheirs : Conflict::Cancel;
}

PimStatus SaveEdit(HWND screen, PimStore *store, const ApptScreenTarget &target, Loaded &loaded,
                   const PimEventFields &fields, const std::string &rule, bool *asked, ApptScreenTarget *edited)
{
    *asked = false;
    *edited = target;
    if (target.id == 0) {
        PimAppointment appt;
        static_cast<PimEventFields &>(appt) = fields;
        appt.rrule = rule;
        const PimStatus st = PimStoreInsert(store, &appt);
        edited->id = appt.id;
        return st;
    }
    if (target.occurrence) {
        SeriesEditScope scope;
        if (!AskSeriesScope(screen, &scope)) {
            *asked = true;
            return PIM_OK;
        }
        return ApplySeriesEdit(store, target.id, target.recurrenceId, fields, rule, scope, edited);
    }
    // What the others changed meanwhile goes the way of the user's own
    // change: the record is saved as the editor read it, with the edit.
    PimAppointment now;
    if (PimStoreGet(store, target.id, &now) == PIM_OK)
        loaded.appt.modified = now.modified;
    static_cast<PimEventFields &>(loaded.appt) = fields;
    loaded.appt.rrule = rule;
    return PimStoreUpdate(store, &loaded.appt);
}

// Moves a saved appointment to the calendar the editor chose, when that is
// another one.
PimStatus SaveCalendarChoice(PimStore *store, const EditorForm &form, const Loaded &loaded, int64_t id)
{
    if (form.calendar == nullptr || form.calendar->currentIndex() < 0)
        return PIM_OK;
    const int64_t chosen = form.calendarIds[(size_t)form.calendar->currentIndex()];
    return chosen == loaded.calendar.id ? PIM_OK : PimStoreMoveToCalendar(store, id, chosen);
}

}  // namespace

static HRESULT EditAppointment(HWND owner, PimStore *store, const ApptScreenTarget &target, ApptScreenTarget *saved)
{
    Loaded loaded;
    if (store == nullptr || !LoadTarget(store, target, &loaded))
        return E_FAIL;
    // A subscription's appointments come from its file, and the next
    // refresh would take back any change.
    if (target.id != 0 && loaded.calendar.readOnly) {
        const std::wstring text = LayerTextWith(LT_READ_ONLY_CALENDAR_FORMAT, Widen(loaded.calendar.name));
        MessageBox(owner, text.c_str(), LayerText(LT_APPT_CAPTION), MB_OK | MB_ICONINFORMATION);
        return S_FALSE;
    }
    HWND screen = PimScreenCreate(owner, LayerText(target.id == 0 ? LT_NEW_APPT_CAPTION : LT_EDIT_APPT_CAPTION),
                                  LayerText(LT_OK), CommandOk, LayerText(LT_CANCEL), CommandCancel);
    if (screen == nullptr)
        return E_FAIL;
    CompositionGuard guard;
    EditorForm form = {};
    BuildEditor(PimScreenContent(screen), form, loaded, store, target.occurrence || loaded.appt.IsSeries(), &guard);
    // Enter in the subject or the place (with nothing being composed) is OK,
    // as in a desktop's dialogs; in the new category's field it stays there.
    guard.onEnter = [screen, &form](QObject *field) {
        if (field == form.subject || field == form.location)
            PimScreenFinish(screen, CommandOk);
    };
    HRESULT result = S_FALSE;
    // The subject is where typing starts.
    PimScreenSetFirstField(screen, form.subject);
    for (;;) {
        if (PimScreenRun(screen) != CommandOk)
            break;
        PimEventFields fields;
        if (!ReadEditor(screen, form, &fields))
            continue;
        const Conflict conflict = CheckLostUpdate(screen, store, target, loaded);
        if (conflict == Conflict::Cancel)
            continue;
        if (conflict == Conflict::TakeTheirs || conflict == Conflict::Gone) {
            result = S_OK;  // the store holds the other program's version: show it
            break;
        }
        bool cancelled = false;
        ApptScreenTarget edited;
        PimStatus status = SaveEdit(screen, store, target, loaded, fields, RuleFromWidgets(form, fields.start),
                                    &cancelled, &edited);
        if (cancelled)
            continue;
        const int alarm = form.alarm->currentIndex();
        if (status == PIM_OK && alarm != form.alarmInitial && alarm < AlarmChoiceCount(form.allDay->isChecked()))
            status = SaveAlarmChoice(store, edited.id, edited.occurrence, edited.recurrenceId, alarm);
        if (status == PIM_OK)
            status = SaveCalendarChoice(store, form, loaded, edited.id);
        if (status == PIM_OK && saved)
            *saved = edited;
        if (status == PIM_OK) {
            result = S_OK;
            break;
        }
        MessageBox(screen,
                   LayerText(status == PIM_BUSY        ? LT_SAVE_BUSY
                             : status == PIM_READ_ONLY ? LT_SAVE_READ_ONLY
                             : status == PIM_INVALID   ? LT_SAVE_NOT_FROM_HERE
                                                       : LT_SAVE_FAILED),
                   LayerText(LT_ERROR_CAPTION), MB_OK);
    }
    PimScreenDestroy(screen);
    PimScreenReactivateOwner(owner);
    return result;
}

HRESULT EditAppointmentScreen(HWND owner, PimStore *store, const ApptScreenTarget &target)
{
    return EditAppointment(owner, store, target, nullptr);
}

void SetSummaryDayNote(SummaryDayNoteFunction note)
{
    SummaryDayNote = note;
}

void RegisterAppointmentScreens(void)
{
    PoomSetScreens(ShowAppointmentSummary, EditAppointmentScreen);
}
