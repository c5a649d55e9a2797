// The handheld's window system as the program calls it: window classes and
// procedures, the message queue, painting, focus, controls, menus, the
// soft-key menu bar, tap-and-hold and message boxes.
//
// Everything runs on the one user-interface thread. Window handles name
// records of the layer; a handle stays valid until DestroyWindow.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/gdi/gdi.h"

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// ---- Messages --------------------------------------------------------------

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_VKEYTOITEM 0x002E
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NOTIFY 0x004E
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENUPOPUP 0x0117
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E

// A wheel message's wParam: keys in the low word, the turn in the high word
// (WHEEL_DELTA a notch, positive away from the user); lParam is the pointer
// in screen pixels.
#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))
#define WM_USER 0x0400

// Data sent to another window, also of another process (a second start of
// the program hands its file to the running one): lpData is copied for the
// receiver and lives until its window procedure returns.
#define WM_COPYDATA 0x004A
typedef struct tagCOPYDATASTRUCT {
    uintptr_t dwData;
    DWORD cbData;
    void *lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

#define WA_INACTIVE 0
#define WA_ACTIVE 1

#define MK_LBUTTON 0x0001

// Virtual keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F5 0x74

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// ---- Window classes and windows --------------------------------------------

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

// Registers a class. Returns its atom, 0 when a class of that name exists
// already or the record is incomplete.
ATOM RegisterClass(const WNDCLASS *wc);

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_STATICEDGE 0x00020000L

#define CW_USEDEFAULT ((int)0x80000000)

// Creates a window. Top-level windows (no WS_CHILD) live in the device's
// work area; CW_USEDEFAULT gives the whole work area. Children are placed
// in their parent's client coordinates. WM_CREATE is sent before the
// function returns; a WM_CREATE result of -1 destroys the window again.
// Returns NULL when the class is unknown or creation was refused.
HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    void *param);
#define CreateWindow(c, t, s, x, y, w, h, p, m, i, a) \
    CreateWindowEx(0, c, t, s, x, y, w, h, p, m, i, a)

// Sends WM_DESTROY to the window and its children (children first), then
// frees their records. Returns FALSE for an unknown handle.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL UpdateWindow(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define HWND_TOP ((HWND)0)
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags);

// Rectangles: GetWindowRect in screen pixels, GetClientRect from (0, 0).
BOOL GetWindowRect(HWND hwnd, RECT *rect);
BOOL GetClientRect(HWND hwnd, RECT *rect);
BOOL ClientToScreen(HWND hwnd, POINT *pt);
BOOL ScreenToClient(HWND hwnd, POINT *pt);

BOOL SetWindowText(HWND hwnd, LPCWSTR text);
int GetWindowText(HWND hwnd, LPWSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);

#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8
intptr_t GetWindowLong(HWND hwnd, int index);
intptr_t SetWindowLong(HWND hwnd, int index, intptr_t value);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
// Finds a top-level window by class and title (either may be NULL). Looks
// in this process first, then for another running instance of the program
// (a local socket in the user's runtime directory).
HWND FindWindow(LPCWSTR className, LPCWSTR title);
// Brings a window (with the lowest bit set: also its owned pop-ups) to the
// front. For a window of another process it asks that process to raise its
// screen.
BOOL SetForegroundWindow(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus(void);
HWND GetActiveWindow(void);

// ---- Messages and the queue ------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Memory that runs out inside a window or dialog procedure ends that call
// of the procedure (its message is answered with 0), and report is called
// with the procedure's window to tell the user (GetLastError gives
// ERROR_NOT_ENOUGH_MEMORY then); with NULL, no one is told. The program
// goes on. This function can't fail.
void SetOutOfMemoryReport(void (*report)(HWND window));
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Waits for the next message of the thread (painting windows when the queue
// is empty). Returns FALSE for WM_QUIT, TRUE otherwise.
BOOL GetMessage(MSG *msg, HWND hwnd, UINT first, UINT last);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
BOOL PeekMessage(MSG *msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG *msg);
LRESULT DispatchMessage(const MSG *msg);

HACCEL LoadAccelerators(HINSTANCE instance, LPCWSTR name);
// Offers a key message to an accelerator table; on a match sends WM_COMMAND
// (high word 1) to hwnd and returns non-zero.
int TranslateAccelerator(HWND hwnd, HACCEL accel, const MSG *msg);

// ---- Painting --------------------------------------------------------------

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
HDC BeginPaint(HWND hwnd, PAINTSTRUCT *ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT *ps);
// GetDC(NULL) is the screen's context. Release with ReleaseDC.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
BOOL InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT *rect);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYCAPTION 4
int GetSystemMetrics(int index);

// ---- Controls --------------------------------------------------------------

#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BN_CLICKED 0
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_PUSHED 0x0004

#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_BITMAP 0x0000000EL
#define SS_NOTIFY 0x00000100L
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define IMAGE_BITMAP 0

#define LBS_NOTIFY 0x0001L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_HASSTRINGS 0x0040L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETTOPINDEX 0x018E
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_ERR (-1)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2

// Owner drawing.
#define ODT_LISTBOX 2
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    uintptr_t itemData;
};
struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    uintptr_t itemData;
};

// ---- Menus -----------------------------------------------------------------

