// Whole runs through the state machine: the states a run passes, its status texts, the commands
// that pause and stop it, and what the details panel and the file choice list show.
#include "engine_fixture.h"
#include "core/perf_samples.h"
#include "runtime/memhandle.h"
#include "runtime/services/settings.h"

using enginetest::EngineTest;
using enginetest::Header7;

namespace {

using Trace = std::vector<int>;

// The status line of a run that got through. A failed save or report must keep it from being
// shown, which one test below checks against every status written.
const char* const kDone = "Done....Click View to see Report.";

// Answer is a plain function without state of its own, so a test passes its reply and reads the
// number of questions through these two. They outlive a test: set them before use.
int gAnswer = kAlertResultYes;
int gQuestions = 0;
int Answer(const std::string&, const std::string&, int) {
    ++gQuestions;
    return gAnswer;
}

// Runs a folder of small logs through the state machine, by RunFolder to its end or by single
// RunStep calls where a test has to act in between.
class EngineRun : public EngineTest {
protected:
    void WriteStats(const std::string& name, int records = 3) {
        std::string text = Header7(false, false);
        // The records share one hour, protocol and platform and go round five users, so the number
        // of logins equals the number of records.
        for (int i = 0; i < records; ++i) text += "Login\tu" + std::to_string(i % 5) + "\t20240304\t081502\tGUI\tMac\n";
        Write(name, text);
    }
    // A run over a long file, stopped (command 121) after its first chunk, the question answered so.
    void StopAfterFirstChunk(int answer) {
        // 4000 records do not fit in one chunk of 1500, so the run is still reading when the stop
        // comes.
        WriteStats("a.log", 4000);
        app_.SetQuestionHook(&Answer);
        gAnswer = answer;
        app_.StartFolderRun(dir_.path());
        while (GetAnalysisState().LinesRead == 0) app_.RunStep();
        // A failed ASSERT leaves just this helper, and the calling test goes on with its own
        // checks.
        ASSERT_EQ(app_.State(), kStateReading);
        // Something must be in the tables, or the later check that a stop clears them would prove
        // nothing.
        ASSERT_GT(Analysis().UserIdTable.GetCount(), 0);
        app_.DoCommand(121);
        EXPECT_EQ(app_.State(), kStatePaused);
        app_.RunStep();  // the question, then the state's step
    }
};

}  // namespace

TEST_F(EngineRun, OnlyADiskUseFile) {
    Write("du.txt", "vol\tuser\t1\t2\t3\t4\n");
    ASSERT_TRUE(RunFolder());
    // The shortest way through a run: with neither saving nor a report switched on, state 3 goes
    // straight to 7.
    EXPECT_EQ(app_.StateTrace(), (Trace{1, 2, 3, 7}));
    EXPECT_EQ(display_.lastStatus, kDone);
    EXPECT_EQ(app_.RunExitStatus(), 0);
    EXPECT_EQ(Summary("files.diskuse"), "1");
}

TEST_F(EngineRun, SaveAndReportPassTheirStates) {
    WriteStats("a.log");
    SetSwitch(pref::SaveData);
    SetSwitch(pref::CreateReport);
    ASSERT_TRUE(RunFolder());
    // Saving adds 11 and 12, the report adds 9 and 10. The save comes first, and both are over
    // before the run counts as done.
    EXPECT_EQ(app_.StateTrace(), (Trace{1, 2, 3, 11, 12, 9, 10, 7}));
    EXPECT_EQ(GetAnalysisState().ReportWritten, 1);
    EXPECT_EQ(display_.lastStatus, kDone);
}

