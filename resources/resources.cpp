#include "resources/resources.h"
#include "resources/dialogs.h"

#include <cstring>


// Menus are listed depth first; MF_END marks the last item of each level.
static const ResMenuItem MainMenu[] = {
    {MF_STRING, IDM_WEEK_VIEW, L"週表示"},
    {MF_POPUP | MF_END, 0, L"メニュー"},
    {MF_STRING, IDM_COPY, L"コピー"},
    {MF_STRING, IDM_CUT, L"カット"},
    {MF_STRING, IDM_PASTE, L"ペースト"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, IDM_NEW, L"新規追加"},
    {MF_STRING, IDM_EDIT, L"編集"},
    {MF_STRING, IDM_DELETE, L"削除"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, L"ジャンプ"},
    {MF_STRING, IDM_GO_TODAY, L"今日へ"},
    {MF_STRING, IDM_GO_PREV_YEAR, L"前年"},
    {MF_STRING, IDM_GO_NEXT_YEAR, L"翌年"},
    {MF_STRING | MF_END, IDM_GO_DATE, L"指定日へ"},
    {MF_STRING, IDM_YEAR_VIEW, L"年表示"},
    {MF_STRING, IDM_SEARCH, L"検索"},
    {MF_STRING, IDM_PRINT, L"印刷"},
    {MF_STRING, IDM_SYNC, L"同期"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, IDM_SETTINGS, L"設定"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, IDM_EXIT, L"終了"},
};

static const ResMenuItem YearMenu[] = {
    {MF_STRING, IDM_YEAR_OPEN, L"月表示"},
    {MF_POPUP | MF_END, 0, L"メニュー"},
    {MF_STRING, IDM_YEAR_PREV, L"前年"},
    {MF_STRING, IDM_YEAR_NEXT, L"翌年"},
    {MF_STRING | MF_END, IDM_PRINT, L"印刷"},
};

static const ResMenuItem SheetMenu[] = {
    {MF_STRING, 1, L"OK"},
    {MF_STRING | MF_END, 2, L"キャンセル"},
};

static const ResMenuItem CellPopup[] = {
    {MF_POPUP | MF_END, 0, L"画像POP"},
    {MF_STRING, IDM_POP_PASTE, L"ペースト"},
    {MF_STRING | MF_END, IDM_POP_NEW, L"新規追加"},
};

static const ResMenuItem ApptPopup[] = {
    {MF_POPUP | MF_END, 0, L"予定POP"},
    {MF_STRING, IDM_POP_COPY, L"コピー"},
    {MF_STRING, IDM_POP_CUT, L"カット"},
    {MF_STRING, IDM_POP_EDIT, L"編集"},
    {MF_STRING | MF_END, IDM_POP_DELETE, L"削除"},
};

#define COUNT(a) ((int)(sizeof(a) / sizeof((a)[0])))

static const ResMenu Menus[] = {
    {IDM_MAIN_MENU, MainMenu, COUNT(MainMenu)},
    {IDM_SHEET_MENU, SheetMenu, COUNT(SheetMenu)},
    {IDM_CELL_POPUP, CellPopup, COUNT(CellPopup)},
    {IDM_APPT_POPUP, ApptPopup, COUNT(ApptPopup)},
    {IDM_YEAR_MENU, YearMenu, COUNT(YearMenu)},
};

// Ctrl+A and Ctrl+Q: no window handles their commands. Ctrl+F: 検索. The
// rest are a desktop's keys for the menu's commands.
static const ResAccel MainAccels[] = {
    {FVIRTKEY | FCONTROL | FNOINVERT, 'A', IDM_ACCEL_A},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'Q', IDM_ACCEL_Q},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'F', IDM_SEARCH},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'N', IDM_NEW},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'G', IDM_GO_DATE},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'C', IDM_COPY},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'X', IDM_CUT},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'V', IDM_PASTE},
    {FVIRTKEY | FNOINVERT, 0x2E, IDM_DELETE},        // Delete
    {FVIRTKEY | FNOINVERT, 0x24, IDM_GO_TODAY},      // Home
    {FVIRTKEY | FNOINVERT, 0x21, IDM_PAGE_BACK},     // PageUp
    {FVIRTKEY | FNOINVERT, 0x22, IDM_PAGE_FORWARD},  // PageDown
    {FVIRTKEY | FNOINVERT, 0x74, IDM_REFRESH},       // F5
};
static const ResAccelTable Accels[] = {{IDA_MAIN, MainAccels, COUNT(MainAccels)}};

