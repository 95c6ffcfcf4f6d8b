// Fuzzes the disk-use line handler: every non-empty line gives one record whose text fits its
// eight bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/diskuse_reader.h"
#include "core/reader_tables.h"
#include "core/vozeveva_app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 70000) return 0;
    static CVozevevaApp* app = new CVozevevaApp();
    static int runs = 0;
    if (++runs % 5000 == 0) app->ClearAnalysisTables();
    const size_t before = Readers().DiskUseRecords.size();
    HandleDiskUseLine(std::string_view(reinterpret_cast<const char*>(data), size), '\t');
    if (Readers().DiskUseRecords.size() != before + 1) __builtin_trap();
    const DiskUseRecord& r = Readers().DiskUseRecords.back();
    if (std::memchr(r.text, 0, sizeof r.text) == nullptr) __builtin_trap();
    return 0;
}
