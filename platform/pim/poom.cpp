// The calendar object model on the calendar store.
#include "platform/pim/poom.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <optional>
#include <vector>

#include "platform/base/kernel.h"
#include "platform/base/time_units.h"

// Identifiers of our own for the interfaces the program never names.
const CLSID CLSID_Application = {0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPOutlookApp2 = {0xAF7D0DC7, 0x3D35, 0x424B, {0xAA, 0x60, 0x27, 0xA3, 0x8B, 0x8B, 0x62, 0x9E}};
const IID IID_IFolder = {0x4D42504D, 0x0001, 0x4000, {0x80, 0x00, 0x6D, 0x65, 0x62, 0x69, 0x72, 0x01}};
const IID IID_IPOutlookItemCollection = {0x4D42504D, 0x0002, 0x4000, {0x80, 0x00, 0x6D, 0x65, 0x62, 0x69, 0x72, 0x02}};
const IID IID_IAppointment = {0x4D42504D, 0x0003, 0x4000, {0x80, 0x00, 0x6D, 0x65, 0x62, 0x69, 0x72, 0x03}};
const IID IID_IRecurrencePattern = {0x4D42504D, 0x0004, 0x4000, {0x80, 0x00, 0x6D, 0x65, 0x62, 0x69, 0x72, 0x04}};
const IID IID_IItem = {0xFB8998D0, 0x38F0, 0x4D12, {0xAC, 0x56, 0x4E, 0xC8, 0xFC, 0xE9, 0xF3, 0xD5}};

// --- Spare blocks --------------------------------------------------------------------

// A month's query hands out one object and three strings an item, each
// freed before the next: their blocks are kept on short lists of spares
// for the next item instead of going back to the allocator each time.
// Under the address sanitizer nothing is kept, so that a use after free
// is still found.
#if defined(__SANITIZE_ADDRESS__)
#define POOM_KEEP_SPARES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOM_KEEP_SPARES 0
#endif
#endif
#ifndef POOM_KEEP_SPARES
#define POOM_KEEP_SPARES 1
#endif

// Spare blocks of one size, linked through their first word, one list a
// thread. At most SpareLimit are kept (a few items are alive at once; more
// is waste). The lists have no destructor, so that an object released
// while the program exits still finds its list; what they hold then is
// left to the end of the process.
struct SpareBlocks {
    void *head;
    size_t count;
};

static const size_t SpareLimit = POOM_KEEP_SPARES ? 32 : 0;

// A block of bytes (at least a pointer's size), a spare one when there is
// one. Null when memory runs out.
static void *TakeBlock(SpareBlocks *spares, size_t bytes)
{
    void *block = spares->head;
    if (!block)
        return malloc(bytes);
    spares->head = *(void **)block;
    spares->count--;
    return block;
}

// Keeps a block of TakeBlock for the next, or frees it when enough are
// kept. This function can't fail.
static void GiveBlock(SpareBlocks *spares, void *block)
{
    if (spares->count >= SpareLimit) {
        free(block);
        return;
    }
    *(void **)block = spares->head;
    spares->head = block;
    spares->count++;
}

// --- Strings -------------------------------------------------------------------------

// A string's block: its size class before the characters. Class k holds
// BstrClassUnits << k characters with the terminator; BstrClasses of them
// are kept spare, longer strings (class BstrClasses) are allocated alone.
struct BstrHeader {
    uint32_t sizeClass;
    uint32_t units;  // room in characters
};
static const size_t BstrClassUnits = 16;
static const unsigned BstrClasses = 5;
static thread_local SpareBlocks BstrSpares[BstrClasses];

// A string with room for units characters (the terminator included),
// uninitialised. Null when memory runs out.
static BSTR AllocBstr(size_t units)
{
    unsigned k = 0;
    while (k < BstrClasses && (BstrClassUnits << k) < units)
        k++;
    if (k < BstrClasses)
        units = BstrClassUnits << k;
    const size_t bytes = sizeof(BstrHeader) + units * sizeof(WCHAR);
    BstrHeader *h = (BstrHeader *)(k < BstrClasses ? TakeBlock(&BstrSpares[k], bytes) : malloc(bytes));
    if (!h)
        return nullptr;
    h->sizeClass = k;
    h->units = (uint32_t)units;
    return (BSTR)(h + 1);
}

BSTR SysAllocString(const WCHAR *text)
{
    if (text == nullptr)
        text = L"";
    const size_t n = wcslen(text);
    BSTR copy = AllocBstr(n + 1);
    if (copy)
        wmemcpy(copy, text, n + 1);
    return copy;
}

void SysFreeString(BSTR text)
{
    if (!text)
        return;
    BstrHeader *h = (BstrHeader *)text - 1;
    if (h->sizeClass < BstrClasses)
        GiveBlock(&BstrSpares[h->sizeClass], h);
    else
        free(h);
}

UINT SysStringLen(BSTR text)
{
    return text ? (UINT)wcslen(text) : 0;
}

static thread_local std::string LastError;

const char *PoomLastError(void)
{
    return LastError.c_str();
}

static HRESULT Failed(HRESULT hr, const std::string &why)
{
    LastError = why;
    return hr;
}

// Runs a call that may allocate: memory running out inside it fails the
// call with E_OUTOFMEMORY (ERROR_NOT_ENOUGH_MEMORY the thread's last error)
// instead of ending the process.
template <typename Call>
static HRESULT CatchingOutOfMemory(Call call)
{
    try {
        return call();
    } catch (const std::bad_alloc &) {
        LastError = "out of memory";  // short enough to need no memory
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return E_OUTOFMEMORY;
    }
}

// Decodes a UTF-8 string into out, which has room for a character a byte
// and the terminator (a text never has more characters than bytes).
// Returns the characters written before the terminator.
static size_t DecodeInto(const std::string &text, WCHAR *out)
{
    // ASCII and the two- and three-byte sequences of Japanese text are
    // decoded here, a character at a time without a call; the first byte
    // of anything else (four bytes, a broken sequence) and the rest after
    // it go to the decoder, which reads them the same way. A text ends at
    // a NUL after its first other byte, as the decoder ends there.
    const size_t n = text.size();
    const unsigned char *bytes = (const unsigned char *)text.data();
    WCHAR *w = out;
    bool decoding = false;
    size_t i = 0;
    while (i < n) {
        const unsigned c = bytes[i];
        if (c < 0x80) {
            if (c == 0 && decoding)
                break;
            *w++ = (WCHAR)c;
            i++;
        } else if (c >= 0xE0 && c < 0xF0 && i + 2 < n && (bytes[i + 1] & 0xC0) == 0x80 &&
                   (bytes[i + 2] & 0xC0) == 0x80) {
            *w++ = (WCHAR)((c & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F));
            i += 3;
            decoding = true;
        } else if (c >= 0xC0 && c < 0xE0 && i + 1 < n && (bytes[i + 1] & 0xC0) == 0x80) {
            *w++ = (WCHAR)((c & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
            i += 2;
            decoding = true;
        } else {
            WideFromUtf8Into(text.c_str() + i, w);
            return (size_t)(w - out) + wcslen(w);
        }
    }
    *w = 0;
    return (size_t)(w - out);
}

// A BSTR of a UTF-8 string. E_OUTOFMEMORY when memory runs out.
static HRESULT MakeBstr(const std::string &text, BSTR *out)
{
    if (!out)
        return E_POINTER;
    *out = AllocBstr(text.size() + 1);
    if (!*out)
        return E_OUTOFMEMORY;
    DecodeInto(text, *out);
    return S_OK;
}

static HRESULT SetUtf8(const WCHAR *text, std::string *field)
{
    char *utf8 = Utf8FromWide(text ? text : L"");
    if (!utf8)
        return E_OUTOFMEMORY;
    *field = utf8;
    free(utf8);
    return S_OK;
}

static PoomScreen DisplayScreen = nullptr;
static PoomScreen EditScreen = nullptr;

void PoomSetScreens(PoomScreen display, PoomScreen edit)
{
    DisplayScreen = display;
    EditScreen = edit;
}

// --- Reference counting --------------------------------------------------------------

// The shared part of every object: one reference count; the object
// deletes itself at zero.
template <typename Base>
class Counted : public Base {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    virtual ~Counted() = default;

private:
    ULONG refs_ = 1;
};

class Application;

// The logged-on application whose store's outside changes are told to a
// window (PoomTakeRemoteChange), and where the store stood when last asked.
struct RemoteWatch {
    Application *app = nullptr;
    HWND window = nullptr;
    int64_t version = 0;
    bool noted = false;
};
static RemoteWatch Watched;

// The session state an object needs: the application (kept alive by each
// object's reference) and, through it, the store.
static PimStore *StoreOf(Application *app);
static void HoldApp(Application *app);
static void DropApp(Application *app);
// A restricted collection takes its array from the application and gives
// it back when released, so that the next month's query finds the room
// made already (an array of a heavy month is most of a megabyte).
static void TakeItemArray(Application *app, std::vector<PimOccurrence> *items);
static void GiveItemArray(Application *app, std::vector<PimOccurrence> *items);

// --- Appointments ---------------------------------------------------------------------

class Appointment final : public Counted<IAppointment>, public IItem {
public:
    Application *app;
    std::optional<PimAppointment> held;  // see Record
    bool occurrence = false; // one occurrence of series Id()
    PimTime recurrenceId = 0;
    // An item of a restricted collection reads its fields from the
    // collection's snapshot (which it holds a reference on) until it is
    // changed or handed on; Own then copies them into the record. Null: the
    // record holds the fields.
    const PimOccurrence *view = nullptr;
    IUnknown *viewOwner = nullptr;

    explicit Appointment(Application *a) : app(a) { HoldApp(app); }

    // Objects come from spare blocks (see SpareBlocks): a month's query
    // makes and drops one an item. Null when memory runs out.
    static void *operator new(size_t bytes, const std::nothrow_t &) noexcept
    {
        return TakeBlock(&Spares, bytes);
    }
    static void operator delete(void *block) { GiveBlock(&Spares, block); }
    static thread_local SpareBlocks Spares;

    ~Appointment() override
    {
        if (viewOwner)
            viewOwner->Release();
        DropApp(app);
    }

    // The whole item (for an occurrence: its fields, no rule), made when
    // first asked: an item that reads a snapshot has none until it is
    // changed, so that a month's reading makes and drops no records. This
    // function can't fail.
    PimAppointment &Record()
    {
        if (!held)
            held.emplace();
        return *held;
    }

    // The appointment's id (the series' for an occurrence). This function
    // can't fail.
    int64_t Id() { return view ? view->id : Record().id; }

    // Whether the item is a series or one of its occurrences (a snapshot's
    // item has no rule). This function can't fail.
    bool Recurs() const { return occurrence || (held && held->IsSeries()); }

    // The fields the getters read. This function can't fail.
    const PimEventFields &Fields()
    {
        return view ? static_cast<const PimEventFields &>(*view) : static_cast<const PimEventFields &>(Record());
    }

    // Copies a viewed occurrence into record and lets the snapshot go, before
    // record is read whole or changed. This function can't fail (short of
    // memory for the strings, which throws as every record copy does).
    void Own()
    {
        if (!view)
            return;
        static_cast<PimEventFields &>(Record()) = *view;
        Record().id = view->id;
        view = nullptr;
        viewOwner->Release();
        viewOwner = nullptr;
    }

    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAppointment)
            *out = static_cast<IAppointment *>(this);
        else if (iid == IID_IItem)
            *out = static_cast<IItem *>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return Counted<IAppointment>::AddRef(); }
    ULONG Release() override { return Counted<IAppointment>::Release(); }

    HRESULT get_Subject(BSTR *out) override { return MakeBstr(Fields().subject, out); }
    HRESULT get_Location(BSTR *out) override { return MakeBstr(Fields().location, out); }
    HRESULT get_Categories(BSTR *out) override { return MakeBstr(Fields().categories, out); }
    HRESULT get_Body(BSTR *out) override { return MakeBstr(Fields().notes, out); }
    HRESULT get_Start(DATE *out) override { return out ? (*out = PimTimeToDate(Fields().start), S_OK) : E_POINTER; }
    HRESULT get_End(DATE *out) override { return out ? (*out = PimTimeToDate(Fields().end), S_OK) : E_POINTER; }
    HRESULT get_AllDayEvent(VARIANT_BOOL *out) override
    {
        return out ? (*out = Fields().allDay ? VARIANT_TRUE : VARIANT_FALSE, S_OK) : E_POINTER;
    }
    HRESULT get_IsRecurring(VARIANT_BOOL *out) override
    {
        return out ? (*out = Recurs() ? VARIANT_TRUE : VARIANT_FALSE, S_OK) : E_POINTER;
    }
    HRESULT get_BusyStatus(long *out) override { return out ? (*out = Fields().busyStatus, S_OK) : E_POINTER; }
    HRESULT get_Sensitivity(long *out) override { return out ? (*out = Fields().sensitivity, S_OK) : E_POINTER; }
    HRESULT get_Oid(long *out) override
    {
        return out ? (*out = (long)Id(), S_OK) : E_POINTER;
    }
    HRESULT put_Subject(const WCHAR *text) override
    {
        return CatchingOutOfMemory([&] { return Own(), SetUtf8(text, &Record().subject); });
    }
    HRESULT put_Location(const WCHAR *text) override
    {
        return CatchingOutOfMemory([&] { return Own(), SetUtf8(text, &Record().location); });
    }
    HRESULT put_Categories(const WCHAR *text) override
    {
        return CatchingOutOfMemory([&] { return Own(), SetUtf8(text, &Record().categories); });
    }
    HRESULT put_Body(const WCHAR *text) override
    {
        return CatchingOutOfMemory([&] { return Own(), SetUtf8(text, &Record().notes); });
    }
    HRESULT put_Start(DATE start) override
    {
        PimTime t;
        if (!PimTimeFromDate(start, &t))
            return E_INVALIDARG;
        MoveStart(t);
        return S_OK;
    }
    HRESULT put_End(DATE end) override
    {
        PimTime t;
        Own();
        if (!PimTimeFromDate(end, &t) || t < Record().start)
            return E_INVALIDARG;
        Record().end = t;
        return S_OK;
    }
    HRESULT put_AllDayEvent(VARIANT_BOOL allDay) override
    {
        Own();
        Record().allDay = allDay != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_BusyStatus(long status) override
    {
        Own();
        Record().busyStatus = (int)status;
        return S_OK;
    }
    HRESULT put_Sensitivity(long sensitivity) override
    {
        Own();
        Record().sensitivity = (int)sensitivity;
        return S_OK;
    }
    HRESULT GetRecurrencePattern(IRecurrencePattern **out) override;
    HRESULT Copy(IAppointment **out) override;
    HRESULT Save() override;
    HRESULT Delete() override;
    HRESULT DeleteFollowing() override;
    HRESULT Display() override { return Show(DisplayScreen, nullptr); }

    HRESULT SetProps(ULONG flags, WORD count, CEPROPVAL *values) override;
    HRESULT Edit(HWND window) override { return Show(EditScreen, window); }
    HRESULT Display(HWND window) override { return Show(DisplayScreen, window); }

    // Moves the start, keeping the duration. This function can't fail.
    void MoveStart(PimTime t)
    {
        Own();
        Record().end = t + (Record().end - Record().start);
        Record().start = t;
    }

    HRESULT Show(PoomScreen screen, HWND owner)
    {
        return CatchingOutOfMemory([&]() -> HRESULT {
            Own();
            PimStore *store = StoreOf(app);
            if (screen == nullptr || store == nullptr)
                return Failed(E_FAIL, screen ? "not logged on" : "no appointment screens registered");
            PoomScreenItem item;
            item.id = Record().id;
            item.occurrence = occurrence;
            item.recurrenceId = recurrenceId;
            item.fields = Record();
            return screen(owner, store, item);
        });
    }
};

thread_local SpareBlocks Appointment::Spares;

// A new object of an occurrence found in the store.
static Appointment *FromOccurrence(Application *app, const PimOccurrence &o)
{
    Appointment *a = new (std::nothrow) Appointment(app);
    if (!a)
        return nullptr;
    static_cast<PimEventFields &>(a->Record()) = o;
    a->Record().id = o.id;
    a->occurrence = o.recurring;
    a->recurrenceId = o.recurrenceId;
    return a;
}

// A new object that reads occurrence o of a snapshot held by owner (which
// gains a reference) until the object is changed. Null when memory runs out.
static Appointment *ViewOfOccurrence(Application *app, const PimOccurrence &o, IUnknown *owner)
{
    Appointment *a = new (std::nothrow) Appointment(app);
    if (!a)
        return nullptr;
    a->occurrence = o.recurring;
    a->recurrenceId = o.recurrenceId;
    a->view = &o;
    a->viewOwner = owner;
    owner->AddRef();
    return a;
}

// Returns the status as an HRESULT, recording the store's reason.
static HRESULT FromStatus(PimStore *store, PimStatus status)
{
    if (status == PIM_OK)
        return S_OK;
    LastError = PimStoreError(store);
    SetLastError(PimStatusErrorCode(status));
    return status == PIM_INVALID ? E_INVALIDARG : E_FAIL;
}

// The status of a call of the store as an HRESULT, as FromStatus, with the
// store's memory running out as E_OUTOFMEMORY.
template <typename Call>
static HRESULT StoreCall(PimStore *store, Call call)
{
    return CatchingOutOfMemory([&] { return FromStatus(store, call()); });
}

HRESULT Appointment::Copy(IAppointment **out)
{
    return CatchingOutOfMemory([&]() -> HRESULT {
        Own();
        if (!out)
            return E_POINTER;
        Appointment *copy = new (std::nothrow) Appointment(app);
        if (!copy)
            return (*out = nullptr), E_OUTOFMEMORY;
        if (occurrence)
            static_cast<PimEventFields &>(copy->Record()) = Record();
        else
            copy->Record() = Record();  // a series is copied with its rule
        copy->Record().id = 0;
        copy->Record().uid.clear();
        copy->Record().created = copy->Record().modified = 0;
        *out = copy;
        return S_OK;
    });
}

HRESULT Appointment::Save()
{
    return CatchingOutOfMemory([&]() -> HRESULT {
        Own();
        PimStore *store = StoreOf(app);
        if (!store)
            return Failed(E_FAIL, "not logged on");
        if (occurrence) {
            PimOverride o;
            static_cast<PimEventFields &>(o) = Record();
            o.recurrenceId = recurrenceId;
            return StoreCall(store, [&] { return PimStoreSaveOverride(store, Record().id, o); });
        }
        if (Record().id == 0)
            return StoreCall(store, [&] { return PimStoreInsert(store, &Record()); });
        // A stored item is written whole: the object carries the record it was
        // read with, a series with its rule and its changed occurrences.
        return StoreCall(store, [&] { return PimStoreUpdate(store, &Record()); });
    });
}

HRESULT Appointment::Delete()
{
    return CatchingOutOfMemory([&]() -> HRESULT {
        Own();
        PimStore *store = StoreOf(app);
        if (!store)
            return Failed(E_FAIL, "not logged on");
        if (occurrence)
            return StoreCall(store, [&] { return PimStoreDeleteOccurrence(store, Record().id, recurrenceId); });
        if (Record().id == 0)
            return S_OK;  // never stored: nothing to remove
        return StoreCall(store, [&] { return PimStoreDelete(store, Record().id); });
    });
}

HRESULT Appointment::DeleteFollowing()
{
    Own();
    PimStore *store = StoreOf(app);
    if (!store)
        return Failed(E_FAIL, "not logged on");
    if (!occurrence)
        return Failed(E_INVALIDARG, "not an occurrence");
    return FromStatus(store, PimStoreDeleteFollowing(store, Record().id, recurrenceId));
}

HRESULT Appointment::SetProps(ULONG, WORD count, CEPROPVAL *values)
{
    return CatchingOutOfMemory([&]() -> HRESULT {
        if (count > 0 && !values)
            return E_POINTER;
        for (WORD i = 0; i < count; i++) {
            if (values[i].propid != PIMPR_START)
                return Failed(E_INVALIDARG, "unknown property");
            SYSTEMTIME st;
            PimTime t;
            if (!FileTimeToSystemTime(&values[i].val.filetime, &st) || !PimTimeFromSystemTime(&st, &t))
                return E_INVALIDARG;
            MoveStart(t);
        }
        return S_OK;
    });
}

// --- Recurrence pattern -----------------------------------------------------------------

class RecurrencePattern final : public Counted<IRecurrencePattern> {
public:
    Application *app;
    int64_t seriesId;

    RecurrencePattern(Application *a, int64_t id) : app(a), seriesId(id) { HoldApp(app); }
    ~RecurrencePattern() override { DropApp(app); }

    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IRecurrencePattern))
            return E_NOINTERFACE;
        *out = static_cast<IRecurrencePattern *>(this);
        AddRef();
        return S_OK;
    }

    HRESULT GetOccurrence(DATE start, IAppointment **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        PimStore *store = StoreOf(app);
        PimTime t;
        if (!store)
            return Failed(E_FAIL, "not logged on");
        if (!PimTimeFromDate(start, &t))
            return E_INVALIDARG;
        PimOccurrence o;
        HRESULT hr = StoreCall(store, [&] { return PimStoreFindOccurrence(store, seriesId, t, &o); });
        if (FAILED(hr))
            return hr;
        Appointment *a = FromOccurrence(app, o);
        if (!a)
            return E_OUTOFMEMORY;
        *out = a;
        return S_OK;
    }
};

