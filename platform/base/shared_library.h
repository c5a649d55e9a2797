// Libraries that only some features need (HTTP for the calendar servers,
// the desktop's keyring) are opened when first used rather than linked, so
// that starting the program does not load and bind them and everything
// they bring along.
#pragma once

#include <cstddef>

// One function of a shared library: its name and where its address goes.
struct SharedFunction {
    const char *name;
    void **address;
};

// Opens the library soname (as the dynamic linker finds a linked one) and
// fills in the address of every function in functions[0..count). Returns
// true when all were found; false, with *address left untouched where
// nothing was found, when the library or one of its functions is missing
// (a message naming which goes to stderr once). The library stays open for
// the life of the process. Callers make the call once (it is not
// serialised here).
bool OpenSharedFunctions(const char *soname, const SharedFunction *functions, size_t count);
