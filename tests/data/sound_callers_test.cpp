// The sounds of a run, played into a recording sink: sound 5 for a folder without a log file,
// sound 1 at the end of a run, at a save and after loading a saved analysis, and silence in a
// scheduled run.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/qnl_writer.h"
#include "platform/ui/input.h"
#include "qnl_test_support.h"
#include "support/sound_test_support.h"

using namespace qnltest;
using namespace soundtest;

namespace {

// Each sound gets a rate of its own, so that the sink's opens tell which one played.
constexpr uint32_t kDoneRate = 8001, kErrorRate = 8005, kNoDataRate = 8006;
const char* const kDone = "open 8/1/8001";
const char* const kError = "open 8/1/8005";

class SoundCallers : public QnlTest {
protected:
    void SetUp() override {
        QnlTest::SetUp();
        sounds_.resources.Put(kSnd, 1, SampledSound(Ramp(200), kDoneRate));
        sounds_.resources.Put(kSnd, 5, SampledSound(Ramp(200), kErrorRate));
        sounds_.resources.Put(kSnd, 6, SampledSound(Ramp(200), kNoDataRate));
        beeps_ = GetBeepCount();
    }
    // The sounds that started, in order (a sound still playing is stopped by the next).
    std::vector<std::string> Played() const {
        std::vector<std::string> opens;
        for (const std::string& call : sounds_.recording.calls)
            if (call.rfind("open", 0) == 0) opens.push_back(call);
        return opens;
    }
    unsigned Beeps() const { return GetBeepCount() - beeps_; }
    // The session as a user's run (the in-process session is a scheduled one by default).
    void Interactive(const std::vector<std::string>& settings) {
        Reset(settings);
        app_.SetScheduledRun(false);
    }
    bool RunInteractive(const std::vector<std::string>& settings, const std::string& folder = MonFolder()) {
        Interactive(settings);
        return RunFolderSession(app_, folder, 100000);
    }

    RecordingScope sounds_;
    unsigned beeps_ = 0;
};

using Opens = std::vector<std::string>;

TEST_F(SoundCallers, AFolderWithoutALogFilePlaysTheErrorSoundOnceWhenAsked) {
    qntest::TempDir empty;
    ASSERT_TRUE(RunInteractive({"PlayErrorSound=1", "PlaySound=0"}, empty.path()));
    EXPECT_EQ(Played(), (Opens{kError}));
    EXPECT_EQ(Beeps(), 0u);

    sounds_.recording.calls.clear();
    ASSERT_TRUE(RunInteractive({"PlayErrorSound=0", "PlaySound=0"}, empty.path()));
    EXPECT_TRUE(sounds_.recording.calls.empty());
    EXPECT_EQ(Beeps(), 0u);
}

TEST_F(SoundCallers, AFileThatIsNoLogPlaysTheErrorSoundWhenAsked) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("notes.txt"), "nothing a reader knows\n");
    Interactive({"PlayErrorSound=1", "PlaySound=0"});
    EXPECT_EQ(app_.ProcessChosenFiles(dir.file("notes.txt"), 0), 0);
    EXPECT_EQ(Played(), (Opens{kError}));
    sounds_.recording.calls.clear();
    Interactive({"PlayErrorSound=0", "PlaySound=0"});
    EXPECT_EQ(app_.ProcessChosenFiles(dir.file("notes.txt"), 0), 0);
    EXPECT_TRUE(sounds_.recording.calls.empty());
    EXPECT_EQ(Beeps(), 0u);
}

TEST_F(SoundCallers, ARunPlaysTheDoneSoundAtItsEndAndAgainAtTheSave) {
    ASSERT_TRUE(RunInteractive({"PlaySound=1", "SaveData=0"}));
    EXPECT_EQ(Played(), (Opens{kDone}));

    sounds_.recording.calls.clear();
    ASSERT_TRUE(RunInteractive({"PlaySound=1", "SaveData=1"}));
    ASSERT_FALSE(Saved().empty());
    EXPECT_EQ(Played(), (Opens{kDone, kDone}));

    sounds_.recording.calls.clear();
    ASSERT_TRUE(RunInteractive({"PlaySound=0", "SaveData=0"}));
    EXPECT_TRUE(sounds_.recording.calls.empty());
    EXPECT_EQ(Beeps(), 0u);
}

// A saved analysis brings its own settings: its "PlaySound" decides.
TEST_F(SoundCallers, LoadingASavedAnalysisPlaysTheDoneSoundWhenItsSettingsSaySo) {
    qntest::TempDir copies;
    for (int playSound : {1, 0}) {
        const std::string setting = playSound ? "PlaySound=1" : "PlaySound=0";
        ASSERT_TRUE(RunInteractive({setting, "SaveData=1"}));
        ASSERT_FALSE(Saved().empty());
        const std::string copy = copies.file(std::to_string(playSound) + ".qnl");
        std::filesystem::copy_file(Saved(), copy);
        sounds_.recording.calls.clear();
        Interactive({playSound ? "PlaySound=0" : "PlaySound=1"});
        std::string reason;
        ASSERT_TRUE(LoadSavedSession(app_, copy, &reason)) << reason;
        EXPECT_EQ(Played(), playSound ? Opens{kDone} : Opens{}) << playSound;
        EXPECT_EQ(Beeps(), 0u);
    }
}

TEST_F(SoundCallers, AScheduledRunIsSilent) {
    Interactive({"PlaySound=1", "SaveData=1", "PlayErrorSound=1"});
    app_.SetScheduledRun(true);
    ASSERT_TRUE(RunFolderSession(app_, MonFolder(), 100000));
    EXPECT_TRUE(sounds_.recording.calls.empty());
    EXPECT_EQ(sounds_.recording.opens, 0);
    EXPECT_EQ(Beeps(), 0u);

    qntest::TempDir empty;
    Interactive({"PlaySound=1", "PlayErrorSound=1"});
    app_.SetScheduledRun(true);
    ASSERT_TRUE(RunFolderSession(app_, empty.path(), 100000));
    EXPECT_TRUE(sounds_.recording.calls.empty());
    EXPECT_EQ(Beeps(), 0u);
}

TEST_F(SoundCallers, WithoutTheSoundsTheRunBeepsInstead) {
    sounds_.resources.Clear();
    ASSERT_TRUE(RunInteractive({"PlaySound=1", "SaveData=0"}));
    EXPECT_TRUE(sounds_.recording.calls.empty());
    EXPECT_EQ(Beeps(), 1u);
}

}  // namespace
