#include "categories/volume.h"
#include "resources/messages.h"

#include <cstring>

CEGUID PimVolume;

int MountPimVolume(void)
{
    memset(&PimVolume, 0, sizeof PimVolume);
    return CeMountDBVolEx(&PimVolume, L"\\pim.vol", nullptr, OPEN_EXISTING) ? 0 : IDS_MOUNT_FAILED;
}

int UnmountPimVolume(void)
{
    const BOOL unmounted = CeUnmountDBVol(&PimVolume);
    memset(&PimVolume, 0, sizeof PimVolume);
    return unmounted ? 0 : IDS_MOUNT_FAILED;
}
