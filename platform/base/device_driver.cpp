#include "platform/base/device_driver.h"

#include "platform/base/device_config.h"

namespace {

QWidget *NoScreenWidget(void)
{
    return nullptr;
}

RECT ConfiguredWorkArea(void)
{
    return {0, DeviceTaskBarHeight(), DeviceScreenWidth(), DeviceScreenHeight()};
}

void Nothing(void) {}

void NoRegistration(HWND) {}

HWND NoOtherInstance(const std::wstring &, const std::wstring &)
{
    return nullptr;
}

bool NoRemote(HWND)
{
    return false;
}

LRESULT NoSend(HWND, UINT, LPARAM)
{
    return 0;
}

const DeviceDriver NoDevice = {NoScreenWidget, ConfiguredWorkArea, Nothing,  Nothing,
                               NoRegistration, NoOtherInstance,    NoRemote, NoSend};
const DeviceDriver *Installed = nullptr;

}  // namespace

void InstallDeviceDriver(const DeviceDriver *driver)
{
    Installed = driver;
}

const DeviceDriver &Device(void)
{
    return Installed ? *Installed : NoDevice;
}
