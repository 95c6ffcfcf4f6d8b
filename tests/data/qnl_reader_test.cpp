// Saved analyses read back: the version checks, the content checks before anything live changes,
// the loaded analysis and its choice lists, the settings that stay local, the records that name
// nothing loaded, the comparison loader, and damaged files that end in a status.
#include <gtest/gtest.h>

#include <random>

#include "data/qnl_writer.h"
#include "qnl_test_support.h"

using namespace qnltest;

namespace {

// Gives the tests a good saved analysis and its separate records, which they can alter and pack
// again with Container. What is left as saved must stay valid, so that a refusal comes from the
// altered part alone.
class QnlReader : public QnlTest {
protected:
    // Saves the Monday fixture and starts over with a fresh analysis; the saved bytes.
    std::string SaveMonday() {
        EXPECT_TRUE(Run());
        path_ = Saved();
        return qntest::ReadFileBytes(path_);
    }
    // Saves the Monday fixture; its settings, analysis record, file names and file records.
    bool SaveMondayRecords(std::string* prefs, std::string* state, std::string* names, std::string* records) {
        // SaveMonday sets path_, so it must come before the lookups. They stop at the first
        // missing resource, which leaves the later strings untouched; callers assert on the
        // result.
        SaveMonday();
        return Resource(path_, "QNgl", 0, prefs) && Resource(path_, "QNla", 0, state) &&
               Resource(path_, "QNfn", 0, names) && Resource(path_, "QNdt", 0, records);
    }
    bool Load(const std::string& path, std::string* reason) {
        // The reset clears out the run that made the file, so what a test then finds in the live
        // analysis came from the load.
        Reset({});
        return LoadSavedSession(app_, path, reason);
    }
    std::string path_;
};

// Gives -1 when the bytes do not open as a container, else the answer of CheckVersionHeader: 0
// without a "Verh" under id 0, 1 when the header text or the version does not fit, 2 when both do.
int CheckBytes(const std::string& bytes) {
    QnlSource source;
    if (source.OpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) != 0) return -1;
    return CheckVersionHeader(source);
}

TEST(QnlVersion, HeaderAndVersionTexts) {
    struct Case {
        std::vector<std::tuple<const char*, int32_t, std::string>> resources;
        int expected;
    } cases[] = {
        {{{"Verh", 0, "QNLA"}, {"Vers", 0, "1100"}}, 2},
        {{{"Verh", 0, "QNLA"}, {"Vers", 0, "1205x"}}, 2},
        {{{"Verh", 0, "QNLA"}, {"Vers", 0, "1099"}}, 1},
        {{{"Verh", 0, "QNLA "}, {"Vers", 0, "1100"}}, 1},
        {{{"Verh", 0, "QNLA"}}, 1},
        {{{"Verh", 0, "qnla"}, {"Vers", 0, "1100"}}, 1},
        {{{"Vers", 0, "1100"}}, 0},
        {{{"Verh", 1, "QNLA"}, {"Vers", 0, "1100"}}, 0},
    };
    // The header text is compared whole and by case, so "QNLA " and "qnla" both give 1. For the
    // version, 1099 is too low, while the letter after 1205 does no harm.
    for (const Case& c : cases) EXPECT_EQ(CheckBytes(Container(c.resources)), c.expected);
    EXPECT_EQ(CheckBytes("short"), -1);
}

