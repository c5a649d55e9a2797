#include "shell/drive_commands.h"

#include "calendar/month_model.h"
#include "monthview/day_pane.h"
#include "platform/base/kernel.h"
#include "platform/device/device.h"
#include "settings/settings.h"

#include <cstdio>
#include <cstdlib>

static std::string Colour(COLORREF c)
{
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

std::string DescribeSettings(void)
{
    const Settings &s = AppSettings;
    const struct {
        const char *key;
        COLORREF value;
    } colours[] = {
        {"BaseBg", s.BaseBg},         {"DayBgTop", s.DayBgTop},     {"DayBgBtm", s.DayBgBtm},
        {"WeekBgTop", s.WeekBgTop},   {"WeekBgBtm", s.WeekBgBtm},   {"TodayBgTop", s.TodayBgTop},
        {"TodayBgBtm", s.TodayBgBtm}, {"WeekDayFg", s.WeekDayFg},   {"MondayFg", s.MondayFg},
        {"TuedayFg", s.TuedayFg},     {"WeddayFg", s.WeddayFg},     {"ThudayFg", s.ThudayFg},
        {"FridayFg", s.FridayFg},     {"SundayFg", s.SundayFg},     {"SatdayFg", s.SatdayFg},
        {"HolidayFg", s.HolidayFg},   {"DayInfFg", s.DayInfFg},     {"TimeBarBg", s.TimeBarBg},
        {"Cursor", s.Cursor},         {"YMHeadFg", s.YMHeadFg},     {"YoteiDefFg", s.YoteiDefFg},
        {"TaianFg", s.TaianFg},       {"ButsumetsuFg", s.ButsumetsuFg},
    };
    const struct {
        const char *key;
        BYTE value;
    } numbers[] = {
        {"FirstDayWeek", s.FirstDayWeek},   {"BarStartTime", s.BarStartTime},
        {"BarEndTime", s.BarEndTime},       {"MDayCellWidth", s.MDayCellWidth},
        {"MDayCellHeight", s.MDayCellHeight}, {"MHeadCellHeight", s.MHeadCellHeight},
        {"TimeBarHeight", s.TimeBarHeight}, {"FSHead", s.FSHead},
        {"FSMonDay", s.FSMonDay},           {"FSTimeBar", s.FSTimeBar},
        {"FSDayInfL", s.FSDayInfL},         {"FSDayInfS", s.FSDayInfS},
        {"FSYotei", s.FSYotei},             {"YColKbn", s.YColKbn},
        {"BaseColKbn", s.BaseColKbn},       {"RokuyoInCells", s.RokuyoInCells},
    };
    std::string out;
    for (const auto &c : colours)
        out += std::string(c.key) + "=" + Colour(c.value) + "\n";
    for (const auto &n : numbers)
        out += std::string(n.key) + "=" + std::to_string(n.value) + "\n";
    char *face = Utf8FromWide(s.BaseFontName);
    out += std::string("BaseFontName=") + (face ? face : "") + "\n";
    free(face);
    return out;
}

std::string DescribeMonth(void)
{
    char text[64];
    const int selection = MonthModel.selection;
    const int day = selection >= 0 && selection < MonthCellCount ? MonthModel.cells[selection].day : 0;
    snprintf(text, sizeof text, "month=%04d-%02d day=%d\n", MonthModel.first.wYear, MonthModel.first.wMonth, day);
    return text;
}

std::string DescribeDayNotes(void)
{
    const int selection = MonthModel.selection;
    if (selection < 0 || selection >= MonthCellCount)
        return "daynotes none\n";
    WCHAR notes[DayNoteLength], date[DayNoteLength];
    ComposeDayNotes(&MonthModel.cells[selection], notes, date);
    char *a = Utf8FromWide(notes), *b = Utf8FromWide(date);
    const std::string out = std::string("daynotes \"") + (a ? a : "") + "\" \"" + (b ? b : "") + "\"\n";
    free(a);
    free(b);
    return out;
}

void RegisterDriveCommands(void)
{
    DriveRegisterCommand("month", [](const std::string &) { return DescribeMonth(); });
    DriveRegisterCommand("settings", [](const std::string &) { return DescribeSettings(); });
    DriveRegisterCommand("daynotes", [](const std::string &) { return DescribeDayNotes(); });
}
