// The built program saving the Monday fixture, and the table tool reading the saved file and the
// folder run: each stored table is the tool's builder output, and the tool's exit statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Result = qntest::ProgramResult;

// Runs the program and the table tool as separate processes that share nothing but the files under
// the private home. A test that loads the saved file must therefore call Save first, and each test
// begins with a home of its own.
class QnlTool : public ::testing::Test {
protected:
    Result Exec(const char* program, const std::vector<std::string>& args) {
        return qntest::RunProgram(program, args, home_.root().path());
    }
    // Used both for the saving run and for the tool's own run of the folder, so that their tables
    // can be compared. SaveData is left out, and only Save adds it.
    std::vector<std::string> Settings() {
        std::vector<std::string> args;
        for (const char* s : {"CliVer=1", "Actions=1", "SaveStatControl=1", "Activity by IP Address=1", "SaveIPActivity=1",
                              "Users Daily Activity=1", "SaveUsersActivity=1"}) {
            args.push_back("--set");
            args.push_back(s);
        }
        return args;
    }
    Result Save() {
        std::vector<std::string> args{"--scheduled", "--set", "LogFolder=" + qntest::FixturePath("qnl/Mon"), "--set",
                                      "SaveData=1"};
        for (const std::string& s : Settings()) args.push_back(s);
        return Exec(QN_PROGRAM_PATH, args);
    }
    Result Tool(std::vector<std::string> args) { return Exec(QN_REPORT_TABLE_PATH, args); }
    std::string SavedPath() const {
        return home_.documentsDir() + "/Quillane/ZuzIdavuzor/AnalyzedData/Mon.qnl";
    }
    qntest::PrivateHome home_;
};

TEST_F(QnlTool, StoredTablesEqualTheBuildersOfTheRun) {
    const Result saved = Save();
    ASSERT_EQ(saved.status, 0) << saved.err;
    // The newlines on both sides make the whole line match, so a longer path that merely begins
    // the same way doesn't pass.
    EXPECT_NE(saved.out.find("\nsaved=" + SavedPath() + "\n"), std::string::npos) << saved.out;
    // Ids 0 and 1 are a.log and b.log in folder order, and -1 is the table over all files. The
    // builder column holds the arguments that make the same table from a fresh run; its numbers
    // may be decimal or hexadecimal, as "2" and "0x2" show.
    struct Case {
        const char* type;
        const char* id;
        std::vector<std::string> builder;
        const char* text;
    } cases[] = {
        {"Qten", "0", {"BuildUserLoginsTable", "a.log", "2", "1"}, "anna\t2\n"},
        {"Qten", "-1", {"BuildUserLoginsTable", "All Files", "0x2", "1"}, "anna\t2\ncarl\t1\n"},
        {"Pten", "0", {"BuildUserLoginsTable", "a.log", "0x20000", "6"}, "bob\t1\n"},
        {"Qnli", "0", {"BuildUserIdClientCounts", "a.log"}, "anna\t1100\nanna\t1200\n"},
        {"Qnlc", "-1", {"BuildClientCounts", "All Files"}, "1100\t2\n1200\t1\n"},
        {"Acti", "1", {"BuildStatisticsTable", "b.log"}, "Login\t2\n"},
        {"Acti", "-1", {"BuildStatisticsTable", "All Files"},
         "a.log\tDownload\t1\na.log\tLogin\t3\na.log\tLogout\t1\nb.log\tLogin\t2\n"},
    };
    // Each table is checked twice: the stored text against the literal, then the text built from
    // the logs against the stored one. For Qten -1 both must give anna with 2 and carl with 1.
    for (const Case& c : cases) {
        const Result stored = Tool({"--load", SavedPath(), "--unscramble", "LoadAnalysedResource", c.type, c.id});
        EXPECT_EQ(stored.status, 0) << stored.err;
        EXPECT_EQ(stored.out, c.text) << c.type << " " << c.id;
        std::vector<std::string> run{"--run", qntest::FixturePath("qnl/Mon")};
        for (const std::string& s : Settings()) run.push_back(s);
        for (const std::string& s : c.builder) run.push_back(s);
        const Result built = Tool(run);
        EXPECT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(built.out, stored.out) << c.type << " " << c.id;
    }
    // Stored rows end in a carriage return, which --raw keeps; without it the tool prints line
    // feeds, as the cases above expect.
    const Result raw = Tool({"--load", SavedPath(), "--unscramble", "--raw", "LoadAnalysedResource", "Qten", "-1"});
    EXPECT_EQ(raw.out, "anna\t2\rcarl\t1\r");
    struct List {
        const char* operation;
        const char* text;
    } lists[] = {
        {"BuildIpChoiceList", "10.0.0.10=0;10.0.0.2=1;192.0.2.10=2;198.51.100.7=3;"},
        {"BuildUserIdChoiceList", "anna=0;bob=1;carl=2;"},
        {"BuildFileChoiceListFromIndex", "All Files=0;a.log=1;b.log=2;"},
    };
    for (const List& l : lists) EXPECT_EQ(Tool({"--load", SavedPath(), l.operation}).out, l.text);
}

// Status 1 is for unusable arguments, 2 for a file that is refused and 3 for a request that yields
// no rows or resource.
TEST_F(QnlTool, ExitStatuses) {
    EXPECT_EQ(Tool({}).status, 1);
    // The test never creates x.qnl, so these two calls must fail on their arguments: here the
    // operation is missing, and below "two" is not a number.
    EXPECT_EQ(Tool({"--load", "x.qnl"}).status, 1);
    EXPECT_EQ(Tool({"--load", "x.qnl", "BuildUserLoginsTable", "a.log", "two", "1"}).status, 1);
    const std::string text = home_.root().file("text.qnl");
    qntest::WriteFileBytes(text, "hello\n");
    const Result refused = Tool({"--load", text, "BuildIpChoiceList"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_FALSE(refused.err.empty());
    // The remaining calls load the saved file, so the test stops here if the save fails.
    ASSERT_EQ(Save().status, 0);
    EXPECT_EQ(Tool({"--load", SavedPath(), "LoadAnalysedResource", "Zzzz", "0"}).status, 3);
    const Result empty = Tool({"--load", SavedPath(), "BuildOrgUnitChoiceList"});
    EXPECT_EQ(empty.status, 3);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "qn-report-table: no rows\n");
}

TEST_F(QnlTool, ATextFileInTheWayEndsTheProgramWithStatusFour) {
    const std::string folder = home_.documentsDir() + "/Quillane/ZuzIdavuzor/AnalyzedData";
    // No save has run yet, so the folder has to be made before a file can be put in it. The quotes
    // keep a path with spaces in one piece.
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    qntest::WriteFileBytes(SavedPath(), "my notes\n");
    const Result r = Save();
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("File Not Saved."), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\nsaved=none\n"), std::string::npos);
    // The notes must still be there under the same name, neither overwritten nor moved aside as an
    // earlier saved analysis would be.
    EXPECT_EQ(qntest::ReadFileBytes(SavedPath()), "my notes\n");
}

}  // namespace