TEST_F(QnlReader, LoadedAnalysisGivesTheChoiceListsAndKeepsLocalFolders) {
    const std::string bytes = SaveMonday();
    std::string stored;
    ASSERT_TRUE(Resource(path_, "QNla", 0, &stored));
    Reset({});
    // These four are set after the reset and before the load, and must hold their values through
    // it, while a switch such as CliVer is taken from the file.
    GetPreferences().SetText(pref::LogFolder, "/here/logs");
    GetPreferences().SetText(pref::AnalysedDataFolder, "/here/data");
    GetPreferences().SetText(pref::ReportFolder, "/here/report");
    GetPreferences().SetInt(pref::ResourceId, 7);
    std::string reason;
    ASSERT_TRUE(LoadSavedSession(app_, path_, &reason)) << reason;
    EXPECT_EQ(app_.State(), kStateDone);
    EXPECT_EQ(app_.LastStatus(), "Done....Click View to see Report.");
    AnalysisDataSet ds = LiveDataSet();
    EXPECT_EQ(CReportController::BuildIpChoiceList(ds).value(), "10.0.0.10=0;10.0.0.2=1;192.0.2.10=2;198.51.100.7=3;");
    EXPECT_EQ(CReportController::BuildUserIdChoiceList(ds).value(), "anna=0;bob=1;carl=2;");
    // Entry 0 stands for all files, so a file's number in this list is its index plus one: b.log,
    // index 1, is 2.
    EXPECT_EQ(CReportController::BuildFileChoiceListFromIndex(ds), "All Files=0;a.log=1;b.log=2;");
    const std::vector<uint8_t> again = SerializeAnalysisState(GetAnalysisState());
    EXPECT_EQ(std::string(again.begin(), again.end()), stored);
    EXPECT_EQ(GetPreferences().GetText(pref::LogFolder), "/here/logs");
    EXPECT_EQ(GetPreferences().GetText(pref::AnalysedDataFolder), "/here/data");
    EXPECT_EQ(GetPreferences().GetText(pref::ReportFolder), "/here/report");
    EXPECT_EQ(GetPreferences().GetInt(pref::ResourceId), 7);
    EXPECT_EQ(GetPreferences().GetInt(pref::CliVer), 1);  // the saved switches come back
    // The action counts and names are back; the statistics table of the loaded analysis is the same.
    EXPECT_EQ(Analysis().RunActionTable.GetCount(), 3);
    EXPECT_EQ(Analysis().ActionCountsByFile[0][0], 3);
}

TEST_F(QnlReader, SingleResourcesAndTheSpeedtallyLists) {
    SaveMonday();
    EXPECT_TRUE(CReportController::AnalysedDataHasType(path_, qnl::kQNip));
    EXPECT_FALSE(CReportController::AnalysedDataHasType(path_, qnl::kQNou));
    EXPECT_TRUE(CReportController::AnalysedDataHasType(path_, qnl::kSfmk));  // saved with the user activity
    EXPECT_FALSE(CReportController::AnalysedDataHasType(path_, qnl::kXcon));
    EXPECT_FALSE(CReportController::LoadAnalysedResource(path_, qnl::kQNou, 0).has_value());
    EXPECT_FALSE(CReportController::LoadAnalysedResource(home_.root().file("none.qnl"), qnl::kVerh, 0).has_value());
    Reset({});
    // The hook is a lambda without captures, so it can reach this text only because it is static.
    // The clear is needed because a static keeps its text when the test is repeated in one
    // process.
    static std::string shown;
    shown.clear();
    SetSavedPathControlHook([](const std::string& path) { shown = path; });
    EXPECT_FALSE(LoadSavedAnalysis(qnl::kFUid).has_value());  // no path set
    GetPreferences().SetText(pref::SavedAnalysisPath, path_);
    EXPECT_FALSE(LoadSavedAnalysis(qnl::kFUid).has_value());  // "LoadAnalyzedData" off
    GetPreferences().SetInt(pref::LoadAnalyzedData, 1);
    EXPECT_EQ(LoadSavedAnalysis(qnl::kFUid).value(), "anna=0;bob=1;carl=2;");
    EXPECT_EQ(LoadSavedAnalysis(qnl::kQNip).value(), "10.0.0.10=0;10.0.0.2=1;192.0.2.10=2;198.51.100.7=3;");
    // No QNou is stored, yet the answer is an empty text and not nullopt. UAct gives nullopt
    // although the file holds one, as this call does not serve that type.
    EXPECT_EQ(LoadSavedAnalysis(qnl::kQNou).value(), "");
    EXPECT_FALSE(LoadSavedAnalysis(qnl::kUAct).has_value());
    EXPECT_EQ(shown, path_);
    SetSavedPathControlHook(nullptr);
}

