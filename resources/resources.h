// The program's resources: string table, menus, accelerators, the icon, the
// month-step button pictures and the high-resolution marker.
#pragma once

#include "platform/base/resource.h"
#include "resources/messages.h"

// Strings.
#define IDS_APP_TITLE 1
#define IDS_MAIN_CLASS 2
#define IDS_WEEK_CLASS 18

// The views' words: the error boxes' caption, the selection messages of the
// appointment commands, the weekdays (IDS_WEEKDAY_SUNDAY + weekday, 0 =
// Sunday) and the titles and labels, some of them formats for swprintf.
#define IDS_ERROR_CAPTION 200
#define IDS_SELECT_TO_EDIT 201
#define IDS_SELECT_TO_COPY 202
#define IDS_SELECT_TO_CUT 203
#define IDS_SELECT_TO_DELETE 204
#define IDS_NOTHING_TO_PASTE 205
#define IDS_WEEKDAY_SUNDAY 210
#define IDS_MONTH_TITLE 220
#define IDS_WEEK_TITLE 221
#define IDS_DAY_LABEL 222
#define IDS_LOCATION_OPEN 223
#define IDS_LOCATION_CLOSE 224
#define IDS_MONTH_SOFT_KEY 225
#define IDS_YEAR_WINDOW 226
#define IDS_YEAR_TITLE 227
#define IDS_YEAR_MONTH_TITLE 228

// Opening a calendar file: the box's caption, why it failed, and the
// question's lines (formats for swprintf).
#define IDS_IMPORT_CAPTION 230
#define IDS_IMPORT_UNREADABLE 231
#define IDS_IMPORT_NOTHING 232
#define IDS_IMPORT_FAILED 233
#define IDS_IMPORT_COUNT 234
#define IDS_IMPORT_SERIES 235
#define IDS_IMPORT_CANCELLED 236
#define IDS_IMPORT_WARNINGS 237
#define IDS_IMPORT_QUESTION 238
#define IDS_IMPORT_FIRST_DAY 239
#define IDS_IMPORT_LAST_DAY 240
#define IDS_IMPORT_REFUSED 241

// The settings sheet: its caption and page titles, the behaviour page's
// choices (each list in consecutive numbers from its first), the colours'
// names and the failures it reports.
#define IDS_SETTINGS_CAPTION 300
#define IDS_SETTINGS_NOT_SAVED 301
#define IDS_PAGE_BEHAVIOUR 302
#define IDS_PAGE_BACKGROUND 303
#define IDS_PAGE_TEXT_COLOUR 304
#define IDS_PAGE_APPT_COLOUR 305
#define IDS_PAGE_ACCOUNTS 306
#define IDS_PAGE_ABOUT 307
#define IDS_BAD_BAR_HOURS 310
#define IDS_DATE_COLOUR_BY_TEXT 311
#define IDS_DATE_COLOUR_BY_MARK 312
#define IDS_WEEK_NUMBERS_FIRST 313
#define IDS_SYNC_INTERVAL_FIRST 316
#define IDS_COLOUR_BY_FIRST 320
#define IDS_DEFAULT_APPT_COLOUR 324
#define IDS_BACKGROUND_FIRST 330
#define IDS_TEXT_COLOUR_FIRST 340

// The account page (its boxes are titled IDS_PAGE_ACCOUNTS).
#define IDS_ACCOUNT_SYNC_FAILED 360
#define IDS_ACCOUNT_NOT_SYNCED 361
#define IDS_ACCOUNT_STORE_UNREADABLE 362
#define IDS_ACCOUNT_ADD_FAILED 363
#define IDS_ACCOUNT_BAD_URL 364
#define IDS_ACCOUNT_NO_PASSWORD 365
#define IDS_ACCOUNT_CHECKING 366
#define IDS_ACCOUNT_CHOOSE_TO_REMOVE 367
#define IDS_ACCOUNT_REMOVE_QUESTION 368
#define IDS_ACCOUNT_REMOVE_FAILED 369
#define IDS_ACCOUNT_PASSWORD_KEPT 370
#define IDS_DEFAULT_CALENDAR_FAILED 371
#define IDS_ACCOUNT_NAME_THE_CA 372
#define IDS_ACCOUNT_CA_UNREADABLE 373
// Changing an account: the form's title and buttons in either use, and
// what the page says while it changes one.
#define IDS_ACCOUNT_ADD_TITLE 450
#define IDS_ACCOUNT_CHANGE_TITLE 451
#define IDS_ACCOUNT_ADD_BUTTON 452
#define IDS_ACCOUNT_SAVE_BUTTON 453
#define IDS_ACCOUNT_CHANGE_BUTTON 454
#define IDS_ACCOUNT_STOP_BUTTON 455
#define IDS_ACCOUNT_CHOOSE_TO_CHANGE 456
#define IDS_ACCOUNT_PASSWORD_TO_CHANGE 457
#define IDS_ACCOUNT_CHANGE_FAILED 458

