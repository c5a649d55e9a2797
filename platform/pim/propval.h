// Property values of the device's databases, as the object model's
// SetProps takes them and the category database returns them.
#pragma once

#include "platform/base/wintypes.h"

// The identifier of a stored object (an appointment, a record).
typedef LONG CEOID;

// A property identifier: the property number in the high 16 bits, its
// type in the low 16 bits.
typedef DWORD CEPROPID;

// Property types (the low word of a CEPROPID).
#define CEVT_I4 3
#define CEVT_LPWSTR 31
#define CEVT_FILETIME 64

union CEVALUNION {
    LONG lVal;
    ULONG ulVal;
    FILETIME filetime;
    LPWSTR lpwstr;
};

struct CEPROPVAL {
    CEPROPID propid;
    WORD wLenData;
    WORD wFlags;  // CEDB_PROPNOTFOUND when the record has no such property
    CEVALUNION val;
};

#define CEDB_PROPNOTFOUND 0x0100