HRESULT Appointment::GetRecurrencePattern(IRecurrencePattern **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!Recurs())
        return Failed(E_FAIL, "the appointment does not recur");
    RecurrencePattern *p = new (std::nothrow) RecurrencePattern(app, Id());
    if (!p)
        return E_OUTOFMEMORY;
    *out = p;
    return S_OK;
}

// --- Restriction filters ------------------------------------------------------------------

// Parses "[Start] <= <39508.00 AND [End] >= <39479.00 " into bounds.
// Returns false for anything else.
static bool ParseFilter(const WCHAR *text, PimBounds *b)
{
    const WCHAR *p = text;
    auto skip = [&] {
        while (*p == L' ' || *p == L'\t')
            p++;
    };
    auto word = [&](const WCHAR *w) {
        const size_t n = wcslen(w);
        if (wcsncasecmp(p, w, n) != 0)
            return false;
        p += n;
        return true;
    };
    *b = PimBounds();
    for (;;) {
        skip();
        bool start;
        if (word(L"[Start]"))
            start = true;
        else if (word(L"[End]"))
            start = false;
        else
            return false;
        skip();
        enum { LT, LE, GT, GE, EQ } op;
        if (word(L"<="))
            op = LE;
        else if (word(L">="))
            op = GE;
        else if (word(L"<"))
            op = LT;
        else if (word(L">"))
            op = GT;
        else if (word(L"="))
            op = EQ;
        else
            return false;
        skip();
        if (*p == L'<')  // the program's format puts one before each number
            p++;
        if (!(iswdigit(*p) || (*p == L'-' && iswdigit(p[1]))))
            return false;
        WCHAR *end;
        const double value = wcstod(p, &end);
        p = end;
        PimTime t;
        if (!PimTimeFromDate(value, &t))
            return false;
        PimTime &lo = start ? b->startLo : b->endLo;
        PimTime &hi = start ? b->startHi : b->endHi;
        switch (op) {
        case LT: hi = std::min(hi, t - 1); break;
        case LE: hi = std::min(hi, t); break;
        case GT: lo = std::max(lo, t + 1); break;
        case GE: lo = std::max(lo, t); break;
        case EQ: lo = std::max(lo, t), hi = std::min(hi, t); break;
        }
        skip();
        if (*p == 0)
            return true;
        if (!word(L"AND") || !(*p == L' ' || *p == L'\t'))
            return false;
    }
}

