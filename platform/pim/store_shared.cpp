// One connection to the device's store for the parts of a process that keep
// it open side by side (the category volume and the object model). Opening
// a connection reads the whole schema, which the program would otherwise do
// twice before its first month shows.
#include <cstring>

#include "platform/base/device_config.h"
#include "platform/pim/store.h"

namespace {
PimStore *Shared = nullptr;
int Users = 0;
}  // namespace

PimStore *PimStoreOpenShared(PimStatus *status, std::string *error)
{
    if (Shared && strcmp(PimStorePath(Shared), DeviceStorePath()) == 0) {
        Users++;
        if (status)
            *status = PIM_OK;
        if (error)
            error->clear();
        return Shared;
    }
    PimStore *store = PimStoreOpen(nullptr, status, error);
    // A store that moved while the old one is in use is a connection of its
    // caller's own.
    if (store && !Shared)
        Shared = store, Users = 1;
    return store;
}

void PimStoreCloseShared(PimStore *store)
{
    if (store != Shared) {
        PimStoreClose(store);
        return;
    }
    if (--Users == 0) {
        PimStoreClose(Shared);
        Shared = nullptr;
    }
}