TEST_F(EngineRun, StatisticsWithADiskUseFileStillGetTheirReport) {
    WriteStats("a.log");
    Write("du.txt", "vol\tuser\t1\t2\t3\t4\n");
    SetSwitch(pref::CreateReport);
    int reportKinds = 0;
    // Static, because a lambda without captures can use it while it could not reach an ordinary
    // local variable.
    static int lastKind;
    EngineHooks hooks;
    hooks.reportStep = [](CVozevevaApp&, int report) {
        lastKind = report;
        return 19;
    };
    SetEngineHooks(hooks);
    ASSERT_TRUE(RunFolder());
    reportKinds = lastKind;
    EXPECT_EQ(app_.StateTrace(), (Trace{1, 2, 3, 9, 10, 7}));
    // The disk use file is read as well but must not take over the kind of the analysis, because
    // the choice of report depends on it.
    EXPECT_EQ(GetAnalysisState().AnalysisKind, kKindStatsFormat7);
    EXPECT_EQ(reportKinds, 1);
    EXPECT_EQ(Summary("files"), "2");
}

TEST_F(EngineRun, StopAnsweredYesClearsTheRun) {
    StopAfterFirstChunk(kAlertResultYes);
    EXPECT_EQ(app_.State(), kStateIdle);
    const Trace& trace = app_.StateTrace();
    ASSERT_GE(trace.size(), 2u);
    // Paused while the question is open, then idle. The run does not pass through the done state.
    EXPECT_EQ(Trace(trace.end() - 2, trace.end()), (Trace{4, 0}));
    EXPECT_EQ(GetAnalysisState().LinesRead, 0);
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[0], 0);
    EXPECT_EQ(Analysis().UserIdTable.GetCount(), 0);
    EXPECT_FALSE(display_.CallsStartingWith("enable main 1027 0").empty());
    EXPECT_FALSE(app_.HasRunWork());
}

TEST_F(EngineRun, StopAnsweredNoReadsOn) {
    // The step that asks also goes back to reading, so no further command is needed to resume.
    StopAfterFirstChunk(kAlertResultNo);
    EXPECT_EQ(app_.State(), kStateReading);
    for (int i = 0; i < 100 && app_.HasRunWork(); ++i) app_.RunStep();
    EXPECT_EQ(app_.State(), kStateDone);
    // The full 4000 shows that the stop neither lost nor repeated a record at the edge of the
    // chunk.
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[0], 4000);
}

TEST_F(EngineRun, PauseAndContinue) {
    WriteStats("a.log", 4000);
    app_.StartFolderRun(dir_.path());
    while (GetAnalysisState().LinesRead == 0) app_.RunStep();
    app_.DoCommand(120);
    EXPECT_EQ(app_.State(), kStatePaused);
    // A paused run reports no work, so a loop that steps while there is work comes to rest here.
    // Command 119 brings the reading state and the work back.
    EXPECT_FALSE(app_.HasRunWork());
    EXPECT_FALSE(display_.CallsStartingWith("show main 1027 1").empty());
    app_.DoCommand(119);
    EXPECT_EQ(app_.State(), kStateReading);
    EXPECT_TRUE(app_.HasRunWork());
}

TEST_F(EngineRun, ProcessAgainAfterARunAsks) {
    WriteStats("a.log");
    app_.SetQuestionHook(&Answer);
    gAnswer = kAlertResultYes;
    gQuestions = 0;
    ASSERT_TRUE(RunFolder());
    GetPreferences().SetByte(pref::FolderMode, 1);
    ASSERT_TRUE(RunFolder());
    // The first run asks nothing; just the second one, which would replace finished results, does.
    EXPECT_EQ(gQuestions, 1);
    EXPECT_EQ(app_.State(), kStateDone);
    // 3 and not 6: the earlier run's counts are cleared before the same file is read again.
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[0], 3);
}

// A log folder that is not there is named; one that holds no log says so.
TEST_F(EngineRun, MissingAndEmptyFolders) {
    GetPreferences().SetText(pref::LogFolder, dir_.file("missing"));
    // This command takes its folder from the preference, so a bad folder is found before any file
    // is looked at. The run counts as ended and leaves its reason in the status.
    app_.DoCommand(9009);
    EXPECT_TRUE(app_.RunEnded());
    EXPECT_EQ(app_.LastStatus(), "The log folder " + dir_.file("missing") + " does not exist.");
    GetPreferences().SetText(pref::LogFolder, "");
    app_.DoCommand(9009);
    EXPECT_EQ(app_.LastStatus(), "No log folder is chosen: choose one in Settings.");
    // True means that the run came to an end, not that it processed something; the state and the
    // exit status tell the difference.
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.State(), kStateIdle);
    EXPECT_EQ(app_.LastStatus(), "No Log Files Found in this Folder.");
    EXPECT_EQ(app_.RunExitStatus(), 1);
}

