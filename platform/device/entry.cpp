// The program on the user's desktop: one Qt application, the device
// window, and the program's own WinMain on top.
#include "platform/device/device.h"

#include "platform/apptscreens/appt_screens.h"
#include "platform/gdi/gdi_qt.h"
#include "platform/ui/internal.h"

#include "platform/base/kernel.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

std::wstring CommandLineOfArguments(int count, char **arguments)
{
    if (count == 2 && strncmp(arguments[0], "--", 2) == 0)
        return (QString::fromLocal8Bit(arguments[0]) + QLatin1Char(' ') + QString::fromLocal8Bit(arguments[1]))
            .toStdWString();
    if (count < 1 || arguments[0][0] == 0)
        return std::wstring();
    return QFileInfo(QString::fromLocal8Bit(arguments[0])).absoluteFilePath().toStdWString();
}

int PlatformMain(int argc, char **argv, const ResourceTable *resources, WinMainProc winMain)
{
    std::string error;
    if (!FixedClockIsValid(&error)) {
        fprintf(stderr, "mebirako: %s\n", error.c_str());
        return 2;
    }
    GdiStartFontWarmUp();
    QApplication app(argc, argv);
    GdiFontWarmUpMayAskQt();
    QApplication::setApplicationName(QStringLiteral("Mebirako"));
    LoadQtJapaneseTexts();
    static HINSTANCE__ instance;
    instance.resources = resources;
    RegisterAppointmentScreens();
    ShowDeviceScreen();
    // A file to open, as the desktop entry passes it (%f), or an option
    // (mebirako-remind's 開く: --alarm TEXT).
    std::wstring commandLine = CommandLineOfArguments(argc - 1, argv + 1);
    int code;
    try {
        code = winMain(&instance, nullptr, commandLine.data(), SW_SHOW);
    } catch (const std::bad_alloc &) {
        // Outside every window procedure (start-up, the message loop).
        ReportOutOfMemory(nullptr);
        code = 1;
    }
    GdiFinishFontWarmUp();
    ResetWindowSystem();
    DestroyDeviceScreen();
    return code;
}
