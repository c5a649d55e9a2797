// A destroyed window's handle never names another window: window B made in
// the place of a destroyed A gets a handle of its own, every entry point
// that takes a handle refuses A's and leaves B as it was, and what was
// posted to A is never delivered (to B or anyone).
#include "platform/device/device.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const ResourceTable Resources = {nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
const UINT PostedToA = WM_USER + 7;

std::vector<std::string> Failures;
int PostedSeen = 0;

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == PostedToA)
        PostedSeen++;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// One entry point called with a stale handle: true when it refused.
struct StaleCall {
    const char *name;
    std::function<bool(HWND stale)> refused;
};

std::vector<StaleCall> Calls(HWND parent)
{
    static RECT r;
    static POINT pt;
    static WCHAR text[16];
    static MSG msg;
    static PAINTSTRUCT ps;
    return {
        {"IsWindow", [](HWND a) { return !IsWindow(a); }},
        {"DestroyWindow", [](HWND a) { return !DestroyWindow(a); }},
        {"ShowWindow", [](HWND a) { return !ShowWindow(a, SW_HIDE); }},
        {"IsWindowVisible", [](HWND a) { return !IsWindowVisible(a); }},
        {"UpdateWindow", [](HWND a) { return !UpdateWindow(a); }},
        {"EnableWindow", [](HWND a) { EnableWindow(a, FALSE); return true; }},
        {"IsWindowEnabled", [](HWND a) { return !IsWindowEnabled(a); }},
        {"MoveWindow", [](HWND a) { return !MoveWindow(a, 1, 2, 3, 4, TRUE); }},
        {"SetWindowPos", [](HWND a) { return !SetWindowPos(a, HWND_TOP, 1, 2, 3, 4, 0); }},
        {"GetWindowRect", [](HWND a) { return !GetWindowRect(a, &r); }},
        {"GetClientRect", [](HWND a) { return !GetClientRect(a, &r); }},
        {"ClientToScreen", [](HWND a) { return !ClientToScreen(a, &pt); }},
        {"ScreenToClient", [](HWND a) { return !ScreenToClient(a, &pt); }},
        {"SetWindowText", [](HWND a) { return !SetWindowText(a, L"stale"); }},
        {"GetWindowText", [](HWND a) { return GetWindowText(a, text, 16) == 0; }},
        {"GetWindowTextLength", [](HWND a) { return GetWindowTextLength(a) == 0; }},
        {"GetWindowLong", [](HWND a) { return GetWindowLong(a, GWL_ID) == 0; }},
        {"SetWindowLong", [](HWND a) { return SetWindowLong(a, GWL_ID, 99) == 0; }},
        {"CallWindowProc", [](HWND a) { return CallWindowProc(CountingProc, a, PostedToA, 0, 0) == 0 && PostedSeen == 0; }},
        {"GetParent", [](HWND a) { return GetParent(a) == nullptr; }},
        {"GetDlgItem", [](HWND a) { return GetDlgItem(a, 2) == nullptr; }},
        {"GetDlgCtrlID", [](HWND a) { return GetDlgCtrlID(a) == 0; }},
        {"SetForegroundWindow", [](HWND a) { return !SetForegroundWindow(a); }},
        {"SetFocus", [](HWND a) { const HWND before = GetFocus(); SetFocus(a); return GetFocus() == before; }},
        {"SendMessage", [](HWND a) { return SendMessage(a, PostedToA, 0, 0) == 0 && PostedSeen == 0; }},
        {"PostMessage", [](HWND a) { return !PostMessage(a, PostedToA, 0, 0); }},
        {"GetMessage", [](HWND a) { return !GetMessage(&msg, a, 0, 0); }},
        {"PeekMessage", [](HWND a) { return !PeekMessage(&msg, a, 0, 0, PM_NOREMOVE); }},
        {"TranslateAccelerator", [](HWND a) { MSG m = {a, WM_KEYDOWN, 'A', 0, 0, {0, 0}}; return TranslateAccelerator(a, nullptr, &m) == 0; }},
        {"BeginPaint", [](HWND a) { return BeginPaint(a, &ps) == nullptr; }},
        {"GetDC", [](HWND a) { return GetDC(a) == nullptr; }},
        {"InvalidateRect", [](HWND a) { return !InvalidateRect(a, nullptr, TRUE); }},
        {"ValidateRect", [](HWND a) { return !ValidateRect(a, nullptr); }},
        {"DrawMenuBar", [](HWND a) { return !DrawMenuBar(a); }},
        {"SHFindMenuBar", [](HWND a) { return SHFindMenuBar(a) == nullptr; }},
        {"SHInitDialog", [](HWND a) { SHINITDLGINFO i = {}; i.hDlg = a; i.dwFlags = SHIDIF_SIZEDLGFULLSCREEN; return !SHInitDialog(&i); }},
        {"SHCreateMenuBar", [](HWND a) { SHMENUBARINFO i = {}; i.cbSize = sizeof i; i.hwndParent = a; return !SHCreateMenuBar(&i); }},
        {"SHRecognizeGesture", [](HWND a) { SHRGINFO i = {}; i.cbSize = sizeof i; i.hwndClient = a; return SHRecognizeGesture(&i) == 0; }},
        {"CreateWindowEx", [](HWND a) { return CreateWindowEx(0, L"stale", L"", WS_CHILD, 0, 0, 1, 1, a, nullptr, nullptr, nullptr) == nullptr; }},
        {"EndDialog", [](HWND a) { return !EndDialog(a, 1); }},
        {"MapDialogRect", [](HWND a) { return !MapDialogRect(a, &r); }},
        {"SendDlgItemMessage", [](HWND a) { return SendDlgItemMessage(a, 2, PostedToA, 0, 0) == 0 && PostedSeen == 0; }},
        {"SetDlgItemText", [](HWND a) { return !SetDlgItemText(a, 2, L"stale"); }},
        {"GetDlgItemText", [](HWND a) { return GetDlgItemText(a, 2, text, 16) == 0; }},
        {"SetDlgItemInt", [](HWND a) { return !SetDlgItemInt(a, 2, 5, FALSE); }},
        {"GetDlgItemInt", [](HWND a) { BOOL ok = TRUE; GetDlgItemInt(a, 2, &ok, FALSE); return !ok; }},
        {"CheckDlgButton", [](HWND a) { return !CheckDlgButton(a, 2, BST_CHECKED); }},
        {"IsDlgButtonChecked", [](HWND a) { return IsDlgButtonChecked(a, 2) == 0; }},
        {"CheckRadioButton", [](HWND a) { return !CheckRadioButton(a, 2, 2, 2); }},
        {"TrackPopupMenuEx", [](HWND a) { return !TrackPopupMenuEx(nullptr, 0, 0, 0, a, nullptr); }},
        {"a child made on the stale parent is refused; the real parent lives", [parent](HWND) { return IsWindow(parent) != 0; }},
    };
}

