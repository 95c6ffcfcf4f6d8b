// Fuzz target of the resource container reader: any bytes must be read, rejected or listed
// without a crash, a read outside the input or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/resources/rez_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetRezTraceSink([](int, const std::string&) {});
    RezMemorySource source(data, size);
    RezMap map;
    if (ReadRezMap(source, &map) == kNoErr) {
        std::vector<uint8_t> bytes;
        for (const auto& t : map.types)
            for (const auto& r : t.refs) ReadRezData(source, map, r, &bytes);
        // Rewriting what was read must work on everything the reader accepted.
        std::vector<uint8_t> image;
        std::vector<uint32_t> offsets;
        BuildRezImage(map, &source, nullptr, &image, &offsets);
    }
    return 0;
}
