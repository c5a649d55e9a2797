// The calendar object model the program talks to: an application object,
// the calendar folder, item collections, appointments, recurrence patterns
// and items, as reference-counted interfaces with HRESULT results, on the
// calendar store (store.h).
//
// Objects are made by PoomCreateApplication (there is no class registry);
// every interface pointer handed out carries one reference, which the
// receiver gives back with Release. Strings handed out are BSTRs, freed by
// the receiver with SysFreeString.
//
// Times cross the interface as automation dates (DATE) of local
// wall-clock time, as the program expects; a time with a fraction of a
// second is rounded to the nearest second.
//
// Display and Edit open the platform's appointment screens, which live in
// the user-interface layer: it registers them with PoomSetScreens. Until it
// does, Display and Edit return E_FAIL.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/pim/propval.h"
#include "platform/pim/store.h"

// --- Automation strings ---------------------------------------------------------

typedef WCHAR *BSTR;

// A new string copied from text (null gives an empty string). Returns
// null when memory runs out. The caller frees it with SysFreeString.
BSTR SysAllocString(const WCHAR *text);

// Frees a string from SysAllocString; null is allowed. This function can't fail.
void SysFreeString(BSTR text);

// Characters of a string (0 for null). This function can't fail.
UINT SysStringLen(BSTR text);

// --- Interface identifiers ----------------------------------------------------

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const IID &REFIID;

inline bool operator==(const GUID &a, const GUID &b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           __builtin_memcmp(a.Data4, b.Data4, 8) == 0;
}

extern const CLSID CLSID_Application;  // {05058F23-20BE-11D2-8F18-0000F87A4335}
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IPOutlookApp2;  // {AF7D0DC7-3D35-424B-AA60-27A38B8B629E}
extern const IID IID_IFolder;
extern const IID IID_IPOutlookItemCollection;
extern const IID IID_IAppointment;
extern const IID IID_IRecurrencePattern;
extern const IID IID_IItem;  // {FB8998D0-38F0-4D12-AC56-4EC8FCE9F3D5}

// GetDefaultFolder's folder number of the calendar, CreateItem's item type
// of an appointment.
#define olFolderCalendar 9
#define olAppointmentItem 1

// The start time of an item, as a file time, for IItem::SetProps.
#define PIMPR_START 0x10420040u

// --- Interfaces ---------------------------------------------------------------------

