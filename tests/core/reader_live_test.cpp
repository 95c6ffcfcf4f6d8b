// The live counters reader: one call per stretch of new data, the 180-second wait, hours that
// are skipped, the window's refresh and summary texts.
#include <sys/stat.h>

#include <cstdio>
#include <functional>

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
    // The budget used up leaves more to read: the run reads on at the next step, without a wait.
    EXPECT_EQ(app_.State(), kStateReading);
    const int lines = GetAnalysisState().LinesRead;
    EXPECT_EQ(Live().LiveCounters[2], lines - 2.0);
    EXPECT_EQ(Live().LiveCounters[1], 2.0);
    // Lines 7, 14, ... refresh the animation (the header is line 1 and counts nothing), and the
    // lines after the last of them refresh it once more at the end of the call; no wait begins.
    ASSERT_NE(lines % 7, 0);
    const std::vector<std::string> pictures = display_.CallsStartingWith("picture livestats 1613 ");
    ASSERT_FALSE(pictures.empty());
    EXPECT_NE(pictures.back(), "picture livestats 1613 14200");
    EXPECT_EQ(static_cast<int>(pictures.size()), lines / 7 + 1);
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

namespace {

// `count` logins of the main protocol at 08:15, about 45 bytes each.
std::string Logins(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "20240304\t081502\t" + std::to_string(i) + "\tLogin\tuser" + std::to_string(i) + "\tGUI\tWindows\n";
    return text;
}

}  // namespace

// A mebibyte appended during a wait is read whole when the wait ends, one budget per step (the
// window's messages are handled between them), and so it is when Continue follows a Pause.
TEST_F(LiveReader, AMebibyteGainIsReadWithinOneWait) {
    SetFakeMicroseconds(10'000'000);
    Write("live.log", Header8(false, false) + Logins(1));
    ASSERT_EQ(app_.ProcessChosenFiles(dir_.file("live.log"), kKindLiveCounters), kCollectAccepted);
    for (int i = 0; i < 10 && app_.State() != kStateLiveWait; ++i) app_.RunStep();
    ASSERT_EQ(app_.State(), kStateLiveWait);
    int expected = 1;
    auto readUntilTheWait = [&](int* steps) {
        *steps = 0;
        app_.RunStep();
        for (; *steps < 1000 && app_.State() != kStateLiveWait; ++*steps) {
            const int64_t before = app_.BytesRead();
            app_.RunStep();
            EXPECT_LE(app_.BytesRead() - before, kLiveBytesPerStep + 400);
        }
    };
    for (bool continued : {false, true}) {
        SCOPED_TRACE(continued ? "Continue" : "the wait's end");
        const int gain = (1 << 20) / 45;
        Append("live.log", Logins(gain));
        expected += gain;
        int steps = 0;
        if (continued) {
            app_.SetState(kStatePaused);
            app_.RunStep();
            EXPECT_EQ(app_.State(), kStatePaused);
            app_.SetState(kStateReading);  // as Continue does
        } else {
            AdvanceFakeMicroseconds(181'000'000);
        }
        readUntilTheWait(&steps);
        EXPECT_EQ(app_.State(), kStateLiveWait);
        EXPECT_GE(steps, (1 << 20) / kLiveBytesPerStep - 1);
        EXPECT_EQ(app_.BytesRead(), static_cast<int64_t>(qntest::ReadFileBytes(dir_.file("live.log")).size()));
        EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntQuillane], expected);
    }
}

