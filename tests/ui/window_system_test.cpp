// The window system under a small program of the test's own: dialogs laid
// out in dialog units, the date picker, list boxes, message boxes and menus,
// all driven through the headless driver as a user would.
#include "platform/device/device.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const ResDialogItem JumpItems[] = {
    {L"SysDateTimePick32", L"", 1065, WS_VISIBLE | WS_TABSTOP | DTS_UPDOWN | DTS_RIGHTALIGN, WS_EX_STATICEDGE, 23, 4, 63, 29},
    {L"BUTTON", L"ジャンプ", IDOK, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 5, 48, 41, 14},
    {L"BUTTON", L"キャンセル", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 69, 48, 41, 14},
};
const ResDialog Dialogs[] = {
    {142, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, L"指定日へジャンプ", L"MS UI Gothic", 10,
     0, 0, 119, 65, JumpItems, 3},
};
const ResMenuItem PopupItems[] = {
    {MF_POPUP | MF_END, 0, L"POP"},
    {MF_STRING, 501, L"一"},
    {MF_STRING | MF_GRAYED, 502, L"二"},
    {MF_STRING | MF_END, 503, L"三"},
};
const ResMenu Menus[] = {{7, PopupItems, 4}};
const ResourceTable Resources = {nullptr, 0, Menus, 1, nullptr, 0, nullptr, 0, nullptr, 0, Dialogs, 1, nullptr, 0};

// What the test program saw, for the assertions.
struct Seen {
    intptr_t dialogResult = 0;
    SYSTEMTIME picked = {};
    int boxResult = 0;
    int command = 0;
    int vkeyCaret = -1;
    int doubleClicked = -1;  // the row the list reported a double click on
    int wheel = 0;           // turns of the wheel the main window heard
};
Seen seen;

BOOL JumpProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        SendDlgItemMessage(dialog, 1065, DTM_SETSYSTEMTIME, GDT_VALID, lParam);
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        SendDlgItemMessage(dialog, 1065, DTM_GETSYSTEMTIME, 0, (LPARAM)&seen.picked);
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

HWND List;

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        List = CreateWindow(L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY |
                                                  LBS_WANTKEYBOARDINPUT,
                            0, 200, 300, 100, hwnd, (HMENU)13, nullptr, nullptr);
        for (const wchar_t *row : {L"朝", L"昼", L"夜"})
            SendMessage(List, LB_ADDSTRING, 0, (LPARAM)row);
        SendMessage(List, LB_SETITEMHEIGHT, 0, 20);
        return 0;
    case WM_VKEYTOITEM:
        // Right is the program's; the rest the list handles itself.
        if (LOWORD(wParam) == VK_RIGHT) {
            seen.vkeyCaret = HIWORD(wParam);
            return -2;
        }
        return -1;
    case WM_MOUSEWHEEL:
        seen.wheel += GET_WHEEL_DELTA_WPARAM(wParam);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == 13 && HIWORD(wParam) == LBN_DBLCLK) {
            seen.doubleClicked = (int)SendMessage(List, LB_GETCURSEL, 0, 0);
            return 0;
        }
        switch (LOWORD(wParam)) {
        case 1: {
            SYSTEMTIME date = {2009, 3, 0, 31, 0, 0, 0, 0};
            seen.dialogResult = DialogBoxParam((HINSTANCE)GetWindowLong(hwnd, GWL_HINSTANCE), MAKEINTRESOURCE(142),
                                               hwnd, JumpProc, (LPARAM)&date);
            return 0;
        }
        case 2:
            seen.boxResult = MessageBox(hwnd, L"ペーストする予定はありません。", L"エラー", MB_OK);
            return 0;
        case 3: {
            HMENU menu = LoadMenu((HINSTANCE)GetWindowLong(hwnd, GWL_HINSTANCE), MAKEINTRESOURCE(7));
            seen.command = TrackPopupMenuEx(GetSubMenu(menu, 0), TPM_RETURNCMD, 10, 100, hwnd, nullptr);
            DestroyMenu(menu);
            return 0;
        }
        case 4:
            for (int i = 0; i < 12; i++)
                SendMessage(List, LB_ADDSTRING, 0, (LPARAM)L"行");
            return 0;
        case 5:
            seen.boxResult = MessageBox(hwnd, L"この予定は繰り返しの予定です。どの予定を削除しますか？「この予定のみ」か「すべて」を選んでください。",
                                        L"確認", MB_YESNOCANCEL);
            return 0;
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

int TestWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show)
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = TestProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"TEST";
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    RegisterClass(&wc);
    HWND main = CreateWindow(L"TEST", L"Test", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    ShowWindow(main, show);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (int)msg.wParam;
}

