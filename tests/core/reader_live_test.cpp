// The live counters reader: one call per stretch of new data, the 180-second wait, hours that
// are skipped, the window's refresh and summary texts.
#include "core/live_counters.h"
#include "diagnostics/base/clock.h"
#include "reader_fixture.h"

using readertest::Header8;
using readertest::ReaderTest;

namespace {

class LiveReader : public ReaderTest {
protected:
    void TearDown() override {
        ClearFakeMicroseconds();
        Live().LiveSummaryShown = 0;
        ReaderTest::TearDown();
    }
    void Append(const std::string& name, const std::string& bytes) {
        qntest::WriteFileBytes(dir_.file(name), qntest::ReadFileBytes(dir_.file(name)) + bytes);
    }
};

}  // namespace

TEST_F(LiveReader, FollowsTheFileAcrossTheWait) {
    SetFakeMicroseconds(10'000'000);
    std::string start = Header8(false, false) + "20240304\t081502\t17\tLogin\tanna\tGUI\tWindows\n";
    ASSERT_LT(start.size(), 200u);
    Write("live.log", start);
    ASSERT_EQ(app_.ProcessChosenFiles(dir_.file("live.log"), kKindLiveCounters), kCollectAccepted);
    for (int i = 0; i < 10 && app_.HasRunWork(); ++i) app_.RunStep();
    EXPECT_EQ(app_.State(), kStateLiveWait);
    InputFile& file = Analysis().InputFiles.at("live.log");
    EXPECT_EQ(file.record.ReaderStatus, 1);
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntQuillane], 1);
    EXPECT_EQ(GetAnalysisState().HourlyLogins[kHbQuillane][8], 1);
    EXPECT_EQ(app_.BytesRead(), static_cast<int64_t>(start.size()));
    // A call that finds nothing new returns at once with the same result.
    EXPECT_EQ(app_.CallReader(file), 1);
    EXPECT_EQ(app_.State(), kStateLiveWait);

    Append("live.log", "20240304\t091502\t18\tLogin\tbob\tInternet\tIMAP\n"
                       "20240304\t241502\t19\tLogin\tcarl\tVoice\n");
    AdvanceFakeMicroseconds(179'000'000);
    app_.RunStep();
    EXPECT_EQ(app_.State(), kStateLiveWait);
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntImap4], 0);
    AdvanceFakeMicroseconds(2'000'000);
    app_.RunStep();  // the wait is over
    app_.RunStep();  // and the new lines are read
    EXPECT_EQ(app_.State(), kStateLiveWait);
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntImap4], 1);
    EXPECT_EQ(GetAnalysisState().HourlyLogins[kHbImap4][9], 1);
    // Hour 24 is skipped and counts nothing.
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntVoice], 0);
    EXPECT_EQ(Live().LiveActionCounts.at(Action("Login")), 2);
}

TEST_F(LiveReader, ThirtyTwoKibibytesPerCallAndARefreshEverySevenLines) {
    Live().LiveSummaryShown = 1;
    SetSwitch(pref::Performance);
    std::string text = Header8(false, false);
    for (int i = 0; i < 2000; ++i) text += "20240304\t101500\t0\tPerformance\tSYSTEM\t\t\t2=1,3=2,2102=" + std::to_string(i) + "\n";
    InputFile& file = Prepare(text, kKindLiveCounters);
    ASSERT_EQ(file.record.Kind, kKindLiveCounters);
    EXPECT_EQ(app_.CallReader(file), 1);
    EXPECT_GE(app_.BytesRead(), kLiveBytesPerStep);
    EXPECT_LT(app_.BytesRead(), kLiveBytesPerStep + 100);
    const int lines = GetAnalysisState().LinesRead;
    EXPECT_EQ(Live().LiveCounters[2], lines - 2.0);
    EXPECT_EQ(Live().LiveCounters[1], 2.0);
    // Lines 7, 14, ... refresh the animation (the header is line 1 and counts nothing), and the
    // lines after the last of them refresh it once more at the end of the call; the wait that
    // follows the call shows its own picture once.
    ASSERT_NE(lines % 7, 0);
    const std::vector<std::string> pictures = display_.CallsStartingWith("picture livestats 1613 ");
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.back(), "picture livestats 1613 14200");
    EXPECT_EQ(static_cast<int>(pictures.size()) - 1, lines / 7 + 1);
    EXPECT_EQ(display_.CallsStartingWith("box livestats 1010 ").back(), "box livestats 1010 " + std::to_string(lines));
}

TEST_F(LiveReader, ALineTheServerIsStillWritingWaitsForItsEnd) {
    Write("live.log", Header8(false, false) + "20240304\t081502\t17\tLogin\tan");
    InputFile& file = Prepare(qntest::ReadFileBytes(dir_.file("live.log")), kKindLiveCounters, "live.log");
    EXPECT_EQ(app_.CallReader(file), 1);
    EXPECT_EQ(GetAnalysisState().LinesRead, 1);  // the header only
    Append("live.log", "na\tGUI\tWindows\n");
    EXPECT_EQ(app_.CallReader(file), 1);
    EXPECT_EQ(GetAnalysisState().LinesRead, 2);
    EXPECT_EQ(app_.SkippedLines(), 0);  // a header is no skipped line
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntQuillane], 1);
    EXPECT_EQ(Analysis().UserIdTable.GetCount(), 0);  // the live reader keeps no users
    EXPECT_EQ(app_.BytesRead(), static_cast<int64_t>(qntest::ReadFileBytes(dir_.file("live.log")).size()));
}

TEST(LiveText, ElapsedTimeIsATimeOfDay) {
    EXPECT_EQ(LiveElapsedText(1000, 1000 + 25 * 3600), "1 Hour :0 Min :0 Sec");
    EXPECT_EQ(LiveElapsedText(1000, 1000 + 3723), "1 Hour :2 Min :3 Sec");
    EXPECT_EQ(LiveElapsedText(5000, 1000), "0 Hour :0 Min :0 Sec");
}
