// Calendar objects from a server or a subscribed file: reading the UID,
// making a conflict copy, comparing and splitting must never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/sync/event_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    std::string uid;
    ObjectUid(text, &uid);
    std::string copy = ConflictCopy(text, "copy", "【競合】");
    SameObject(text, copy);
    std::vector<std::pair<std::string, std::string>> objects;
    SplitObjects(text, &objects);
    ObjectFileName(text);
    return 0;
}
