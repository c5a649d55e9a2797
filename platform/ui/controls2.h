// The common controls beyond buttons, statics and list boxes: trackbars,
// drop-down list combo boxes, edit boxes and property sheets, with the
// messages and notifications the program speaks to them. Included from
// ui.h.
#pragma once

// ---- Notifications through WM_NOTIFY ---------------------------------------

struct NMHDR {
    HWND hwndFrom;
    uintptr_t idFrom;
    UINT code;
};

// ---- Shell dialog flags beyond those of ui.h --------------------------------

#define SHIDIF_EMPTYMENU 0x0020
#define SHIDIF_WANTSCROLLBAR 0x0040

// ---- Trackbars (class "msctls_trackbar32") ---------------------------------
//
// A horizontal slider. It reports every move to its parent as WM_HSCROLL
// with the scroll code in the low word of wParam (the position in the high
// word for TB_THUMBTRACK and TB_THUMBPOSITION) and itself in lParam. A tap
// on the channel moves the thumb there; dragging sends TB_THUMBTRACK and the
// release TB_THUMBPOSITION, then TB_ENDTRACK. Keys: Left/Up a line down,
// Right/Down a line up, Home/End the ends.

#define TRACKBAR_CLASS L"msctls_trackbar32"
#define TBS_HORZ 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)

#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- Combo boxes (class "COMBOBOX"), drop-down lists only ------------------
//
// The closed box shows the selected entry; a tap opens the list over the
// screen (a modal thing the driver sees: answer IDOK takes the highlighted
// entry, IDCANCEL closes it), a tap on an entry picks it. Up and Down on the
// closed box step the selection. A change by the user is reported with
// WM_COMMAND CBN_SELCHANGE; CB_SETCURSEL reports nothing. The height given
// at creation is the height of the open list; the closed box takes the
// height of its font.

#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CB_ERR (-1)
#define CB_GETCURSEL 0x0147
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETDROPPEDSTATE 0x0157
#define CBN_SELCHANGE 1
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8

// ---- Edit boxes (class "EDIT"), one line --------------------------------------
//
// Text with the caret at its end. Gaining the focus selects the whole text,
// so typing replaces it and Backspace clears it. ES_NUMBER refuses every
// character but the digits 0-9. Tab moves the focus to the next control
// with WS_TABSTOP. Notifications by WM_COMMAND: EN_SETFOCUS, EN_KILLFOCUS,
// EN_CHANGE (after typing and after WM_SETTEXT). ES_PASSWORD shows a mark
// for each character, on the screen and in the driver's dump. Text wider
// than the box shows its end, where the caret is.

#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NUMBER 0x2000L
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_MAXTEXT 0x0501

// ---- Property sheets ----------------------------------------------------------
//
// A modal sheet of pages (dialogs from templates with WS_CHILD) under a row
// of tabs at the bottom of the sheet, the whole work area in size. Each
// page's procedure gets WM_INITDIALOG with its PROPSHEETPAGE (the sheet's
// copy) as lParam, and WM_NOTIFY with a PSHNOTIFY from the sheet:
//   PSN_SETACTIVE   the page is shown;
//   PSN_KILLACTIVE  the page is left (DWL_MSGRESULT TRUE keeps it);
//   PSN_APPLY       the sheet is confirmed, every created page in order
//                   (DWL_MSGRESULT PSNRET_INVALID keeps the sheet open on
//                   that page; the pages after it hear nothing);
//   PSN_RESET       the sheet is cancelled.
// The sheet window takes WM_COMMAND IDOK (confirm) and IDCANCEL (cancel)
// from its own menu bar, and PSM_SETCURSEL switches pages. The driver sees
// it as a modal thing: answer IDOK confirms, IDCANCEL cancels, and
// 1000 + N shows page N.

#define PSP_DEFAULT 0x0000
#define PSP_DLGINDIRECT 0x0001
#define PSP_USETITLE 0x0008
#define PSP_PREMATURE 0x0400

#define PSH_DEFAULT 0x0000
#define PSH_PROPTITLE 0x0001
#define PSH_USEHICON 0x0002
#define PSH_PROPSHEETPAGE 0x0008
#define PSH_USECALLBACK 0x0100
#define PSH_MAXIMIZE 0x2000

#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2
#define PSCB_GETVERSION 3
#define COMCTL32_VERSION 0x020E

#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)

// Messages the sheet window answers. The sheet's class name.
#define PROPSHEET_CLASS L"mebirako_propsheet"

struct PROPSHEETPAGE;
typedef UINT (*LPFNPSPCALLBACK)(HWND, UINT, PROPSHEETPAGE *);
typedef int (*PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);

struct PROPSHEETPAGE {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCWSTR pszTemplate;
    HICON hIcon;
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACK pfnCallback;
    UINT *pcRefParent;
};

struct PROPSHEETHEADER {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    HICON hIcon;
    LPCWSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    const PROPSHEETPAGE *ppsp;  // nPages pages, with PSH_PROPSHEETPAGE
    PFNPROPSHEETCALLBACK pfnCallback;
};

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};

// Runs the sheet modally. Returns 1 when it was confirmed, 0 when it was
// cancelled (or closed), -1 when it could not be made (no pages, a page
// template missing).
intptr_t PropertySheet(const PROPSHEETHEADER *header);

// ---- The layer's own window procedures of these controls ---------------------

LRESULT TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT PropSheetProc(HWND, UINT, WPARAM, LPARAM);
