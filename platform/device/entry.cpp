// The program on the user's desktop: one Qt application, the device
// window, and the program's own WinMain on top.
#include "platform/device/device.h"

#include "platform/apptscreens/appt_screens.h"
#include "platform/ui/internal.h"

#include "platform/base/kernel.h"

#include <QApplication>
#include <cstdio>

int PlatformMain(int argc, char **argv, const ResourceTable *resources, WinMainProc winMain)
{
    std::string error;
    if (!FixedClockIsValid(&error)) {
        fprintf(stderr, "mebirako: %s\n", error.c_str());
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mebirako"));
    static HINSTANCE__ instance;
    instance.resources = resources;
    RegisterAppointmentScreens();
    ShowDeviceScreen();
    wchar_t commandLine[] = L"";
    const int code = winMain(&instance, nullptr, commandLine, SW_SHOW);
    ResetWindowSystem();
    DestroyDeviceScreen();
    return code;
}
