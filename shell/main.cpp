// mebirako: the program on the user's desktop.
#include "platform/device/device.h"
#include "resources/resources.h"
#include "shell/app.h"

int main(int argc, char **argv)
{
    return PlatformMain(argc, argv, ProgramResources(), WinMain);
}
