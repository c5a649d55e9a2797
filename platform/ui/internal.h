// The window system's own records, shared by the files of platform/ui and
// platform/device. Not for the program: it includes Qt.
#pragma once

#include "platform/base/device_driver.h"
#include "platform/ui/ui.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <new>
#include <string>
#include <vector>

class LayerWidget;

struct WindowClass {
    std::wstring name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    HICON icon = nullptr;
    HBRUSH background = nullptr;
    HINSTANCE instance = nullptr;
};

// What built-in behaviour a window has besides its procedure.
enum class WindowKind { Plain, Button, Static, ListBox, MenuBar, Dialog };

struct ListRow {
    std::wstring text;
    uintptr_t data = 0;
};

struct HWND__ {
    uint32_t slot = 0;  // its place in the handle table (see HandleOf)
    WindowClass *cls = nullptr;
    WNDPROC proc = nullptr;
    WindowKind kind = WindowKind::Plain;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    HWND parent = nullptr;  // children only; top-level windows have none
    HWND owner = nullptr;   // menu bars and dialogs: the window they serve
    std::vector<HWND> children;
    RECT rect = {0, 0, 0, 0};  // in the parent's client pixels; top-level: screen
    std::wstring text;
    bool visible = false;
    bool enabled = true;
    bool destroying = false;
    intptr_t userData = 0;
    HINSTANCE instance = nullptr;
    HFONT font = nullptr;
    QImage backing;      // the client area, which WM_PAINT fills; made when first drawn on or shown
    QSize backingSize;   // the client area's size, which backing has or is to have
    bool invalid = false;
    bool erase = false;
    LayerWidget *widget = nullptr;

    // Buttons and statics.
    bool pressed = false;
    int check = 0;
    HGDIOBJ image = nullptr;

    // List boxes.
    std::vector<ListRow> rows;
    int selected = -1;
    int topRow = 0;
    int rowHeight = 16;
    std::vector<std::wstring> drawnRows;  // text each row drew, for dump

    // Menu bars.
    HMENU menu = nullptr;
    std::wstring softKeyText[2];

    // Dialogs.
    DLGPROC dialogProc = nullptr;
    intptr_t dialogResult = 0;
    intptr_t dialogUser = 0;
    intptr_t msgResult = 0;
    bool dialogEnded = false;
    int unitX = 0;  // dialog base units from the dialog's font
    int unitY = 0;
    HFONT ownFont = nullptr;  // a font the window made and deletes
    bool wantsScroll = false;  // scrolls its controls when they reach below it
    int scrollY = 0;           // how far they are scrolled up
    bool draggingBar = false;
    bool refitting = false;

    // Date pickers.
    SYSTEMTIME date = {};
    int field = 0;
    std::wstring typed;  // digits typed into the picked field, not yet taken

    // State of any other control kind, owned by the window: freed with
    // freeControlData when the window is destroyed.
    void *controlData = nullptr;
    void (*freeControlData)(void *) = nullptr;
};

struct MenuItem {
    UINT flags = 0;
    UINT command = 0;
    std::wstring text;
    HMENU sub = nullptr;
};

struct HMENU__ {
    std::vector<MenuItem> items;
    bool owned = true;  // a sub-menu is freed with its parent
};

// Non-client frame of a window: border and vertical scroll bar.
int BorderWidth(HWND hwnd);
int ScrollBarWidth(HWND hwnd);
// The client area in the window's own pixels.
RECT ClientArea(HWND hwnd);

// Handles. The program holds a window by its handle: the index of a slot
// of the handle table and the slot's generation, which a destroyed window
// moves on, so that a destroyed window's handle never names a window made
// later; every entry point refuses it. Inside the layer a window is its
// record; the functions below take either.

// The handle of a window record (NULL for NULL). This function can't fail.
HWND HandleOf(HWND record);
// The record of a live window from its handle or its record; NULL for NULL;
// for a destroyed window's handle (or anything else) a record of no window,
// which IsLiveWindow refuses. This function can't fail.
HWND WindowRecord(HWND handle);

// All live windows (records) in creation order.
const std::vector<HWND> &AllWindows();
// Whether handle (or record) names a live window.
bool IsLiveWindow(HWND hwnd);
HWND TopLevelOf(HWND hwnd);
bool IsShownOnScreen(HWND hwnd);
// The client area's size is noted when a window is made, moved or sized:
// when it changed, the backing image goes and the window is to be painted
// afresh. MakeBacking makes the image (white, of the noted size) where there
// is none, before anything draws on or shows it, so that a window sized
// more than once before its first paint fills one image, not one at each
// size. ResizeBacking does both.
void NoteBackingSize(HWND hwnd);
void MakeBacking(HWND hwnd);
void ResizeBacking(HWND hwnd);
void RefreshWidget(HWND hwnd);

