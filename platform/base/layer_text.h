// The layer's own string table: the words of the appointment and search
// screens, the message boxes' buttons, the notices' actions, the autostart
// entry and the syncs' failures. The program's table lives above the layer
// (resources/); the layer never reads it.
#pragma once

#include "platform/base/wintypes.h"

#include <string>

enum LayerTextId {
    // Message boxes, soft keys and captions.
    LT_OK,
    LT_CANCEL,
    LT_YES,
    LT_NO,
    LT_CLOSE,
    LT_OPEN,
    LT_EDIT,
    LT_ADD,
    LT_JUMP,
    LT_ERROR_CAPTION,
    LT_PRINT_CAPTION,
    LT_SEARCH_CAPTION,
    LT_APPT_CAPTION,
    LT_NEW_APPT_CAPTION,
    LT_EDIT_APPT_CAPTION,
    // Words of times and rules.
    LT_DATE_FORMAT,        // year, month, day, weekday
    LT_TIME_FORMAT,        // hour, minute
    LT_DATE_FIELD_FORMAT,  // Qt's, of a date field
    LT_TIME_FIELD_FORMAT,  // Qt's, of a time field
    LT_WEEKDAY_SUNDAY,  // .. LT_WEEKDAY_SUNDAY + 6, Saturday
    LT_WEEKDAY_LAST = LT_WEEKDAY_SUNDAY + 6,
    LT_WEEKDAY_SUFFIX,
    LT_RANGE_SEPARATOR,
    LT_LIST_SEPARATOR,
    LT_CLAUSE_SEPARATOR,
    LT_ALL_DAY,
    LT_NONE,
    LT_LAST_WEEKDAY,
    LT_NTH_FROM_LAST_FORMAT,
    LT_NTH_FORMAT,
    LT_DAYS_FORMAT,
    LT_WEEKS_FORMAT,
    LT_MONTHS_FORMAT,
    LT_DAILY,
    LT_WEEKLY,
    LT_MONTHLY,
    LT_YEARLY,
    LT_YEARLY_FORMAT,
    LT_DAY_SUFFIX,
    LT_TIMES_SUFFIX,
    LT_UNTIL_SUFFIX,
    LT_OTHER_UNCHANGED,
    LT_END_NEVER,
    LT_END_ON_DATE,
    LT_END_AFTER_COUNT,
    // Fields of an appointment.
    LT_FIELD_SUBJECT,
    LT_FIELD_CALENDAR,
    LT_FIELD_WHEN,
    LT_FIELD_DAY_NOTE,
    LT_FIELD_LOCATION,
    LT_FIELD_START,
    LT_FIELD_END,
    LT_FIELD_REPEAT,
    LT_FIELD_REPEAT_END,
    LT_FIELD_CATEGORIES,
    LT_FIELD_BUSY,
    LT_FIELD_SENSITIVITY,
    LT_FIELD_NOTES,
    LT_FIELD_ALARM,
    LT_BUSY_FREE,  // .. LT_BUSY_FREE + 3, out of office
    LT_BUSY_LAST = LT_BUSY_FREE + 3,
    LT_SENSITIVITY_NORMAL,  // .. LT_SENSITIVITY_NORMAL + 3, confidential
    LT_SENSITIVITY_LAST = LT_SENSITIVITY_NORMAL + 3,
    LT_NO_SUBJECT,
    LT_EMPTY_VALUE,
    LT_READ_ONLY_SUFFIX,
    LT_NEW_CATEGORY,
    // Reminders.
    LT_ALARM_NONE,
    LT_ALARM_AT_START,
    LT_ALARM_5_MINUTES,
    LT_ALARM_10_MINUTES,
    LT_ALARM_15_MINUTES,
    LT_ALARM_30_MINUTES,
    LT_ALARM_1_HOUR,
    LT_ALARM_2_HOURS,
    LT_ALARM_1_DAY,
    LT_ALARM_2_DAYS,
    LT_ALARM_1_WEEK,
    LT_ALARM_DAY_BEFORE_9,
    LT_ALARM_OTHER_FORMAT,
    LT_SNOOZE_5,
    LT_SNOOZE_10,
    LT_SNOOZE_15,
    LT_AUTOSTART_NAME,
    LT_AUTOSTART_COMMENT,
    // The editor's questions and messages.
    LT_END_BEFORE_START,
    LT_CHOOSE_WEEKDAYS,
    LT_SERIES_CHANGE_CAPTION,
    LT_SERIES_CHANGE_QUESTION,
    LT_CHANGE_THIS,
    LT_CHANGE_FOLLOWING,
    LT_CHANGE_ALL,
    LT_DELETED_ELSEWHERE,
    LT_CONFLICT_CAPTION,
    LT_CONFLICT_QUESTION,
    LT_KEEP_MINE,
    LT_KEEP_THEIRS,
    LT_READ_ONLY_CALENDAR_FORMAT,
    LT_SAVE_BUSY,
    LT_SAVE_READ_ONLY,
    LT_SAVE_NOT_FROM_HERE,
    LT_SAVE_FAILED,
    // The search screen.
    LT_SEARCH_HINT,
    LT_SEARCH_FAILED,
    LT_SEARCH_FIELD,
    LT_SEARCH_NEWEST_FIRST,
    LT_SEARCH_BY_DATE,
    LT_SEARCH_RECURRING,
    LT_SEARCH_COUNT_FORMAT,
    LT_SEARCH_SHOWN_FORMAT,
    LT_LOCATION_OPEN,
    LT_LOCATION_CLOSE,
    // Why a sync failed.
    LT_SYNC_NETWORK,
    LT_SYNC_TLS,
    LT_SYNC_AUTH,
    LT_SYNC_STORE,
    LT_SYNC_SERVER,
    LT_SYNC_TLS_HINT,
    LT_SYNC_AUTH_HINT,
    LT_COUNT
};

// The text of id; L"" for an id outside the table. The text lives for the
// process. This function can't fail.
const WCHAR *LayerText(LayerTextId id);

// The text of id in UTF-8, for the parts of the layer that speak it
// (D-Bus, desktop entries). Throws std::bad_alloc when memory runs out.
std::string LayerTextUtf8(LayerTextId id);

// The text of id with its one "%ls" replaced by value (as is, however
// long). This function can't fail.
std::wstring LayerTextWith(LayerTextId id, const std::wstring &value);