std::string Drive(const std::string &script, std::string *errors = nullptr)
{
    seen = Seen();
    std::string out, err;
    EXPECT_EQ(DriveProgram(TestWinMain, &Resources, script, &out, &err), 0) << err;
    if (errors)
        *errors = err;
    return out;
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(Dialogs, LaidOutInDialogUnitsAndAnsweredByButton)
{
    const std::string out = Drive("command 1\ndump\nanswer 1\n");
    EXPECT_EQ(seen.dialogResult, IDOK);
    EXPECT_TRUE(Contains(out, "modal dialog caption=\"指定日へジャンプ\"")) << out;
    EXPECT_TRUE(Contains(out, "title=\"2009/03/31\"")) << out;
    EXPECT_EQ(seen.picked.wYear, 2009);
    EXPECT_EQ(seen.picked.wDay, 31);
}

TEST(Dialogs, DatePickerKeysStepTheChosenField)
{
    // Up on the year, then Right to the month and Down twice: February has
    // no 31st, so the day stays at the 28th on the way to January.
    Drive("command 1\nkey Up\nkey Right\nkey Down\nkey Down\nanswer 1\n");
    EXPECT_EQ(seen.picked.wYear, 2010);
    EXPECT_EQ(seen.picked.wMonth, 1);
    EXPECT_EQ(seen.picked.wDay, 28);
}

TEST(Dialogs, DatePickerKeepsTheDayInsideTheMonth)
{
    // 31 March 2009, month field down: 28 February; cancel still reports it.
    Drive("command 1\nkey Right\nkey Down\nanswer 2\n");
    EXPECT_EQ(seen.dialogResult, IDCANCEL);
    EXPECT_EQ(seen.picked.wMonth, 2);
    EXPECT_EQ(seen.picked.wDay, 28);
}

TEST(Dialogs, EscapeCancels)
{
    Drive("command 1\nkey Escape\n");
    EXPECT_EQ(seen.dialogResult, IDCANCEL);
}

TEST(MessageBoxes, ShowCaptionAndTextUntilAnswered)
{
    const std::string out = Drive("command 2\ndump\nkey Enter\n");
    EXPECT_EQ(seen.boxResult, IDOK);
    EXPECT_TRUE(Contains(out, "modal messagebox caption=\"エラー\" text=\"ペーストする予定はありません。\" buttons=OK(1)"))
        << out;
}

TEST(Menus, PopUpReturnsTheChosenCommandAndRefusesGreyedItems)
{
    std::string errors;
    DriveProgram(TestWinMain, &Resources, "command 3\nanswer 502\n", nullptr, &errors);
    EXPECT_TRUE(Contains(errors, "has no answer 502")) << errors;
    Drive("command 3\nanswer 503\n");
    EXPECT_EQ(seen.command, 503);
    Drive("command 3\nkey Down\nkey Down\nkey Enter\n");
    EXPECT_EQ(seen.command, 503);  // the greyed item is stepped over
    Drive("command 3\nkey Escape\n");
    EXPECT_EQ(seen.command, 0);
}

TEST(ListBoxes, TapSelectsKeysMoveAndTheParentHearsItsKeys)
{
    // The list's top is at 52 (task bar) + 200; rows are 20 high.
    const std::string out = Drive("tap 10 275\ndump\nkey Down\nkey Up\nkey Up\nkey Right\ndump\n");
    EXPECT_TRUE(Contains(out, "rows=3 selected=1")) << out;
    EXPECT_TRUE(Contains(out, "rows=3 selected=0")) << out;
    EXPECT_TRUE(Contains(out, "row 2: \"夜\"")) << out;
    EXPECT_EQ(seen.vkeyCaret, 0);
}

TEST(Dialogs, DatePickerTakesTypedDigitsIntoTheChosenField)
{
    // The picker starts on 2009/03/31 with the year chosen; a field is
    // taken when full (or when no further digit could extend it), and the
    // next one is chosen.
    const struct {
        const char *keys;
        int year, month, day;
    } cases[] = {
        {"key 2\nkey 0\nkey 1\nkey 0\nkey 0\nkey 7\nkey 1\nkey 5\n", 2010, 7, 15},
        {"key 1\nkey 9\nkey 6\nkey 5\nkey 4\nkey 3\n", 1965, 4, 3},    // "4" is a whole month, "3" a whole day
        {"key Right\nkey 1\nkey 2\nkey 2\nkey 5\n", 2009, 12, 25},
        {"key Right\nkey 0\nkey 4\nkey 3\nkey 1\n", 2009, 4, 30},     // no 31 April: its last day
        {"key Right\nkey Right\nkey 1\nkey Up\n", 2009, 3, 2},        // a digit, then a step from it
        {"key 2\nkey 0\nkey Right\n", 1601, 3, 31},                     // a year cut short is the first year
    };
    for (const auto &c : cases) {
        Drive(std::string("command 1\n") + c.keys + "answer 1\n");
        EXPECT_EQ(seen.picked.wYear, c.year) << c.keys;
        EXPECT_EQ(seen.picked.wMonth, c.month) << c.keys;
        EXPECT_EQ(seen.picked.wDay, c.day) << c.keys;
    }
}

TEST(Menus, HighlightFollowsThePointer)
{
    // The box opens at (10, 100); its first row lies just below the top.
    const std::string out = Drive("command 3\nhover 30 104\ndump\nhover 300 600\ndump\nkey Enter\n");
    EXPECT_TRUE(Contains(out, "三 (503) highlighted=0\n")) << out;
    EXPECT_FALSE(Contains(out, "highlighted=-1")) << out;  // off the box it stays
    EXPECT_EQ(seen.command, 501);
}

TEST(ListBoxes, WheelScrollsTheListAndPassesOnElsewhere)
{
    // 15 rows of 20 in a list of 98 inside its border: four show whole, the
    // wheel moves three a notch as far as the last row; over the window it
    // goes to the window.
    const std::string out = Drive("command 4\nwheel -120 10 275\ndump\nwheel -480 10 275\ndump\n"
                                  "wheel 240 10 275\ndump\nwheel 120 10 100\n");
    EXPECT_TRUE(Contains(out, "rows=15 selected=-1 top=3\n")) << out;
    EXPECT_TRUE(Contains(out, "rows=15 selected=-1 top=11\n")) << out;
    EXPECT_TRUE(Contains(out, "rows=15 selected=-1 top=5\n")) << out;
    EXPECT_EQ(seen.wheel, 120);
}

TEST(ListBoxes, DoubleClickSelectsTheRowAndTellsTheParent)
{
    const std::string out = Drive("dblclick 10 295\ndump\n");
    EXPECT_TRUE(Contains(out, "rows=3 selected=2")) << out;
    EXPECT_EQ(seen.doubleClicked, 2);
    Drive("tap 10 295\n");
    EXPECT_EQ(seen.doubleClicked, -1);  // a single tap only selects
}

TEST(MessageBoxes, JapaneseTextWrapsByItsLineBreakingRules)
{
    const std::string out = Drive("command 5\ndump\nkey Escape\n");
    const size_t at = out.find(" lines=");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string lines = out.substr(at + 7, out.find('\n', at) - at - 7);
    EXPECT_NE(lines.find('|'), std::string::npos) << lines;  // more than one line
    for (const char *head : {"|？", "|。", "|、", "|」"})
        EXPECT_EQ(lines.find(head), std::string::npos) << head << " begins a line: " << lines;
    EXPECT_EQ(lines.find("「|"), std::string::npos) << lines;
    EXPECT_EQ(seen.boxResult, IDCANCEL);
}
