// The program on the user's desktop: one Qt application, the device
// window, and the program's own WinMain on top.
#include "platform/device/device.h"

#include "platform/apptscreens/appt_screens.h"
#include "platform/ui/internal.h"

#include "platform/base/kernel.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

std::wstring CommandLineOfFile(const char *argument)
{
    if (argument == nullptr || argument[0] == 0)
        return std::wstring();
    return QFileInfo(QString::fromLocal8Bit(argument)).absoluteFilePath().toStdWString();
}

int PlatformMain(int argc, char **argv, const ResourceTable *resources, WinMainProc winMain)
{
    std::string error;
    if (!FixedClockIsValid(&error)) {
        fprintf(stderr, "mebirako: %s\n", error.c_str());
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mebirako"));
    LoadQtJapaneseTexts();
    static HINSTANCE__ instance;
    instance.resources = resources;
    RegisterAppointmentScreens();
    ShowDeviceScreen();
    // One argument: a file to open, as the desktop entry passes it (%f); or
    // an option and its value ("--alarm TEXT", from mebirako-remind's 開く),
    // handed on as one line.
    std::wstring commandLine = CommandLineOfFile(argc > 1 ? argv[1] : nullptr);
    if (argc == 3 && strncmp(argv[1], "--", 2) == 0)
        commandLine =
            (QString::fromLocal8Bit(argv[1]) + QLatin1Char(' ') + QString::fromLocal8Bit(argv[2])).toStdWString();
    const int code = winMain(&instance, nullptr, commandLine.data(), SW_SHOW);
    ResetWindowSystem();
    DestroyDeviceScreen();
    return code;
}
