// The desktop program played by qn-script: the main window's buttons, runs started, paused and
// stopped from it, the hover pictures, the compact mode and About windows, and qn-script's own
// answers to bad scripts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/record_filters.h"
#include "core/vozeveva_app.h"
#include "graphics/sound_formats.h"
#include "support/test_support.h"

namespace {

std::string Mon() { return qntest::FixturePath("qnl/Mon"); }

// A Format 7 file that takes several idle steps to read (1,500 lines a step).
std::string LongLog() {
    std::string text =
        "StatsFormat\tQNSERV1\t20240304\t000000\t\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=Daily\tIP=Y\tOU=N\t\n";
    for (int i = 0; i < 9000; ++i) {
        text += "Login\tuser" + std::to_string(i % 50) + "\t20240304\t081500\t192.0.2." + std::to_string(i % 200) +
                "\tGUI\tWindows\t\t\t\t1100\n";
    }
    return text;
}

class ScriptTest : public ::testing::Test {
protected:
    // Plays the script lines with qn-script and the extra arguments.
    qntest::ProgramResult Play(const std::vector<std::string>& lines, std::vector<std::string> args = {}) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        args.insert(args.begin(), {"--script", script});
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    std::vector<std::string> Folder(const std::string& folder) {
        return {"--set", "FolderMode=1", "--set", "LogFolder=" + folder};
    }
    std::string LongFolder() {
        const std::string folder = tmp_.file("long");
        mkdir(folder.c_str(), 0700);
        qntest::WriteFileBytes(folder + "/a.log", LongLog());
        qntest::WriteFileBytes(folder + "/b.log", LongLog());
        return folder;
    }
    static bool Has(const std::string& out, const std::string& line) {
        return out.find(line + "\n") != std::string::npos;
    }
    // Plays the lines with the windows the program opens and its sounds recorded; the record's
    // lines are left in *effects.
    qntest::ProgramResult PlayRecorded(const std::vector<std::string>& lines, std::vector<std::string> args,
                                       std::vector<std::string>* effects) {
        const std::string record = tmp_.file("effects.txt");
        args.insert(args.end(), {"--record-effects", record});
        const auto r = Play(lines, args);
        effects->clear();
        const std::string text = qntest::ReadFileBytes(record);
        size_t from = 0;
        for (size_t at = text.find('\n'); at != std::string::npos; from = at + 1, at = text.find('\n', from))
            effects->push_back(text.substr(from, at - from));
        return r;
    }
    static int Count(const std::vector<std::string>& lines, const std::string& prefix) {
        int n = 0;
        for (const std::string& line : lines) n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
    qntest::TempDir tmp_;
};

class ScriptRun : public ScriptTest {};
class MainWindow : public ScriptTest {};
class MainPane : public ScriptTest {};
class CompactAbout : public ScriptTest {};
class WindowRunDisplay : public ScriptTest {};

// ---- ScriptRun: a run from the main window

TEST_F(ScriptRun, ProcessesTheLogFolderToItsEnd) {
    const auto r = Play({"click #1002", "click #1015", "idle", "state", "status", "text #1016", "text #1010",
                         "text #1013", "text #1012", "text #1025", "text #1011", "text #1022"},
                        Folder(Mon()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "state=7")) << r.out;
    EXPECT_TRUE(Has(r.out, "status=Done....Click View to see Report.")) << r.out;
    for (const char* box : {"#1016=", "#1010=", "#1013=", "#1012=", "#1025=", "#1011=", "#1022="})
        EXPECT_TRUE(Has(r.out, box)) << box << "\n" << r.out;
}

TEST_F(ScriptRun, LeavesTheRunButtonsDisabledAndProcessEnabled) {
    const std::string record = tmp_.file("calls.txt");
    std::vector<std::string> args = Folder(Mon());
    args.insert(args.end(), {"--record-display", record});
    const auto r = Play({"click #1002", "click #1015", "idle"}, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string calls = qntest::ReadFileBytes(record);
    // The last word on each box is what it shows at the end.
    auto last = [&](const std::string& prefix) {
        std::string found;
        for (size_t at = calls.find(prefix); at != std::string::npos; at = calls.find(prefix, at + 1))
            found = calls.substr(at, calls.find('\n', at) - at);
        return found;
    };
    for (int box : {1014, 1015, 1027, 1028, 1029}) {
        const std::string prefix = "enable main " + std::to_string(box) + " ";
        EXPECT_EQ(last(prefix), prefix + "0") << calls;
    }
}

// ---- WindowRunDisplay: the window display is given what a recording display is given

TEST_F(WindowRunDisplay, SeesTheCallsOfAnInProcessRun) {
    const std::string record = tmp_.file("calls.txt");
    std::vector<std::string> args = Folder(Mon());
    args.insert(args.end(), {"--record-display", record});
    const auto r = Play({"click #1002", "idle"}, args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> window;
    {
        const std::string text = qntest::ReadFileBytes(record);
        size_t from = 0;
        for (size_t at = text.find('\n'); at != std::string::npos; from = at + 1, at = text.find('\n', from))
            window.push_back(text.substr(from, at - from));
    }

    qntest::PrivateHome home;
    std::memset(GetPreferences().bytes, 0, kPreferencesSize);
    InitPreferences(GetPreferences(), 0);
    GetPreferences().SetByte(pref::FolderMode, 1);
    CRecordingRunDisplay recording;
    {
        CVozevevaApp app;
        app.SetRunDisplay(&recording);
        app.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        app.ProcessFolder(Mon(), 0);
        for (int i = 0; i < 100000 && app.HasRunWork(); ++i) app.RunStep();
        EXPECT_EQ(app.State(), 7);
        app.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        InitAnalysisStateFields(GetAnalysisState());
    }
    std::memset(GetPreferences().bytes, 0, kPreferencesSize);
    InitPreferences(GetPreferences(), 0);
    EXPECT_EQ(window, recording.calls);
}

// The details boxes change with every chunk and are drawn at most once an interval; a script line
// sees them as the run last gave them (the first box of a chunk is drawn, the rest wait), and
// once the run is paused nothing waits.
TEST_F(WindowRunDisplay, ShowsTheDetailsTheRunGaveLast) {
    const auto r = Play({"click #1002", "click #1015", "text #1016", "text #1010", "text #1013", "click #1028",
                         "text #1016", "text #1011"},
                        Folder(LongFolder()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("#1016=a.log (1 of 2)\n#1010="), std::string::npos) << r.out;
    EXPECT_TRUE(Has(r.out, "#1013=Yes")) << r.out;
    const size_t paused = r.out.rfind("#1016=");
    ASSERT_NE(paused, std::string::npos);
    EXPECT_EQ(r.out.compare(paused, 22, "#1016=a.log (1 of 2)\n#"), 0) << r.out;
    // Bytes read of both files' bytes.
    EXPECT_NE(r.out.find(" MB of 1.03 MB\n", paused), std::string::npos) << r.out;
}

// ---- The run's buttons and questions over a run of several steps

TEST_F(ScriptRun, PausesContinuesAndKeepsReadingWhenStopIsRefused) {
    const auto r = Play({"click #1002", "click #1028", "state", "click #1027", "state", "click #1029", "answer 7", "state"},
                        Folder(LongFolder()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("state=5\nstate=2\nbox Warning: Do you want to Terminate File  Processing?\nstate=2\n"),
              std::string::npos)
        << r.out;
}

TEST_F(ScriptRun, StopsWhenStopIsConfirmed) {
    const std::string record = tmp_.file("calls.txt");
    std::vector<std::string> args = Folder(LongFolder());
    args.insert(args.end(), {"--record-display", record});
    const auto r = Play({"click #1002", "click #1029", "answer 6", "idle", "state"}, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "box Warning: Do you want to Terminate File  Processing?")) << r.out;
    EXPECT_TRUE(Has(r.out, "state=0")) << r.out;
    const std::string calls = qntest::ReadFileBytes(record);
    for (int box : {1027, 1028, 1029}) {
        const std::string line = "enable main " + std::to_string(box) + " 0\n";
        EXPECT_NE(calls.find(line), std::string::npos) << line << calls;
    }
}

TEST_F(ScriptRun, ProcessAsksToRestartWhileReadingAndToRepeatWhenDone) {
    const auto reading = Play({"click #1002", "click #1002", "answer 7", "state"}, Folder(LongFolder()));
    ASSERT_EQ(reading.status, 0) << reading.err;
    EXPECT_NE(reading.out.find("box Warning: Do you want to Restart File  Processing?\nstate=2\n"), std::string::npos)
        << reading.out;
    const auto done = Play({"click #1002", "idle", "click #1002", "answer 7", "state"}, Folder(Mon()));
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.out.find("box Warning: You have previously processed the Files in the selected folder."),
              std::string::npos)
        << done.out;
    EXPECT_TRUE(Has(done.out, "state=7")) << done.out;
}

// ---- MainPane: hover pictures and buttons

TEST_F(MainPane, HoverLightsButtonsUntilTheBackgroundIsReached) {
    const auto r = Play({"move #1002", "text #1002", "move #1003", "text #1003", "text #1002", "move #1111",
                         "text #1002", "text #1003", "move #1000", "text #1000", "move -40 -40", "wait 1000",
                         "text #1000"},
                        {"--set", "FolderMode=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "#1002=11226\n#1003=11200\n#1002=11226\n#1002=11225\n#1003=11192\n#1000=11195\n#1000=11188\n");
}

TEST_F(MainPane, ViewBeforeARunAsksForOne) {
    const auto r = Play({"click #1003", "status"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "status=Process Quillane Statistics File to view the Report.")) << r.out;
}

// The error sound is the program's sound 5, heard once, whole.
TEST_F(MainPane, ViewBeforeARunPlaysTheErrorSoundOnce) {
    std::vector<std::string> effects;
    const auto r = PlayRecorded({"click #1003"}, {}, &effects);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string sound = qntest::ReadFileBytes(qntest::FixturePath("../../resources/sounds/error.snd"));
    SoundSamples samples;
    ASSERT_TRUE(ReadSoundResource(reinterpret_cast<const uint8_t*>(sound.data()), sound.size(), &samples));
    char open[64];
    std::snprintf(open, sizeof open, "sound open %d/%d/%u", samples.format.bitsPerSample, samples.format.channels,
                  samples.format.rate);
    EXPECT_EQ(Count(effects, "sound open"), 1) << r.out;
    EXPECT_EQ(Count(effects, open), 1) << open;
    EXPECT_EQ(Count(effects, "sound bytes " + std::to_string(samples.length)), 1) << effects.back();
    EXPECT_EQ(Count(effects, "reports"), 0);
}

TEST_F(MainPane, ViewAfterARunOpensTheReportsOnce) {
    std::vector<std::string> effects;
    const auto r = PlayRecorded({"click #1002", "idle", "state", "click #1003"}, Folder(Mon()), &effects);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "state=7")) << r.out;
    EXPECT_EQ(Count(effects, "reports "), 1);
}

// Settings opens from its button except while a run reads its files.
TEST_F(MainPane, SettingsButtonOpensNothingWhileReading) {
    const struct {
        std::vector<std::string> lines;
        const char* state;
        int opened;
    } cases[] = {
        {{"state", "click #1001"}, "state=0\n", 1},
        {{"click #1002", "state", "click #1001"}, "state=2\n", 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> effects;
        const auto r = PlayRecorded(c.lines, Folder(LongFolder()), &effects);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.state);
        EXPECT_EQ(Count(effects, "settings 0"), c.opened) << c.state;
        EXPECT_EQ(Count(effects, "settings"), c.opened) << c.state;
    }
}

// Process with a log folder that cannot be run: the folder is named in a message box and in the
// status bar, and nothing runs. A fresh home says at start where to choose a folder or a file.
TEST_F(MainPane, ProcessNamesALogFolderThatIsMissingOrNoFolder) {
    const std::string file = tmp_.file("plain.txt"), missing = tmp_.file("gone/logs");
    qntest::WriteFileBytes(file, "not a folder");
    const struct {
        std::string folder, text;
    } cases[] = {
        {file, "The log folder " + file + " is not a folder."},
        {missing, "The log folder " + missing + " does not exist."},
    };
    for (const auto& c : cases) {
        const auto r = Play({"click #1002", "status", "state"}, {"--set", "FolderMode=1", "--set", "LogFolder=" + c.folder});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "box Warning: " + c.text + " Choose another one in Settings.\nstatus=" + c.text + "\nstate=0\n");
    }
    // The folder made afterwards runs.
    mkdir(tmp_.file("gone").c_str(), 0700);
    mkdir(missing.c_str(), 0700);
    qntest::WriteFileBytes(missing + "/a.log", LongLog());
    const auto r = Play({"click #1002", "idle", "state"}, {"--set", "FolderMode=1", "--set", "LogFolder=" + missing});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "state=7\n");
}

TEST_F(MainPane, AFreshHomeSaysWhereToChooseAFolderOrAFile) {
    const struct {
        std::vector<std::string> settings;
        const char* status;
    } cases[] = {
        {{}, "status=Choose a log folder in Settings, or a log file with Open File.\n"},
        {{"--set", "FolderMode=1"}, "status=Choose a log folder in Settings, or a log file with Open File.\n"},
        {{"--set", "LogFolder=" + Mon()}, "status=Choose a log folder in Settings, or a log file with Open File.\n"},
        {{"--set", "FolderMode=1", "--set", "LogFolder=" + Mon()}, "status=\n"},
    };
    for (const auto& c : cases) {
        const auto r = Play({"status"}, c.settings);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.status) << c.settings.size();
    }
}

TEST_F(MainWindow, ExitButtonEndsTheProgram) {
    const auto r = Play({"click #1004", "state"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

// ---- CompactAbout

TEST_F(CompactAbout, CompactModeStandsInForTheMainWindow) {
    const auto r = Play({"command 117", "windows", "command 118", "command 118", "windows"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "window=QN Log Vazozaza\nwindow=Quillane Log Vazozaza\n");
}

// Before a run the compact window's run buttons are hidden, out of the pointer's reach; a run
// shows Pause and Stop.
TEST_F(CompactAbout, CompactModeHidesTheRunButtonsBeforeARun) {
    for (const char* box : {"#1027", "#1028", "#1029"}) {
        const auto idle = Play({"command 117", "move #1002", std::string("move ") + box});
        EXPECT_EQ(idle.status, 2) << box << idle.err;
        EXPECT_NE(idle.err.find("line 3"), std::string::npos) << idle.err;
    }
    // While the run reads, Pause and Stop are there (Continue waits for a pause).
    const auto running = Play({"click #1002", "command 117", "move #1028", "move #1029", "state"},
                              Folder(LongFolder()));
    ASSERT_EQ(running.status, 0) << running.err;
    EXPECT_EQ(running.out, "state=2\n");
}

TEST_F(CompactAbout, RunFromTheCompactWindowTitlesIt) {
    const auto r = Play({"command 117", "click #1002", "windows"}, Folder(Mon()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=Processing...a.log   (1 of 2)\n"), std::string::npos) << r.out;
}

TEST_F(CompactAbout, AboutShowsTheVersion) {
    const auto r = Play({"command 10", "windows", "text #1001"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("#1001=11.000 Build-8\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("window="), r.out.find("window=Quillane\xC2\xAE Log Vazozaza")) << r.out;
}

// ---- MainWindow: files chosen and saved analyses opened

// A saved analysis of Mon, written by a scheduled run of the program; its 'Vers' text replaced by
// `version` (four characters) when given.
std::string SavedAnalysis(const qntest::TempDir& tmp, const std::string& version = "") {
    qntest::PrivateHome home;
    const std::string out = tmp.file("saved");
    mkdir(out.c_str(), 0700);
    setenv("QN_HEADLESS", "1", 1);
    const auto r = qntest::RunProgram(QN_PROGRAM_PATH,
                                      {"--scheduled", "--set", "LogFolder=" + Mon(), "--set", "SaveData=1", "--set",
                                       "AnalysedDataFolder=" + out},
                                      tmp.path());
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string path = out + "/Mon.qnl";
    if (!version.empty()) {
        std::string bytes = qntest::ReadFileBytes(path);
        const size_t at = bytes.find("1100");
        EXPECT_NE(at, std::string::npos);
        EXPECT_EQ(bytes.find("1100", at + 1), std::string::npos);
        if (at != std::string::npos) bytes.replace(at, 4, version);
        qntest::WriteFileBytes(path, bytes);
    }
    return path;
}

TEST_F(MainWindow, SavedAnalysisOnTheCommandLineIsLoadedOnceTheWindowIsUp) {
    const std::string current = SavedAnalysis(tmp_);
    auto r = Play({"idle", "state", "status"}, {current});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "state=7")) << r.out;
    const std::string old = SavedAnalysis(tmp_, "1099");
    r = Play({"idle", "state"}, {old});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "state=0")) << r.out;
}

TEST_F(MainWindow, OpenFileRunsALogOrLoadsASavedAnalysis) {
    const std::string saved = SavedAnalysis(tmp_);
    const struct {
        std::vector<std::string> lines;
        const char* expected;
    } cases[] = {
        {{"click #1024", "choose " + Mon() + "/a.log", "idle", "state", "status"},
         "state=7\nstatus=Done....Click View to see Report.\n"},
        {{"click #1024", "choose " + saved, "idle", "state"}, "state=7\n"},
        // Cancelled: Process is greyed (one-file mode), so the status says what can start a run.
        {{"click #1024", "state", "status"},
         "state=0\nstatus=Choose a log folder in Settings, or a log file with Open File.\n"},
    };
    for (const auto& c : cases) {
        const auto r = Play(c.lines);  // a fresh home: FolderMode 0, the open-file button enabled
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected) << c.lines[1];
    }
}

// A saved analysis without its 'Verh' part is said to be invalid, and the program goes on.
TEST_F(MainWindow, SavedAnalysisWithoutItsHeaderIsRefusedAndTheProgramGoesOn) {
    // A saved analysis whose 'Verh' part is renamed: a resource file that holds no saved analysis.
    const std::string saved = SavedAnalysis(tmp_);
    std::string bytes = qntest::ReadFileBytes(saved);
    const size_t at = bytes.find("Verh");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find("Verh", at + 1), std::string::npos);
    bytes.replace(at, 4, "Verx");
    const std::string bad = tmp_.file("bad.qnl");
    qntest::WriteFileBytes(bad, bytes);
    const struct {
        std::vector<std::string> lines;
        std::vector<std::string> args;
    } cases[] = {
        {{"click #1024", "choose " + bad, "idle", "state", "click #1024", "choose " + Mon() + "/a.log", "idle",
          "state"},
         {}},
        {{"idle", "state", "click #1024", "choose " + Mon() + "/a.log", "idle", "state"}, {bad}},
    };
    for (const auto& c : cases) {
        const auto r = Play(c.lines, c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "box QNLogAnalytics - Warning: Invalid File Format.\nstate=0\nstate=7\n") << c.args.size();
    }
}

TEST_F(MainWindow, ChoiceWithoutADialogFailsNamingTheLine) {
    const auto r = Play({"state", "choose /nowhere.log"}, Folder(Mon()));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
}

// ---- ScriptRun: bad scripts

TEST_F(ScriptRun, BadLinesExitTwoNamingTheLine) {
    struct Case {
        std::vector<std::string> lines;
        const char* named;
    } cases[] = {
        {{"state", "frobnicate"}, ":2:"},
        {{"text #99999"}, ":1:"},
        {{"state", "text #4321"}, "line 2"},
        {{"answer 6"}, "line 1"},
        // A box that is no duplication list has no rows; a rows line takes nothing after its box.
        {{"state", "rows #1002"}, "line 2"},
        {{"rows #1010 more"}, ":1:"},
        {{"picture #1002"}, ":1:"},
    };
    for (const Case& c : cases) {
        const auto r = Play(c.lines);
        EXPECT_EQ(r.status, 2) << c.lines.back();
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
}

TEST_F(ScriptRun, PictureOfABoxWithoutAPngFailsWithOneLine) {
    const std::string png = tmp_.file("box.png");
    for (const char* box : {"#1002", "#4321"}) {
        const auto r = Play({std::string("picture ") + box + " " + png});
        EXPECT_EQ(r.status, 1) << box;
        EXPECT_NE(r.err.find(std::string("qn-script: ") + (box[1] == '1' ? "box #1002 holds no PNG picture\n"
                                                                          : "no box #4321\n")),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(qntest::FileExists(png));
    }
}

// ---- DesktopProgram

TEST(DesktopProgram, WithoutADisplayTheDesktopSaysSoAndEndsWithOne) {
    qntest::TempDir tmp;
    qntest::PrivateHome home;
    setenv("QN_HEADLESS", "1", 1);
    const auto r = qntest::RunProgram(QN_PROGRAM_PATH, {}, tmp.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("qn-log-vazozaza: the desktop program needs an X display; --scheduled runs the stored "
                         "settings without one\n"),
              std::string::npos)
        << r.err;
}

// A second start in the same runtime folder hands over to the first, which raises its windows
// (the main window first), and ends with 0 at once.
TEST(DesktopProgram, SecondStartHandsOverToTheFirst) {
    qntest::TempDir tmp;
    const std::string home = tmp.file("home");
    const std::string first = tmp.file("first"), second = tmp.file("second");
    mkdir(first.c_str(), 0700);
    mkdir(second.c_str(), 0700);
    qntest::WriteFileBytes(tmp.file("script.txt"), "windows\n");
    auto firstRun = std::async(std::launch::async, [&] {
        return qntest::RunProgram(QN_SCRIPT_PATH,
                                  {"--home", home, "--await-second-start", "60000", "--script", tmp.file("script.txt")},
                                  first);
    });
    // The first listens once its socket is there (bounded: the first gives up by itself).
    const std::string socket = home + "/runtime/qn-log-vazozaza.sock";
    while (!qntest::FileExists(socket) &&
           firstRun.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    }
    ASSERT_TRUE(qntest::FileExists(socket));
    qntest::PrivateHome env;
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    setenv("QN_HEADLESS", "1", 1);
    const auto r = qntest::RunProgram(QN_PROGRAM_PATH, {}, second);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto f = firstRun.get();
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.out.rfind("window=Quillane Log Vazozaza\n", 0), 0u) << f.out;
}

}  // namespace
