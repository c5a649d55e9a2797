// Driver commands the views' window tests share: "month" prints the
// displayed month, the selected day and cell ("YYYY-MM-DD sel=N"); "goto Y M
// D" jumps there as the jump command would; "weeknumbers N" shows the week
// numbers as the setting N counts them. DriveViews runs a script with
// them.
#pragma once

#include "calendar/month_model.h"
#include "monthview/navigation.h"
#include "platform/base/device_config.h"
#include "platform/device/device.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/app.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline void RegisterViewTestCommands()
{
    DriveRegisterCommand("month", [](const std::string &) {
        const int s = MonthModel.selection;
        const int day = s >= 0 && s < MonthCellCount ? MonthModel.cells[s].day : 0;
        char text[64];
        snprintf(text, sizeof text, "%04d-%02d-%02d sel=%d\n", MonthModel.first.wYear, MonthModel.first.wMonth, day,
                 s);
        return std::string(text);
    });
    DriveRegisterCommand("goto", [](const std::string &words) {
        SYSTEMTIME t = {};
        int y, m, d;
        if (sscanf(words.c_str(), "%d %d %d", &y, &m, &d) != 3)
            return std::string("goto needs Y M D\n");
        t.wYear = (WORD)y, t.wMonth = (WORD)m, t.wDay = (WORD)d;
        JumpToDate(MainWindow, &t, 0);
        InvalidateRect(MainWindow, nullptr, TRUE);
        UpdateWindow(MainWindow);
        return std::string();
    });
    DriveRegisterCommand("weeknumbers", [](const std::string &words) {
        AppSettings.WeekNumbers = (BYTE)atoi(words.c_str());
        RefreshMonth();
        InvalidateRect(MainWindow, nullptr, TRUE);
        UpdateWindow(MainWindow);
        return std::string();
    });
}

// Runs script through the program on a 480x640 screen at 192 DPI with the
// commands above; expects it to end cleanly and returns what it printed.
inline std::string DriveViews(const std::string &script)
{
    SetDeviceConfig(480, 640, 192);
    RegisterViewTestCommands();
    std::string output, errors;
    const int code = DriveProgram(WinMain, ProgramResources(), script, &output, &errors);
    EXPECT_EQ(code, 0) << errors;
    EXPECT_EQ(errors, "");
    return output;
}