TEST_F(EngineRun, OnlyJunk) {
    // The length is given because the bytes contain zeros, at the first of which a string built
    // from the bare literal would stop.
    Write("junk.bin", std::string("\x7f\x45\x4c\x46\x02\x01\x01\0\0\0", 10));
    Write("text.txt", "hello\n");
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.State(), kStateIdle);
    // Finding the text at position 0 is a test for the beginning; whatever follows it is left
    // open.
    EXPECT_EQ(app_.LastStatus().rfind("Wrong File Format...", 0), 0u);
    EXPECT_EQ(Summary("files.rejected"), "2");
    EXPECT_EQ(app_.RunExitStatus(), 1);
}

TEST_F(EngineRun, LiveWaitIsNoBusyWork) {
    // The state is set directly, without a run, since the question is just whether a loop over
    // HasRunWork would keep spinning while it waits.
    app_.SetState(kStateLiveWait);
    EXPECT_FALSE(app_.HasRunWork());
    app_.SetState(kStateIdle);
}

TEST_F(EngineRun, ChoiceListOfStatisticsFiles) {
    // Written out of order so that the sorted list below can't come from the order of creation.
    for (const char* name : {"c.txt", "a.txt", "b.txt"}) WriteStats(name);
    Write("du.txt", "vol\tuser\t1\t2\t3\t4\n");
    ASSERT_TRUE(RunFolder());
    // Entry 0 stands for all files and the statistics files count from 1. The disk use file is
    // read in the same run but is no choice here.
    EXPECT_EQ(app_.FileChoiceList, "All Files=0;a.txt=1;b.txt=2;c.txt=3;");
    EXPECT_STREQ(GetAnalysisState().SelectedFile, "All Files");
    EXPECT_EQ(app_.ShowRunTotals(), 9);
}

TEST_F(EngineRun, OneStatisticsFileIsTheSelectedFile) {
    WriteStats("only.log");
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.FileChoiceList, "");
    EXPECT_STREQ(GetAnalysisState().SelectedFile, "only.log");
    // The first byte is the length of the name: only.log has 8 characters.
    EXPECT_EQ(GetAnalysisState().SingleFileName[0], 8);
}

TEST(SizeTexts, KilobytesUpToOneMebibyte) {
    // 921600 / 1024 = 900. Exactly 1048576 bytes is still given in kilobytes; megabytes begin one
    // byte later.
    EXPECT_EQ(SizeText(921600), "900.00 KB");
    EXPECT_EQ(SizeText(1048577), "1.00 MB");
    EXPECT_EQ(SizeText(1048576), "1024.00 KB");
}

TEST_F(EngineRun, DetailsPanelShowsTheFile) {
    WriteStats("a.log");
    // Switches the panel on and has to come before the run, as the boxes are filled while the
    // files are read.
    app_.DoCommand(7080);
    ASSERT_TRUE(RunFolder());
    EXPECT_FALSE(display_.CallsStartingWith("box main 1041 Server Stats Log (7 Format)").empty());
    EXPECT_FALSE(display_.CallsStartingWith("box main 1016 a.log (1 of 1)").empty());
    EXPECT_FALSE(display_.CallsStartingWith("box main 1013 No").empty());
    EXPECT_FALSE(display_.CallsStartingWith("picture main 1038 11218").empty());
    // The end of the run empties the panel.
    EXPECT_EQ(display_.BoxText(1016), "");
    EXPECT_EQ(app_.DetailsShown, 0);
}

