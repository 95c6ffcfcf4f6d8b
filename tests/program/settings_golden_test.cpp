// The Settings window's pictures: opened on the Statistics Log page and on the Report page (with
// Create Report off, and ticked) as
// qn-script draws them headless, against their golden pictures, and the same scripts on the X
// display (under xvfb-run) giving the same pixels. QN_UPDATE_GOLDENS=1 rewrites the pictures (only
// on purpose, with the reason in the commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

struct Page {
    const char* name;
    const char* golden;  // under tests/fixtures/settings
    const char* lines;   // after the Settings button, before the grab
};

void PrintTo(const Page& page, std::ostream* out) { *out << page.name; }

const Page kPages[] = {
    {"StatisticsLog", "settings.png", "move #1003\n"},
    // Create Report is off at first: its groups are greyed.
    {"Report", "settings_report.png", "command 8012\nidle\nmove #1017\n"},
    // Ticked, the groups take clicks again.
    {"ReportCreated", "settings_report_on.png", "command 8012\nidle\nclick #1017\nidle\nmove #1017\n"},
};

class SettingsGolden : public ::testing::TestWithParam<Page> {
protected:
    qntest::ProgramResult Draw(const std::string& out, bool x11) {
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, std::string("click #1001\n") + GetParam().lines + "grab-window " + out + "\n");
        setenv("QN_CRONTAB_FILE", tmp_.file("crontab").c_str(), 1);
        // The report folder is named, so that the picture does not show the run's temporary folder.
        std::vector<std::string> args{"--script", script, "--set", "FolderMode=1", "--set", "ReportFolder=/reports"};
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    std::string Golden() const { return qntest::FixturePath(std::string("settings/") + GetParam().golden); }
    qntest::TempDir tmp_;
};

TEST_P(SettingsGolden, PictureOfThePage) {
    const std::string out = tmp_.file("settings.png");
    const auto r = Draw(out, false);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, Golden(), &first), 0) << first;
}

TEST_P(SettingsGolden, X11GrabEqualsThePicture) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("x11-settings.png");
    const auto r = Draw(out, true);
    if (r.status == 1 && r.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, Golden(), &first), 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Pages, SettingsGolden, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page>& info) { return std::string(info.param.name); });

}  // namespace
