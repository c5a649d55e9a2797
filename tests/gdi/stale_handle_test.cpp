// A deleted graphics object's handle never names another object: B made of
// the same kind just after A was deleted (so that it most likely takes A's
// memory) gets a handle of its own, every entry point that takes a handle
// refuses A's, and B, and the context the calls go through, stay as they
// were.
#include "platform/base/resource.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_qt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// One entry point called with a stale handle: true when it refused.
struct StaleCall {
    const char *name;
    std::function<bool(HGDIOBJ stale)> refused;
};

// A kind of object: how one is made and deleted, the entry points that
// take it, and what must not change in the one made in a stale one's place.
struct Kind {
    const char *name;
    std::function<HGDIOBJ()> make;
    std::function<BOOL(HGDIOBJ)> remove;
    std::vector<StaleCall> calls;
    std::function<std::string(HGDIOBJ)> state;
};

// The context every call draws through: a memory context on a white 8 x 8
// bitmap, and one to copy from.
HDC Dc, Source;
HBITMAP DcBitmap, SourceBitmap;
HIMAGELIST List;

std::string Bytes(HGDIOBJ object)
{
    char buffer[256] = {};
    const int n = GetObject(object, sizeof buffer, buffer);
    return std::string(buffer, n > 0 ? (size_t)n : 0);
}

// What the context holds and shows: its objects, colours, modes, origin,
// clip box and pixels.
std::string ContextState(HDC dc)
{
    std::string s;
    for (UINT type : {OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP})
        s += std::to_string((uintptr_t)GetCurrentObject(dc, type)) + ",";
    POINT origin = {};
    GetViewportOrgEx(dc, &origin);
    RECT clip = {};
    GetClipBox(dc, &clip);
    s += std::to_string(GetTextColor(dc)) + "," + std::to_string(GetBkColor(dc)) + "," +
         std::to_string(GetBkMode(dc)) + "," + std::to_string(origin.x) + "," + std::to_string(origin.y) + "," +
         std::to_string(clip.left) + "," + std::to_string(clip.right) + ":";
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            s += std::to_string(GetPixel(dc, x, y)) + " ";
    return s;
}

