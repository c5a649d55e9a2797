/*
 * Holds the behaviour that the month and week views share, so that each supplies only its own
 * handlers. A view window's messages go through HandleViewMessage, which offers them first to the
 * shell helpers and then to the callbacks in ViewInput; FALSE leaves the message to the caller.
 * The appointment list is a subclassed list box whose messages pass through ViewListProc, which
 * sends view commands up to the parent window and the rest to the box's own procedure.
 */
#include "views/view_window.h"

#include "resources/resources.h"
#include "views/menu_state.h"
#include "views/popups.h"
#include "views/program.h"
#include "views/surfaces.h"

HWND CreateMenuBarOf(HWND window, HMENU menu, HINSTANCE instance)
{
    SHMENUBARINFO info = {};
    info.cbSize = sizeof info;
    info.hwndParent = window;
    info.dwFlags = SHCMBF_HMENU;
    // SHCMBF_HMENU makes the shell read this field as a menu handle instead of a resource id.
    info.nToolBarId = (uintptr_t)menu;
    info.hInstRes = instance;
    return SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
}

HWND CreateViewMenuBar(HWND window, HMENU menu)
{
    return CreateMenuBarOf(window, menu, AppInstance);
}

void DestroyViewMenuBar(HWND *menuBar, HMENU *menu)
{
    if (*menuBar)
        DestroyWindow(*menuBar);
    *menuBar = nullptr;
    DestroyMenu(*menu);
    *menu = nullptr;
}

BOOL HandleShellMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO *activation)
{
    if (msg == WM_ACTIVATE)
        SHHandleWMActivate(window, wParam, lParam, activation, 0);
    else if (msg == WM_SETTINGCHANGE)
        SHHandleWMSettingChange(window, wParam, lParam, activation);
    else
        return FALSE;
    return TRUE;
}

HDC BeginViewPaint(HWND window, PAINTSTRUCT *ps, RECT *bounds)
{
    HDC dc = BeginPaint(window, ps);
    // These are screen coordinates, so right and bottom serve as fill extents only while the
    // window's left and top are not negative: a window from y 26 to 294 is filled down to 294, and
    // the paint context clips the excess.
    GetWindowRect(window, bounds);
    HGDIOBJ oldBrush = SelectObject(dc, BaseBgBrush);
    PatBlt(dc, 0, 0, bounds->right, bounds->bottom, PATCOPY);
    SelectObject(dc, oldBrush);
    return dc;
}

void DrawStepButton(const DRAWITEMSTRUCT *item, BOOL back)
{
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    RECT r = item->rcItem;
    // BF_ADJUST shrinks r to the inside of the edge, so the picture below starts within the
    // border.
    DrawEdge(item->hDC, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    HIMAGELIST images = back ? PrevMonthImages : NextMonthImages;
    if (images)
        ImageList_Draw(images, pressed ? 0 : 1, item->hDC, r.left, r.top, ILD_NORMAL);
}

BOOL HandleViewMessage(const ViewInput &view, HWND window, UINT msg, WPARAM wParam, LPARAM lParam,
                       LRESULT *result)
{
    *result = 0;
    if (HandleShellMessage(window, msg, wParam, lParam, view.activation))
        return TRUE;
    switch (msg) {
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT *item = (const DRAWITEMSTRUCT *)lParam;
        if (item->CtlID == view.prevButton || item->CtlID == view.nextButton)
            DrawStepButton(item, item->CtlID == view.prevButton);
        else if (item->CtlID == view.listId)
            view.drawListItem(item);
        return TRUE;
    }
    case WM_KEYDOWN:
        *result = view.keyDown(window, wParam);
        return TRUE;
    case WM_VKEYTOITEM:
        *result = view.listKey(window, wParam);
        return TRUE;
    case WM_LBUTTONDOWN:
        *result = view.tap(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == view.listId && HIWORD(wParam) == LBN_DBLCLK) {
            *result = view.listKey(window, MAKEWPARAM(VK_RIGHT, ListSelection(view.list)));
            return TRUE;
        }
        return view.command(window, wParam);
    case WM_MOUSEWHEEL:
        StepByWheel(window, GET_WHEEL_DELTA_WPARAM(wParam));
        return TRUE;
    }
    return FALSE;
}

void EnterViewList(HWND list, HWND menuBar)
{
    SetFocus(list);
    SendMessage(list, LB_SETCURSEL, 0, 0);
    // LB_SETCURSEL sends the parent no selection notice, so the commands are switched on here.
    EnableItemCommands(menuBar);
    DrawMenuBar(menuBar);
}

// The result is not limited to the grid: VK_LEFT from 0 gives -1 and VK_DOWN from 40 gives 47, so
// the caller must check the range.
int CellAfterArrow(int selection, WPARAM key)
{
    switch (key) {
    case VK_LEFT:
        return selection - 1;
    case VK_UP:
        return selection - 7;
    case VK_RIGHT:
        return selection + 1;
    case VK_DOWN:
        return selection + 7;
    }
    return selection;
}

// A click into the list works as Enter and the arrows do; a tap-and-hold on
// an appointment's row (not the empty last one) opens its pop-up.
static LRESULT OnListButtonDown(const ViewList &list, HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // The list box must handle the click first, because the selection read below is the one it
    // sets.
    CallWindowProc(list.ownProc, hwnd, WM_LBUTTONDOWN, wParam, lParam);
    EnableItemCommands(list.menuBar);
    DrawMenuBar(list.menuBar);
    const int sel = (int)SendMessage(hwnd, LB_GETCURSEL, 0, 0);
    const int count = (int)SendMessage(hwnd, LB_GETCOUNT, 0, 0);
    // With five rows, 0 to 3 go on and the empty row 4 stops here, as does LB_ERR (-1) when
    // nothing is selected.
    if (sel < 0 || sel >= count - 1)
        return 0;
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    if (IsTapAndHold(hwnd, x, y))
        TrackResourcePopup(IDM_APPT_POPUP, hwnd, {x, y}, hwnd);
    return 0;
}

LRESULT ViewListProc(const ViewList &list, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        if (IsViewWindowCommand(LOWORD(wParam)))
            SendMessage(GetParent(hwnd), msg, wParam, lParam);
        break;
    case WM_LBUTTONDOWN:
        return OnListButtonDown(list, hwnd, wParam, lParam);
    }
    return CallWindowProc(list.ownProc, hwnd, msg, wParam, lParam);
}
