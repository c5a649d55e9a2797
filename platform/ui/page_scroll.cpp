// Dialogs that asked for a scroll bar (SHIDIF_WANTSCROLLBAR): when their
// controls reach below the dialog, as a settings page's do on a landscape
// screen, a vertical scroll bar shows and the controls scroll under it, by
// the wheel, a press or drag on the bar, and to bring the control that Tab
// moves to into view. The controls move as ScrollWindowEx with SW_SCROLLCHILDREN
// moves them, so their rectangles stay in the dialog's client pixels.
#include "platform/ui/internal.h"

#include <algorithm>

namespace {

// How far the controls reach below the client's top with no scroll.
int ContentHeight(HWND dialog)
{
    int bottom = 0;
    for (HWND c : dialog->children)
        if (c->visible)
            bottom = std::max<int>(bottom, c->rect.bottom + dialog->scrollY);
    // A little room under the last control, as the dialog's own margin.
    return bottom > 0 ? bottom + dialog->unitY / 2 : 0;
}

int ClientHeight(HWND dialog)
{
    const RECT c = ClientArea(dialog);
    return c.bottom - c.top;
}

int MaxScroll(HWND dialog)
{
    return std::max(0, ContentHeight(dialog) - ClientHeight(dialog));
}

void ScrollTo(HWND dialog, int y)
{
    y = std::clamp(y, 0, (dialog->style & WS_VSCROLL) ? MaxScroll(dialog) : 0);
    const int dy = y - dialog->scrollY;
    if (dy == 0)
        return;
    dialog->scrollY = y;
    for (HWND c : std::vector<HWND>(dialog->children))
        if (IsLiveWindow(c))
            MoveWindow(c, c->rect.left, c->rect.top - dy, c->rect.right - c->rect.left, c->rect.bottom - c->rect.top,
                       TRUE);
    InvalidateRect(dialog, nullptr, TRUE);
}

// The scroll position that puts the thumb's middle at y of the bar.
int ScrollAtBarPoint(HWND dialog, int y)
{
    const int height = ClientHeight(dialog), content = ContentHeight(dialog);
    if (height <= 0 || content <= height)
        return 0;
    const int thumb = std::max(ScrollBarWidth(dialog), height * height / content);
    const int travel = std::max(1, height - thumb);
    return (y - thumb / 2) * MaxScroll(dialog) / travel;
}

bool Wants(HWND dialog)
{
    return IsLiveWindow(dialog) && dialog->kind == WindowKind::Dialog && dialog->wantsScroll;
}

}  // namespace

void SetDialogScrolls(HWND dialog)
{
    dialog = WindowRecord(dialog);
    if (IsLiveWindow(dialog) && dialog->kind == WindowKind::Dialog)
        dialog->wantsScroll = true;
}

void ScrollDialogHome(HWND dialog)
{
    if (Wants(dialog))
        ScrollTo(dialog, 0);
}

void FitDialogScrollBar(HWND dialog)
{
    if (!Wants(dialog))
        return;
    const bool needed = ContentHeight(dialog) > ClientHeight(dialog);
    if (needed != ((dialog->style & WS_VSCROLL) != 0)) {
        dialog->style ^= WS_VSCROLL;
        // The client has narrowed or widened: the dialog lays itself out again
        // (once; the bar does not change the height that decides it).
        ResizeBacking(dialog);
        if (!dialog->refitting) {
            dialog->refitting = true;
            const RECT c = ClientArea(dialog);
            SendMessage(dialog, WM_SIZE, 0, MAKELPARAM(c.right - c.left, c.bottom - c.top));
            if (IsLiveWindow(dialog))
                dialog->refitting = false;
        }
        InvalidateRect(dialog, nullptr, TRUE);
    }
    ScrollTo(dialog, dialog->scrollY);
}

bool DialogScrollMessage(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!Wants(dialog) || !(dialog->style & WS_VSCROLL))
        return false;
    switch (msg) {
    case WM_MOUSEWHEEL:
        // A fifth of the page a notch.
        ScrollTo(dialog, dialog->scrollY - GET_WHEEL_DELTA_WPARAM(wParam) * ClientHeight(dialog) / 5 / WHEEL_DELTA);
        return true;
    case WM_LBUTTONDOWN: {
        const RECT c = ClientArea(dialog);
        if (GET_X_LPARAM(lParam) < c.right - c.left)
            return false;
        dialog->draggingBar = true;
        ScrollTo(dialog, ScrollAtBarPoint(dialog, GET_Y_LPARAM(lParam)));
        return true;
    }
    case WM_MOUSEMOVE:
        if (!dialog->draggingBar)
            return false;
        ScrollTo(dialog, ScrollAtBarPoint(dialog, GET_Y_LPARAM(lParam)));
        return true;
    case WM_LBUTTONUP:
        if (!dialog->draggingBar)
            return false;
        dialog->draggingBar = false;
        return true;
    }
    return false;
}

void ScrollControlIntoView(HWND control)
{
    control = WindowRecord(control);
    if (!IsLiveWindow(control) || !Wants(control->parent))
        return;
    HWND dialog = control->parent;
    const int height = ClientHeight(dialog);
    if (control->rect.top < 0)
        ScrollTo(dialog, dialog->scrollY + control->rect.top);
    else if (control->rect.bottom > height)
        ScrollTo(dialog, dialog->scrollY + control->rect.bottom - height);
}

bool DialogScrollThumb(HWND dialog, int troughHeight, int *top, int *height)
{
    if (!Wants(dialog))
        return false;
    const int content = ContentHeight(dialog), client = ClientHeight(dialog);
    if (content <= client || content <= 0)
        return false;
    *height = std::max(ScrollBarWidth(dialog), troughHeight * client / content);
    *top = (troughHeight - *height) * dialog->scrollY / std::max(1, MaxScroll(dialog));
    return true;
}