HMENU LoadMenu(HINSTANCE instance, LPCWSTR name);
// An empty menu the caller destroys; items are added with AppendMenu
// (MF_STRING with a command, MF_POPUP with a sub-menu handle as idOrSub,
// which the menu then owns, or MF_SEPARATOR). FALSE for a NULL menu.
HMENU CreateMenu(void);
HMENU CreatePopupMenu(void);
BOOL AppendMenu(HMENU menu, UINT flags, uintptr_t idOrSub, LPCWSTR text);
HMENU GetSubMenu(HMENU menu, int position);
BOOL DestroyMenu(HMENU menu);
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_ENABLED 0x0000
#define MF_CHECKED 0x0008
#define MF_UNCHECKED 0x0000
// Returns the previous state (MF_ENABLED or MF_GRAYED), -1 when the item is
// missing.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);

#define TPM_LEFTALIGN 0x0000
#define TPM_TOPALIGN 0x0000
#define TPM_RETURNCMD 0x0100
// Shows a pop-up menu at (x, y) in screen pixels and runs a nested loop
// until an item is chosen or the menu is dismissed. The chosen command is
// posted to owner as WM_COMMAND, or returned with TPM_RETURNCMD.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void *params);

// ---- Message boxes ---------------------------------------------------------

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_ICONERROR 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONWARNING 0x00000030L
#define MB_ICONINFORMATION 0x00000040L
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7
// Shows a modal box in the work area and runs a nested loop until a button
// is pressed. Returns the button's identifier.
int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- The Windows Mobile shell ----------------------------------------------

struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    uintptr_t nToolBarId;  // a menu handle with SHCMBF_HMENU, so pointer-sized
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
};
#define SHCMBF_EMPTYBAR 0x0001
#define SHCMBF_HIDDEN 0x0002
#define SHCMBF_HMENU 0x0010
// Creates the soft-key bar of a top-level window from a menu: the menu's
// first item is the left soft key (a command, or a pop-up), the second the
// right. With SHCMBF_HMENU, nToolBarId is the menu handle. Fills hwndMB.
BOOL SHCreateMenuBar(SHMENUBARINFO *info);
#define SHCMBM_GETSUBMENU (WM_USER + 401)
#define SHCMBM_GETMENU (WM_USER + 402)
// Sets the text of soft key wParam (0 left, 1 right) to (LPCWSTR)lParam.
#define SHCMBM_SETBUTTONTEXT (WM_USER + 403)
// The bar's buttons are its soft keys: TB_SETBUTTONINFO (wParam the
// command of a soft key's item, lParam a TBBUTTONINFO) changes a key's text
// when dwMask holds TBIF_TEXT. Returns FALSE when no key carries the command.
#define TB_SETBUTTONINFO (WM_USER + 64)
#define TBIF_TEXT 0x00000002
struct TBBUTTONINFO {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    uintptr_t lParam;
    LPWSTR pszText;
    int cchText;
};
BOOL DrawMenuBar(HWND menuBar);
// The menu bar of a top-level window (shown or hidden); NULL when it has
// none.
HWND SHFindMenuBar(HWND window);

struct SHRGINFO {
    DWORD cbSize;
    HWND hwndClient;
    POINT ptDown;
    DWORD dwFlags;
};
#define SHRG_RETURNCMD 0x00000001
#define SHRG_NOTIFYPARENT 0x00000002
#define SHRG_LONGDELAY 0x00000008
#define GN_CONTEXTMENU 1000
// Waits while the stylus (mouse button) stays down without moving: returns
// GN_CONTEXTMENU after about half a second, or at once for a right click;
// 0 when the stylus is lifted or moves first.
DWORD SHRecognizeGesture(SHRGINFO *info);

struct SHACTIVATEINFO {
    DWORD cbSize;
    HWND hwndLastFocus;
    UINT fSipUp : 1;
    UINT fSipOnDeactivation : 1;
    UINT fActive : 1;
    UINT fReserved : 29;
};
BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO *info, DWORD flags);
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO *info);
BOOL SHInitExtraControls(void);

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};
#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010
BOOL SHInitDialog(SHINITDLGINFO *info);


// ---- Dialogs ---------------------------------------------------------------

#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L
#define DS_CENTER 0x0800L
#define DS_CONTROL 0x0400L
#define IDC_STATIC (-1)

// Runs the dialog of template name modally: WM_INITDIALOG reaches proc with
// param, then a nested loop runs until EndDialog. Returns EndDialog's
// result, or -1 when the template is missing or the dialog cannot be made.
intptr_t DialogBoxParam(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
#define DialogBox(i, n, o, p) DialogBoxParam(i, n, o, p, 0)
// Makes a dialog without running it (a page of a property sheet): a child of
// parent when the template has WS_CHILD, otherwise a pop-up owned by it.
// NULL on failure.
HWND CreateDialogParam(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param);
// Ends a modal dialog with result; the dialog is destroyed when its loop
// returns. FALSE for a window that is not a dialog.
BOOL EndDialog(HWND dialog, intptr_t result);
// Converts a rectangle in dialog units of dialog to pixels.
BOOL MapDialogRect(HWND dialog, RECT *rect);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL *translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// ---- The date picker (class "SysDateTimePick32") ---------------------------

#define DTS_UPDOWN 0x0001
#define DTS_SHORTDATEFORMAT 0x0000
#define DTS_RIGHTALIGN 0x0020
#define DTM_FIRST 0x1000
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)
#define GDT_ERROR (-1)
#define GDT_VALID 0
#define GDT_NONE 1

#include "platform/ui/controls2.h"
