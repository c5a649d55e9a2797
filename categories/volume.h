// The database volume "\pim.vol", mounted from start-up to exit.
#pragma once

#include "platform/edb/edb.h"

// The mounted volume's identity; all zero while none is mounted.
extern CEGUID PimVolume;

// Clears PimVolume and mounts "\pim.vol". Returns 0, or 4 when it cannot
// be mounted.
int MountPimVolume(void);

// Unmounts the volume. Returns 0, or 4 when it was not mounted.
int UnmountPimVolume(void);
