// The program's own help: --help and -h print the usage and exit 0, --version prints the version,
// a folder given as the file to open is refused with a line that says how a folder is analysed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

class CommandLineHelp : public ::testing::Test {
protected:
    qntest::ProgramResult Program(const std::vector<std::string>& args) {
        return qntest::RunProgram(QN_PROGRAM_PATH, args, home_.root().path());
    }
    qntest::PrivateHome home_;
};

}  // namespace

TEST_F(CommandLineHelp, HelpPrintsTheUsageAndExitsZero) {
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const qntest::ProgramResult r = Program({option});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind("Usage: qn-log-vazozaza [FILE.qnl]\n", 0), 0u) << r.out;
        for (const char* part : {"--scheduled", "--set KEY=VALUE", "--schedule", "Exit status: 0 done; 1 nothing",
                                 "4 a save or report asked for failed", "$XDG_CONFIG_HOME/Quillane",
                                 "$XDG_STATE_HOME/Quillane"}) {
            EXPECT_NE(r.out.find(part), std::string::npos) << part;
        }
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(CommandLineHelp, VersionPrintsTheVersion) {
    const qntest::ProgramResult r = Program({"--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "11.000 Build-8\n");
}

TEST_F(CommandLineHelp, AFolderArgumentIsRefusedWithOneLine) {
    const std::string folder = home_.root().file("logs");
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    const qntest::ProgramResult r = Program({folder});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qn-log-vazozaza: '" + folder + "' is a folder: a folder is analysed with --set LogFolder=" + folder +
                         " --scheduled, or from the main window\n");
    EXPECT_EQ(r.out, "");
}