struct IUnknown {
    // Gives the object as the interface iid (one more reference) or
    // E_NOINTERFACE with *out null.
    virtual HRESULT QueryInterface(REFIID iid, void **out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// Items come out of collections and the application as IDispatch; each is
// an appointment (QueryInterface for IAppointment or IItem).
struct IDispatch : IUnknown {
protected:
    ~IDispatch() = default;
};

struct IAppointment;
struct IItem;
struct IFolder;
struct IPOutlookItemCollection;
struct IRecurrencePattern;

struct IPOutlookApp2 : IDispatch {
    // Opens the calendar store (the device's, or the one the application
    // was made on). E_FAIL when it cannot be opened; the reason is in
    // PoomLastError().
    virtual HRESULT Logon(HWND window) = 0;
    // Closes the store. Objects still held fail from then on.
    virtual HRESULT Logoff() = 0;
    // The calendar folder for olFolderCalendar; E_INVALIDARG for others,
    // E_FAIL before Logon.
    virtual HRESULT GetDefaultFolder(int folder, IFolder **out) = 0;
    // A new, unsaved appointment for olAppointmentItem (start at the next
    // full hour, one hour long, busy); E_INVALIDARG for other types.
    virtual HRESULT CreateItem(int itemType, IDispatch **out) = 0;
    // The stored appointment (a series as a whole) of an identifier;
    // E_FAIL when there is none.
    virtual HRESULT GetItemFromOid(CEOID oid, IDispatch **out) = 0;
    virtual HRESULT GetItemFromOidEx(CEOID oid, DWORD flags, IItem **out) = 0;
    // Date conversions; E_INVALIDARG for a date outside years 100..9999.
    virtual HRESULT SystemTimeToVariantTime(SYSTEMTIME *in, DATE *out) = 0;
    virtual HRESULT VariantTimeToSystemTime(DATE in, SYSTEMTIME *out) = 0;

protected:
    ~IPOutlookApp2() = default;
};

struct IFolder : IDispatch {
    // The folder's collection of all appointments.
    virtual HRESULT get_Items(IPOutlookItemCollection **out) = 0;

protected:
    ~IFolder() = default;
};

// What a month's reading takes of one item, as the item's object gives it
// (ItemSummary). categories is never null: length characters, terminated.
// categoriesKey is the same number 1..16 for equal texts among the
// collection's first few distinct ones, 0 for any other text.
struct PoomItemSummary {
    SYSTEMTIME start, end;  // as VariantTimeToSystemTime gives Start and End
    VARIANT_BOOL allDay, recurring;
    long oid, sensitivity, busyStatus;
    const WCHAR *categories;
    size_t categoriesLength;
    int categoriesKey;
};

struct IPOutlookItemCollection : IDispatch {
    // A new collection of the items meeting a filter of comparisons of
    // [Start] or [End] with an automation date, joined by AND:
    //   [Start] <= 39508.00 AND [End] >= 39479.00
    // Operators <, <=, >, >=, =; a number may carry a leading "<", which
    // means nothing (the program writes one). Anything else is E_INVALIDARG.
    // With IncludeRecurrences each occurrence of a series is one item. The
    // items come in start order, then by identifier. A snapshot: later
    // changes of the store do not show in it.
    virtual HRESULT Restrict(const WCHAR *filter, IPOutlookItemCollection **out) = 0;
    virtual HRESULT get_Count(int *count) = 0;
    // Item index (1-based); E_INVALIDARG outside 1..count.
    virtual HRESULT Item(int index, IDispatch **out) = 0;
    // Whether Restrict expands series (default: no).
    virtual HRESULT put_IncludeRecurrences(VARIANT_BOOL include) = 0;
    // VARIANT_TRUE for a collection that Restrict made without some of the
    // occurrences: a series repeating more often than a day can show (every
    // second, say) gives a thousand of them a day (see PimStoreQueryWasCut).
    virtual HRESULT get_Cut(VARIANT_BOOL *cut) = 0;
    // Item index's start, end, flags, identifier and categories at once,
    // without an object for it: what a month's reading asks of every item.
    // The categories stay until the collection is released when they are
    // one of its first few texts (categoriesKey not 0), else until the next
    // call. E_INVALIDARG outside 1..count, and for an item whose start or
    // end lies outside years 100..9999 (where VariantTimeToSystemTime
    // fails).
    virtual HRESULT ItemSummary(int index, PoomItemSummary *out) = 0;

protected:
    ~IPOutlookItemCollection() = default;
};

struct IAppointment : IDispatch {
    virtual HRESULT get_Subject(BSTR *out) = 0;
    virtual HRESULT get_Location(BSTR *out) = 0;
    virtual HRESULT get_Categories(BSTR *out) = 0;
    virtual HRESULT get_Body(BSTR *out) = 0;
    virtual HRESULT get_Start(DATE *out) = 0;
    virtual HRESULT get_End(DATE *out) = 0;
    virtual HRESULT get_AllDayEvent(VARIANT_BOOL *out) = 0;
    // VARIANT_TRUE for a series and for each of its occurrences.
    virtual HRESULT get_IsRecurring(VARIANT_BOOL *out) = 0;
    virtual HRESULT get_BusyStatus(long *out) = 0;
    virtual HRESULT get_Sensitivity(long *out) = 0;
    // The stored identifier (the series' for an occurrence); 0 unsaved.
    virtual HRESULT get_Oid(long *out) = 0;
    virtual HRESULT put_Subject(const WCHAR *text) = 0;
    virtual HRESULT put_Location(const WCHAR *text) = 0;
    virtual HRESULT put_Categories(const WCHAR *text) = 0;
    virtual HRESULT put_Body(const WCHAR *text) = 0;
    // Moves the start; the end moves with it, so the duration stays.
    virtual HRESULT put_Start(DATE start) = 0;
    // E_INVALIDARG for an end before the start.
    virtual HRESULT put_End(DATE end) = 0;
    virtual HRESULT put_AllDayEvent(VARIANT_BOOL allDay) = 0;
    virtual HRESULT put_BusyStatus(long status) = 0;
    virtual HRESULT put_Sensitivity(long sensitivity) = 0;
    // The series' pattern (for an occurrence, its series'). E_FAIL for a
    // single appointment.
    virtual HRESULT GetRecurrencePattern(IRecurrencePattern **out) = 0;
    // A new, unsaved single appointment with these properties (a series
    // is copied whole; an occurrence gives a single appointment).
    virtual HRESULT Copy(IAppointment **out) = 0;
    // Stores the changes in one transaction: a new appointment is added,
    // an occurrence becomes a changed occurrence of its series.
    virtual HRESULT Save() = 0;
    // Removes the appointment: a series with all its occurrences, an
    // occurrence alone. E_FAIL when the store refuses.
    virtual HRESULT Delete() = 0;
    // For an occurrence: removes it and every later one of its series (the
    // series ends before it; from its first occurrence, the whole series).
    // E_INVALIDARG for anything but an occurrence and for a rule the store
    // cannot expand (nothing deleted), E_FAIL when the store refuses.
    virtual HRESULT DeleteFollowing() = 0;
    // Opens the summary screen (see PoomSetScreens).
    virtual HRESULT Display() = 0;

protected:
    ~IAppointment() = default;
};

struct IRecurrencePattern : IDispatch {
    // The occurrence that starts at start (a changed one by its new start);
    // E_FAIL when there is none.
    virtual HRESULT GetOccurrence(DATE start, IAppointment **out) = 0;

protected:
    ~IRecurrencePattern() = default;
};

struct IItem : IDispatch {
    // Sets properties: PIMPR_START (val.filetime, no time-zone conversion;
    // the end moves with it). E_INVALIDARG for any other property.
    virtual HRESULT SetProps(ULONG flags, WORD count, CEPROPVAL *values) = 0;
    // Opens the editor / the summary with window as owner (see PoomSetScreens).
    virtual HRESULT Edit(HWND window) = 0;
    virtual HRESULT Display(HWND window) = 0;
    // As IAppointment::Delete.
    virtual HRESULT Delete() = 0;

protected:
    ~IItem() = default;
};

// --- Factory and screens ----------------------------------------------------------

// Makes the application object on the device's store (DeviceStorePath(),
// opened by Logon). E_POINTER for a null out, E_OUTOFMEMORY.
HRESULT PoomCreateApplication(IPOutlookApp2 **out);

// The same on an open store that the caller keeps open while the object
// lives and closes after it (tests, tools).
HRESULT PoomCreateApplicationOnStore(PimStore *store, IPOutlookApp2 **out);

// The store an application object of this layer works on: open between
// Logon and Logoff, else null. For the layer's own screens (search) that
// read the store beside the object model. This function can't fail.
PimStore *PoomStoreOf(IPOutlookApp2 *app);

// Why the last failing call of this thread failed (for logs), "" if none.
const char *PoomLastError(void);

// What an appointment screen is to show: a stored appointment (id), an
// occurrence of series id (its original start), or an unsaved appointment
// with these fields (id 0).
struct PoomScreenItem {
    int64_t id = 0;
    bool occurrence = false;
    PimTime recurrenceId = 0;
    PimEventFields fields;
};

// The window a logged-on application was given (Logon's) when the store
// changed since the last call by another connection (another program);
// NULL when nothing changed or no application is logged on. The first
// call after Logon only notes where the store stands. Cheap enough to call
// every second; the desktop layer then posts PIM_ITEM_CHANGED_REMOTE to it.
HWND PoomTakeRemoteChange(void);

// The program rests: the logged-on application's store hands back the file
// pages its readings mapped (PimStoreReleaseMapping). This function can't
// fail.
void PoomRest(void);
#define PIM_ITEM_CHANGED_REMOTE (0x8000 + 0x107)  // WM_APP + 0x107

// A screen: runs modally over owner (may be null) on the store and returns
// S_OK, S_FALSE when discarded, or E_FAIL.
typedef HRESULT (*PoomScreen)(HWND owner, PimStore *store, const PoomScreenItem &item);

// Registers the summary and editor screens (null unregisters one). Until
// then Display and Edit return E_FAIL. This function can't fail.
void PoomSetScreens(PoomScreen display, PoomScreen edit);