TEST_F(EngineRun, WithoutDetailsTheStatusLineNamesTheFile) {
    WriteStats("a.log");
    ASSERT_TRUE(RunFolder());
    EXPECT_FALSE(display_.CallsStartingWith("status main 2 Processing...a.log   (1 of 1)").empty());
    EXPECT_FALSE(display_.CallsStartingWith("progress main").empty());
}

TEST_F(EngineRun, SummaryKeysInOrder) {
    WriteStats("a.log");
    ASSERT_TRUE(RunFolder());
    const RunSummary s = app_.BuildRunSummary();
    std::vector<std::string> keys;
    for (const auto& item : s.items) keys.push_back(item.first);
    const std::vector<std::string> expected = {
        "state", "states", "status", "files", "files.format7", "files.format8", "files.diskuse", "files.voice",
        "files.web", "files.rejected", "lines", "lines.skipped", "bytes", "records", "logins", "logins.quillane",
        "logins.http", "logins.voice", "logins.pop3", "logins.imap4", "logins.smtp", "logins.nntp", "logins.ftp",
        "logins.cifs", "logins.finger", "logins.ldap", "logins.gateway", "users", "addresses", "orgunits", "actions",
        "saved", "report"};
    // Compared as one list, so a key that is added, dropped or moved fails here even when its
    // value is right.
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(s.Value("states"), "1,2,3,7");
    EXPECT_EQ(s.Value("records"), "3");
    EXPECT_EQ(s.Value("logins.quillane"), "3");
    EXPECT_EQ(s.Value("saved"), "none");
}

namespace {
int gCountrySteps = 0;
}  // namespace

TEST_F(EngineRun, FilesReadWaitForTheCountryLoader) {
    WriteStats("a.log");
    SetSwitch(pref::CreateReport);
    gCountrySteps = 0;
    EngineHooks hooks;
    hooks.countryLoaderStep = [](CVozevevaApp&) { ++gCountrySteps; };
    hooks.countriesLoading = [] { return gCountrySteps < 10; };
    SetEngineHooks(hooks);
    app_.StartFolderRun(dir_.path());
    while (app_.State() != kStateFilesRead) app_.RunStep();
    const int stepsAtThree = gCountrySteps;
    // If the loader were already done at this point, the loop below would not run and the wait
    // would go untested.
    ASSERT_LT(stepsAtThree, 10);
    // Stops at 9 because the loader still reports loading then. With the tenth step the run may
    // leave this state, so the check inside would no longer hold.
    while (gCountrySteps < 9) {
        app_.RunStep();
        EXPECT_EQ(app_.State(), kStateFilesRead);
    }
    for (int i = 0; i < 100 && app_.HasRunWork(); ++i) app_.RunStep();
    EXPECT_EQ(app_.StateTrace(), (Trace{1, 2, 3, 9, 10, 7}));
}

namespace {
int gFileKind = 0;
std::string gAsked;
int Note(const std::string& text, const std::string&, int) {
    gAsked = text;
    return kAlertResultOk;
}
}  // namespace

TEST_F(EngineRun, OpeningSavedAnalyses) {
    EngineHooks hooks;
    hooks.checkAnalysedDataFile = [](const char*) { return gFileKind; };
    SetEngineHooks(hooks);
    app_.SetQuestionHook(&Note);
    OpenedAnalysisPath = dir_.file("x.qnl");
    gFileKind = 1;
    // Emptied first, since the text noted by an earlier test would otherwise still be there.
    gAsked.clear();
    app_.OpenAnalysisFile();
    EXPECT_EQ(app_.State(), kStateIdle);
    EXPECT_EQ(gAsked, "");
    gFileKind = 0;
    app_.OpenAnalysisFile();
    EXPECT_EQ(gAsked, "Invalid File Format.");
    EXPECT_EQ(app_.State(), kStateIdle);
    gFileKind = 2;
    app_.OpenAnalysisFile();
    EXPECT_EQ(app_.State(), kStateLoading);
    EXPECT_EQ(AnalysisLoadedFromFile, 1);
    // Without a loader the loading finishes at once.
    for (int i = 0; i < 10 && app_.HasRunWork(); ++i) app_.RunStep();
    EXPECT_EQ(app_.State(), kStateDone);
    // A global that outlives this test, so it is put back for the tests that follow.
    AnalysisLoadedFromFile = 0;
}