// An icon resource of two colours: each LoadImage of it is an icon of its
// own, which DestroyIcon deletes.
const uint32_t IconArgb[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
const ResIcon Icons[1] = {{101, 2, 2, IconArgb}};
const ResourceTable Table = {nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, Icons, 1, nullptr, 0, nullptr, 0};
HINSTANCE__ Instance = {&Table};

const RECT Box = {1, 1, 5, 5};
const POINT Points[3] = {{0, 0}, {6, 0}, {3, 6}};

std::vector<StaleCall> ContextCalls()
{
    static RECT r;
    static POINT pt;
    static TEXTMETRICW tm;
    static TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {8, 8, 0xFF00, 0, 0, 0}};
    static GRADIENT_RECT g = {0, 1};
    const auto dc = [](HGDIOBJ a) { return static_cast<HDC>(a); };
    return {
        {"DeleteDC", [=](HGDIOBJ a) { return !DeleteDC(dc(a)); }},
        {"SelectObject", [=](HGDIOBJ a) { return SelectObject(dc(a), GetStockObject(BLACK_PEN)) == nullptr; }},
        {"GetCurrentObject", [=](HGDIOBJ a) { return GetCurrentObject(dc(a), OBJ_PEN) == nullptr; }},
        {"GetDeviceCaps", [=](HGDIOBJ a) { return GetDeviceCaps(dc(a), LOGPIXELSX) == 0; }},
        {"SetTextColor", [=](HGDIOBJ a) { return SetTextColor(dc(a), RGB(1, 2, 3)) == CLR_INVALID; }},
        {"GetTextColor", [=](HGDIOBJ a) { return GetTextColor(dc(a)) == CLR_INVALID; }},
        {"SetBkColor", [=](HGDIOBJ a) { return SetBkColor(dc(a), RGB(1, 2, 3)) == CLR_INVALID; }},
        {"GetBkColor", [=](HGDIOBJ a) { return GetBkColor(dc(a)) == CLR_INVALID; }},
        {"SetBkMode", [=](HGDIOBJ a) { return SetBkMode(dc(a), TRANSPARENT) == 0; }},
        {"GetBkMode", [=](HGDIOBJ a) { return GetBkMode(dc(a)) == 0; }},
        {"SetStretchBltMode", [=](HGDIOBJ a) { return SetStretchBltMode(dc(a), COLORONCOLOR) == 0; }},
        {"SetViewportOrgEx", [=](HGDIOBJ a) { return !SetViewportOrgEx(dc(a), 3, 3, nullptr); }},
        {"GetViewportOrgEx", [=](HGDIOBJ a) { return !GetViewportOrgEx(dc(a), &pt); }},
        {"SetBrushOrgEx", [=](HGDIOBJ a) { return !SetBrushOrgEx(dc(a), 3, 3, nullptr); }},
        {"SelectClipRgn", [=](HGDIOBJ a) { return SelectClipRgn(dc(a), nullptr) == ERROR; }},
        {"IntersectClipRect", [=](HGDIOBJ a) { return IntersectClipRect(dc(a), 1, 1, 2, 2) == ERROR; }},
        {"GetClipBox", [=](HGDIOBJ a) { return GetClipBox(dc(a), &r) == ERROR; }},
        {"GetPixel", [=](HGDIOBJ a) { return GetPixel(dc(a), 1, 1) == CLR_INVALID; }},
        {"SetPixel", [=](HGDIOBJ a) { return SetPixel(dc(a), 1, 1, RGB(1, 2, 3)) == CLR_INVALID; }},
        {"GetTextMetrics", [=](HGDIOBJ a) { return !GetTextMetrics(dc(a), &tm); }},
        {"TextOut", [=](HGDIOBJ a) { return !TextOut(dc(a), 0, 0, L"x", 1); }},
        {"ExtTextOut", [=](HGDIOBJ a) { return !ExtTextOut(dc(a), 0, 0, ETO_OPAQUE, &Box, L"x", 1, nullptr); }},
        {"DrawText", [=](HGDIOBJ a) { r = Box; return DrawText(dc(a), L"x", 1, &r, DT_LEFT) == 0; }},
        {"MoveToEx", [=](HGDIOBJ a) { return !MoveToEx(dc(a), 1, 1, nullptr); }},
        {"LineTo", [=](HGDIOBJ a) { return !LineTo(dc(a), 6, 6); }},
        {"Polyline", [=](HGDIOBJ a) { return !Polyline(dc(a), Points, 3); }},
        {"Polygon", [=](HGDIOBJ a) { return !Polygon(dc(a), Points, 3); }},
        {"Rectangle", [=](HGDIOBJ a) { return !Rectangle(dc(a), 1, 1, 6, 6); }},
        {"RoundRect", [=](HGDIOBJ a) { return !RoundRect(dc(a), 1, 1, 6, 6, 2, 2); }},
        {"Ellipse", [=](HGDIOBJ a) { return !Ellipse(dc(a), 1, 1, 6, 6); }},
        {"FillRect", [=](HGDIOBJ a) { return FillRect(dc(a), &Box, (HBRUSH)GetStockObject(BLACK_BRUSH)) == 0; }},
        {"FrameRect", [=](HGDIOBJ a) { return FrameRect(dc(a), &Box, (HBRUSH)GetStockObject(BLACK_BRUSH)) == 0; }},
        {"InvertRect", [=](HGDIOBJ a) { return !InvertRect(dc(a), &Box); }},
        {"DrawFocusRect", [=](HGDIOBJ a) { return !DrawFocusRect(dc(a), &Box); }},
        {"DrawEdge", [=](HGDIOBJ a) { r = Box; return !DrawEdge(dc(a), &r, EDGE_RAISED, BF_RECT); }},
        {"PatBlt", [=](HGDIOBJ a) { return !PatBlt(dc(a), 0, 0, 4, 4, BLACKNESS); }},
        {"BitBlt to it", [=](HGDIOBJ a) { return !BitBlt(dc(a), 0, 0, 4, 4, Source, 0, 0, SRCCOPY); }},
        {"BitBlt from it", [=](HGDIOBJ a) { return !BitBlt(Dc, 0, 0, 4, 4, dc(a), 0, 0, SRCCOPY); }},
        {"StretchBlt from it", [=](HGDIOBJ a) { return !StretchBlt(Dc, 0, 0, 8, 8, dc(a), 0, 0, 4, 4, SRCCOPY); }},
        {"TransparentBlt from it", [=](HGDIOBJ a) { return !TransparentBlt(Dc, 0, 0, 4, 4, dc(a), 0, 0, 4, 4, 0); }},
        {"GradientFill", [=](HGDIOBJ a) { return !GradientFill(dc(a), v, 2, &g, 1, GRADIENT_FILL_RECT_V); }},
        {"ImageList_Draw", [=](HGDIOBJ a) { return !ImageList_Draw(List, 0, dc(a), 0, 0, ILD_NORMAL); }},
        {"GdiEndTextCapture", [=](HGDIOBJ a) { GdiBeginTextCapture(dc(a)); return GdiEndTextCapture(dc(a)).empty(); }},
    };
}

