// The Settings window's picture: opened on the Statistics Log page as qn-script draws it headless,
// against its golden picture, and the same script on the X display (under xvfb-run) giving the
// same pixels. QN_UPDATE_GOLDENS=1 rewrites the picture (only on purpose, with the reason in the
// commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

std::string Golden() { return qntest::FixturePath("settings/settings.png"); }

class SettingsGolden : public ::testing::Test {
protected:
    qntest::ProgramResult Draw(const std::string& out, bool x11) {
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, "click #1001\nmove #1003\ngrab-window " + out + "\n");
        setenv("QN_CRONTAB_FILE", tmp_.file("crontab").c_str(), 1);
        std::vector<std::string> args{"--script", script, "--set", "FolderMode=1"};
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    qntest::TempDir tmp_;
};

TEST_F(SettingsGolden, PictureOfTheStatisticsLogPage) {
    const std::string out = tmp_.file("settings.png");
    const auto r = Draw(out, false);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, Golden(), &first), 0) << first;
}

TEST_F(SettingsGolden, X11GrabEqualsThePicture) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("x11-settings.png");
    const auto r = Draw(out, true);
    if (r.status == 1 && r.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, Golden(), &first), 0) << first;
}

}  // namespace
