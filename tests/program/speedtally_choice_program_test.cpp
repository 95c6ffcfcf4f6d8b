// The Speedtally window's choice of input played by qn-script: a folder chosen in the window is
// there again, with its mode, when the program starts again in the same home.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

class SpeedtallyChoice : public ::testing::Test {
protected:
    std::string Home() const { return tmp_.file("home"); }
    qntest::ProgramResult Play(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        return qntest::RunProgram(QN_SCRIPT_PATH, {"--script", script, "--home", Home()}, tmp_.path());
    }
    static bool Has(const std::string& out, const std::string& line) {
        return out.find(line + "\n") != std::string::npos;
    }
    qntest::TempDir tmp_;
};

TEST_F(SpeedtallyChoice, AFolderChosenInTheWindowIsShownAtTheNextStart) {
    const std::string folder = tmp_.file("logs");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const auto first = Play({"click #1000", "front Speedtally", "click #3002", "choose " + folder, "click #1082",
                             "text #1080", "click #1012"});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(Has(first.out, "#1080=" + folder)) << first.out;
    const auto second = Play({"click #1000", "front Speedtally", "text #1080", "text #1023"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(Has(second.out, "#1080=" + folder)) << second.out;
    EXPECT_TRUE(Has(second.out, "#1023=2")) << second.out;  // the folder mode
}

}  // namespace
