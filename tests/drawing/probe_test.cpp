// The probe program: its headless page equals the golden image, the X window shows the same
// pixels, and its font list has the system and application fonts and the families from 3.
// QN_UPDATE_GOLDENS=1 rewrites the golden (only on purpose, with the reason in the commit).
#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <sstream>
#include <string>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

// Runs the draw probe as a child process and compares the PNG files it writes with stored golden
// images. ProbePath finds the binary next to the test binary's folder, RunProbe forks, sets or
// clears QN_HEADLESS and returns the exit status, and the fixture skips when the binary cannot be
// executed. The headless tests own the goldens and can rewrite them; the display tests compare a
// window grab with the same goldens, so both ways of drawing must agree to the pixel. The last two
// tests go through a shell to check exit codes and the font list.
constexpr char kGolden[] = "drawing/probe_page.png";
constexpr char kPicturesGolden[] = "drawing/probe_pictures.png";

// Starts from /proc/self/exe, so the result does not depend on the working directory: /b/tests/t
// gives /b/tests/../tools/draw_probe/qn_draw_probe. An empty result fails the access check in
// SetUp, which skips the test.
std::string ProbePath() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    // readlink writes no terminating zero, which is why one byte of the buffer was held back.
    self[n] = 0;
    std::string dir(self);
    return dir.substr(0, dir.rfind('/')) + "/../tools/draw_probe/qn_draw_probe";
}

// Runs the probe with one option and an output file (on the pictures page when asked); gives its
// exit status.
int RunProbe(const char* option, const std::string& out, bool headless, bool pictures = false) {
    std::string probe = ProbePath();
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The environment changes in the child, after the fork, so the test process keeps its own
        // QN_HEADLESS for later tests.
        if (headless) setenv("QN_HEADLESS", "1", 1);
        else unsetenv("QN_HEADLESS");
        if (pictures)
            execl(probe.c_str(), probe.c_str(), "--page", "pictures", option, out.c_str(), static_cast<char*>(nullptr));
        else
            execl(probe.c_str(), probe.c_str(), option, out.c_str(), static_cast<char*>(nullptr));
        // Reached when exec fails. _exit leaves out the exit handlers and buffered output copied
        // from the test process, and 127 cannot pass for success.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A probe killed by a signal gives -1, so a crash is not mistaken for exit status 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(ProbePath().c_str(), X_OK) != 0) GTEST_SKIP() << "the probe is not built: " << ProbePath();
    }
    qntest::TempDir tmp_;
};

TEST_F(ProbeTest, GoldenPageEqualsTheHeadlessPicture) {
    std::string out = tmp_.file("page.png");
    ASSERT_EQ(RunProbe("--png", out, true), 0);
    std::string golden = qntest::FixturePath(kGolden);
    const char* update = std::getenv("QN_UPDATE_GOLDENS");
    // Rewriting ends in a skip, so such a run does not report a comparison that was never made.
    if (update && std::string(update) == "1") {
        std::string copy = "cp '" + out + "' '" + golden + "'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        GTEST_SKIP() << "golden written to " << golden;
    }
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, golden, &first), 0) << first;
}

TEST_F(ProbeTest, X11GrabShowsTheSamePixelsAsThePage) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    std::string out = tmp_.file("grab.png");
    int status = RunProbe("--x11-grab", out, false);
    // Exit status 1 counts as a missing display only if no file was written; status 1 with a file
    // present fails at the next line.
    if (status == 1 && access(out.c_str(), F_OK) != 0) GTEST_SKIP() << "the display cannot be opened";
    ASSERT_EQ(status, 0);
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, qntest::FixturePath(kGolden), &first), 0) << first;
}

// The pictures page: a PICT, a colour icon in its forms, a tiled background and a blended PNG.
TEST_F(ProbeTest, PicturesPageEqualsItsGoldenHeadless) {
    std::string out = tmp_.file("pictures.png");
    ASSERT_EQ(RunProbe("--png", out, true, true), 0);
    std::string golden = qntest::FixturePath(kPicturesGolden);
    const char* update = std::getenv("QN_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        ASSERT_EQ(std::system(("cp '" + out + "' '" + golden + "'").c_str()), 0);
        GTEST_SKIP() << "golden written to " << golden;
    }
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, golden, &first), 0) << first;
    // the pictures page is not the main page
    EXPECT_GT(qntest::PngDifferences(out, qntest::FixturePath(kGolden), &first), 0);
}

TEST_F(ProbeTest, PicturesPageShowsTheSamePixelsOnTheDisplay) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    std::string out = tmp_.file("pictures-grab.png");
    int status = RunProbe("--x11-grab", out, false, true);
    if (status == 1 && access(out.c_str(), F_OK) != 0) GTEST_SKIP() << "the display cannot be opened";
    ASSERT_EQ(status, 0);
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, qntest::FixturePath(kPicturesGolden), &first), 0) << first;
}

TEST_F(ProbeTest, WithoutOutputOrDisplayItFails) {
    std::string probe = ProbePath();
    std::string command = "QN_HEADLESS=1 '" + probe + "' > /dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The folder does not exist, so the picture cannot be saved even though an output was named.
    command = "QN_HEADLESS=1 '" + probe + "' --png /nonexistent-folder/page.png > /dev/null 2>&1";
    status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(ProbeTest, FontListHasFontsZeroAndOneAndFamiliesFromThree) {
    std::string command = "QN_HEADLESS=1 '" + ProbePath() + "' --fonts 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) output += buf;
    ASSERT_EQ(pclose(pipe), 0);
    std::istringstream lines(output);
    std::string line, previous;
    int count = 0, lowest = 1000;
    bool sawZero = false, sawOne = false;
    while (std::getline(lines, line)) {
        // A line is a font number, a tab and a face name. Without a tab the test stops before stoi
        // sees the text.
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        int number = std::stoi(line.substr(0, tab));
        std::string face = line.substr(tab + 1);
        if (number == 0) sawZero = face == "MS Sans Serif";
        if (number == 1) sawOne = face == "Arial";
        EXPECT_NE(number, 2);
        // Numbers 0 and 1 stay out of the minimum, so this finds the first family number; the
        // start value 1000 fails the check below if no family is listed.
        if (number > 1) lowest = std::min(lowest, number);
        // The first line has no predecessor to compare with. Later ones may equal the one before,
        // and case does not count.
        if (count++ > 0) {
            EXPECT_LE(strcasecmp(previous.c_str(), face.c_str()), 0) << "table order is name order";
        }
        previous = face;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(sawOne);
    EXPECT_EQ(lowest, 3);
    EXPECT_GT(count, 3);
}

}  // namespace
