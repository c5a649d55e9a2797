// WebDAV multistatus answers as a server (or anyone between) may send
// them: the parser must never crash, hang or expand entities.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/dav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DavMultistatus ms;
    std::string error;
    DavParseMultistatus(reinterpret_cast<const char *>(data), size, &ms, &error);
    return 0;
}
