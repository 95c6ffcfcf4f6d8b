// Fuzz target of the crash dump reader: any bytes must be parsed or refused (4118) without a
// crash, a read outside the input or an unbounded allocation; the streams it accepts are decoded.
#include <cstddef>
#include <cstdint>

#include "diagnostics/base/minidump_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MiniDumpView view;
    if (ParseMiniDump(data, size, &view) != 0) return 0;
    for (uint32_t i = 0; i < view.count; ++i) {
        const MiniDumpStreamRef& s = view.streams[i];
        const uint8_t* bytes = data + s.offset;
        if (s.type == kStreamCrashInfo) {
            CrashInfoFields fields;
            DecodeCrashInfo(bytes, s.size, &fields);
        } else if (s.type == kStreamException) {
            ExceptionStreamFields fields;
            DecodeExceptionStream(bytes, s.size, &fields);
        } else if (s.type == kStreamModules) {
            int32_t count = CountModuleEntries(bytes, s.size);
            for (int32_t m = 0; m < count; ++m) {
                char path[256];
                CopySlotText(bytes + 4 + m * kModuleEntrySize + 48, path);
            }
        }
    }
    return 0;
}