// What must not change in B, whatever is done to A.
struct Snapshot {
    std::wstring text;
    RECT rect;
    BOOL visible, enabled;
    intptr_t id;
    bool operator==(const Snapshot &o) const
    {
        return text == o.text && rect.left == o.rect.left && rect.top == o.rect.top && rect.right == o.rect.right &&
               rect.bottom == o.rect.bottom && visible == o.visible && enabled == o.enabled && id == o.id;
    }
};

Snapshot Take(HWND w)
{
    Snapshot s = {};
    WCHAR text[16] = {};
    GetWindowText(w, text, 16);
    s.text = text;
    GetWindowRect(w, &s.rect);
    s.visible = IsWindowVisible(w);
    s.enabled = IsWindowEnabled(w);
    s.id = GetWindowLong(w, GWL_ID);
    return s;
}

int StaleWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"stale";
    RegisterClass(&wc);
    HWND parent = CreateWindow(L"stale", L"P", WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, instance, nullptr);
    HWND a = CreateWindow(L"stale", L"A", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent, (HMENU)1, instance, nullptr);
    PostMessage(a, PostedToA, 0, 0);
    DestroyWindow(a);
    HWND b = CreateWindow(L"stale", L"B", WS_CHILD | WS_VISIBLE, 5, 5, 30, 30, parent, (HMENU)2, instance, nullptr);
    if (a == b || !IsWindow(b))
        Failures.push_back("B was given A's handle");
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    if (PostedSeen != 0)
        Failures.push_back("a message posted to A was delivered");
    const Snapshot before = Take(b);
    for (const StaleCall &c : Calls(parent)) {
        if (!c.refused(a))
            Failures.push_back(std::string(c.name) + " took the stale handle");
        if (!(Take(b) == before))
            Failures.push_back(std::string(c.name) + " changed the window in its place");
    }
    DestroyWindow(parent);
    return 0;
}

TEST(StaleHandles, AreRefusedByEveryEntryPointAndNeverReachTheNextWindow)
{
    std::string out, err;
    EXPECT_EQ(DriveProgram(StaleWinMain, &Resources, "", &out, &err), 0) << err;
    for (const std::string &f : Failures)
        ADD_FAILURE() << f;
}

}  // namespace
