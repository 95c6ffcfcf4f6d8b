// Fuzzes the address lists of drops and pastes: whatever the bytes, the files are absolute paths
// without zero bytes, the counts stay within the limits and a drop's list reads back whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/uri_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string list(reinterpret_cast<const char*>(data), size);
    DroppedFileList drop;
    std::vector<std::string> links;
    if (!ParseUriList(list, &drop.paths, &links)) {
        if (!drop.paths.empty() || !links.empty()) __builtin_trap();
        return 0;
    }
    if (drop.paths.size() + links.size() > kUriListMaxEntries) __builtin_trap();
    if (DragQueryFileMb(&drop, 0xFFFFFFFFu, nullptr, 0) != drop.paths.size()) __builtin_trap();
    char buffer[16];
    for (uint32_t i = 0; i < drop.paths.size(); ++i) {
        const std::string& p = drop.paths[i];
        if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos) __builtin_trap();
        if (DragQueryFileMb(&drop, i, buffer, sizeof buffer) != p.size()) __builtin_trap();
    }
    return 0;
}