// --- Collections --------------------------------------------------------------------------

class ItemCollection final : public Counted<IPOutlookItemCollection> {
public:
    Application *app;
    bool restricted = false;
    bool includeRecurrences = false;
    bool cut = false;                  // Restrict left occurrences out
    std::vector<PimOccurrence> items;  // a restricted collection's snapshot

    // The category texts ItemSummary gave, decoded once each: a month's
    // items share a few. Past KeptTexts distinct ones a text is decoded
    // into spareText at each call.
    struct DecodedText {
        std::string utf8;
        uint64_t head;  // HeadOf(utf8)
        std::wstring wide;
    };
    static const size_t KeptTexts = 16;
    std::vector<DecodedText> texts;
    size_t lastText = 0;
    std::wstring spareText;

    // The first eight bytes of a text (zeros past its end), which tell most
    // texts apart in one comparison.
    static uint64_t HeadOf(const std::string &utf8)
    {
        uint64_t head = 0;
        memcpy(&head, utf8.data(), std::min<size_t>(utf8.size(), sizeof head));
        return head;
    }

    static bool SameText(const DecodedText &kept, const std::string &utf8, uint64_t head)
    {
        const size_t n = utf8.size();
        return kept.head == head && kept.utf8.size() == n &&
               (n <= sizeof head || memcmp(kept.utf8.data() + sizeof head, utf8.data() + sizeof head, n - sizeof head) == 0);
    }

