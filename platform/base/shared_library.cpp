// Shared libraries opened on first use.
#include "platform/base/shared_library.h"

#include <dlfcn.h>

#include <cstdio>

bool OpenSharedFunctions(const char *soname, const SharedFunction *functions, size_t count)
{
    // Bound now and kept to itself: a missing symbol shows here, not as a
    // crash in the middle of a request, and none of its names can shadow
    // the program's.
    void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char *why = dlerror();
        fprintf(stderr, "mebirako: cannot load %s: %s\n", soname, why ? why : "not found");
        return false;
    }
    for (size_t i = 0; i < count; i++) {
        if (dlsym(library, functions[i].name) == nullptr) {
            fprintf(stderr, "mebirako: %s has no %s\n", soname, functions[i].name);
            dlclose(library);
            return false;
        }
    }
    for (size_t i = 0; i < count; i++)
        *functions[i].address = dlsym(library, functions[i].name);
    return true;
}
