// Fuzzes the time-zone rule reader: rule text comes from resource files, and a damaged or hostile
// text must be skipped line by line without a crash or a hang.
#include <cstddef>
#include <cstdint>

#include "runtime/time/time_zones.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    ZoneRecordStore store;
    TZDataParser parser;
    parser.Init(&store);
    parser.ParseBytes(reinterpret_cast<const char*>(data), size);
    return 0;
}
