// mebirako-icons OUTDIR: the program's icon in the sizes of the desktop's
// icon theme, under OUTDIR/hicolor/.
#include "platform/device/device.h"
#include "resources/resources.h"

int main(int argc, char **argv)
{
    return PlatformIconsMain(argc, argv, ProgramResources(), IDI_MEBIRAKO, "mebirako");
}
