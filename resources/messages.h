// The numbers of the string table's messages: what an operation that can
// fail returns (0 for success), and the reasons the calendar store gives.
// Only numbers: any folder may include this file without linking the
// resources.
#pragma once

#define IDS_NO_MEMORY 3
#define IDS_MOUNT_FAILED 4
#define IDS_CATEGORIES_FAILED 5
#define IDS_EDB_SESSION_FAILED 6
#define IDS_EDB_OPEN_FAILED 7
#define IDS_NO_HEAP 8
#define IDS_POOM_INIT_FAILED 9
#define IDS_POOM_LOGON_FAILED 10
#define IDS_POOM_FOLDER_FAILED 11
#define IDS_POOM_ITEMS_FAILED 12
#define IDS_RECURRENCE_FAILED 13
#define IDS_MONTH_QUERY_FAILED 14
#define IDS_APPT_FETCH_FAILED 15
#define IDS_MONTH_COUNT_FAILED 16
#define IDS_APPT_REGISTER_FAILED 17
#define IDS_EDIT_SCREEN_FAILED 20
#define IDS_APPT_DELETE_FAILED 21

// Why the store failed, shown on the line after the message.
#define IDS_STORE_NOT_A_STORE 60
#define IDS_STORE_TOO_NEW 61
#define IDS_STORE_DAMAGED 62
#define IDS_STORE_UNREADABLE 63
#define IDS_STORE_READ_ONLY 64
#define IDS_STORE_BUSY 65