    // The decoded text of utf8 and its key (1 + its place among the kept
    // texts, 0 for the spare one).
    const std::wstring &Decoded(const std::string &utf8, int *key)
    {
        const uint64_t head = HeadOf(utf8);
        if (lastText >= texts.size() || !SameText(texts[lastText], utf8, head)) {
            lastText = 0;
            while (lastText < texts.size() && !SameText(texts[lastText], utf8, head))
                lastText++;
        }
        if (lastText < texts.size()) {
            *key = (int)lastText + 1;
            return texts[lastText].wide;
        }
        std::wstring *into = &spareText;
        *key = 0;
        if (texts.size() < KeptTexts) {
            texts.reserve(KeptTexts);  // the kept texts never move
            texts.push_back({utf8, head, std::wstring()});
            lastText = texts.size() - 1;
            *key = (int)texts.size();
            into = &texts.back().wide;
        }
        into->resize(utf8.size() + 1);
        into->resize(DecodeInto(utf8, into->data()));
        return *into;
    }

    // What VariantTimeToSystemTime makes of t's automation date (exact for
    // whole seconds), taken from t itself: false outside years 100..9999.
    static bool SummaryTime(PimTime t, SYSTEMTIME *out)
    {
        static const long firstDay = DaysFromCivil(100, 1, 1), lastDay = DaysFromCivil(9999, 12, 31);
        int64_t days = t / SecondsPerDay;
        if (days * SecondsPerDay > t)
            days--;
        if (days < firstDay || days > lastDay)
            return false;
        SystemTimeOfDay((long)days, (long)(t - days * SecondsPerDay), out);
        return true;
    }

