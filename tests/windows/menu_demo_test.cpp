// The menu demo program, run as the user would: its bar from the embedded resources, commands by
// menu and by shortcut, and the picture of an open menu, headless and read back from a display.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

// Runs the built demo program as a child process and judges it by its exit status, its printed
// text or the picture it writes. RunDemo puts the shell command together, collects the output and
// returns both results. The two picture tests open the same File menu and compare against this one
// golden file, so the headless drawing and the display grab must agree with each other as well.
constexpr const char* kGolden = "menus/file_menu.png";

// Finds the demo relative to the running test binary, so the current directory does not matter. An
// empty string comes back if the link cannot be read.
std::string DemoPath() {
    char self[4096];
    // readlink adds no terminating zero; one byte is held back so that the next step can write it
    // at self[n].
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = 0;
    std::string dir(self);
    return dir.substr(0, dir.rfind('/')) + "/../tools/menu_demo/qn_menu_demo";
}

// A status of -1 means that the shell could not be started or did not exit normally; otherwise it
// is the exit code.
struct DemoRun {
    int status = -1;
    std::string out;
};

// Runs the demo with the arguments (already quoted for the shell) in a private home.
DemoRun RunDemo(const std::string& args, bool headless = true) {
    // Must stay alive until pclose has returned, because the demo runs inside this home.
    qntest::PrivateHome home;
    // Error output is merged into the captured text, so a test that expects an empty string also
    // fails on a stray message. Leak detection is off because its report would alter both the text
    // and the exit code.
    std::string command = std::string(headless ? "QN_HEADLESS=1 " : "") + "ASAN_OPTIONS=detect_leaks=0 '" + DemoPath() +
                          "' " + args + " 2>&1";
    DemoRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, got);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}


class MenuDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so a build without the demo reports
        // skips and not failures.
        if (access(DemoPath().c_str(), X_OK) != 0) GTEST_SKIP() << "the demo program is not built: " << DemoPath();
    }
};

TEST_F(MenuDemoTest, CommandsArriveByShortcutAndByMenu) {
    struct Case {
        const char* args;
        const char* out;
    };
    // The output is compared whole, so a case also fails on an extra command. In the last one
    // Ctrl+W and Ctrl+X print nothing because 4 and 18 are disabled, and only 19 arrives.
    for (const Case& c : {Case{"--keys 'Ctrl+Q'", "command 1 from accelerator\n"},
                          Case{"--keys 'Alt+F X'", "command 1 from menu\n"},
                          Case{"--keys 'Alt+F Escape Escape'", ""},
                          Case{"--disable 1 --keys 'Ctrl+Q'", ""},
                          Case{"--disable 1 --keys 'Alt+F X'", ""},
                          Case{"--keys 'F10 Right Down Down Return'", "command 19 from menu\n"},
                          Case{"--keys 'Alt Down Up Return F1'", "command 1 from menu\ncommand 10 from accelerator\n"},
                          Case{"--disable 4,18 --keys 'Ctrl+W Ctrl+X Ctrl+C'", "command 19 from accelerator\n"}}) {
        DemoRun r = RunDemo(c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

TEST_F(MenuDemoTest, DumpShowsTheBarWithShortcutsAndNoBlankTexts) {
    DemoRun r = RunDemo("--dump");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("menu \"&File\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  item 4 \"&Close\\tCtrl+W\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  item 1 \"E&xit\\tCtrl+Q\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("menu \"F&ormat\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    owner 452\n"), std::string::npos) << r.out;
    // Two quotes around a single blank, or around nothing, would be an item shown without a text.
    EXPECT_EQ(r.out.find("\" \""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"\""), std::string::npos) << r.out;
}

TEST_F(MenuDemoTest, BadArgumentsSayWhatIsWrong) {
    DemoRun r = RunDemo("--keys 'Ctrl+Nowhere'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("unknown key chord: Ctrl+Nowhere"), std::string::npos) << r.out;
    r = RunDemo("--disable x");
    EXPECT_EQ(r.status, 2);
}

TEST_F(MenuDemoTest, GoldenFileMenuPicture) {
    qntest::TempDir tmp;
    std::string out = tmp.file("file_menu.png");
    DemoRun r = RunDemo("--keys 'Alt+F' --png '" + out + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, qntest::FixturePath(kGolden), &first), 0) << first;
}

TEST_F(MenuDemoTest, X11GrabShowsTheSamePixels) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    qntest::TempDir tmp;
    std::string out = tmp.file("grabbed.png");
    // Passing false leaves out the headless setting, so the demo opens on the display that was
    // checked above.
    DemoRun r = RunDemo("--keys 'Alt+F' --x11-grab '" + out + "'", false);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, qntest::FixturePath(kGolden), &first), 0) << first;
}

}  // namespace
