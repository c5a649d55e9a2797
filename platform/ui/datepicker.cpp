// The date picker in its up-down style: the date as "YYYY/MM/DD" with one
// field picked, and two arrows on the right that step that field. Left and
// Right pick a field, Up and Down step it, digits typed replace it, taps
// pick a field or press an arrow.
#include "platform/ui/internal.h"

#include "platform/base/kernel.h"

#include <algorithm>
#include <cwchar>

static const int FirstYear = 1601, LastYear = 9999;

static int DaysOf(int year, int month)
{
    return (int)(DaysFromCivil(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1) -
                 DaysFromCivil(year, month, 1));
}

// Keeps the date valid, fills in its weekday and the window's text (which
// the driver's dump shows).
static void NormaliseDate(HWND hwnd)
{
    SYSTEMTIME &d = hwnd->date;
    d.wYear = (WORD)std::clamp<int>(d.wYear, FirstYear, LastYear);
    d.wMonth = (WORD)std::clamp<int>(d.wMonth, 1, 12);
    d.wDay = (WORD)std::clamp<int>(d.wDay, 1, DaysOf(d.wYear, d.wMonth));
    const long days = DaysFromCivil(d.wYear, d.wMonth, d.wDay);
    d.wDayOfWeek = (WORD)(((days + 4) % 7 + 7) % 7);
    WCHAR text[16];
    swprintf(text, 16, L"%04d/%02d/%02d", d.wYear, d.wMonth, d.wDay);
    hwnd->text = text;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Tells the dialog as a date-time change would.
static void NotifyChange(HWND hwnd)
{
    if (hwnd->parent)
        SendMessage(hwnd->parent, WM_COMMAND, MAKEWPARAM(hwnd->id, 0), (LPARAM)HandleOf(hwnd));
}

// Puts the digits typed into the picked field, as far as the date allows
// (a month of 0 is January, a day past the month's end its last day).
static void TakeTypedDigits(HWND hwnd)
{
    if (hwnd->typed.empty())
        return;
    const int value = (int)wcstol(hwnd->typed.c_str(), nullptr, 10);
    hwnd->typed.clear();
    SYSTEMTIME &d = hwnd->date;
    if (hwnd->field == 0)
        d.wYear = (WORD)std::clamp(value, FirstYear, LastYear);
    else if (hwnd->field == 1)
        d.wMonth = (WORD)std::clamp(value, 1, 12);
    else
        d.wDay = (WORD)std::clamp(value, 1, 31);
    NormaliseDate(hwnd);
    NotifyChange(hwnd);
}

// A digit typed into the picked field. The field is taken, and the next
// one picked, once it is full: four digits of a year, two of a month or
// day, or one that no further digit could extend ("4" as a month).
static void TypeDigit(HWND hwnd, wchar_t digit)
{
    hwnd->typed += digit;
    const int value = (int)wcstol(hwnd->typed.c_str(), nullptr, 10);
    const int most = hwnd->field == 0 ? 4 : 2;
    const int highest = hwnd->field == 0 ? LastYear : hwnd->field == 1 ? 12 : DaysOf(hwnd->date.wYear, hwnd->date.wMonth);
    const bool full = (int)hwnd->typed.size() >= most || (hwnd->field > 0 && value * 10 > highest);
    if (full) {
        TakeTypedDigits(hwnd);
        if (hwnd->field < 2)
            hwnd->field++;
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

static void StepField(HWND hwnd, int delta)
{
    TakeTypedDigits(hwnd);
    SYSTEMTIME &d = hwnd->date;
    if (hwnd->field == 0) {
        d.wYear = (WORD)std::clamp<int>(d.wYear + delta, FirstYear, LastYear);
    } else if (hwnd->field == 1) {
        const int m = (d.wMonth - 1 + delta + 12) % 12 + 1;
        d.wMonth = (WORD)m;
    } else {
        const int n = DaysOf(d.wYear, d.wMonth);
        d.wDay = (WORD)((d.wDay - 1 + delta + n) % n + 1);
    }
    NormaliseDate(hwnd);
    NotifyChange(hwnd);
}

static int ArrowWidth(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return std::min<int>(r.right / 3, (16 * GetSystemMetrics(SM_CXVSCROLL) + 6) / 13);
}

// The text's three fields share the space left of the arrows:
// 4 + 1 + 2 + 1 + 2 characters.
static RECT FieldRect(HWND hwnd, int field)
{
    RECT r;
    GetClientRect(hwnd, &r);
    const int width = r.right - ArrowWidth(hwnd);
    const int starts[] = {0, 5, 8, 10};
    return {width * starts[field] / 10, 0, width * (starts[field] + (field == 0 ? 4 : 2)) / 10, r.bottom};
}

static void PaintDatePicker(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, hwnd->font ? hwnd->font : (HFONT)GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    const RECT picked = FieldRect(hwnd, hwnd->field);
    if (WindowRecord(GetFocus()) == hwnd)
        FillRect(dc, &picked, GetSysColorBrush(COLOR_HIGHLIGHT));
    WCHAR parts[3][8];
    swprintf(parts[0], 8, L"%04d", hwnd->date.wYear);
    swprintf(parts[1], 8, L"%02d", hwnd->date.wMonth);
    swprintf(parts[2], 8, L"%02d", hwnd->date.wDay);
    if (!hwnd->typed.empty())
        swprintf(parts[hwnd->field], 8, L"%ls", hwnd->typed.c_str());
    for (int f = 0; f < 3; f++) {
        RECT fr = FieldRect(hwnd, f);
        SetTextColor(dc, GetSysColor(f == hwnd->field && WindowRecord(GetFocus()) == hwnd ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        DrawText(dc, parts[f], -1, &fr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (f < 2) {
            RECT slash = {fr.right, 0, FieldRect(hwnd, f + 1).left, r.bottom};
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            DrawText(dc, L"/", 1, &slash, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    // The up and down arrows.
    const int aw = ArrowWidth(hwnd);
    RECT up = {r.right - aw, 0, r.right, r.bottom / 2}, down = {r.right - aw, r.bottom / 2, r.right, r.bottom};
    for (RECT *box : {&up, &down}) {
        RECT edge = *box;
        FillRect(dc, box, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
        const int cx = (box->left + box->right) / 2, cy = (box->top + box->bottom) / 2;
        const int s = std::max<int>(2, (box->bottom - box->top) / 4);
        POINT tri[3];
        if (box == &up)
            tri[0] = {cx, cy - s / 2 - 1}, tri[1] = {cx - s, cy + s / 2}, tri[2] = {cx + s, cy + s / 2};
        else
            tri[0] = {cx, cy + s / 2 + 1}, tri[1] = {cx - s, cy - s / 2}, tri[2] = {cx + s, cy - s / 2};
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        Polygon(dc, tri, 3);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

LRESULT DatePickerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    switch (msg) {
    case WM_CREATE:
        GetLocalTime(&hwnd->date);
        hwnd->date.wHour = hwnd->date.wMinute = hwnd->date.wSecond = hwnd->date.wMilliseconds = 0;
        NormaliseDate(hwnd);
        return 0;
    case WM_PAINT:
        PaintDatePicker(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_KILLFOCUS:
        TakeTypedDigits(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        TakeTypedDigits(hwnd);
        RECT r;
        GetClientRect(hwnd, &r);
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (x >= r.right - ArrowWidth(hwnd)) {
            StepField(hwnd, y < r.bottom / 2 ? 1 : -1);
            return 0;
        }
        for (int f = 0; f < 3; f++)
            if (x < FieldRect(hwnd, f).right || f == 2) {
                hwnd->field = f;
                break;
            }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam >= '0' && wParam <= '9' && !ControlKeyDown()) {
            TypeDigit(hwnd, (wchar_t)wParam);
            return 0;
        }
        if (wParam != VK_UP && wParam != VK_DOWN)
            TakeTypedDigits(hwnd);
        switch (wParam) {
        case VK_LEFT:
            hwnd->field = (hwnd->field + 2) % 3;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case VK_RIGHT:
            hwnd->field = (hwnd->field + 1) % 3;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case VK_UP:
        case VK_DOWN:
            StepField(hwnd, wParam == VK_UP ? 1 : -1);
            return 0;
        }
        // Enter, Escape and the rest belong to the dialog.
        return hwnd->parent ? SendMessage(hwnd->parent, msg, wParam, lParam) : 0;
    case WM_CHAR:
        return 0;  // digits came with their keys
    case DTM_GETSYSTEMTIME:
        if (lParam == 0)
            return GDT_ERROR;
        TakeTypedDigits(hwnd);
        *(SYSTEMTIME *)lParam = hwnd->date;
        return GDT_VALID;
    case DTM_SETSYSTEMTIME:
        if (wParam != GDT_VALID || lParam == 0)
            return FALSE;
        hwnd->typed.clear();
        hwnd->date = *(const SYSTEMTIME *)lParam;
        hwnd->date.wHour = hwnd->date.wMinute = hwnd->date.wSecond = hwnd->date.wMilliseconds = 0;
        NormaliseDate(hwnd);
        return TRUE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