    HRESULT Summarize(const PimEventFields &f, int64_t id, bool recurring, PoomItemSummary *out)
    {
        if (!SummaryTime(f.start, &out->start) || !SummaryTime(f.end, &out->end))
            return Failed(E_INVALIDARG, "a date outside years 100..9999");
        out->allDay = f.allDay ? VARIANT_TRUE : VARIANT_FALSE;
        out->recurring = recurring ? VARIANT_TRUE : VARIANT_FALSE;
        out->oid = (long)id;
        out->sensitivity = f.sensitivity;
        out->busyStatus = f.busyStatus;
        const std::wstring &categories = Decoded(f.categories, &out->categoriesKey);
        out->categories = categories.c_str();
        out->categoriesLength = categories.size();
        return S_OK;
    }

    // The summary through the item's object: a folder's whole collection, a
    // series as one item.
    HRESULT SummaryOfObject(int index, PoomItemSummary *out)
    {
        IDispatch *dispatch = nullptr;
        const HRESULT hr = Item(index, &dispatch);
        if (FAILED(hr))
            return hr;
        Appointment *a = static_cast<Appointment *>(static_cast<IAppointment *>(dispatch));
        const HRESULT summarized = CatchingOutOfMemory(
            [&] { return Summarize(a->Fields(), a->Id(), a->Recurs(), out); });
        a->Release();
        return summarized;
    }

