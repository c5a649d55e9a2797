#include "appointments/appt_lists.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "categories/list_links.h"
#include "platform/pim/poom.h"

ApptItem *MonthAppointments;

// The collection the month's items were read from; null while none.
static IPOutlookItemCollection *MonthSource;

// --- The month's blocks --------------------------------------------------------

// The items of the displayed month, their links and their strings lie in
// blocks that are given back together when the month's items are freed: a
// month of tens of thousands of occurrences costs a few allocations instead
// of five an occurrence, and its end costs no walk over them.
struct MonthBlock {
    MonthBlock *next;
    size_t size;  // bytes after the header
    size_t used;
};

// Blocks are this large at least; the blocks of a month, up to
// MonthBlocksKept bytes of them, are kept for the next.
static const size_t MonthBlockBytes = 256 * 1024;
static const size_t MonthBlocksKept = 16 * 1024 * 1024;
static const size_t MonthAlign = alignof(std::max_align_t);

static MonthBlock *FirstBlock;    // the blocks in order of use
static MonthBlock *CurrentBlock;  // the one being filled (null: none yet)

static size_t Rounded(size_t bytes)
{
    return (bytes + MonthAlign - 1) / MonthAlign * MonthAlign;
}

static unsigned char *BlockBytes(MonthBlock *b)
{
    return (unsigned char *)b + Rounded(sizeof(MonthBlock));
}

// A new block after the current one of room for bytes at least. Null when
// memory runs out.
static MonthBlock *AddBlock(size_t bytes)
{
    const size_t size = bytes > MonthBlockBytes ? bytes : MonthBlockBytes;
    MonthBlock *b = (MonthBlock *)malloc(Rounded(sizeof(MonthBlock)) + size);
    if (b == nullptr)
        return nullptr;
    b->size = size;
    b->used = 0;
    b->next = CurrentBlock != nullptr ? CurrentBlock->next : nullptr;
    if (CurrentBlock != nullptr)
        CurrentBlock->next = b;
    else
        FirstBlock = b;
    return b;
}

// Zeroed room of bytes in the month's blocks. Null when memory runs out.
static void *MonthAlloc(size_t bytes)
{
    bytes = Rounded(bytes);
    if (CurrentBlock == nullptr)
        CurrentBlock = FirstBlock != nullptr ? FirstBlock : AddBlock(bytes);
    // A kept block too small for a large request is passed over.
    while (CurrentBlock != nullptr && CurrentBlock->size - CurrentBlock->used < bytes)
        CurrentBlock = CurrentBlock->next != nullptr ? CurrentBlock->next : AddBlock(bytes);
    if (CurrentBlock == nullptr)
        return nullptr;
    void *room = BlockBytes(CurrentBlock) + CurrentBlock->used;
    CurrentBlock->used += bytes;
    memset(room, 0, bytes);
    return room;
}

// Empties every block, keeping the first ones up to MonthBlocksKept bytes.
static void ReleaseMonthBlocks(void)
{
    size_t kept = 0;
    MonthBlock **link = &FirstBlock;
    while (*link != nullptr) {
        MonthBlock *b = *link;
        if (kept + b->size > MonthBlocksKept && kept > 0) {
            *link = b->next;
            free(b);
            continue;
        }
        kept += b->size;
        b->used = 0;
        link = &b->next;
    }
    CurrentBlock = nullptr;
}

// --- Items and links -----------------------------------------------------------

WCHAR *CopyMonthString(const WCHAR *text, size_t length)
{
    WCHAR *copy = (WCHAR *)MonthAlloc((length + 1) * sizeof *copy);
    if (copy != nullptr && length > 0)
        wmemcpy(copy, text, length);
    return copy;
}

void SetMonthSource(IPOutlookItemCollection *source)
{
    if (source != nullptr)
        source->AddRef();
    if (MonthSource != nullptr)
        MonthSource->Release();
    MonthSource = source;
}

// A copy of a string property of appt in the month's blocks; null when it
// cannot be read or copied.
static WCHAR *CopyText(IAppointment *appt, HRESULT (IAppointment::*get)(BSTR *))
{
    BSTR text = nullptr;
    if (FAILED((appt->*get)(&text)))
        return nullptr;
    WCHAR *copy = CopyMonthString(text != nullptr ? text : L"", SysStringLen(text));
    SysFreeString(text);
    return copy;
}

// Reads the item's texts from the month's source, once.
static void ReadTexts(const ApptItem *item)
{
    ApptTexts *texts = &item->texts;
    if (texts->read || texts->subject != nullptr)
        return;
    texts->read = 1;
    IDispatch *dispatch = nullptr;
    if (MonthSource == nullptr || item->index <= 0 || FAILED(MonthSource->Item(item->index, &dispatch)) ||
        dispatch == nullptr)
        return;
    IAppointment *appt = nullptr;
    const HRESULT hr = dispatch->QueryInterface(IID_IAppointment, (void **)&appt);
    dispatch->Release();
    if (FAILED(hr) || appt == nullptr)
        return;
    texts->subject = CopyText(appt, &IAppointment::get_Subject);
    texts->location = CopyText(appt, &IAppointment::get_Location);
    appt->Release();
}

const WCHAR *ApptSubject(const ApptItem *item)
{
    ReadTexts(item);
    return item->texts.subject != nullptr ? item->texts.subject : L"";
}

const WCHAR *ApptLocation(const ApptItem *item)
{
    ReadTexts(item);
    return item->texts.location != nullptr ? item->texts.location : L"";
}

ApptItem *AppendApptItem(void)
{
    ApptItem *item = (ApptItem *)MonthAlloc(sizeof *item);
    if (item == nullptr)
        return nullptr;
    ListAppend(&MonthAppointments, item);
    return item;
}

DayApptLink *AppendDayApptLink(int cell, ApptItem *item)
{
    DayApptLink *link = (DayApptLink *)MonthAlloc(sizeof *link);
    if (link == nullptr)
        return nullptr;
    link->appt = item;
    DayCell *c = &MonthModel.cells[cell];
    ListAppend(&c->appts, link);
    c->apptCount++;
    return link;
}

void FreeMonthAppointments(void)
{
    SetMonthSource(nullptr);
    MonthAppointments = nullptr;
    ReleaseMonthBlocks();
}

void FreeDayAppts(int cell)
{
    DayCell *c = &MonthModel.cells[cell];
    c->appts = nullptr;  // the links go with the month's blocks
    c->apptCount = 0;
}
