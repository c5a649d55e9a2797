#include "appointments/appt_commands.h"
#include "resources/messages.h"

#include "appointments/session.h"
#include "calendar/dates.h"
#include "calendar/month_model.h"
#include "platform/base/kernel.h"

ApptClipboardRecord ApptClipboard;

enum { AnswerThisOccurrence = 7, AnswerThisAndFollowing = 4 };

template <typename T>
static void ReleaseObject(T *&object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// The occurrence of a series that item stands for, or NULL.
static IAppointment *GetOccurrence(const ApptItem *item)
{
    IDispatch *dispatch = nullptr;
    IAppointment *series = nullptr, *occurrence = nullptr;
    IRecurrencePattern *pattern = nullptr;
    SYSTEMTIME start = item->start;
    DATE date;
    if (PoomApp && SUCCEEDED(PoomApp->GetItemFromOid(item->oid, &dispatch)) &&
        SUCCEEDED(dispatch->QueryInterface(IID_IAppointment, (void **)&series)) &&
        SUCCEEDED(series->GetRecurrencePattern(&pattern)) &&
        SUCCEEDED(PoomApp->SystemTimeToVariantTime(&start, &date)))
        pattern->GetOccurrence(date, &occurrence);
    ReleaseObject(pattern);
    ReleaseObject(series);
    ReleaseObject(dispatch);
    return occurrence;
}

// A single appointment as the item interface, or NULL.
static IItem *GetSingleItem(const ApptItem *item)
{
    IItem *single = nullptr;
    if (PoomApp)
        PoomApp->GetItemFromOidEx(item->oid, 0, &single);
    return single;
}

// A single appointment as an appointment, or NULL.
static IAppointment *GetSingleAppointment(const ApptItem *item)
{
    IDispatch *dispatch = nullptr;
    IAppointment *appointment = nullptr;
    if (PoomApp && SUCCEEDED(PoomApp->GetItemFromOid(item->oid, &dispatch)))
        dispatch->QueryInterface(IID_IAppointment, (void **)&appointment);
    ReleaseObject(dispatch);
    return appointment;
}

// An occurrence opens in its summary, from where it can be edited.
static bool DisplayOccurrence(const ApptItem *item)
{
    IAppointment *occurrence = GetOccurrence(item);
    const bool shown = occurrence && SUCCEEDED(occurrence->Display());
    ReleaseObject(occurrence);
    return shown;
}

// Opens a single appointment's screen with open (IItem's Display or Edit).
static bool OpenSingle(HWND window, const ApptItem *item, HRESULT (IItem::*open)(HWND))
{
    IItem *single = GetSingleItem(item);
    const bool shown = single && SUCCEEDED((single->*open)(window));
    ReleaseObject(single);
    return shown;
}

int ShowAppointment(HWND window, const ApptItem *item)
{
    if (item->recurring == 1)
        return DisplayOccurrence(item) ? 0 : IDS_EDIT_SCREEN_FAILED;
    return OpenSingle(window, item, &IItem::Display) ? 0 : IDS_APPT_REGISTER_FAILED;
}

int EditAppointment(HWND window, const ApptItem *item)
{
    if (item->recurring == 1)
        return DisplayOccurrence(item) ? 0 : IDS_EDIT_SCREEN_FAILED;
    return OpenSingle(window, item, &IItem::Edit) ? 0 : IDS_EDIT_SCREEN_FAILED;
}

int DeleteAppointment(const ApptItem *item, int answer)
{
    if (item->recurring == 1 && (answer == AnswerThisOccurrence || answer == AnswerThisAndFollowing)) {
        IAppointment *occurrence = GetOccurrence(item);
        const bool deleted = occurrence && SUCCEEDED(answer == AnswerThisOccurrence ? occurrence->Delete()
                                                                                    : occurrence->DeleteFollowing());
        ReleaseObject(occurrence);
        return deleted ? 0 : IDS_APPT_DELETE_FAILED;
    }
    IItem *whole = GetSingleItem(item);
    const bool deleted = whole && SUCCEEDED(whole->Delete());
    ReleaseObject(whole);
    return deleted ? 0 : IDS_APPT_DELETE_FAILED;
}

// Empties the clipboard; a pending cut is completed by deleting it.
// Returns 0, or 21 when the store refuses the delete (the cut appointment
// then stays where it was).
static int EmptyClipboard(void)
{
    int result = 0;
    if (ApptClipboard.appointment && ApptClipboard.clipMode == 2 && FAILED(ApptClipboard.appointment->Delete()))
        result = IDS_APPT_DELETE_FAILED;
    ReleaseObject(ApptClipboard.appointment);
    ApptClipboard.clipMode = 0;
    return result;
}

// Returns the first failure: of completing a pending cut, then of fetching
// item.
static int TakeOntoClipboard(const ApptItem *item, BYTE mode)
{
    const int emptied = EmptyClipboard();
    ApptClipboard.appointment = item->recurring == 1 ? GetOccurrence(item) : GetSingleAppointment(item);
    ApptClipboard.clipMode = ApptClipboard.appointment ? mode : 0;
    if (emptied != 0)
        return emptied;
    return ApptClipboard.appointment ? 0 : IDS_APPT_FETCH_FAILED;
}

int CopyAppointment(const ApptItem *item)
{
    return TakeOntoClipboard(item, 1);
}

int CutAppointment(const ApptItem *item)
{
    return TakeOntoClipboard(item, 2);
}

// The selected day of the displayed month, or FALSE when none is selected.
static BOOL SelectedDay(SYSTEMTIME *day)
{
    const int selection = MonthModel.selection;
    if (selection < 0 || selection >= MonthCellCount || MonthModel.cells[selection].kind != CellInMonth)
        return FALSE;
    *day = MonthModel.first;
    day->wDay = MonthModel.cells[selection].day;
    return TRUE;
}

int PasteAppointment(void)
{
    SYSTEMTIME day;
    if (ApptClipboard.clipMode == 0 || ApptClipboard.appointment == nullptr || !PoomApp || !SelectedDay(&day))
        return 0;
    IAppointment *target = nullptr;
    if (ApptClipboard.clipMode == 1)
        ApptClipboard.appointment->Copy(&target);
    else {
        target = ApptClipboard.appointment;
        target->AddRef();
    }
    DATE date;
    SYSTEMTIME start;
    int result = IDS_APPT_REGISTER_FAILED;
    if (target && SUCCEEDED(target->get_Start(&date)) && SUCCEEDED(PoomApp->VariantTimeToSystemTime(date, &start))) {
        // The time of day stays; the date becomes the selected day.
        start.wYear = day.wYear;
        start.wMonth = day.wMonth;
        start.wDay = day.wDay;
        if (SUCCEEDED(PoomApp->SystemTimeToVariantTime(&start, &date)) && SUCCEEDED(target->put_Start(date)) &&
            SUCCEEDED(target->Save()))
            result = 0;
    }
    ReleaseObject(target);
    // A cut is done with, moved or not: a failed move leaves the
    // appointment where it was, and nothing is deleted later in its name.
    if (ApptClipboard.clipMode == 2) {
        ReleaseObject(ApptClipboard.appointment);
        ApptClipboard.clipMode = 0;
    }
    return result;
}

// The start of a new appointment: the selected day at the device's time,
// moved on to the next full hour unless the minute is 0.
static void NewAppointmentStart(const SYSTEMTIME &day, SYSTEMTIME *start)
{
    GetLocalTime(start);
    start->wYear = day.wYear;
    start->wMonth = day.wMonth;
    start->wDay = day.wDay;
    if (start->wMinute == 0)
        return;
    start->wMinute = start->wSecond = start->wMilliseconds = 0;
    if (start->wHour < 23) {
        start->wHour++;
        return;
    }
    start->wHour = 0;
    if (start->wDay < DaysInMonth(start)) {
        start->wDay++;
        return;
    }
    start->wDay = 1;
    if (++start->wMonth > 12) {
        start->wMonth = 1;
        start->wYear++;
    }
}

int NewAppointment(HWND window)
{
    SYSTEMTIME day;
    if (!SelectedDay(&day))
        return 0;
    IDispatch *dispatch = nullptr;
    IItem *item = nullptr;
    int result = IDS_APPT_REGISTER_FAILED;
    if (PoomApp && SUCCEEDED(PoomApp->CreateItem(olAppointmentItem, &dispatch)) &&
        SUCCEEDED(dispatch->QueryInterface(IID_IItem, (void **)&item))) {
        SYSTEMTIME start;
        NewAppointmentStart(day, &start);
        CEPROPVAL value = {};
        value.propid = PIMPR_START;
        if (SystemTimeToFileTime(&start, &value.val.filetime) && SUCCEEDED(item->SetProps(0, 1, &value)) &&
            SUCCEEDED(item->Edit(window)))
            result = 0;
    }
    ReleaseObject(item);
    ReleaseObject(dispatch);
    return result;
}

void ReleaseApptClipboard(void)
{
    ReleaseObject(ApptClipboard.appointment);
    ApptClipboard.clipMode = 0;
}