TEST_F(QnlReader, FileWithoutHeaderIsInvalidAndTheProgramGoesOn) {
    const std::string path = home_.root().file("plain.qnl");
    qntest::WriteFileBytes(path, Container({{"Vers", 0, "1100"}}));
    Reset({});
    OpenedAnalysisPath = path;
    static std::vector<std::string> asked;
    asked.clear();
    // The hook answers 1 in place of the user and keeps the text, so the test can check that the
    // message came exactly once.
    app_.SetQuestionHook([](const std::string& text, const std::string&, int) {
        asked.push_back(text);
        return 1;
    });
    app_.OpenAnalysisFile();
    app_.SetQuestionHook(nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{"Invalid File Format."});
    EXPECT_EQ(app_.LastStatus(), "Invalid File Format.");
    EXPECT_NE(app_.State(), kStateLoading);
}

TEST_F(QnlReader, BadFileCountsAreRefusedWithTheAnalysisOnScreenIntact) {
    std::string prefs, state, names, records;
    ASSERT_TRUE(SaveMondayRecords(&prefs, &state, &names, &records));
    ASSERT_TRUE(Run());  // the analysis on screen
    const int users = Analysis().UserIdTable.GetCount();
    const std::vector<uint8_t> onScreen = SerializeAnalysisState(GetAnalysisState());
    std::string badName = names;
    // The second name record starts at byte 108 and its text 4 bytes further on. Six bytes are
    // copied so that the ending zero of "a.log" comes along.
    std::memcpy(&badName[108 + 4], "a.log", 6);  // two files named "a.log"
    std::string badIndex = names;
    badIndex[108 + offsetof(InputFileRecord, Index)] = 0;  // Index of the second record 0 again
    std::string badKind = names;
    badKind[offsetof(InputFileRecord, Kind)] = 3;  // a disk-use record
    for (int32_t count : {-1, 100000, 3}) {
        for (const std::string* fn : {&names, &badName, &badIndex, &badKind}) {
            // The wrong counts -1 and 100000 go only with the intact list. The three damaged lists
            // go with the true count 2 on each turn, so the list alone is at fault; the turn with
            // 3 is left out for the intact list.
            if (count == 3 && fn == &names) continue;
            std::string s = state;
            const int32_t n = fn == &names ? count : 2;
            std::memcpy(&s[offsetof(AnalysisState, OtherFileCount)], &n, 4);
            const std::string path = home_.root().file("bad.qnl");
            qntest::WriteFileBytes(path, Container({{"Verh", 0, "QNLA"}, {"Vers", 0, "1100"}, {"QNgl", 0, prefs},
                                                    {"QNla", 0, s}, {"QNfn", 0, *fn}, {"QNdt", 0, records}}));
            OpenedAnalysisPath = path;
            app_.OpenAnalysisFile();
            // The opening may leave work for RunStep; the limit of 100 keeps the test from hanging
            // if that work never ends.
            for (int i = 0; i < 100 && app_.HasRunWork(); ++i) app_.RunStep();
            EXPECT_EQ(app_.LastStatus(), "Invalid File Format.") << n;
            EXPECT_EQ(Analysis().UserIdTable.GetCount(), users);
            const std::vector<uint8_t> now = SerializeAnalysisState(GetAnalysisState());
            EXPECT_EQ(now, onScreen);
        }
    }
}