    explicit ItemCollection(Application *a) : app(a) { HoldApp(app); }
    ~ItemCollection() override
    {
        if (restricted)
            GiveItemArray(app, &items);
        DropApp(app);
    }

    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IPOutlookItemCollection))
            return E_NOINTERFACE;
        *out = static_cast<IPOutlookItemCollection *>(this);
        AddRef();
        return S_OK;
    }

    // The folder's whole collection is read when asked, so it follows the store.
    HRESULT Refresh()
    {
        if (restricted)
            return S_OK;
        PimStore *store = StoreOf(app);
        if (!store)
            return Failed(E_FAIL, "not logged on");
        return StoreCall(store, [&] { return PimStoreQuery(store, PimBounds(), includeRecurrences, &items); });
    }

    HRESULT Restrict(const WCHAR *filter, IPOutlookItemCollection **out) override
    {
        if (!out || !filter)
            return E_POINTER;
        *out = nullptr;
        PimStore *store = StoreOf(app);
        if (!store)
            return Failed(E_FAIL, "not logged on");
        PimBounds bounds;
        if (!ParseFilter(filter, &bounds))
            return Failed(E_INVALIDARG, "malformed restriction");
        ItemCollection *c = new (std::nothrow) ItemCollection(app);
        if (!c)
            return E_OUTOFMEMORY;
        c->restricted = true;
        c->includeRecurrences = includeRecurrences;
        TakeItemArray(app, &c->items);
        const HRESULT hr = StoreCall(store, [&] { return PimStoreQuery(store, bounds, includeRecurrences, &c->items); });
        if (FAILED(hr)) {
            c->Release();
            return hr;
        }
        c->cut = PimStoreQueryWasCut(store);
        *out = c;
        return S_OK;
    }

    HRESULT get_Cut(VARIANT_BOOL *out) override
    {
        if (!out)
            return E_POINTER;
        *out = cut ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT get_Count(int *count) override
    {
        if (!count)
            return E_POINTER;
        const HRESULT hr = Refresh();
        if (FAILED(hr))
            return hr;
        *count = (int)items.size();
        return S_OK;
    }

    HRESULT Item(int index, IDispatch **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!restricted && items.empty()) {
            const HRESULT hr = Refresh();
            if (FAILED(hr))
                return hr;
        }
        if (index < 1 || index > (int)items.size())
            return E_INVALIDARG;
        const PimOccurrence &o = items[(size_t)index - 1];
        // A month's reading asks for every item in turn and reads its
        // categories, which lie apart from the records: those of the next
        // are fetched into the cache meanwhile.
        if ((size_t)index < items.size())
            __builtin_prefetch(items[(size_t)index].categories.data());
        Appointment *a;
        if (o.recurring && !includeRecurrences) {
            // A series as one item: the whole record.
            PimStore *store = StoreOf(app);
            a = new (std::nothrow) Appointment(app);
            if (!a)
                return E_OUTOFMEMORY;
            const HRESULT hr = StoreCall(store, [&] { return PimStoreGet(store, o.id, &a->Record()); });
            if (FAILED(hr)) {
                a->Release();
                return hr;
            }
        } else if ((a = restricted ? ViewOfOccurrence(app, o, static_cast<IPOutlookItemCollection *>(this))
                                   : FromOccurrence(app, o)) == nullptr) {
            // (the folder's whole collection is read again when asked, so
            // its items take copies)
            return E_OUTOFMEMORY;
        }
        *out = static_cast<IAppointment *>(a);
        return S_OK;
    }

    HRESULT ItemSummary(int index, PoomItemSummary *out) override
    {
        if (!out)
            return E_POINTER;
        if (!restricted || index < 1 || index > (int)items.size() ||
            (items[(size_t)index - 1].recurring && !includeRecurrences))
            return SummaryOfObject(index, out);
        const PimOccurrence &o = items[(size_t)index - 1];
        // As Item: the next item's categories are fetched meanwhile.
        if ((size_t)index < items.size())
            __builtin_prefetch(items[(size_t)index].categories.data());
        return CatchingOutOfMemory([&] { return Summarize(o, o.id, o.recurring, out); });
    }

    HRESULT put_IncludeRecurrences(VARIANT_BOOL include) override
    {
        includeRecurrences = include != VARIANT_FALSE;
        if (!restricted)
            items.clear();
        return S_OK;
    }
};

