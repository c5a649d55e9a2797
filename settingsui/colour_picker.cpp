#include "settingsui/colour_picker.h"

#include "resources/dialogs.h"
#include "screen/scaling.h"
#include "settingsui/colour_convert.h"

#include <algorithm>
#include <cwchar>
#include <initializer_list>

// The picker's state; the dialog is modal, so one is enough. Both forms of
// the colour are kept, and only the one that was not edited is recomputed,
// so a typed value stays exactly as typed.
static struct {
    BYTE red, green, blue;
    int hue, saturation, lightness;
    COLORREF *colour;  // the caller's
    LPCWSTR title;     // the caller's: the colour's name
    HBITMAP swatch, hueStrip, saturationBar, lightnessBar;
} PickerState;

// Widest values of the six boxes: three digits each.
#define PICKER_DIGITS 3

intptr_t PickColour(HWND owner, COLORREF *colour, LPCWSTR title)
{
    PickerState.title = title;
    return DialogBoxParam((HINSTANCE)GetWindowLong(owner, GWL_HINSTANCE), MAKEINTRESOURCE(IDD_COLOUR_PICKER), owner,
                          ColourPickerDialog, (LPARAM)colour);
}

static void UpdateRgbFromHsl(void)
{
    HslToRgb(PickerState.hue, PickerState.saturation, PickerState.lightness, &PickerState.red, &PickerState.green,
             &PickerState.blue);
}

static void UpdateHslFromRgb(void)
{
    RgbToHsl(PickerState.red, PickerState.green, PickerState.blue, &PickerState.hue, &PickerState.saturation,
             &PickerState.lightness);
}