// A count below zero (logins, calls, of the run or of one file) is no saved analysis: the load and
// the comparison's load refuse it before anything live changes.
TEST_F(QnlReader, NegativeCountsAreRefused) {
    std::string prefs, state, names, records;
    ASSERT_TRUE(SaveMondayRecords(&prefs, &state, &names, &records));
    ASSERT_GE(records.size(), qnl::kFileAnalysisBytes);
    // The first case changes nothing and must load, which shows that the rebuilt container is
    // sound and the other refusals come from the negative count. Offsets such as 4 * 11 and 4 * 5
    // hit elements inside an array, so a check of the first element alone would not pass.
    const struct {
        const char* what;
        bool inFile;
        size_t offset;
    } cases[] = {
        {"none", false, 0},
        {"protocol logins", false, offsetof(AnalysisState, ProtocolLogins)},
        {"total logins", false, offsetof(AnalysisState, TotalLogins)},
        {"platform logins", false, offsetof(AnalysisState, PlatformLogins) + 4 * 11},
        {"hourly logins", false, offsetof(AnalysisState, HourlyLogins) + 4 * 5},
        {"monthly logins", false, offsetof(AnalysisState, MonthlyLogins)},
        {"inbound calls", false, offsetof(AnalysisState, InboundCalls)},
        {"calls by month", false, offsetof(AnalysisState, CallsByMonth)},
        {"a file's logins", true, offsetof(FileAnalysis, AccessLogins)},
        {"a file's weekday logins", true, offsetof(FileAnalysis, WeekdayLogins) + 4 * 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string s = state, r = records;
        const bool damaged = std::string(c.what) != "none";
        if (damaged) {
            const int32_t negative = -1577;
            std::memcpy(&(c.inFile ? r : s)[c.offset], &negative, 4);
        }
        const std::string bytes = Container({{"Verh", 0, "QNLA"}, {"Vers", 0, "1100"}, {"QNgl", 0, prefs},
                                             {"QNla", 0, s}, {"QNfn", 0, names}, {"QNdt", 0, r}});
        QnlSource source;
        ASSERT_EQ(source.OpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        int32_t files = 0;
        std::string reason;
        EXPECT_EQ(CheckAnalysedDataContents(source, &files, &reason), !damaged) << reason;
        const std::string path = home_.root().file("counts.qnl");
        qntest::WriteFileBytes(path, bytes);
        EXPECT_EQ(Load(path, &reason), !damaged) << reason;
        if (damaged) {
            EXPECT_EQ(app_.LastStatus(), "Invalid File Format.");
        }
    }
}

TEST_F(QnlReader, RecordsNamingNothingLoadedAreDroppedOrCleared) {
    SaveMonday();
    std::string prefs, state, names, records, users, actions, ips;
    for (auto [type, out] : {std::pair{"QNgl", &prefs}, {"QNla", &state}, {"QNfn", &names}, {"QNdt", &records},
                             {"FUid", &users}, {"UAct", &actions}, {"QNip", &ips}}) {
        ASSERT_TRUE(Resource(path_, type, 0, out)) << type;
    }
    // Packs one record of 18 bytes: file, user, unit and action at 16 bits each, 32 bits of flags,
    // the address at 16 bits and the line offset, 42, at 32.
    auto event = [](uint16_t file, uint16_t user, uint16_t ou, uint16_t action, uint16_t ip) {
        std::string r;
        for (uint16_t v : {file, user, ou, action}) r += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
        PutLE32(r, 0x2);
        r += std::string{static_cast<char>(ip & 0xFF), static_cast<char>(ip >> 8)};
        PutLE32(r, 42);
        return r;
    };
    // The saved tables hold 2 files, 3 users, 3 actions and 4 addresses, so file 2, user 3 and
    // action 3 are each one past the last index. The first and the fifth event are kept; the 5
    // bytes at the end are less than a record and are ignored.
    const std::string sfmk = event(0, 0, 0, 0, 1) + event(2, 0, 0, 0, 0) + event(0, 3, 0, 0, 0) +
                             event(0, 1, 0, 3, 0) + event(1, 2, 0, 0, 9) + std::string(5, '\x01');
    std::string xcfd = LE32(0) + LE32(0) + LE32(0) + LE32(4) + LE32(2) + LE32(0) + LE32(0) + LE32(1) +
                       LE32(0) + LE32(3) + LE32(0) + LE32(1);
    const std::string path = home_.root().file("events.qnl");
    Preferences p;
    // The settings are one block of kPreferencesSize bytes, so the saved ones can be copied whole
    // and two conference switches set without touching the rest.
    std::memcpy(p.bytes, prefs.data(), kPreferencesSize);
    p.SetInt(pref::Conference, 1);
    p.SetInt(pref::SaveConferences, 1);
    CKeyedTable conferences;
    conferences.AddKey("Sales");
    qntest::WriteFileBytes(path, Container({{"Verh", 0, "QNLA"}, {"Vers", 0, "1100"},
                                            {"QNgl", 0, std::string(reinterpret_cast<char*>(p.bytes), kPreferencesSize)},
                                            {"QNla", 0, state}, {"QNfn", 0, names}, {"QNdt", 0, records},
                                            {"UAct", 0, actions}, {"QNip", 0, ips}, {"FUid", 0, users},
                                            {"xcon", 0, WriteNameList(conferences)}, {"xcfd", 1, xcfd},
                                            {"sfmk", 0, sfmk}}));
    std::string reason;
    ASSERT_TRUE(Load(path, &reason)) << reason;
    const CUserEventLog& log = Analysis().ActionUserEvents;
    EXPECT_EQ(log.Size(), 2u);  // file 2, user 3 and action 3 are outside the loaded tables
    ASSERT_EQ(log.Count(0, 0, 0), 1u);
    EXPECT_EQ(log.Events(0, 0, 0)[0].ipIndex, 1);
    EXPECT_EQ(log.Events(0, 0, 0)[0].lineOffset, 42);
    // The log is asked by file, action and user, not in the order event() takes them: event(1, 2,
    // 0, 0, 9) is found at (1, 0, 2). Its bad address is cleared to -1, but the event stays.
    ASSERT_EQ(log.Count(1, 0, 2), 1u);
    EXPECT_EQ(log.Events(1, 0, 2)[0].ipIndex, -1);  // address 9 of 4
    EXPECT_EQ(log.Events(1, 0, 2)[0].ouIndex, -1);  // no units loaded
    auto& opens = Readers().ContainerOpenCounts;
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0][0], (std::map<int32_t, int32_t>{{0, 4}}));  // kind 3 and container 1 dropped
    EXPECT_TRUE(opens[1][0].empty());
}