class Folder final : public Counted<IFolder> {
public:
    Application *app;

    explicit Folder(Application *a) : app(a) { HoldApp(app); }
    ~Folder() override { DropApp(app); }

    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IFolder))
            return E_NOINTERFACE;
        *out = static_cast<IFolder *>(this);
        AddRef();
        return S_OK;
    }

    HRESULT get_Items(IPOutlookItemCollection **out) override
    {
        if (!out)
            return E_POINTER;
        ItemCollection *c = new (std::nothrow) ItemCollection(app);
        *out = c;
        return c ? S_OK : E_OUTOFMEMORY;
    }
};

// --- Application ---------------------------------------------------------------------------

class Application final : public Counted<IPOutlookApp2> {
public:
    PimStore *given = nullptr;  // a store of the caller's, not closed here
    PimStore *store = nullptr;  // open between Logon and Logoff
    std::vector<PimOccurrence> spareItems;  // an old snapshot, kept for its room

    ~Application() override
    {
        ForgetWatch();
        if (store && store != given)
            PimStoreCloseShared(store);
    }

    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IPOutlookApp2))
            return E_NOINTERFACE;
        *out = static_cast<IPOutlookApp2 *>(this);
        AddRef();
        return S_OK;
    }

    // The store's changes by other programs are told to window.
    void Watch(HWND window)
    {
        Watched = {this, window, 0, false};
    }

    void ForgetWatch()
    {
        if (Watched.app == this)
            Watched = {};
    }

    HRESULT Logon(HWND window) override
    {
        return CatchingOutOfMemory([&]() -> HRESULT {
            if (store)
                return S_OK;
            if (given) {
                store = given;
                Watch(window);
                return S_OK;
            }
            PimStatus status;
            std::string error;
            store = PimStoreOpenShared(&status, &error);
            if (!store)
                SetLastError(PimStatusErrorCode(status));
            else
                Watch(window);
            return store ? S_OK : Failed(E_FAIL, error);
        });
    }

    HRESULT Logoff() override
    {
        ForgetWatch();
        if (store && store != given)
            PimStoreCloseShared(store);
        store = nullptr;
        return S_OK;
    }

    HRESULT GetDefaultFolder(int folder, IFolder **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (folder != olFolderCalendar)
            return E_INVALIDARG;
        if (!store)
            return Failed(E_FAIL, "not logged on");
        Folder *f = new (std::nothrow) Folder(this);
        *out = f;
        return f ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT CreateItem(int itemType, IDispatch **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (itemType != olAppointmentItem)
            return E_INVALIDARG;
        Appointment *a = new (std::nothrow) Appointment(this);
        if (!a)
            return E_OUTOFMEMORY;
        SYSTEMTIME now;
        GetLocalTime(&now);
        PimTime t = 0;
        PimTimeFromSystemTime(&now, &t);
        a->Record().start = (t / 3600 + 1) * 3600;
        a->Record().end = a->Record().start + 3600;
        *out = static_cast<IAppointment *>(a);
        return S_OK;
    }

    // Reads a stored appointment into a new object.
    HRESULT Fetch(CEOID oid, Appointment **out)
    {
        *out = nullptr;
        if (!store)
            return Failed(E_FAIL, "not logged on");
        Appointment *a = new (std::nothrow) Appointment(this);
        if (!a)
            return E_OUTOFMEMORY;
        const HRESULT hr = StoreCall(store, [&] { return PimStoreGet(store, oid, &a->Record()); });
        if (FAILED(hr)) {
            a->Release();
            return hr;
        }
        *out = a;
        return S_OK;
    }

    HRESULT GetItemFromOid(CEOID oid, IDispatch **out) override
    {
        if (!out)
            return E_POINTER;
        Appointment *a;
        const HRESULT hr = Fetch(oid, &a);
        *out = a ? static_cast<IAppointment *>(a) : nullptr;
        return hr;
    }

    HRESULT GetItemFromOidEx(CEOID oid, DWORD, IItem **out) override
    {
        if (!out)
            return E_POINTER;
        Appointment *a;
        const HRESULT hr = Fetch(oid, &a);
        *out = a ? static_cast<IItem *>(a) : nullptr;
        return hr;
    }

    HRESULT SystemTimeToVariantTime(SYSTEMTIME *in, DATE *out) override
    {
        if (!in || !out)
            return E_POINTER;
        return ::SystemTimeToVariantTime(in, out) ? S_OK : E_INVALIDARG;
    }

    HRESULT VariantTimeToSystemTime(DATE in, SYSTEMTIME *out) override
    {
        if (!out)
            return E_POINTER;
        return ::VariantTimeToSystemTime(in, out) ? S_OK : E_INVALIDARG;
    }
};

