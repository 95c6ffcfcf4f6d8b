// The customising windows' pictures: the tool-bar palette as View → Customize Tool Bars… opens
// it, and the icon chooser of the main window's icon field, drawn by
// qn-script headless against their golden pictures, and the same scripts on the X display (under
// xvfb-run) giving the same pixels. QN_UPDATE_GOLDENS=1 rewrites the pictures (only on purpose,
// with the reason in the commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

struct Picture {
    const char* name;
    const char* lines;  // before the grab
    const char* grab;   // the front window, or the screen (the chooser is a popup beside it)
};
// The main window has no menus: the palette is opened from the Settings window's View menu.
const Picture kPictures[] = {
    {"palette", "click #1001\nidle\nmenu 670\nidle\n", "grab-window"},
    {"icon_chooser", "icon-chooser #1038\nidle\n", "grab"},
};

class CustomisingPictures : public ::testing::TestWithParam<Picture> {
protected:
    qntest::ProgramResult Draw(const std::string& out, bool x11) {
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, std::string(GetParam().lines) + GetParam().grab + " " + out + "\n");
        setenv("QN_CRONTAB_FILE", tmp_.file("crontab").c_str(), 1);
        std::vector<std::string> args{"--script", script, "--set", "FolderMode=1"};
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    std::string Golden() const { return qntest::FixturePath(std::string("customising/") + GetParam().name + ".png"); }
    qntest::TempDir tmp_;
};

TEST_P(CustomisingPictures, HeadlessAsTheGolden) {
    const std::string out = tmp_.file("headless.png");
    const auto r = Draw(out, false);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, Golden(), &first), 0) << first;
}

TEST_P(CustomisingPictures, X11GrabEqualsTheGolden) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("x11.png");
    const auto r = Draw(out, true);
    if (r.status == 1 && r.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, Golden(), &first), 0) << first;
}

INSTANTIATE_TEST_SUITE_P(ToolbarPaletteAndIconChooser, CustomisingPictures, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
