// Fuzzes the voice line handler: a call is counted only at an hour 0-23 and a month 1-12.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/voice_reader.h"
#include "core/vozeveva_app.h"

// Passes the input as a zero-terminated line to HandleVoiceLine, with its length choosing the
// fourth argument (0 to 2), and traps when the result disagrees with whether the inbound plus
// outbound total changed, unless that total is INT32_MAX. State lasts between runs and is cleared
// on every 5000th.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 70000) return 0;
    static CVozevevaApp* app = new CVozevevaApp();
    static int runs = 0;
    if (++runs % 5000 == 0) {
        app->ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
    }
    std::vector<char> line(data, data + size);
    line.push_back('\0');
    const int32_t before = GetAnalysisState().InboundCalls + GetAnalysisState().OutboundCalls;
    const bool counted = HandleVoiceLine(line.data(), size, 0, static_cast<int>(size % 3), '\t');
    const int32_t after = GetAnalysisState().InboundCalls + GetAnalysisState().OutboundCalls;
    if (counted != (after != before) && after != INT32_MAX) __builtin_trap();
    return 0;
}