// Dialogs that scroll their controls (page_scroll.cpp): SHInitDialog marks
// one; its WM_SIZE scrolls home, lets the dialog lay itself out, then shows
// or hides the bar; the wheel and the bar's presses scroll it; a control
// that Tab moves to is scrolled into view.
void SetDialogScrolls(HWND dialog);
void ScrollDialogHome(HWND dialog);
void FitDialogScrollBar(HWND dialog);
bool DialogScrollMessage(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void ScrollControlIntoView(HWND control);
// The bar's thumb in a trough of that height; false when it shows none.
bool DialogScrollThumb(HWND dialog, int troughHeight, int *top, int *height);

// Built-in window procedures of the controls.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT MenuBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DatePickerProc(HWND, UINT, WPARAM, LPARAM);
// Height of a dialog's caption bar (0 without WS_CAPTION).
int CaptionHeight(HWND hwnd);
void RegisterBuiltInClasses();

// Gives Qt's own texts (the print dialog, a text field's context menu) in
// Japanese when Qt's translations are installed; once, after the
// application is made. This function can't fail.
void LoadQtJapaneseTexts();

// The active top-level window and its menu bar.
HWND ActiveTopLevel();
void ActivateTopLevel(HWND hwnd);
HWND MenuBarOf(HWND topLevel);
void PressSoftKey(int index);

// Runs one round of the nested loop of a modal thing: dispatches the queued
// messages, paints, and waits for input (or lets the driver act) once.
void PumpModalOnce();

// Modal things that the driver can answer. Each registers itself while it is
// open; Answer returns true when it took the answer.
struct ModalAnswerer {
    std::function<bool(int)> answer;
    std::function<std::string()> describe;
};
// Closes whatever modal thing is open as its cancel would (the driver's end
// of script). Returns false when nothing was open.
bool DismissTopModal();
void PushModal(ModalAnswerer *modal);
void PopModal(ModalAnswerer *modal);
ModalAnswerer *TopModal();
// An answer given before the modal thing opened: taken by the next one.
bool TakePendingAnswer(int *answer);
void QueueAnswer(int answer);
// Keys for the open pop-up menu or message box; false when none is open.
bool PopupKeyInput(int vk);
bool MessageBoxKeyInput(int vk);
std::string DescribePopups();
std::string DescribeMenu(HMENU menu, const std::string &indent);
// Whether Ctrl is held with the key being handled.
bool ControlKeyDown();
void SetControlKeyDown(bool down);
void ResetQueue();
// Forgets the messages posted to window record (it is being destroyed).
void DropPostedMessages(HWND record);

// A tap-and-hold the driver asked for, or a right click: the next
// SHRecognizeGesture returns the context-menu gesture at once.
void SetHoldPending(bool pending);
bool HoldPending();

// The device: where windows live on screen (see device_driver.h).
inline QWidget *DeviceScreenWidget()
{
    return Device().screenWidget();
}
inline RECT DeviceWorkArea()
{
    return Device().workArea();
}
inline void DeviceActiveWindowChanged()
{
    Device().activeWindowChanged();
}

// The idle hook: called when the queue is empty and nothing needs painting.
// The headless driver runs its next command there; without a driver the
// loop waits for Qt input.
void SetIdleHook(std::function<void()> hook);
void RunIdle();
// True while the headless driver runs the program.
bool DriverActive();

// Tells the program that memory ran out in a procedure of window (see
// SetOutOfMemoryReport). This function can't fail.
void ReportOutOfMemory(HWND window);

// Calls a window or dialog procedure with a window's handle; memory running
// out inside it answers 0 and is reported.
template <typename Procedure>
LRESULT CallProcedure(Procedure proc, HWND handle, UINT msg, WPARAM wParam, LPARAM lParam)
{
    try {
        return (LRESULT)proc(handle, msg, wParam, lParam);
    } catch (const std::bad_alloc &) {
        ReportOutOfMemory(handle);
        return 0;
    }
}
void SetDriverActive(bool active);

// Clears every window, class, menu and queued message (between two runs of
// the program in one process, as the tests do).
void ResetWindowSystem();

// Keyboard and mouse input from Qt, as the device widget receives it.
void PostKeyInput(int virtualKey, const std::wstring &text);
void PostMouseInput(HWND hwnd, UINT message, int x, int y);
// A turn of the wheel over hwnd (delta as WM_MOUSEWHEEL's, the pointer in
// screen pixels); a disabled window takes none.
void PostWheelInput(HWND hwnd, int delta, int screenX, int screenY);

// A message box with buttons of its own (identifier, text); returns the
// identifier of the button chosen.
int ChoiceBox(HWND owner, LPCWSTR caption, LPCWSTR text, const std::vector<std::pair<int, const wchar_t *>> &buttons);

// Text description of every window, for the driver's dump.
std::string DescribeWindows();
// What an edit box shows of its text: marks for a password's characters.
std::wstring EditShownText(HWND hwnd);

std::string Narrow(const std::wstring &text);
std::wstring Widen(const std::string &text);
QString ToQString(const std::wstring &text);
