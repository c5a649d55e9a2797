// Memory that runs out inside a window procedure ends that call of the
// procedure only: its message is answered with 0, the program's report is
// told the window, and whoever sent the message, and the program after it,
// go on.
#include "platform/base/kernel.h"
#include "platform/device/device.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

const ResourceTable Resources = {nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
const UINT RunOut = WM_USER + 1, Ask = WM_USER + 2, Fine = WM_USER + 3;

std::vector<HWND> Reported;
std::vector<DWORD> ReportedErrors;
HWND Inner;

void Report(HWND window)
{
    Reported.push_back(window);
    ReportedErrors.push_back(GetLastError());
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case RunOut: throw std::bad_alloc();
    case Ask:
        // The inner window runs out; this one goes on and answers.
        return SendMessage(Inner, RunOut, 0, 0) + 40;
    case Fine: return 7;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct Results {
    LRESULT direct = -1, nested = -1, posted = -1, after = -1;
    HWND outer = nullptr;
} Got;

int OutOfMemoryWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    SetOutOfMemoryReport(Report);
    WNDCLASS wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"oom";
    RegisterClass(&wc);
    Got.outer = CreateWindow(L"oom", L"outer", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, instance, nullptr);
    Inner = CreateWindow(L"oom", L"inner", WS_CHILD, 0, 0, 10, 10, Got.outer, nullptr, instance, nullptr);
    Got.direct = SendMessage(Inner, RunOut, 0, 0);
    Got.nested = SendMessage(Got.outer, Ask, 0, 0);
    PostMessage(Got.outer, RunOut, 0, 0);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        const LRESULT answer = DispatchMessage(&msg);
        if (msg.message == RunOut)
            Got.posted = answer;
    }
    Got.after = SendMessage(Inner, Fine, 0, 0);
    DestroyWindow(Got.outer);
    SetOutOfMemoryReport(nullptr);
    return 0;
}

TEST(OutOfMemory, InAWindowProcedureEndsThatCallAndIsReported)
{
    std::string out, err;
    EXPECT_EQ(DriveProgram(OutOfMemoryWinMain, &Resources, "", &out, &err), 0) << err;
    EXPECT_EQ(Got.direct, 0);
    EXPECT_EQ(Got.nested, 40);  // the outer procedure went on
    EXPECT_EQ(Got.posted, 0);
    EXPECT_EQ(Got.after, 7);
    ASSERT_EQ(Reported.size(), 3u);
    EXPECT_EQ(Reported[0], Inner);
    EXPECT_EQ(Reported[1], Inner);
    EXPECT_EQ(Reported[2], Got.outer);
    for (DWORD e : ReportedErrors)
        EXPECT_EQ(e, (DWORD)ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace
