// The platform's own appointment screens, which the calendar object model
// opens for Display and Edit: a summary of one appointment with the soft
// keys "編集" and "OK", and the editor with "OK" and "キャンセル". Both run
// modally over the work area and work on the calendar store directly.
#pragma once

#include "platform/pim/poom.h"
#include "platform/pim/store.h"
#include "platform/ui/ui.h"

// What a screen shows: an appointment of the store (id, and for an
// occurrence of a series its original start), or a new one with the
// fields given (id 0).
typedef PoomScreenItem ApptScreenTarget;

// Shows the summary of target until "OK"; "編集" opens the editor from
// there. Once the store has more than the local calendar, the summary names
// the appointment's. Returns S_OK, or E_FAIL when the appointment cannot be
// read.
HRESULT ShowAppointmentSummary(HWND owner, PimStore *store, const ApptScreenTarget &target);

// Runs the editor. "OK" checks the fields (an end before the start is
// refused with a message and the editor stays open) and saves; for an
// occurrence of a series it first asks whether to change this occurrence,
// this and the following ones, or the whole series. With more than one
// calendar to write to, the editor's 予定表 moves the appointment (a new
// one starts in the default calendar). An appointment of a read-only
// calendar (a subscription) is not opened: a message says why and S_FALSE
// is returned. Returns S_OK when saved, S_FALSE when discarded, E_FAIL
// when the appointment cannot be read or the store refused the change (the
// user has been told).
HRESULT EditAppointmentScreen(HWND owner, PimStore *store, const ApptScreenTarget &target);

// Hands both screens to the calendar object model, which opens them for
// Display and Edit. This function can't fail.
void RegisterAppointmentScreens(void);

// When an appointment is, in words ("2026/12/28(月) 09:00 ～ 10:00", or
// the days and 終日).
std::wstring DescribeWhen(const PimEventFields &fields);

// The note the summary shows for the day an appointment starts on (the
// program's almanac gives its 六曜): writes it into out, room for size
// characters with the terminator, or an empty string for none.
typedef void (*SummaryDayNoteFunction)(int year, unsigned month, unsigned day, WCHAR *out, int size);

// Sets the day note of the summary; until then (and with NULL) it shows
// none. This function can't fail.
void SetSummaryDayNote(SummaryDayNoteFunction note);

// The recurrence of a rule in words ("毎週 月・水曜日" ...), "なし" for none.
std::wstring DescribeRecurrence(const std::string &rrule, PimTime start);

// How an edited occurrence changes its series.
enum class SeriesEditScope { ThisOccurrence, ThisAndFollowing, WholeSeries };

// Applies edited fields (and, for the series scopes, the edited rule) to the
// occurrence recurrenceId of series id, as the scope says, in one
// transaction: the other occurrences keep exactly what they had. When
// edited is given it is set to where the occurrence lives now (the new
// series of ThisAndFollowing, its start as now stored).
PimStatus ApplySeriesEdit(PimStore *store, int64_t id, PimTime recurrenceId, const PimEventFields &fields,
                          const std::string &rrule, SeriesEditScope scope, ApptScreenTarget *edited = nullptr);