// A settings file that could not be read: the box's caption and what it
// says after the files' paths.
#define IDS_SETTINGS_FILE_CAPTION 380
#define IDS_SETTINGS_FILE_BROKEN 381

// A month that shows only some of its occurrences: the task bar's word,
// what a tap on it says, and that box's caption.
#define IDS_MONTH_CUT_STATUS 390
#define IDS_MONTH_CUT_REASON 391
#define IDS_MONTH_CUT_CAPTION 392

// Syncs: the box's caption, the reports and the task bar's words.
#define IDS_SYNC_CAPTION 400
#define IDS_SYNC_FAILED 401
#define IDS_SYNC_CONFLICTS 402
#define IDS_SYNC_FAILED_STATUS 403
#define IDS_SYNC_CONFLICTS_STATUS 404
#define IDS_SYNC_RUNNING_STATUS 405
#define IDS_SYNC_SKIPPED 406
#define IDS_SYNC_SKIPPED_STATUS 407
#define IDS_SYNC_SKIPPED_MORE 408

// Printing.
#define IDS_PRINT_CAPTION 410
#define IDS_PRINT_FAILED 411
#define IDS_PRINT_YEAR_TITLE 412
#define IDS_PRINT_WEEK_TITLE 413
#define IDS_PRINT_MONTH_TITLE 414
#define IDS_PRINT_MORE 415
#define IDS_PRINT_NOTES 416

// Reminders: the notices' dates and times (formats for snprintf, in UTF-8
// once converted) and their words; the weekdays are IDS_WEEKDAY_SUNDAY's.
#define IDS_NOTICE_DAY_WITH_YEAR 420
#define IDS_NOTICE_DAY 421
#define IDS_NOTICE_ALL_DAY 422
#define IDS_NOTICE_UNTIL 423
#define IDS_NOTICE_NO_SUBJECT 424
#define IDS_NOTICE_MISSED 425
#define IDS_NOTICE_MORE 426
#define IDS_NOTICE_CAPTION 427
#define IDS_NOTICE_PROBLEM 428
#define IDS_NOTICE_NO_STORE 429
#define IDS_NOTICE_UNREADABLE 431

// The week numbers counted from Sunday: a format for swprintf.
#define IDS_SUNDAY_WEEK_NUMBER 430

// Menus.
#define IDM_MAIN_MENU 137
#define IDM_SHEET_MENU 139
#define IDM_CELL_POPUP 140
#define IDM_APPT_POPUP 141
#define IDM_YEAR_MENU 142

// Accelerators, icon, bitmaps.
#define IDA_MAIN 2
#define IDI_MEBIRAKO 101
#define IDB_PREV_MONTH 130
#define IDB_NEXT_MONTH 131

// Commands.
#define IDM_WEEK_VIEW 32785
#define IDM_MONTH_VIEW 32785
#define IDM_ACCEL_A 32792
#define IDM_ACCEL_Q 32790
#define IDM_CUT 32801
#define IDM_PASTE 32802
#define IDM_NEW 32803
#define IDM_EDIT 32804
#define IDM_DELETE 32805
#define IDM_SETTINGS 32806
#define IDM_EXIT 32807
#define IDM_COPY 32808
#define IDM_POP_PASTE 32812
#define IDM_POP_COPY 32816
#define IDM_POP_CUT 32817
#define IDM_POP_EDIT 32818
#define IDM_POP_DELETE 32820
#define IDM_POP_NEW 32822
#define IDM_GO_TODAY 32828
#define IDM_GO_PREV_YEAR 32829
#define IDM_GO_NEXT_YEAR 32830
#define IDM_GO_DATE 32831
#define IDM_SEARCH 32840
#define IDM_YEAR_VIEW 32841
#define IDM_YEAR_OPEN 32842
#define IDM_YEAR_PREV 32843
#define IDM_YEAR_NEXT 32844
#define IDM_PRINT 32845
// Desktop keys of both views: PageUp / PageDown and the wheel step a month
// (a week in the week view); F5 reads the store again.
#define IDM_PAGE_BACK 32850
#define IDM_PAGE_FORWARD 32851
#define IDM_REFRESH 32852
#define IDM_SYNC 32853

// The string table (resources/strings.cpp, a library of its own that needs
// only the platform's base, so that any folder can link it).
extern const ResString ProgramStrings[];
extern const int ProgramStringCount;

// The text of string id, L"" when the table has none. The text lives for
// the process. This function can't fail.
const WCHAR *ProgramString(UINT id);

// The whole table. Built once on first use (the pictures are drawn then);
// it lives for the process. This function can't fail.
const ResourceTable *ProgramResources(void);
