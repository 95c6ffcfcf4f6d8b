// Helpers of the saved-analysis tests: an in-process analysis of the Monday fixture with private
// folders, and readers of a saved file's resources and map order.
#pragma once
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/record_filters.h"
#include "data/analysis_session.h"
#include "data/qnl_reader.h"
#include "data/qnl_source.h"
#include "data/report_controller.h"
#include "support/test_support.h"

namespace qnltest {

// Reads exactly four characters, so the text must have at least four; any after the fourth are
// ignored.
inline FourCC TypeOf(const char* t) { return MakeFourCC(t[0], t[1], t[2], t[3]); }

// The switches of the saved-analysis acceptance runs.
inline std::vector<std::string> AcceptanceSettings() {
    // SaveData has to stay first: the save-as tests turn saving off by replacing element 0.
    return {"SaveData=1",       "CliVer=1", "Actions=1", "SaveStatControl=1", "Activity by IP Address=1",
            "SaveIPActivity=1", "Users Daily Activity=1", "SaveUsersActivity=1"};
}

inline std::vector<SettingChange> Changes(const std::vector<std::string>& settings) {
    std::vector<SettingChange> out;
    for (const std::string& s : settings) {
        SettingChange c;
        std::string error;
        // A setting that doesn't parse marks the test as failed but doesn't stop it, since the
        // fatal ASSERT macros can't be used in a function that returns a value.
        EXPECT_TRUE(ParseSettingAssignment(s, &c, &error)) << s << ": " << error;
        out.push_back(c);
    }
    return out;
}

// The entries of a folder but "." and "..", sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that can't be opened gives the same empty list as an empty one.
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        }
        closedir(d);
    }
    // readdir promises no order. Sorted, a dated copy such as "Mon-20240304-081500.qnl" comes
    // before "Mon.qnl", because '-' is below '.' in ASCII; the test of saving again relies on
    // that.
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string MonFolder() { return qntest::FixturePath("qnl/Mon"); }

// Each Run starts by calling Reset, so one test can run several analyses with different settings.
// The private home is kept between them, which is how a second save meets the file of the first.
class QnlTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        // The hooks, analysis state and preferences live outside the fixture and would otherwise
        // carry over into the next test of the process.
        SetEngineHooks(EngineHooks{});
        app_.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        InitAnalysisStateFields(GetAnalysisState());
        std::memset(GetPreferences().bytes, 0, kPreferencesSize);
        InitPreferences(GetPreferences(), 0);
    }
    void Reset(const std::vector<std::string>& settings = AcceptanceSettings()) {
        std::memset(FilterSettings(), 0, kFilterColumnCount);
        FilterPatternsMap().clear();
        // Without this, a second Run in the same test would still find the first run's progress
        // calls, and checks that a call is missing would fail.
        display_.calls.clear();
        PrepareSession(app_, display_, Changes(settings));
    }
    // Runs the folder (the Monday fixture by default) with the settings; true when it ended.
    bool Run(const std::vector<std::string>& settings = AcceptanceSettings(), const std::string& folder = MonFolder()) {
        Reset(settings);
        return RunFolderSession(app_, folder, 100000);
    }
    // The path of the saved file, or "none" when the save failed.
    std::string Saved() { return app_.BuildRunSummary().Value("saved"); }
    std::string DataFolder() const { return home_.documentsDir() + "/Quillane/ZuzIdavuzor/AnalyzedData"; }

    // Declared first, so the home is set up before the display and the app are constructed and is
    // destroyed after them.
    qntest::PrivateHome home_;
    CRecordingRunDisplay display_;
    CVozevevaApp app_;
};

// A resource of a file ("" and false when absent).
inline bool Resource(const std::string& path, const char* type, int32_t id, std::string* out) {
    QnlSource source;
    // A file that doesn't open gives false just as a missing resource does, and leaves the output
    // untouched.
    if (source.OpenFile(path) != 0) return false;
    return source.Get(TypeOf(type), id, out);
}
inline std::string Unscrambled(const std::string& path, const char* type, int32_t id) {
    std::string bytes;
    // The marker keeps a missing table apart from one stored with no rows, which gives an empty
    // text.
    if (!Resource(path, type, id, &bytes)) return "(absent)";
    // Scrambling undoes itself: applied to the stored bytes, the same call gives the plain text
    // back.
    ScrambleText(bytes);
    return bytes;
}

// Types in map order, each with its ids in reference order.
inline std::vector<std::pair<std::string, std::vector<int>>> MapOrder(const std::string& bytes) {
    std::vector<std::pair<std::string, std::vector<int>>> out;
    RezMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    RezMap map;
    // Bytes whose map can't be read give an empty list, not a test failure.
    if (ReadRezMap(source, &map) != 0) return out;
    for (const auto& t : map.types) {
        std::vector<int> ids;
        for (const auto& r : t.refs) ids.push_back(r.id);
        out.emplace_back(FourCCText(t.type), ids);
    }
    return out;
}

inline std::vector<std::string> TypesOf(const std::string& bytes) {
    std::vector<std::string> types;
    for (const auto& t : MapOrder(bytes)) types.push_back(t.first);
    return types;
}

// A container of the given resources, in order.
inline std::string Container(const std::vector<std::tuple<const char*, int32_t, std::string>>& resources) {
    QnlImage image;
    for (const auto& [type, id, bytes] : resources) image.Add(TypeOf(type), id, bytes);
    std::vector<uint8_t> out;
    EXPECT_EQ(image.Build(&out), 0);
    return std::string(out.begin(), out.end());
}

inline std::string LE32(uint32_t v) {
    std::string s;
    PutLE32(s, v);
    return s;
}

}  // namespace qnltest
