// Files dropped on the main window's pane: a folder runs, a saved analysis is opened, one log runs
// as a chosen file, a saved analysis with a log runs as a file list, and other drops do nothing.
// Also the button pictures' table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/main_window.h"
#include "graphics/drag_drop.h"
#include "engine_fixture.h"

namespace {

// Dropped items given as paths; a path ending in '/' is a folder.
class FakeItems : public CDroppedItems {
public:
    explicit FakeItems(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    int Count() const override { return static_cast<int>(paths_.size()); }
    std::string Path(int i) const override {
        const std::string& p = paths_[static_cast<size_t>(i)];
        // One trailing slash is cut off, so "logs/" is reported as "logs". IsFolder looks at the
        // stored text, where the slash is still present.
        return !p.empty() && p.back() == '/' ? p.substr(0, p.size() - 1) : p;
    }
    // back() is called without a check, so a fake item must not have an empty path when this is
    // asked.
    bool IsFolder(int i) const override { return paths_[static_cast<size_t>(i)].back() == '/'; }

private:
    std::vector<std::string> paths_;
};

// Global because the question hook is a plain function pointer and cannot carry the fixture; SetUp
// empties it for each test.
std::vector<std::string> gQuestions;
// Answers 1 at once, so no test waits for a user.
int RecordQuestion(const std::string& text, const std::string&, int) {
    gQuestions.push_back(text);
    return 1;
}

class MainPane : public enginetest::EngineTest {
protected:
    void SetUp() override {
        // Must come first, as the lines below use what EngineTest provides.
        EngineTest::SetUp();
        gQuestions.clear();
        app_.SetQuestionHook(&RecordQuestion);
        Write("a.log", enginetest::Header7(true, false) + "Login\tanna\t20240304\t081500\t192.0.2.10\tGUI\tWindows\n");
        Write("b.log", enginetest::Header7(true, false) + "Login\tbob\t20240304\t091500\t192.0.2.11\tGUI\tWindows\n");
        // The drop tests treat this file as a saved analysis although its content is none, and a
        // folder run does not count it among the logs.
        Write("old.qnl", "no saved analysis");
    }
    // The items live only until the call returns, so the tests check what the pane left in the
    // app, not the items.
    int Drop(int kind, std::vector<std::string> paths) {
        FakeItems items(std::move(paths));
        return pane_.OnFilesDropped(kind, items);
    }
    CMainPane pane_;
};

TEST_F(MainPane, DroppedFolderRunsIt) {
    EXPECT_EQ(Drop(3, {dir_.path() + "/"}), 1);
    // The drop only gets the run ready to start; no log line has to be read for these checks.
    EXPECT_EQ(app_.State(), kStateStartReading);
    EXPECT_EQ(Analysis().InputFiles.size(), 2u);
    EXPECT_EQ(GetPreferences().GetByte(pref::FolderMode), 1);
}

TEST_F(MainPane, OneDroppedLogRunsAsAChosenFile) {
    EXPECT_EQ(Drop(3, {dir_.file("a.log")}), 1);
    EXPECT_EQ(app_.State(), kStateStartReading);
    EXPECT_EQ(Analysis().InputFiles.size(), 1u);
    // RunMode tells the kinds of run apart: 2 for one chosen log, 1 for a file list and 3 for an
    // opened analysis.
    EXPECT_EQ(GetAnalysisState().RunMode, 2);
    EXPECT_EQ(GetPreferences().GetByte(pref::FolderMode), 0);
}

TEST_F(MainPane, OneDroppedSavedAnalysisIsOpened) {
    // No 'Verh' in it: it is said to be invalid, and nothing runs.
    EXPECT_EQ(Drop(3, {dir_.file("old.qnl")}), 1);
    // The mode and the path are set even though the file turns out to be invalid; the state stays
    // idle.
    EXPECT_EQ(GetAnalysisState().RunMode, 3);
    EXPECT_EQ(OpenedAnalysisPath, dir_.file("old.qnl"));
    EXPECT_EQ(gQuestions, std::vector<std::string>{"Invalid File Format."});
    EXPECT_EQ(app_.State(), kStateIdle);
}

TEST_F(MainPane, SavedAnalysisAndLogRunAsAFileList) {
    EXPECT_EQ(Drop(3, {dir_.file("old.qnl"), dir_.file("b.log")}), 1);
    EXPECT_EQ(GetAnalysisState().RunMode, 1);
    EXPECT_EQ(GetAnalysisState().FilesFromList, 1);
    EXPECT_EQ(app_.State(), kStateStartReading);
    // Of the two dropped files, the log alone becomes an input file.
    EXPECT_EQ(Analysis().InputFiles.size(), 1u);
}

TEST_F(MainPane, OtherDropKindsDoNothing) {
    // The folder is the same one that runs under kind 3, so the kind alone makes the difference.
    // The result is 1 all the same: it does not say that a run has started.
    for (int kind : {0, 1, 2, 4, 7}) {
        EXPECT_EQ(Drop(kind, {dir_.path() + "/"}), 1);
        EXPECT_EQ(app_.State(), kStateIdle);
        EXPECT_EQ(GetAnalysisState().FilesFromList, 0);
    }
    EXPECT_EQ(Drop(3, {}), 1);
    EXPECT_EQ(app_.State(), kStateIdle);
}

// The same drops as another program makes them: an address list through the pane's drag messages.
TEST_F(MainPane, FilesDroppedByAnotherProgramRunOrOpen) {
    auto drop = [](const std::string& list) {
        qnui::ExternalDrop d;
        d.types = {"text/uri-list"};
        d.type = "text/uri-list";
        d.bytes = list;
        return CDropData(d);
    };
    // Plain text is no list of files, so the pane answers 0 to it, where the folder below gets 1.
    CDropData text([] {
        qnui::ExternalDrop d;
        d.type = "UTF8_STRING";
        d.bytes = "not a file";
        return d;
    }());
    EXPECT_EQ(pane_.DragMessage(0, 2, 10, 10, &text), 0);
    CDropData folder = drop("file://" + dir_.path() + "\r\n");
    EXPECT_EQ(pane_.DragMessage(0, 2, 10, 10, &folder), 1);
    EXPECT_EQ(pane_.DragMessage(1, 2, 12, 10, &folder), 1);
    // Messages 0 and 1 accept the drag without starting anything; the run begins with message 3.
    EXPECT_EQ(app_.State(), kStateIdle);
    EXPECT_EQ(pane_.DragMessage(3, 2, 12, 10, &folder), 1);
    EXPECT_EQ(app_.State(), kStateStartReading);
    EXPECT_EQ(Analysis().InputFiles.size(), 2u);
    EXPECT_EQ(GetPreferences().GetByte(pref::FolderMode), 1);
}

TEST_F(MainPane, ASavedAnalysisAndALogDroppedByAnotherProgramRunAsAFileList) {
    qnui::ExternalDrop d;
    d.types = {"text/uri-list"};
    d.type = "text/uri-list";
    // The two lines cover both forms of a file address, without a host and with localhost, and
    // each ends in CR LF.
    d.bytes = "file://" + dir_.file("old.qnl") + "\r\nfile://localhost" + dir_.file("b.log") + "\r\n";
    CDropData both(d);
    EXPECT_EQ(pane_.DragMessage(3, 2, 10, 10, &both), 1);
    EXPECT_EQ(GetAnalysisState().RunMode, 1);
    EXPECT_EQ(GetAnalysisState().FilesFromList, 1);
    EXPECT_EQ(Analysis().InputFiles.size(), 1u);
}

int gOpened = 0;
// A wrong tab adds 100 instead of 1, so it cannot pass for a correct opening in the expected
// counts of 0 and 2.
void CountOpen(CVozevevaApp&, int tab) { gOpened += tab == 0 ? 1 : 100; }

TEST_F(MainPane, SettingsOpenExceptWhileReading) {
    EngineHooks hooks;
    hooks.openSettingsWindow = &CountOpen;
    SetEngineHooks(hooks);
    gOpened = 0;
    const struct {
        int state;
        int opened;
    } rows[] = {{kStateIdle, 2}, {kStateReading, 0}, {kStatePaused, 2}, {kStateDone, 2}};
    for (const auto& row : rows) {
        gOpened = 0;
        // The state is set directly, so the commands are tried in each state without a real run.
        GetProcessingState().State = row.state;
        // Both commands open the settings, which gives 2 openings a row, or 0 while reading.
        app_.DoCommand(16);
        app_.DoCommand(7000);
        EXPECT_EQ(gOpened, row.opened) << row.state;
    }
    // The processing state is shared, so it is put back to idle instead of being left at the last
    // row's value.
    GetProcessingState().State = kStateIdle;
}

// The start's hint where to choose a log folder or a file gives way to the usual prompt once
// Settings make a folder run possible; any other status text stays.
TEST_F(MainPane, TheStartHintGivesWayOnceAFolderRunCanStart) {
    const std::string hint = "Choose a log folder in Settings, or a log file with Open File.";
    Preferences& p = GetPreferences();
    p.SetByte(pref::FolderMode, 0);
    p.SetText(pref::LogFolder, "");
    app_.UpdateStartHint(true);
    EXPECT_EQ(app_.LastStatus(), hint);
    // Folder mode alone is not enough: the log folder is still empty, so the hint stays.
    p.SetByte(pref::FolderMode, 1);
    app_.EnableProcessButtons();
    EXPECT_EQ(app_.LastStatus(), hint);
    p.SetText(pref::LogFolder, dir_.path());
    app_.EnableProcessButtons();
    EXPECT_EQ(app_.LastStatus(), "Click Process to Continue...");
    // Asking for the hint again does not bring it back while a folder run is possible.
    app_.UpdateStartHint(true);
    EXPECT_EQ(app_.LastStatus(), "Click Process to Continue...");
    // A folder run is impossible again, yet the finished run's text must survive the button
    // update, since that replaces the hint and not other messages.
    p.SetByte(pref::FolderMode, 0);
    app_.ShowStatusString("Done....Click View to see Report.");
    app_.EnableProcessButtons();
    EXPECT_EQ(app_.LastStatus(), "Done....Click View to see Report.");
}

TEST_F(MainPane, ButtonPicturesComeFromTheTable) {
    // The last two boxes have no picture, and both the normal and the hover lookup report that as
    // -9999.
    const struct {
        int16_t box;
        int32_t normal, hover;
    } rows[] = {{1001, 11186, 11198}, {1002, 11225, 11226}, {1003, 11192, 11200}, {1004, 11190, 11197},
                {1024, 11191, 11199}, {2000, 11187, 11194}, {1000, 11188, 11195}, {1039, 11189, 11196},
                {1111, -9999, -9999}, {1027, -9999, -9999}};
    for (const auto& row : rows) {
        EXPECT_EQ(MainButtonPicture(row.box, false), row.normal) << row.box;
        EXPECT_EQ(MainButtonPicture(row.box, true), row.hover) << row.box;
    }
}

}  // namespace
