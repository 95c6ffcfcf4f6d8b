// A FIFO named like a saved analysis, given to the desktop program as its start-up argument or
// dropped and chosen on the Data Comparison window (played by qn-script): refused at once as a
// device (/dev/zero) is, never waited on for a writer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

class FifoQnl : public ::testing::Test {
protected:
    void SetUp() override {
        fifo_ = tmp_.file("pipe.qnl");
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    }
    // Plays the lines within a bound; *seconds is how long the play took.
    qntest::ProgramResult Play(const std::vector<std::string>& lines, std::vector<std::string> args, double* seconds) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        args.insert(args.begin(), {"--script", script});
        return qntest::RunProgramWithin(QN_SCRIPT_PATH, args, tmp_.path(), kBound, seconds);
    }
    // The same play with the FIFO and with /dev/zero in place of PATH: the FIFO ends within the
    // bound and as the device does (the paths aside).
    void ExpectAsADevice(const std::vector<std::string>& lines, bool asArgument) {
        qntest::ProgramResult results[2];
        const std::string paths[2] = {fifo_, "/dev/zero"};
        for (int i = 0; i < 2; ++i) {
            std::vector<std::string> played;
            for (std::string line : lines) {
                const size_t at = line.find("PATH");
                if (at != std::string::npos) line.replace(at, 4, paths[i]);
                played.push_back(line);
            }
            double seconds = 0;
            results[i] = Play(played, asArgument ? std::vector<std::string>{paths[i]} : std::vector<std::string>{}, &seconds);
            EXPECT_LT(seconds, kBound) << paths[i] << " was waited on";
            EXPECT_EQ(results[i].status, 0) << results[i].err;
            size_t at;
            while ((at = results[i].out.find(paths[i])) != std::string::npos) results[i].out.replace(at, paths[i].size(), "PATH");
        }
        EXPECT_EQ(results[0].out, results[1].out);
        out_ = results[0].out;
    }
    static constexpr double kBound = 60;
    qntest::TempDir tmp_;
    std::string fifo_, out_;
};

TEST_F(FifoQnl, AsTheStartUpArgumentItIsRefusedAndTheProgramGoesOn) {
    ExpectAsADevice({"idle", "state", "windows"}, true);
    EXPECT_EQ(out_, "state=0\nwindow=Quillane Log Vazozaza\n");
}

TEST_F(FifoQnl, DroppedOrChosenOnTheDataComparisonWindowItIsRefused) {
    ExpectAsADevice({"click #2000", "drop #2115 PATH", "idle", "status", "text #2115"}, false);
    EXPECT_EQ(out_, "drop=1\nstatus=\n#2115=\n");
    ExpectAsADevice({"click #2000", "drop #1010 PATH", "idle", "state", "text #2115", "text #1081"}, false);
    EXPECT_NE(out_.find("#2115=\n#1081=\n"), std::string::npos) << out_;
    ExpectAsADevice({"click #2000", "click #1082", "choose PATH", "idle", "status", "text #2115"}, false);
    EXPECT_EQ(out_, "box Open Left Data File: \"PATH\" is not a file that can be chosen.\nstatus=\n#2115=\n");
}

}  // namespace