namespace {
// Holds the kind the reports were opened with. Tests set it to -1 first, which then means that
// they were not opened.
int gOpenedKind = -1;
}  // namespace

TEST_F(EngineRun, ViewReportsOpensByTheAnalysisKind) {
    EngineHooks hooks;
    hooks.openReports = [](CVozevevaApp&, int kind) { gOpenedKind = kind; };
    SetEngineHooks(hooks);
    gOpenedKind = -1;
    app_.DoCommand(7007);
    EXPECT_EQ(gOpenedKind, -1);  // nothing before a run is done
    Write("du.txt", "vol\tuser\t1\t2\t3\t4\n");
    ASSERT_TRUE(RunFolder());
    app_.DoCommand(7007);
    EXPECT_EQ(gOpenedKind, kKindDiskUse);
    EXPECT_FALSE(display_.CallsStartingWith("working 1").empty());
    WriteStats("a.log");
    app_.SetQuestionHook(&Answer);
    gAnswer = kAlertResultYes;
    // The folder now holds both files, so the kind changes from disk use to statistics although
    // the disk use file is read again.
    ASSERT_TRUE(RunFolder());  // asks to process again, then runs
    EXPECT_EQ(Summary("files.format7"), "1");
    app_.DoCommand(7007);
    EXPECT_EQ(gOpenedKind, kKindStatsFormat7);
}

TEST_F(EngineRun, DroppedListOfFiles) {
    WriteStats("x.log");
    Write("du.txt", "vol\tuser\t1\t2\t3\t4\n");
    Write("junk.bin", "\x01\x02\x03\n");
    // The result counts the paths taken, not the logs recognised: the junk file is among the 3 and
    // is rejected later, during the run.
    EXPECT_EQ(app_.ProcessFileList({dir_.file("x.log"), dir_.file("du.txt"), dir_.file("junk.bin")}), 3);
    EXPECT_EQ(GetAnalysisState().RunMode, 1);
    EXPECT_EQ(GetAnalysisState().FilesFromList, 1);
    for (int i = 0; i < 1000 && app_.HasRunWork(); ++i) app_.RunStep();
    EXPECT_EQ(app_.State(), kStateDone);
    EXPECT_EQ(Summary("files"), "2");
    EXPECT_EQ(Summary("files.rejected"), "1");
    EXPECT_EQ(Summary("records"), "3");
}

TEST_F(EngineRun, ProtocolCountingEdges) {
    FileAnalysis& fa = GetCurrentFileAnalysis();
    // No reader has run, so hour, weekday and month are filled in by hand below; the counting
    // methods take their array indexes from them.
    std::memset(&fa, 0, sizeof fa);
    fa.RecordHour = 9;
    fa.RecordWeekday = 2;
    fa.RecordMonth = 12;
    // 0 and 13 lie just outside the types 1 to 12 and give no flag. Type 12 also counts a login,
    // in slot 11, one below its number.
    EXPECT_EQ(app_.ProtocolFlagOfType(0), 0);
    EXPECT_EQ(app_.ProtocolFlagOfType(13), 0);
    EXPECT_EQ(app_.ProtocolFlagOfType(12), 0x2000);
    EXPECT_EQ(fa.PlatformLogins[11], 1);
    EXPECT_EQ(app_.CountProtocolHit(3), 0u);  // Gateway is counted by the reader itself
    EXPECT_EQ(app_.CountProtocolHit(8), 0x100000u);
    EXPECT_EQ(fa.MonthlyLogins[kFbSmtp][12], 1);
    AnalysisState& a = GetAnalysisState();
    // 23 is the last valid hour. The call with 24 must add neither to the hours nor to the total,
    // so the total stays 1.
    app_.CountProtocolDay(13, 23);
    app_.CountProtocolDay(13, 24);  // out of range: nothing
    app_.CountProtocolDay(2, 5);
    EXPECT_EQ(a.ProtocolLogins[kCntCifs], 1);
    EXPECT_EQ(a.HourlyLogins[kHbCifs][23], 1);
    EXPECT_EQ(a.ProtocolLogins[kCntVoice], 0);
}

