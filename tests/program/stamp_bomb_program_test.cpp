// The built program's HTML report with a hostile lang.rez in the settings folder: a chart stamp
// picture ('PNGf' 29150) whose header asks for 20,000 x 20,000 pixels is refused before it is
// decoded, so the report takes no more memory than with the program's own stamp.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/qnl_source.h"
#include "output/chart.h"
#include "support/blank_png.h"
#include "support/test_support.h"

namespace {

// Runs the program twice, each time in a new private home, first without a lang.rez and then with
// the oversized picture in one, and compares the peak memory of the two runs. RunMeasured does its
// own fork and wait4 to get the resource usage of that one child. Both runs must exit with 0 and
// leave the page and the hourly chart, so a run that stopped early cannot pass for a small one.
struct MeasuredRun {
    // Stays -1 when the fork or the wait fails or a signal ends the child.
    int status = -1;
    long peakKb = 0;  // the run's largest resident size
    std::string err;
};

MeasuredRun RunMeasured(const qntest::PrivateHome& home, const std::vector<std::string>& args) {
    const std::string errPath = home.root().file("err.txt");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open("/dev/null", O_WRONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        setenv("ASAN_OPTIONS", "detect_leaks=1:print_suppressions=0", 1);
        std::vector<char*> argv{const_cast<char*>(QN_PROGRAM_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QN_PROGRAM_PATH, argv.data());
        // Reached only when execv fails; _exit leaves the parent's copied stdio buffers and exit
        // handlers alone.
        _exit(127);
    }
    MeasuredRun r;
    int status = 0;
    struct rusage usage {};
    // The pid > 0 test matters: after a failed fork, wait4(-1) would wait for any child.
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    // Linux gives ru_maxrss in kilobytes.
    r.peakKb = usage.ru_maxrss;
    r.err = qntest::ReadFileBytes(errPath);
    return r;
}

std::vector<std::string> ReportArguments(const std::string& reportFolder) {
    std::vector<std::string> args{"--scheduled", "--set", "LogFolder=" + qntest::FixturePath("qnl/Mon"), "--set",
                                  "ReportFolder=" + reportFolder};
    // Each string stays one argument, so the space in "Login Details=1" needs no quoting.
    for (const char* s : {"CreateReport=1", "Report=1", "PColOutPut=1", "Actions=1", "StatControlOutPut=1",
                          "Login Details=1", "HourlyActivityOutPut=1"}) {
        args.push_back("--set");
        args.push_back(s);
    }
    return args;
}

TEST(StampBombProgram, AHugeStampInLangRezIsRefusedWithoutItsMemory) {
    const std::string bomb = qntest::BlankPng(20000, 20000);
    // The file itself is small, so its own bytes cannot explain a large rise in the peak.
    ASSERT_LT(bomb.size(), 200000u);
    long peaks[2] = {};
    for (int withBomb = 0; withBomb < 2; ++withBomb) {
        SCOPED_TRACE(withBomb);
        qntest::PrivateHome home;
        if (withBomb) {
            ASSERT_EQ(system(("mkdir -p '" + home.configDir() + "'").c_str()), 0);
            QnlImage lang;
            lang.Add(MakeFourCC("PNGf"), kStampIconId, bomb);
            std::vector<uint8_t> bytes;
            ASSERT_EQ(lang.Build(&bytes), 0);
            qntest::WriteFileBytes(home.configDir() + "/lang.rez", std::string(bytes.begin(), bytes.end()));
        }
        const std::string report = home.root().file("report");
        const MeasuredRun r = RunMeasured(home, ReportArguments(report));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(qntest::FileExists(report + "/index.html"));
        EXPECT_TRUE(qntest::FileExists(report + "/Images/Login Hourly Chart.png"));
        peaks[withBomb] = r.peakKb;
    }
    // Decoded, the stamp alone would take 400 MB (a palette image) or 1.6 GB (true colour).
    std::printf("largest resident size: %ld KB with the program's stamp, %ld KB with the bomb\n", peaks[0], peaks[1]);
    // The limit is 65,536 KB. At one byte a pixel the decoded picture needs 400,000,000 bytes,
    // about 390,625 KB, nearly six times that.
    EXPECT_LT(peaks[1] - peaks[0], 64 * 1024) << peaks[0] << " KB without, " << peaks[1] << " KB with";
}

}  // namespace
