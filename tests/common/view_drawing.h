// The fixture of the views' pixel tests: a 480x640 screen at the DPI of
// the test's parameter, default settings, March 2009 built with no
// appointment store behind it (the tests link their own items) and the
// views' surfaces made. The screen's DPI is read once per process, so a
// case is skipped when an earlier case of its process fixed another.
#pragma once

#include <gtest/gtest.h>

#include "appointments/appt_lists.h"
#include "calendar/month_model.h"
#include "platform/base/device_config.h"
#include "screen/scaling.h"
#include "settings/settings.h"
#include "views/surfaces.h"

class ViewDrawingTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        SetDeviceConfig(480, 640, GetParam());
        if (ScreenDpiX() != GetParam())
            GTEST_SKIP() << "this process already reads " << ScreenDpiX() << " DPI";
        ResetSettingsToDefaults();
        MonthQueryHook = nullptr;
        FreeDayApptsHook = FreeDayAppts;
        MonthModel.selection = NoSelection;
        CreateViewSurfaces(nullptr);
        Build(2009, 3);
    }
    void TearDown() override
    {
        ClearMonthCells();
        FreeMonthAppointments();
        FreeDayApptsHook = nullptr;
    }
    static void Build(int year, int month)
    {
        SYSTEMTIME t = {};
        t.wYear = (WORD)year;
        t.wMonth = (WORD)month;
        BuildMonthModel(&t);
    }
};
