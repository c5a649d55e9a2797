// Dialogs from templates in dialog units, laid out with the dialog font's
// average character size as the handheld does, run modally on the
// program's own queue; and the small helpers for their controls.
#include "platform/ui/internal.h"

#include "platform/base/device_config.h"
#include "platform/base/kernel.h"
#include "platform/base/resource.h"

#include <algorithm>
#include <cwchar>

// The dialog font and its base units: the average width of the Latin
// letters and the character height.
static HFONT CreateDialogFont(const ResDialog *t, int *unitX, int *unitY)
{
    LOGFONT lf = {};
    lf.lfHeight = -MulDiv(t->pointSize > 0 ? t->pointSize : 9, DeviceDpi(), 72);
    lf.lfWeight = 400;
    wcsncpy(lf.lfFaceName, t->fontName ? t->fontName : L"MS UI Gothic", 31);
    HFONT font = CreateFontIndirect(&lf);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size = {};
    static const WCHAR letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32(screen, letters, 52, &size);
    TEXTMETRIC tm = {};
    GetTextMetrics(screen, &tm);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    *unitX = std::max<int>(1, (size.cx / 26 + 1) / 2);
    *unitY = std::max<int>(1, tm.tmHeight);
    return font;
}

static RECT DialogUnitsToPixels(int unitX, int unitY, int x, int y, int cx, int cy)
{
    const int left = MulDiv(x, unitX, 4), top = MulDiv(y, unitY, 8);
    return {left, top, left + MulDiv(cx, unitX, 4), top + MulDiv(cy, unitY, 8)};
}

BOOL MapDialogRect(HWND dialog, RECT *rect)
{
    dialog = WindowRecord(dialog);
    if (!IsLiveWindow(dialog) || dialog->kind != WindowKind::Dialog || rect == nullptr)
        return FALSE;
    *rect = DialogUnitsToPixels(dialog->unitX, dialog->unitY, rect->left, rect->top, rect->right - rect->left,
                                rect->bottom - rect->top);
    return TRUE;
}

static void CreateDialogItems(HWND dialog, const ResDialog *t, HINSTANCE instance)
{
    for (int i = 0; i < t->count; i++) {
        const ResDialogItem &item = t->items[i];
        const RECT r = DialogUnitsToPixels(dialog->unitX, dialog->unitY, item.x, item.y, item.cx, item.cy);
        HWND control = WindowRecord(CreateWindowEx(item.exStyle, item.className, item.text ? item.text : L"",
                                      item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                      dialog, (HMENU)(intptr_t)(int)item.id, instance, nullptr));
        if (control)
            SendMessage(control, WM_SETFONT, (WPARAM)dialog->font, FALSE);
    }
}

static HWND FirstTabStop(HWND dialog)
{
    for (HWND c : dialog->children)
        if ((c->style & WS_TABSTOP) && c->visible && c->enabled)
            return c;
    return dialog->children.empty() ? nullptr : dialog->children.front();
}

static HWND MakeDialog(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param)
{
    const ResDialog *t = IS_INTRESOURCE(name) ? FindResDialog(instance, (UINT)(uintptr_t)name) : nullptr;
    if (t == nullptr)
        return nullptr;
    int unitX, unitY;
    HFONT font = CreateDialogFont(t, &unitX, &unitY);
    RECT client = DialogUnitsToPixels(unitX, unitY, t->x, t->y, t->cx, t->cy);
    const bool child = (t->style & WS_CHILD) != 0;
    DWORD style = (t->style & ~WS_VISIBLE);
    if (!child)
        style |= WS_POPUP;
    // The frame around the client area: border and caption.
    const int border = (style & (WS_BORDER | WS_DLGFRAME)) ? 1 : 0;
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    int width = client.right - client.left + 2 * border, height = client.bottom - client.top + 2 * border + caption;
    int x = client.left, y = client.top;
    if (!child) {
        // Centred in the work area, and never larger than it.
        const RECT work = DeviceWorkArea();
        width = std::min<int>(width, work.right - work.left);
        height = std::min<int>(height, work.bottom - work.top);
        x = work.left + (work.right - work.left - width) / 2;
        y = work.top + (work.bottom - work.top - height) / 2;
    }
    HWND dialog = WindowRecord(CreateWindowEx(0, L"#32770", t->caption ? t->caption : L"", style, x, y, width, height, parent,
                                 nullptr, instance, nullptr));
    if (dialog == nullptr) {
        DeleteObject(font);
        return nullptr;
    }
    dialog->unitX = unitX;
    dialog->unitY = unitY;
    dialog->font = font;
    dialog->ownFont = font;
    dialog->dialogProc = proc;
    CreateDialogItems(dialog, t, instance);
    HWND focus = FirstTabStop(dialog);
    if (SendMessage(dialog, WM_INITDIALOG, (WPARAM)focus, param) && IsLiveWindow(focus))
        SetFocus(focus);
    return dialog;
}

HWND CreateDialogParam(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param)
{
    parent = WindowRecord(parent);
    HWND dialog = MakeDialog(instance, name, parent, proc, param);
    if (dialog && (FindResDialog(instance, (UINT)(uintptr_t)name)->style & WS_VISIBLE))
        ShowWindow(dialog, SW_SHOW);
    return HandleOf(dialog);
}