TEST_F(EngineRun, AReaderWithAnUnknownStatusEndsTheRun) {
    Write("v.txt", "INBOUND\t1\t2\n");
    EngineHooks hooks;
    // 7 is neither 1 for more to come nor 2 for the end. The run must stop on it; taken as more to
    // come, it would call the reader for ever.
    hooks.readers[kKindVoice] = [](CVozevevaApp&, InputFile&) { return 7; };
    SetEngineHooks(hooks);
    ASSERT_TRUE(RunFolder());
    // The state stays where the reader failed, so a caller has to ask RunEnded, not wait for the
    // done state.
    EXPECT_EQ(app_.State(), kStateReading);
    EXPECT_TRUE(app_.RunEnded());
    EXPECT_EQ(app_.RunExitStatus(), 1);
}

TEST_F(EngineRun, AFailedSaveGivesExitStatusFour) {
    WriteStats("a.log");
    SetSwitch(pref::SaveData);
    EngineHooks hooks;
    hooks.writeAnalysedDataStep = [](CVozevevaApp& app, int) {
        app.NoteOutputFailed("The analysed data could not be saved.");
        // The save step itself moves the run on, even after a failure. The run therefore still
        // reaches done, and the failure shows in the exit status.
        app.SetState(kStateSaved);
        return 0;
    };
    SetEngineHooks(hooks);
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.State(), kStateDone);
    EXPECT_EQ(app_.RunExitStatus(), 4);
    EXPECT_EQ(Summary("saved"), "none");
}

// A save and a report that both fail: the run's end keeps both in the status and says both in a
// box, in place of "Done"; both are kept for the standard error of a scheduled run.
TEST_F(EngineRun, AFailedSaveAndReportAreShownNotDone) {
    WriteStats("a.log");
    SetSwitch(pref::SaveData);
    SetSwitch(pref::CreateReport);
    EngineHooks hooks;
    hooks.writeAnalysedDataStep = [](CVozevevaApp& app, int) {
        app.NoteOutputFailed("File Not Saved. /full/a.qnl: No space left on device");
        app.SetState(kStateSaved);
        return 0;
    };
    hooks.reportStep = [](CVozevevaApp& app, int) {
        app.NoteOutputFailed("The report folder /x/file/Reports cannot be made: Not a directory");
        return 19;
    };
    SetEngineHooks(hooks);
    app_.SetQuestionHook(&Note);
    gAsked.clear();
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.State(), kStateDone);
    EXPECT_EQ(app_.RunExitStatus(), 4);
    const std::string both = "File Not Saved. /full/a.qnl: No space left on device\n"
                             "The report folder /x/file/Reports cannot be made: Not a directory";
    EXPECT_EQ(gAsked, both);
    // The same two messages as in the box, joined by a space here because the status is a single
    // line, while the box breaks between them.
    EXPECT_EQ(app_.LastStatus(), "File Not Saved. /full/a.qnl: No space left on device "
                                 "The report folder /x/file/Reports cannot be made: Not a directory");
    EXPECT_EQ(app_.OutputFailures().size(), 2u);
    for (const std::string& status : display_.CallsStartingWith("status main 2 ")) EXPECT_NE(status, std::string("status main 2 ") + kDone);
}