// The followed file rotated, cut short, deleted, or replaced by a pipe or a folder: a new file is
// read from its start, and a missing or unusable one is said in the status while the wait goes on.
TEST_F(LiveReader, RotationTruncationDeletionAndReplacement) {
    const std::string path = dir_.file("live.log");
    struct Case {
        const char* name;
        std::function<void()> change;
        int logins;          // counted after the change
        std::string status;  // the status it gives
    };
    const std::vector<Case> cases = {
        {"rotation", [&] { ASSERT_EQ(std::rename(path.c_str(), (path + ".1").c_str()), 0); Write("live.log", Header8(false, false) + Logins(5)); },
         3 + 5, "The live file " + path + " was replaced; it is read from its start."},
        {"truncation", [&] { Write("live.log", Header8(false, false) + Logins(1)); },
         3 + 1, "The live file " + path + " was cut short; it is read from its start."},
        {"deletion", [&] { ASSERT_EQ(std::remove(path.c_str()), 0); },
         3, "The live file " + path + " is gone; it is read again when it comes back."},
        {"pipe", [&] { ASSERT_EQ(std::remove(path.c_str()), 0); ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         3, "The live file " + path + " is no longer a plain file."},
        {"folder", [&] { ASSERT_EQ(std::remove(path.c_str()), 0); ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
         3, "The live file " + path + " is no longer a plain file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFakeMicroseconds(10'000'000);
        ::rmdir(path.c_str());
        std::remove(path.c_str());
        app_.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        ClearLiveData();
        Write("live.log", Header8(false, false) + Logins(3));
        ASSERT_EQ(app_.ProcessChosenFiles(path, kKindLiveCounters), kCollectAccepted);
        for (int i = 0; i < 10 && app_.State() != kStateLiveWait; ++i) app_.RunStep();
        ASSERT_EQ(GetAnalysisState().ProtocolLogins[kCntQuillane], 3);
        c.change();
        AdvanceFakeMicroseconds(181'000'000);
        app_.RunStep();
        for (int i = 0; i < 10 && app_.State() != kStateLiveWait; ++i) app_.RunStep();
        EXPECT_EQ(app_.State(), kStateLiveWait);
        EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntQuillane], c.logins);
        EXPECT_EQ(app_.LastStatus(), c.status);
        EXPECT_EQ(display_.CallsStartingWith("status livestats 2 ").back(), "status livestats 2 " + c.status);
        if (std::string(c.name) == "deletion") {
            // The file comes back: it is read from its start.
            Write("live.log", Header8(false, false) + Logins(2));
            AdvanceFakeMicroseconds(181'000'000);
            app_.RunStep();
            for (int i = 0; i < 10 && app_.State() != kStateLiveWait; ++i) app_.RunStep();
            EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntQuillane], 3 + 2);
            // (A new file may be given the inode the deleted one had: it is then shorter.)
            EXPECT_TRUE(app_.LastStatus().ends_with("; it is read from its start.")) << app_.LastStatus();
        }
    }
    ::rmdir(path.c_str());
}

TEST(LiveText, ElapsedTimeIsATimeOfDay) {
    EXPECT_EQ(LiveElapsedText(1000, 1000 + 25 * 3600), "1 Hour :0 Min :0 Sec");
    EXPECT_EQ(LiveElapsedText(1000, 1000 + 3723), "1 Hour :2 Min :3 Sec");
    EXPECT_EQ(LiveElapsedText(5000, 1000), "0 Hour :0 Min :0 Sec");
}

// Following a file leaves the stored choice between a folder and one file as the user set it; a
// file of another format is refused, not followed counting nothing.
TEST_F(LiveReader, TheFolderModeStaysAndOtherFormatsAreRefused) {
    for (uint8_t folderMode : {1, 0}) {
        GetPreferences().SetByte(pref::FolderMode, folderMode);
        Write("live.log", Header8(false, false) + Logins(2));
        EXPECT_EQ(app_.ProcessChosenFiles(dir_.file("live.log"), kKindLiveCounters), kCollectAccepted);
        EXPECT_EQ(GetPreferences().GetByte(pref::FolderMode), folderMode);
        app_.SetState(kStateIdle);
    }
    Write("seven.log", enginetest::Header7(false, false) + "Login\tanna\t20240304\t081502\tGUI\tMac\n");
    app_.ClearAnalysisTables();
    EXPECT_EQ(app_.ProcessChosenFiles(dir_.file("seven.log"), kKindLiveCounters), kCollectNothing);
    EXPECT_EQ(app_.State(), kStateIdle);
    EXPECT_TRUE(Analysis().InputFiles.empty());
    // The main window's Open File is a choice of one file.
    GetPreferences().SetByte(pref::FolderMode, 1);
    EXPECT_EQ(app_.ProcessChosenFiles(dir_.file("seven.log"), 0), kCollectAccepted);
    EXPECT_EQ(GetPreferences().GetByte(pref::FolderMode), 0);
}