intptr_t DialogBoxParam(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    owner = WindowRecord(owner);
    HWND ownerTop = IsLiveWindow(owner) ? TopLevelOf(owner) : nullptr;
    HWND dialog = MakeDialog(instance, name, ownerTop, proc, param);
    if (dialog == nullptr)
        return -1;
    if (ownerTop)
        EnableWindow(ownerTop, FALSE);
    ShowWindow(dialog, SW_SHOW);
    if (WindowRecord(GetFocus()) == nullptr || TopLevelOf(WindowRecord(GetFocus())) != dialog)
        SetFocus(FirstTabStop(dialog) ? FirstTabStop(dialog) : dialog);

    ModalAnswerer answerer;
    answerer.answer = [dialog](int id) {
        if (!IsLiveWindow(dialog) || (id != IDCANCEL && WindowRecord(GetDlgItem(dialog, id)) == nullptr))
            return false;
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
        return true;
    };
    answerer.describe = [dialog] { return "dialog caption=\"" + Narrow(dialog->text) + "\""; };
    PushModal(&answerer);
    int pending;
    if (TakePendingAnswer(&pending))
        answerer.answer(pending);
    while (IsLiveWindow(dialog) && !dialog->dialogEnded)
        PumpModalOnce();
    PopModal(&answerer);
    const intptr_t result = IsLiveWindow(dialog) ? dialog->dialogResult : IDCANCEL;
    if (ownerTop && IsLiveWindow(ownerTop))
        EnableWindow(ownerTop, TRUE);
    if (IsLiveWindow(dialog))
        DestroyWindow(dialog);
    if (ownerTop && IsLiveWindow(ownerTop)) {
        ActivateTopLevel(ownerTop);
        SetFocus(ownerTop);
    }
    return result;
}

BOOL EndDialog(HWND dialog, intptr_t result)
{
    dialog = WindowRecord(dialog);
    if (!IsLiveWindow(dialog) || dialog->kind != WindowKind::Dialog)
        return FALSE;
    dialog->dialogResult = result;
    dialog->dialogEnded = true;
    return TRUE;
}

// The identifier of the dialog's default push button, IDOK when none.
static int DefaultButton(HWND dialog)
{
    for (HWND c : dialog->children)
        if (c->kind == WindowKind::Button && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return c->id;
    return IDOK;
}

static LRESULT RunDialogMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    if (DialogScrollMessage(hwnd, msg, wParam, lParam))
        return 0;
    if (msg != WM_SIZE || !hwnd->wantsScroll)
        return RunDialogMessage(hwnd, msg, wParam, lParam);
    // The dialog lays its controls out unscrolled; the bar then fits them.
    ScrollDialogHome(hwnd);
    const LRESULT result = RunDialogMessage(hwnd, msg, wParam, lParam);
    FitDialogScrollBar(hwnd);
    return result;
}

static LRESULT RunDialogMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd->dialogProc) {
        hwnd->msgResult = 0;
        const BOOL handled = (BOOL)CallProcedure(hwnd->dialogProc, HandleOf(hwnd), msg, wParam, lParam);
        if (handled) {
            // These messages answer with the procedure's own result; the
            // rest with what it put in DWL_MSGRESULT.
            if (msg == WM_INITDIALOG || msg == WM_CTLCOLORSTATIC || msg == WM_VKEYTOITEM)
                return handled;
            return hwnd->msgResult;
        }
        if (!IsLiveWindow(hwnd))
            return 0;
    }
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect((HDC)wParam, &r, GetSysColorBrush(COLOR_WINDOW));
        return 1;
    }
    case WM_CLOSE:
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            const int id = wParam == VK_RETURN ? DefaultButton(hwnd) : IDCANCEL;
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, id));
            return 0;
        }
        return 0;
    case WM_VKEYTOITEM:
        return -1;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    dialog = WindowRecord(dialog);
    return SendMessage(GetDlgItem(dialog, id), msg, wParam, lParam);
}

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text)
{
    dialog = WindowRecord(dialog);
    return SetWindowText(GetDlgItem(dialog, id), text);
}

UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int size)
{
    dialog = WindowRecord(dialog);
    return (UINT)GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    dialog = WindowRecord(dialog);
    WCHAR text[16];
    if (isSigned)
        swprintf(text, 16, L"%d", (int)value);
    else
        swprintf(text, 16, L"%u", value);
    return SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL *translated, BOOL isSigned)
{
    dialog = WindowRecord(dialog);
    WCHAR text[32];
    const UINT n = GetDlgItemText(dialog, id, text, 32);
    WCHAR *end = nullptr;
    const long value = n ? wcstol(text, &end, 10) : 0;
    const bool ok = n > 0 && end && *end == 0 && (isSigned || value >= 0);
    if (translated)
        *translated = ok;
    return ok ? (UINT)value : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    dialog = WindowRecord(dialog);
    HWND button = WindowRecord(GetDlgItem(dialog, id));
    if (button == nullptr)
        return FALSE;
    SendMessage(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    dialog = WindowRecord(dialog);
    return (UINT)SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0);
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    dialog = WindowRecord(dialog);
    if (!IsLiveWindow(dialog))
        return FALSE;
    for (int id = first; id <= last; id++)
        CheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}
