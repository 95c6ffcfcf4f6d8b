// The desktop windows' pictures: the main window, the Compact Mode window, the About window, the
// Live Stats window, the Speedtally window and the IP Address Activity window after a run as
// qn-script draws them headless, against their golden pictures, and the same scripts on the X display (under xvfb-run) giving the same pixels.
// QN_UPDATE_GOLDENS=1 rewrites the pictures (only on purpose, with the reason in the commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

// Pictures are named by their fixture folder and file.
std::string Golden(const std::string& name) { return qntest::FixturePath(name); }
std::string FileName(const std::string& name) { return name.substr(name.rfind('/') + 1); }

struct Picture {
    const char* name;
    std::vector<std::string> lines;  // before the grab
    std::vector<std::string> sets = {};  // settings of the run beyond the folder
};

const Picture kPictures[] = {
    {"desktop/main.png", {"move #1111"}},
    {"desktop/main_run.png", {"click #1002", "click #1015", "idle", "move #1111"}},
    {"desktop/compact.png", {"command 117"}},
    {"desktop/about.png", {"command 10"}},
    {"stats_windows/live_stats.png", {"click #1039"}},
    {"speedtally_window/speedtally.png", {"click #1000"}},
    {"stats_windows/ip_activity.png", {"click #1002", "idle", "report 234", "idle"}, {"Activity by IP Address=1"}},
};

class DesktopPictures : public ::testing::Test {
protected:
    // Plays the picture's script with qn-script and grabs the front window into `out`.
    qntest::ProgramResult Draw(const Picture& picture, const std::string& out, bool x11) {
        std::string text;
        for (const std::string& line : picture.lines) text += line + "\n";
        text += "grab-window " + out + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        std::vector<std::string> args{"--script", script, "--set", "FolderMode=1", "--set",
                                      "LogFolder=" + qntest::FixturePath("qnl/Mon")};
        for (const std::string& set : picture.sets) args.insert(args.end(), {"--set", set});
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    qntest::TempDir tmp_;
};

class DesktopGolden : public DesktopPictures {};

TEST_F(DesktopGolden, PicturesOfTheDesktopWindows) {
    for (const Picture& picture : kPictures) {
        SCOPED_TRACE(picture.name);
        const std::string out = tmp_.file(FileName(picture.name));
        const auto r = Draw(picture, out, false);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string first;
        EXPECT_EQ(qntest::GoldenDifferences(out, Golden(picture.name), &first), 0) << first;
    }
}

TEST_F(DesktopGolden, X11GrabOfTheDesktopWindowsEqualsThePictures) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    for (const Picture& picture : kPictures) {
        SCOPED_TRACE(picture.name);
        const std::string out = tmp_.file("x11-" + FileName(picture.name));
        const auto r = Draw(picture, out, true);
        if (r.status == 1 && r.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << r.err;
        ASSERT_EQ(r.status, 0) << r.err;
        std::string first;
        EXPECT_EQ(qntest::PngDifferences(out, Golden(picture.name), &first), 0) << first;
    }
}

}  // namespace