// A report kind that no report has still writes the default report, not "Done" without one.
TEST_F(EngineRun, AReportKindOutsideTheKindsWritesTheDefaultReport) {
    static int asked;
    for (int32_t kind : {0, 4, -7}) {
        SCOPED_TRACE(kind);
        // Without this the second pass would find a finished run and ask whether to process again.
        app_.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        WriteStats("a.log");
        SetSwitch(pref::CreateReport);
        SetSwitch(pref::Report, kind);
        // Reset in each pass, or the 1 left by the pass before would hide a report that was not
        // written.
        asked = 0;
        EngineHooks hooks;
        hooks.reportStep = [](CVozevevaApp&, int report) {
            asked = report;
            return 19;
        };
        SetEngineHooks(hooks);
        ASSERT_TRUE(RunFolder());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(app_.State(), kStateDone);
    }
}

TEST_F(EngineRun, OneChosenFile) {
    WriteStats("one.log");
    EXPECT_EQ(app_.ProcessChosenFiles(dir_.file("one.log"), 0), 1);
    EXPECT_EQ(GetPreferences().GetByte(pref::FolderMode), 0);
    // A single chosen file gives run mode 2, where a list of files gives 1.
    EXPECT_EQ(GetAnalysisState().RunMode, 2);
    for (int i = 0; i < 100 && app_.HasRunWork(); ++i) app_.RunStep();
    EXPECT_EQ(app_.State(), kStateDone);
    EXPECT_EQ(Summary("records"), "3");
    // A Speedtally search takes only a Format 8 file.
    EXPECT_EQ(app_.ProcessChosenFiles(dir_.file("one.log"), kKindSpeedtally), 0);
    // The refused choice has also dropped the file of the finished run, so no old count is left
    // standing.
    EXPECT_EQ(Summary("files"), "0");
}

TEST_F(EngineRun, ShowReportOpensReportsOnlyOnTheDesktop) {
    WriteStats("a.log");
    SetSwitch(pref::ShowReport);
    EngineHooks hooks;
    hooks.openReports = [](CVozevevaApp&, int kind) { gOpenedKind = kind; };
    SetEngineHooks(hooks);
    gOpenedKind = -1;
    // A scheduled run must not open reports even with the preference on; the run after it, with
    // the flag off, does.
    app_.SetScheduledRun(true);
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(gOpenedKind, -1);
    EXPECT_TRUE(app_.RunHasEnded());
    app_.SetScheduledRun(false);
    // The first run has left finished results, so the second one asks before it starts.
    app_.SetQuestionHook(&Answer);
    gAnswer = kAlertResultYes;
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(gOpenedKind, kKindStatsFormat7);
}

TEST_F(EngineRun, TimeSeriesOfAPerformanceCounter) {
    PerfSample sample{};
    sample.hour = 7;
    sample.minute = 5;
    sample.counters[3] = 1.5;
    // Three copies under file 2; the middle one is then changed to 13:05 and 2, so that a swapped
    // or repeated line would show.
    PerfSamples()[2] = {sample, sample, sample};
    PerfSamples()[2][1].hour = 13;
    PerfSamples()[2][1].counters[3] = 2;
    MemHandle text = app_.WriteTimeSeries(2, 3);
    ASSERT_NE(text, 0u);
    const std::string bytes(static_cast<const char*>(LockHandle(text)), GetHandleLength(text));
    // Hours and minutes have two digits, values have six decimals, and a carriage return ends each
    // line, the last one included.
    EXPECT_EQ(bytes, "07:05\t1.500000\r13:05\t2.000000\r07:05\t1.500000\r");
    FreeHandle(&text);
    // A counter below or above the range and a file without samples give an empty handle, which
    // still has to be freed like a full one.
    for (auto [file, counter] : {std::pair{2, -1}, {2, 14}, {-1, 3}, {5, 3}}) {
        MemHandle empty = app_.WriteTimeSeries(file, counter);
        EXPECT_EQ(GetHandleLength(empty), 0u);
        FreeHandle(&empty);
    }
    // Performance samples are kept apart from the analysis, but clearing its tables must empty
    // them too.
    app_.ClearAnalysisTables();
    EXPECT_TRUE(PerfSamples().empty());
}
