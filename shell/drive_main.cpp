// mebirako-drive SCRIPT: the program headless, played by a script.
#include "platform/device/device.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/drive_commands.h"

int main(int argc, char **argv)
{
    RegisterDriveCommands();
    return PlatformDriveMain(argc, argv, ProgramResources(), WinMain);
}
