// The Speedtally search: selections by list kind, names, addresses and actions, the match text
// and the chunks of 200 lines.
#include "core/speedtally_search.h"
#include "reader_fixture.h"
#include "runtime/services/settings.h"

using readertest::Header8;
using readertest::ReaderTest;

namespace {

// Runs the Speedtally reader over small made-up logs and checks which lines it records, where a
// call ends and what the main window shows afterwards. A test fills the shared selection sets,
// Search stores the list kind and prepares the file, and ReadAll or CallReader then does the
// reading. Matches counts the recorded events of one action and user. The selection sets outlive a
// test, so they are emptied both before and after it. The last test goes through
// ProcessChosenFiles and RunStep instead, as a run from the window does.
class SpeedtallySearch : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        Speedtally() = SpeedtallySelectionSets{};
    }
    void TearDown() override {
        Speedtally() = SpeedtallySelectionSets{};
        ReaderTest::TearDown();
    }
    // Leaves the selection sets as they are, so a test fills them before the file is read. The
    // check on the kind makes sure that the text was taken for a search and not for another
    // reader.
    InputFile& Search(int listKind, const std::string& text) {
        SetSwitch(pref::SpeedtallySelection, listKind);
        InputFile& file = Prepare(text, kKindSpeedtally);
        EXPECT_EQ(file.record.Kind, kKindSpeedtally);
        return file;
    }
    // The 0 is the index of the only file prepared. The names are turned into table indexes first,
    // so this is for actions and users that the reader has met.
    size_t Matches(const char* action, const char* user) {
        return Analysis().ActionUserEvents.Events(0, Action(action), User(user)).size();
    }
};

}  // namespace

// With no names selected a line needs only its five fields. The NoAction line has four and the
// last one is empty, so neither is recorded.
TEST_F(SpeedtallySearch, ListKindTenWithoutNamesRecordsEveryLineOfFiveFields) {
    InputFile& file = Search(10, Header8(false, false) + "20240304\t081502\t17\tLogin\tanna\tGUI\n"
                                                         "20240304\t081502\t17\tSpam\tbob\n"
                                                         "20240304\t081502\t17\tNoAction\n"
                                                         "\n");
    ReadAll(file);
    EXPECT_EQ(Matches("Login", "anna"), 1u);
    EXPECT_EQ(Matches("Spam", "bob"), 1u);
    EXPECT_EQ(Matches("StatsFormat", "QNSERVER"), 1u);  // the header is tested like any line
    EXPECT_EQ(display_.CallsStartingWith("box speedtally 1100 ").back(), "box speedtally 1100 Found in line number - 3");
    // It counts nothing else.
    EXPECT_EQ(Analysis().ActionCountsByFile.size(), 0u);
    // Its file record carries the file's name, so that a matched user's lines can be found again.
    ASSERT_EQ(GetFileAnalyses().size(), 1u);
    EXPECT_STREQ(GetFileAnalyses()[0].Name, "f.log");
}

TEST_F(SpeedtallySearch, AddressesMatchWithoutTheirPortAndNeedTheColumn) {
    Speedtally().SpeedtallyNames = {"192.0.2.10"};
    const std::string lines = "20240304\t081502\t17\tLogin\tanna\t192.0.2.10:51234\tGUI\n"
                              "20240304\t081502\t18\tLogin\tbob\t198.51.100.7\tGUI\n";
    InputFile& withIp = Search(17, Header8(true, false) + lines);
    ReadAll(withIp);
    EXPECT_EQ(Matches("Login", "anna"), 1u);
    EXPECT_EQ(User("bob"), -1);
    EXPECT_EQ(Analysis().IpAddressTable.KeyAt(0), "192.0.2.10");

    app_.ClearAnalysisTables();
    ClearAnalysisState(GetAnalysisState(), GetProcessingState());
    // Only the tables and counters were cleared, so the address is still selected. The lines still
    // hold its text, but this header announces no address column, and nobody matches.
    InputFile& without = Search(17, Header8(false, false) + lines);
    ReadAll(without);
    EXPECT_EQ(User("anna"), -1);
}

TEST_F(SpeedtallySearch, ActionsAndUnitsOfTheirListKinds) {
    // Actions are selected by their index in ActionNames, while names, addresses and units are
    // selected by their text.
    Speedtally().SpeedtallyActions = {Analysis().ActionNames.Find(std::string_view("Login"))};
    InputFile& file = Search(11, Header8(false, false) + "20240304\t081502\t17\tLogin\tanna\tGUI\n"
                                                         "20240304\t081502\t17\tSpam\tanna\n");
    ReadAll(file);
    EXPECT_EQ(Matches("Login", "anna"), 1u);
    // A line that fails the test leaves its action unmet.
    EXPECT_EQ(Action("Spam"), -1);

    app_.ClearAnalysisTables();
    // Emptying the sets drops the Login selection, so that the unit alone decides in the second
    // half.
    Speedtally() = SpeedtallySelectionSets{};
    Speedtally().SpeedtallyNames = {"Sales"};
    InputFile& units = Search(18, Header8(false, true) + "20240304\t081502\t17\tLogin\tanna\tSales\tGUI\n"
                                                         "20240304\t081502\t17\tLogin\tbob\tSupport\tGUI\n");
    ReadAll(units);
    EXPECT_EQ(User("bob"), -1);
    // Sales is the first unit met, hence index 0.
    EXPECT_EQ(Analysis().ActionUserEvents.Events(0, Action("Login"), User("anna")).at(0).ouIndex, 0);
}