// The calls every kind of drawing object shares.
std::vector<StaleCall> ObjectCalls(std::vector<StaleCall> more)
{
    std::vector<StaleCall> calls = {
        {"SelectObject", [](HGDIOBJ a) { return SelectObject(Dc, a) == nullptr; }},
        {"GetObject", [](HGDIOBJ a) { char b[256]; return GetObject(a, sizeof b, b) == 0; }},
        {"DeleteObject", [](HGDIOBJ a) { return !DeleteObject(a); }},
    };
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

std::vector<Kind> Kinds()
{
    return {
        {"pen", [] { return (HGDIOBJ)CreatePen(PS_SOLID, 3, RGB(10, 20, 30)); }, DeleteObject, ObjectCalls({}), Bytes},
        {"brush", [] { return (HGDIOBJ)CreateSolidBrush(RGB(10, 20, 30)); }, DeleteObject,
         ObjectCalls({
             {"FillRect", [](HGDIOBJ a) { return FillRect(Dc, &Box, (HBRUSH)a) == 0; }},
             {"FrameRect", [](HGDIOBJ a) { return FrameRect(Dc, &Box, (HBRUSH)a) == 0; }},
         }),
         Bytes},
        {"font",
         [] {
             LOGFONTW lf = {};
             lf.lfHeight = -37;
             wcscpy(lf.lfFaceName, L"Tahoma");
             return (HGDIOBJ)CreateFontIndirect(&lf);
         },
         DeleteObject,
         ObjectCalls({
             {"GdiQFont", [](HGDIOBJ a) { return GdiQFont((HFONT)a).pixelSize() != 37; }},
         }),
         Bytes},
        {"bitmap", [] { return (HGDIOBJ)CreateCompatibleBitmap(nullptr, 4, 4); }, DeleteObject,
         ObjectCalls({
             {"CreatePatternBrush", [](HGDIOBJ a) { return CreatePatternBrush((HBITMAP)a) == nullptr; }},
             {"GdiBitmapImage", [](HGDIOBJ a) { return GdiBitmapImage((HBITMAP)a) == nullptr; }},
             {"ImageList_Add", [](HGDIOBJ a) { return ImageList_Add(List, (HBITMAP)a, nullptr) == -1; }},
             {"ImageList_Add's mask", [](HGDIOBJ a) { return ImageList_Add(List, DcBitmap, (HBITMAP)a) == -1; }},
             {"ImageList_AddMasked", [](HGDIOBJ a) { return ImageList_AddMasked(List, (HBITMAP)a, 0) == -1; }},
         }),
         [](HGDIOBJ b) {
             QImage *image = GdiBitmapImage((HBITMAP)b);
             return Bytes(b) + (image != nullptr ? std::to_string(image->pixel(1, 1)) : "none");
         }},
        {"region", [] { return (HGDIOBJ)CreateRectRgn(2, 2, 4, 4); }, DeleteObject,
         {
             {"SelectClipRgn", [](HGDIOBJ a) { return SelectClipRgn(Dc, (HRGN)a) == ERROR; }},
             {"DeleteObject", [](HGDIOBJ a) { return !DeleteObject(a); }},
         },
         [](HGDIOBJ b) {
             // What B clips to, tried on a context of its own.
             HDC dc = CreateCompatibleDC(nullptr);
             HBITMAP bm = CreateCompatibleBitmap(nullptr, 8, 8);
             HGDIOBJ old = SelectObject(dc, bm);
             SelectClipRgn(dc, (HRGN)b);
             RECT r = {};
             GetClipBox(dc, &r);
             SelectObject(dc, old);
             DeleteObject(bm);
             DeleteDC(dc);
             return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right);
         }},
        {"context",
         [] {
             HDC dc = CreateCompatibleDC(nullptr);
             SetTextColor(dc, RGB(10, 20, 30));
             return (HGDIOBJ)dc;
         },
         [](HGDIOBJ a) { return DeleteDC((HDC)a); }, ContextCalls(), [](HGDIOBJ b) { return ContextState((HDC)b); }},
        {"icon", [] { return (HGDIOBJ)LoadImage(&Instance, MAKEINTRESOURCE(101), IMAGE_ICON, 0, 0, 0); },
         [](HGDIOBJ a) { return DestroyIcon((HICON)a); },
         {
             {"DestroyIcon", [](HGDIOBJ a) { return !DestroyIcon((HICON)a); }},
             {"DrawIcon", [](HGDIOBJ a) { return !DrawIcon(Dc, 0, 0, (HICON)a); }},
             {"DrawIconEx", [](HGDIOBJ a) { return !DrawIconEx(Dc, 0, 0, (HICON)a, 4, 4, 0, nullptr, DI_NORMAL); }},
             {"GdiIconImage", [](HGDIOBJ a) { return GdiIconImage((HICON)a).isNull(); }},
         },
         [](HGDIOBJ b) { return std::to_string(GdiIconImage((HICON)b).pixel(1, 0)); }},
        {"image list", [] { return (HGDIOBJ)ImageList_Create(3, 3, ILC_COLOR, 1, 1); },
         [](HGDIOBJ a) { return ImageList_Destroy((HIMAGELIST)a); },
         {
             {"ImageList_Destroy", [](HGDIOBJ a) { return !ImageList_Destroy((HIMAGELIST)a); }},
             {"ImageList_Add", [](HGDIOBJ a) { return ImageList_Add((HIMAGELIST)a, DcBitmap, nullptr) == -1; }},
             {"ImageList_AddMasked", [](HGDIOBJ a) { return ImageList_AddMasked((HIMAGELIST)a, DcBitmap, 0) == -1; }},
             {"ImageList_Draw", [](HGDIOBJ a) { return !ImageList_Draw((HIMAGELIST)a, 0, Dc, 0, 0, ILD_NORMAL); }},
             {"ImageList_GetImageCount", [](HGDIOBJ a) { return ImageList_GetImageCount((HIMAGELIST)a) == 0; }},
             {"ImageList_GetIconSize", [](HGDIOBJ a) { int w, h; return !ImageList_GetIconSize((HIMAGELIST)a, &w, &h); }},
         },
         [](HGDIOBJ b) {
             int w = 0, h = 0;
             ImageList_GetIconSize((HIMAGELIST)b, &w, &h);
             return std::to_string(ImageList_GetImageCount((HIMAGELIST)b)) + "," + std::to_string(w);
         }},
    };
}

