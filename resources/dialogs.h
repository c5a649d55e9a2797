// The program's dialog templates (in dialog units) and the numbers of their
// controls.
#pragma once

#include "platform/base/resource.h"

// Dialogs.
#define IDD_COLOUR_PICKER 102
#define IDD_ABOUT 105
#define IDD_BEHAVIOUR 138
#define IDD_BACKGROUND 139
#define IDD_TEXT_COLOUR 140
#define IDD_APPT_COLOUR 141
#define IDD_JUMP 142
#define IDD_RECURRING_DELETE 143
#define IDD_ACCOUNTS 144
// The recurring-delete question's fourth answer: this and the following.
#define IDC_DELETE_FOLLOWING 4

// Jump dialog.
#define IDC_JUMP_DATE 1065

// About page.
#define IDC_ABOUT_ICON 1001
#define IDC_ABOUT_VERSION 1002
#define IDC_ABOUT_NOTICE 1003

// Colour picker: trackbars, their edit boxes, buttons, red/green/blue edit
// boxes, and the four pictures made when it opens.
#define IDC_HUE_BAR 1015
#define IDC_SAT_BAR 1016
#define IDC_LUM_BAR 1017
#define IDC_HUE_EDIT 1018
#define IDC_SAT_EDIT 1019
#define IDC_LUM_EDIT 1020
#define IDC_PICK_OK 1021
#define IDC_PICK_CANCEL 1022
#define IDC_RED_EDIT 1023
#define IDC_GREEN_EDIT 1024
#define IDC_BLUE_EDIT 1025
#define IDC_PICK_SWATCH 1026
#define IDC_PICK_HUE 1027
#define IDC_PICK_SAT 1028
#define IDC_PICK_LUM 1029

// Behaviour page.
#define IDC_FIRST_DAY 1030
#define IDC_BAR_START 1031
#define IDC_BAR_END 1032
#define IDC_YCOL_KBN 1073
#define IDC_WEEK_NUMBERS 1076
#define IDC_ROKUYO_IN_CELLS 1074
#define IDC_ALARM_DEFAULT 1077
#define IDC_ALARM_ALLDAY 1078
#define IDC_SYNC_INTERVAL 1090

// Account page.
#define IDC_ACCOUNT_LIST 1091
#define IDC_ACCOUNT_REMOVE 1092
#define IDC_DEFAULT_CALENDAR 1093
#define IDC_ACCOUNT_URL 1094
#define IDC_ACCOUNT_USER 1095
#define IDC_ACCOUNT_PASSWORD 1096
#define IDC_ACCOUNT_ADD 1097
#define IDC_ACCOUNT_STATUS 1098
#define IDC_ACCOUNT_CA_FILE 1099
#define IDC_ACCOUNT_CHANGE 1100
#define IDC_ACCOUNT_FORM_TITLE 1101

// Background page: the seven "変更" buttons and their swatches.
#define IDC_BG_CHANGE_FIRST 1033
#define IDC_BG_SWATCH_FIRST 1047

// Text colour page.
#define IDC_TEXT_CHANGE 1040
#define IDC_TEXT_LIST 1066

// Appointment colour page.
#define IDC_APPT_CHANGE 1046
#define IDC_APPT_LIST 1060
#define IDC_DEFAULT_CHANGE 1063
#define IDC_DEFAULT_SWATCH 1064
#define IDC_COLOUR_BY 1068
#define IDC_FOR_DATE_HEAD 1069
#define IDC_COLOUR_BY_LEFT 1070
#define IDC_DEFAULT_LABEL 1071
#define IDC_COLOUR_BY_RIGHT 1072

extern const ResDialog ProgramDialogs[];
extern const int ProgramDialogCount;
