#include "appointments/session.h"

IPOutlookApp2 *PoomApp = nullptr;
IFolder *CalendarFolder = nullptr;
IPOutlookItemCollection *CalendarItems = nullptr;

int PoomCreate(HWND mainWindow)
{
    if (FAILED(PoomCreateApplication(&PoomApp)) || PoomApp == nullptr) {
        PoomApp = nullptr;
        return 9;
    }
    if (FAILED(PoomApp->Logon(mainWindow))) {
        PoomApp->Release();
        PoomApp = nullptr;
        return 10;
    }
    return 0;
}

int PoomOpenCalendar(void)
{
    if (PoomApp == nullptr || FAILED(PoomApp->GetDefaultFolder(olFolderCalendar, &CalendarFolder))) {
        CalendarFolder = nullptr;
        return 11;
    }
    if (FAILED(CalendarFolder->get_Items(&CalendarItems))) {
        CalendarItems = nullptr;
        return 12;
    }
    if (FAILED(CalendarItems->put_IncludeRecurrences(VARIANT_TRUE)))
        return 13;
    return 0;
}

void PoomClose(void)
{
    if (CalendarItems) {
        CalendarItems->Release();
        CalendarItems = nullptr;
    }
    if (CalendarFolder) {
        CalendarFolder->Release();
        CalendarFolder = nullptr;
    }
    if (PoomApp) {
        PoomApp->Logoff();
        PoomApp->Release();
        PoomApp = nullptr;
    }
}