static const WORD HiResAware = 1;
static const ResData Data[] = {{L"CEUX", L"HI_RES_AWARE", &HiResAware, (int)sizeof HiResAware}};

// The month-step pictures: two 36 x 16 images side by side, image 0 drawn
// while the button is pressed, image 1 otherwise. Palette: face, arrow,
// pressed face, pressed arrow.
enum { StripWidth = 72, StripHeight = 16, ImageWidth = 36 };
static const COLORREF ArrowPalette[] = {RGB(236, 236, 236), RGB(64, 64, 64), RGB(200, 200, 200), RGB(24, 24, 24)};
static BYTE PrevPixels[StripWidth * StripHeight];
static BYTE NextPixels[StripWidth * StripHeight];

// Draws a solid triangle pointing left (or right) in each image.
static void DrawArrowStrip(BYTE *pixels, bool pointsLeft)
{
    for (int image = 0; image < 2; image++) {
        const BYTE face = image == 0 ? 2 : 0, ink = image == 0 ? 3 : 1;
        for (int y = 0; y < StripHeight; y++)
            for (int x = 0; x < ImageWidth; x++) {
                // The triangle spans rows 3..12 and 6 columns around the centre.
                const int half = 5 - (y < 8 ? 7 - y : y - 8);
                const int depth = pointsLeft ? x - 15 : 20 - x;
                const bool inside = y >= 3 && y <= 12 && depth >= 0 && depth <= 5 && 5 - depth <= half + 0;
                pixels[y * StripWidth + image * ImageWidth + x] = inside ? ink : face;
            }
    }
}

static const ResBitmap Bitmaps[] = {
    {IDB_PREV_MONTH, StripWidth, StripHeight, 8, 0, 0, ArrowPalette, 4, PrevPixels},
    {IDB_NEXT_MONTH, StripWidth, StripHeight, 8, 0, 0, ArrowPalette, 4, NextPixels},
};

// The program's icon: a page of a calendar with a red header and a grid.
enum { IconSize = 32 };
static uint32_t IconPixels[IconSize * IconSize];

static void DrawIcon32()
{
    for (int y = 0; y < IconSize; y++)
        for (int x = 0; x < IconSize; x++) {
            uint32_t c = 0;  // transparent
            if (x >= 2 && x < 30 && y >= 3 && y < 30) {
                const bool edge = x == 2 || x == 29 || y == 3 || y == 29;
                const bool grid = y >= 11 && ((x - 2) % 7 == 0 || (y - 11) % 6 == 0);
                c = edge ? 0xFF505050u : y < 11 ? 0xFFE0533Cu : grid ? 0xFFB0B0B0u : 0xFFFFFFFFu;
            }
            IconPixels[y * IconSize + x] = c;
        }
}

static const ResIcon Icons[] = {{IDI_MEBIRAKO, IconSize, IconSize, IconPixels}};

static const ResourceTable Table = {
    ProgramStrings, ProgramStringCount, Menus, COUNT(Menus), Accels, COUNT(Accels), Bitmaps, COUNT(Bitmaps),
    Icons, COUNT(Icons), ProgramDialogs, ProgramDialogCount, Data, COUNT(Data),
};

const ResourceTable *ProgramResources(void)
{
    static bool drawn = false;
    if (!drawn) {
        DrawArrowStrip(PrevPixels, true);
        DrawArrowStrip(NextPixels, false);
        DrawIcon32();
        drawn = true;
    }
    return &Table;
}