TEST(GdiStaleHandles, AreRefusedByEveryEntryPointAndNeverReachTheNextObject)
{
    Dc = CreateCompatibleDC(nullptr);
    DcBitmap = CreateCompatibleBitmap(nullptr, 8, 8);
    SelectObject(Dc, DcBitmap);
    PatBlt(Dc, 0, 0, 8, 8, WHITENESS);
    Source = CreateCompatibleDC(nullptr);
    SourceBitmap = CreateCompatibleBitmap(nullptr, 8, 8);
    SelectObject(Source, SourceBitmap);
    List = ImageList_Create(4, 4, ILC_COLOR | ILC_MASK, 1, 1);
    ASSERT_EQ(ImageList_Add(List, SourceBitmap, nullptr), 0);

    for (const Kind &k : Kinds()) {
        SCOPED_TRACE(k.name);
        HGDIOBJ a = k.make();
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(k.remove(a));
        HGDIOBJ b = k.make();
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b) << "B was given A's handle";
        const std::string before = k.state(b), context = ContextState(Dc);
        for (const StaleCall &c : k.calls) {
            EXPECT_TRUE(c.refused(a)) << c.name << " took the stale handle";
            EXPECT_EQ(k.state(b), before) << c.name << " changed the object in its place";
            EXPECT_EQ(ContextState(Dc), context) << c.name << " changed the context";
        }
        EXPECT_TRUE(k.remove(b));
    }
    // A handle of one kind is refused where another kind goes.
    HGDIOBJ pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(FillRect(Dc, &Box, (HBRUSH)pen), 0);
    EXPECT_EQ(SetTextColor((HDC)pen, 0), CLR_INVALID);
    EXPECT_FALSE(ImageList_Destroy((HIMAGELIST)pen));
    EXPECT_TRUE(DeleteObject(pen));

    ImageList_Destroy(List);
    DeleteDC(Source);
    DeleteDC(Dc);
    DeleteObject(SourceBitmap);
    DeleteObject(DcBitmap);
}

}  // namespace
