// A fresh application object over a scratch log folder, the recording run display, and helpers
// that write statistics files and drive a run to its end.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/record_filters.h"
#include "core/vozeveva_app.h"
#include "support/test_support.h"

namespace enginetest {

// The header of a Format 7 file with fixed dates; ip and ou add their columns (empty placeholders
// before "Format=", as the records have them).
inline std::string Header7(bool ip, bool ou, const std::string& delimiter = "\t", const std::string& code = "9",
                           const std::string& date = "20240304") {
    const std::string d = delimiter;
    std::string h = "StatsFormat" + d + "QNSERVER" + d + date + d + "000000" + d;
    if (ip) h += d;
    if (ou) h += d;
    h += "Format=7" + d + "Delimiter=" + code + d + "Dates=Fixed" + d + "Period=D" + d + "IP=" + (ip ? "Y" : "N") + d +
         "OU=" + (ou ? "Y" : "N") + d + "\n";
    return h;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(GetPreferences().bytes, 0, kPreferencesSize);
        InitPreferences(GetPreferences(), 0);
        std::memset(FilterSettings(), 0, kFilterColumnCount);
        FilterPatternsMap().clear();
        SetEngineHooks(EngineHooks{});
        app_.SetRunDisplay(&display_);
        app_.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
    }
    // The globals go back to their start values for the tests that follow.
    void TearDown() override {
        SetEngineHooks(EngineHooks{});
        app_.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        InitAnalysisStateFields(GetAnalysisState());
        std::memset(GetPreferences().bytes, 0, kPreferencesSize);
        InitPreferences(GetPreferences(), 0);
    }

    void Write(const std::string& name, const std::string& bytes) { qntest::WriteFileBytes(dir_.file(name), bytes); }
    // Runs the folder to the end of the run; false when it did not end within the step limit.
    bool RunFolder(int maxSteps = 100000) {
        app_.StartFolderRun(dir_.path());
        for (int i = 0; i < maxSteps; ++i) {
            if (!app_.HasRunWork()) return true;
            app_.RunStep();
        }
        return false;
    }
    std::string Summary(const char* key) { return app_.BuildRunSummary().Value(key); }
    void SetSwitch(size_t offset, int value = 1) { GetPreferences().SetInt(offset, value); }

    qntest::TempDir dir_;
    CRecordingRunDisplay display_;
    CVozevevaApp app_;
};

}  // namespace enginetest
