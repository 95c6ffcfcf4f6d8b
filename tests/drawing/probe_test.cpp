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

#include "support/test_support.h"

namespace {

constexpr char kGolden[] = "drawing/probe_page.png";

std::string ProbePath() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = 0;
    std::string dir(self);
    return dir.substr(0, dir.rfind('/')) + "/../tools/draw_probe/qn_draw_probe";
}

// Runs the probe with one option and an output file; gives its exit status.
int RunProbe(const char* option, const std::string& out, bool headless) {
    std::string probe = ProbePath();
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (headless) setenv("QN_HEADLESS", "1", 1);
        else unsetenv("QN_HEADLESS");
        execl(probe.c_str(), probe.c_str(), option, out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long Differences(const std::string& a, const std::string& b, std::string* first) {
    cairo_surface_t* sa = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t* sb = cairo_image_surface_create_from_png(b.c_str());
    long n = -1;
    if (cairo_surface_status(sa) != CAIRO_STATUS_SUCCESS || cairo_surface_status(sb) != CAIRO_STATUS_SUCCESS) {
        *first = "a picture cannot be read";
    } else if (cairo_image_surface_get_width(sa) != cairo_image_surface_get_width(sb) ||
               cairo_image_surface_get_height(sa) != cairo_image_surface_get_height(sb)) {
        *first = "sizes differ";
    } else {
        n = 0;
        int w = cairo_image_surface_get_width(sa), h = cairo_image_surface_get_height(sa);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto px = [&](cairo_surface_t* s) {
                    return *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                              y * cairo_image_surface_get_stride(s) + x * 4) &
                           0xFFFFFFu;
                };
                if (px(sa) != px(sb) && n++ == 0) {
                    char buf[96];
                    std::snprintf(buf, sizeof buf, "first at (%d, %d): %06x vs %06x", x, y, px(sa), px(sb));
                    *first = buf;
                }
            }
    }
    cairo_surface_destroy(sa);
    cairo_surface_destroy(sb);
    return n;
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
    if (update && std::string(update) == "1") {
        std::string copy = "cp '" + out + "' '" + golden + "'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        GTEST_SKIP() << "golden written to " << golden;
    }
    std::string first;
    EXPECT_EQ(Differences(out, golden, &first), 0) << first;
}

TEST_F(ProbeTest, X11GrabShowsTheSamePixelsAsThePage) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    std::string out = tmp_.file("grab.png");
    int status = RunProbe("--x11-grab", out, false);
    if (status == 1 && access(out.c_str(), F_OK) != 0) GTEST_SKIP() << "the display cannot be opened";
    ASSERT_EQ(status, 0);
    std::string first;
    EXPECT_EQ(Differences(out, qntest::FixturePath(kGolden), &first), 0) << first;
}

TEST_F(ProbeTest, WithoutOutputOrDisplayItFails) {
    std::string probe = ProbePath();
    std::string command = "QN_HEADLESS=1 '" + probe + "' > /dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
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
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        int number = std::stoi(line.substr(0, tab));
        std::string face = line.substr(tab + 1);
        if (number == 0) sawZero = face == "MS Sans Serif";
        if (number == 1) sawOne = face == "Arial";
        EXPECT_NE(number, 2);
        if (number > 1) lowest = std::min(lowest, number);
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
