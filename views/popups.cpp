#include "views/popups.h"

#include "views/program.h"

BOOL IsTapAndHold(HWND window, int x, int y)
{
    SHRGINFO info = {};
    info.cbSize = 20;
    info.hwndClient = window;
    info.ptDown = {x, y};
    info.dwFlags = SHRG_RETURNCMD;
    return SHRecognizeGesture(&info) == GN_CONTEXTMENU;
}

void TrackResourcePopup(int menu, HWND client, POINT pt, HWND owner)
{
    HMENU loaded = LoadMenu(AppInstance, MAKEINTRESOURCE(menu));
    if (loaded == nullptr)
        return;
    ClientToScreen(client, &pt);
    TrackPopupMenuEx(GetSubMenu(loaded, 0), TPM_LEFTALIGN | TPM_TOPALIGN, pt.x, pt.y, owner, nullptr);
    DestroyMenu(loaded);
}
