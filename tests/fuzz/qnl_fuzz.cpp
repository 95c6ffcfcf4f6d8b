// Fuzzes saved analyses held in memory: the version and content checks, every step of the loader of
// the current analysis and of a comparison side, and the end of a load. Whatever the bytes, each
// ends in a status, within bounded memory.
#include <cstddef>
#include <cstdint>

#include "core/vozeveva_app.h"
#include "data/qnl_reader.h"

namespace {
CVozevevaApp& App() {
    static CVozevevaApp* app = new CVozevevaApp();
    return *app;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CVozevevaApp& app = App();
    QnlSource source;
    if (source.OpenMemory(data, size) != 0) return 0;
    int32_t files = 0;
    std::string reason;
    if (CheckVersionHeader(source) != 2 || !CheckAnalysedDataContents(source, &files, &reason)) return 0;
    AnalysisDataSet live = LiveDataSet();
    for (int step = 0, calls = 0; calls < 40; ++calls) {
        const int next = LoadAnalysisStep(source, live, step, files);
        if (step == 28) break;
        step = next;
    }
    InitAnalysisState(app);
    CReportController::BuildFileChoiceListFromIndex(live);
    for (int side : {0, 1}) {
        GetProcessingState().CompareStep = 0;
        for (int calls = 0; calls < 40; ++calls) {
            const int next = ReadComparisonDataStep(nullptr, &source, side);
            if (next >= 16 || (side == 0 && next == 0 && calls > 0)) break;
            GetProcessingState().CompareStep = next;
        }
    }
    return 0;
}
