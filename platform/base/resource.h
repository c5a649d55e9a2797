// The program's resources as the layer reads them: the program's
// resources/ folder fills one ResourceTable, and the instance handle that
// WinMain receives carries it. Every loader of the layer (strings, menus,
// accelerators, bitmaps, icons, dialog templates) looks its resource up
// here by number.
#pragma once

#include "platform/base/wintypes.h"

struct ResString {
    UINT id;
    const WCHAR *text;
};

// One menu item. Items are listed depth first: a pop-up (MF_POPUP) is
// followed by its items and closed by an item with MF_END set on its last
// item, as in a resource script.
#define MF_STRING 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_POPUP 0x0010
#define MF_SEPARATOR 0x0800
#define MF_END 0x0080
struct ResMenuItem {
    UINT flags;
    UINT command;
    const WCHAR *text;
};

struct ResMenu {
    UINT id;
    const ResMenuItem *items;
    int count;
};

#define FVIRTKEY 0x01
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
#define FNOINVERT 0x02
struct ResAccel {
    BYTE flags;
    WORD key;
    WORD command;
};

struct ResAccelTable {
    UINT id;
    const ResAccel *entries;
    int count;
};

// A bitmap as a device-independent 8-bit image: palette indices, top row
// first, and the resolution recorded in its header (0 when none).
struct ResBitmap {
    UINT id;
    int width;
    int height;
    int bitsPerPixel;
    LONG xPelsPerMeter;
    LONG yPelsPerMeter;
    const COLORREF *palette;
    int paletteSize;
    const BYTE *pixels;
};

// An icon: 32-bit pixels 0xAARRGGBB, top row first.
struct ResIcon {
    UINT id;
    int width;
    int height;
    const uint32_t *argb;
};

// A dialog template in dialog units.
struct ResDialogItem {
    const WCHAR *className;  // L"BUTTON", L"STATIC", L"EDIT", L"SysDateTimePick32" ...
    const WCHAR *text;
    UINT id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
};

struct ResDialog {
    UINT id;
    DWORD style;
    const WCHAR *caption;
    const WCHAR *fontName;
    int pointSize;
    short x, y, cx, cy;
    const ResDialogItem *items;
    int count;
};

// Raw data resource, found by type and name (e.g. "CEUX" / "HI_RES_AWARE").
struct ResData {
    const WCHAR *type;
    const WCHAR *name;
    const void *data;
    int size;
};

struct ResourceTable {
    const ResString *strings;
    int stringCount;
    const ResMenu *menus;
    int menuCount;
    const ResAccelTable *accels;
    int accelCount;
    const ResBitmap *bitmaps;
    int bitmapCount;
    const ResIcon *icons;
    int iconCount;
    const ResDialog *dialogs;
    int dialogCount;
    const ResData *data;
    int dataCount;
};

// The record behind an instance handle.
struct HINSTANCE__ {
    const ResourceTable *resources;
};

// Lookups by number; NULL when the instance has no such resource.
const ResString *FindResString(HINSTANCE instance, UINT id);
const ResMenu *FindResMenu(HINSTANCE instance, UINT id);
const ResAccelTable *FindResAccel(HINSTANCE instance, UINT id);
const ResBitmap *FindResBitmap(HINSTANCE instance, UINT id);
const ResIcon *FindResIcon(HINSTANCE instance, UINT id);
const ResDialog *FindResDialog(HINSTANCE instance, UINT id);
const ResData *FindResData(HINSTANCE instance, LPCWSTR type, LPCWSTR name);

// Loads string id into buffer (at most size - 1 characters and a
// terminator). Returns the number of characters copied, 0 when missing.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
#define LoadString LoadStringW
