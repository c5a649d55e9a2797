#include "monthview/surfaces.h"

#include "settings/settings.h"

HBRUSH BaseBgBrush;

void CreateViewSurfaces(HWND)
{
    if (BaseBgBrush)
        DeleteObject(BaseBgBrush);
    BaseBgBrush = CreateSolidBrush(AppSettings.BaseBg);
}
