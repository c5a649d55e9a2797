#include "appointments/session.h"
#include "resources/messages.h"

IPOutlookApp2 *PoomApp = nullptr;
IFolder *CalendarFolder = nullptr;
IPOutlookItemCollection *CalendarItems = nullptr;

int PoomCreate(HWND mainWindow)
{
    if (FAILED(PoomCreateApplication(&PoomApp)) || PoomApp == nullptr) {
        PoomApp = nullptr;
        return IDS_POOM_INIT_FAILED;
    }
    if (FAILED(PoomApp->Logon(mainWindow))) {
        PoomApp->Release();
        PoomApp = nullptr;
        return IDS_POOM_LOGON_FAILED;
    }
    return 0;
}

int PoomOpenCalendar(void)
{
    if (PoomApp == nullptr || FAILED(PoomApp->GetDefaultFolder(olFolderCalendar, &CalendarFolder))) {
        CalendarFolder = nullptr;
        return IDS_POOM_FOLDER_FAILED;
    }
    if (FAILED(CalendarFolder->get_Items(&CalendarItems))) {
        CalendarItems = nullptr;
        return IDS_POOM_ITEMS_FAILED;
    }
    if (FAILED(CalendarItems->put_IncludeRecurrences(VARIANT_TRUE)))
        return IDS_RECURRENCE_FAILED;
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