TEST_F(SpeedtallySearch, AFailedLineAtTwoHundredDoesNotEndTheChunk) {
    Speedtally().SpeedtallyNames = {"anna"};
    std::string text = Header8(false, false);  // line 1, fails
    for (int i = 2; i <= 600; ++i) {
        text += std::string("20240304\t081502\t1\tSpam\t") + (i == 201 || i == 400 ? "anna" : "bob") + "\n";
    }
    InputFile& file = Search(10, text);
    // Line 200 fails and 201 matches but is no multiple of 200: the call ends at the match of 400.
    EXPECT_EQ(app_.CallReader(file), 1);
    EXPECT_EQ(GetAnalysisState().LinesRead, 400);
    // CallReader is called directly here, so the test itself puts the first call's result into the
    // record before going on.
    file.record.ReaderStatus = 1;
    EXPECT_EQ(app_.CallReader(file), 2);
    EXPECT_EQ(GetAnalysisState().LinesRead, 600);
    EXPECT_EQ(Matches("Spam", "anna"), 2u);
}

TEST_F(SpeedtallySearch, TwoHundredMatchingLinesEndACall) {
    std::string text = Header8(false, false);
    for (int i = 0; i < 450; ++i) text += "20240304\t081502\t1\tSpam\tu\n";
    InputFile& file = Search(10, text);
    EXPECT_EQ(app_.CallReader(file), 1);
    EXPECT_EQ(GetAnalysisState().LinesRead, 200);
    file.record.ReaderStatus = 1;
    EXPECT_EQ(ReadAll(file), 2);
    EXPECT_EQ(Matches("Spam", "u"), 450u);
}

// An address is the sixth field of a line (date, time, number, action, user, address), which
// agrees with the limit of 6 for kind 17.
TEST(SpeedtallyLimits, FieldLimitByListKind) {
    EXPECT_EQ(SpeedtallyFieldLimit(12, true), 8);
    EXPECT_EQ(SpeedtallyFieldLimit(21, false), 5);
    EXPECT_EQ(SpeedtallyFieldLimit(17, true), 6);
    EXPECT_EQ(SpeedtallyFieldLimit(18, false), 7);
    EXPECT_EQ(SpeedtallyFieldLimit(23, true), 5);
}

namespace {
int gSearchQuestions = 0;
// Answers in place of a message box, so the test needs no user. The count is kept outside the
// function and is set to 0 before the command.
int CountQuestion(const std::string&, const std::string&, int) {
    ++gSearchQuestions;
    return kAlertResultNo;
}
}  // namespace

// A finished search leaves the main window with no run to pause or stop, a status that says what
// its buttons can start, and a Process button that answers (asking first, as after a run).
TEST_F(SpeedtallySearch, AFinishedSearchLeavesTheMainWindowReadyForARun) {
    for (uint8_t folderMode : {1, 0}) {
        SCOPED_TRACE(static_cast<int>(folderMode));
        app_.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        display_.calls.clear();
        GetPreferences().SetByte(pref::FolderMode, folderMode);
        GetPreferences().SetText(pref::LogFolder, dir_.path());
        SetSwitch(pref::SpeedtallySelection, 10);
        // Copies the current hooks and replaces only the report builder, so the run ends in
        // kStateSearchDone without a report being built.
        EngineHooks hooks = GetEngineHooks();
        hooks.buildSpeedtallyReport = [](CVozevevaApp&) { return static_cast<int>(kStateSearchDone); };
        SetEngineHooks(hooks);
        Write("s.log", Header8(false, false) + "20240304\t081502\t17\tLogin\tanna\tGUI\tWindows\n");
        ASSERT_EQ(app_.ProcessChosenFiles(dir_.file("s.log"), kKindSpeedtally), kCollectAccepted);
        EXPECT_EQ(GetPreferences().GetByte(pref::FolderMode), folderMode);
        // The bound of 100 steps turns a run that never ends into a failed state check instead of
        // a hang.
        for (int i = 0; i < 100 && app_.HasRunWork(); ++i) app_.RunStep();
        ASSERT_EQ(app_.State(), kStateSearchDone);
        for (int box : {1027, 1028, 1029}) {
            const auto enables = display_.CallsStartingWith("enable main " + std::to_string(box) + " ");
            ASSERT_FALSE(enables.empty());
            EXPECT_EQ(enables.back(), "enable main " + std::to_string(box) + " 0");
        }
        // Process can start a run only from the stored folder, so box 1002 ends enabled in folder
        // mode and disabled otherwise, and the status text follows the same choice.
        EXPECT_EQ(display_.CallsStartingWith("enable main 1002 ").back(), std::string("enable main 1002 ") + (folderMode ? "1" : "0"));
        EXPECT_EQ(app_.LastStatus(), folderMode ? std::string("Click Process to Continue...") : CVozevevaApp::StartHintText());
        if (folderMode) {
            app_.SetQuestionHook(&CountQuestion);
            gSearchQuestions = 0;
            app_.DoCommand(9009);  // Process
            for (int i = 0; i < 10 && app_.HasRunWork(); ++i) app_.RunStep();
            EXPECT_EQ(gSearchQuestions, 1);
            app_.SetQuestionHook(nullptr);
        }
    }
    // The processing state is shared, so it is put back to idle here.
    GetProcessingState().State = kStateIdle;
}
