#include "settings/settings.h"

#include <cstdlib>

Settings AppSettings;

const WCHAR DefaultFontName[] = L"Tahoma";

static void FreeOwnedFontName(void)
{
    if (AppSettings.BaseFontName != nullptr && AppSettings.BaseFontName != DefaultFontName)
        free(const_cast<WCHAR *>(AppSettings.BaseFontName));
    AppSettings.BaseFontName = nullptr;
}

void ResetSettingsToDefaults(void)
{
    FreeOwnedFontName();
    Settings &s = AppSettings;
    s.BaseBg = RGB(255, 250, 205);
    s.DayBgTop = RGB(255, 255, 255);
    s.DayBgBtm = RGB(163, 197, 58);
    s.WeekBgTop = RGB(255, 255, 255);
    s.WeekBgBtm = RGB(163, 197, 58);
    s.TodayBgTop = RGB(255, 255, 255);
    s.TodayBgBtm = RGB(255, 99, 71);
    s.WeekDayFg = RGB(112, 128, 144);
    s.MondayFg = RGB(112, 128, 144);
    s.TuedayFg = RGB(112, 128, 144);
    s.WeddayFg = RGB(112, 128, 144);
    s.ThudayFg = RGB(112, 128, 144);
    s.FridayFg = RGB(112, 128, 144);
    s.SundayFg = RGB(255, 0, 0);
    s.SatdayFg = RGB(0, 0, 255);
    s.HolidayFg = RGB(255, 0, 0);
    s.DayInfFg = RGB(255, 255, 255);
    s.TimeBarBg = RGB(255, 255, 255);
    s.Cursor = RGB(255, 99, 71);
    s.YMHeadFg = RGB(0, 0, 0);
    s.YoteiDefFg = RGB(128, 0, 0);
    s.FirstDayWeek = 0;
    s.BarStartTime = 8;
    s.BarEndTime = 20;
    s.MDayCellWidth = 30;
    s.MDayCellHeight = 21;
    s.MHeadCellHeight = 14;
    s.TimeBarHeight = 30;
    s.FSHead = 8;
    s.FSMonDay = 10;
    s.FSTimeBar = 8;
    s.FSDayInfL = 11;
    s.FSDayInfS = 8;
    s.FSYotei = 9;
    s.YColKbn = 0;
    s.WeekNumbers = 0;
    s.AlarmDefault = 0;
    s.AlarmAllDay = 1;
    s.SyncInterval = 15;
    s.BaseColKbn = 0;
    s.BaseFontName = DefaultFontName;
    s.TaianFg = RGB(220, 20, 60);
    s.ButsumetsuFg = RGB(25, 25, 112);
    s.RokuyoInCells = 0;
}

void SetBaseFontName(WCHAR *name)
{
    if (name == AppSettings.BaseFontName)
        return;
    FreeOwnedFontName();
    AppSettings.BaseFontName = name;
}