static PimStore *StoreOf(Application *app)
{
    return app->store;
}

static void TakeItemArray(Application *app, std::vector<PimOccurrence> *items)
{
    items->swap(app->spareItems);
}

static void GiveItemArray(Application *app, std::vector<PimOccurrence> *items)
{
    // The records stay: the next query writes over them, their strings
    // keeping their room.
    if (items->capacity() > app->spareItems.capacity())
        items->swap(app->spareItems);
}

static void HoldApp(Application *app)
{
    app->AddRef();
}

static void DropApp(Application *app)
{
    app->Release();
}

HRESULT PoomCreateApplication(IPOutlookApp2 **out)
{
    if (!out)
        return E_POINTER;
    Application *app = new (std::nothrow) Application;
    *out = app;
    return app ? S_OK : E_OUTOFMEMORY;
}

HRESULT PoomCreateApplicationOnStore(PimStore *store, IPOutlookApp2 **out)
{
    if (!out)
        return E_POINTER;
    if (!store)
        return (*out = nullptr), E_INVALIDARG;
    Application *app = new (std::nothrow) Application;
    if (app)
        app->given = store;
    *out = app;
    return app ? S_OK : E_OUTOFMEMORY;
}

PimStore *PoomStoreOf(IPOutlookApp2 *app)
{
    return app ? static_cast<Application *>(app)->store : nullptr;
}

void PoomRest(void)
{
    PimStoreReleaseMapping(Watched.app ? StoreOf(Watched.app) : nullptr);
}

HWND PoomTakeRemoteChange(void)
{
    PimStore *store = Watched.app ? StoreOf(Watched.app) : nullptr;
    int64_t version = 0;
    if (store == nullptr || Watched.window == nullptr || PimStoreDataVersion(store, &version) != PIM_OK)
        return nullptr;
    const bool changed = Watched.noted && version != Watched.version;
    Watched.version = version;
    Watched.noted = true;
    return changed ? Watched.window : nullptr;
}