TEST_F(QnlReader, PerformanceSamplesStayUnderTheirFilesIndex) {
    SaveMonday();
    std::string prefs, state, names, records;
    for (auto [type, out] : {std::pair{"QNgl", &prefs}, {"QNla", &state}, {"QNfn", &names}, {"QNdt", &records}}) {
        ASSERT_TRUE(Resource(path_, type, 0, out)) << type;
    }
    Preferences p;
    std::memcpy(p.bytes, prefs.data(), kPreferencesSize);
    p.SetInt(pref::Performance, 1);
    p.SetInt(pref::SavePerfomance, 1);
    PerfSample sample{};
    sample.hour = 9;
    sample.counters[0] = 42.5;
    const std::string one(reinterpret_cast<const char*>(&sample), sizeof sample);
    const std::string path = home_.root().file("perf.qnl");
    // "QNpr" is stored under id 1, the index of the second file. It holds two whole samples and 5
    // bytes more, which are too few for a third.
    qntest::WriteFileBytes(path, Container({{"Verh", 0, "QNLA"}, {"Vers", 0, "1100"},
                                            {"QNgl", 0, std::string(reinterpret_cast<char*>(p.bytes), kPreferencesSize)},
                                            {"QNla", 0, state}, {"QNfn", 0, names}, {"QNdt", 0, records},
                                            {"QNpr", 1, one + one + "short"}}));
    std::string reason;
    ASSERT_TRUE(Load(path, &reason)) << reason;
    // count() is used because a lookup with [] would add an empty entry for file 0.
    EXPECT_EQ(PerfSamples().count(0), 0u);  // no samples of the first file: the second keeps its index
    ASSERT_EQ(PerfSamples()[1].size(), 2u);  // whole records only
    EXPECT_EQ(PerfSamples()[1][1].hour, 9);
    EXPECT_EQ(PerfSamples()[1][1].counters[0], 42.5);
}