static void FillGradient(HDC dc, int left, int right, int height, COLORREF from, COLORREF to)
{
    TRIVERTEX v[2] = {
        {left, 0, (COLOR16)(GetRValue(from) << 8), (COLOR16)(GetGValue(from) << 8), (COLOR16)(GetBValue(from) << 8), 0},
        {right, height, (COLOR16)(GetRValue(to) << 8), (COLOR16)(GetGValue(to) << 8), (COLOR16)(GetBValue(to) << 8), 0},
    };
    GRADIENT_RECT mesh = {0, 1};
    GradientFill(dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
}

static COLORREF HslColour(int hue, int saturation, int lightness)
{
    BYTE r, g, b;
    HslToRgb(hue, saturation, lightness, &r, &g, &b);
    return RGB(r, g, b);
}

static void DrawPreviews(void)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return;
    const int h = PickerState.hue, s = PickerState.saturation, l = PickerState.lightness;
    HGDIOBJ old = nullptr;
    if (PickerState.swatch) {
        old = SelectObject(dc, PickerState.swatch);
        RECT all = {0, 0, ScaleX(120), ScaleY(50)};
        HBRUSH brush = CreateSolidBrush(RGB(PickerState.red, PickerState.green, PickerState.blue));
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    if (PickerState.hueStrip) {
        SelectObject(dc, PickerState.hueStrip);
        // A wide pen is centred on its line, so the strip's last column
        // would stay unpainted: it takes the colour of the last line.
        RECT all = {0, 0, ScaleX(180), ScaleY(15)};
        HBRUSH edge = CreateSolidBrush(HslColour(358, s, l));
        FillRect(dc, &all, edge);
        DeleteObject(edge);
        HGDIOBJ ownPen = nullptr;
        HPEN pen = nullptr;
        for (int i = 0; i < 180; i++) {
            HPEN next = CreatePen(PS_SOLID, ScaleX(1), HslColour(2 * i, s, l));
            HGDIOBJ previous = SelectObject(dc, next);
            if (pen)
                DeleteObject(pen);
            else
                ownPen = previous;
            pen = next;
            MoveToEx(dc, ScaleX(i), 0, nullptr);
            LineTo(dc, ScaleX(i), ScaleY(15));
        }
        SelectObject(dc, ownPen);
        DeleteObject(pen);
    }
    if (PickerState.saturationBar) {
        SelectObject(dc, PickerState.saturationBar);
        FillGradient(dc, 0, ScaleX(180), ScaleY(15), HslColour(h, 0, l), HslColour(h, 100, l));
    }
    if (PickerState.lightnessBar) {
        SelectObject(dc, PickerState.lightnessBar);
        FillGradient(dc, 0, ScaleX(90), ScaleY(15), HslColour(h, s, 0), HslColour(h, s, 50));
        FillGradient(dc, ScaleX(90), ScaleX(180), ScaleY(15), HslColour(h, s, 50), HslColour(h, s, 100));
    }
    if (old)
        SelectObject(dc, old);
    DeleteDC(dc);
}

static void WriteBox(HWND dialog, int id, int value)
{
    WCHAR text[PICKER_DIGITS + 1];
    swprintf(text, PICKER_DIGITS + 1, L"%d", value);
    SetDlgItemText(dialog, id, text);
}

static void Refresh(HWND dialog)
{
    WriteBox(dialog, IDC_RED_EDIT, PickerState.red);
    WriteBox(dialog, IDC_GREEN_EDIT, PickerState.green);
    WriteBox(dialog, IDC_BLUE_EDIT, PickerState.blue);
    WriteBox(dialog, IDC_HUE_EDIT, PickerState.hue);
    WriteBox(dialog, IDC_SAT_EDIT, PickerState.saturation);
    WriteBox(dialog, IDC_LUM_EDIT, PickerState.lightness);
    DrawPreviews();
    InvalidateRect(dialog, nullptr, FALSE);
    UpdateWindow(dialog);
}

static void MoveTrackbars(HWND dialog)
{
    SendDlgItemMessage(dialog, IDC_HUE_BAR, TBM_SETPOS, TRUE, PickerState.hue);
    SendDlgItemMessage(dialog, IDC_SAT_BAR, TBM_SETPOS, TRUE, PickerState.saturation);
    SendDlgItemMessage(dialog, IDC_LUM_BAR, TBM_SETPOS, TRUE, PickerState.lightness);
}

static void SetUpTrackbar(HWND dialog, int id, int max, int pos)
{
    SendDlgItemMessage(dialog, id, TBM_SETRANGE, TRUE, MAKELPARAM(0, max));
    SendDlgItemMessage(dialog, id, TBM_SETPOS, TRUE, pos);
    SendDlgItemMessage(dialog, id, TBM_SETPAGESIZE, 0, 1);
}

static void ReleaseBitmaps(HWND dialog)
{
    HBITMAP *bitmaps[] = {&PickerState.swatch, &PickerState.hueStrip, &PickerState.saturationBar,
                          &PickerState.lightnessBar};
    for (int i = 0; i < 4; i++) {
        SendDlgItemMessage(dialog, IDC_PICK_SWATCH + i, STM_SETIMAGE, IMAGE_BITMAP, 0);
        if (*bitmaps[i])
            DeleteObject(*bitmaps[i]);
        *bitmaps[i] = nullptr;
    }
}

static void Layout(HWND dialog);

static void Open(HWND dialog, COLORREF *colour)
{
    SHINITDLGINFO info = {SHIDIM_FLAGS, dialog,
                          SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU};
    SHInitDialog(&info);
    // A dialog made at the work area's size already is not resized, so no
    // WM_SIZE places the buttons: they are placed here.
    Layout(dialog);
    if (PickerState.title && *PickerState.title)
        SetWindowText(dialog, PickerState.title);
    PickerState.colour = colour;
    const COLORREF c = colour ? *colour : 0;
    PickerState.red = GetRValue(c);
    PickerState.green = GetGValue(c);
    PickerState.blue = GetBValue(c);
    UpdateHslFromRgb();
    CreateWindow(L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, ScaleX(20), ScaleY(10), ScaleX(120), ScaleY(50),
                 dialog, (HMENU)IDC_PICK_SWATCH, nullptr, nullptr);
    const int stripY[] = {68, 110, 150};
    for (int i = 0; i < 3; i++)
        CreateWindow(L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, ScaleX(50), ScaleY(stripY[i]), ScaleX(180),
                     ScaleY(15), dialog, (HMENU)(intptr_t)(IDC_PICK_HUE + i), nullptr, nullptr);
    SetUpTrackbar(dialog, IDC_HUE_BAR, 360, PickerState.hue);
    SetUpTrackbar(dialog, IDC_SAT_BAR, 100, PickerState.saturation);
    SetUpTrackbar(dialog, IDC_LUM_BAR, 100, PickerState.lightness);
    HDC dc = GetDC(dialog);
    PickerState.swatch = CreateCompatibleBitmap(dc, ScaleX(120), ScaleY(50));
    PickerState.hueStrip = CreateCompatibleBitmap(dc, ScaleX(180), ScaleY(15));
    PickerState.saturationBar = CreateCompatibleBitmap(dc, ScaleX(180), ScaleY(15));
    PickerState.lightnessBar = CreateCompatibleBitmap(dc, ScaleX(180), ScaleY(15));
    ReleaseDC(dialog, dc);
    for (int id : {IDC_RED_EDIT, IDC_GREEN_EDIT, IDC_BLUE_EDIT, IDC_HUE_EDIT, IDC_SAT_EDIT, IDC_LUM_EDIT})
        SendDlgItemMessage(dialog, id, EM_LIMITTEXT, PICKER_DIGITS, 0);
    Refresh(dialog);
}

// A trackbar moved: its position becomes the hue, saturation or lightness.
// Moves while the thumb is dragged are left until it is let go.
static void TrackbarMoved(HWND dialog, WPARAM wParam, HWND bar)
{
    switch (LOWORD(wParam)) {
    case TB_LINEUP:
    case TB_LINEDOWN:
    case TB_PAGEUP:
    case TB_PAGEDOWN:
    case TB_THUMBPOSITION:
    case TB_TOP:
    case TB_BOTTOM:
        break;
    default:
        return;
    }
    const int pos = (int)SendMessage(bar, TBM_GETPOS, 0, 0);
    switch (GetDlgCtrlID(bar)) {
    case IDC_HUE_BAR:
        PickerState.hue = pos;
        break;
    case IDC_SAT_BAR:
        PickerState.saturation = pos;
        break;
    case IDC_LUM_BAR:
        PickerState.lightness = pos;
        break;
    default:
        return;
    }
    UpdateRgbFromHsl();
    Refresh(dialog);
}

// The number typed into a box: leading digits of its first 7 characters,
// 0 without digits.
static long ReadBox(HWND dialog, int id)
{
    WCHAR text[8] = {0};
    GetDlgItemText(dialog, id, text, 8);
    long value = 0;
    for (const WCHAR *c = text; *c >= L'0' && *c <= L'9'; c++)
        value = value * 10 + (*c - L'0');
    return value;
}

// A box lost the focus: its number takes effect, held to the range of what
// it edits, and the other form follows.
static void BoxLeft(HWND dialog, int id)
{
    const long value = ReadBox(dialog, id);
    switch (id) {
    case IDC_HUE_EDIT:
    case IDC_SAT_EDIT:
    case IDC_LUM_EDIT: {
        int *field = id == IDC_HUE_EDIT ? &PickerState.hue : id == IDC_SAT_EDIT ? &PickerState.saturation
                                                                               : &PickerState.lightness;
        *field = (int)std::min<long>(value, id == IDC_HUE_EDIT ? 360 : 100);
        UpdateRgbFromHsl();
        break;
    }
    case IDC_RED_EDIT:
    case IDC_GREEN_EDIT:
    case IDC_BLUE_EDIT: {
        BYTE *field = id == IDC_RED_EDIT ? &PickerState.red : id == IDC_GREEN_EDIT ? &PickerState.green
                                                                                  : &PickerState.blue;
        *field = (BYTE)std::min<long>(value, 255);
        UpdateHslFromRgb();
        break;
    }
    default:
        return;
    }
    MoveTrackbars(dialog);
    Refresh(dialog);
}

static void Close(HWND dialog, intptr_t result)
{
    if (result == IDOK && PickerState.colour)
        *PickerState.colour = RGB(PickerState.red, PickerState.green, PickerState.blue);
    ReleaseBitmaps(dialog);
    PickerState.colour = nullptr;
    EndDialog(dialog, result);
}

static void Layout(HWND dialog)
{
    RECT r;
    GetClientRect(dialog, &r);
    // Sideways only where the buttons fit right of the sliders (a window a
    // little wider than high has no room there); upright, they keep above
    // the dialog's end however short it is.
    const bool upright = r.bottom - r.top >= r.right - r.left || r.right - r.left < ScaleX(250 + 60);
    const int uprightTop = std::min<int>(ScaleY(220), r.bottom - ScaleY(20 + 2));
    MoveWindow(GetDlgItem(dialog, IDC_PICK_OK), ScaleX(upright ? 40 : 250), upright ? uprightTop : ScaleY(120),
               ScaleX(60), ScaleY(20), TRUE);
    MoveWindow(GetDlgItem(dialog, IDC_PICK_CANCEL), ScaleX(upright ? 140 : 250), upright ? uprightTop : ScaleY(160),
               ScaleX(60), ScaleY(20), TRUE);
}

BOOL ColourPickerDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        Open(dialog, (COLORREF *)lParam);
        return TRUE;
    case WM_HSCROLL:
        TrackbarMoved(dialog, wParam, (HWND)lParam);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PICK_OK:
        case IDOK:
            Close(dialog, IDOK);
            return TRUE;
        case IDC_PICK_CANCEL:
        case IDCANCEL:
            Close(dialog, IDCANCEL);
            return TRUE;
        }
        if (HIWORD(wParam) == EN_KILLFOCUS)
            BoxLeft(dialog, LOWORD(wParam));
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(dialog, &ps);
        const HBITMAP bitmaps[] = {PickerState.swatch, PickerState.hueStrip, PickerState.saturationBar,
                                   PickerState.lightnessBar};
        for (int i = 0; i < 4; i++)
            SendDlgItemMessage(dialog, IDC_PICK_SWATCH + i, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmaps[i]);
        EndPaint(dialog, &ps);
        return TRUE;
    }
    case WM_SIZE:
        Layout(dialog);
        return FALSE;
    case WM_CLOSE:
        Close(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}
