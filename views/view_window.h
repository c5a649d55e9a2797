// What the views' windows do alike: their activation, soft-key bar and
// background (the year view's too), and the month and the week view's step
// buttons, arrow keys on the day grid and appointment list's clicks.
#pragma once

#include "platform/ui/ui.h"

// Builds window's soft-key bar of menu, whose submenus load from instance.
// Returns the bar, or NULL when the platform refuses it.
HWND CreateMenuBarOf(HWND window, HMENU menu, HINSTANCE instance);

// The same for a view, whose menus come from the program's instance.
HWND CreateViewMenuBar(HWND window, HMENU menu);

// Destroys a view's soft-key bar and then its menu; both handles become
// NULL. This function can't fail.
void DestroyViewMenuBar(HWND *menuBar, HMENU *menu);

// The shell's part of a view window's messages: activation and setting
// changes go to the shell's helpers with the view's activation record.
// TRUE when msg was one of them (the window procedure returns 0).
BOOL HandleShellMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO *activation);

// Begins painting window and fills it with BaseBg; *bounds gets the
// window's rectangle. The caller ends with EndPaint.
HDC BeginViewPaint(HWND window, PAINTSTRUCT *ps, RECT *bounds);

// A step button (back or on): raised, or sunken while pressed, with its
// picture. This function can't fail.
void DrawStepButton(const DRAWITEMSTRUCT *item, BOOL back);

// The day cell an arrow key moves selection to in the seven-day grid (a
// day left or right, a week up or down); other keys leave it.
int CellAfterArrow(int selection, WPARAM key);

// What the month and the week view's windows handle alike, and their own
// handlers for it: the activation record, the step buttons and the
// appointment list (control ids, the list box, how a row is drawn), keys on
// the grid, keys on the list (VK_RIGHT opens the caret's row), taps and
// commands (FALSE for one the view does not run).
struct ViewInput {
    SHACTIVATEINFO *activation;
    UINT prevButton;
    UINT nextButton;
    UINT listId;
    HWND list;
    void (*drawListItem)(const DRAWITEMSTRUCT *item);
    LRESULT (*keyDown)(HWND window, WPARAM key);
    LRESULT (*listKey)(HWND window, WPARAM keyAndCaret);
    LRESULT (*tap)(HWND window, int x, int y);
    BOOL (*command)(HWND window, WPARAM wParam);
};

// The messages of a view window that both views take alike: the shell's
// (HandleShellMessage), its owner-drawn step buttons and list rows, keys,
// list keys, taps and commands (a double click on a list row opens it, as
// Right does), and the wheel, which steps the view (the list scrolls
// itself). TRUE with *result set when msg was one of them; FALSE for the
// window procedure's own messages.
BOOL HandleViewMessage(const ViewInput &view, HWND window, UINT msg, WPARAM wParam, LPARAM lParam,
                       LRESULT *result);

// Enter on the grid: the list takes the focus with its first row selected,
// and the item commands are on; the caller repaints the list. This
// function can't fail.
void EnterViewList(HWND list, HWND menuBar);

// A view's appointment list as its subclass procedure sees it: the list
// box's own procedure and the view's soft-key bar.
struct ViewList {
    WNDPROC ownProc;
    HWND menuBar;
};

// The list's messages as both views handle them: the view's commands go to
// the parent, a click selects its row as Enter does (item commands on) and
// a tap-and-hold on an appointment's row opens the appointment pop-up
// where the finger is; the rest goes to the list box.
LRESULT ViewListProc(const ViewList &list, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