TEST_F(QnlReader, ComparisonSidesHandOverAndEnd) {
    SaveMonday();
    std::string reason;
    QnlSource source;
    ASSERT_EQ(source.OpenFile(path_), 0);
    for (int side : {0, 1}) {
        GetProcessingState().CompareStep = 0;
        int result = -1;
        for (int calls = 0; calls < 40; ++calls) {
            result = ReadComparisonDataStep(&app_, &source, side);
            // The step returned is put back in CompareStep before the next call, so that the
            // reading goes on from there; the limit of 40 calls ends a read that makes no
            // progress.
            GetProcessingState().CompareStep = result;
            // The two sides end differently: the first hands over by returning to 0, where a 0
            // from the very first call does not count, and the second stops at 16.
            if (side == 0 && result == 0 && calls > 0) break;
            if (side == 1 && result == 16) break;
        }
        AnalysisDataSet& set = GetComparisonDataSet(side).Bundle();
        EXPECT_EQ(set.state->OtherFileCount, 2);
        EXPECT_EQ(set.inputFileNames->size(), 2u);
        EXPECT_EQ(set.ipAddresses->GetCount(), 4);
        EXPECT_EQ(set.userIds->GetCount(), 3);
        if (side == 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(GetAnalysisState().SecondSetOpen, 1);
            EXPECT_EQ(app_.State(), kStateCompareOpen);
        } else {
            EXPECT_EQ(app_.State(), kStateCompareLoaded);
        }
    }
    EXPECT_EQ(ReadComparisonDataStep(&app_, nullptr, 1), 0);
}

// Every step of the checks and loaders over the bytes; true when they loaded.
bool LoadBytes(const std::string& bytes) {
    QnlSource source;
    if (source.OpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) != 0) return false;
    int32_t files = 0;
    std::string reason;
    if (CheckVersionHeader(source) != 2 || !CheckAnalysedDataContents(source, &files, &reason)) return false;
    AnalysisDataSet& ds = GetComparisonDataSet(1).Bundle();
    // The file count comes from the contents check, so that check must run first. Damaged data may
    // keep a step from moving on, so 40 calls are the limit besides step 28.
    for (int step = 0, calls = 0; step < 28 && calls < 40; ++calls) step = LoadAnalysisStep(source, ds, step, files);
    FinishLoadedAnalysis(ds);
    CReportController::BuildFileChoiceListFromIndex(ds);
    AnalysisDataSet& other = GetComparisonDataSet(0).Bundle();
    for (int step = 0, calls = 0; step < 16 && calls < 40; ++calls) step = LoadComparisonStep(source, other, step, files);
    return true;
}

TEST_F(QnlReader, TruncationsAndBitFlipsEndInAStatus) {
    const std::string bytes = SaveMonday();
    // If the whole file did not load, the 0 below would prove nothing about the cuts.
    ASSERT_TRUE(LoadBytes(bytes));
    int loaded = 0;
    // Each length is tried below 400 and within 400 bytes of the end; between them every 37th,
    // which keeps the number of loads low.
    for (size_t n = 0; n < bytes.size(); n += (n < 400 || n + 400 > bytes.size()) ? 1 : 37) {
        loaded += LoadBytes(bytes.substr(0, n)) ? 1 : 0;
    }
    EXPECT_EQ(loaded, 0);  // the map is at the end: no cut file opens
    // With a fixed seed mt19937 gives the same numbers on each run, so a failing flip can be found
    // again.
    std::mt19937 random(15);
    for (int i = 0; i < 1000; ++i) {
        std::string flipped = bytes;
        // Bits are numbered through the whole file: bit 19 is bit 3 of byte 2.
        const size_t bit = random() % (flipped.size() * 8);
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        // The result is not checked, since a flip can fall where the file still loads; what counts
        // is that the call returns.
        LoadBytes(flipped);
    }
}

}  // namespace
